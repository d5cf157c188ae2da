// Payments: the editor with both pickers, the list with its colours and search, reversals.
#include "SalesFixture.h"

#include "sales/DueListUnit.h"
#include "sales/DueUnit.h"
#include "ui/DateInput.h"

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {
// The fixture adds a clerk, a user with an extra status who must not be offered as payer, and two
// customers. SO-1 has a total of 1000 with 300 paid, so 700 is outstanding; SO-2 owes 80 and
// belongs to the clerk.
class PaymentTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        clerk = AddUser("wang", "王五", "pw", 1, 2);
        AddUser("gone", "赵六", "pw", 1, 1, "离职");
        huaxin = AddCustomer("广州华信科技", "C-1");
        dongfang = AddCustomer("东方电子", "C-2");
        order = AddOrder("SO-1", huaxin, "广州华信科技", 1000, 300);
        AddOrder("SO-2", dongfang, "东方电子", 80, 0, clerk);
    }

    // The modal callback must be registered before Open, because Open blocks until the dialog
    // closes. Mode and record id are set before Open, so the form starts in that state, and Open's
    // result is returned.
    int WithEditor(const std::function<void(TDueForm*)>& body, const QString& mode = QStringLiteral("add"), int recordId = 0)
    {
        OnModal([&](QDialog* dialog) {
            auto* form = qobject_cast<TDueForm*>(dialog);
            ASSERT_NE(form, nullptr);
            body(form);
        });
        TDueForm form;
        form.EditMode = mode;
        form.RecordID = recordId;
        return form.Open();
    }

    static QString Text(QWidget* form, const char* name) { return Child<QLineEdit>(form, name)->text(); }
    static void Set(QWidget* form, const char* name, const QString& text) { Child<QLineEdit>(form, name)->setText(text); }
    // An empty name selects the empty first item, since findText locates it at index 0.
    static void ChoosePayer(QWidget* form, const QString& name)
    {
        auto* box = Child<QComboBox>(form, "DueUser");
        box->setCurrentIndex(box->findText(name));
    }
    static void Save(QWidget* form) { Click(Child<QPushButton>(form, "btnSave")); }
    // Reads the order's stored paid amount, yfMoney.
    double Paid(const QString& orderId)
    {
        return Value("select yfMoney from hb_OrderInfo where OrderID=?", {orderId}).toDouble();
    }

    void ShowList()
    {
        list = std::make_unique<TDueListForm>();
        list->resize(1000, 600);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }
    QTableView* Grid() { return Child<QTableView>(list.get(), "bsSkinDBGrid1"); }
    QString Cell(int row, int col) { return Grid()->model()->index(row, col).data().toString(); }
    // The row colour is read from the foreground role of column 1.
    QColor RowColour(int row) { return Grid()->model()->index(row, 1).data(Qt::ForegroundRole).value<QColor>(); }
    void Press(const char* name) { Click(Child<QToolButton>(list.get(), name)); }
    void TearDown() override
    {
        list.reset();
        SalesTest::TearDown();
    }

    std::unique_ptr<TDueListForm> list;
    int clerk = 0;
    int huaxin = 0;
    int dongfang = 0;
    int order = 0;
};

TEST_F(PaymentTest, ThePickedOrderProposesWhatItStillOwesAndTheSaveRaisesItsPaidAmount)
{
    // The fixed clock drives both the default payment date and the stored entry date.
    Clock::setFixed(QDateTime(QDate(2024, 5, 21), QTime(8, 0)));
    WithEditor([&](TDueForm* form) {
        EXPECT_EQ(form->windowTitle(), "回款记录");
        EXPECT_EQ(Child<TDateEdit>(form, "DueDate")->date(), QDate(2024, 5, 21));
        auto* payers = Child<QComboBox>(form, "DueUser");
        EXPECT_FALSE(payers->isEditable());
        // The payer box is not editable and holds an empty item plus the two serving users; the
        // user with the extra status is left out.
        ASSERT_EQ(payers->count(), 3) << "an empty item, then the serving users";
        EXPECT_EQ(payers->itemText(0), "");
        EXPECT_EQ(payers->findText("赵六"), -1);
        EXPECT_EQ(Child<QComboBox>(form, "MethordName")->itemText(0), "----");

        QString shown;
        // Queues picking SO-1 in the order picker, which the button below opens. The proposed
        // amount is what is still owed, 1000 - 300 = 700: shown as 700.00 in the picker and 700 in
        // the form.
        PickOrder("华信", "SO-1", &shown);
        Click(Child<QToolButton>(form, "bsSkinSpeedButton2"));
        EXPECT_EQ(shown, "700.00");
        EXPECT_EQ(Text(form, "OrderID"), "SO-1");
        EXPECT_EQ(Text(form, "CusName"), "广州华信科技");
        EXPECT_EQ(form->CusID, QString::number(huaxin));
        EXPECT_EQ(Text(form, "Amount"), "700");

        Set(form, "DueNum", "D-001");
        ChoosePayer(form, "王五");
        Child<QComboBox>(form, "MethordName")->setCurrentText("银行转账");
        Child<TDateEdit>(form, "DueDate")->setDate(QDate(2024, 5, 19));
        Child<QPlainTextEdit>(form, "Remarks")->setPlainText("尾款");
        // Saving raises SO-1's paid amount by 700 to 1000 and keeps the editor open for another
        // entry.
        Save(form);
        EXPECT_EQ(messages, QStringList{"记录已保存！"});

        // Ready for the next payment: empty except for the date.
        for (const char* name : {"DueNum", "OrderID", "CusName", "Amount"})
            EXPECT_EQ(Text(form, name), "") << name;
        EXPECT_EQ(Child<QComboBox>(form, "DueUser")->currentText(), "");
        EXPECT_EQ(Child<QComboBox>(form, "MethordName")->currentText(), "");
        EXPECT_EQ(Child<QPlainTextEdit>(form, "Remarks")->toPlainText(), "");
        EXPECT_EQ(Child<TDateEdit>(form, "DueDate")->date(), QDate(2024, 5, 19));
        EXPECT_TRUE(form->isVisible());
    });
    EXPECT_EQ(Paid("SO-1"), 1000.0);
    // Indexes follow this select list, so q.value(14) is DeptName. DueDate holds the chosen
    // 2024-05-19 while Date1 holds the clock's 2024-05-21, and the logged-in user's id 1 and dept
    // 0 are stored.
    QSqlQuery q = Sql("select DueNum,OrderID,CusID,CusName,Amount,DueDate,DueUser,MethordName,Remarks,UserID,UserName,"
                      "DeptID,Date1,IsDel,DeptName from hb_Due");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "D-001");
    EXPECT_EQ(q.value(14).toString(), "总公司");
    EXPECT_EQ(q.value(1).toString(), "SO-1");
    EXPECT_EQ(q.value(2).toInt(), huaxin);
    EXPECT_EQ(q.value(3).toString(), "广州华信科技");
    EXPECT_EQ(q.value(4).toDouble(), 700.0);
    EXPECT_EQ(q.value(5).toString(), "2024-05-19");
    EXPECT_EQ(q.value(6).toString(), "王五");
    EXPECT_EQ(q.value(7).toString(), "银行转账");
    EXPECT_EQ(q.value(8).toString(), "尾款");
    EXPECT_EQ(q.value(9).toInt(), 1);
    EXPECT_EQ(q.value(10).toString(), "系统管理员");
    EXPECT_EQ(q.value(11).toInt(), 0);
    EXPECT_EQ(q.value(12).toString(), "2024-05-21");
    EXPECT_EQ(q.value(13).toInt(), 0);
}

TEST_F(PaymentTest, TheOrderPickerWorksByKeyboardAlone)
{
    // The receiver records each delivered order as order|customer|outstanding.
    struct Receiver : IOrderReceiver {
        QStringList got;
        void ReceiveOrder(const QString& orderId, const QString&, const QString& cusName, const QString& outstanding) override
        {
            got << orderId + "|" + cusName + "|" + outstanding;
        }
    } receiver;
    const int other = AddCustomer("Kappa Ltd", "K-1");
    // SO-K1 owes 100 - 30 = 70 and SO-K2 owes 50.
    AddOrder("SO-K1", other, "Kappa Ltd", 100, 30);
    AddOrder("SO-K2", other, "Kappa Ltd", 50, 0);
    OnModal([&](QDialog* picker) {
        picker->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(picker));
        auto* search = Child<QLineEdit>(picker, "CusName");
        auto* grid = Child<QTableView>(picker, "bsSkinDBGrid1");
        // Lowercase kappa finds Kappa Ltd, so the search ignores case; Enter runs it.
        QTest::keyClicks(search, "kappa");
        QTest::keyClick(search, Qt::Key_Enter);
        ASSERT_EQ(grid->model()->rowCount(), 2);
        // The first Down only moves focus from the search box to the grid. The second Down moves
        // to the next row, and Return picks it, so SO-K2 with 50 outstanding is delivered, without
        // decimals.
        QTest::keyClick(search, Qt::Key_Down);
        ASSERT_TRUE(grid->hasFocus());
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Return);
    });
    // Pick returns true once an order has been delivered.
    EXPECT_TRUE(TgetOrderForm::Pick(nullptr, &receiver));
    EXPECT_EQ(receiver.got, QStringList{"SO-K2|Kappa Ltd|50"});
}

TEST_F(PaymentTest, AnOverpaymentIsAcceptedAndThePickerThenShowsANegativeOutstandingAmount)
{
    WithEditor([&](TDueForm* form) {
        PickOrder("华信", "SO-1");
        Click(Child<QToolButton>(form, "bsSkinSpeedButton2"));
        Set(form, "Amount", "1200");
        Set(form, "DueNum", "D-1");
        ChoosePayer(form, "系统管理员");
        Answer({true});   // asked first, since it is more than is open
        Save(form);
        // 1200 exceeds the 700 outstanding, so the question quotes both numbers; after confirming,
        // the paid amount becomes 300 + 1200 = 1500.
        EXPECT_EQ(questions.value(0), "提示|回款金额1200大于未付金额700，是否继续？");
        EXPECT_EQ(LastMessage(), "记录已保存！");

        QString shown;
        PickOrder("", "SO-1", &shown);   // every user's orders, also fully paid ones
        Click(Child<QToolButton>(form, "bsSkinSpeedButton2"));
        // 1000 - 1500 = -500, shown as -500.00.
        EXPECT_EQ(shown, "-500.00");

        PickOrder("东方", "SO-2", &shown);   // another user's order
        Click(Child<QToolButton>(form, "bsSkinSpeedButton2"));
        EXPECT_EQ(shown, "80.00");
        // Picking another order replaces the customer id with that order's customer.
        EXPECT_EQ(form->CusID, QString::number(dongfang));
    });
    EXPECT_EQ(Paid("SO-1"), 1500.0);
}

TEST_F(PaymentTest, APaymentWithoutOrderIsStoredForThePickedCustomerAndChangesNoOrder)
{
    WithEditor([&](TDueForm* form) {
        PickCustomer("东方");
        // Only the customer picker is used, so the order number stays empty and no order's paid
        // amount changes.
        Click(Child<QToolButton>(form, "bsSkinSpeedButton1"));
        EXPECT_EQ(Text(form, "CusName"), "东方电子");
        EXPECT_EQ(form->CusID, QString::number(dongfang));
        EXPECT_EQ(Text(form, "OrderID"), "");
        Set(form, "DueNum", "D-9");
        Set(form, "Amount", "50");
        ChoosePayer(form, "王五");
        Save(form);
        EXPECT_EQ(LastMessage(), "记录已保存！");
    });
    // The payment is stored with an empty order number and the picked customer's id; the two
    // orders keep 300 and 0 paid.
    EXPECT_EQ(Value("select OrderID from hb_Due").toString(), "");
    EXPECT_EQ(Value("select CusID from hb_Due").toInt(), dongfang);
    EXPECT_EQ(Paid("SO-1"), 300.0);
    EXPECT_EQ(Paid("SO-2"), 0.0);
}

TEST_F(PaymentTest, ChecksRefuseIncompleteDuplicateAndNonNumericPaymentsAndWriteNothing)
{
    AddDue("D-OLD", "SO-1", huaxin, "广州华信科技", 10, "王五", 1);   // a reversed payment keeps its number
    struct Case {
        const char* dueNum;
        bool customer;
        const char* amount;
        const char* payer;
        const char* message;
    };
    // Each case breaks exactly one input, and only that one message may appear. The duplicate case
    // hits D-OLD even though it was reversed.
    const Case cases[] = {
        {"", true, "10", "王五", "单据编号不能为空！"},
        {"D-2", false, "10", "王五", "客户名称不能为空！"},
        {"D-2", true, "", "王五", "回款金额不能为空！"},
        {"D-2", true, "10", "", "回款人不能为空！"},
        {"D-OLD", true, "10", "王五", "此单据编号已存在，无法添加记录！"},
        {"D-2", true, "十元", "王五", "回款金额不是有效的数字！"},
    };
    for (const Case& c : cases) {
        // Messages are cleared for each case, so every case is checked on its own.
        messages.clear();
        WithEditor([&](TDueForm* form) {
            // Without picking an order, the customer stays empty.
            if (c.customer) {
                PickOrder("华信", "SO-1");
                Click(Child<QToolButton>(form, "bsSkinSpeedButton2"));
            }
            Set(form, "DueNum", c.dueNum);
            Set(form, "Amount", c.amount);
            ChoosePayer(form, c.payer);
            Save(form);
            EXPECT_EQ(messages, QStringList{c.message});
            EXPECT_EQ(Text(form, "DueNum"), c.dueNum) << "the inputs stay";
        });
    }
    // Only D-OLD remains, and SO-1 still shows 300 paid.
    EXPECT_EQ(Count("hb_Due"), 1);
    EXPECT_EQ(Paid("SO-1"), 300.0);
}

TEST_F(PaymentTest, WhenTheOrderCannotBeRaisedThePaymentIsNotStoredEither)
{
    // If the order update fails, the payment row must not be stored either, so both succeed or
    // fail together; the inputs, such as the amount of 700, stay in the form.
    FailOn("update", "hb_OrderInfo");
    WithEditor([&](TDueForm* form) {
        PickOrder("华信", "SO-1");
        Click(Child<QToolButton>(form, "bsSkinSpeedButton2"));
        Set(form, "DueNum", "D-1");
        ChoosePayer(form, "王五");
        Save(form);
        EXPECT_TRUE(messages.isEmpty()) << "no success";
        EXPECT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.value(0).startsWith("无法保存记录：")) << errors.value(0).toStdString();
        EXPECT_EQ(Text(form, "Amount"), "700");
    });
    EXPECT_EQ(Count("hb_Due"), 0);
    EXPECT_EQ(Paid("SO-1"), 300.0);
}

TEST_F(PaymentTest, TheListShowsEveryUsersPaymentsNewestFirstColouredByState)
{
    // D-2 was reversed by a -200 row. D-1 is then moved to the clerk, so the administrator's list
    // shows another user's payment.
    AddDue("D-1", "SO-1", huaxin, "广州华信科技", 100, "王五");
    AddDue("D-2", "SO-1", huaxin, "广州华信科技", 200, "王五", 1);
    AddDue("D-2", "SO-1", huaxin, "广州华信科技", -200, "王五", -1);
    Sql("update hb_Due set UserID=? where DueNum='D-1'", {clerk});
    ShowList();
    ASSERT_EQ(Grid()->model()->rowCount(), 3);
    EXPECT_EQ(Child<QLabel>(list.get(), "Label3")->text(), "共:3条记录");
    // Newest first puts the -200 reversal on top, formatted with two decimals, and D-1 last. The
    // reversal row is red, the reversed payment navy (0,0,128) and an ordinary payment black.
    EXPECT_EQ(Cell(0, 4), "-200.00");
    EXPECT_EQ(Cell(2, 1), "D-1");
    EXPECT_EQ(RowColour(0), QColor(Qt::red));
    EXPECT_EQ(RowColour(1), QColor(0, 0, 128));
    EXPECT_EQ(RowColour(2), QColor(Qt::black));
    QStringList titles;
    // Column 0 is hidden, so with it skipped, column 1 holds the number and column 4 the amount.
    for (int col = 0; col < Grid()->model()->columnCount(); ++col)
        if (!Grid()->isColumnHidden(col))
            titles << Grid()->model()->headerData(col, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"编号", "订单编号", "客户名称", "回款金额", "回款方式", "回款日期", "回款人", "备注"}));
}

TEST_F(PaymentTest, SearchByCustomerNameMatchesAPartAndByPayerTheWholeName)
{
    AddDue("D-1", "SO-1", huaxin, "广州华信科技", 100, "王五");
    AddDue("D-2", "", dongfang, "东方电子", 50, "系统管理员");
    ShowList();
    struct Case {
        const char* type;
        const char* text;
        int rows;
    };
    // Customer names match any part and take % literally. The payer must equal the whole name, so
    // a single character finds nothing. Empty customer text lists both payments.
    const Case cases[] = {{"客户名称", "华信", 1}, {"客户名称", "", 2}, {"客户名称", "%", 0},
                          {"回款人", "王五", 1},   {"回款人", "王", 0}, {"回款人", "系统管理员", 1}};
    for (const Case& c : cases) {
        Child<QComboBox>(list.get(), "TypeName")->setCurrentText(c.type);
        Set(list.get(), "TypeText", c.text);
        Press("bsSkinSpeedButton2");
        EXPECT_EQ(Grid()->model()->rowCount(), c.rows) << c.type << " " << c.text;
    }
}

TEST_F(PaymentTest, AReversalAddsANegativeCopyMarksThePaymentAndLowersTheOrdersPaidAmount)
{
    const int due = AddDue("D-5", "SO-1", huaxin, "广州华信科技", 500, "王五");
    // The order's paid amount is set to 800, so reversing the 500 payment should bring it back to
    // 300.
    Sql("update hb_OrderInfo set yfMoney=800 where ID=?", {order});
    // A payment the clerk entered: a salesperson reverses the payments of his own scope.
    Sql("update hb_Due set UserID=?,DeptID=2 where id=?", {clerk, due});
    LoginAs(clerk);
    Clock::setFixed(QDateTime(QDate(2024, 6, 3), QTime(11, 0)));
    ShowList();
    // Declining leaves a single payment row.
    Answer({false});
    Press("bsSkinSpeedButton3");
    EXPECT_EQ(Count("hb_Due"), 1);

    Answer({true});
    Press("bsSkinSpeedButton3");
    EXPECT_EQ(questions.last(), "提示|您真的要将当前记录红冲吗？");
    // A successful reversal shows no message.
    EXPECT_TRUE(messages.isEmpty());
    // The copy keeps the original's number, order, customer, payment date and payer, with the
    // amount negated and IsDel -1. Its Date1 is the clock's day, and its user and department are
    // the reversing clerk's. The original gets IsDel 1, and SO-1 falls from 800 to 300.
    QSqlQuery q = Sql("select DueNum,OrderID,CusID,Amount,DueDate,DueUser,UserID,UserName,Date1,IsDel,DeptID,DeptName "
                      "from hb_Due where id<>?",
                      {due});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "D-5");
    EXPECT_EQ(q.value(1).toString(), "SO-1");
    EXPECT_EQ(q.value(2).toInt(), huaxin);
    EXPECT_EQ(q.value(3).toDouble(), -500.0);
    EXPECT_EQ(q.value(4).toString(), "2024-05-02");
    EXPECT_EQ(q.value(5).toString(), "王五");
    EXPECT_EQ(q.value(6).toInt(), clerk);
    EXPECT_EQ(q.value(7).toString(), "王五");
    EXPECT_EQ(q.value(8).toString(), "2024-06-03");
    EXPECT_EQ(q.value(9).toInt(), -1);
    EXPECT_EQ(q.value(11).toString(),
              Value("select DeptName from hb_SysUser where ID=?", {clerk}).toString());   // the reversing user's
    EXPECT_EQ(q.value(10).toInt(), Value("select DeptID from hb_SysUser where ID=?", {clerk}).toInt());
    EXPECT_EQ(Value("select IsDel from hb_Due where id=?", {due}).toInt(), 1);
    EXPECT_EQ(Paid("SO-1"), 300.0);

    // The list reloads with the -500 copy on top in red and the original in navy.
    ASSERT_EQ(Grid()->model()->rowCount(), 2);
    EXPECT_EQ(Cell(0, 4), "-500.00");
    EXPECT_EQ(RowColour(0), QColor(Qt::red));
    EXPECT_EQ(RowColour(1), QColor(0, 0, 128));

    // Neither the reversal row nor the reversed payment can be reversed again.
    for (int row : {0, 1}) {
        Grid()->selectRow(row);
        messages.clear();
        Answer({true});
        Press("bsSkinSpeedButton3");
        // Both rows are refused with the same message, and no row is added.
        EXPECT_EQ(messages, QStringList{"此条记录不是原始单据，无法进行此操作！"}) << row;
    }
    EXPECT_EQ(Count("hb_Due"), 2);
    EXPECT_EQ(Paid("SO-1"), 300.0);
}

TEST_F(PaymentTest, AFailingReversalLeavesPaymentsAndOrderAsTheyWere)
{
    AddDue("D-5", "SO-1", huaxin, "广州华信科技", 300, "王五");
    // If marking the original fails, no copy is inserted and the order keeps 300 paid.
    FailOn("update", "hb_Due");
    ShowList();
    Answer({true});
    Press("bsSkinSpeedButton3");
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(Count("hb_Due"), 1);
    EXPECT_EQ(Value("select IsDel from hb_Due").toInt(), 0);
    EXPECT_EQ(Paid("SO-1"), 300.0);
}

TEST_F(PaymentTest, AnEmptyListAsksAndOpensNothing)
{
    ShowList();
    // With no rows, neither reversing nor double-clicking row 0 asks or opens anything.
    Press("bsSkinSpeedButton3");
    DoubleClickRow(Grid(), 0);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(PaymentTest, DoubleClickShowsTheStoredPaymentReadOnlyAndEscapeClosesIt)
{
    AddDue("D-1", "SO-1", huaxin, "广州华信科技", 100, "王五");
    AddDue("D-2", "", dongfang, "东方电子", 50.5, "赵六");   // a payer who no longer serves
    ShowList();
    bool closed = false;
    // D-2 was added last and is on top, so row 0 opens it in see mode.
    OnModal([&](QDialog* dialog) {
        auto* form = qobject_cast<TDueForm*>(dialog);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->EditMode, "see");
        EXPECT_EQ(Text(form, "DueNum"), "D-2");
        EXPECT_EQ(Text(form, "CusName"), "东方电子");
        // 50.5 is shown without padding, and the payer who no longer serves leaves the payer box
        // empty.
        EXPECT_EQ(Text(form, "Amount"), "50.5");
        EXPECT_EQ(Child<QComboBox>(form, "MethordName")->currentText(), "现金");
        EXPECT_EQ(Child<QComboBox>(form, "DueUser")->currentText(), "");
        EXPECT_EQ(Child<TDateEdit>(form, "DueDate")->date(), QDate(2024, 5, 2));
        // Save and close buttons are hidden in see mode, which leaves the title-bar close button
        // and Escape for closing.
        EXPECT_TRUE(Child<QPushButton>(form, "btnSave")->isHidden());
        EXPECT_TRUE(Child<QPushButton>(form, "btnClose")->isHidden());
        EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);
        QTest::keyClick(form, Qt::Key_Escape);
        closed = !form->isVisible();
    });
    DoubleClickRow(Grid(), 0);
    EXPECT_TRUE(closed);

    // 新增 opens an editor in add mode and the list refreshes afterwards.
    OnModal([&](QDialog* dialog) {
        auto* form = qobject_cast<TDueForm*>(dialog);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->EditMode, "add");
        // A row added while the editor is open must appear on top once it closes, which shows the
        // list reloads after the editor.
        AddDue("D-3", "", dongfang, "东方电子", 1, "王五");
    });
    Press("bsSkinSpeedButton1");
    EXPECT_EQ(Cell(0, 1), "D-3");
}
}
