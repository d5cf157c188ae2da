// A stored order changed: its state at any time, its lines while unpaid, after a payment only by a
// role with 订单管理 and after a question, the total against the paid amount, a change or payment
// by someone else meanwhile, and everything that shows the order following it.
#include "SalesFixture.h"

#include "customers/CustomerTimeline.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "files/Texts.h"
#include "print/OrderPrint.h"
#include "sales/DueUnit.h"
#include "sales/OrderChange.h"
#include "sales/OrderListUnit.h"
#include "sales/OrderUnit.h"

#include <QLabel>
#include <QSqlError>
#include <QToolButton>

namespace {
class OrderChangeTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        huaxin = AddCustomer("广州华信科技", "C-1");
        AddProduct("P-1", "扫描仪", "银", "S-200", 50);
        AddProduct("P-2", "打印纸", "白", "A4", 10);
    }
    void TearDown() override
    {
        list.reset();
        SalesTest::TearDown();
    }

    // An order of one line (扫描仪, 50 x qty) that has received paid.
    int AddPlainOrder(const QString& number, double qty = 2, double paid = 0)
    {
        const int id = AddOrder(number, huaxin, "广州华信科技", 50 * qty, paid);
        AddLine(number, "扫描仪", 50, qty);
        return id;
    }

    // A role granted only the order editor's menu command (新增订单), not 订单管理, and a user of it.
    int AddClerk()
    {
        const int role = Sql("insert into hb_SysRole(RoleName,FindRole,Vis) values('录单员','2',1)").lastInsertId().toInt();
        Sql("insert into hb_SysPower(RoleName,MenuName) values('录单员','N12'),('录单员','OrderMenu')");
        return AddUser("lu", "录单员甲", "pw", role);
    }

    static QVariantList Line(const QString& product, double price, double qty)
    {
        return {product, QStringLiteral("红"), QStringLiteral("X1"), price, qty, QStringLiteral("台"), price * qty,
                QVariant(QMetaType::fromType<QString>()), QString()};
    }
    static QVariantList Header(const QString& state)
    {
        return {QStringLiteral("网站"), state, QStringLiteral("现金"), QStringLiteral("2024-05-01")};
    }

    order::TStoredOrder Load(int id)
    {
        std::optional<order::TStoredOrder> stored = order::LoadStoredOrder(id);
        EXPECT_TRUE(stored.has_value());
        return stored.value_or(order::TStoredOrder{});
    }

    QString State(const QString& number) { return Value("select OrderState from hb_OrderInfo where OrderID=?", {number}).toString(); }
    double Total(const QString& number) { return Value("select htMoney from hb_OrderInfo where OrderID=?", {number}).toDouble(); }
    QStringList Lines(const QString& number)
    {
        QStringList lines;
        QSqlQuery q = Sql("select ProductName,Qty,SumMoney from hb_OrderDetail where OrderID=? order by ID", {number});
        while (q.next())
            lines << QStringLiteral("%1 %2 %3").arg(q.value(0).toString(), ui::NumberText(q.value(1).toDouble()),
                                                   ui::NumberText(q.value(2).toDouble()));
        return lines;
    }

    void ShowList()
    {
        list = std::make_unique<TOrderListForm>();
        list->resize(1000, 600);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }
    QTableView* Grid() { return Child<QTableView>(list.get(), "bsSkinDBGrid1"); }
    QString ListedCell(int row, const QString& field)
    {
        const QStringList cells = Column(Grid(), field);
        return row < cells.size() ? cells.at(row) : QString();
    }

    std::unique_ptr<TOrderListForm> list;
    int huaxin = 0;
};

TEST_F(OrderChangeTest, TheListsEditButtonChangesStateAndLinesAndEverythingShowingTheOrderFollows)
{
    const int id = AddPlainOrder("SO-1", 2);
    ShowList();
    SelectRow(Grid(), 0);
    OnModal([&](QDialog* dialog) {
        auto* editor = qobject_cast<TOrderForm*>(dialog);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->EditMode, "edit");
        EXPECT_TRUE(Child<QLineEdit>(editor, "OrderID")->isReadOnly());
        EXPECT_FALSE(Child<QToolButton>(editor, "bsSkinSpeedButton1")->isEnabled());
        auto* state = Child<QComboBox>(editor, "OrderState");
        EXPECT_TRUE(state->isEnabled());
        EXPECT_EQ(state->currentText(), "未发货");
        EXPECT_EQ(editor->CellText(1, TOrderForm::ColQty), "2");
        state->setCurrentText("已发货");
        TypeCell(editor, 1, TOrderForm::ColQty, "3");
        EnterLine(editor, 2, "打印纸", "4");   // a product chosen from the list, its price filled
        EXPECT_EQ(editor->CellText(2, TOrderForm::ColPrice), "10");
        EXPECT_EQ(Child<QLineEdit>(editor, "htMoney")->text(), "190");
        Click(Child<QPushButton>(editor, "btnSave"));
        EXPECT_EQ(LastMessage(), "记录已保存！");
    });
    Click(Child<QToolButton>(list.get(), "EditButton"));
    EXPECT_TRUE(questions.isEmpty());

    EXPECT_EQ(State("SO-1"), "已发货");
    EXPECT_DOUBLE_EQ(Total("SO-1"), 190);
    EXPECT_EQ(Lines("SO-1"), (QStringList{"扫描仪 3 150", "打印纸 4 40"}));
    // The list was read again, and the order confirmation prints the current lines.
    EXPECT_EQ(ListedCell(0, "OrderState"), "已发货");
    EXPECT_EQ(ListedCell(0, "htMoney"), "190.00");
    const print::TOrderPrintData printed = print::LoadOrderPrint(id);
    EXPECT_EQ(printed.orderState, "已发货");
    EXPECT_DOUBLE_EQ(printed.total, 190);
    ASSERT_EQ(printed.lines.size(), 2);
    EXPECT_DOUBLE_EQ(printed.lines[0].qty, 3);
    EXPECT_EQ(printed.lines[1].product, "打印纸");
    // The customer's timeline names the order with its new total.
    QStringList orderEvents;
    for (const TTimelineEvent& event : CustomerTimeline(huaxin, CurrentUser))
        if (event.kind == "订单")
            orderEvents << event.content;
    ASSERT_EQ(orderEvents.size(), 1);
    EXPECT_TRUE(orderEvents[0].contains("190")) << orderEvents[0].toStdString();
}

TEST_F(OrderChangeTest, TheEditButtonWithoutARowNamesWhatIsMissing)
{
    ShowList();
    Click(Child<QToolButton>(list.get(), "EditButton"));   // an editor opened here would fail the test
    EXPECT_EQ(LastMessage(), "请先选择要修改的订单！");
}

// What the role, the paid amount and the answers make of a change of the lines; the state changes
// in every case that is stored.
TEST_F(OrderChangeTest, LinesOfAPaidOrderNeedTheRightAndAnAnswerAndATotalBelowThePaidAmountIsAsked)
{
    enum class Who { Admin, Salesperson, Clerk };
    enum class Ends { Saved, Declined, Refused };
    struct Case {
        const char* name;
        double paid;
        Who who;
        double newQty;   // of the one line (50 each); the old quantity is 2
        std::vector<bool> answers;   // to the questions in the order they come
        Ends ends;
        std::vector<QString> asked;
    };
    const QString paidLines50 = "此订单已回款50元，是否仍要修改产品明细？";
    const QString paidLines120 = "此订单已回款120元，是否仍要修改产品明细？";
    const QString below = "修改后的总金额50低于已付金额120，是否继续？";
    const Case cases[] = {
        {"unpaid, any role", 0, Who::Clerk, 3, {}, Ends::Saved, {}},
        {"unpaid, lower total", 0, Who::Clerk, 1, {}, Ends::Saved, {}},
        {"paid, role without 订单管理", 50, Who::Clerk, 3, {}, Ends::Refused, {}},
        {"paid, state only, role without 订单管理", 50, Who::Clerk, 2, {}, Ends::Saved, {}},
        {"paid, salesperson declines", 50, Who::Salesperson, 3, {false}, Ends::Declined, {paidLines50}},
        {"paid, salesperson agrees", 50, Who::Salesperson, 3, {true}, Ends::Saved, {paidLines50}},
        {"paid, total below paid declined", 120, Who::Admin, 1, {true, false}, Ends::Declined, {paidLines120, below}},
        {"paid, total below paid agreed", 120, Who::Admin, 1, {true, true}, Ends::Saved, {paidLines120, below}},
    };
    const int clerk = AddClerk();
    const int salesperson = AddUser("zhang", "张三", "pw", 1);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString number = QStringLiteral("SO-%1").arg(++n);
        // The user's own order of his own customer (on the server a salesperson sees no other).
        const int user = c.who == Who::Admin ? 1 : c.who == Who::Clerk ? clerk : salesperson;
        const int customer = AddCustomer(QStringLiteral("客户%1").arg(n), QStringLiteral("K-%1").arg(n), user);
        const int id = AddOrder(number, customer, QStringLiteral("客户%1").arg(n), 100, c.paid, user);
        AddLine(number, "扫描仪", 50, 2);
        LoginAs(user);

        std::vector<QString> asked;
        size_t answered = 0;
        const auto answer = [&](const QString& question) {
            asked.push_back(question);
            return answered < c.answers.size() && c.answers[answered++];
        };
        order::TChangeQuestions ask;
        ask.changePaidLines = [&](double paid) { return answer(order::PaidLinesQuestion(paid)); };
        ask.totalBelowPaid = [&](double total, double paid) { return answer(order::TotalBelowPaidQuestion(total, paid)); };

        std::optional<order::TChangeOutcome> outcome;
        QString refusal;
        try {
            outcome = order::StoreOrderChange(Load(id), Header("已发货"), {Line("扫描仪", 50, c.newQty)}, ask);
        } catch (const DbError& e) {
            refusal = e.Sentence();
        }
        EXPECT_EQ(asked, c.asked);
        const bool saved = c.ends == Ends::Saved;
        if (c.ends == Ends::Refused) {
            EXPECT_EQ(refusal, order::PaidLinesRefusal());
        } else {
            EXPECT_EQ(outcome, saved ? order::TChangeOutcome::Saved : order::TChangeOutcome::Declined) << refusal.toStdString();
        }
        EXPECT_EQ(State(number), saved ? "已发货" : "未发货");
        const double qty = saved ? c.newQty : 2;
        EXPECT_EQ(Lines(number), QStringList{QStringLiteral("扫描仪 %1 %2").arg(qty).arg(50 * qty)});
        EXPECT_DOUBLE_EQ(Total(number), 50 * qty);
        // What was paid is never touched by a change.
        EXPECT_DOUBLE_EQ(Value("select yfMoney from hb_OrderInfo where OrderID=?", {number}).toDouble(), c.paid);
    }
}

// The editor asks inside the save: the total below the paid amount names both amounts; declined,
// the editor stays open with the lines as typed, agreed, it stores and closes.
TEST_F(OrderChangeTest, TheEditorAsksBeforeAPaidOrdersTotalFallsBelowWhatWasPaid)
{
    const int id = AddPlainOrder("SO-1", 4, 120);   // 200, of which 120 paid
    OnModal([&](QDialog* dialog) {
        auto* editor = qobject_cast<TOrderForm*>(dialog);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(Child<QLineEdit>(editor, "yfMoney")->text(), "120");
        TypeCell(editor, 1, TOrderForm::ColQty, "1");
        Answer({true, false});
        Click(Child<QPushButton>(editor, "btnSave"));
        EXPECT_EQ(questions, (QStringList{"提示|此订单已回款120元，是否仍要修改产品明细？", "提示|修改后的总金额50低于已付金额120，是否继续？"}));
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->CellText(1, TOrderForm::ColQty), "1");
        EXPECT_DOUBLE_EQ(Total("SO-1"), 200);
        Answer({true, true});
        Click(Child<QPushButton>(editor, "btnSave"));
        EXPECT_EQ(LastMessage(), "记录已保存！");
    });
    TOrderForm form;
    form.EditMode = "edit";
    form.RecordID = id;
    EXPECT_EQ(form.Open(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(Total("SO-1"), 50);
    EXPECT_EQ(Lines("SO-1"), QStringList{"扫描仪 1 50"});
}

// Another user's payment or change between the editor's reading and its save is never overwritten:
// the save is refused with a sentence, and what the other stored stays.
TEST_F(OrderChangeTest, APaymentOrChangeByAnotherConnectionMeanwhileIsAConflict)
{
    struct Case {
        const char* name;
        const char* meanwhile;   // run on the second connection, %1 the order number
        bool gone;
    };
    const Case cases[] = {
        {"a payment", "update hb_OrderInfo set yfMoney=yfMoney+10 where OrderID='%1'", false},
        {"another state", "update hb_OrderInfo set OrderState='已取消' where OrderID='%1'", false},
        {"another line correction", "update hb_OrderDetail set Qty=5,SumMoney=250 where OrderID='%1'", false},
        {"a line added",
         "insert into hb_OrderDetail(OrderID,ProductName,Price,Qty,SumMoney) values('%1','打印纸',10,1,10)", false},
        {"the order deleted", "delete from hb_OrderInfo where OrderID='%1'", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString number = QStringLiteral("SO-%1").arg(++n);
        const int id = AddPlainOrder(number, 2);
        const order::TStoredOrder loaded = Load(id);

        QSqlQuery other(Other());
        ASSERT_TRUE(other.exec(QString::fromUtf8(c.meanwhile).arg(number))) << other.lastError().text().toStdString();
        const QString stateMeanwhile = State(number);
        const QStringList linesMeanwhile = Lines(number);

        try {
            order::StoreOrderChange(loaded, Header("已发货"), {Line("扫描仪", 50, 3)}, {});
            ADD_FAILURE() << "stored over the change meanwhile";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), c.gone ? DbError::Kind::Gone : DbError::Kind::Changed);
            if (!c.gone) {
                EXPECT_EQ(e.Sentence(), "此订单已被其他用户修改或已回款，请重新打开后再保存！");
            }
        }
        EXPECT_EQ(State(number), stateMeanwhile);
        EXPECT_EQ(Lines(number), linesMeanwhile);
    }
}

// A payment stored after a change reads the new total: what is still open is the new total
// less what was paid.
TEST_F(OrderChangeTest, APaymentAfterTheChangeReadsTheNewTotal)
{
    const int id = AddPlainOrder("SO-1", 4);   // 200
    ASSERT_EQ(order::StoreOrderChange(Load(id), Header("已发货"), {Line("扫描仪", 50, 1)}, {}), order::TChangeOutcome::Saved);
    double openAsked = -1;
    const bool stored = TDueForm::StorePayment({"D-1", "SO-1", huaxin, "广州华信科技", "现金", 80.0, "系统管理员", "", "2024-05-20"},
                                               "SO-1", 80, [&](double, double open) {
                                                   openAsked = open;
                                                   return false;
                                               });
    EXPECT_FALSE(stored);
    EXPECT_DOUBLE_EQ(openAsked, 50);
}
}
