// The password change when the database fails: the failure is told as such, never as a wrong old
// password.
#include "TestSupport.h"

#include "admin/ChangPwdUnit.h"

#include <QLineEdit>

namespace {
class PasswordChangeTest : public TCrmTest {};
}

TEST_F(PasswordChangeTest, ADatabaseFailureIsToldAsSuchNotAsAWrongOldPassword)
{
    const int me = AddUser("zhang", "张三", "Old1");
    LoginAs(me);
    if (testdb::OnServer()) {
        // The server checks the old password on a connection of its own, which the login's
        // connection limit refuses here.
        Sql("alter role zhang connection limit 1");
    } else {
        Sql("alter table hb_SysUser rename to hb_SysUserAway");
    }
    TChangPwdForm form;
    SetText(&form, "OldPwd", "Old1");
    SetText(&form, "NewPwd", "New1");
    SetText(&form, "NewPwd1", "New1");
    form.SaveClick();
    EXPECT_FALSE(messages.contains("旧密码不对，请重新录入！")) << messages.join(" | ").toStdString();
    ASSERT_EQ(errors.size(), 1) << messages.join(" | ").toStdString();
    EXPECT_TRUE(errors.first().startsWith("无法修改密码：")) << errors.first().toStdString();
    if (testdb::OnServer()) {
        EXPECT_TRUE(errors.first().contains("数据库正忙")) << errors.first().toStdString();
    }
    if (testdb::OnServer())
        Sql("alter role zhang connection limit 4");
    else
        Sql("alter table hb_SysUserAway rename to hb_SysUser");
    // With the database back the same change goes through.
    errors.clear();
    form.SaveClick();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
    EXPECT_EQ(LastMessage(), "密码修改成功，下次请用新密码登录系统！");
}
