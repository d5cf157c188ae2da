// The area tree: the clicked area as the parent of new areas, the root for provinces, areas of
// the same name kept apart by key, and the guard of a delete.
#include "AdminFixture.h"

#include "admin/SysAreaUnit.h"
#include "customers/CustomerInfoUnit.h"

namespace {
class AreaTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        form = Show<TSysAreaForm>();
        tree = form->TreeView();
    }
    void TearDown() override
    {
        form.reset();
        AdminTest::TearDown();
    }
    void Type(const QString& name, const QString& order = QString())
    {
        SetText(form.get(), "AreaName", name);
        SetText(form.get(), "xh", order);
    }
    void Add() { Press(form.get(), "bsSkinSpeedButton1"); }
    void Save() { Press(form.get(), "bsSkinSpeedButton2"); }
    void Delete() { Press(form.get(), "bsSkinSpeedButton3"); }
    QVariant TopOf(int id) { return Value("select TopID from hb_SysArea where ID=?", {id}); }

    std::unique_ptr<TSysAreaForm> form;
    QTreeWidget* tree = nullptr;
};
}

TEST_F(AreaTest, TreeOfProvincesCitiesAndCounties)
{
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "省份");
    EXPECT_EQ(ChildTexts(tree->topLevelItem(0)), (QStringList{"广东省", "江苏省", "北京市"}));
    EXPECT_EQ(ChildTexts(Node(tree, "广州市")), (QStringList{"天河区", "越秀区"}));
}

TEST_F(AreaTest, TwoCitiesAddedUnderAClickedProvince)
{
    ClickNode(tree, "江苏省");
    Add();
    Type("无锡市", "3");
    Save();
    Type("常州市", "4");
    Save();
    EXPECT_EQ(messages, (QStringList{"记录保存成功！", "记录保存成功！"}));
    EXPECT_EQ(ChildTexts(Node(tree, "江苏省")), (QStringList{"南京市", "苏州市", "无锡市", "常州市"}));
    EXPECT_EQ(Count("select count(*) from hb_SysArea where TopID=8 and AreaName in ('无锡市','常州市')"), 2);
    EXPECT_EQ(TextOf(form.get(), "AreaName"), "");
    EXPECT_EQ(TextOf(form.get(), "xh"), "0");

    // The new city feeds the customer editor's cascade under its province.
    OnModal([&](QDialog* dlg) {
        auto* country = Child<QComboBox>(dlg, "CusCountry");
        country->setCurrentIndex(country->findText("江苏省"));
        emit country->textActivated("江苏省");
        EXPECT_EQ(Items(dlg, "CusArea"), (QStringList{"----", "南京市", "苏州市", "无锡市", "常州市"}));
    });
    TCustomerInfoForm editor;
    editor.Open();
}

TEST_F(AreaTest, RootClickMakesTheNextAreaAProvince)
{
    ClickNode(tree, "广东省");
    ClickNode(tree, "省份");
    EXPECT_EQ(form->ParentID, "0");
    EXPECT_EQ(TextOf(form.get(), "AreaName"), "广东省") << "the boxes keep the area clicked before";
    Add();
    Type("浙江省", "4");
    Save();
    EXPECT_EQ(ChildTexts(tree->topLevelItem(0)), (QStringList{"广东省", "江苏省", "北京市", "浙江省"}));

    // Right after the screen opens, a new area is a province too.
    Reshow(*form);
    Type("上海市", "5");
    Save();
    EXPECT_EQ(Value("select TopID from hb_SysArea where AreaName='上海市'").toInt(), 0);
}

TEST_F(AreaTest, AreasOfTheSameNameAreEditedAndDeletedSeparately)
{
    // 鼓楼区 exists in 南京市 (seed) and now in a new 福州市.
    const int fuzhou = AddArea("福州市", AddArea("福建省", 0, 4), 1);
    const int fuzhouGulou = AddArea("鼓楼区", fuzhou, 1);
    const int nanjingGulou = Value("select ID from hb_SysArea where AreaName='鼓楼区' and TopID=9").toInt();
    Reshow(*form);

    ClickNode(tree, "鼓楼区", 1);   // the second one in tree order: 福州市's
    EXPECT_EQ(form->SelectedID, QString::number(fuzhouGulou));
    SetText(form.get(), "xh", "7");
    Save();
    EXPECT_EQ(messages, QStringList{"记录修改成功！"});
    EXPECT_EQ(Value("select xh from hb_SysArea where ID=?", {fuzhouGulou}).toInt(), 7);
    EXPECT_EQ(Value("select xh from hb_SysArea where ID=?", {nanjingGulou}).toInt(), 2);

    // A click on it makes it the parent of the next new area, not its namesake.
    Add();
    Type("某街道");
    Save();
    EXPECT_EQ(Value("select TopID from hb_SysArea where AreaName='某街道'").toInt(), fuzhouGulou);

    ClickNode(tree, "鼓楼区", 0);   // 南京市's
    Answer({true});
    Delete();
    EXPECT_EQ(Count("select count(*) from hb_SysArea where ID=?", {nanjingGulou}), 0);
    EXPECT_EQ(Count("select count(*) from hb_SysArea where ID=?", {fuzhouGulou}), 1);
    EXPECT_EQ(ChildTexts(Node(tree, "南京市")), QStringList{"玄武区"});
    // The next new area goes where the deleted one was.
    EXPECT_EQ(form->ParentID, "9");
    EXPECT_EQ(form->EditMode, "add");
    EXPECT_EQ(TextOf(form.get(), "AreaName"), "");
    Type("秦淮区");
    Save();
    EXPECT_EQ(Value("select TopID from hb_SysArea where AreaName='秦淮区'").toInt(), 9);
}

TEST_F(AreaTest, DeleteGuardsAndChecks)
{
    Delete();   // nothing loaded: nothing asked, nothing done
    ClickNode(tree, "江苏省");
    Delete();   // it has cities
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(messages, QStringList{"请先删除下级地区！"});
    EXPECT_EQ(Count("select count(*) from hb_SysArea"), 17);

    messages.clear();
    ClickNode(tree, "姑苏区");
    SetText(form.get(), "AreaName", "");
    Save();
    SetText(form.get(), "AreaName", "姑苏");
    SetText(form.get(), "xh", "x1");
    Save();
    EXPECT_EQ(messages, (QStringList{"地区名称不能为空！", "显示顺序必须是整数！"}));
    EXPECT_EQ(Value("select AreaName from hb_SysArea where ID=13").toString(), "姑苏区");
}

TEST_F(AreaTest, NamesAreUniqueAmongSiblingsOnly)
{
    // Another 苏州市 under 江苏省 would make the customer editor's cascade ambiguous; one under
    // another province is a different place.
    ClickNode(tree, "江苏省");
    Add();
    Type("苏州市 ", "9");
    Save();
    Type("", "9");
    Save();
    EXPECT_EQ(messages, (QStringList{"此地区名称已存在！", "地区名称不能为空！"}));
    EXPECT_EQ(form->focusWidget(), Child<QWidget>(form.get(), "AreaName"));
    ClickNode(tree, "广东省");
    Add();
    Type("苏州市", "9");
    Save();
    EXPECT_EQ(LastMessage(), "记录保存成功！");
    EXPECT_EQ(Count("select count(*) from hb_SysArea where AreaName='苏州市'"), 2);

    // Renaming 广州市 to its sibling's name is refused; nothing changes.
    messages.clear();
    ClickNode(tree, "广州市");
    Type("苏州市");
    Save();
    EXPECT_EQ(messages, QStringList{"此地区名称已存在！"});
    EXPECT_EQ(Count("select count(*) from hb_SysArea where AreaName='广州市'"), 1);
}
