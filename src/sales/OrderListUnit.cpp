/*
 * Lists the logged-in user's orders, newest first, and routes the toolbar, search panel and row
 * double-click to the order editor, the print module and a delete. A search rebuilds FilterText
 * and FilterParams from the chosen column and the typed text, always tied to the user's UserID,
 * then reloads. Add and edit open a TOrderForm in "add" or "edit" mode and reload once Open
 * returns; a view opens it in "see" mode and does not reload. A delete holds the order's header
 * row in a transaction and goes ahead only when no hb_Due row names the order number.
 */
#include "sales/OrderListUnit.h"

#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "data/SqlDialect.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "print/OrderPrint.h"
#include "sales/OrderUnit.h"
#include "ui/FormParts.h"
#include "ui/Dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSqlQuery>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Rows sort by Date1 descending, then by ID descending, so orders with the same Date1 still show
// the newest first.
TListConfig orderListConfig()
{
    TListConfig config;
    config.table = QStringLiteral("hb_OrderInfo");
    config.columns = {{"OrderID", "订单编号"}, {"CusName", "客户名称"},   {"OrderType", "订单来源"},
                      {"PayType", "支付方式"}, {"OrderState", "订单状态"}, {"TumoverDate", "促成日期"},
                      {"htMoney", "总金额"},   {"yfMoney", "已付金额"}};
    config.orderBy = {TOrderTerm::Desc(QStringLiteral("Date1")), TOrderTerm::Desc(QStringLiteral("ID"))};
    config.countFormat = QStringLiteral("共:%1条记录");
    config.countLabelName = QStringLiteral("Label3");
    return config;
}
}

// The search combo starts on the customer name, so a search without a choice matches CusName.
TOrderListForm::TOrderListForm(QWidget* parent)
    : TListScreen(orderListConfig(), parent), TypeName(new QComboBox(this)), TypeText(new QLineEdit(this))
{
    setObjectName(QStringLiteral("OrderListForm"));
    TypeName->setObjectName(QStringLiteral("TypeName"));
    TypeName->addItems({QStringLiteral("客户名称"), QStringLiteral("订单编号")});
    TypeName->setCurrentIndex(0);
    TypeText->setObjectName(QStringLiteral("TypeText"));
    SetSidePanel(ui::SearchPanel(this, TypeName, TypeText));

    QToolButton* add = ui::ToolButton(this, "bsSkinSpeedButton1", QStringLiteral("新增"), QStyle::SP_FileIcon);
    QToolButton* edit = ui::ToolButton(this, "EditButton", QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView);
    QToolButton* find = ui::ToolButton(this, "bsSkinSpeedButton3", QStringLiteral("查找"), QStyle::SP_FileDialogContentsView);
    QToolButton* del = ui::ToolButton(this, "bsSkinSpeedButton4", QStringLiteral("删除"), QStyle::SP_TrashIcon);
    QToolButton* close = ui::ToolButton(this, "bsSkinSpeedButton5", QStringLiteral("关闭"), QStyle::SP_DialogCloseButton);
    // 打印: the selected order as an order confirmation, in the print preview; its menu offers the
    // confirmation and the quotation.
    QToolButton* print = ui::ToolButton(this, "PrintButton", QStringLiteral("打印"), QStyle::SP_FileDialogDetailedView);
    auto* documents = new QMenu(print);
    documents->setObjectName(QStringLiteral("PrintMenu"));
    QAction* confirmation = documents->addAction(QStringLiteral("订单确认单"));
    confirmation->setObjectName(QStringLiteral("PrintConfirmation"));
    QAction* quotation = documents->addAction(QStringLiteral("报价单"));
    quotation->setObjectName(QStringLiteral("PrintQuotation"));
    print->setMenu(documents);
    // With MenuButtonPopup the button's main part emits clicked, which prints the confirmation,
    // and only its arrow opens the menu with both documents.
    print->setPopupMode(QToolButton::MenuButtonPopup);
    connect(confirmation, &QAction::triggered, this, ui::guarded([this] { PrintButtonClick(); }));
    connect(quotation, &QAction::triggered, this, ui::guarded([this] { PrintButtonClick(true); }));
    SetBottomBar(ui::ToolBar(this, {add, edit, find, del, close, print}));

    connect(add, &QToolButton::clicked, this, ui::guarded([this] { AddClick(); }));
    connect(edit, &QToolButton::clicked, this, ui::guarded([this] { EditClick(); }));
    connect(find, &QToolButton::clicked, this, ui::guarded([this] { SearchClick(); }));
    connect(del, &QToolButton::clicked, this, ui::guarded([this] { DeleteClick(); }));
    connect(close, &QToolButton::clicked, this, ui::guarded([this] { CloseClick(); }));
    connect(print, &QToolButton::clicked, this, ui::guarded([this] { PrintButtonClick(); }));
    // Enter in the search field runs the same search as the 查找 button.
    connect(TypeText, &QLineEdit::returnPressed, this, ui::guarded([this] { SearchClick(); }));
}

void TOrderListForm::FormShow()
{
    // The filter is set before the first RefreshList, so the first load already uses it.
    SetOwnRowsFilter();
    RefreshList();
}

void TOrderListForm::AddClick()
{
    TOrderForm editor(this);
    editor.EditMode = QStringLiteral("add");
    editor.Open();
    RefreshList();
}

void TOrderListForm::SearchClick()
{
    // By the order's customer name or its number, as a substring, among the user's own orders.
    const QString column = TypeName->currentText() == QStringLiteral("订单编号") ? QStringLiteral("OrderID") : QStringLiteral("CusName");
    // Any combo text other than 订单编号 searches CusName. The UserID placeholder comes before the
    // condition's own ones, so FilterParams puts the user's ID first: a number search for "A12"
    // gives "UserID=? and " followed by the Contains SQL on OrderID, with the user's ID and then
    // the condition's parameters.
    const SqlDialect::Condition search = SqlDialect::Contains(QStringLiteral("hb_OrderInfo"), {column}, TypeText->text());
    FilterText = QStringLiteral("UserID=? and ") + search.sql;
    FilterParams = QVariantList{CurrentUser.UserID.toLongLong()} + search.params;
    RefreshList();
}

void TOrderListForm::ViewDblClick()
{
    // An empty list or a row without an ID does nothing here, and a viewed order cannot change, so
    // the list is not reloaded.
    if (RowCount() < 1 || SelectedID() == 0)
        return;
    TOrderForm editor(this);
    editor.EditMode = QStringLiteral("see");
    editor.RecordID = SelectedID();
    editor.Open();
}

void TOrderListForm::EditClick()
{
    // Unlike a view, an edit without a selection says so; the reload after Open shows a changed
    // state or total.
    if (RowCount() < 1 || SelectedID() == 0) {
        ui::ShowMessage(QStringLiteral("请先选择要修改的订单！"));
        return;
    }
    TOrderForm editor(this);
    editor.EditMode = QStringLiteral("edit");
    editor.RecordID = SelectedID();
    editor.Open();
    RefreshList();
}

void TOrderListForm::DeleteClick()
{
    if (RowCount() < 1)
        return;
    // The list is reloaded whatever DeleteOrder decided, after a refusal or a failure too.
    if (!ui::AskQuestion(QStringLiteral("是否删除当前记录？")))
        return;
    DeleteOrder();
    RefreshList();
}

void TOrderListForm::DeleteOrder()
{
    const int id = SelectedID();
    if (id == 0)
        return;
    // The number is read from the list before the transaction: payments and lines are matched by
    // number, the header by ID.
    const QString orderId = SelectedValue(QStringLiteral("OrderID")).toString();
    bool paid = false;
    try {
        // The header and its lines go together. The order is held first, so that no payment can
        // be stored for it between the check below and the delete.
        TTransaction transaction;
        dm().HoldRows(QStringLiteral("hb_OrderInfo"), QStringLiteral("ID"), id, DbError::SentenceOf(DbError::Kind::Gone), true);
        // Every payment row counts, reversed ones and reversal rows too, whoever recorded them.
        paid = CountEveryRow(QStringLiteral("hb_Due"), QStringLiteral("OrderID"), orderId) > 0;
        // When a payment exists, neither delete runs and the commit is skipped, so nothing is
        // removed.
        if (!paid) {
            // Lines belong to the order number; they stay while another header still bears it.
            // They go first: on the server a line is seen only while its order is.
            dm().Run(QStringLiteral("delete from hb_OrderDetail where OrderID=? and not exists "
                                    "(select 1 from hb_OrderInfo where OrderID=? and ID<>?)"),
                     {orderId, orderId, id});
            // Example: two headers bear number A1 and the one with ID 5 is deleted; A1's lines
            // stay for the other header and only row 5 of hb_OrderInfo goes.
            dm().DeleteRow(QStringLiteral("hb_OrderInfo"), id);
            transaction.commit();
        }
    } catch (const DbError& e) {
        // A DbError is shown with its reason, and the outcome message below is skipped.
        ui::ShowFailure(QStringLiteral("无法删除记录"), e);
        return;
    }
    ui::ShowMessage(paid ? QStringLiteral("此订单已回款，无法删除！") : QStringLiteral("记录已删除！"));
}

void TOrderListForm::CloseClick() { close(); }

void TOrderListForm::PrintButtonClick(bool quotation)
{
    // quotation defaults to false, so the main button and the confirmation action both print the
    // confirmation; only the quotation action passes true.
    if (RowCount() < 1 || SelectedID() == 0) {
        ui::ShowMessage(QStringLiteral("请先选择要打印的订单！"));
        return;
    }
    print::PrintOrder(this, SelectedID(), quotation ? print::TOrderDocument::Quotation : print::TOrderDocument::Confirmation);
}
