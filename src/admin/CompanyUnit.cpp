/*
 * Shows and edits the company's details in a dialog with seven text inputs, a logo preview and
 * save and close buttons. FormShow makes the inputs read-only and disables the logo and save
 * buttons unless the current user is the administrator, then LoadDetails reads the record through
 * company::Load, fills the inputs, keeps the logo bytes in logo and snapshots the inputs into
 * savedValues. A chosen or cleared logo changes only the logo member and the preview until
 * SaveClick gathers the trimmed texts with Typed, stores them through company::Save with the same
 * rows and reloads. The enabled state of btnSave doubles as the writable flag for the clear button
 * and the Enter and Esc keys.
 */
#include "admin/CompanyUnit.h"

#include "admin/EditorKeys.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A picture file larger than this is not read at all.
constexpr qint64 LogoFileMaxBytes = 20 * 1024 * 1024;
}

TCompanyForm::TCompanyForm(QWidget* parent)
    : TEditorDialog(parent), CompanyName(ui::Text(this, QStringLiteral("CompanyName"))),
      Address(ui::Text(this, QStringLiteral("Address"))), Phone(ui::Text(this, QStringLiteral("Phone"))),
      Fax(ui::Text(this, QStringLiteral("Fax"))), TaxNumber(ui::Text(this, QStringLiteral("TaxNumber"))),
      BankAccount(ui::Text(this, QStringLiteral("BankAccount"))), Website(ui::Text(this, QStringLiteral("Website"))),
      Logo(new QLabel(this)), LogoButton(ui::Button(this, QStringLiteral("LogoButton"), QStringLiteral("选择图片..."))),
      LogoClear(ui::Button(this, QStringLiteral("LogoClear"), QStringLiteral("清除图片"))),
      btnSave(ui::Button(this, QStringLiteral("btnSave"), QStringLiteral("保存"))),
      btnClose(ui::Button(this, QStringLiteral("btnClose"), QStringLiteral("关闭"))), ReadOnlyNote(new QLabel(this))
{
    setObjectName(QStringLiteral("CompanyForm"));
    setWindowTitle(QStringLiteral("公司信息"));
    // With CustomizeWindowHint and only the title hint, the title bar has no close button, so the
    // dialog is left through 关闭 or Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setMinimumWidth(560);

    Logo->setObjectName(QStringLiteral("Logo"));
    // The preview is half the stored logo's largest size: 300 × 100 pixels for LogoWidth 600 and
    // LogoHeight 200.
    Logo->setFixedSize(LogoWidth / 2, LogoHeight / 2);
    Logo->setAlignment(Qt::AlignCenter);
    Logo->setFrameShape(QFrame::StyledPanel);
    ReadOnlyNote->setObjectName(QStringLiteral("ReadOnlyNote"));
    ReadOnlyNote->setText(QStringLiteral("只有系统管理员可以修改公司信息。"));
    ReadOnlyNote->setVisible(false);

    auto* grid = new QGridLayout;
    ui::Row(grid, 0, 0, QStringLiteral("公司名称："), CompanyName, true, 2);
    ui::Row(grid, 1, 0, QStringLiteral("地址："), Address, false, 2);
    ui::Row(grid, 2, 0, QStringLiteral("电话："), Phone);
    ui::Row(grid, 2, 1, QStringLiteral("传真："), Fax);
    ui::Row(grid, 3, 0, QStringLiteral("纳税人识别号："), TaxNumber, false, 2);
    ui::Row(grid, 4, 0, QStringLiteral("开户行及账号："), BankAccount, false, 2);
    ui::Row(grid, 5, 0, QStringLiteral("网址："), Website, false, 2);
    auto* logoButtons = new QVBoxLayout;
    logoButtons->addWidget(LogoButton);
    logoButtons->addWidget(LogoClear);
    logoButtons->addStretch(1);
    auto* logoRow = new QHBoxLayout;
    logoRow->addWidget(Logo);
    logoRow->addLayout(logoButtons);
    logoRow->addStretch(1);
    grid->addWidget(ui::Caption(this, QStringLiteral("公司标志：")), 6, 0, Qt::AlignTop);
    grid->addLayout(logoRow, 6, 1, 1, 3);
    // Columns 1 and 3 take the extra width, so wide dialogs widen the inputs and not the captions.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(ReadOnlyNote);
    layout->addLayout(ui::ButtonRow({btnSave, btnClose}));

    connect(btnSave, &QPushButton::clicked, this, ui::guarded([this] { SaveClick(); }));
    connect(LogoButton, &QPushButton::clicked, this, ui::guarded([this] { ChooseLogoClick(); }));
    connect(LogoClear, &QPushButton::clicked, this, ui::guarded([this] { ClearLogoClick(); }));
    connect(btnClose, &QPushButton::clicked, this, [this] { CloseClick(); });
    keys::TabChain({CompanyName, Address, Phone, Fax, TaxNumber, BankAccount, Website, LogoButton, LogoClear, btnSave, btnClose});
    // Enter saves only while btnSave is enabled, that is for the administrator. Esc asks before
    // discarding only when the inputs differ from savedValues. Snapshot covers inputs only, and
    // the logo bytes are not among them.
    keys::DialogKeys(this, [this] { if (btnSave->isEnabled()) SaveClick(); },
                     [this] { return btnSave->isEnabled() && keys::Snapshot(this) != savedValues; });
}

void TCompanyForm::FormShow()
{
    // Everyone reads the details (they head his printed documents); the administrator alone
    // changes them.
    const bool writable = CurrentUser.isAdministrator();
    for (QLineEdit* edit : {CompanyName, Address, Phone, Fax, TaxNumber, BankAccount, Website})
        edit->setReadOnly(!writable);
    for (QPushButton* button : {LogoButton, LogoClear, btnSave})
        button->setEnabled(writable);
    ReadOnlyNote->setVisible(!writable);
    // Access is set before loading because ShowLogo, called from LoadDetails, reads btnSave's
    // enabled state to decide whether LogoClear is offered.
    LoadDetails();
}

void TCompanyForm::LoadDetails()
{
    // Load receives rows by pointer, and SaveClick later hands the same rows to company::Save.
    const company::TCompanyInfo info = company::Load(&rows);
    CompanyName->setText(info.name);
    Address->setText(info.address);
    Phone->setText(info.phone);
    Fax->setText(info.fax);
    TaxNumber->setText(info.taxNumber);
    BankAccount->setText(info.bankAccount);
    Website->setText(info.website);
    logo = info.logo;
    ShowLogo();
    // Taken after every input is filled, so the Esc check compares against the loaded values and
    // not against a blank form.
    savedValues = keys::Snapshot(this);
}

void TCompanyForm::ShowLogo()
{
    QPixmap image;
    // An empty logo and bytes QPixmap cannot decode both end in the (无) placeholder.
    if (!logo.isEmpty() && image.loadFromData(logo)) {
        // Fitted into the label's 300 × 100 keeping proportions. A 600 × 200 logo shows at 300 ×
        // 100, a 200 × 200 one at 100 × 100, and a 60 × 20 one is enlarged to 300 × 100.
        Logo->setPixmap(image.scaled(Logo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        // The old pixmap is cleared first because a QLabel shows either a pixmap or text, and the
        // placeholder text must replace the previous picture.
        Logo->setPixmap(QPixmap());
        Logo->setText(QStringLiteral("（无）"));
    }
    // Clearing is offered only on a writable form that holds a logo.
    LogoClear->setEnabled(btnSave->isEnabled() && !logo.isEmpty());
}

company::TCompanyInfo TCompanyForm::Typed() const
{
    // Texts are trimmed before they are stored. The logo is passed as held: PNG bytes from
    // LogoFromFile, the loaded bytes, or empty after 清除图片.
    company::TCompanyInfo info;
    info.name = CompanyName->text().trimmed();
    info.address = Address->text().trimmed();
    info.phone = Phone->text().trimmed();
    info.fax = Fax->text().trimmed();
    info.taxNumber = TaxNumber->text().trimmed();
    info.bankAccount = BankAccount->text().trimmed();
    info.website = Website->text().trimmed();
    info.logo = logo;
    return info;
}

void TCompanyForm::SaveClick()
{
    // SaveClick is public, so the administrator check is repeated here rather than left to the
    // disabled button.
    if (!CurrentUser.isAdministrator())
        return;
    // Required trims the text, so a name of blanks is refused with the cursor left in CompanyName.
    if (!keys::Required(CompanyName, CompanyName->text(), QStringLiteral("公司名称不能为空！")))
        return;
    const company::TCompanyInfo info = Typed();
    // When Stored reports failure, nothing below runs, and the current user's copy and the typed
    // form keep their values.
    if (!ui::Stored([&] { company::Save(info, rows); }, QStringLiteral("保存成功！"), QStringLiteral("无法保存公司信息")))
        return;
    // The administrator may belong to the company itself: his status bar shows its new name.
    if (CurrentUser.DeptID == QLatin1String("0") && CurrentUser.DeptName != info.name) {
        CurrentUser.DeptName = info.name;
        emit ui::TCurrentUserNotice::Instance().Changed();
    }
    // Reloading replaces the typed texts with the stored ones and renews savedValues, so Esc no
    // longer asks after a save.
    LoadDetails();
}

// Three checks in order reject a file: its size on disk, whether it decodes, and the size of the
// PNG it becomes.
QByteArray TCompanyForm::LogoFromFile(const QString& path, QString* problem)
{
    const QFileInfo file(path);
    // QFileInfo::size gives 0 for a missing file, which passes this check and then fails at
    // reader.read().
    if (file.size() > LogoFileMaxBytes) {
        *problem = QStringLiteral("图片文件“%1”太大（最大 %2 MB）。").arg(file.fileName()).arg(LogoFileMaxBytes / 1024 / 1024);
        return {};
    }
    QImageReader reader(path);
    // The image's stored orientation is applied, so a rotated photo is kept upright.
    reader.setAutoTransform(true);
    // A picture of huge dimensions is read at a size that fits, not whole.
    const QSize size = reader.size();
    // The decode is bounded by 2400 × 800. A 6000 × 1000 picture is read directly at 2400 × 400.
    // When the reader cannot tell the size, the picture is read whole.
    if (size.isValid() && (size.width() > 4 * LogoWidth || size.height() > 4 * LogoHeight))
        reader.setScaledSize(size.scaled(4 * LogoWidth, 4 * LogoHeight, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) {
        *problem = QStringLiteral("无法读取图片文件“%1”：%2").arg(file.fileName(), reader.errorString());
        return {};
    }
    // Then down to 600 × 200 at most, so the 2400 × 400 example becomes 600 × 100. Smaller images
    // keep their size and are never enlarged.
    if (image.width() > LogoWidth || image.height() > LogoHeight)
        image = image.scaled(LogoWidth, LogoHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // PNG is written in memory, so the size checked below is exactly what is stored.
    image.save(&buffer, "PNG");
    // company::LogoMaxBytes bounds the stored bytes and is shown in the message in KB.
    if (png.size() > company::LogoMaxBytes) {
        *problem = QStringLiteral("图片“%1”缩小后仍超过 %2 KB，请选择较简单的图片。").arg(file.fileName()).arg(company::LogoMaxBytes / 1024);
        return {};
    }
    return png;
}

void TCompanyForm::ChooseLogoClick()
{
    const QString path = ui::OpenFileName(this, QStringLiteral("选择公司标志"), QString(),
                                          QStringLiteral("图片文件 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    // An empty path means the file dialog was cancelled. The current logo stays.
    if (path.isEmpty())
        return;
    QString problem;
    const QByteArray png = LogoFromFile(path, &problem);
    // An empty result is a rejection. Its problem text is shown, and the held logo and preview are
    // left as they were.
    if (png.isEmpty()) {
        ui::ShowMessage(problem);
        return;
    }
    // Held only in memory until 保存. Closing without saving leaves the stored logo unchanged.
    logo = png;
    ShowLogo();
}

void TCompanyForm::ClearLogoClick()
{
    // Only the held bytes are emptied. The stored logo changes on the next 保存.
    logo.clear();
    ShowLogo();
}

// 关闭 rejects at once without the question Esc asks about typed changes.
void TCompanyForm::CloseClick() { reject(); }
