#pragma once
// The order confirmation (订单确认单): an order with its lines as a document to hand the customer.
#include "files/PrintDocument.h"

#include <QList>
#include <QString>

class QWidget;

namespace print {

struct TOrderPrintLine {
    QString product, model, colour, units, memo;
    double qty = 0, price = 0, amount = 0;
};

// What the confirmation shows of an order, read from the database.
struct TOrderPrintData {
    QString orderId, cusName, orderType, payType, orderState;
    QString dealDate;     // 促成日期, yyyy-MM-dd
    QString entered;      // the day the order was entered (Date1), yyyy-MM-dd
    QString userName, deptName;
    QString contact, phone, address;   // of the customer's record, when it still exists
    double total = 0, paid = 0;
    QList<TOrderPrintLine> lines;
};

// The order of key id (hb_OrderInfo.ID) and its lines in the order they were stored. Raises DbError
// (Gone when the order no longer exists).
TOrderPrintData LoadOrderPrint(int id);

// The document: the letterhead, "订单确认单", the order's header, the lines in a ruled table with
// the total, the total in figures and in capitals, 已付 and 未付, the lines' remarks and a place for
// the customer's signature. printed is the date and time of printing.
TPrintDocument OrderConfirmation(const TOrderPrintData& order, const QString& letterhead, const QString& printed);

// The letterhead of every order confirmation: the company line of the main window's status bar.
QString Letterhead();

// The print preview of the confirmation of order id. Raises DbError.
void PrintOrder(QWidget* parent, int id);
}
