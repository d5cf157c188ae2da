#include "sales/OrderChange.h"

#include "data/CurrentUser.h"
#include "data/CustomerCopies.h"
#include "data/DbError.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "files/Money.h"
#include "files/Texts.h"

#include <QSqlQuery>

namespace order {
namespace {
// The line columns as TOrderForm::LineColumns() names them, and which of them hold numbers and
// the date.
const QStringList LineColumnList{"ProductName", "Colors", "cpxh", "Price", "Qty", "Units", "SumMoney", "WarnDate", "Memo1"};
constexpr int PriceAt = 3;
constexpr int QtyAt = 4;
constexpr int AmountAt = 6;
constexpr int WarnDateAt = 7;

// A line as texts that compare equal whatever engine or input gave them: numbers in their shortest
// form, the date as its ISO text, a missing value as the empty text.
QStringList LineTexts(const QVariantList& line)
{
    QStringList texts;
    for (int i = 0; i < LineColumnList.size(); ++i) {
        const QVariant v = line.value(i);
        if (v.isNull() || !v.isValid()) {
            texts << QString();
        } else if (i == PriceAt || i == QtyAt || i == AmountAt) {
            texts << ui::NumberText(v.toDouble());
        } else if (i == WarnDateAt) {
            const QDate date = ui::StoredDate(v);
            texts << (date.isValid() ? ui::DateText(date) : QString());
        } else {
            texts << v.toString();
        }
    }
    return texts;
}

QList<QStringList> LinesTexts(const QList<QVariantList>& lines)
{
    QList<QStringList> all;
    for (const QVariantList& line : lines)
        all << LineTexts(line);
    return all;
}

// The stored lines of the order number, with their keys, in the order they were written.
void ReadLines(const QString& number, QList<qlonglong>& keys, QList<QVariantList>& lines)
{
    QSqlQuery q = dm().Run(QStringLiteral("select ID,%1 from hb_OrderDetail where OrderID=? order by ID")
                               .arg(LineColumnList.join(QLatin1Char(','))),
                           {number});
    while (q.next()) {
        keys << q.value(0).toLongLong();
        QVariantList line;
        for (int i = 0; i < LineColumnList.size(); ++i)
            line << q.value(i + 1);
        lines << line;
    }
}

// A new line as it is stored: its amount from its price and quantity, the reminder date as text.
QVariantList StoredLine(QVariantList line)
{
    while (line.size() < LineColumnList.size())
        line << QVariant();
    if (!line.value(PriceAt).isNull() && !line.value(QtyAt).isNull())
        line[AmountAt] = LineAmount(line.value(PriceAt).toDouble(), line.value(QtyAt).toDouble());
    else if (!line.value(AmountAt).isNull())
        line[AmountAt] = money::Rounded(line.value(AmountAt).toDouble());
    const QDate warn = ui::StoredDate(line.value(WarnDateAt));
    line[WarnDateAt] = warn.isValid() ? QVariant(ui::DateText(warn)) : QVariant(QMetaType::fromType<QString>());
    return line;
}

DbError Conflict(const QString& number)
{
    return DbError(DbError::Kind::Changed, ChangedMeanwhile(), QStringLiteral("hb_OrderInfo OrderID=%1").arg(number));
}

// The header written back over the loaded one (UpdateLoaded), a change meanwhile told in the
// order's own sentence; a hand-over to another user keeps its own.
void UpdateHeader(const TStoredOrder& loaded, const QStringList& columns, const QVariantList& values)
{
    try {
        dm().UpdateLoaded(QStringLiteral("hb_OrderInfo"), columns, values, loaded.header);
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::Changed && e.Sentence() == DbError::SentenceOf(DbError::Kind::Changed))
            throw Conflict(loaded.Number());
        throw;
    }
}
}

double LineAmount(double price, double qty) { return money::Rounded(price * qty); }

qint64 TotalFen(const QList<double>& amounts)
{
    qint64 total = 0;   // in fen: the amounts add up without a binary fraction's drift
    for (double amount : amounts)
        total += money::Fen(amount);
    return total;
}

QString TStoredOrder::Number() const { return header.value(QStringLiteral("OrderID")).toString(); }
double TStoredOrder::Total() const { return header.value(QStringLiteral("htMoney")).toDouble(); }
double TStoredOrder::Paid() const { return header.value(QStringLiteral("yfMoney")).toDouble(); }

std::optional<TStoredOrder> LoadStoredOrder(qlonglong id)
{
    TStoredOrder order;
    try {
        order.header = dm().LoadRow(QStringLiteral("hb_OrderInfo"), id);
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::Gone)
            return std::nullopt;
        throw;
    }
    ReadLines(order.Number(), order.lineKeys, order.lines);
    return order;
}

const QStringList& ChangedHeaderColumns()
{
    static const QStringList columns{"OrderType", "OrderState", "PayType", "TumoverDate"};
    return columns;
}

bool MayChangePaidLines()
{
    if (CurrentUser.isAdministrator())
        return true;
    QSqlQuery q = dm().Run(QStringLiteral("select count(*) from hb_SysPower where RoleName=? and MenuName='OrderLMenu'"),
                           {CurrentUser.RoleName});
    return q.next() && q.value(0).toLongLong() > 0;
}

QString PaidLinesQuestion(double paid)
{
    return QStringLiteral("此订单已回款%1元，是否仍要修改产品明细？").arg(ui::NumberText(paid));
}

QString TotalBelowPaidQuestion(double total, double paid)
{
    return QStringLiteral("修改后的总金额%1低于已付金额%2，是否继续？").arg(ui::NumberText(total), ui::NumberText(paid));
}

QString PaidLinesRefusal() { return QStringLiteral("此订单已回款，只有具有订单管理权限的角色才能修改产品明细！"); }

QString ChangedMeanwhile() { return QStringLiteral("此订单已被其他用户修改或已回款，请重新打开后再保存！"); }

TChangeOutcome StoreOrderChange(const TStoredOrder& loaded, const QVariantList& header, const QList<QVariantList>& lines,
                                const TChangeQuestions& ask)
{
    const QString number = loaded.Number();
    QList<QVariantList> newLines;
    QList<double> amounts;
    for (const QVariantList& line : lines) {
        newLines << StoredLine(line);
        amounts << newLines.last().value(AmountAt).toDouble();
    }

    TTransaction transaction;
    // The order is held first (on the file the transaction's write lock holds it, on the server
    // its row is locked): no payment and no other change can come between the checks below and
    // the writes.
    const std::optional<TOrderMoney> held = HoldOrder(number);
    if (!held)
        throw DbError(DbError::Kind::Gone, QStringLiteral("此订单已被其他用户删除！"), QStringLiteral("hb_OrderInfo OrderID=%1").arg(number));
    // The order must still be what the editor showed: a payment or a change meanwhile would be
    // overwritten unseen.
    if (money::Fen(held->total) != money::Fen(loaded.Total()) || money::Fen(held->paid) != money::Fen(loaded.Paid()))
        throw Conflict(number);
    QStringList columns = ChangedHeaderColumns();
    columns << QStringLiteral("htMoney");
    QVariantList asLoaded;
    for (const QString& column : columns)
        asLoaded << loaded.header.value(column);
    UpdateHeader(loaded, columns, asLoaded);   // writes nothing: only finds the header as loaded
    QList<qlonglong> storedKeys;
    QList<QVariantList> storedLines;
    ReadLines(number, storedKeys, storedLines);
    if (storedKeys != loaded.lineKeys || LinesTexts(storedLines) != LinesTexts(loaded.lines))
        throw Conflict(number);

    const bool linesChanged = LinesTexts(newLines) != LinesTexts(storedLines);
    const qint64 paid = money::Fen(held->paid);
    const qint64 total = linesChanged ? TotalFen(amounts) : money::Fen(held->total);
    if (linesChanged && paid != 0) {
        if (!MayChangePaidLines())
            throw DbError(DbError::Kind::Denied, PaidLinesRefusal(), QStringLiteral("hb_OrderInfo OrderID=%1").arg(number));
        if (!ask.changePaidLines || !ask.changePaidLines(money::Yuan(paid)))
            return TChangeOutcome::Declined;
    }
    if (linesChanged && total < paid) {
        if (!ask.totalBelowPaid || !ask.totalBelowPaid(money::Yuan(total), money::Yuan(paid)))
            return TChangeOutcome::Declined;
        // The server stores a total below the paid amount only when the writer confirmed it in
        // this transaction.
        if (SqlDialect::IsServer())
            dm().Run(QStringLiteral("select set_config('crm.total_below_paid','confirmed',true)"));
    }

    QVariantList values = header.mid(0, ChangedHeaderColumns().size());
    values << money::Yuan(total);
    UpdateHeader(loaded, columns, values);

    if (linesChanged) {
        // Line by line in place, so that a line kept keeps its key; surplus lines go, new ones
        // are added after.
        const QString lineSets = [] {
            QStringList sets;
            for (const QString& column : LineColumnList)
                sets << column + QStringLiteral("=?");
            return sets.join(QLatin1Char(','));
        }();
        const QStringList insertColumns = QStringList{QStringLiteral("OrderID")} + LineColumnList;
        for (int i = 0; i < std::max(newLines.size(), storedLines.size()); ++i) {
            if (i >= newLines.size()) {
                dm().DeleteRow(QStringLiteral("hb_OrderDetail"), storedKeys.at(i));
            } else if (i >= storedLines.size()) {
                dm().InsertRow(QStringLiteral("hb_OrderDetail"), insertColumns, QVariantList{number} + newLines.at(i));
            } else if (LineTexts(newLines.at(i)) != LineTexts(storedLines.at(i))) {
                if (dm().Change(QStringLiteral("update hb_OrderDetail set %1 where ID=?").arg(lineSets),
                                newLines.at(i) + QVariantList{storedKeys.at(i)}) != 1)
                    throw Conflict(number);
            }
        }
    }
    transaction.commit();
    return TChangeOutcome::Saved;
}

}
