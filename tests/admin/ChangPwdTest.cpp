// The password change: its checks, the old password of the logged-in user only, and the next login.
#include "AdminFixture.h"

#include "admin/ChangPwdUnit.h"
#include "data/PasswordHash.h"
#include "app/LoginUnit.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {
class ChangPwdTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        me = AddUser("zhang", "张三", "Old1");
        other = AddUser("li", "李四", "LiPw");
        LoginAs(me);
    }
    // Opens the dialog and types each triple (old, new, repeated) before pressing 保存.
    void Change(const QList<QStringList>& attempts)
    {
        OnModal([&](QDialog* dlg) {
            EXPECT_EQ(dlg->windowTitle(), "修改密码");
            for (const QString box : {"OldPwd", "NewPwd", "NewPwd1"})
                EXPECT_EQ(Child<QLineEdit>(dlg, box)->echoMode(), QLineEdit::Password);
            for (const QStringList& a : attempts) {
                SetText(dlg, "OldPwd", a[0]);
                SetText(dlg, "NewPwd", a[1]);
                SetText(dlg, "NewPwd1", a[2]);
                Click(Child<QPushButton>(dlg, "bsSkinButton1"));
                EXPECT_TRUE(dlg->isVisible()) << "the dialog stays open";
                EXPECT_EQ(TextOf(dlg, "NewPwd"), a[1]) << "the typed texts stay";
            }
            Click(Child<QPushButton>(dlg, "bsSkinButton2"));
        });
        TChangPwdForm dlg;
        dlg.Open();
    }
    QString Login(const QString& name, const QString& password)
    {
        messages.clear();
        TLoginForm form;
        form.show();
        Child<QLineEdit>(&form, "txtName")->setText(name);
        Child<QLineEdit>(&form, "txtPwd")->setText(password);
        Click(Child<QToolButton>(&form, "SpeedButton2"));
        return form.result() == QDialog::Accepted ? QStringLiteral("ok") : LastMessage();
    }
    QString Stored(int id) { return Value("select Pwd from hb_SysUser where ID=?", {id}).toString(); }

    int me = 0;
    int other = 0;
};
}

TEST_F(ChangPwdTest, ChecksComeBeforeTheDatabase)
{
    Change({{"", "n", "n"}, {"Old1", "", ""}, {"Old1", "abc", "abC"}, {"LiPw", "n", "n"}, {"old1", "n", "n"}});
    EXPECT_EQ(messages, (QStringList{"旧密码不能为空！", "新密码不能为空！", "密码不一至，请重新录入！",
                                     "旧密码不对，请重新录入！", "旧密码不对，请重新录入！"}))
        << "another user's password and a different letter case are wrong";
    EXPECT_TRUE(CheckLoginPassword("Old1", Stored(me)));
    EXPECT_TRUE(CheckLoginPassword("LiPw", Stored(other)));
}

TEST_F(ChangPwdTest, NewPasswordCountsFromTheNextLogin)
{
    Change({{"Old1", "新密码9", "新密码9"}});
    EXPECT_EQ(messages, QStringList{"密码修改成功，下次请用新密码登录系统！"});
    EXPECT_TRUE(CheckLoginPassword("新密码9", Stored(me)));
    EXPECT_TRUE(Stored(me).startsWith("$argon2id$"));
    EXPECT_TRUE(CheckLoginPassword("LiPw", Stored(other))) << "only the logged-in user's row";
    EXPECT_EQ(CurrentUser.UserName, "张三") << "the user stays logged in";

    EXPECT_EQ(Login("zhang", "Old1"), "密码不正确！");
    EXPECT_EQ(Login("zhang", "新密码9"), "ok");

    // The same password again is accepted (logged in with it just now).
    messages.clear();
    Change({{"新密码9", "新密码9", "新密码9"}});
    EXPECT_EQ(messages, QStringList{"密码修改成功，下次请用新密码登录系统！"});
}

TEST_F(ChangPwdTest, FailedUpdateIsReported)
{
    Refuse("keep_pwd", "update of Pwd", "hb_SysUser", {}, "locked");
    Change({{"Old1", "x", "x"}});
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(TakeErrors(), QStringList{"无法修改密码：数据库拒绝了这次操作，请把详细信息告诉系统管理员。"});
    EXPECT_TRUE(CheckLoginPassword("Old1", Stored(me)));
}

TEST_F(ChangPwdTest, LoginHintNamesTheDeliveredPasswordOnlyWhileItIsUnchanged)
{
    auto hint = [] {
        TLoginForm form;
        form.show();
        return Child<QLabel>(&form, "Label3")->text();
    };
    // Where everyone logs in to the server as himself nothing is read before the login: the hint
    // names the login name alone, whatever the stored password.
    auto expected = [](const QString& readHint) {
        return testdb::OnServer() ? QStringLiteral("提示：系统管理员 用户名称 admin") : readHint;
    };
    EXPECT_EQ(hint(), expected("提示：系统管理员 用户名称 admin，用户密码 admin"));

    LoginAsAdmin();
    Change({{"admin", "S3cret!", "S3cret!"}});
    ASSERT_EQ(LastMessage(), "密码修改成功，下次请用新密码登录系统！");
    EXPECT_EQ(hint(), "提示：系统管理员 用户名称 admin");
    EXPECT_EQ(Login("admin", "S3cret!"), "ok");

    // Set back to the delivered one, the hint names it again; with no serving admin it names nobody.
    Sql("update hb_SysUser set Pwd=? where ID=1", {TestPasswordHash("admin")});
    EXPECT_EQ(hint(), expected("提示：系统管理员 用户名称 admin，用户密码 admin"));
    Sql("update hb_SysUser set State='离职' where ID=1");
    EXPECT_EQ(hint(), expected("提示：请输入用户名称和用户密码"));
}
