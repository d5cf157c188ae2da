/*
 * Order picker: a search by customer name over every user's orders fills the list, and choosing a
 * row hands that order's number, customer and outstanding amount to the receiver set before the
 * dialog opens.
 */
#include "sales/getOrderUnit.h"

#include "data/SqlDialect.h"
#include <QLineEdit>
#include "ui/Dialogs.h"
#include "ui/QueryModel.h"
#include "files/Texts.h"


TgetOrderForm::TgetOrderForm(QWidget* parent) : TPickerDialog(parent, QStringLiteral("getOrderForm"), 560) {}

bool TgetOrderForm::Pick(QWidget* opener, IOrderReceiver* receiver)
{
    // The picker exists only for this call, and its receiver is set before Open so that a row
    // chosen while the dialog is open reaches it.
    TgetOrderForm picker(opener);
    picker.Receiver = receiver;
    return picker.Open() == QDialog::Accepted;
}

void TgetOrderForm::RefreshList()
{
    // htMoney of the result is what the order still owes; every user's orders are searched and
    // fully paid ones are listed too.
    xxQuery->SetTitles({QStringLiteral("订单编号"), QStringLiteral("客户名称"), QStringLiteral("总金额"),
                        QStringLiteral("促成日期")},
                       2);
    const SqlDialect::Condition search =
        SqlDialect::Contains(QStringLiteral("hb_OrderInfo"), {QStringLiteral("CusName")}, CusName->text());
    xxQuery->Open(TSelect()
                      .Columns({QStringLiteral("ID"), QStringLiteral("CusId"), QStringLiteral("OrderID"), QStringLiteral("CusName")})
                      .Column(QStringLiteral("coalesce(htMoney,0)-coalesce(yfMoney,0)"), QStringLiteral("htMoney"))
                      .Column(QStringLiteral("TumoverDate"))
                      .From(SqlDialect::Everyone(QStringLiteral("hb_OrderInfo")))
                      .Where(search.sql, search.params)
                      .OrderBy({QStringLiteral("ID")})
                      .Key(QStringLiteral("ID")));
    ShowResult(2);
}

void TgetOrderForm::Choose(int row)
{
    // With no receiver a choice is dropped; the outstanding amount is passed as formatted text,
    // not as a number.
    if (Receiver)
        Receiver->ReceiveOrder(xxQuery->FieldValue(row, QStringLiteral("OrderID")).toString(),
                               xxQuery->FieldValue(row, QStringLiteral("CusId")).toString(),
                               xxQuery->FieldValue(row, QStringLiteral("CusName")).toString(),
                               ui::NumberText(xxQuery->FieldValue(row, QStringLiteral("htMoney")).toDouble()));
}
