#pragma once
// A stored order changed after its first save: its state and other header choices at any time,
// its product lines while nothing is paid (after a payment only by a role with 订单管理 and after a
// question). Needs no window: the questions are handed in.
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace order {

// One line's amount from its price and quantity, to the fen: the amount the editor shows and the
// amount stored, at the first save and at every change.
double LineAmount(double price, double qty);
// The order's total in fen: the sum of its lines' amounts, each to the fen.
qint64 TotalFen(const QList<double>& amounts);

// A stored order as an editor read it: the header row (hb_OrderInfo) and its lines, each line's
// values in the order of TOrderForm::LineColumns() with its key (hb_OrderDetail.ID) beside it.
struct TStoredOrder {
    QSqlRecord header;
    QList<qlonglong> lineKeys;
    QList<QVariantList> lines;

    QString Number() const;
    double Total() const;
    double Paid() const;
};

// The order whose key is id, or nothing when there is no such order (among those the user sees).
std::optional<TStoredOrder> LoadStoredOrder(qlonglong id);

// The header columns a change writes besides the total, in the order StoreOrderChange takes them.
const QStringList& ChangedHeaderColumns();   // OrderType, OrderState, PayType, TumoverDate

// What a change asks, each time inside its transaction with the order held, so that the amounts
// named are the stored ones. A question not given counts as declined.
struct TChangeQuestions {
    // The lines of an order that has received paid are about to change.
    std::function<bool(double paid)> changePaidLines;
    // The new total lies below what was paid.
    std::function<bool(double total, double paid)> totalBelowPaid;
};

enum class TChangeOutcome { Saved, Declined };

// Stores a change of the order loaded: header holds the values of ChangedHeaderColumns(), lines
// the new lines (TOrderForm::LineColumns() order; their amounts are recomputed from price and
// quantity, the total from the amounts). One transaction: the order is held, then found as loaded
// (its total, paid amount and lines; a payment or another change meanwhile is a conflict,
// DbError Changed, and a deleted order DbError Gone), then the lines of a paid order are refused
// (DbError Denied) to a role without 订单管理 and asked about otherwise, a total below the paid
// amount is asked about, and the header and the lines are written together. Declined: nothing
// written. Raises DbError.
TChangeOutcome StoreOrderChange(const TStoredOrder& loaded, const QVariantList& header, const QList<QVariantList>& lines,
                                const TChangeQuestions& ask);

// Whether the logged-in user's role may correct the lines of an order that has been paid: the
// administrator's, or one granted 订单管理. Read from the database, so that a right taken away
// counts at once.
bool MayChangePaidLines();

// The questions the editor asks, and the refusal a role without the right gets.
QString PaidLinesQuestion(double paid);
QString TotalBelowPaidQuestion(double total, double paid);
QString PaidLinesRefusal();
QString ChangedMeanwhile();

}
