// The login against stored hashes, and the healing of rows that still hold the legacy scramble.
#include "TestSupport.h"

#include "app/LoginUnit.h"
#include "data/PasswordHash.h"
#include "data/SunUnit.h"

#include <QLineEdit>
#include <QToolButton>

namespace {
class LoginPasswordTest : public TCrmTest {
protected:
    // The stored hashes are what the login window checks on the file and on the owner's server
    // connection (the set-up machine's); a team member's login on the server is checked by the
    // server's own password (ServerUsersTest). So the program works as the owner here.
    void SetUp() override
    {
        TCrmTest::SetUp();
        WorkAsOwner();
    }
    void TearDown() override
    {
        form.reset();
        TCrmTest::TearDown();
    }
    // Opens a fresh login window, types and presses 登录 (or Enter in the password box, which
    // allows an empty password); true when the window closed logged in.
    bool LogIn(const QString& login, const QString& password, bool enter = false)
    {
        form = std::make_unique<TLoginForm>();
        form->show();
        Child<QLineEdit>(form.get(), "txtName")->setText(login);
        auto* pwd = Child<QLineEdit>(form.get(), "txtPwd");
        pwd->setText(password);
        if (enter)
            QTest::keyClick(pwd, Qt::Key_Return);
        else
            Click(Child<QToolButton>(form.get(), "SpeedButton2"));
        return form->result() == QDialog::Accepted;
    }
    // A user whose row holds the legacy scramble of password.
    int AddLegacyUser(const QString& login, const QString& password)
    {
        const int id = AddUser(login, login, QStringLiteral("unused"));
        Sql("update hb_SysUser set Pwd=? where ID=?", {EncodePassword(password), id});
        return id;
    }
    QString StoredPwd(int id) { return Value("select Pwd from hb_SysUser where ID=?", {id}).toString(); }

    std::unique_ptr<TLoginForm> form;
};
}

TEST_F(LoginPasswordTest, DeliveredAdministratorIsStoredAsHashAndLogsIn)
{
    const QString stored = StoredPwd(1);
    EXPECT_TRUE(stored.startsWith("$argon2id$v=19$")) << stored.toStdString();
    EXPECT_TRUE(LogIn("admin", "admin"));
    EXPECT_EQ(StoredPwd(1), stored);   // a hash is left as it is
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LoginPasswordTest, LegacyRowLogsInOnceAndIsRewrittenAsHash)
{
    const int id = AddLegacyUser("wang", "秘密Pw1");
    ASSERT_EQ(StoredPwd(id), EncodePassword("秘密Pw1"));

    ASSERT_TRUE(LogIn("WANG", "秘密Pw1")) << LastMessage().toStdString();
    EXPECT_EQ(CurrentUser.UserID, QString::number(id));
    const QString healed = StoredPwd(id);
    EXPECT_TRUE(healed.startsWith("$argon2id$")) << healed.toStdString();
    EXPECT_FALSE(IsLegacyLoginPassword(healed));

    // the next login goes through the hash; the old scramble no longer exists anywhere
    CurrentUser = TCurrentUser();
    EXPECT_TRUE(LogIn("wang", "秘密Pw1"));
    EXPECT_EQ(StoredPwd(id), healed);
    EXPECT_EQ(Value("select count(*) from hb_SysUser where Pwd=?", {EncodePassword("秘密Pw1")}).toInt(), 0);
    EXPECT_FALSE(LogIn("wang", "秘密pw1"));
    EXPECT_TRUE(messages.endsWith("密码不正确！"));
}

TEST_F(LoginPasswordTest, WrongPasswordRefusedForBothKindsAndRowUntouched)
{
    const int legacy = AddLegacyUser("old", "pw");
    const int hashed = AddUser("new", "新", "pw");
    const QString legacyPwd = StoredPwd(legacy), hashedPwd = StoredPwd(hashed);
    struct Case {
        const char* login;
        const char* password;
    } cases[] = {{"old", "PW"}, {"old", "pw "}, {"old", "5F87"}, {"new", "PW"}, {"new", "p"}, {"admin", "5D856AF43C"}};
    for (const Case& c : cases) {
        messages.clear();
        EXPECT_FALSE(LogIn(c.login, c.password)) << c.login << " / " << c.password;
        EXPECT_EQ(messages, QStringList{"密码不正确！"}) << c.login << " / " << c.password;
        EXPECT_EQ(Child<QLineEdit>(form.get(), "txtPwd")->text(), "");
    }
    EXPECT_EQ(StoredPwd(legacy), legacyPwd);
    EXPECT_EQ(StoredPwd(hashed), hashedPwd);
    EXPECT_TRUE(CurrentUser.UserID.isEmpty());
}

TEST_F(LoginPasswordTest, UsersWithTheSamePasswordHealToDifferentValues)
{
    const int a = AddLegacyUser("a", "123456");
    const int b = AddLegacyUser("b", "123456");
    ASSERT_EQ(StoredPwd(a), StoredPwd(b));
    ASSERT_TRUE(LogIn("a", "123456"));
    ASSERT_TRUE(LogIn("b", "123456"));
    EXPECT_NE(StoredPwd(a), StoredPwd(b));
    EXPECT_TRUE(CheckLoginPassword("123456", StoredPwd(a)));
    EXPECT_TRUE(CheckLoginPassword("123456", StoredPwd(b)));
}

TEST_F(LoginPasswordTest, EmptyPasswordOnlyWithEnterForBothKinds)
{
    const int legacy = AddLegacyUser("open", "");
    ASSERT_EQ(StoredPwd(legacy), "");
    EXPECT_FALSE(LogIn("open", "x", true));
    EXPECT_EQ(StoredPwd(legacy), "");
    ASSERT_TRUE(LogIn("open", "", true));
    const QString healed = StoredPwd(legacy);
    EXPECT_TRUE(healed.startsWith("$argon2id$")) << healed.toStdString();
    EXPECT_TRUE(LogIn("open", "", true));
    EXPECT_FALSE(LogIn("open", "x", true));
    EXPECT_EQ(StoredPwd(legacy), healed);
}

TEST_F(LoginPasswordTest, LoginSucceedsWhenTheRewriteFails)
{
    const int id = AddLegacyUser("ro", "pw");
    Refuse("NoPwdChange", "update of Pwd", "hb_SysUser", {}, "read only");
    ASSERT_TRUE(LogIn("ro", "pw"));
    EXPECT_EQ(CurrentUser.UserID, QString::number(id));
    EXPECT_EQ(StoredPwd(id), EncodePassword("pw"));   // healed at a later login
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LoginPasswordTest, RewriteTouchesOnlyTheLoggedInRow)
{
    const int a = AddLegacyUser("same", "pw");
    Sql("update hb_SysUser set State='离职' where ID=?", {a});
    const int b = AddLegacyUser("same", "pw");   // a second row with the same name and scramble
    ASSERT_TRUE(LogIn("same", "pw"));
    EXPECT_EQ(CurrentUser.UserID, QString::number(b));
    EXPECT_EQ(StoredPwd(a), EncodePassword("pw"));
    EXPECT_TRUE(StoredPwd(b).startsWith("$argon2id$"));
}
