// The users list and the user editor: the department tree filtering by key, the stored password,
// department and role chosen by key, unique login names, and nobody locking himself out.
#include "AdminFixture.h"

#include "data/PasswordHash.h"
#include "admin/SysUserInfoUnit.h"
#include "admin/SysUserUnit.h"
#include "ui/DateInput.h"

#include <QPushButton>

namespace {
// Fixture for the user list and editor tests. The list form and its grid exist only after
// ShowList, so any test that edits, deletes or double-clicks through the list must call ShowList
// first.
class UserTest : public AdminTest {
protected:
    void TearDown() override
    {
        // The list form is released before the base fixture's teardown runs, which is the reverse
        // of the order in which the two were set up.
        list.reset();
        AdminTest::TearDown();
    }
    void ShowList()
    {
        list = Show<TSysUserForm>();
        // The grid is taken from the form just shown, so a second ShowList replaces both together
        // and the old grid pointer is not used again.
        grid = list->Grid();
    }
    // Opens a fresh editor in add mode and runs handler on it while it is shown.
    void OpenAdd(std::function<void(QDialog*)> handler)
    {
        // The handler is registered before Open so that it is in place when the modal editor
        // appears. The checks after OpenAdd returns see what the handler saved.
        OnModal(std::move(handler));
        TSysUserInfoForm dlg;
        // Add mode is what keeps the editor open after a successful save and clears the login and
        // password boxes for the next user.
        dlg.EditMode = "add";
        dlg.Open();
    }
    // 修改 on the list's row of the given login name.
    void EditFromList(const QString& logName, std::function<void(QDialog*)> handler)
    {
        const int row = RowOf(grid, "LogName", logName);
        // RowOf gives a negative row when no row holds that login name. The assertion then returns
        // from this helper only, so nothing is selected and the editor is not opened.
        ASSERT_GE(row, 0) << logName.toStdString();
        SelectRow(grid, row);
        OnModal(std::move(handler));
        // The order is select, then arm the handler, then press. bsSkinSpeedButton2 acts on the
        // row selected at the moment it is pressed.
        Press(list.get(), "bsSkinSpeedButton2");
    }
    static void Choose(QDialog* dlg, const QString& box, const QString& text)
    {
        // Department and role boxes are not editable, so a value can only be picked from their
        // items by its visible text.
        auto* combo = Child<QComboBox>(dlg, box);
        const int i = combo->findText(text);
        // findText returns -1 for text that is not an item. The assertion stops before
        // setCurrentIndex(-1) would clear the box.
        ASSERT_GE(i, 0) << text.toStdString();
        combo->setCurrentIndex(i);
    }
    static void Save(QDialog* dlg) { Click(Child<QPushButton>(dlg, "btnSave")); }
    QString StoredPwd(const QString& logName)
    {
        // The stored value is a salted hash, so tests compare it through CheckLoginPassword rather
        // than with the plain password.
        return Value("select Pwd from hb_SysUser where LogName=?", {logName}).toString();
    }

    std::unique_ptr<TSysUserForm> list;
    // Null until ShowList runs.
    QTableView* grid = nullptr;
};
}

TEST_F(UserTest, TreeFiltersTheGridByDepartmentKey)
{
    // The two departments share one name, so only their keys tell them apart. ClickNode picks the
    // first or second node of that name by index. The users of east (a, c) and of west (b) show as
    // separate lists.
    const int east = AddDept("项目组", 1);
    const int west = AddDept("项目组", 2);
    AddUser("a", "甲", "1", 1, east);
    AddUser("b", "乙", "1", 1, west);
    AddUser("c", "丙", "1", 1, east);
    // d sits directly under key 2, the department whose node is 市场部. Clicking it lists d alone.
    AddUser("d", "丁", "1", 1, 2);
    ShowList();
    EXPECT_EQ(Titles(grid), (QStringList{"登录名称", "用户名称", "所属部门", "所属角色", "出生日期", "移动电话", "办公电话",
                                         "电子邮箱", "联系地址", "QQ", "状态"}));
    // admin is already in the table before these four users are added, so key order puts it first.
    EXPECT_EQ(Column(grid, "LogName"), (QStringList{"admin", "a", "b", "c", "d"})) << "all users in key order";

    QTreeWidget* tree = list->TreeView();
    ClickNode(tree, "项目组", 0);
    EXPECT_EQ(Column(grid, "LogName"), (QStringList{"a", "c"}));
    ClickNode(tree, "项目组", 1);
    EXPECT_EQ(Column(grid, "LogName"), QStringList{"b"});
    ClickNode(tree, "市场部");
    EXPECT_EQ(Column(grid, "LogName"), QStringList{"d"}) << "not the users of its sub-departments";
    ClickNode(tree, "行政部");
    EXPECT_EQ(grid->model()->rowCount(), 0);
    ClickNode(tree, "总公司");
    // The root node lists every user, all five, while a lower node lists only its own users.
    EXPECT_EQ(Column(grid, "LogName").size(), 5);
}

TEST_F(UserTest, AddStoresTheUserAndStaysOpenForTheNext)
{
    OpenAdd([&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "用户信息");
        EXPECT_FALSE(Child<QComboBox>(dlg, "DeptName")->isEditable()) << "chosen from the list only";
        EXPECT_FALSE(Child<QComboBox>(dlg, "RoleName")->isEditable());
        EXPECT_EQ(Items(dlg, "DeptName"), (QStringList{"总公司", "销售部", "市场部", "行政部"}));
        EXPECT_EQ(TextOf(dlg, "RoleName"), "") << "no role is chosen for a new user";
        EXPECT_EQ(TextOf(dlg, "State"), "在职");
        EXPECT_EQ(Child<TDateInput>(dlg, "Birthday")->Date(), QDate(2011, 3, 10));

        SetText(dlg, "LogName", "zhang");
        SetText(dlg, "UseName", "张三");
        SetText(dlg, "Pwd", "秘密pw");
        Save(dlg);
        // Exactly one message means the role check fired on this save and no other check added a
        // message.
        EXPECT_EQ(messages, QStringList{"所属角色不能为空！"});
        Choose(dlg, "RoleName", "业务员");
        Choose(dlg, "DeptName", "市场部");
        SetText(dlg, "MovePhone", "13900000000");
        Save(dlg);
        EXPECT_EQ(LastMessage(), "记录保存成功！");
        // In add mode a successful save leaves the editor visible for the next user.
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(TextOf(dlg, "LogName"), "");
        EXPECT_EQ(TextOf(dlg, "Pwd"), "");
        EXPECT_EQ(TextOf(dlg, "DeptName"), "市场部") << "department and role stay for the next user";

        SetText(dlg, "LogName", "li");
        SetText(dlg, "UseName", "李四");
        Save(dlg);   // an empty password is refused
        // The password box was cleared by the previous save, so leaving it empty is refused.
        EXPECT_EQ(LastMessage(), "密码不能为空！");
        Click(Child<QPushButton>(dlg, "btnClose"));
    });
    QSqlQuery q = Sql("select UseName,Pwd,DeptID,DeptName,RoleID,RoleName,Birthday,MovePhone,State from hb_SysUser "
                      "where LogName='zhang'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "张三");
    // The same password hashed twice gives different stored text, so only the check function can
    // confirm it.
    EXPECT_TRUE(CheckLoginPassword("秘密pw", q.value(1).toString()));
    EXPECT_TRUE(q.value(1).toString().startsWith("$argon2id$")) << "stored as a salted hash";
    // Keys are stored beside the names: department 2 for 市场部 and role 1 for 业务员.
    EXPECT_EQ(q.value(2).toInt(), 2);
    EXPECT_EQ(q.value(3).toString(), "市场部");
    EXPECT_EQ(q.value(4).toInt(), 1);
    EXPECT_EQ(q.value(5).toString(), "业务员");
    EXPECT_EQ(q.value(6).toString(), "2011-03-10");
    EXPECT_EQ(q.value(7).toString(), "13900000000");
    EXPECT_EQ(q.value(8).toString(), "在职");
    EXPECT_EQ(Count("select count(*) from hb_SysUser where LogName='li'"), 0) << "no user without a password";
}

TEST_F(UserTest, EditKeepsThePasswordWhenTheBoxIsLeftEmpty)
{
    // zhang starts with the password "old". The first edit below leaves the password box empty.
    AddUser("zhang", "张三", "old", 1, 1);
    ShowList();
    EditFromList("zhang", [&](QDialog* dlg) {
        EXPECT_EQ(TextOf(dlg, "LogName"), "zhang");
        EXPECT_EQ(TextOf(dlg, "Pwd"), "") << "the stored password is never shown";
        SetText(dlg, "UseName", "张三丰");
        Save(dlg);
        // Unlike add mode, a successful edit closes the editor, which is how control returns from
        // EditFromList.
        EXPECT_FALSE(dlg->isVisible()) << "an edit closes the editor";
    });
    EXPECT_EQ(messages, QStringList{"记录修改成功！"});
    EXPECT_TRUE(CheckLoginPassword("old", StoredPwd("zhang")));
    // Row 0 is admin and row 1 is zhang, in key order.
    EXPECT_EQ(Column(grid, "UseName").at(1), "张三丰") << "the list is reloaded";

    EditFromList("zhang", [&](QDialog* dlg) {
        SetText(dlg, "Pwd", "New");
        Save(dlg);
    });
    EXPECT_TRUE(CheckLoginPassword("New", StoredPwd("zhang")));
    EXPECT_TRUE(StoredPwd("zhang").startsWith("$argon2id$"));
}

TEST_F(UserTest, DepartmentAndRoleAreShownAndKeptByKey)
{
    const int user = AddUser("zhang", "张三", "1", 1, 2);
    // Both renamed after the user was stored: his copies of the names no longer match any row.
    Sql("update hb_SysDept set DeptName='品牌部' where ID=2");
    Sql("update hb_SysRole set RoleName='销售员' where ID=1");
    ShowList();
    EditFromList("zhang", [&](QDialog* dlg) {
        // The editor shows the current names found through the user's stored keys, not the stale
        // copies in his row.
        EXPECT_EQ(TextOf(dlg, "DeptName"), "品牌部");
        EXPECT_EQ(TextOf(dlg, "RoleName"), "销售员");
        Save(dlg);
    });
    QSqlQuery q = Sql("select DeptID,DeptName,RoleID,RoleName from hb_SysUser where ID=?", {user});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).toString(), "品牌部");
    // Saving unchanged keeps the role key the user already had and rewrites only the copied names.
    EXPECT_EQ(q.value(2).toInt(), 1) << "never the administrator's key 0";
    EXPECT_EQ(q.value(3).toString(), "销售员");

    // Keys that match no row: nothing is chosen and 保存 asks for a choice.
    Sql("update hb_SysUser set DeptID=99, RoleID=99 where ID=?", {user});
    messages.clear();
    EditFromList("zhang", [&](QDialog* dlg) {
        EXPECT_EQ(TextOf(dlg, "DeptName"), "");
        EXPECT_EQ(TextOf(dlg, "RoleName"), "");
        // The first save is refused for the role, and the second, with a role chosen, is refused
        // for the department. This shows the role check runs first.
        Save(dlg);
        Choose(dlg, "RoleName", "销售员");
        Save(dlg);
        Click(Child<QPushButton>(dlg, "btnClose"));
    });
    EXPECT_EQ(messages, (QStringList{"所属角色不能为空！", "所属部门不能为空！"}));
    // No save succeeded, so the unmatched role key 99 is still stored.
    EXPECT_EQ(Value("select RoleID from hb_SysUser where ID=?", {user}).toInt(), 99);
}

TEST_F(UserTest, LoginNameHeldByAServingUserIsRefusedWhateverTheCase)
{
    AddUser("zhang", "张三", "1");
    AddUser("wang", "王五", "1", 1, 1, "离职");
    OpenAdd([&](QDialog* dlg) {
        Choose(dlg, "RoleName", "业务员");
        SetText(dlg, "LogName", "ZHANG");
        SetText(dlg, "UseName", "张三二");
        SetText(dlg, "Pwd", "pw");
        // ZHANG clashes with the serving zhang despite the different case, so it is refused.
        Save(dlg);
        SetText(dlg, "LogName", "wang");   // held only by a user who has left
        SetText(dlg, "UseName", "王五二");
        SetText(dlg, "Pwd", "pw");
        Save(dlg);
        Click(Child<QPushButton>(dlg, "btnClose"));
    });
    EXPECT_EQ(messages, (QStringList{"此登录名称已被其他用户使用！", "记录保存成功！"}));
    EXPECT_EQ(Count("select count(*) from hb_SysUser where LogName='zhang'"), 1);
    EXPECT_EQ(Count("select count(*) from hb_SysUser where LogName='wang'"), 2);

    // The departed namesake cannot come back while the new one serves; a user keeps his own name.
    messages.clear();
    ShowList();
    // Saving a user under his own unchanged login name is not a clash with himself.
    EditFromList("zhang", [&](QDialog* dlg) { Save(dlg); });
    // Two rows now share the login name wang, so the departed one is found by its user name
    // instead.
    const int departed = RowOf(grid, "UseName", "王五");
    SelectRow(grid, departed);
    OnModal([&](QDialog* dlg) {
        // Bringing the departed wang back to 在职 would give two serving users the same login name,
        // so the save is refused.
        SetText(dlg, "State", "在职");
        Save(dlg);
        Click(Child<QPushButton>(dlg, "btnClose"));
    });
    Press(list.get(), "bsSkinSpeedButton2");
    EXPECT_EQ(messages, (QStringList{"记录修改成功！", "此登录名称已被其他用户使用！"}));
}

TEST_F(UserTest, NobodyLocksHimselfOut)
{
    const int other = AddUser("zhang", "张三", "1");
    ShowList();
    SelectRow(grid, RowOf(grid, "LogName", "admin"));
    // bsSkinSpeedButton3 deletes the selected row. For the logged-in admin it is refused before
    // any confirmation is asked.
    Press(list.get(), "bsSkinSpeedButton3");
    EXPECT_EQ(messages, QStringList{"不能删除当前登录用户！"});
    EXPECT_TRUE(questions.isEmpty());

    messages.clear();
    EditFromList("admin", [&](QDialog* dlg) {
        // Both changes are refused, and the table check below confirms neither was stored: State
        // stays 在职 and RoleID stays 0.
        SetText(dlg, "State", "离职");
        Save(dlg);
        SetText(dlg, "State", "在职");
        Choose(dlg, "RoleName", "业务员");
        Save(dlg);
        Click(Child<QPushButton>(dlg, "btnClose"));
    });
    EXPECT_EQ(messages, (QStringList{"不能将当前登录用户设为离职！", "不能取消当前登录用户的管理员角色！"}));
    QSqlQuery q = Sql("select State,RoleID from hb_SysUser where ID=1");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "在职");
    EXPECT_EQ(q.value(1).toInt(), 0);

    // Another user can be deleted, after the question.
    SelectRow(grid, RowOf(grid, "LogName", "zhang"));
    // A yes is queued for the confirmation question before the delete is pressed.
    Answer({true});
    Press(list.get(), "bsSkinSpeedButton3");
    EXPECT_EQ(Count("select count(*) from hb_SysUser where ID=?", {other}), 0);
    // The list reloads after the delete and only admin remains.
    EXPECT_EQ(Column(grid, "LogName"), QStringList{"admin"});
}

TEST_F(UserTest, DoubleClickShowsTheUserWithoutSaving)
{
    AddUser("zhang", "张三", "1", 1, 2);
    ShowList();
    // The handler is armed before the double-click, which opens the same editor in a view-only
    // form.
    OnModal([&](QDialog* dlg) {
        EXPECT_EQ(TextOf(dlg, "UseName"), "张三");
        EXPECT_EQ(TextOf(dlg, "DeptName"), "市场部");
        EXPECT_FALSE(Child<QPushButton>(dlg, "btnSave")->isVisible());
        EXPECT_FALSE(Child<QPushButton>(dlg, "btnClose")->isVisible());
        EXPECT_TRUE(Child<QLineEdit>(dlg, "UseName")->isReadOnly());
    });
    DoubleClickRow(grid, RowOf(grid, "LogName", "zhang"));
}

TEST_F(UserTest, UserWhoStillOwnsWorkIsKeptWithTheCounts)
{
    const int zhang = AddUser("zhang", "张三", "1");
    const int li = AddUser("li", "李四", "1");
    // Three customers owned by zhang, so his message below counts 3 customers.
    for (const char* name : {"甲公司", "乙公司", "丙公司"})
        Sql("insert into hb_CustomerInfo(CusCode,Customer,UserID,UserName,DeptID,Date1) values(?,?,?,'张三',1,'2026-01-01')",
            {name, name, zhang});
    // 李四 owns no customer, but a visit, an order and a week plan.
    Sql("insert into hb_VisitInfo(CusName,UserID,UserName) values('甲公司',?,'李四')", {li});
    Sql("insert into hb_OrderInfo(OrderID,CusName,htMoney,UserID,UserName) values('D1','甲公司',100,?,'李四')", {li});
    Sql("insert into hb_WeekWork(PlanCode,PlanTitle,UserID,UserName) values('W1','第一周',?,'李四')", {li});
    ShowList();
    struct Case {
        const char* login;
        const char* message;
    } cases[] = {
        {"zhang", "此用户还有3个客户，请先移交工作或设为离职！"},
        {"li", "此用户还有1条拜访记录、1个订单、1个周计划，请先移交工作或设为离职！"},
    };
    for (const Case& c : cases) {
        messages.clear();
        SelectRow(grid, RowOf(grid, "LogName", c.login));
        Press(list.get(), "bsSkinSpeedButton3");
        // li's message names only the kinds he holds, each with a count of 1. Kinds with none,
        // such as customers, are left out.
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
    }
    // Neither refused delete reached the confirmation question.
    EXPECT_TRUE(questions.isEmpty()) << "refused before the question";
    EXPECT_EQ(Count("select count(*) from hb_SysUser where ID in (?,?)", {zhang, li}), 2);

    // His customers handed over, he can go.
    Sql("update hb_CustomerInfo set UserID=? where UserID=?", {li, zhang});
    messages.clear();
    SelectRow(grid, RowOf(grid, "LogName", "zhang"));
    Answer({true});
    Press(list.get(), "bsSkinSpeedButton3");
    // Once zhang owns nothing, the delete goes through after the yes, with no message.
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Count("select count(*) from hb_SysUser where ID=?", {zhang}), 0);
}
