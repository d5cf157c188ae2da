// The order editor: product lines, amounts and total, the checks, storing an order whole, see mode.
#include "SalesFixture.h"

#include "sales/OrderUnit.h"
#include "files/Texts.h"
#include "ui/DateInput.h"

#include <QApplication>
#include <QComboBox>
#include <QTableWidget>
#include <QToolButton>

namespace {
// Fixture for the order editor. SetUp adds one customer and two products. WithEditor queues a body
// to run inside the modal editor, then opens the editor in the mode asked for, so every check runs
// while the dialog is still open. PickTheCustomer chooses the customer through the customer
// button.
class OrderEditorTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // The stored customer's ID; saved orders must carry it as CusId.
        cusId = AddCustomer("广州天河华信科技有限公司", "C-001");
        // A price of 12.5, so a quantity of 3 gives 37.5, a value that reveals any rounding.
        AddProduct("P-1", "扫描仪", "银", "S-200", 12.5);
        AddProduct("P-2", "打印纸", "白", "A4", 10);
    }

    // Runs body on a fresh editor shown in mode; returns what the dialog ended with.
    int WithEditor(const std::function<void(TOrderForm*)>& body, const QString& mode = QStringLiteral("add"),
                   int recordId = 0)
    {
        // The handler has to be queued before Open, since Open does not return until the modal
        // dialog ends.
        OnModal([&](QDialog* dialog) {
            auto* form = qobject_cast<TOrderForm*>(dialog);
            ASSERT_NE(form, nullptr);
            body(form);
        });
        // The editor lives on the stack, and its mode and record are set before Open shows it;
        // "see" with a record ID opens a stored order.
        TOrderForm form;
        form.EditMode = mode;
        form.RecordID = recordId;
        // What the dialog ended with, e.g. QDialog::Accepted after a successful edit.
        return form.Open();
    }

    // The choice of "华信" is queued first, then the "..." button that opens the customer picker is
    // clicked.
    void PickTheCustomer(TOrderForm* form)
    {
        PickCustomer("华信");
        Click(Child<QToolButton>(form, "bsSkinSpeedButton1"));
    }

    // The text of one of the editor's line edits, looked up by object name.
    static QString Text(TOrderForm* form, const char* name) { return Child<QLineEdit>(form, name)->text(); }

    int cusId = 0;
};

// A new editor: the title, a grid of a header row and ten numbered line rows, empty header fields,
// and today as the transaction date.
TEST_F(OrderEditorTest, ShowingPreparesAnEmptyOrderWithNumberedLinesForToday)
{
    WithEditor([&](TOrderForm* form) {
        EXPECT_EQ(form->windowTitle(), "订单信息");
        QTableWidget* grid = Lines(form);
        // Row 0 is the header row, and rows 1 to 10 take lines.
        ASSERT_EQ(grid->rowCount(), 11);
        ASSERT_EQ(grid->columnCount(), 10);
        for (int row = 1; row <= 10; ++row) {
            EXPECT_EQ(form->CellText(row, 0), QString::number(row));
            // The row number column cannot be edited.
            EXPECT_FALSE(grid->item(row, 0)->flags() & Qt::ItemIsEditable);
        }
        EXPECT_EQ(form->CellText(0, 1), "产品名称");
        EXPECT_EQ(form->CellText(0, 8), "提醒日期");
        EXPECT_EQ(Text(form, "OrderID"), "");
        EXPECT_EQ(Text(form, "htMoney"), "");
        EXPECT_EQ(Text(form, "yfMoney"), "0");
        // Today's date, 2024-05-20, is proposed.
        EXPECT_EQ(Child<TDateEdit>(form, "TumoverDate")->date(), QDate(2024, 5, 20));
        auto* source = Child<QComboBox>(form, "OrderType");
        // The source has six entries starting with "----", but none is chosen: its current text is
        // empty.
        EXPECT_EQ(source->currentText(), "");
        EXPECT_EQ(source->itemText(0), "----");
        EXPECT_EQ(source->count(), 6);
        EXPECT_EQ(Child<QComboBox>(form, "PayType")->itemText(1), "现金");
        EXPECT_EQ(Child<QComboBox>(form, "OrderState")->itemText(1), "未发货");
        EXPECT_FALSE(Child<QPushButton>(form, "btnSave")->isHidden());
    });
}

// How choosing a product fills a line, and which committed cells update the amount and the order
// total.
TEST_F(OrderEditorTest, ChoosingAProductFillsTheLineAndLeavingPriceOrQuantityComputesAmountAndTotal)
{
    WithEditor([&](TOrderForm* form) {
        // A product added after the editor opened can still be chosen, so the product list is not
        // fixed when the editor opens.
        AddProduct("P-3", "新到货", "黑", "N-1", 3);   // added while the editor is open
        ChooseProduct(form, 1, "新到货");
        EXPECT_EQ(form->CellText(1, TOrderForm::ColColors), "黑");

        // Choosing another product on the same row replaces its name, colour, model and price.
        ChooseProduct(form, 1, "扫描仪");
        EXPECT_EQ(form->CellText(1, TOrderForm::ColProduct), "扫描仪");
        EXPECT_EQ(form->CellText(1, TOrderForm::ColColors), "银");
        EXPECT_EQ(form->CellText(1, TOrderForm::ColModel), "S-200");
        EXPECT_EQ(form->CellText(1, TOrderForm::ColPrice), "12.5");
        // A choice fills the price only; the amount and the total wait for a quantity.
        EXPECT_EQ(form->CellText(1, TOrderForm::ColQty), "");
        EXPECT_EQ(form->CellText(1, TOrderForm::ColAmount), "");
        EXPECT_EQ(Text(form, "htMoney"), "");

        TypeCell(form, 1, TOrderForm::ColQty, "3");
        // 12.5 x 3 = 37.5, and the total is the only line's amount.
        EXPECT_EQ(form->CellText(1, TOrderForm::ColAmount), "37.5");
        EXPECT_EQ(Text(form, "htMoney"), "37.5");

        EnterLine(form, 2, "打印纸", "2");
        EXPECT_EQ(form->CellText(2, TOrderForm::ColAmount), "20");
        // 37.5 + 2 x 10 = 57.5.
        EXPECT_EQ(Text(form, "htMoney"), "57.5");

        // A changed price counts when its cell is left.
        TypeCell(form, 2, TOrderForm::ColPrice, "0.1");
        // 0.1 x 2 = 0.2, and the total becomes 37.5 + 0.2 = 37.7.
        EXPECT_EQ(form->CellText(2, TOrderForm::ColAmount), "0.2");
        EXPECT_EQ(Text(form, "htMoney"), "37.7");

        // An amount typed by hand waits for the next price or quantity cell to be left.
        TypeCell(form, 2, TOrderForm::ColAmount, "100");
        // Typing an amount does not change the total yet.
        EXPECT_EQ(Text(form, "htMoney"), "37.7");
        // Tab has opened the reminder's date editor; passing on chooses no date.
        auto* dateEditor = qobject_cast<TDateInput*>(OpenEditor(form, 2, TOrderForm::ColWarnDate));
        ASSERT_NE(dateEditor, nullptr);
        QTest::keyClick(dateEditor, Qt::Key_Tab);
        EXPECT_EQ(form->CellText(2, TOrderForm::ColWarnDate), "");
        TypeCell(form, 1, TOrderForm::ColQty, "2");
        EXPECT_EQ(Text(form, "htMoney"), "125");

        // Delete takes a chosen product back.
        Lines(form)->setCurrentCell(1, TOrderForm::ColProduct);
        QTest::keyClick(Lines(form), Qt::Key_Delete);
        EXPECT_EQ(form->CellText(1, TOrderForm::ColProduct), "");
        // Clearing a product raises no message.
        EXPECT_TRUE(messages.isEmpty());
    });
}

// Every way a value is committed counts: Enter (staying in the cell), a click elsewhere, and the
// save itself recomputes before it checks the total.
TEST_F(OrderEditorTest, AQuantityConfirmedWithEnterCountsAtOnceAndTheOrderSaves)
{
    // Commits by Enter, by a click on another input, and by the save, which recomputes every line
    // before it checks and stores the total.
    WithEditor([&](TOrderForm* form) {
        PickTheCustomer(form);
        // The editor must be the active window for key clicks and focus changes to reach it.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        Child<QLineEdit>(form, "OrderID")->setText("SO-ENTER");
        ChooseProduct(form, 1, "扫描仪");
        auto* qty = qobject_cast<QLineEdit*>(OpenEditor(form, 1, TOrderForm::ColQty));
        ASSERT_NE(qty, nullptr);
        QTest::keyClicks(qty, "3");
        QTest::keyClick(qty, Qt::Key_Return);
        // Events are processed so that the commit, which follows the handled key, has taken place
        // before the checks.
        QApplication::processEvents();   // the grid commits an Enter once the key has been handled
        EXPECT_EQ(Lines(form)->currentColumn(), TOrderForm::ColQty) << "Enter stays in the cell";
        EXPECT_EQ(form->CellText(1, TOrderForm::ColAmount), "37.5");
        EXPECT_EQ(Text(form, "htMoney"), "37.5");

        // A quantity typed and left by a click on another input.
        ChooseProduct(form, 2, "打印纸");
        qty = qobject_cast<QLineEdit*>(OpenEditor(form, 2, TOrderForm::ColQty));
        ASSERT_NE(qty, nullptr);
        QTest::keyClicks(qty, "2");
        ASSERT_TRUE(qty->hasFocus());
        QTest::mouseClick(Child<QLineEdit>(form, "OrderID"), Qt::LeftButton);
        // 10 x 2 = 20, and the total is 37.5 + 20 = 57.5.
        EXPECT_EQ(form->CellText(2, TOrderForm::ColAmount), "20");
        EXPECT_EQ(Text(form, "htMoney"), "57.5");

        // A product chosen anew changes the price but not the amount until the save recomputes.
        ChooseProduct(form, 1, "打印纸");
        EXPECT_EQ(Text(form, "htMoney"), "57.5");
        Click(Child<QPushButton>(form, "btnSave"));
    });
    EXPECT_EQ(messages, QStringList{"记录添加成功！"});
    EXPECT_EQ(Value("select htMoney from hb_OrderInfo where OrderID='SO-ENTER'").toDouble(), 50.0);
    EXPECT_EQ(Value("select sum(SumMoney) from hb_OrderDetail where OrderID='SO-ENTER'").toDouble(), 50.0);
}

// Inputs that only the program fills are read-only, look different from editable ones, and are
// skipped by Tab.
TEST_F(OrderEditorTest, InputsOnlyTheProgramFillsLookReadOnlyAndTabPassesOverThem)
{
    WithEditor([&](TOrderForm* form) {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        auto* orderId = Child<QLineEdit>(form, "OrderID");
        // The active Base colour is compared with that of the editable OrderID field.
        auto base = [](QWidget* w) { return w->palette().color(QPalette::Active, QPalette::Base); };
        for (const char* name : {"CusName", "htMoney", "yfMoney"}) {
            auto* edit = Child<QLineEdit>(form, name);
            EXPECT_TRUE(edit->isReadOnly()) << name;
            EXPECT_NE(base(edit), base(orderId)) << name << " looks read-only";
        }
        // From the order source Tab goes to the customer's "..." button, not into the name.
        QWidget* source = Child<QComboBox>(form, "OrderType");
        source->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), "bsSkinSpeedButton1");
        // From the date Tab goes into the lines, past total and paid amount.
        Child<QWidget>(form, "TumoverDate")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), Lines(form));
    });
}

// A cell that is not a number produces a message with its row and leaves the computed values
// alone.
TEST_F(OrderEditorTest, ACellThatIsNotANumberIsNamedAndLeavesAmountAndTotalAsTheyWere)
{
    WithEditor([&](TOrderForm* form) {
        EnterLine(form, 1, "打印纸", "2");
        ASSERT_EQ(Text(form, "htMoney"), "20");
        // "2x" is refused with a message naming row 1, and the earlier 10 x 2 = 20 stays.
        TypeCell(form, 1, TOrderForm::ColQty, "2x");
        EXPECT_EQ(messages, QStringList{"第1行的产品数量不是有效的数字！"});
        EXPECT_EQ(form->CellText(1, TOrderForm::ColAmount), "20");
        EXPECT_EQ(Text(form, "htMoney"), "20");

        TypeCell(form, 1, TOrderForm::ColQty, "1");
        TypeCell(form, 4, TOrderForm::ColAmount, "x");
        messages.clear();
        TypeCell(form, 1, TOrderForm::ColPrice, "5");
        EXPECT_EQ(messages, QStringList{"第4行的合计金额不是有效的数字！"});
        EXPECT_EQ(form->CellText(1, TOrderForm::ColAmount), "5");
        EXPECT_EQ(Text(form, "htMoney"), "10") << "the total keeps its last good value";
        // A bad cell gives a message, not an error.
        EXPECT_TRUE(errors.isEmpty());
    });
}

// A full save: the header and the filled lines are stored, then the form clears everything except
// the customer and the order source, so that the next order of the same customer can be entered.
TEST_F(OrderEditorTest, SavingStoresHeaderAndFilledLinesInRowOrderThenClearsAllButTheCustomer)
{
    WithEditor([&](TOrderForm* form) {
        PickTheCustomer(form);
        EXPECT_EQ(Text(form, "CusName"), "广州天河华信科技有限公司");
        // The form keeps the customer's ID as text.
        EXPECT_EQ(form->CusId, QString::number(cusId));
        Child<QLineEdit>(form, "OrderID")->setText("SO-2024-001");
        Child<QComboBox>(form, "OrderType")->setCurrentText("网站");
        // Index 0 is the "----" entry, and it is stored as it stands.
        Child<QComboBox>(form, "PayType")->setCurrentIndex(0);   // "----" is stored as chosen
        Child<TDateEdit>(form, "TumoverDate")->setDate(QDate(2024, 5, 18));
        // Lines are entered in rows 2 and 5 only; the empty rows 1, 3 and 4 are not stored.
        EnterLine(form, 2, "扫描仪", "3");
        EnterLine(form, 5, "打印纸", "4");
        ChooseWarnDate(form, 5, QDate(2024, 6, 1));
        TypeCell(form, 5, TOrderForm::ColMemo, "加急");
        // 12.5 x 3 + 10 x 4 = 37.5 + 40 = 77.5.
        ASSERT_EQ(Text(form, "htMoney"), "77.5");

        Click(Child<QPushButton>(form, "btnSave"));
        EXPECT_EQ(messages, QStringList{"记录添加成功！"});

        QSqlQuery h = Sql("select OrderID,CusId,CusName,OrderType,PayType,OrderState,TumoverDate,htMoney,yfMoney,"
                          "MoneyState,UserID,UserName,DeptID,DeptName,Date1 from hb_OrderInfo");
        ASSERT_TRUE(h.next());
        EXPECT_EQ(h.value(0).toString(), "SO-2024-001");
        EXPECT_EQ(h.value(1).toInt(), cusId);
        EXPECT_EQ(h.value(2).toString(), "广州天河华信科技有限公司");
        EXPECT_EQ(h.value(3).toString(), "网站");
        EXPECT_EQ(h.value(4).toString(), "----");
        // A state that was never chosen is stored as an empty string.
        EXPECT_EQ(h.value(5).toString(), "");
        EXPECT_EQ(h.value(6).toString(), "2024-05-18");
        EXPECT_EQ(h.value(7).toDouble(), 77.5);
        EXPECT_EQ(h.value(8).toDouble(), 0.0);
        EXPECT_EQ(h.value(9).toInt(), 0);
        // Fields the form does not show are stored by the save: user 1, 系统管理员, department 0, 总公司,
        // and the fixed clock's time as Date1.
        EXPECT_EQ(h.value(10).toInt(), 1);
        EXPECT_EQ(h.value(11).toString(), "系统管理员");
        EXPECT_EQ(h.value(12).toInt(), 0);
        EXPECT_EQ(h.value(13).toString(), "总公司");
        EXPECT_EQ(ui::StoredText(h.value(14)), "2024-05-20 09:30:00");
        EXPECT_FALSE(h.next());

        QSqlQuery l = Sql("select OrderID,ProductName,Colors,cpxh,Price,Qty,Units,SumMoney,WarnDate,Memo1 "
                          "from hb_OrderDetail order by ID");
        ASSERT_TRUE(l.next());
        EXPECT_EQ(l.value(1).toString(), "扫描仪");
        EXPECT_EQ(l.value(7).toDouble(), 37.5);
        // A line without a reminder date stores NULL, not an empty text.
        EXPECT_TRUE(l.value(8).isNull());
        ASSERT_TRUE(l.next());
        EXPECT_EQ(l.value(0).toString(), "SO-2024-001");
        EXPECT_EQ(l.value(1).toString(), "打印纸");
        EXPECT_EQ(l.value(2).toString(), "白");
        EXPECT_EQ(l.value(3).toString(), "A4");
        EXPECT_EQ(l.value(4).toDouble(), 10.0);
        EXPECT_EQ(l.value(5).toDouble(), 4.0);
        EXPECT_EQ(l.value(7).toDouble(), 40.0);
        EXPECT_EQ(l.value(8).toString(), "2024-06-01");
        EXPECT_EQ(l.value(9).toString(), "加急");
        EXPECT_FALSE(l.next());

        // After the save, the total shows "0" rather than empty, as it does in a new editor.
        EXPECT_EQ(Text(form, "OrderID"), "");
        EXPECT_EQ(Text(form, "htMoney"), "0");
        EXPECT_EQ(Text(form, "CusName"), "广州天河华信科技有限公司");
        EXPECT_EQ(Child<QComboBox>(form, "OrderType")->currentText(), "网站");
        for (int row = 1; row <= 10; ++row)
            for (int col = 1; col < 10; ++col)
                EXPECT_EQ(form->CellText(row, col), "") << row << "," << col;
        EXPECT_TRUE(form->isVisible()) << "the dialog stays open for the next order";

        // The next order of the same customer goes in at once.
        Child<QLineEdit>(form, "OrderID")->setText("SO-2024-002");
        EnterLine(form, 1, "打印纸", "1");
        Click(Child<QPushButton>(form, "btnSave"));
        EXPECT_EQ(LastMessage(), "记录添加成功！");
        EXPECT_EQ(Value("select CusId from hb_OrderInfo where OrderID='SO-2024-002'").toInt(), cusId);
        // Two lines from the first order and one from the second.
        EXPECT_EQ(Count("hb_OrderDetail"), 3);
    });
}

// Each check stops the save with its own message, in the order: number, customer, total, then a
// duplicate number; no check writes a row.
TEST_F(OrderEditorTest, ChecksComeInOrderAndWriteNothing)
{
    // An existing order number for the duplicate check.
    AddOrder("SO-DUP", cusId, "广州天河华信科技有限公司", 50, 0);
    WithEditor([&](TOrderForm* form) {
        // Messages are cleared first, so each save returns only its own messages, joined by "|".
        auto save = [&] {
            messages.clear();
            Click(Child<QPushButton>(form, "btnSave"));
            return messages.join("|");
        };
        EXPECT_EQ(save(), "订单编号不能为空！");
        Child<QLineEdit>(form, "OrderID")->setText("SO-NEW");
        EXPECT_EQ(save(), "客户名称不能为空！");
        PickTheCustomer(form);
        EXPECT_EQ(save(), "总金额不能为空或0") << "an empty total";
        ChooseProduct(form, 1, "打印纸");
        // A price of 0 with a quantity of 5 gives a total of 0, which is refused like an empty
        // total.
        TypeCell(form, 1, TOrderForm::ColPrice, "0");
        TypeCell(form, 1, TOrderForm::ColQty, "5");
        ASSERT_EQ(Text(form, "htMoney"), "0");
        EXPECT_EQ(save(), "总金额不能为空或0") << "a total of 0, although a line exists";
        // A price of 2 makes the total 10, so the only check left is the duplicate number.
        TypeCell(form, 1, TOrderForm::ColPrice, "2");
        Child<QLineEdit>(form, "OrderID")->setText("SO-DUP");
        EXPECT_EQ(save(), "此编号已存在！");
    });
    // Only the order added before the editor opened.
    EXPECT_EQ(Count("hb_OrderInfo"), 1);
    EXPECT_EQ(Count("hb_OrderDetail"), 0);
}

// A line that is only half filled, or has a price that is not a number, stops the save with a
// message about that row, and nothing is stored.
TEST_F(OrderEditorTest, ALineThatCannotBeStoredIsNamedAndNothingIsWritten)
{
    struct Case {
        int row;
        int col;
        const char* text;
        const char* message;
    };
    // A hand-typed amount is recomputed from price and quantity before the save checks it; a
    // price that is not a number is named by the recomputation.
    const Case cases[] = {{3, TOrderForm::ColQty, "", "第3行的产品单价、产品数量或合计金额为空或不是数字！"},
                          {3, TOrderForm::ColPrice, "", "第3行的产品单价、产品数量或合计金额为空或不是数字！"},
                          {3, TOrderForm::ColPrice, "abc", "第3行的产品单价不是有效的数字！"}};
    // Every case uses a new editor, and the counts below are checked after it has closed.
    for (const Case& c : cases) {
        messages.clear();
        WithEditor([&](TOrderForm* form) {
            PickTheCustomer(form);
            Child<QLineEdit>(form, "OrderID")->setText("SO-1");
            EnterLine(form, 1, "扫描仪", "2");
            EnterLine(form, 3, "打印纸", "1");
            // Row 3 held 打印纸 x 1, and this empties or spoils one of its cells.
            form->SetCellText(c.row, c.col, c.text);
            messages.clear();   // what the cell's own commit said; the save must say it again
            Click(Child<QPushButton>(form, "btnSave"));
            EXPECT_EQ(messages, QStringList{c.message}) << c.col;
            // A refused save keeps what was typed.
            EXPECT_EQ(Text(form, "OrderID"), "SO-1");
        });
        EXPECT_EQ(Count("hb_OrderInfo"), 0);
        EXPECT_EQ(Count("hb_OrderDetail"), 0);
    }
}

// When storing the header fails, no lines are left behind, the form keeps its input, and a second
// save stores the order once.
TEST_F(OrderEditorTest, AFailingHeaderLeavesNoLineBehindAndASecondSaveStoresTheOrderOnce)
{
    // From here, inserting into hb_OrderInfo fails until StopFailing is called.
    FailOn("insert", "hb_OrderInfo");
    WithEditor([&](TOrderForm* form) {
        PickTheCustomer(form);
        Child<QLineEdit>(form, "OrderID")->setText("SO-1");
        EnterLine(form, 1, "扫描仪", "2");
        EnterLine(form, 2, "打印纸", "1");
        Click(Child<QPushButton>(form, "btnSave"));
        EXPECT_TRUE(messages.isEmpty()) << "no success";
        EXPECT_EQ(errors.size(), 1);
        // The failure is reported as an error beginning with 无法添加记录：, not as a message.
        EXPECT_TRUE(errors.value(0).startsWith("无法添加记录：")) << errors.value(0).toStdString();
        EXPECT_EQ(Count("hb_OrderDetail"), 0);
        EXPECT_EQ(Count("hb_OrderInfo"), 0);
        EXPECT_EQ(Text(form, "OrderID"), "SO-1");
        // The lines stay in the grid so that the same order can be saved again.
        EXPECT_EQ(form->CellText(2, TOrderForm::ColProduct), "打印纸");

        StopFailing("insert", "hb_OrderInfo");
        Click(Child<QPushButton>(form, "btnSave"));
        EXPECT_EQ(LastMessage(), "记录添加成功！");
    });
    // One header and two lines: the failed attempt left nothing that the second save could
    // duplicate.
    EXPECT_EQ(Count("hb_OrderInfo"), 1);
    EXPECT_EQ(Count("hb_OrderDetail"), 2);
}

// See mode loads the stored order with its lines, hides the buttons, blocks editing, and closes on
// Escape without writing anything.
TEST_F(OrderEditorTest, SeeModeShowsTheStoredOrderReadOnlyAndClosesByEscape)
{
    // Paid 300 of 1500, shown as the paid amount.
    const int id = AddOrder("SO-7", cusId, "广州天河华信科技有限公司", 1500, 300);
    AddOrder("SO-8", cusId, "广州天河华信科技有限公司", 9, 0);
    // A line with a reminder date, 2024-07-01, that the grid must show on row 1.
    AddLine("SO-7", "打印纸", 10, 30, "2024-07-01");
    // SO-8's line is stored between SO-7's two lines: only SO-7's lines may appear, in the order
    // they were stored.
    AddLine("SO-8", "其他", 9, 1);
    AddLine("SO-7", "扫描仪", 1200, 1);
    // The check is made inside the dialog, right after the Escape key.
    bool closed = false;
    WithEditor(
        [&](TOrderForm* form) {
            EXPECT_EQ(Text(form, "OrderID"), "SO-7");
            EXPECT_EQ(Text(form, "CusName"), "广州天河华信科技有限公司");
            EXPECT_EQ(Text(form, "htMoney"), "1500");
            EXPECT_EQ(Text(form, "yfMoney"), "300");
            EXPECT_EQ(Child<QComboBox>(form, "OrderType")->currentText(), "网站");
            EXPECT_EQ(Child<TDateEdit>(form, "TumoverDate")->date(), QDate(2024, 5, 1));
            EXPECT_EQ(form->CellText(1, TOrderForm::ColProduct), "打印纸");
            EXPECT_EQ(form->CellText(1, TOrderForm::ColPrice), "10");
            EXPECT_EQ(form->CellText(1, TOrderForm::ColQty), "30");
            EXPECT_EQ(form->CellText(1, TOrderForm::ColAmount), "300");
            EXPECT_EQ(form->CellText(1, TOrderForm::ColWarnDate), "2024-07-01");
            EXPECT_EQ(form->CellText(2, TOrderForm::ColProduct), "扫描仪");
            EXPECT_EQ(form->CellText(2, TOrderForm::ColWarnDate), "");
            // Row 3 stays empty, since SO-7 has two lines.
            EXPECT_EQ(form->CellText(3, TOrderForm::ColProduct), "");
            EXPECT_TRUE(Child<QPushButton>(form, "btnSave")->isHidden());
            EXPECT_TRUE(Child<QPushButton>(form, "btnClose")->isHidden());
            // The grid allows no editing at all.
            EXPECT_EQ(Lines(form)->editTriggers(), QAbstractItemView::NoEditTriggers);
            // Without the save and close buttons, the window's close button and Escape are the
            // ways out.
            EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);
            QTest::keyClick(form, Qt::Key_Escape);
            closed = !form->isVisible();
        },
        "see", id);
    EXPECT_TRUE(closed);
    // Still the two orders added at the start.
    EXPECT_EQ(Count("hb_OrderInfo"), 2);
}
}
