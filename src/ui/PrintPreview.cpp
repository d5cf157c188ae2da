#include "ui/PrintPreview.h"

#include "ui/Dialogs.h"
#include "files/FileErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSaveFile>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace print {
namespace {
QToolButton* Button(QWidget* parent, const char* name, const QString& caption, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}
}

TPrintPreviewForm::TPrintPreviewForm(const TPrintDocument& doc, QWidget* parent)
    : QDialog(parent), document(doc), printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(QStringLiteral("打印预览 - %1").arg(document.title));
    setModal(true);
    printer->setPageLayout(PageLayoutOf(document));
    printer->setDocName(document.fileName.isEmpty() ? document.title : document.fileName);

    preview = new QPrintPreviewWidget(printer.get(), this);
    preview->setObjectName(QStringLiteral("PreviewPages"));
    connect(preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* target) { Render(document, target); });
    connect(preview, &QPrintPreviewWidget::previewChanged, this, [this] { ShowPage(); });

    QToolButton* print = Button(this, "PreviewPrintButton", QStringLiteral("打印"), QStyle::SP_DialogApplyButton);
    QToolButton* pdf = Button(this, "PdfButton", QStringLiteral("导出PDF"), QStyle::SP_DialogSaveButton);
    QToolButton* previous = Button(this, "PreviousPageButton", QStringLiteral("上一页"), QStyle::SP_ArrowLeft);
    QToolButton* next = Button(this, "NextPageButton", QStringLiteral("下一页"), QStyle::SP_ArrowRight);
    QToolButton* zoomIn = Button(this, "ZoomInButton", QStringLiteral("放大"), QStyle::SP_ArrowUp);
    QToolButton* zoomOut = Button(this, "ZoomOutButton", QStringLiteral("缩小"), QStyle::SP_ArrowDown);
    QToolButton* fit = Button(this, "FitButton", QStringLiteral("整页"), QStyle::SP_TitleBarNormalButton);
    QToolButton* close = Button(this, "CloseButton", QStringLiteral("关闭"), QStyle::SP_DialogCloseButton);
    pageLabel = new QLabel(this);
    pageLabel->setObjectName(QStringLiteral("PageLabel"));

    auto* bar = new QHBoxLayout;
    for (QToolButton* button : {print, pdf})
        bar->addWidget(button);
    bar->addSpacing(16);
    for (QToolButton* button : {previous, next})
        bar->addWidget(button);
    bar->addWidget(pageLabel);
    bar->addSpacing(16);
    for (QToolButton* button : {zoomIn, zoomOut, fit})
        bar->addWidget(button);
    bar->addStretch(1);
    bar->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(preview, 1);
    resize(900, 760);

    connect(print, &QToolButton::clicked, this, ui::guarded([this] { PrintClick(); }));
    connect(pdf, &QToolButton::clicked, this, ui::guarded([this] { PdfClick(); }));
    connect(previous, &QToolButton::clicked, this, [this] { preview->setCurrentPage(preview->currentPage() - 1); ShowPage(); });
    connect(next, &QToolButton::clicked, this, [this] { preview->setCurrentPage(preview->currentPage() + 1); ShowPage(); });
    connect(zoomIn, &QToolButton::clicked, preview, [this] { preview->zoomIn(); });
    connect(zoomOut, &QToolButton::clicked, preview, [this] { preview->zoomOut(); });
    connect(fit, &QToolButton::clicked, preview, &QPrintPreviewWidget::fitInView);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);

    // The pages are laid out at once, so that the page count is known before the dialog shows.
    preview->updatePreview();
}

TPrintPreviewForm::~TPrintPreviewForm() = default;

int TPrintPreviewForm::PageCount() const { return preview->pageCount(); }

void TPrintPreviewForm::ShowPage()
{
    pageLabel->setText(PageText(std::max(1, preview->currentPage()), std::max(1, preview->pageCount())));
}

void TPrintPreviewForm::PrintClick()
{
    QPrintDialog dialog(printer.get(), this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    if (ui::RunModal(&dialog) != QDialog::Accepted)
        return;
    if (Render(document, printer.get()) == 0)
        ui::ShowError(QStringLiteral("无法打印“%1”：打印机不能使用，请检查打印机的设置。").arg(document.title));
}

void TPrintPreviewForm::PdfClick() { ExportPdf(this, document); }

void ShowPrintPreview(QWidget* parent, const TPrintDocument& document)
{
    TPrintPreviewForm preview(document, parent);
    ui::RunModal(&preview);
}

QString SafeFileName(const QString& text, const QString& fallback)
{
    QString name = text.trimmed();
    for (QChar& c : name)
        if (c < QChar(0x20) || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'_';
    return name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ? fallback : name;
}

int WritePdf(const QString& path, const TPrintDocument& document, QString* error)
{
    // Written beside the target and renamed over it at the end; dropped when not committed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return 0;
    }
    int pages = 0;
    {
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setPageLayout(PageLayoutOf(document));
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("Pemrox CRM"));
        pages = Render(document, &writer);
    }
    if (pages == 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return 0;
    }
    return pages;
}

QString ExportPdf(QWidget* parent, const TPrintDocument& document)
{
    QString path = ui::SaveFileName(parent, QStringLiteral("导出PDF"), SafeFileName(document.fileName, document.title) + QStringLiteral(".pdf"),
                                    QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return {};
    // The dialog has asked about the name as typed; a name that gets its extension here is asked
    // about here.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".pdf");
        if (QFileInfo::exists(path) &&
            !ui::AskQuestion(QStringLiteral("%1 已存在。\n要替换它吗？").arg(QFileInfo(path).fileName())))
            return {};
    }
    QString error;
    if (WritePdf(path, document, &error) == 0) {
        ui::ShowError(QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), ui::WriteFailureSentence(path, error)),
                      error);
        return {};
    }
    return path;
}
}
