#pragma once
// The documents a salesperson hands a customer for an order, headed by the selling company's own
// letterhead (公司信息): the order confirmation (订单确认单) with both parties' signature and seal
// block, and the quotation (报价单) with its date and the date it is valid until.
#include "data/CompanyDetails.h"
#include "files/PrintDocument.h"

#include <QDate>
#include <QList>
#include <QString>

class QWidget;

namespace print {

struct TOrderPrintLine {
    QString product, model, colour, units, memo;
    double qty = 0, price = 0, amount = 0;
};

// What the documents show of an order, read from the database.
struct TOrderPrintData {
    QString orderId, cusName, orderType, payType, orderState;
    QString dealDate;     // 促成日期, yyyy-MM-dd
    QString entered;      // the day the order was entered (Date1), yyyy-MM-dd
    QString userName, deptName;
    QString userPhone;    // the salesperson's numbers (phone, mobile), from his user record
    QString contact, phone, address;   // of the customer's record, when it still exists
    double total = 0, paid = 0;
    QList<TOrderPrintLine> lines;
};

// The order of key id (hb_OrderInfo.ID) and its lines in the order they were stored. Raises DbError
// (Gone when the order no longer exists).
TOrderPrintData LoadOrderPrint(int id);

// The seller's letterhead of a document: his name, his address and numbers, website, tax number,
// bank account, and his logo.
void SetLetterhead(TPrintDocument& document, const company::TCompanyInfo& seller);

// The confirmation: the seller's letterhead, "订单确认单", the order's header, the lines in a ruled
// table with the total, the total in figures and in capitals, 已付 and 未付, the lines' remarks,
// and the signature and seal block of 供方 and 需方, kept on one page with the total. Every page's
// foot names the order and the customer. printed is the date and time of printing.
TPrintDocument OrderConfirmation(const TOrderPrintData& order, const company::TCompanyInfo& seller, const QString& printed);

// The quotation: the seller's letterhead, "报价单", 报价日期 quoted and 有效期至 validUntil, the
// customer, the salesperson with his phone, the lines with the total in figures and capitals, and
// the signature block.
TPrintDocument Quotation(const TOrderPrintData& order, const company::TCompanyInfo& seller, const QDate& quoted,
                         const QDate& validUntil);

// How long a quotation is valid by default, in days.
constexpr int QuotationValidDays = 30;

enum class TOrderDocument { Confirmation, Quotation };

// The print preview of order id's confirmation or quotation (whose 有效期至 can be changed in the
// preview, input ValidUntil). Raises DbError.
void PrintOrder(QWidget* parent, int id, TOrderDocument kind = TOrderDocument::Confirmation);
}
