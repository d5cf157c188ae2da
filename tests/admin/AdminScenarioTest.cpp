// The administrator sets up a department, an area, a dictionary entry, a role and a user through
// the main window's commands; the user logs in, sees exactly his commands and changes his
// password; his customers are then handed over to a colleague.
#include "AdminFixture.h"

#include "admin/ChangeWorkUnit.h"
#include "app/LoginUnit.h"
#include "app/MainUnit.h"
#include "data/SunUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {
// Keeps one main window across the logins of a scenario.
class AdminScenarioTest : public AdminTest {
protected:
    void TearDown() override
    {
        // The main window is destroyed before the base checks for error boxes and tears down.
        main.reset();
        AdminTest::TearDown();
    }
    void LogIn(const QString& name, const QString& password)
    {
        // The earlier session's window goes first, so only one main window exists at a time.
        main.reset();
        TLoginForm login;
        login.show();
        Child<QLineEdit>(&login, "txtName")->setText(name);
        Child<QLineEdit>(&login, "txtPwd")->setText(password);
        Click(Child<QToolButton>(&login, "SpeedButton2"));
        // On failure, the last message shown explains why the login was refused.
        ASSERT_EQ(login.result(), QDialog::Accepted) << LastMessage().toStdString();
        main = std::make_unique<TMainForm>();
        main->show();
    }
    // Runs a menu command and returns the screen it hosts.
    QWidget* Command(const char* name)
    {
        QAction* action = main->MenuAction(QString::fromUtf8(name));
        // A hidden action means the logged-in role lacks the command; it is still triggered so the
        // test goes on.
        EXPECT_TRUE(action->isVisible()) << name;
        action->trigger();
        return main->CurrentScreen();
    }
    QStringList VisibleCommands() const
    {
        QStringList names;
        // Only visible top menus count, and within them only visible actions that are not
        // separators, by object name.
        for (QAction* top : main->menuBar()->actions())
            if (top->isVisible())
                for (QAction* a : top->menu()->actions())
                    if (a->isVisible() && !a->isSeparator())
                        names << a->objectName();
        return names;
    }

    std::unique_ptr<TMainForm> main;
};
}

TEST_F(AdminScenarioTest, AdministratorSetsUpAUserWhoWorksAndHandsOver)
{
    LogIn("admin", "admin");

    QWidget* depts = Command("DeptMenu");
    ASSERT_NE(depts, nullptr);
    EXPECT_EQ(depts->objectName(), "SysDeptForm");
    SetText(depts, "DeptName", "客服部");
    Press(depts, "bsSkinSpeedButton2");

    QWidget* areas = Command("AreaMenu");
    // The selected node becomes the parent of the area added next, as checked later with the join
    // on TopID.
    ClickNode(Child<QTreeWidget>(areas, "AreaTreeView"), "北京市");
    Press(areas, "bsSkinSpeedButton1");
    SetText(areas, "AreaName", "天津市");
    Press(areas, "bsSkinSpeedButton2");

    QWidget* datum = Command("DatumMenu");
    ClickNode(Child<QTreeWidget>(datum, "CodeTreeView"), "客户来源");
    SetText(datum, "Datum", "展会邀约客户");
    Press(datum, "bsSkinSpeedButton2");

    QWidget* roles = Command("RoleMenu");
    EXPECT_EQ(main->windowTitle(), "Vorlin客户关系管理V1.10--【权限管理】");
    SetText(roles, "RoleName", "客服");
    Click(Child<QRadioButton>(roles, "FindRole2"));
    for (const char* name : {"CustomerMenu", "CustomerLMenu", "CusPersonLMenu"})
        Child<QCheckBox>(roles, name)->setChecked(true);
    Press(roles, "bsSkinSpeedButton2");

    // Registered before the command, because the user editor is modal and blocks until the handler
    // closes it.
    OnModal([&](QDialog* dlg) {
        SetText(dlg, "LogName", "kf");
        SetText(dlg, "UseName", "客服小王");
        SetText(dlg, "Pwd", "first");
        auto* dept = Child<QComboBox>(dlg, "DeptName");
        dept->setCurrentIndex(dept->findText("客服部"));
        auto* role = Child<QComboBox>(dlg, "RoleName");
        role->setCurrentIndex(role->findText("客服"));
        Click(Child<QPushButton>(dlg, "btnSave"));
        Click(Child<QPushButton>(dlg, "btnClose"));
    });
    Command("UserMenu");
    // One message per save in order: department, area, dictionary entry, role permissions, user.
    EXPECT_EQ(messages, (QStringList{"记录保存成功！", "记录保存成功！", "记录保存成功！", "权限保存成功！", "记录保存成功！"}));
    const int kf = Value("select ID from hb_SysUser where LogName='kf'").toInt();
    ASSERT_GT(kf, 0);
    EXPECT_EQ(Value("select DeptName from hb_SysUser where ID=?", {kf}).toString(), "客服部");
    EXPECT_EQ(Count("select count(*) from hb_SysArea a join hb_SysArea p on a.TopID=p.ID "
                    "where a.AreaName='天津市' and p.AreaName='北京市'"),
              1);
    EXPECT_EQ(Value("select CodeNum from hb_SysCodeChild where Datum='展会邀约客户'").toString(), "A009");

    // The new user sees exactly his commands, and changes his password from the tool bar.
    LogIn("kf", "first");
    // His commands, and 修改密码 and 退出系统, which every role has.
    EXPECT_EQ(VisibleCommands(), (QStringList{"CustomerMenu", "CustomerLMenu", "CusPersonLMenu", "N23", "N35"}));
    messages.clear();
    // Set up before the tool bar click, which opens the password dialog modally.
    OnModal([&](QDialog* dlg) {
        EXPECT_EQ(dlg->objectName(), "ChangPwdForm");
        SetText(dlg, "OldPwd", "first");
        SetText(dlg, "NewPwd", "second");
        SetText(dlg, "NewPwd1", "second");
        Click(Child<QPushButton>(dlg, "bsSkinButton1"));
        Click(Child<QPushButton>(dlg, "bsSkinButton2"));
    });
    Click(Child<QToolButton>(main.get(), "SpeedButton2"));
    EXPECT_EQ(messages, QStringList{"密码修改成功，下次请用新密码登录系统！"});
    // Logging in with the new password proves the change was stored.
    LogIn("kf", "second");

    // He works: two customers with a contact each (as the customer editor stores them).
    for (const char* name : {"甲公司", "乙公司"}) {
        // Inserted straight into the tables, owned by kf in department 4.
        const int cus = Sql("insert into hb_CustomerInfo(CusCode,Customer,UserID,UserName,DeptID,Date1) "
                            "values(?,?,?,'客服小王',4,'2026-03-15')",
                            {name, name, kf})
                            .lastInsertId()
                            .toInt();
        Sql("insert into hb_CustomerPerson(CusID,CusName,PersonName,UserID,UserName,Date1) "
            "values(?,?,'联系人',?,'客服小王','2026-03-15')",
            {cus, name, kf});
    }

    // He leaves; the administrator hands his customers over to a colleague.
    const int colleague = AddUser("li", "李四", "1", 1, 4);
    // Marking him departed makes the transfer list show his name with the 离职 suffix.
    Sql("update hb_SysUser set State='离职' where ID=?", {kf});
    LogIn("admin", "admin");
    QWidget* transfer = Command("MoveWorkMenu");
    EXPECT_EQ(main->windowTitle(), "Vorlin客户关系管理V1.10--【工作移交】");
    auto* oldPerson = Child<QComboBox>(transfer, "OldPerson");
    oldPerson->setCurrentIndex(oldPerson->findText("客服小王（离职）"));
    auto* newPerson = Child<QComboBox>(transfer, "NewPerson");
    newPerson->setCurrentIndex(newPerson->findText("李四"));
    messages.clear();
    // Answers yes in advance to the confirmation that the transfer button asks.
    Answer({true});
    Press(transfer, "bsSkinButton2");
    EXPECT_EQ(messages, QStringList{"工作已移交完毕！"});
    // Both the customers and their contacts move to the colleague, and none stay with kf.
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where UserID=? and UserName='李四'", {colleague}), 2);
    EXPECT_EQ(Count("select count(*) from hb_CustomerPerson where UserID=?", {colleague}), 2);
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where UserID=?", {kf}), 0);
}
