// The customer list: own rows only, order, count, search, the editor round trips, the delete guard
// and the overview on double-click.
#include "CustomersFixture.h"

#include "customers/CustomerListUnit.h"
#include "customers/CusPersonListUnit.h"

#include <QHeaderView>
#include <QLabel>

namespace {
class CustomerListTest : public CustomersTest {
protected:
    // Each call makes a new form, so a test that shows the list twice starts from a fresh screen;
    // the fixed size gives the grid room to lay out its columns.
    void Show()
    {
        list = std::make_unique<TCustomerListForm>();
        list->resize(1000, 600);
        list->show();
    }
    QTableView* Grid() { return Child<QTableView>(list.get(), "bsSkinDBGrid1"); }
    QString CountText() { return Child<QLabel>(list.get(), "SumCount")->text(); }
    QStringList Customers() { return Column(Grid(), "Customer"); }
    void Button(const char* name) { Click(Child<QToolButton>(list.get(), name)); }
    // The search type and text are set directly, then the button named bsSkinSpeedButton3 runs the
    // search.
    void Find(const QString& type, const QString& text)
    {
        Child<QComboBox>(list.get(), "TypeName")->setCurrentText(type);
        Child<QLineEdit>(list.get(), "TypeText")->setText(text);
        Button("bsSkinSpeedButton3");
    }
    // The form and its model are destroyed before the fixture's own teardown runs.
    void TearDown() override
    {
        list.reset();
        CustomersTest::TearDown();
    }
    std::unique_ptr<TCustomerListForm> list;
};

TEST_F(CustomerListTest, ShowsOnlyTheUsersOwnCustomersOldestFirst)
{
    // An administrator (whose data scope is every record) still sees only the customers he owns.
    const int boss = AddUser("boss", "老板", "1", 0, 0);
    LoginAs(boss);
    // The rows are ordered by Date1: A (2019-01-01), C (2020-02-02), B (2021-06-01) gives 甲, 丙, 乙.
    // X belongs to other and is left out even for an administrator.
    AddCustomer("B", "乙", boss, "2021-06-01");
    AddCustomer("A", "甲", boss, "2019-01-01");
    AddCustomer("X", "别人的", other, "2018-01-01");
    AddCustomer("C", "丙", boss, "2020-02-02");
    Show();
    EXPECT_EQ(list->objectName(), "CustomerListForm");
    EXPECT_EQ(Customers(), (QStringList{"甲", "丙", "乙"}));
    EXPECT_EQ(CountText(), "共：3 条记录 ");
    // The titles are compared from column 1, so the grid's first column is not part of the visible
    // set checked here.
    EXPECT_EQ(Titles(Grid(), 1),
              (QStringList{"客户编号", "客户名称", "客户简称", "主联系人", "职务", "客户类型", "客户来源", "客户关系",
                           "经营模式", "人员规模", "注册资金", "所属行业", "年营业额", "电话", "传真", "手机", "邮箱",
                           "地址", "添加日期"}));
    EXPECT_EQ(Items(list.get(), "TypeName"), (QStringList{"客户名称", "客户简称", "客户编号", "电话", "邮箱"}));
    EXPECT_EQ(TextOf(list.get(), "TypeName"), "客户名称");
}

TEST_F(CustomerListTest, NameColumnIsWideEnoughToReadAfterLoading)
{
    const QString name = "广州天河华信科技有限公司第一分公司";
    AddCustomer("A", name, me);
    Show();
    QHeaderView* header = Grid()->horizontalHeader();
    const int column = qobject_cast<TQueryModel*>(Grid()->model())->FieldIndex("Customer");
    // The column must exceed its title's size hint and reach the name's pixel width in the grid's
    // font, so the loaded text is not cut.
    EXPECT_GT(Grid()->columnWidth(column), header->sectionSizeHint(column)) << "wider than its title";
    EXPECT_GE(Grid()->columnWidth(column), QFontMetrics(Grid()->font()).horizontalAdvance(name));
}

TEST_F(CustomerListTest, FindMatchesTheChosenColumnAsALiteralSubstring)
{
    AddCustomer("K-01", "O'Brien Trading", me, "2026-01-01", "欧布");
    AddCustomer("K-02", "50% Discount", me, "2026-01-02", "五折");
    AddCustomer("K_03", "500 Corp", me, "2026-01-03", "百");
    AddCustomer("K204", "广州O'Brien", other, "2026-01-04", "别人");
    Show();
    struct Case {
        QString type, text;
        QStringList expected;
    };
    // "50%" finds only 50% Discount and not 500 Corp, and "_" finds only K_03, so neither
    // character acts as a LIKE wildcard. "0" misses O'Brien, whose O is a letter. K204 belongs to
    // other and never appears.
    const Case cases[] = {
        {"客户名称", "O'Brien", {"O'Brien Trading"}},
        {"客户名称", "50%", {"50% Discount"}},
        {"客户名称", "0", {"50% Discount", "500 Corp"}},
        {"客户名称", "", {"O'Brien Trading", "50% Discount", "500 Corp"}},
        {"客户简称", "折", {"50% Discount"}},
        {"客户编号", "_", {"500 Corp"}},
        {"客户编号", "K-0", {"O'Brien Trading", "50% Discount"}},
        {"客户名称", "不存在", {}},
        {"随便写的", "O'Brien", {"O'Brien Trading", "50% Discount", "500 Corp"}},   // typed type: no condition
    };
    for (const Case& c : cases) {
        Find(c.type, c.text);
        EXPECT_EQ(Customers(), c.expected) << c.type.toStdString() << " " << c.text.toStdString();
        EXPECT_EQ(CountText(), QString("共：%1 条记录 ").arg(c.expected.size()));
    }
    // The apostrophe searches must not produce a database error.
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(CustomerListTest, AddAndEditReloadWithTheSearchShowingAgainDropsIt)
{
    AddCustomer("C1", "天河公司", me, "2026-01-01");
    AddCustomer("C2", "越秀公司", me, "2026-01-02");
    Show();
    Find("客户名称", "天河");
    // Only the customer dated 2026-01-01 matches 天河, so the rows that follow show what the reload
    // keeps.
    ASSERT_EQ(Customers(), QStringList{"天河公司"});

    OnModal([&](QDialog* dlg) {
        EXPECT_EQ(dlg->objectName(), "CustomerInfoForm");
        SetText(dlg, "CusCode", "C3");
        SetText(dlg, "Customer", "天河新公司");
        Click(Child<QPushButton>(dlg, "btnSave"));
        Click(Child<QPushButton>(dlg, "btnClose"));
    });
    // The customer added through the editor is dated 2026-03-15 by the fixed clock, so it sorts
    // after 天河公司 while the search is still applied.
    Button("bsSkinSpeedButton1");
    EXPECT_EQ(Customers(), (QStringList{"天河公司", "天河新公司"})) << "reloaded with the search in force";

    // Row 1 is C3, which confirms that the editor loads the selected row and not the first one.
    SelectRow(Grid(), 1);
    OnModal([&](QDialog* dlg) {
        EXPECT_EQ(TextOf(dlg, "CusCode"), "C3") << "the editor edits the selected row";
        SetText(dlg, "Customer", "越秀新公司");
        Click(Child<QPushButton>(dlg, "btnSave"));
    });
    Button("bsSkinSpeedButton2");
    // The rename to 越秀新公司 no longer matches 天河, so the reload drops it.
    EXPECT_EQ(Customers(), QStringList{"天河公司"});
    EXPECT_EQ(Value("select Customer from hb_CustomerInfo where CusCode='C3'").toString(), "越秀新公司");

    list->hide();
    list->show();
    // Showing the screen again removes the search from the query, so all three rows return in date
    // order: 01-01, 01-02, then 03-15.
    EXPECT_EQ(Customers(), (QStringList{"天河公司", "越秀公司", "越秀新公司"}));
    EXPECT_EQ(TextOf(list.get(), "TypeText"), "天河") << "the search box keeps its text";
}

TEST_F(CustomerListTest, DeleteIsRefusedWhileContactsExistThenAsked)
{
    const int id = AddCustomer("D1", "有联系人", me);
    AddContact(id, "有联系人", "张联系", me);
    // The visit does not block the delete; only the contact does.
    AddVisit(id, "有联系人", "V1", me, "2026-01-01", "09:00:00");
    Show();
    Button("bsSkinSpeedButton4");
    // While a contact exists the delete is refused with a message before any question is asked.
    EXPECT_EQ(messages, QStringList{"请先删除联系人，再删除此客户！"});
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(Customers(), QStringList{"有联系人"});

    // The contact is deleted on the contact list; then the customer can go.
    {
        // The contact list deletes its selected contact after 是, leaving the customer with no
        // contacts.
        TCusPersonListForm contacts;
        contacts.show();
        Answer({true});
        Click(Child<QToolButton>(&contacts, "bsSkinSpeedButton3"));
    }
    ASSERT_EQ(Value("select count(*) from hb_CustomerPerson").toInt(), 0);
    messages.clear();
    questions.clear();
    // The answers queued by Answer are consumed in order by the questions that follow.
    Answer({false});
    Button("bsSkinSpeedButton4");
    EXPECT_EQ(questions, QStringList{"提示|是否删除当前记录？"});
    EXPECT_EQ(Customers(), QStringList{"有联系人"}) << "否 keeps the customer";
    Answer({true});
    Button("bsSkinSpeedButton4");
    EXPECT_TRUE(Customers().isEmpty());
    EXPECT_EQ(CountText(), "共：0 条记录 ");
    // Deleting the customer leaves its visits in hb_VisitInfo.
    EXPECT_EQ(Value("select count(*) from hb_VisitInfo where CusID=?", {id}).toInt(), 1) << "visits stay";
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CustomerListTest, DeleteRemovesOnlyTheSelectedCustomer)
{
    AddCustomer("D1", "一", me, "2026-01-01");
    AddCustomer("D2", "二", me, "2026-01-02");
    AddCustomer("D3", "三", me, "2026-01-03");
    Show();
    // Row 1 is 二, the middle row by date, so deleting it leaves the rows on either side.
    SelectRow(Grid(), 1);
    Answer({true});
    Button("bsSkinSpeedButton4");
    EXPECT_EQ(Customers(), (QStringList{"一", "三"}));
}

TEST_F(CustomerListTest, EmptyListIgnoresEditDeleteAndDoubleClick)
{
    // The only row belongs to other, so the list is empty for me.
    AddCustomer("X", "别人的", other);
    Show();
    ASSERT_EQ(CountText(), "共：0 条记录 ");
    Button("bsSkinSpeedButton2");
    Button("bsSkinSpeedButton4");
    // A double-click on an empty part of the viewport must not open the overview.
    QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    // The fixture fails the test on any modal dialog or question that was not expected.
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(Value("select count(*) from hb_CustomerInfo").toInt(), 1);
}

TEST_F(CustomerListTest, DoubleClickOpensTheOverviewOfThatCustomer)
{
    AddCustomer("O1", "第一家", me, "2026-01-01");
    AddCustomer("O2", "第二家", me, "2026-01-02");
    Show();
    QString shown;
    OnModal([&](QDialog* dlg) {
        EXPECT_EQ(dlg->objectName(), "SeeCustomerForm");
        shown = TextOf(dlg, "Customer");
    });
    // Row 1 is 第二家 (dated 2026-01-02), so the overview must show the clicked row, not the current
    // or first one.
    DoubleClickRow(Grid(), 1);
    EXPECT_EQ(shown, "第二家");

    // Enter on the current row does the same.
    OnModal([&](QDialog* dlg) { shown = TextOf(dlg, "Customer"); });
    SelectRow(Grid(), 0);
    // Return on row 0 opens the overview of 第一家, the same as a double-click.
    QTest::keyClick(Grid(), Qt::Key_Return);
    EXPECT_EQ(shown, "第一家");
}

TEST_F(CustomerListTest, CloseHidesTheScreen)
{
    Show();
    // bsSkinSpeedButton5 only hides the form; the fixture still owns and destroys it.
    Button("bsSkinSpeedButton5");
    EXPECT_FALSE(list->isVisible());
}
}

// Sorted by 客户名称, the user's customers come in the names' pinyin order (not the characters'
// code order: 上 before 北 before 阿) from their index, without a sort of them all first.
TEST_F(CustomerListTest, SortedByNameTheCustomersComeFromTheirIndex)
{
    // All three rows share the default date 2026-01-01, so their first order does not come from a
    // date difference.
    for (const char* name : {"上海公司", "北京公司", "阿里公司"})
        AddCustomer(QString("S-%1").arg(name), name, me);
    Show();
    ASSERT_EQ(Customers(), (QStringList{"上海公司", "北京公司", "阿里公司"})) << "the list's own order first";
    int column = -1;
    // The column is found by its header title, since the grid's column order is not fixed here.
    for (int c = 0; c < Grid()->model()->columnCount(); ++c)
        if (Grid()->model()->headerData(c, Qt::Horizontal).toString() == "客户名称")
            column = c;
    ASSERT_GE(column, 0);
    // Sorting goes through the model, and the check afterwards shows it re-queries and reorders
    // the rows.
    Grid()->model()->sort(column, Qt::AscendingOrder);
    QStringList sorted = Customers();
    // 阿, 北, 上 is pinyin order; plain character-code order would give 上, 北, 阿.
    EXPECT_EQ(sorted, (QStringList{"阿里公司", "北京公司", "上海公司"}));
    // On the server engine the test stops after checking the order.
    if (testdb::OnServer())
        return;   // the server's planner chooses for itself
    // The plan is taken from the model's last query with its bound values, so it reflects the
    // exact sorted statement the grid ran.
    const QSqlQuery shown = list->Model()->query();
    const TQueryPlan plan = TQueryPlan::Of(shown.lastQuery(), shown.boundValues());
    EXPECT_TRUE(plan.UsesIndex("ix_CustomerInfo_User_SortName")) << plan.text.toStdString();
    // Besides naming the index, the plan must show no separate sort step, so the rows come already
    // ordered from ix_CustomerInfo_User_SortName.
    EXPECT_FALSE(plan.Sorts()) << plan.text.toStdString();
}
