// The password change: its checks, the old password of the logged-in user only, and the next login.
#include "AdminFixture.h"

#include "admin/ChangPwdUnit.h"
#include "core/PasswordHash.h"
#include "core/LoginUnit.h"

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

    // The same password again is accepted.
    LoginAs(me);
    messages.clear();
    Change({{"新密码9", "新密码9", "新密码9"}});
    EXPECT_EQ(messages, QStringList{"密码修改成功，下次请用新密码登录系统！"});
}

TEST_F(ChangPwdTest, FailedUpdateIsReported)
{
    Refuse("keep_pwd", "update of Pwd", "hb_SysUser", {}, "locked");
    Change({{"Old1", "x", "x"}});
    EXPECT_EQ(messages, QStringList{"无法修改密码！"});
    EXPECT_TRUE(CheckLoginPassword("Old1", Stored(me)));
}
