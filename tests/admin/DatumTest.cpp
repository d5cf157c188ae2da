// The data dictionary: categories in the tree, entries added to the chosen category and offered
// at once by the editors' choice boxes, edits and deletes of grid rows.
#include "AdminFixture.h"

#include "admin/SysDatumUnit.h"
#include "customers/CustomerInfoUnit.h"

namespace {
// Fixture that shows the data-dictionary form in SetUp, so every test starts with the form open,
// nothing clicked and the tree and grid taken from the form.
class DatumTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        form = Show<TSysDatumForm>();
        tree = form->TreeView();
        grid = form->Grid();
    }
    void TearDown() override
    {
        form.reset();
        AdminTest::TearDown();
    }
    // An omitted order clears the xh box.
    void Type(const QString& name, const QString& order = QString())
    {
        SetText(form.get(), "Datum", name);
        SetText(form.get(), "xh", order);
    }
    // Buttons 1, 2 and 3 are add, save and delete.
    void Add() { Press(form.get(), "bsSkinSpeedButton1"); }
    void Save() { Press(form.get(), "bsSkinSpeedButton2"); }
    void Delete() { Press(form.get(), "bsSkinSpeedButton3"); }
    // Counts entries of every category, so a test can compare the whole grid or the whole table
    // before and after.
    int Entries() { return Count("select count(*) from hb_SysCodeChild"); }

    std::unique_ptr<TSysDatumForm> form;
    QTreeWidget* tree = nullptr;
    QTableView* grid = nullptr;
};
}

TEST_F(DatumTest, CategoriesInTheTreeAndAllEntriesInTheGrid)
{
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "数据字典");
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 15);
    EXPECT_EQ(Titles(grid), (QStringList{"所属类别", "名称", "显示顺序"}));
    // Before any click, the grid holds every entry of the table.
    EXPECT_EQ(Column(grid, "Datum").size(), Entries());

    ClickNode(tree, "紧急程度");
    // Clicking a category sets CurrentCode, here A016, and filters the grid. After
    // removeDuplicates, a single name proves that every row belongs to that category.
    EXPECT_EQ(form->CurrentCode, "A016");
    EXPECT_EQ(Column(grid, "Datum"), (QStringList{"一般", "紧急", "非常紧急"}));
    QStringList categories = Column(grid, "CodeName");
    categories.removeDuplicates();
    EXPECT_EQ(categories, QStringList{"紧急程度"});
}

TEST_F(DatumTest, NewEntryOfAClickedCategoryAppearsInTheCustomerEditor)
{
    ClickNode(tree, "客户类型");
    Add();
    Type("战略伙伴", "0");
    Save();
    EXPECT_EQ(messages, QStringList{"记录保存成功！"});
    // The new entry takes the CodeNum of the clicked category. Order 0 puts it first in the grid,
    // and the name box is cleared after the save.
    EXPECT_EQ(Value("select CodeNum from hb_SysCodeChild where Datum='战略伙伴'").toString(), "A010");
    EXPECT_EQ(Column(grid, "Datum").first(), "战略伙伴") << "the grid shows the category by display order";
    EXPECT_EQ(TextOf(form.get(), "Datum"), "");

    // The check is registered before editor.Open, which runs the dialog modally. The CusType box
    // starts with the "----" placeholder.
    OnModal([&](QDialog* dlg) { EXPECT_EQ(Items(dlg, "CusType").mid(0, 2), (QStringList{"----", "战略伙伴"})); });
    TCustomerInfoForm editor;
    editor.Open();
}

TEST_F(DatumTest, EntryNeedsANameACategoryAndANumericOrder)
{
    Type("孤儿条目");
    Save();   // no category clicked and no entry loaded
    // An empty name with still no category gives the name message, so the name is checked before
    // the category.
    Type("", "1");
    Save();
    ClickNode(tree, "订单来源");
    Type("新渠道", "第一");
    Save();
    EXPECT_EQ(messages, (QStringList{"请先选择所属类别！", "名称不能为空！", "显示顺序必须是整数！"}));
    // None of the three refused saves left a row, including one with an empty name.
    EXPECT_EQ(Count("select count(*) from hb_SysCodeChild where Datum in ('孤儿条目','新渠道') or Datum=''"), 0);
}

TEST_F(DatumTest, DoubleClickLoadsAnEntryForEditAndItsCategoryForTheNextAdd)
{
    ClickNode(tree, "紧急程度");
    const int row = RowOf(grid, "Datum", "紧急");
    ASSERT_GE(row, 0);
    DoubleClickRow(grid, row);
    // A double click loads the row for editing, and Save then updates it in place instead of
    // adding a row.
    EXPECT_EQ(form->EditMode, "edit");
    EXPECT_EQ(TextOf(form.get(), "Datum"), "紧急");
    SetText(form.get(), "Datum", "较急");
    SetText(form.get(), "xh", "5");
    Save();
    EXPECT_EQ(messages, QStringList{"记录修改成功！"});
    EXPECT_EQ(Count("select count(*) from hb_SysCodeChild where Datum='较急' and CodeNum='A016' and xh=5"), 1);
    EXPECT_EQ(Count("select count(*) from hb_SysCodeChild where Datum='紧急'"), 0);

    // Another category shown, 新增: the entry goes to the category of the entry loaded.
    ClickNode(tree, "数据字典");
    Add();
    Type("特急", "9");
    Save();
    EXPECT_EQ(Value("select CodeNum from hb_SysCodeChild where Datum='特急'").toString(), "A016");
}

TEST_F(DatumTest, DeleteActsOnTheSelectedRowOnly)
{
    const int before = Entries();
    // With no selected row, Delete asks no question.
    Delete();   // no row selected
    EXPECT_TRUE(questions.isEmpty());

    ClickNode(tree, "紧急程度");
    SelectRow(grid, RowOf(grid, "Datum", "非常紧急"));
    Answer({true});
    Delete();
    EXPECT_EQ(Entries(), before - 1);
    EXPECT_EQ(Count("select count(*) from hb_SysCodeChild where Datum='非常紧急'"), 0);
    EXPECT_FALSE(Column(grid, "Datum").contains("非常紧急"));
    // After a delete the form is back in add mode, and the category stays A016 for the next entry.
    EXPECT_EQ(form->EditMode, "add");
    EXPECT_EQ(form->CurrentCode, "A016");

    // A category without entries: an empty grid asks nothing.
    Sql("delete from hb_SysCodeChild where CodeNum='A004'");
    ClickNode(tree, "订单来源");
    ASSERT_EQ(grid->model()->rowCount(), 0);
    Delete();
    // The count stays at 1 from the earlier delete, so the empty grid asked nothing.
    EXPECT_EQ(questions.size(), 1);
}

TEST_F(DatumTest, AnotherCategoryClickedAfterAnEditStartsANewEntryThere)
{
    // The administrator loads 客户类型's 代理商, then clicks 订单来源 and types a new name.
    const int agent = Value("select ID from hb_SysCodeChild where Datum='代理商' and CodeNum='A010'").toInt();
    ClickNode(tree, "客户类型");
    DoubleClickRow(grid, RowOf(grid, "Datum", "代理商"));
    ASSERT_EQ(form->EditMode, "edit");
    ASSERT_EQ(form->SelectedID, QString::number(agent));
    ClickNode(tree, "订单来源");
    // Clicking another category drops the loaded entry, so the following Save inserts into A004
    // and leaves 代理商 in A010.
    EXPECT_EQ(form->EditMode, "add");
    EXPECT_EQ(TextOf(form.get(), "Datum"), "") << "the entry of the other category is put away";
    Type("行业展会", "5");
    Save();
    EXPECT_EQ(messages, QStringList{"记录保存成功！"});
    EXPECT_EQ(Value("select Datum || '/' || CodeNum from hb_SysCodeChild where ID=?", {agent}).toString(), "代理商/A010");
    EXPECT_EQ(Values("select CodeNum from hb_SysCodeChild where Datum='行业展会'"), QStringList{"A004"});
}

TEST_F(DatumTest, AnEditTouchesOnlyTheLoadedEntryAsItWasLoaded)
{
    ClickNode(tree, "紧急程度");
    DoubleClickRow(grid, RowOf(grid, "Datum", "紧急"));
    const int id = form->SelectedID.toInt();
    // Meanwhile the entry is moved to another category by someone else: the edit is refused.
    Sql("update hb_SysCodeChild set CodeNum='A004' where ID=?", {id});
    Type("较急", "2");
    Save();
    EXPECT_EQ(messages, QStringList{"此记录已被其他用户修改，请重新打开后再保存！"});
    EXPECT_EQ(Value("select Datum from hb_SysCodeChild where ID=?", {id}).toString(), "紧急");

    // Loaded again, it is saved, once and twice, and stays in its category.
    Sql("update hb_SysCodeChild set CodeNum='A016' where ID=?", {id});
    messages.clear();
    ClickNode(tree, "紧急程度");
    DoubleClickRow(grid, RowOf(grid, "Datum", "紧急"));
    Type("较急", "2");
    Save();
    Type("很急", "2");
    // A second save after the first still edits the same row, which keeps category A016 and ends
    // as 很急.
    Save();
    EXPECT_EQ(messages, (QStringList(2, "记录修改成功！")));
    EXPECT_EQ(Value("select Datum || '/' || CodeNum from hb_SysCodeChild where ID=?", {id}).toString(), "很急/A016");
}
