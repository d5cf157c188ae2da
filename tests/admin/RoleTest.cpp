// The role screen: the commands it offers, a role saved, reloaded and edited as a whole, the
// delete guard, failures that change nothing, and the main window's gating at the next login.
#include "AdminFixture.h"

#include "admin/SysRoleUnit.h"
#include "admin/SysUserInfoUnit.h"
#include "app/LoginUnit.h"
#include "app/MainUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {
// Every test starts with the role screen shown and its grid found.
class RoleTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        form = Show<TSysRoleForm>();
        grid = Child<QTableView>(form.get(), "bsSkinDBGrid1");
    }
    void TearDown() override
    {
        // Both windows are released before the base tear-down runs.
        mainForm.reset();
        form.reset();
        AdminTest::TearDown();
    }
    void Tick(const QStringList& commands, bool on = true)
    {
        for (const QString& name : commands)
            Child<QCheckBox>(form.get(), name)->setChecked(on);
    }
    QStringList Ticked() const
    {
        QStringList names;
        for (QCheckBox* check : form->Commands())
            if (check->isChecked())
                names << check->objectName();
        return names;
    }
    // FindRole0, FindRole1 and FindRole2 are 全部, 本部门 and 个人, as checked in the first test.
    void Scope(int position) { Click(Child<QRadioButton>(form.get(), QStringLiteral("FindRole%1").arg(position))); }
    bool ScopeIs(int position) { return Child<QRadioButton>(form.get(), QStringLiteral("FindRole%1").arg(position))->isChecked(); }
    void Save() { Press(form.get(), "bsSkinSpeedButton2"); }
    void Delete() { Press(form.get(), "bsSkinSpeedButton3"); }
    void ClickRole(const QString& name)
    {
        const int row = RowOf(grid, "RoleName", name);
        // ASSERT in a void helper leaves only the helper; the test goes on without selecting a
        // row.
        ASSERT_GE(row, 0) << name.toStdString();
        SelectRow(grid, row);
    }
    QStringList Powers(const QString& role)
    {
        QStringList names;
        // Rows come sorted by MenuName, so lists can be compared whole.
        QSqlQuery q = Sql("select MenuName from hb_SysPower where RoleName=? order by MenuName", {role});
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
    // A new role made through the screen.
    void MakeRole(const QString& name, int scope, const QStringList& commands)
    {
        // 新增 comes first, so the editor is in add mode whatever was loaded before.
        Press(form.get(), "bsSkinSpeedButton1");
        SetText(form.get(), "RoleName", name);
        Scope(scope);
        Tick(commands);
        Save();
    }
    // Logs in through the login window and opens the main window as the program does.
    void LogInAndOpen(const QString& login, const QString& password)
    {
        TLoginForm login1;
        login1.show();
        Child<QLineEdit>(&login1, "txtName")->setText(login);
        Child<QLineEdit>(&login1, "txtPwd")->setText(password);
        Click(Child<QToolButton>(&login1, "SpeedButton2"));
        // The main window is made only after an accepted login, because it is built for the user
        // who just logged in.
        ASSERT_EQ(login1.result(), QDialog::Accepted) << messages.join(",").toStdString();
        mainForm = std::make_unique<TMainForm>();
        mainForm->show();
    }
    // The visible top-level menus and, under them, the visible commands.
    QStringList VisibleMenu() const
    {
        QStringList names;
        // Each visible top menu is listed, followed by its visible commands indented by two
        // spaces. Separators are left out.
        for (QAction* top : mainForm->menuBar()->actions()) {
            if (!top->isVisible())
                continue;
            names << top->objectName();
            for (QAction* a : top->menu()->actions())
                if (a->isVisible() && !a->isSeparator())
                    names << "  " + a->objectName();
        }
        return names;
    }

    std::unique_ptr<TSysRoleForm> form;
    std::unique_ptr<TMainForm> mainForm;
    QTableView* grid = nullptr;
};
}

TEST_F(RoleTest, ScreenOffersEveryCommandOfTheCatalogue)
{
    const QStringList captions{"工作计划", "客户管理", "销售管理", "列表明细", "邮件管理", "统计报表", "系统管理"};
    // The seven groups bsSkinCheckGroup1 to bsSkinCheckGroup7 carry these captions in order.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Child<QGroupBox>(form.get(), QStringLiteral("bsSkinCheckGroup%1").arg(i + 1))->title(), captions[i]);
    // Each item is a command row of the catalogue: its caption and its component name.
    for (QCheckBox* check : form->Commands())
        EXPECT_EQ(Count("select count(*) from hb_SysMenu where TopID<>0 and MenuName=? and MenuCode=?",
                        {check->text(), check->objectName()}),
                  1)
            << check->text().toStdString() << " " << check->objectName().toStdString();
    // Each box matches exactly one command row, and the totals are equal, so the screen shows one
    // box per command row.
    EXPECT_EQ(form->Commands().size(), Count("select count(*) from hb_SysMenu where TopID<>0"));
    // The caption is compared exactly as the catalogue holds it.
    EXPECT_EQ(Child<QCheckBox>(form.get(), "MonthRMenu")->text(), "月计划明细胞");

    EXPECT_EQ(Child<QGroupBox>(form.get(), "FindRole")->title(), "查看权限");
    EXPECT_EQ(Child<QRadioButton>(form.get(), "FindRole0")->text(), "全部");
    EXPECT_EQ(Child<QRadioButton>(form.get(), "FindRole1")->text(), "本部门");
    EXPECT_EQ(Child<QRadioButton>(form.get(), "FindRole2")->text(), "个人");
    EXPECT_TRUE(ScopeIs(2));
    EXPECT_EQ(Column(grid, "RoleName"), QStringList{"业务员"}) << "only roles with Vis 1";
    EXPECT_EQ(Titles(grid), QStringList{"角色名称"});
}

TEST_F(RoleTest, RoleIsSavedReloadedAndEditedAsAWhole)
{
    MakeRole("客服", 1, {"DayMenu", "CustomerLMenu", "MonthRMenu"});
    EXPECT_EQ(messages, QStringList{"权限保存成功！"});
    QSqlQuery role = Sql("select FindRole,Vis from hb_SysRole where RoleName='客服'");
    ASSERT_TRUE(role.next());
    // Scope 1 is stored as the text "1", and a role made on the screen gets Vis 1.
    EXPECT_EQ(role.value(0).toString(), "1");
    EXPECT_EQ(role.value(1).toInt(), 1);
    // "客户管理" is both a menu and a command: ticking it grants the command. 修改密码 (N23) and
    // 退出系统 (N35) come with every role.
    EXPECT_EQ(Powers("客服"), (QStringList{"CustomerLMenu", "DayMenu", "MonthRMenu", "N23", "N35"}));
    EXPECT_EQ(TextOf(form.get(), "RoleName"), "") << "ready for the next role";
    EXPECT_TRUE(Ticked().isEmpty());
    EXPECT_EQ(form->RoleMode, "add");
    EXPECT_EQ(Column(grid, "RoleName"), (QStringList{"业务员", "客服"}));

    // The scope is moved to 个人 first, so loading the role is seen to set it back to the saved 本部门.
    Scope(2);
    ClickRole("客服");
    EXPECT_EQ(form->RoleMode, "edit");
    EXPECT_EQ(TextOf(form.get(), "RoleName"), "客服");
    EXPECT_TRUE(Child<QLineEdit>(form.get(), "RoleName")->isReadOnly()) << "a loaded role is not renamed";
    EXPECT_TRUE(ScopeIs(1));
    EXPECT_EQ(Ticked(), (QStringList{"DayMenu", "CustomerLMenu", "MonthRMenu"}));

    Tick({"DayMenu"}, false);
    Tick({"MoveWorkMenu"});
    Scope(0);
    Save();
    // Saving an edit replaces the power rows as a whole: DayMenu is gone, MoveWorkMenu is added,
    // and N23 and N35 stay.
    EXPECT_EQ(Powers("客服"), (QStringList{"CustomerLMenu", "MonthRMenu", "MoveWorkMenu", "N23", "N35"}));
    EXPECT_EQ(Value("select FindRole from hb_SysRole where RoleName='客服'").toString(), "0");
    // The edit updated the existing role row rather than adding a second one.
    EXPECT_EQ(Count("select count(*) from hb_SysRole where RoleName='客服'"), 1);
    EXPECT_EQ(TextOf(form.get(), "RoleName"), "客服") << "the editor keeps the saved role";
    EXPECT_EQ(form->RoleMode, "edit");

    // Everything unticked: the role keeps only what every role has.
    Tick(Ticked(), false);
    Save();
    EXPECT_EQ(Powers("客服"), (QStringList{"N23", "N35"}));
    messages.clear();

    // 新增 makes the name editable again; a second role of that name is refused.
    Press(form.get(), "bsSkinSpeedButton1");
    EXPECT_FALSE(Child<QLineEdit>(form.get(), "RoleName")->isReadOnly());
    SetText(form.get(), "RoleName", "客服");
    Save();
    SetText(form.get(), "RoleName", "");
    Save();
    EXPECT_EQ(messages, (QStringList{"此角色已存在！", "角色名称不能为空！"}));
    // Neither refused save added a role, so the count stays as it was after 客服.
    EXPECT_EQ(Count("select count(*) from hb_SysRole"), 3);
}

TEST_F(RoleTest, ShowingAgainReturnsToAddMode)
{
    ClickRole("业务员");
    // Showing the screen again returns it to add mode but keeps the loaded name. The following
    // save is therefore an add, refused as a duplicate.
    Reshow(*form);
    EXPECT_EQ(form->RoleMode, "add");
    EXPECT_EQ(TextOf(form.get(), "RoleName"), "业务员");
    EXPECT_FALSE(Child<QLineEdit>(form.get(), "RoleName")->isReadOnly());
    Save();
    EXPECT_EQ(messages, QStringList{"此角色已存在！"});
}

TEST_F(RoleTest, RoleHeldByUsersIsNotDeleted)
{
    MakeRole("客服", 0, {"DayMenu"});
    MakeRole("助理", 0, {"DayLMenu"});
    messages.clear();
    const int roleId = Value("select ID from hb_SysRole where RoleName='客服'").toInt();
    const int user = AddUser("kf", "客服一", "1", roleId);
    // kf keeps the role's ID but another name, so only the key links it to 客服.
    Sql("update hb_SysUser set RoleName='旧名' where ID=?", {user});   // held by key only
    // zl has role 1 and carries 助理 only by name.
    AddUser("zl", "助理一", "1", 1);
    Sql("update hb_SysUser set RoleName='助理' where LogName='zl'");   // held by name only
    Reshow(*form);
    Delete();   // no row chosen yet
    ClickRole("客服");
    Delete();
    ClickRole("助理");
    Delete();
    // Three deletes but two messages: with no row chosen, Delete does nothing. A role still held
    // is refused before any question is asked.
    EXPECT_EQ(messages, (QStringList(2, "此角色已被用，请先删除拥有此角色的员工，再删除此角色！")));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(Count("select count(*) from hb_SysRole"), 4);

    Sql("delete from hb_SysUser where ID=?", {user});
    messages.clear();
    ClickRole("客服");
    Answer({true});
    Delete();
    EXPECT_EQ(messages, QStringList{"记录删除成功！"});
    EXPECT_EQ(Count("select count(*) from hb_SysRole where RoleName='客服'"), 0);
    EXPECT_TRUE(Powers("客服").isEmpty());
    // Deleting 客服 removed its power rows only; 助理's rows are untouched.
    EXPECT_EQ(Powers("助理"), (QStringList{"DayLMenu", "N23", "N35"}));
    EXPECT_EQ(Column(grid, "RoleName"), (QStringList{"业务员", "助理"}));
    // Ready for a new role at once.
    EXPECT_EQ(form->RoleMode, "add");
    EXPECT_FALSE(Child<QLineEdit>(form.get(), "RoleName")->isReadOnly());
    // The freed name can be used again right away.
    MakeRole("客服", 2, {"VisitMenu"});
    EXPECT_EQ(Powers("客服"), (QStringList{"N23", "N35", "VisitMenu"}));
}

TEST_F(RoleTest, FailedSaveOrDeleteChangesNothing)
{
    // From here, the database refuses a GoodsMenu power row, so saving a role that grants it fails
    // partway.
    Refuse("refuse_power", "insert", "hb_SysPower", "new.MenuName='GoodsMenu'");
    MakeRole("客服", 1, {"DayMenu", "GoodsMenu"});
    EXPECT_TRUE(messages.isEmpty()) << "no 权限保存成功！";
    EXPECT_EQ(TakeErrors(), QStringList{"无法保存记录：数据库拒绝了这次操作，请把详细信息告诉系统管理员。"});
    // The role row written before the refused power row was not kept: the save is all or nothing.
    EXPECT_EQ(Count("select count(*) from hb_SysRole where RoleName='客服'"), 0);
    EXPECT_TRUE(Powers("客服").isEmpty());

    messages.clear();
    ClickRole("业务员");
    const QStringList before = Powers("业务员");
    Tick({"GoodsMenu"});
    Save();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(TakeErrors(), QStringList{"无法保存记录：数据库拒绝了这次操作，请把详细信息告诉系统管理员。"});
    // The edit had to drop the old rows before writing the new ones, and the failed save left all
    // of them in place.
    EXPECT_EQ(Powers("业务员"), before) << "the old permissions stay whole";

    // Now deleting power rows is refused, so deleting 助理 fails and its role row must remain.
    Refuse("keep_power", "delete", "hb_SysPower", {}, "kept");
    MakeRole("助理", 0, {"DayMenu"});
    messages.clear();
    ClickRole("助理");
    Answer({true});
    Delete();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(TakeErrors(), QStringList{"无法删除记录：数据库拒绝了这次操作，请把详细信息告诉系统管理员。"});
    EXPECT_EQ(Count("select count(*) from hb_SysRole where RoleName='助理'"), 1);
}

TEST_F(RoleTest, NewRoleGatesTheMainWindowAtTheNextLogin)
{
    MakeRole("客服", 2, {"DayMenu", "CustomerLMenu", "CustomerRMenu", "UserLMenu"});
    messages.clear();
    OnModal([&](QDialog* dlg) {
        SetText(dlg, "LogName", "kefu");
        SetText(dlg, "UseName", "客服小王");
        SetText(dlg, "Pwd", "kf123");
        auto* role = Child<QComboBox>(dlg, "RoleName");
        role->setCurrentIndex(role->findText("客服"));
        Click(Child<QPushButton>(dlg, "btnSave"));
        Click(Child<QPushButton>(dlg, "btnClose"));
    });
    TSysUserInfoForm editor;
    editor.Open();
    ASSERT_EQ(messages, QStringList{"记录保存成功！"});

    LogInAndOpen("kefu", "kf123");
    // The session takes the role and its scope from the saved rows.
    EXPECT_EQ(CurrentUser.RoleName, "客服");
    EXPECT_EQ(CurrentUser.FindRole, "2");
    // A top menu shows only when it holds a granted command. N22 always shows, carrying N23 and
    // N35 that every role has.
    EXPECT_EQ(VisibleMenu(), (QStringList{"N3", "  DayMenu", "N1", "  CustomerLMenu", "N21", "  CustomerRMenu", "N22",
                                          "  N23", "  UserLMenu", "  N35"}));

    // The role edited meanwhile by the administrator: the next login follows the saved rows.
    mainForm.reset();
    LoginAsAdmin();
    ClickRole("客服");
    Tick({"DayMenu", "UserLMenu"}, false);
    Tick({"OrderMenu"});
    Save();
    LogInAndOpen("kefu", "kf123");
    EXPECT_EQ(VisibleMenu(),
              (QStringList{"N1", "  CustomerLMenu", "N12", "  OrderMenu", "N21", "  CustomerRMenu", "N22", "  N23", "  N35"}));
}

TEST_F(RoleTest, SavingARoleKeepsWhatEveryRoleHasAndTheMenusOwnRows)
{
    // 业务员 as delivered: its commands, their menus' and separators' rows, 修改密码 and 退出系统.
    const QStringList delivered = Powers("业务员");
    ASSERT_TRUE(delivered.contains("N23") && delivered.contains("N35") && delivered.contains("N22"));
    const int sales = AddUser("xs", "销售员", "pw", 1);
    ClickRole("业务员");
    Tick({"CustomerRMenu", "OrderRMenu"});       // two lists more
    Tick({"eMailServerMenu"}, false);             // and one command less
    Save();
    EXPECT_EQ(messages, QStringList{"权限保存成功！"});
    // Both lists are sorted the same way, because the SQL order of Powers need not match
    // QStringList::sort.
    QStringList expected = delivered;
    expected.removeAll("eMailServerMenu");
    expected << "CustomerRMenu" << "OrderRMenu";
    expected.sort();
    QStringList now = Powers("业务员");
    now.sort();
    EXPECT_EQ(now, expected);

    // His salespeople keep the whole 系统管理 menu with its commands (公司信息 too, which every role with that menu is given).
    LogInAndOpen("xs", "pw");
    EXPECT_EQ(CurrentUser.UserID, QString::number(sales));
    const QStringList menu = VisibleMenu();
    const qsizetype system = menu.indexOf("N22");
    ASSERT_GE(system, 0) << menu.join(",").toStdString();
    // From N22 to the end, the menu is exactly these commands in this order.
    EXPECT_EQ(menu.mid(system), (QStringList{"N22", "  N23", "  CompanyMenu", "  N35"}));
    EXPECT_TRUE(menu.contains("  OrderRMenu"));
    EXPECT_FALSE(menu.contains("  eMailServerMenu"));
}
