// The order list: own orders newest first, search, opening the editor, the delete guard.
#include "SalesFixture.h"

#include "sales/OrderListUnit.h"
#include "sales/OrderUnit.h"

#include <QLabel>
#include <QTableWidget>
#include <QToolButton>

namespace {
// Each test starts from the sales fixture with a second user and two customers; the form is built
// only when a test calls Show, so rows added before that call are in its first load.
class OrderListTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // The second user owns the orders that the logged-in administrator must not see in the
        // list.
        other = AddUser("li", "李四", "pw", 1, 1);
        huaxin = AddCustomer("广州华信科技", "C-1");
        dongfang = AddCustomer("东方电子", "C-2");
    }
    void Show()
    {
        form = std::make_unique<TOrderListForm>();
        form->resize(1000, 600);
        form->show();
        // Tests read the grid right after showing, so the window must be exposed first; if the
        // wait fails, ASSERT ends the test here.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        // The form is released before the base TearDown runs, so the window never outlives the
        // fixture's teardown.
        form.reset();
        SalesTest::TearDown();
    }
    QTableView* Grid() { return Child<QTableView>(form.get(), "bsSkinDBGrid1"); }
    // Collects order numbers in the order shown, from column 1; column 0 is skipped here, as it is
    // in the header check of the first test.
    QStringList Listed()
    {
        QStringList ids;
        for (int row = 0; row < Grid()->model()->rowCount(); ++row)
            ids << Grid()->model()->index(row, 1).data().toString();
        return ids;
    }
    QString Counted() { return Child<QLabel>(form.get(), "Label3")->text(); }
    void Press(const char* name) { Click(Child<QToolButton>(form.get(), name)); }
    // The row is found by order number, so selection works whatever the sort order.
    void SelectOrder(const QString& orderId) { Grid()->selectRow(Listed().indexOf(orderId)); }

    std::unique_ptr<TOrderListForm> form;
    int other = 0;
    int huaxin = 0;
    int dongfang = 0;
};

TEST_F(OrderListTest, ListsOnlyTheUsersOwnOrdersNewestFirstWhateverTheRoleMaySee)
{
    // SO-4 at 23:59:59 on the 2nd sorts between the 1st and the 3rd, and SO-3 belongs to the
    // second user, so the expected list is SO-2, SO-4, SO-1 with a count of 3.
    AddOrder("SO-1", huaxin, "广州华信科技", 100, 0, 1, "2024-05-01 10:00:00");
    AddOrder("SO-2", dongfang, "东方电子", 200, 0, 1, "2024-05-03 08:00:00");
    AddOrder("SO-3", huaxin, "广州华信科技", 300, 0, other, "2024-05-04 08:00:00");
    AddOrder("SO-4", huaxin, "广州华信科技", 400, 0, 1, "2024-05-02 23:59:59");
    Show();   // the administrator's role sees everything elsewhere, here only his own orders
    EXPECT_EQ(Listed(), (QStringList{"SO-2", "SO-4", "SO-1"}));
    EXPECT_EQ(Counted(), "共:3条记录");
    QStringList titles;
    // Header titles are read from column 1 on, which gives the eight expected titles.
    for (int col = 1; col < Grid()->model()->columnCount(); ++col)
        titles << Grid()->model()->headerData(col, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"订单编号", "客户名称", "订单来源", "支付方式", "订单状态", "促成日期", "总金额", "已付金额"}));

    // After the login changes, hiding and showing the same form must reload it, so only the second
    // user's SO-3 appears.
    LoginAs(other);
    form->hide();
    form->show();
    EXPECT_EQ(Listed(), QStringList{"SO-3"});
}

TEST_F(OrderListTest, SearchMatchesAPartOfTheCustomerNameLiterallyAndEmptyTextListsAllAgain)
{
    AddOrder("SO-1", huaxin, "广州华信科技", 100, 0);
    AddOrder("SO-2", dongfang, "东方电子", 200, 0);
    // SO-3's customer name holds the LIKE wildcards _ and %, and SO-4 matches by name but belongs
    // to the second user.
    AddOrder("SO-3", huaxin, "华信_100%分公司", 300, 0);
    AddOrder("SO-4", huaxin, "广州华信科技", 300, 0, other);
    Show();
    struct Case {
        const char* text;
        QStringList found;
    };
    // 华信 finds SO-1 and SO-3 but not SO-4. _100% and % match only SO-3, so wildcards are taken
    // literally. A quote finds nothing instead of failing. Empty text lists all three own orders
    // again.
    const Case cases[] = {{"华信", {"SO-1", "SO-3"}}, {"_100%", {"SO-3"}}, {"%", {"SO-3"}}, {"'", {}}, {"", {"SO-1", "SO-2", "SO-3"}}};
    for (const Case& c : cases) {
        Child<QLineEdit>(form.get(), "TypeText")->setText(c.text);
        Press("bsSkinSpeedButton3");
        QStringList listed = Listed();
        // The list is sorted before comparing, since only which orders appear is checked here.
        listed.sort();
        EXPECT_EQ(listed, c.found) << c.text;
        EXPECT_EQ(Counted(), QStringLiteral("共:%1条记录").arg(c.found.size())) << c.text;
    }
}

TEST_F(OrderListTest, DeleteRemovesHeaderAndLinesOfAnOrderWithoutPayments)
{
    AddOrder("SO-1", huaxin, "广州华信科技", 100, 0);
    AddOrder("SO-2", dongfang, "东方电子", 200, 0);
    AddLine("SO-1", "扫描仪", 50, 1);
    AddLine("SO-1", "打印纸", 50, 1);
    AddLine("SO-2", "打印纸", 200, 1);
    Show();
    SelectOrder("SO-1");
    // Declining the confirmation must leave all three lines in place.
    Answer({false});
    Press("bsSkinSpeedButton4");
    EXPECT_EQ(Count("hb_OrderDetail"), 3);

    SelectOrder("SO-1");
    Answer({true});
    Press("bsSkinSpeedButton4");
    // After a confirmed delete, only SO-1's header and its two lines are gone; SO-2 and its one
    // line stay, and the list is reloaded.
    EXPECT_EQ(questions.last(), "提示|是否删除当前记录？");
    EXPECT_EQ(messages, QStringList{"记录已删除！"});
    EXPECT_EQ(Values("select OrderID from hb_OrderInfo"), QStringList{"SO-2"});
    EXPECT_EQ(Value("select count(*) from hb_OrderDetail where OrderID='SO-1'").toInt(), 0);
    EXPECT_EQ(Count("hb_OrderDetail"), 1);
    EXPECT_EQ(Listed(), QStringList{"SO-2"});

    // An order without lines is deleted too, and reported so.
    AddOrder("SO-3", huaxin, "广州华信科技", 100, 0, 1, "2030-01-01 00:00:00");
    // SO-3 was added after the form loaded, so the list is reloaded by hand; its 2030 date puts it
    // first.
    form->RefreshList();
    SelectOrder("SO-3");
    Answer({true});
    Press("bsSkinSpeedButton4");
    EXPECT_EQ(LastMessage(), "记录已删除！");
    EXPECT_EQ(Listed(), QStringList{"SO-2"});
}

TEST_F(OrderListTest, AnOrderThatEverReceivedAPaymentCannotBeDeleted)
{
    // SO-1 has 50 paid and a payment. SO-2 shows zero paid, but it had a payment of 30 that was
    // reversed by a -30 row, and it must still be refused.
    AddOrder("SO-1", huaxin, "广州华信科技", 100, 50);
    AddOrder("SO-2", huaxin, "广州华信科技", 100, 0, 1, "2024-05-02 00:00:00");
    AddLine("SO-1", "扫描仪", 100, 1);
    AddDue("D-1", "SO-1", huaxin, "广州华信科技", 50, "系统管理员");
    AddDue("D-2", "SO-2", huaxin, "广州华信科技", 30, "系统管理员", 1);   // reversed since
    AddDue("D-2", "SO-2", huaxin, "广州华信科技", -30, "系统管理员", -1);
    Show();
    for (const char* order : {"SO-1", "SO-2"}) {
        SelectOrder(order);
        Answer({true});
        Press("bsSkinSpeedButton4");
        EXPECT_EQ(LastMessage(), "此订单已回款，无法删除！") << order;
    }
    // Both headers and SO-1's line remain.
    EXPECT_EQ(Count("hb_OrderInfo"), 2);
    EXPECT_EQ(Count("hb_OrderDetail"), 1);
}

TEST_F(OrderListTest, AFailingDeleteKeepsTheWholeOrder)
{
    AddOrder("SO-1", huaxin, "广州华信科技", 100, 0);
    AddLine("SO-1", "扫描仪", 100, 1);
    // When the line delete fails, the header must stay as well, so header and lines go together or
    // not at all; with a single order, no selection is made before pressing delete.
    FailOn("delete", "hb_OrderDetail");
    Show();
    Answer({true});
    Press("bsSkinSpeedButton4");
    EXPECT_TRUE(messages.isEmpty()) << "no success";
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.value(0).startsWith("无法删除记录：")) << errors.value(0).toStdString();
    EXPECT_EQ(Count("hb_OrderInfo"), 1);
    EXPECT_EQ(Count("hb_OrderDetail"), 1);
}

TEST_F(OrderListTest, AnEmptyListAsksNothingAndOpensNothing)
{
    AddOrder("SO-9", huaxin, "广州华信科技", 100, 0, other);
    Show();
    // SO-9 belongs to the second user, so the administrator's list is empty.
    ASSERT_EQ(Counted(), "共:0条记录");
    Press("bsSkinSpeedButton4");
    DoubleClickRow(Grid(), 0);   // an unexpected question or dialog would fail the test
    // Neither the delete button nor a double-click on a missing row may ask a question.
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(Count("hb_OrderInfo"), 1);
}

TEST_F(OrderListTest, NewOrderShowsOnTopAfterTheEditorClosesAndDoubleClickShowsTheSelectedOrder)
{
    AddOrder("SO-1", huaxin, "广州华信科技", 100, 0);
    AddOrder("SO-2", dongfang, "东方电子", 200, 0, 1, "2024-05-02 00:00:00");
    Show();
    // The editor runs modally, so its steps are queued here before the add button is pressed; the
    // customer pick is queued before the button that opens the customer picker.
    OnModal([&](QDialog* dialog) {
        auto* editor = qobject_cast<TOrderForm*>(dialog);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->EditMode, "add");
        PickCustomer("东方");
        Click(Child<QToolButton>(editor, "bsSkinSpeedButton1"));
        Child<QLineEdit>(editor, "OrderID")->setText("SO-NEW");
        editor->SetCellText(1, TOrderForm::ColProduct, "服务");
        editor->SetCellText(1, TOrderForm::ColPrice, "8");
        editor->SetCellText(1, TOrderForm::ColQty, "2");
        auto* lines = Child<QTableWidget>(editor, "OrderInfo");
        // The current cell is moved off the quantity column before saving, as a user leaving that
        // cell would do.
        lines->setCurrentCell(1, TOrderForm::ColQty);
        lines->setCurrentCell(1, TOrderForm::ColUnits);
        Click(Child<QPushButton>(editor, "btnSave"));
        EXPECT_EQ(LastMessage(), "记录添加成功！");
    });
    Press("bsSkinSpeedButton1");
    // The list is reloaded after the editor closes, and the new order is on top.
    EXPECT_EQ(Listed(), (QStringList{"SO-NEW", "SO-2", "SO-1"}));
    EXPECT_EQ(Counted(), "共:3条记录");

    QString shown;
    QString mode;
    OnModal([&](QDialog* dialog) {
        auto* editor = qobject_cast<TOrderForm*>(dialog);
        ASSERT_NE(editor, nullptr);
        mode = editor->EditMode;
        shown = Child<QLineEdit>(editor, "OrderID")->text();
    });
    // In the order SO-NEW, SO-2, SO-1, row 1 is SO-2; a double-click opens it in see mode.
    DoubleClickRow(Grid(), 1);
    EXPECT_EQ(mode, "see");
    EXPECT_EQ(shown, "SO-2");
}
}
