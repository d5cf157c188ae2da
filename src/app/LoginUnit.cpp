#include "app/LoginUnit.h"

#include "data/AuditTrail.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "data/PasswordHash.h"
#include "data/Schema.h"
#include "data/ServerUnit.h"
#include "data/SunUnit.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"

#include <QGuiApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSqlError>
#include <QToolButton>

namespace {
const QSize WindowSize(560, 340);

// The logged-in user's columns, as both ways of logging in read them (the first six of a row).
const QString UserColumns = QStringLiteral(
    "select a.ID,a.UseName,a.DeptID,a.DeptName,b.RoleName,b.FindRole%1 from hb_SysUser a "
    "left join hb_SysRole b on a.RoleID=b.ID where a.State='在职' and ");
}

void TakeUser(const QSqlQuery& row)
{
    CurrentUser.UserID = row.value(0).toString();
    CurrentUser.UserName = row.value(1).toString();
    CurrentUser.DeptID = row.value(2).toString();
    CurrentUser.DeptName = row.value(3).toString();
    CurrentUser.RoleName = row.value(4).toString();
    CurrentUser.FindRole = row.value(5).toString();
    AuditTrail::SetUser(CurrentUser.UserID, CurrentUser.UserName);
}

namespace {
// A row that still holds the legacy scramble gets the hash of the password just typed. Only a
// row whose password is still that scramble is rewritten. The login itself does not depend on it:
// if the rewrite fails, the row keeps the scramble and is rewritten at a later login.
void RehashLegacyPassword(const QVariant& userId, const QString& typed, const QString& stored)
{
    try {
        ExecSql(QStringLiteral("update hb_SysUser set Pwd=? where ID=? and Pwd=?"),
                {HashLoginPassword(typed), userId, stored});
    } catch (const std::exception&) {
    }
}
}

namespace {
// A database file that cannot be opened for writing: the file itself or its folder read-only
// (the folder must take the write-ahead log beside the file, whose open fails as "unable to
// open"). Named as such instead of the engine's generic refusal.
DbError FileFailure(const DbError& e)
{
    if (dm().IsServer() || e.kind() == DbError::Kind::ReadOnly)
        return e;
    const QFileInfo file(dm().DatabasePath());
    const QFileInfo folder(file.absolutePath());
    const bool cannotOpen = e.Detail().contains(QLatin1String("unable to open"), Qt::CaseInsensitive) ||
                            e.Detail().contains(QLatin1String("readonly"), Qt::CaseInsensitive);
    if (file.exists() && (!folder.isWritable() || !file.isWritable() || (cannotOpen && file.isReadable())))
        return DbError(DbError::Kind::ReadOnly, e.Detail());
    return e;
}
}

TLoginForm::TLoginForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), txtName(new QLineEdit(this)),
      txtPwd(new QLineEdit(this)), Label3(new QLabel(this)), SpeedButton2(new QToolButton(this)),
      SpeedButton1(new QToolButton(this))
{
    setObjectName(QStringLiteral("LoginForm"));
    setWindowTitle(QStringLiteral("Vorlin客户关系管理"));
    setFixedSize(WindowSize);
    setModal(true);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(QPixmap(QStringLiteral(":/images/login.png")).scaled(WindowSize));
    picture->setGeometry(0, 0, WindowSize.width(), WindowSize.height());
    picture->lower();

    const QString labelStyle = QStringLiteral("color:#17375e; font-size:14px; font-weight:bold; background:transparent;");
    auto* nameLabel = new QLabel(QStringLiteral("用户名称："), this);
    nameLabel->setObjectName(QStringLiteral("Label1"));
    nameLabel->setStyleSheet(labelStyle);
    nameLabel->setGeometry(150, 150, 90, 26);
    auto* pwdLabel = new QLabel(QStringLiteral("用户密码："), this);
    pwdLabel->setObjectName(QStringLiteral("Label2"));
    pwdLabel->setStyleSheet(labelStyle);
    pwdLabel->setGeometry(150, 190, 90, 26);

    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setGeometry(240, 150, 180, 26);
    txtPwd->setObjectName(QStringLiteral("txtPwd"));
    txtPwd->setGeometry(240, 190, 180, 26);
    txtPwd->setEchoMode(QLineEdit::Password);
    txtPwd->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));   // '*'
    txtPwd->installEventFilter(this);

    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setStyleSheet(QStringLiteral("color:#5a6b7d; background:transparent;"));
    Label3->setGeometry(150, 222, 380, 22);

    const QString buttonStyle = QStringLiteral(
        "QToolButton{color:white; font-size:14px; font-weight:bold; border:1px solid #1d4f8c; border-radius:4px;"
        " background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #4f8fd6,stop:1 #2a62a8);}"
        "QToolButton:pressed{background:#24578f;}");
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("登录"));
    SpeedButton2->setStyleSheet(buttonStyle);
    SpeedButton2->setGeometry(240, 258, 84, 30);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("取消"));
    SpeedButton1->setStyleSheet(buttonStyle);
    SpeedButton1->setGeometry(336, 258, 84, 30);

    connect(SpeedButton2, &QToolButton::clicked, this, ui::guarded([this] { LoginClick(); }));
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { CancelClick(); });
    // Enter in the user name moves on to the password, as Tab does.
    connect(txtName, &QLineEdit::returnPressed, this, [this] { txtPwd->setFocus(Qt::TabFocusReason); });
}

QString TLoginForm::HintText()
{
    // On a server where everyone logs in as himself nothing can be read before the login.
    if (dm().SignsInAsUser())
        return QStringLiteral("提示：系统管理员 用户名称 admin");
    // The delivered administrator's password is named only while it is still the delivered one;
    // once it has been changed the hint names the login name alone, and nothing once no serving
    // user has that name. Checking takes as long as one login (about a tenth of a second).
    try {
        QSqlQuery q = dm().Run(QStringLiteral("select Pwd from hb_SysUser where State='在职' and ") +
                                   SqlDialect::SameName(QStringLiteral("LogName")) + QStringLiteral(" order by ID"),
                               {QStringLiteral("admin")});
        if (!q.next())
            return QStringLiteral("提示：请输入用户名称和用户密码");
        if (CheckLoginPassword(QStringLiteral("admin"), q.value(0).toString()))
            return QStringLiteral("提示：系统管理员 用户名称 admin，用户密码 admin");
    } catch (const std::exception&) {
        // The database is not reachable yet: the login itself reports that.
    }
    return QStringLiteral("提示：系统管理员 用户名称 admin");
}

void TLoginForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Label3->setText(HintText());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool TLoginForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtPwd && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui::RunGuarded([this] { CheckLogin(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TLoginForm::LoginClick()
{
    if (txtName->text().isEmpty()) {
        ui::ShowMessage(QStringLiteral("用户名称不能为空！"));
        txtName->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (txtPwd->text().isEmpty()) {
        ui::ShowMessage(QStringLiteral("用户密码不能为空！"));
        txtPwd->setFocus(Qt::OtherFocusReason);
        return;
    }
    CheckLogin();
}

void TLoginForm::CancelClick() { reject(); }

void TLoginForm::CheckLogin()
{
    if (dm().SignsInAsUser()) {
        SignInToServer();
        return;
    }
    if (dm().IsServer() && !ServerVersionFits())
        return;
    QSqlQuery xxQuery;
    try {
        xxQuery = dm().Run(UserColumns.arg(QStringLiteral(",a.Pwd")) + SqlDialect::SameName(QStringLiteral("a.LogName")) +
                               QStringLiteral(" order by a.ID"),
                           {txtName->text()});
    } catch (const DbError& e) {
        throw FileFailure(e);
    }
    if (!xxQuery.next()) {
        ui::ShowMessage(QStringLiteral("此用户不存在！"));
        return;
    }
    const QString storedPwd = xxQuery.value(6).toString();
    if (!CheckLoginPassword(txtPwd->text(), storedPwd)) {
        txtPwd->clear();
        ui::ShowMessage(QStringLiteral("密码不正确！"));
        return;
    }
    if (IsLegacyLoginPassword(storedPwd))
        RehashLegacyPassword(xxQuery.value(0), txtPwd->text(), storedPwd);
    TakeUser(xxQuery);
    accept();
}

void TLoginForm::SignInToServer()
{
    // The server checks the password: the typed name (in lower case) is the login role.
    try {
        dm().SignIn(server::RoleName(txtName->text()), txtPwd->text());
    } catch (const DbError& e) {
        if (e.kind() != DbError::Kind::LoginRefused)
            throw;
        // A role that may not log in any more is a user who has left.
        if (e.Detail().contains(QLatin1String("not permitted to log in"))) {
            ui::ShowMessage(QStringLiteral("此用户不存在！"));
            return;
        }
        txtPwd->clear();
        ui::ShowMessage(QStringLiteral("密码不正确！"));
        return;
    }
    if (!ServerVersionFits()) {
        dm().Close();
        dm().SetServer(dm().ServerUri());   // no credentials kept
        return;
    }
    // The stored password is the owner's to read; the role's own row is found by its name.
    QSqlQuery xxQuery = dm().Run(UserColumns.arg(QString()) + QStringLiteral("lower(a.LogName)=session_user order by a.ID"));
    if (!xxQuery.next()) {
        dm().Close();
        dm().SetServer(dm().ServerUri());   // no credentials kept
        ui::ShowMessage(QStringLiteral("此用户不存在！"));
        return;
    }
    TakeUser(xxQuery);
    accept();
}

bool TLoginForm::ServerVersionFits()
{
    const int version = Schema::ServerVersion(dm().SysConn());
    if (version == Schema::Current())
        return true;
    ui::ShowError(version < Schema::Current() ? Schema::OlderServerText() : Schema::NewerText(version));
    return false;
}
