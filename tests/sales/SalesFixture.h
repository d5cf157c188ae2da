/*
 * Gives the sales tests a base fixture on top of TCrmTest: SetUp fixes the clock and logs in as
 * admin. The Add* helpers write rows straight into the tables with SQL and, except AddLine, return
 * the new row ID, so tests never depend on the screens to create their data. FailOn and
 * StopFailing add and drop a named refusal on one kind of statement for a table. The static
 * helpers drive the order editor's line grid through the cell editors a user would open, and
 * PickCustomer and PickOrder only queue dialog handlers through OnModal, so they must be called
 * before the click that opens the picker.
 */
#pragma once
// Shared ground of the sales tests: rows inserted directly, a fixed clock, and the drivers of the
// grids and pickers.
#include "TestSupport.h"

#include "data/Clock.h"
#include "ui/QueryModel.h"
#include "customers/getCustomerUnit.h"
#include "sales/OrderUnit.h"
#include "sales/getOrderUnit.h"
#include "ui/DateInput.h"

#include <QComboBox>
#include <QTableWidget>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

class SalesTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        // Fixes Clock at 2024-05-20 09:30:00, so any time a screen reads from Clock is the same in
        // every run.
        Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(9, 30, 0)));
        LoginAsAdmin();
    }

    // CusName is the first two characters of customer, e.g. "深圳前海明达贸易有限公司" gives "深圳"; the new
    // row's ID is returned.
    int AddCustomer(const QString& customer, const QString& code = QString(), int userId = 1)
    {
        return Sql(QStringLiteral("insert into hb_CustomerInfo(CusCode,Customer,CusName,UserID) values(?,?,?,?)"),
                   {code, customer, customer.left(2), userId})
            .lastInsertId()
            .toInt();
    }

    // Type1 is always empty and BuyPrice 0; units default to "台".
    int AddProduct(const QString& code, const QString& name, const QString& colors, const QString& model, double salePrice,
                   const QString& units = QStringLiteral("台"))
    {
        return Sql(QStringLiteral("insert into hb_ProductInfo(ProductCode,ProductName,Type1,Colors,cpxh,BuyPrice,SalePrice,"
                                  "Units) values(?,?,'',?,?,0,?,?)"),
                   {code, name, colors, model, salePrice, units})
            .lastInsertId()
            .toInt();
    }

    // The order's type, payment, state and deal date are fixed; total goes to htMoney, paid to
    // yfMoney, and MoneyState starts at 0.
    int AddOrder(const QString& orderId, int cusId, const QString& cusName, double total, double paid, int userId = 1,
                 const QString& date1 = QStringLiteral("2024-05-01 10:00:00"))
    {
        return Sql(QStringLiteral("insert into hb_OrderInfo(OrderID,CusId,CusName,OrderType,PayType,OrderState,TumoverDate,"
                                  "htMoney,yfMoney,MoneyState,UserID,UserName,DeptID,DeptName,Date1) "
                                  "values(?,?,?,'网站','现金','未发货','2024-05-01',?,?,0,?,'u',0,'总公司',?)"),
                   {orderId, cusId, cusName, total, paid, userId, date1})
            .lastInsertId()
            .toInt();
    }

    // SumMoney is price times qty, e.g. 1200 × 1 gives 1200; the default warnDate is a null
    // string-typed QVariant, so WarnDate is stored as NULL.
    void AddLine(const QString& orderId, const QString& product, double price, double qty,
                 const QVariant& warnDate = QVariant(QMetaType::fromType<QString>()))
    {
        Sql(QStringLiteral("insert into hb_OrderDetail(OrderID,ProductName,Colors,cpxh,Price,Qty,Units,SumMoney,WarnDate,"
                           "Memo1) values(?,?,'红','X1',?,?,'台',?,?,'')"),
            {orderId, product, price, qty, price * qty, warnDate});
    }

    // isDel defaults to 0, giving a row that is not marked deleted.
    int AddDue(const QString& dueNum, const QString& orderId, int cusId, const QString& cusName, double amount,
               const QString& dueUser, int isDel = 0)
    {
        return Sql(QStringLiteral("insert into hb_Due(DueNum,OrderID,CusID,CusName,Amount,DueDate,DueUser,MethordName,"
                                  "Remarks,UserID,UserName,IsDel) values(?,?,?,?,?,'2024-05-02',?,'现金','',1,'u',?)"),
                   {dueNum, orderId, cusId, cusName, amount, dueUser, isDel})
            .lastInsertId()
            .toInt();
    }

    int Count(const QString& table) { return Value(QStringLiteral("select count(*) from ") + table).toInt(); }

    // A trigger that makes every statement of that kind on table fail, for the all-or-nothing cases.
    void FailOn(const QString& event, const QString& table)
    {
        // The refusal's name is built from event and table, so StopFailing must be called with the
        // same pair to drop it.
        Refuse(QStringLiteral("fail_%1_%2").arg(event, table), event, table, {}, QStringLiteral("refused by test"));
    }
    void StopFailing(const QString& event, const QString& table)
    {
        DropRefusal(QStringLiteral("fail_%1_%2").arg(event, table), table);
    }

    // Driving the order editor's line grid as a user would.
    static QTableWidget* Lines(TOrderForm* form) { return Child<QTableWidget>(form, "OrderInfo"); }

    // Makes the cell current and returns its open editor widget, or nullptr if none could be
    // opened.
    static QWidget* OpenEditor(TOrderForm* form, int row, int col)
    {
        QTableWidget* grid = Lines(form);
        grid->setCurrentCell(row, col);
        auto openEditor = [grid]() -> QWidget* {
            // Item views place their cell editors as direct children of the viewport, so the first
            // visible one is the open editor.
            for (QWidget* w : grid->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (w->isVisible())
                    return w;
            return nullptr;
        };
        // Leaving a cell with Tab already opens the editor of the next one.
        if (QWidget* editor = openEditor())
            return editor;
        // Nothing is open yet, so editing is started on the item explicitly.
        grid->editItem(grid->item(row, col));
        return openEditor();
    }

    // Chooses a product in the drop-down of a line, as a user would.
    static void ChooseProduct(TOrderForm* form, int row, const QString& name)
    {
        auto* box = qobject_cast<QComboBox*>(OpenEditor(form, row, TOrderForm::ColProduct));
        ASSERT_NE(box, nullptr) << "no drop-down in the product column";
        const int index = box->findText(name);
        ASSERT_GE(index, 0) << name.toStdString() << " not offered";
        box->setCurrentIndex(index);
        // setCurrentIndex alone emits currentIndexChanged but not activated, which Qt emits only
        // for user choices, so it is emitted here to imitate one.
        emit box->activated(index);
        // Tab commits the choice and may already open the next cell's editor, which OpenEditor
        // then finds and reuses.
        QTest::keyClick(box, Qt::Key_Tab);
    }

    // Types text into a cell and leaves it with Tab.
    static void TypeCell(TOrderForm* form, int row, int col, const QString& text)
    {
        auto* edit = qobject_cast<QLineEdit*>(OpenEditor(form, row, col));
        ASSERT_NE(edit, nullptr) << "no text editor in column " << col;
        edit->selectAll();
        // With the whole text selected, insert replaces it instead of appending.
        edit->insert(text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }

    // Types the reminder date into its cell's date input and leaves it with Tab.
    static void ChooseWarnDate(TOrderForm* form, int row, const QDate& date)
    {
        auto* editor = qobject_cast<TDateInput*>(OpenEditor(form, row, TOrderForm::ColWarnDate));
        ASSERT_NE(editor, nullptr) << "no date input in the reminder column";
        editor->selectAll();
        // The date is typed as eight digits, e.g. 2024-05-18 becomes "20240518".
        QTest::keyClicks(editor, date.toString(QStringLiteral("yyyyMMdd")));
        QTest::keyClick(editor, Qt::Key_Tab);
    }

    // A complete line: product chosen, quantity typed (the price comes from the product).
    static void EnterLine(TOrderForm* form, int row, const QString& product, const QString& qty)
    {
        ChooseProduct(form, row, product);
        TypeCell(form, row, TOrderForm::ColQty, qty);
    }

    // Queues the customer picker: search for text and choose the first row found.
    void PickCustomer(const QString& text)
    {
        // The handler runs only when the next modal dialog opens; an ASSERT inside it leaves only
        // the handler.
        OnModal([this, text](QDialog* dialog) {
            auto* picker = qobject_cast<TgetCustomerForm*>(dialog);
            ASSERT_NE(picker, nullptr) << "expected the customer picker";
            Child<QLineEdit>(picker, "CusName")->setText(text);
            Click(Child<QPushButton>(picker, "bsSkinButton1"));
            auto* grid = Child<QTableView>(picker, "bsSkinDBGrid1");
            // Fails if the search found nothing; otherwise the double-click on row 0 chooses that
            // customer.
            ASSERT_GT(grid->model()->rowCount(), 0) << "no customer found for " << text.toStdString();
            DoubleClickRow(grid, 0);
        });
    }

    // Queues the order picker: search for text and choose the row of orderId.
    void PickOrder(const QString& text, const QString& orderId, QString* outstandingShown = nullptr)
    {
        // Captures by value because the handler runs after PickOrder returns; outstandingShown
        // must still be valid when the picker opens.
        OnModal([=](QDialog* dialog) {
            auto* picker = qobject_cast<TgetOrderForm*>(dialog);
            ASSERT_NE(picker, nullptr) << "expected the order picker";
            Child<QLineEdit>(picker, "CusName")->setText(text);
            Click(Child<QPushButton>(picker, "bsSkinButton1"));
            auto* grid = Child<QTableView>(picker, "bsSkinDBGrid1");
            QAbstractItemModel* model = grid->model();
            for (int row = 0; row < model->rowCount(); ++row) {
                // Column 2 holds the order ID and column 4 the outstanding amount as shown, e.g.
                // "1,200.00".
                if (model->index(row, 2).data().toString() == orderId) {
                    if (outstandingShown)
                        *outstandingShown = model->index(row, 4).data().toString();
                    // Double-clicks on the order ID cell of the matching row to choose it.
                    DoubleClickRow(grid, row, 2);
                    return;
                }
            }
            // Reached only when no listed row carries orderId.
            ADD_FAILURE() << "order " << orderId.toStdString() << " not listed";
        });
    }
};
