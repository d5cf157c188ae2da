// The department tree: where new departments go, the company row, the guards of a delete, and
// departments addressed by key.
#include "AdminFixture.h"

#include "admin/SysDeptUnit.h"
#include "admin/TreeEditor.h"
#include "app/MainUnit.h"

#include <QLabel>

namespace {
class DeptTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        form = Show<TSysDeptForm>();
        tree = form->TreeView();
    }
    void TearDown() override
    {
        form.reset();
        AdminTest::TearDown();
    }
    void Type(const QString& name, const QString& order = QString())
    {
        SetText(form.get(), "DeptName", name);
        SetText(form.get(), "xh", order);
    }
    void Add() { Press(form.get(), "bsSkinSpeedButton1"); }
    void Save() { Press(form.get(), "bsSkinSpeedButton2"); }
    void Delete() { Press(form.get(), "bsSkinSpeedButton4"); }
    int TopOf(const QString& name) { return Value("select TopID from hb_SysDept where DeptName=?", {name}).toInt(); }

    std::unique_ptr<TSysDeptForm> form;
    QTreeWidget* tree = nullptr;
};
}

TEST_F(DeptTest, TreeShowsCompanyWithDepartmentsInDisplayOrder)
{
    AddDept("华南区", 1, 2);
    AddDept("华北区", 1, 1);
    Reshow(*form);
    EXPECT_EQ(Outline(tree), (QStringList{"总公司", "  销售部", "    华北区", "    华南区", "  市场部", "  行政部"}));
    EXPECT_EQ(tree::NodeKey(Node(tree, "华南区")).toInt(), Value("select ID from hb_SysDept where DeptName='华南区'").toInt());
    // The order is numeric: 10 comes after 9.
    AddDept("十号", 0, 10);
    AddDept("九号", 0, 9);
    Reshow(*form);
    EXPECT_EQ(ChildTexts(tree->topLevelItem(0)).mid(3), (QStringList{"九号", "十号"}));
}

TEST_F(DeptTest, NewDepartmentsGoUnderTheCompanyWhateverWasClicked)
{
    Type("财务部", "4");
    Save();
    EXPECT_EQ(messages, QStringList{"记录保存成功！"});
    EXPECT_EQ(TopOf("财务部"), 0);
    EXPECT_EQ(Value("select Date1 from hb_SysDept where DeptName='财务部'").toString(), "2026-03-15");
    EXPECT_EQ(Value("select xh from hb_SysDept where DeptName='财务部'").toInt(), 4);
    EXPECT_EQ(TextOf(form.get(), "DeptName"), "");
    EXPECT_EQ(TextOf(form.get(), "xh"), "0");
    EXPECT_TRUE(ChildTexts(tree->topLevelItem(0)).contains("财务部"));

    // A sub-department loaded by a click, then 新增: the next one still goes under the company.
    const int region = AddDept("华南区", 1);
    Reshow(*form);
    ClickNode(tree, "华南区");
    EXPECT_EQ(form->EditMode, "edit");
    EXPECT_EQ(TextOf(form.get(), "DeptName"), "华南区");
    Add();
    EXPECT_EQ(form->EditMode, "add");
    EXPECT_EQ(TextOf(form.get(), "DeptName"), "");
    Type("审计部");
    Save();
    EXPECT_EQ(TopOf("审计部"), 0);
    EXPECT_EQ(Value("select xh from hb_SysDept where DeptName='审计部'").toInt(), 0) << "an empty order counts as 0";
    EXPECT_EQ(Count("select count(*) from hb_SysDept where TopID=?", {region}), 0);
}

TEST_F(DeptTest, CompanyIsRenamedButNeverDeleted)
{
    ClickNode(tree, "总公司");
    EXPECT_EQ(form->SelectedID, "0");
    SetText(form.get(), "DeptName", "Pemrox有限公司");
    Save();
    EXPECT_EQ(messages, QStringList{"记录保存成功！"});
    EXPECT_EQ(Value("select DeptName from hb_SysDept where ID=0").toString(), "Pemrox有限公司");
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Pemrox有限公司");
    EXPECT_EQ(Count("select count(*) from hb_SysDept"), 4) << "an edit adds no row";

    messages.clear();
    Delete();   // no question is asked
    EXPECT_EQ(messages, QStringList{"无法删除公司名称！"});
    EXPECT_EQ(Count("select count(*) from hb_SysDept where ID=0"), 1);
}

TEST_F(DeptTest, DepartmentWithUsersOrSubDepartmentsIsKept)
{
    AddUser("u1", "用户一", "1", 1, 2);   // a user of 市场部
    AddDept("华南区", 1);                 // a sub-department of 销售部
    Reshow(*form);
    ClickNode(tree, "市场部");
    Delete();
    ClickNode(tree, "销售部");
    Delete();
    EXPECT_EQ(messages, (QStringList{"此部门已用，请先删除此部门所属系统用户！", "请先删除下级部门！"}));
    EXPECT_TRUE(questions.isEmpty()) << "the guards come before the question";
    EXPECT_EQ(Count("select count(*) from hb_SysDept"), 5);

    // Once its user has gone, the department can be deleted.
    Sql("delete from hb_SysUser where LogName='u1'");
    messages.clear();
    ClickNode(tree, "市场部");
    Answer({true});
    Delete();
    EXPECT_EQ(questions, QStringList{"提示|是否删除当前记录？"});
    EXPECT_EQ(messages, QStringList{"记录删除成功！"});
    EXPECT_EQ(Count("select count(*) from hb_SysDept where ID=2"), 0);
    EXPECT_FALSE(Outline(tree).contains("  市场部"));
    EXPECT_EQ(form->EditMode, "add");
    EXPECT_EQ(TextOf(form.get(), "DeptName"), "");
    EXPECT_EQ(form->SelectedID, "");
}

TEST_F(DeptTest, DeleteActsOnlyOnARowLoadedByAClick)
{
    Delete();   // nothing clicked yet
    ClickNode(tree, "行政部");
    Reshow(*form);   // a new showing loads nothing
    Delete();
    ClickNode(tree, "行政部");
    Add();           // 新增 empties the boxes: nothing is loaded any more
    Delete();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    // Answering No keeps the row.
    ClickNode(tree, "行政部");
    Answer({false});
    Delete();
    EXPECT_EQ(Count("select count(*) from hb_SysDept where ID=3"), 1);
}

TEST_F(DeptTest, SameNamedDepartmentsAreEditedAndDeletedByKey)
{
    const int first = AddDept("项目组", 1, 1);
    const int second = AddDept("项目组", 2, 1);
    Reshow(*form);
    ClickNode(tree, "项目组", 1);   // the one under 市场部
    EXPECT_EQ(form->SelectedID, QString::number(second));
    SetText(form.get(), "DeptName", "市场项目组");
    Save();
    EXPECT_EQ(Value("select DeptName from hb_SysDept where ID=?", {first}).toString(), "项目组");
    EXPECT_EQ(Value("select DeptName from hb_SysDept where ID=?", {second}).toString(), "市场项目组");

    ClickNode(tree, "项目组");
    Answer({true});
    Delete();
    EXPECT_EQ(Count("select count(*) from hb_SysDept where ID=?", {first}), 0);
    EXPECT_EQ(Count("select count(*) from hb_SysDept where ID=?", {second}), 1);
}

TEST_F(DeptTest, BadInputIsRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* name;
        const char* order;
        const char* message;
    } cases[] = {
        {"", "1", "部门名称不能为空！"},
        {"财务部", "第一", "显示顺序必须是整数！"},
        {"财务部", "1.5", "显示顺序必须是整数！"},
    };
    for (const Case& c : cases) {
        messages.clear();
        Type(QString::fromUtf8(c.name), QString::fromUtf8(c.order));
        Save();
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)}) << c.name << "|" << c.order;
    }
    EXPECT_EQ(Count("select count(*) from hb_SysDept"), 4);

    // A quote is stored as typed and touches nothing else.
    messages.clear();
    Type("O'Brien's 部", "5");
    Save();
    EXPECT_EQ(Count("select count(*) from hb_SysDept where DeptName=?", {"O'Brien's 部"}), 1);
}

TEST_F(DeptTest, EditOfARowDeletedMeanwhileReportsFailure)
{
    ClickNode(tree, "行政部");
    Sql("delete from hb_SysDept where ID=3");
    SetText(form.get(), "DeptName", "行政中心");
    Save();
    EXPECT_EQ(messages, QStringList{"此记录已被其他用户删除！"});
    EXPECT_EQ(Count("select count(*) from hb_SysDept where DeptName='行政中心'"), 0);
}

TEST_F(DeptTest, CycleInTheTreeEnds)
{
    // The company under itself, and two departments that are each other's parent: the walk never
    // places a row twice, and rows whose parents lead nowhere are not shown.
    Sql("update hb_SysDept set TopID=0 where ID=0");
    const int a = AddDept("甲", 1);
    const int b = AddDept("乙", a);
    Sql("update hb_SysDept set TopID=? where ID=?", {b, a});
    AddDept("丙", 1);
    Reshow(*form);
    EXPECT_EQ(Outline(tree), (QStringList{"总公司", "  销售部", "    丙", "  市场部", "  行政部"}));
}

TEST_F(DeptTest, ArrowKeysLoadTheNodeMovedTo)
{
    ClickNode(tree, "销售部");
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(TextOf(form.get(), "DeptName"), "市场部");
    EXPECT_EQ(form->SelectedID, "2");
    EXPECT_EQ(form->EditMode, "edit");
}

TEST_F(DeptTest, RenameKeepsTheUsersCopiesInStep)
{
    // The administrator works in the company itself (DeptID 0); 张三 in 销售部, 李四 in 市场部.
    const int zhang = AddUser("zhang", "张三", "1", 1, 1);
    const int li = AddUser("li", "李四", "1", 1, 2);
    TMainForm main;
    main.show();
    auto* status = Child<QLabel>(&main, "bsSkinStatusPanel1");
    ASSERT_TRUE(status->text().contains("所属部门：总公司"));

    ClickNode(tree, "销售部");
    Type("销售一部", "1");
    Save();
    EXPECT_EQ(Value("select DeptName from hb_SysUser where ID=?", {zhang}).toString(), "销售一部");
    EXPECT_EQ(Value("select DeptName from hb_SysUser where ID=?", {li}).toString(), "市场部");

    ClickNode(tree, "总公司");
    Type("Pemrox有限公司", "0");
    Save();
    EXPECT_EQ(messages, QStringList(2, "记录保存成功！"));
    EXPECT_EQ(Value("select DeptName from hb_SysUser where ID=1").toString(), "Pemrox有限公司");
    // The logged-in administrator's own department: what he saves from now on, and the status bar.
    EXPECT_EQ(CurrentUser.DeptName, "Pemrox有限公司");
    EXPECT_TRUE(status->text().contains("所属部门：Pemrox有限公司")) << status->text().toStdString();

    // 张三's next login carries the new name into his records.
    LoginAs(zhang);
    EXPECT_EQ(CurrentUser.DeptName, "销售一部");
}

TEST_F(DeptTest, NamesAreUniqueUnderTheCompanyAndNeverBlank)
{
    Type("市场部", "4");
    Save();
    Type("  市场部 ", "4");
    Save();
    Type("   ", "4");
    Save();
    EXPECT_EQ(messages, (QStringList{"此部门名称已存在！", "此部门名称已存在！", "部门名称不能为空！"}));
    EXPECT_EQ(Count("select count(*) from hb_SysDept where DeptName like '%市场部%'"), 1);
    EXPECT_EQ(form->focusWidget(), Child<QWidget>(form.get(), "DeptName")) << "the cursor is in the name";

    // A rename onto a sibling's name is refused; keeping one's own name is not a duplicate.
    messages.clear();
    ClickNode(tree, "行政部");
    Type("销售部", "3");
    Save();
    Type("行政部", "7");
    Save();
    Type(" 综合部 ", "7");
    Save();
    EXPECT_EQ(messages, (QStringList{"此部门名称已存在！", "记录保存成功！", "记录保存成功！"}));
    EXPECT_EQ(Value("select DeptName from hb_SysDept where ID=3").toString(), "综合部") << "stored without the blanks";
    EXPECT_EQ(Value("select xh from hb_SysDept where ID=3").toInt(), 7);
}
