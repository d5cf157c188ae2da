// The login window, driven through its controls.
#include "TestSupport.h"

#include "app/LoginUnit.h"
#include "data/dmUnit.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
class LoginTest : public TCrmTest {
protected:
    // Each test gets a fresh, shown login form. The two edits are found by object name, so
    // renaming them in the form breaks every test here.
    void SetUp() override
    {
        TCrmTest::SetUp();
        form = std::make_unique<TLoginForm>();
        form->show();
        name = Child<QLineEdit>(form.get(), "txtName");
        pwd = Child<QLineEdit>(form.get(), "txtPwd");
    }
    void TearDown() override
    {
        // The form is released before the base fixture tears down, the reverse of the order in
        // SetUp.
        form.reset();
        TCrmTest::TearDown();
    }
    void Type(const QString& login, const QString& password)
    {
        name->setText(login);
        pwd->setText(password);
    }
    // SpeedButton2 is the login button; SpeedButton1 is the cancel button used further down.
    void PressLogin() { Click(Child<QToolButton>(form.get(), "SpeedButton2")); }
    void PressEnterInPassword() { QTest::keyClick(pwd, Qt::Key_Return); }
    // A login counts only when the dialog ended with Accepted. A refused attempt leaves the form
    // open, so this reads false.
    bool LoggedIn() const { return form->result() == QDialog::Accepted; }

    std::unique_ptr<TLoginForm> form;
    QLineEdit* name = nullptr;
    QLineEdit* pwd = nullptr;
};
}

TEST_F(LoginTest, WindowShowsHintAndMasksPassword)
{
    EXPECT_EQ(form->objectName(), "LoginForm");
    EXPECT_EQ(form->windowTitle(), "Vorlin客户关系管理");
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(pwd->echoMode(), QLineEdit::Password);
    const QString hint = Child<QLabel>(form.get(), "Label3")->text();
    EXPECT_TRUE(hint.contains("admin"));
}

TEST_F(LoginTest, ButtonChecksEmptyInputsBeforeQuerying)
{
    // Two presses, each with one field empty. Exactly the two emptiness messages are collected,
    // name first and then password, and nothing else is shown.
    Type("", "x");
    PressLogin();
    Type("admin", "");
    PressLogin();
    EXPECT_EQ(messages, (QStringList{"用户名称不能为空！", "用户密码不能为空！"}));
    EXPECT_FALSE(LoggedIn());
}

TEST_F(LoginTest, OutcomesOfCheckLogin)
{
    // The user is added with the leaver state, and every server login uses the user's own login.
    // Yet the leaver gets the not-found message on both engines, while a wrong password for a
    // known user gets the password message.
    AddUser("left", "离职者", "pw", 1, 1, "离职");
    // On the server each user logs in as his own login, and the server refuses a name it does not
    // know as it refuses a wrong password: it tells nobody which names exist. A leaver is known.
    const char* unknown = testdb::OnServer() ? "密码不正确！" : "此用户不存在！";
    struct Case {
        const char* login;
        const char* password;
        const char* message;   // empty = logged in
    } cases[] = {
        {"nobody", "x", unknown},
        {"left", "pw", "此用户不存在！"},
        {"a'b", "x", unknown},
        {"' or '1'='1", "x", unknown},
        {"admin", "ADMIN", "密码不正确！"},
    };
    for (const Case& c : cases) {
        // The messages are cleared for each case, so each comparison sees only that case's
        // message. The login is streamed into the failure output to name the case.
        messages.clear();
        Type(QString::fromUtf8(c.login), QString::fromUtf8(c.password));
        PressLogin();
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)}) << c.login;
        EXPECT_FALSE(LoggedIn()) << c.login;
    }
    // None of the inputs, the quoted ones included, may raise a database error.
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(LoginTest, WrongPasswordEmptiesPasswordKeepsName)
{
    Type("admin", "wrong");
    PressLogin();
    EXPECT_EQ(LastMessage(), "密码不正确！");
    EXPECT_EQ(name->text(), "admin");
    EXPECT_EQ(pwd->text(), "");
    EXPECT_TRUE(form->isVisible());
}

TEST_F(LoginTest, SuccessFillsCurrentUserAndCloses)
{
    const int id = AddUser("Zhang", "张三", "秘密1", 1, 2);
    Type("zHANG", "秘密1");   // login names compare without case
    PressLogin();
    ASSERT_TRUE(LoggedIn()) << LastMessage().toStdString();
    // CurrentUser is filled from the user row and from the rows of its role and department. Role 1
    // and department 2 passed to AddUser give the names and FindRole checked below.
    EXPECT_EQ(CurrentUser.UserID, QString::number(id));
    EXPECT_EQ(CurrentUser.UserName, "张三");
    EXPECT_EQ(CurrentUser.DeptID, "2");
    EXPECT_EQ(CurrentUser.DeptName, "市场部");
    EXPECT_EQ(CurrentUser.RoleName, "业务员");
    EXPECT_EQ(CurrentUser.FindRole, "2");
}

TEST_F(LoginTest, DeliveredAdministratorLogsIn)
{
    Type("admin", "admin");
    PressLogin();
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(CurrentUser.RoleName, "管理员");
    EXPECT_TRUE(CurrentUser.isAdministrator());
}

TEST_F(LoginTest, EnterInPasswordSkipsEmptinessChecks)
{
    // Enter in the password field goes straight to the lookup without the emptiness checks. An
    // empty name therefore gets each engine's refusal instead of the empty-name message.
    Type("", "");
    PressEnterInPassword();
    EXPECT_EQ(messages, QStringList{testdb::OnServer() ? "密码不正确！" : "此用户不存在！"});

    // The server refuses a login without a password; the file lets a user without one in.
    if (testdb::OnServer())
        return;
    // On the file, a user stored with an empty password logs in with an empty password field and
    // no message.
    AddUser("open", "无密码", "");
    messages.clear();
    Type("open", "");
    PressEnterInPassword();
    EXPECT_TRUE(LoggedIn());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LoginTest, EnterInNameDoesNothing)
{
    Type("admin", "admin");
    // Return in the name field does not submit, even with valid credentials. Compare the last
    // test, where the same key moves focus to the password field.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_FALSE(LoggedIn());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LoginTest, RoleWithoutRowGivesEmptyRoleAndScope)
{
    const int id = AddUser("orphan", "孤儿", "1");
    // Role 99 has no row in hb_SysRole. The login still succeeds, leaving the role name and search
    // scope empty.
    Sql("update hb_SysUser set RoleID=99 where ID=?", {id});
    Type("orphan", "1");
    PressLogin();
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(CurrentUser.RoleName, "");
    EXPECT_EQ(CurrentUser.FindRole, "");
}

TEST_F(LoginTest, AdministratorRoleComesFromRoleRowZero)
{
    // Without role row 0, admin logs in but is not an administrator, so administrator status comes
    // from that role row and not from the login name.
    Sql("delete from hb_SysRole where ID=0");
    Type("admin", "admin");
    PressLogin();
    ASSERT_TRUE(LoggedIn());
    EXPECT_FALSE(CurrentUser.isAdministrator());
}

TEST_F(LoginTest, CancelClosesWithoutUser)
{
    Click(Child<QToolButton>(form.get(), "SpeedButton1"));
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(CurrentUser.UserID.isEmpty());
}

TEST_F(LoginTest, WindowSystemCloseAndEscEndLikeCancel)
{
    // Both the window's own close and Esc end the dialog as Rejected and hide it, and neither
    // leaves a current user behind.
    form->close();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_FALSE(form->isVisible());
    form->show();
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(CurrentUser.UserID.isEmpty());
}

TEST_F(LoginTest, MissingDatabaseShowsErrorAndCreatesNothing)
{
    const QString missing = DatabasePath() + ".missing";
    // Pointing the data module at a path that does not exist makes the login report SQLite's open
    // error once and keep the form. The last check shows the attempt creates no file at that path.
    dm().SetDatabasePath(missing);
    Type("admin", "admin");
    PressLogin();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("unable to open database file")) << errors.first().toStdString();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(LoggedIn());
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(LoginTest, EnterInTheUserNameMovesToThePasswordAndEnterThereLogsIn)
{
    // Key clicks reach the focused widget only once the window is active, so the test waits for
    // activation before typing.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    name->setFocus();
    QTest::keyClicks(name, "admin");
    QTest::keyClick(name, Qt::Key_Return);
    // Return in the name moves focus to the password field and checks nothing yet; a second
    // Return, in the password field, logs in.
    EXPECT_TRUE(pwd->hasFocus());
    EXPECT_TRUE(messages.isEmpty()) << "no check before the password is typed";
    EXPECT_FALSE(LoggedIn());
    QTest::keyClicks(pwd, "admin");
    PressEnterInPassword();
    EXPECT_TRUE(LoggedIn());
}
