/*
 * Lists hb_Due payments through TListScreen, configured by dueListConfig, and colours each row by
 * its hidden IsDel state. FormShow clears the filter and SearchClick replaces FilterText and
 * FilterParams before each RefreshList. New payments are added and stored ones viewed through
 * TDueForm. ReverseClick lets only an original payment (state 0) reach ReversePayment.
 * ReversePayment either runs the dialect's server statement or marks, copies and debits in one
 * TTransaction.
 */
#include "sales/DueListUnit.h"

#include "data/Clock.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "sales/DueUnit.h"
#include "ui/FormParts.h"
#include "ui/Dialogs.h"
#include "files/Texts.h"

#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>

namespace {
// The state of a payment, fetched with each row for its colour.
const QString StateField = QStringLiteral("IsDel");

// IsDel is among hiddenFields so that RowForeground can read it from each record although no
// column shows it.
TListConfig dueListConfig()
{
    TListConfig config;
    config.table = QStringLiteral("hb_Due");
    config.key = QStringLiteral("id");
    config.columns = {{"DueNum", "编号"},        {"OrderID", "订单编号"},   {"CusName", "客户名称"},
                      {"Amount", "回款金额"},    {"MethordName", "回款方式"}, {"DueDate", "回款日期"},
                      {"DueUser", "回款人"},     {"Remarks", "备注"}};
    config.hiddenFields = {StateField};
    // Highest id first, so the most recently stored rows lead the list.
    config.orderBy = {TOrderTerm::Desc(QStringLiteral("id"))};
    // The row count fills %1 in the label named Label3: twelve rows read "共:12条记录".
    config.countFormat = QStringLiteral("共:%1条记录");
    config.countLabelName = QStringLiteral("Label3");
    return config;
}
}

TDueListForm::TDueListForm(QWidget* parent)
    : TListScreen(dueListConfig(), parent), TypeName(new QComboBox(this)), TypeText(new QLineEdit(this))
{
    setObjectName(QStringLiteral("DueListForm"));
    TypeName->setObjectName(QStringLiteral("TypeName"));
    TypeName->setEditable(true);
    TypeName->setInsertPolicy(QComboBox::NoInsert);
    // The combo is editable with NoInsert, so typed text that matches none of these three falls to
    // SearchClick's last branch.
    TypeName->addItems({QStringLiteral("客户名称"), QStringLiteral("回款人"), QStringLiteral("编号")});
    TypeName->setCurrentText(QStringLiteral("客户名称"));
    TypeText->setObjectName(QStringLiteral("TypeText"));
    SetSidePanel(ui::SearchPanel(this, TypeName, TypeText));

    QToolButton* add = ui::ToolButton(this, "bsSkinSpeedButton1", QStringLiteral("新增"), QStyle::SP_FileIcon);
    QToolButton* find = ui::ToolButton(this, "bsSkinSpeedButton2", QStringLiteral("查找"), QStyle::SP_FileDialogContentsView);
    QToolButton* reverse = ui::ToolButton(this, "bsSkinSpeedButton3", QStringLiteral("冲账"), QStyle::SP_BrowserReload);
    QToolButton* close = ui::ToolButton(this, "bsSkinSpeedButton4", QStringLiteral("关闭"), QStyle::SP_DialogCloseButton);
    SetBottomBar(ui::ToolBar(this, {add, find, reverse, close}));

    // Every cell of a row in the colour of its state: reversal rows red, reversed payments navy.
    Model()->RowForeground = [](const QSqlRecord& row) -> QVariant {
        const QString state = row.value(StateField).toString();
        if (state == QLatin1String("-1"))
            return QColor(Qt::red);
        if (state == QLatin1String("1"))
            return QColor(0, 0, 128);
        return QColor(Qt::black);
    };

    connect(add, &QToolButton::clicked, this, ui::guarded([this] { AddClick(); }));
    connect(find, &QToolButton::clicked, this, ui::guarded([this] { SearchClick(); }));
    connect(reverse, &QToolButton::clicked, this, ui::guarded([this] { ReverseClick(); }));
    connect(close, &QToolButton::clicked, this, ui::guarded([this] { CloseClick(); }));
    connect(TypeText, &QLineEdit::returnPressed, this, ui::guarded([this] { SearchClick(); }));
}

void TDueListForm::FormShow()
{
    // Every user's payments: on the server through the view that shows them beyond his scope.
    config.table = SqlDialect::Everyone(QStringLiteral("hb_Due"));
    // "1=1" matches every row, so a search left from before is dropped each time the form is
    // shown.
    FilterText = QStringLiteral("1=1");
    FilterParams.clear();
    RefreshList();
}

void TDueListForm::AddClick()
{
    // A fresh editor in add mode; the list is refreshed after Open returns so that payments saved
    // there appear.
    TDueForm editor(this);
    editor.EditMode = QStringLiteral("add");
    editor.Open();
    RefreshList();
}

void TDueListForm::SearchClick()
{
    // Customer name and number match by containment through the dialect; the payer, and any other
    // typed kind, must equal DueUser exactly.
    if (TypeName->currentText() == QStringLiteral("客户名称")) {
        const SqlDialect::Condition search =
            SqlDialect::Contains(QStringLiteral("hb_Due"), {QStringLiteral("CusName")}, TypeText->text());
        FilterText = search.sql;
        FilterParams = search.params;
    } else if (TypeName->currentText() == QStringLiteral("编号")) {
        const SqlDialect::Condition search =
            SqlDialect::Contains(QStringLiteral("hb_Due"), {QStringLiteral("DueNum")}, TypeText->text());
        FilterText = search.sql;
        FilterParams = search.params;
    } else {
        FilterText = QStringLiteral("DueUser=?");
        FilterParams = {TypeText->text()};
    }
    RefreshList();
}

void TDueListForm::ViewDblClick()
{
    // Nothing opens on an empty list or when no row is selected (SelectedID gives 0).
    if (RowCount() < 1 || SelectedID() == 0)
        return;
    TDueForm editor(this);
    editor.EditMode = QStringLiteral("see");
    editor.RecordID = SelectedID();
    editor.Open();
}

void TDueListForm::ReverseClick()
{
    // An empty list returns before the question is asked.
    if (RowCount() < 1)
        return;
    if (!ui::AskQuestion(QStringLiteral("您真的要将当前记录红冲吗？")))
        return;
    // Only an original payment can be reversed: a reversal row (-1) or an already reversed one (1)
    // is refused after the question.
    if (SelectedValue(StateField).toString() != QLatin1String("0")) {
        ui::ShowMessage(QStringLiteral("此条记录不是原始单据，无法进行此操作！"));
        return;
    }
    if (!ReversePayment(SelectedID()))   // reversed from another machine meanwhile
        ui::ShowMessage(QStringLiteral("此条记录不是原始单据，无法进行此操作！"));
    // Refreshed in both outcomes, so a row reversed elsewhere shows its new colour.
    RefreshList();
}

bool TDueListForm::ReversePayment(int id)
{
    // The reversal row, the mark on the reversed payment and the order's paid amount falling back
    // by the reversed amount are stored together or not at all. The mark comes first: it takes the
    // payment's row, so of two reversals at the same moment the second finds it marked already,
    // changes nothing and reports false.
    TTransaction transaction;
    if (const QString onServer = SqlDialect::ReversePayment(); !onServer.isEmpty()) {
        // Every user's payments are listed; the server reverses one that is beyond the user's own rows.
        QSqlQuery reversed = dm().Run(onServer, {id, CurrentUser.UserID.toLongLong(), CurrentUser.UserName,
                                                 CurrentUser.DeptID.toLongLong(), CurrentUser.DeptName,
                                                 ui::DateText(Clock::today())});
        // No result row or a false first value means the server changed nothing, and the
        // transaction is not committed.
        if (!reversed.next() || !reversed.value(0).toBool())
            return false;
        return transaction.commit();
    }
    // The mark only matches an unreversed row; 0 rows affected means it was reversed already or is
    // gone.
    if (dm().Run(QStringLiteral("update hb_Due set IsDel=1 where id=? and IsDel=0"), {id}).numRowsAffected() != 1)
        return false;
    // The copy keeps the DueNum and negates Amount with IsDel -1, with the current user as writer
    // and today as Date1: a payment of 500 gets a row of -500.
    dm().Run(QStringLiteral("insert into hb_Due(DueNum,OrderID,CusID,CusName,Amount,DueDate,DueUser,MethordName,Remarks,"
                            "UserID,UserName,DeptID,DeptName,Date1,IsDel) select DueNum,OrderID,CusID,CusName,-Amount,DueDate,"
                            "DueUser,MethordName,Remarks,?,?,?,?,?,-1 from hb_Due where id=?"),
             {CurrentUser.UserID.toLongLong(), CurrentUser.UserName, CurrentUser.DeptID.toLongLong(), CurrentUser.DeptName,
              ui::DateText(Clock::today()), id});
    // The original row still holds the positive amount, so yfMoney of 800 falls to 300 after a 500
    // reversal; a null yfMoney counts as 0, and a payment with an empty OrderID changes no order.
    dm().Run(QStringLiteral("update hb_OrderInfo set yfMoney=coalesce(yfMoney,0)-(select Amount from hb_Due where id=?) "
                            "where OrderID=(select OrderID from hb_Due where id=?) and OrderID<>''"),
             {id, id});
    transaction.commit();
    return true;
}

void TDueListForm::CloseClick() { close(); }
