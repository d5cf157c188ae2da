/*
 * Lets the logged-in user change his own password in a dialog. SaveClick checks the three boxes
 * and then takes one of two routes. Where users sign in as themselves, ChangeServerPassword has
 * the server verify the old password and set the new one. Otherwise the stored hash is checked,
 * the new hash is written, and on a server the login role is synced as well. savedValues holds a
 * snapshot of the boxes, and the dialog keys compare the current state against it to tell whether
 * anything is unsaved.
 */
#include "admin/ChangPwdUnit.h"

#include "admin/EditorKeys.h"
#include "data/PasswordHash.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "data/ServerUnit.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"

#include <QFormLayout>
#include <QLabel>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {
QLineEdit* PasswordBox(QWidget* parent, const QString& name)
{
    QLineEdit* box = ui::Text(parent, name);
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));   // '*'
    return box;
}
}

TChangPwdForm::TChangPwdForm(QWidget* parent)
    : TEditorDialog(parent), OldPwd(PasswordBox(this, QStringLiteral("OldPwd"))),
      NewPwd(PasswordBox(this, QStringLiteral("NewPwd"))), NewPwd1(PasswordBox(this, QStringLiteral("NewPwd1"))),
      bsSkinButton1(ui::Button(this, QStringLiteral("bsSkinButton1"), QStringLiteral("保存"))),
      bsSkinButton2(ui::Button(this, QStringLiteral("bsSkinButton2"), QStringLiteral("关闭")))
{
    setObjectName(QStringLiteral("ChangPwdForm"));
    setWindowTitle(QStringLiteral("修改密码"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* form = new QFormLayout;
    form->addRow(ui::Caption(this, QStringLiteral("旧密码：")), OldPwd);
    form->addRow(ui::Caption(this, QStringLiteral("新密码：")), NewPwd);
    form->addRow(ui::Caption(this, QStringLiteral("重复密码：")), NewPwd1);
    auto* buttons = ui::ButtonRow({bsSkinButton1, bsSkinButton2});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(320);

    connect(bsSkinButton1, &QPushButton::clicked, this, ui::guarded([this] { SaveClick(); }));
    connect(bsSkinButton2, &QPushButton::clicked, this, [this] { CloseClick(); });
    keys::TabChain({OldPwd, NewPwd, NewPwd1, bsSkinButton1, bsSkinButton2});
    // The snapshot is taken after all boxes exist, so the empty dialog counts as unchanged. The
    // third argument to DialogKeys reports unsaved input by comparing against it.
    savedValues = keys::Snapshot(this);
    keys::DialogKeys(this, [this] { SaveClick(); }, [this] { return keys::Snapshot(this) != savedValues; });
}

void TChangPwdForm::showEvent(QShowEvent* event)
{
    TEditorDialog::showEvent(event);
    // Centring happens after the base showEvent so that rect() has the dialog's final size.
    // Without a primary screen the dialog stays where it was placed.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TChangPwdForm::SaveClick()
{
    // A password may hold blanks: only a box with nothing in it is empty.
    if (OldPwd->text().isEmpty()) {
        ui::ShowMessage(QStringLiteral("旧密码不能为空！"));
        OldPwd->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (NewPwd->text().isEmpty()) {
        ui::ShowMessage(QStringLiteral("新密码不能为空！"));
        NewPwd->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The mismatch message selects the repeat box, so retyping replaces the wrong copy.
    if (NewPwd->text() != NewPwd1->text()) {
        ui::ShowMessage(QStringLiteral("密码不一至，请重新录入！"));
        NewPwd1->setFocus(Qt::OtherFocusReason);
        NewPwd1->selectAll();
        return;
    }
    if (dm().SignsInAsUser()) {
        ChangeServerPassword();
        return;
    }
    // The old password of the logged-in user only. A read that fails is the database's failure,
    // told as such, not a wrong password.
    bool oldMatches = false;
    try {
        QSqlQuery q = dm().Run(QStringLiteral("select Pwd from hb_SysUser where ID=?"), {CurrentUser.UserID.toLongLong()});
        // A missing user row makes q.next() false and is treated like a wrong password. Only a
        // thrown DbError counts as a database failure.
        oldMatches = q.next() && CheckLoginPassword(OldPwd->text(), q.value(0).toString());
    } catch (const DbError& e) {
        ui::ShowFailure(QStringLiteral("无法修改密码"), e);
        return;
    }
    if (!oldMatches) {
        ui::ShowMessage(QStringLiteral("旧密码不对，请重新录入！"));
        OldPwd->setFocus(Qt::OtherFocusReason);
        OldPwd->selectAll();
        return;
    }
    if (ui::Stored(
        [&] {
            TTransaction transaction;
            // Only the hash is stored; the plain new password goes nowhere but the role sync
            // below.
            dm().UpdateRow(QStringLiteral("hb_SysUser"), {QStringLiteral("Pwd")}, {HashLoginPassword(NewPwd->text())},
                           CurrentUser.UserID.toLongLong());
            // The owner's connection on the server: the user's login role takes the new password too.
            if (dm().IsServer()) {
                QSqlQuery q = dm().Run(QStringLiteral("select LogName from hb_SysUser where ID=?"),
                                       {CurrentUser.UserID.toLongLong()});
                if (q.next())
                    server::SyncUserRole(dm().SysConn(), q.value(0).toString(), q.value(0).toString(), NewPwd->text());
            }
            transaction.commit();
        },
        QStringLiteral("密码修改成功，下次请用新密码登录系统！"), QStringLiteral("无法修改密码")))
        savedValues = keys::Snapshot(this);   // stored: nothing left to discard
}

void TChangPwdForm::CloseClick() { reject(); }

void TChangPwdForm::ChangeServerPassword()
{
    // The server itself checks the old password, on a connection of its own.
    const QString role = dm().SignedInRole();
    const QString check = QStringLiteral("PasswordCheck");
    bool oldMatches = false;
    try {
        // Opening a separate connection named check with the old password is the test. A
        // successful open means the password matched. The handle db leaves scope at the end of the
        // try, before removeDatabase drops the name.
        QSqlDatabase db = Tdm::OpenServer(dm().ServerUri(), check, role, OldPwd->text());
        db.close();
        oldMatches = true;
    } catch (const DbError& e) {
        QSqlDatabase::removeDatabase(check);
        // A refused login means a wrong old password and falls through to the message below. Any
        // other failure is shown and ends the change.
        if (e.kind() != DbError::Kind::LoginRefused) {
            ui::ShowFailure(QStringLiteral("无法修改密码"), e);
            return;
        }
    }
    QSqlDatabase::removeDatabase(check);
    if (!oldMatches) {
        ui::ShowMessage(QStringLiteral("旧密码不对，请重新录入！"));
        OldPwd->setFocus(Qt::OtherFocusReason);
        OldPwd->selectAll();
        return;
    }
    const QString newPassword = NewPwd->text();
    if (ui::Stored(
            [&] {
                dm().Run(QStringLiteral("select crm_set_password(?, ?)"),
                         {server::PasswordVerifier(dm().SysConn(), role, newPassword), HashLoginPassword(newPassword)});
                // The next connection (after a dropped one) logs in with the new password. The
                // connection in use stays: closing it would take the driver from under every query
                // still open on it (the desk's and the screens' grids), which then crash.
                Tdm::Place place = dm().Where();
                // Only the stored connection details change. The open connection keeps its old
                // credentials until it is replaced.
                place.password = newPassword;
                dm().Use(place);
            },
            QStringLiteral("密码修改成功，下次请用新密码登录系统！"), QStringLiteral("无法修改密码")))
        savedValues = keys::Snapshot(this);
}
