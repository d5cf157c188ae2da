/*
 * A print preview dialog for a TPrintDocument, and its PDF export. The form builds a
 * TPageLayouter, lays out briefly in StartLayout so the first page is there, then goes on in timer
 * slices while TPageView paints the current page at the chosen zoom. UpdateBar keeps the progress
 * bar, the page label and the enabled state of 打印 and 导出PDF in step with the layout. Printing and
 * export first finish the layout, then render the pages behind a TPageBar with 取消 for long
 * outputs. WritePdf writes through QSaveFile so a cancelled or failed export never replaces the
 * target, and ExportPdf asks for the path and reports the outcome.
 */
#include "ui/PrintPreview.h"

#include "ui/Dialogs.h"
#include "files/FileErrors.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace print {
namespace {
// A flat tool button with the caption beside a standard icon taken from the parent's style.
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

// How long the preview lays out before it shows itself, and each slice after that.
constexpr int FirstLayoutMs = 150;
// The time budget of each timer slice is kept short so the dialog keeps answering input between
// slices.
constexpr int SliceMs = 40;
constexpr int Gap = 16;   // around the page, in screen pixels

// The bar of a long output: the pages painted so far, and 取消.
class TPageBar {
public:
    TPageBar(QWidget* parent, int pages, const QString& text)
    {
        // No bar is made for an output below PageProgressFrom pages, or when the application is
        // not a QApplication and no dialog can be shown; Progress then returns an empty function.
        if (pages < PageProgressFrom || !qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        bar = std::make_unique<QProgressDialog>(text, QStringLiteral("取消"), 0, pages, parent);
        bar->setObjectName(QStringLiteral("PageProgress"));
        bar->setWindowModality(Qt::ApplicationModal);
        // It shows at once. Because autoClose and autoReset are off, reaching the last page
        // neither hides the bar nor clears wasCanceled.
        bar->setMinimumDuration(0);
        bar->setAutoClose(false);
        bar->setAutoReset(false);
        bar->show();
    }
    std::function<bool(int)> Progress()
    {
        if (!bar)
            return {};
        // The function captures this, so it must not be called after the TPageBar is gone.
        // processEvents lets the bar repaint and a 取消 click arrive while pages are painted, and
        // returning false tells the caller to stop.
        return [this](int page) {
            bar->setValue(page);
            QCoreApplication::processEvents();
            return !bar->wasCanceled();
        };
    }

private:
    std::unique_ptr<QProgressDialog> bar;
};
}

// One page at a time, painted from the layout at the zoom's resolution.
class TPageView : public QWidget {
public:
    TPageView(TPrintPreviewForm* form, QWidget* parent) : QWidget(parent), form(form)
    {
        setObjectName(QStringLiteral("PreviewPages"));
    }
    void SetLayout(const TPageLayouter* pages, const QPageLayout& page)
    {
        layout = pages;
        pageLayout = page;
        Resize();
    }
    double Zoom() const { return zoom; }   // screen pixels per point
    void SetZoom(double value)
    {
        // The zoom is held between 0.2 and 6 screen pixels per point. At the default 1.3, a page
        // of 595 by 842 points shows as about 774 by 1095 pixels.
        zoom = std::clamp(value, 0.2, 6.0);
        Resize();
    }
    QSizeF PagePoints() const { return pageLayout.fullRect(QPageLayout::Point).size(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Mid));
        const QSizeF size = PagePoints() * zoom;
        const QRectF paper(Gap, Gap, size.width(), size.height());
        // The shadow is offset by 3 pixels and drawn first, so the white paper covers all of it
        // but a strip on the right and bottom.
        painter.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 60));
        painter.fillRect(paper, Qt::white);
        // An empty or missing layout still shows a blank sheet.
        if (!layout || layout->PageCount() == 0)
            return;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRectF inside = pageLayout.paintRect(QPageLayout::Point);
        // The origin moves to the corner of the paint rect, that is the margins scaled by the
        // zoom, so the layouter paints in page coordinates inside the margins.
        painter.translate(paper.left() + inside.left() * zoom, paper.top() + inside.top() * zoom);
        // This becomes a 0-based index capped at the last page laid out so far, since pages are
        // still being added while slices run.
        const int page = std::min(form->CurrentPage(), layout->PageCount()) - 1;
        // 72 * zoom is the resolution in pixels per inch, at 72 points to the inch. The total page
        // count is passed only once the layout is done, and 0 before that.
        layout->PaintPage(&painter, 72 * zoom, page, form->LayoutDone() ? layout->PageCount() : 0);
    }

private:
    void Resize()
    {
        const QSizeF size = PagePoints() * zoom;
        // The size is the page plus the gap on each side plus 4 pixels for the shadow; as the
        // scroll area's widget, its fixed size sets the scroll ranges.
        setFixedSize(int(size.width()) + 2 * Gap + 4, int(size.height()) + 2 * Gap + 4);
        update();
    }

    TPrintPreviewForm* form;
    const TPageLayouter* layout = nullptr;
    QPageLayout pageLayout;
    double zoom = 1.3;
};

// The printer keeps its high resolution; its page layout and document name are set from the
// document in StartLayout.
TPrintPreviewForm::TPrintPreviewForm(const TPrintDocument& doc, QWidget* parent)
    : QDialog(parent), document(doc), printer(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      slices(new QTimer(this))
{
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(QStringLiteral("打印预览 - %1").arg(document.title));
    setModal(true);

    view = new TPageView(this, this);
    scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("PreviewScroll"));
    scroll->setWidget(view);
    scroll->setAlignment(Qt::AlignHCenter);
    scroll->setBackgroundRole(QPalette::Mid);

    printButton = Button(this, "PreviewPrintButton", QStringLiteral("打印"), QStyle::SP_DialogApplyButton);
    pdfButton = Button(this, "PdfButton", QStringLiteral("导出PDF"), QStyle::SP_DialogSaveButton);
    QToolButton* previous = Button(this, "PreviousPageButton", QStringLiteral("上一页"), QStyle::SP_ArrowLeft);
    QToolButton* next = Button(this, "NextPageButton", QStringLiteral("下一页"), QStyle::SP_ArrowRight);
    QToolButton* zoomIn = Button(this, "ZoomInButton", QStringLiteral("放大"), QStyle::SP_ArrowUp);
    QToolButton* zoomOut = Button(this, "ZoomOutButton", QStringLiteral("缩小"), QStyle::SP_ArrowDown);
    QToolButton* fit = Button(this, "FitButton", QStringLiteral("整页"), QStyle::SP_TitleBarNormalButton);
    QToolButton* close = Button(this, "CloseButton", QStringLiteral("关闭"), QStyle::SP_DialogCloseButton);
    pageLabel = new QLabel(this);
    pageLabel->setObjectName(QStringLiteral("PageLabel"));
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("LayoutProgress"));
    progress->setFormat(QStringLiteral("正在排版 %p%"));
    progress->setMaximumWidth(200);
    cancel = Button(this, "CancelLayoutButton", QStringLiteral("取消"), QStyle::SP_DialogCancelButton);

    bar = new QHBoxLayout;
    for (QToolButton* button : {printButton, pdfButton})
        bar->addWidget(button);
    bar->addSpacing(16);
    for (QToolButton* button : {previous, next})
        bar->addWidget(button);
    bar->addWidget(pageLabel);
    bar->addSpacing(16);
    for (QToolButton* button : {zoomIn, zoomOut, fit})
        bar->addWidget(button);
    bar->addWidget(progress);
    bar->addWidget(cancel);
    bar->addStretch(1);
    bar->addWidget(close);

    auto* layoutBox = new QVBoxLayout(this);
    layoutBox->addLayout(bar);
    layoutBox->addWidget(scroll, 1);
    resize(900, 760);

    connect(printButton, &QToolButton::clicked, this, ui::guarded([this] { PrintClick(); }));
    connect(pdfButton, &QToolButton::clicked, this, ui::guarded([this] { PdfClick(); }));
    connect(previous, &QToolButton::clicked, this, [this] { ShowPage(CurrentPage() - 1); });
    connect(next, &QToolButton::clicked, this, [this] { ShowPage(CurrentPage() + 1); });
    connect(zoomIn, &QToolButton::clicked, this, [this] { view->SetZoom(view->Zoom() * 1.25); });
    connect(zoomOut, &QToolButton::clicked, this, [this] { view->SetZoom(view->Zoom() / 1.25); });
    connect(fit, &QToolButton::clicked, this, [this] {
        const QSizeF page = view->PagePoints();
        // Fit leaves room for the gaps and the shadow. For example, a 900 by 700 viewport and a
        // 595 by 842 point page give min(860/595, 660/842), about 0.78.
        const QSize room = scroll->viewport()->size() - QSize(2 * Gap + 8, 2 * Gap + 8);
        view->SetZoom(std::min(room.width() / page.width(), room.height() / page.height()));
    });
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    // 取消 stops the layout and the preview with it.
    connect(cancel, &QToolButton::clicked, this, [this] {
        // The timer is stopped before rejecting, so no further slice runs while the modal loop
        // ends.
        slices->stop();
        reject();
    });
    connect(slices, &QTimer::timeout, this, [this] { LayoutSlice(); });

    StartLayout();
}

TPrintPreviewForm::~TPrintPreviewForm() = default;

void TPrintPreviewForm::SetDocument(const TPrintDocument& doc)
{
    // The view drops the old layout before it is destroyed, and the timer is stopped, so neither a
    // paint nor a slice reaches a freed layouter.
    slices->stop();
    view->SetLayout(nullptr, PageLayoutOf(doc));
    layout.reset();
    document = doc;
    StartLayout();
}

void TPrintPreviewForm::AddToBar(QWidget* widget) { bar->insertWidget(bar->count() - 1, widget); }

void TPrintPreviewForm::StartLayout()
{
    // The printer takes the document's page size and orientation, so the print dialog opens with
    // them.
    printer->setPageLayout(PageLayoutOf(document));
    printer->setDocName(document.fileName.isEmpty() ? document.title : document.fileName);
    layout = std::make_unique<TPageLayouter>(document);
    view->SetLayout(layout.get(), PageLayoutOf(document));
    // A short document is laid out whole before the preview shows; a long one shows its first
    // page and goes on a slice at a time.
    QElapsedTimer clock;
    clock.start();
    // Steps run until the layout reports it is complete or FirstLayoutMs has passed.
    while (!layout->Step(50) && clock.elapsed() < FirstLayoutMs) {
    }
    // If no page exists yet, stepping goes on with no time limit, so a document with content never
    // opens on an empty preview.
    while (!layout->Done() && layout->PageCount() == 0)
        layout->Step(50);
    // This keeps the current page within the new layout when SetDocument lays out a shorter
    // document; with no pages it becomes 0.
    current = std::min(current, std::max(0, layout->PageCount() - 1));
    // An interval of 0 runs a slice each time the event loop has handled its pending events.
    if (!layout->Done())
        slices->start(0);
    UpdateBar();
}

void TPrintPreviewForm::LayoutSlice()
{
    QElapsedTimer clock;
    clock.start();
    while (!layout->Step(50) && clock.elapsed() < SliceMs) {
    }
    // Once the layout is complete, the timer stops and UpdateBar hides the progress and 取消.
    if (layout->Done())
        slices->stop();
    UpdateBar();
}

int TPrintPreviewForm::PageCount() const { return layout->PageCount(); }
bool TPrintPreviewForm::LayoutDone() const { return layout->Done(); }

void TPrintPreviewForm::FinishLayout()
{
    slices->stop();
    // Finish lays out whatever is left at once, because printing and export need every page.
    layout->Finish();
    UpdateBar();
}

void TPrintPreviewForm::ShowPage(int page)
{
    // The page number is 1-based and clamped: with 5 pages, ShowPage(0) shows page 1 and
    // ShowPage(9) shows page 5, so 上一页 on the first page and 下一页 on the last stay put.
    current = std::clamp(page, 1, std::max(1, PageCount())) - 1;
    scroll->verticalScrollBar()->setValue(0);
    UpdateBar();
}

void TPrintPreviewForm::UpdateBar()
{
    const bool done = layout->Done();
    progress->setVisible(!done);
    cancel->setVisible(!done);
    // The max with 1 keeps the range valid for a layout of no parts.
    progress->setRange(0, std::max(1, layout->PartCount()));
    progress->setValue(layout->PartsDone());
    printButton->setEnabled(done);
    pdfButton->setEnabled(done);
    // While the layout runs, the label gives the current page and the pages laid out so far
    // instead of a total.
    pageLabel->setText(done ? PageText(CurrentPage(), std::max(1, PageCount()))
                            : QStringLiteral("第%1页/已排%2页").arg(CurrentPage()).arg(PageCount()));
    view->update();
}

void TPrintPreviewForm::PrintClick()
{
    FinishLayout();
    QPrintDialog dialog(printer.get(), this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    // If the print dialog is cancelled, nothing is painted.
    if (ui::RunModal(&dialog) != QDialog::Accepted)
        return;
    QPainter painter;
    // begin fails when the chosen printer cannot be used, and the user is told so.
    if (!painter.begin(printer.get())) {
        ui::ShowError(QStringLiteral("无法打印“%1”：打印机不能使用，请检查打印机的设置。").arg(document.title));
        return;
    }
    // The bar is made only after the print dialog is accepted, so it exists just while pages are
    // painted.
    TPageBar bar(this, PageCount(), QStringLiteral("正在打印..."));
    if (!PaintPages(*layout, painter, printer.get(), bar.Progress()))
        printer->abort();   // 取消: the job is dropped, not sent half
    painter.end();
}

void TPrintPreviewForm::PdfClick()
{
    FinishLayout();
    ExportPdf(this, document, layout.get());
}

void ShowPrintPreview(QWidget* parent, const TPrintDocument& document)
{
    // The form lives on the stack, and RunModal returns only after the preview is closed.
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

int WritePdf(const QString& path, const TPrintDocument& document, QString* error, const TPageLayouter* layout,
             const std::function<bool(int page)>& progress)
{
    std::unique_ptr<TPageLayouter> own;
    // A given layout is used only when it is complete; otherwise a layout of its own is made and
    // finished here.
    if (!layout || !layout->Done()) {
        own = std::make_unique<TPageLayouter>(document);
        own->Finish();
        layout = own.get();
    }
    // Written beside the target and renamed over it at the end; dropped when not committed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return 0;
    }
    // The writer lives in its own block, so it is gone before the file is committed or cancelled.
    int pages = 0;
    {
        QPdfWriter writer(&file);
        // Pages are written at 600 dots per inch, in the document's page layout.
        writer.setResolution(600);
        writer.setPageLayout(PageLayoutOf(document));
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("Pemrox CRM"));
        pages = Render(*layout, &writer, progress);
    }
    // The result is -1 for 取消, 0 for a failure with its reason in error, or else the number of
    // pages written. A cancelled export leaves no error text.
    if (pages < 0) {
        file.cancelWriting();
        return -1;
    }
    // An export of zero pages is a failure too; in that case the error taken from the file may be
    // empty.
    if (pages == 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return 0;
    }
    return pages;
}

QString ExportPdf(QWidget* parent, const TPrintDocument& document, const TPageLayouter* layout)
{
    // The suggested name is the document's fileName with unusable characters replaced, or its
    // title when that is empty.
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
    // The bar is sized from the given layout's pages; without a layout, 0 is passed.
    TPageBar bar(parent, layout ? layout->PageCount() : 0, QStringLiteral("正在导出PDF..."));
    const int written = WritePdf(path, document, &error, layout, bar.Progress());
    if (written < 0)
        return {};   // 取消
    if (written == 0) {
        // The full error text goes with the message as its detail.
        ui::ShowError(QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), ui::WriteFailureSentence(path, error)),
                      error);
        return {};
    }
    // The written path is returned; the result is empty after 取消 or a failure.
    return path;
}
}
