/*
 * Edits the current user's outgoing mail settings, kept as one hb_MailServer row keyed by UserID.
 * Showing the form loads server, port and account into the boxes, but the password boxes are never
 * filled from the row. Saving first runs CheckInputs, then counts the user's rows to choose
 * between inserting a first row and updating the existing one, and both paths report through
 * ReportSaved. The password is stored only through EncodePassword, and an update leaves the stored
 * one alone when the first password box is empty.
 */
#include "mail/MailServerUnit.h"

#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QVBoxLayout>

TMailServerForm::TMailServerForm(QWidget* parent)
    : TEditorDialog(parent), ServerName(ui::Text(this, QStringLiteral("ServerName"))),
      ServerAddress(ui::Text(this, QStringLiteral("ServerAddress"))), MailName(ui::Text(this, QStringLiteral("MailName"))),
      MailPwd(ui::Text(this, QStringLiteral("MailPwd"))), MailPwd1(ui::Text(this, QStringLiteral("MailPwd1"))),
      bsSkinButton1(ui::Button(this, QStringLiteral("bsSkinButton1"), QStringLiteral("保存"))),
      bsSkinButton2(ui::Button(this, QStringLiteral("bsSkinButton2"), QStringLiteral("关闭")))
{
    setObjectName(QStringLiteral("MailServerForm"));
    setWindowTitle(QStringLiteral("邮箱服务器设置"));
    // The title bar carries no close button, so the form is left through 关闭.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setMinimumWidth(380);

    // The port is a number from 1 to 65535: only digits can be typed.
    ServerAddress->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), this));
    MailPwd->setEchoMode(QLineEdit::Password);
    MailPwd1->setEchoMode(QLineEdit::Password);

    auto* grid = new QGridLayout;
    ui::Row(grid, 0, 0, QStringLiteral("SMTP服务器："), ServerName, true);
    ui::Row(grid, 1, 0, QStringLiteral("端口："), ServerAddress, true);
    ui::Row(grid, 2, 0, QStringLiteral("账号："), MailName, true);
    ui::Row(grid, 3, 0, QStringLiteral("密码："), MailPwd);
    ui::Row(grid, 4, 0, QStringLiteral("确认密码："), MailPwd1);
    grid->setColumnStretch(1, 1);
    auto* buttons = ui::ButtonRow({bsSkinButton1, bsSkinButton2});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(bsSkinButton1, &QPushButton::clicked, this, ui::guarded([this] { SaveClick(); }));
    connect(bsSkinButton2, &QPushButton::clicked, this, [this] { CloseClick(); });
}

void TMailServerForm::FormShow() { LoadSettings(); }

void TMailServerForm::LoadSettings()
{
    QSqlQuery q = dm().Run(QStringLiteral("select ServerName,ServerAddress,MailName from hb_MailServer where UserID=?"),
                           {CurrentUser.UserID.toLongLong()});
    // A user with no row yet keeps the boxes as they are, and the first save then inserts.
    if (!q.next())
        return;
    ServerName->setText(q.value(0).toString());
    ServerAddress->setText(q.value(1).toString());
    MailName->setText(q.value(2).toString());
}

bool TMailServerForm::CheckInputs()
{
    // Server, port and account are passed trimmed, so a box holding only spaces reaches
    // CheckRequired as an empty string.
    if (!CheckRequired({{ServerName->text().trimmed(), QStringLiteral("服务器名不能为空！")},
                        {ServerAddress->text().trimmed(), QStringLiteral("端口不能为空！")},
                        {MailName->text().trimmed(), QStringLiteral("账号不能为空！")}}))
        return false;
    // The two password boxes are compared as typed, untrimmed; two empty boxes match and pass.
    if (MailPwd->text() != MailPwd1->text()) {
        ui::ShowMessage(QStringLiteral("密码不一至，请您好重新录入！"));
        return false;
    }
    bool number = false;
    // The validator lets up to five digits through, so 0 or 70000 can still be typed; this range
    // check refuses them, and an empty box has already failed above.
    const int port = ServerAddress->text().trimmed().toInt(&number);
    if (!number || port < 1 || port > 65535) {
        ui::ShowMessage(QStringLiteral("端口必须是1到65535之间的数字！"));
        return false;
    }
    return true;
}

void TMailServerForm::SaveClick()
{
    if (!CheckInputs())
        return;
    // The count picks the path: 0 inserts the user's first row, any higher count updates by
    // UserID.
    if (GetSqlCount(QStringLiteral("select count(1) from hb_MailServer where UserID=?"), {CurrentUser.UserID.toLongLong()}) > 0)
        UpdateSettings();
    else
        InsertSettings();
}

void TMailServerForm::InsertSettings()
{
    ReportSaved([&] {
        // The port column gets the port as a number, and the password goes in only in encoded
        // form.
        dm().Run(QStringLiteral("insert into hb_MailServer(ServerName,ServerAddress,MailName,MailPwd,UserID) values(?,?,?,?,?)"),
                 {ServerName->text().trimmed(), ServerAddress->text().trimmed().toInt(), MailName->text().trimmed(),
                  EncodePassword(MailPwd->text()), CurrentUser.UserID.toLongLong()});
    });
}

void TMailServerForm::UpdateSettings()
{
    // Two empty password boxes keep the stored password: it is never shown, so a user who changes
    // only the server must not lose it.
    const QVariantList values{ServerName->text().trimmed(), ServerAddress->text().trimmed().toInt(),
                              MailName->text().trimmed()};
    const QVariant user = CurrentUser.UserID.toLongLong();
    ReportSaved([&] {
        const int changed =
            MailPwd->text().isEmpty()
                ? dm().Change(QStringLiteral("update hb_MailServer set ServerName=?,ServerAddress=?,MailName=? where UserID=?"),
                              values + QVariantList{user})
                : dm().Change(QStringLiteral("update hb_MailServer set ServerName=?,ServerAddress=?,MailName=?,MailPwd=? "
                                             "where UserID=?"),
                              values + QVariantList{EncodePassword(MailPwd->text()), user});
        // No row changed means the user's row went away after the count in SaveClick; throwing
        // keeps this from passing as a save.
        if (changed == 0)
            throw DbError(DbError::Kind::Gone, QStringLiteral("hb_MailServer"));
    });
}

void TMailServerForm::ReportSaved(const std::function<void()>& store)
{
    // Inserts and updates share these success and failure texts, and the store itself runs inside
    // ui::Stored.
    ui::Stored(store, QStringLiteral("记录保存成功！"), QStringLiteral("无法保存记录"));
}

void TMailServerForm::CloseClick() { reject(); }
