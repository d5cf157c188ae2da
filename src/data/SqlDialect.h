#pragma once
// The few expressions that depend on the database engine, kept in one place. Every function asks
// the data module which engine the connection uses (the database file or a PostgreSQL server);
// screen code builds its statements from these and never branches on the engine itself.
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlError;

namespace SqlDialect {
// True when the program's connection is to a PostgreSQL server.
bool IsServer();

// "column like ? escape '\'" with the bound pattern from LikeContains: a substring match in
// which %, _ and \ typed by the user match themselves. Letters match without regard to case on
// both engines (the server uses ilike).
QString Like(const QString& column);
QString LikeContains(const QString& text);
// A substring search for text in any of columns of table (the columns as the statement names
// them, without a table alias), matched as Like with LikeContains matches it: the condition and the
// values of its placeholders. On the file a text of three characters or more first takes the
// candidate rows from the table's trigram index (03_indexes_sqlite.sql), where the table has one
// over these columns; on the server the trigram indexes of the columns serve the same condition.
struct Condition {
    QString sql;
    QVariantList params;
};
Condition Contains(const QString& table, const QStringList& columns, const QString& text);
// Month * 100 + day of a date column's date, an integer (0101 to 1231) on both engines; NULL for
// no date and, on the file, for a text that is not an ISO date. The desk's birthday index is
// made on exactly this text.
QString MonthDay(const QString& column);
// The column in a condition that no index should serve: on the file "+column" (SQLite then
// leaves its indexes out of the plan for that condition), on the server, whose planner weighs
// its conditions by their statistics, the column as it is.
QString Unindexed(const QString& column);
// Year and month of a date or date-time column, as 64-bit integers on both engines; NULL for an
// empty date (and, on the file, for a text that is not a date). The statistics' expression
// indexes are made on exactly these texts.
QString Year(const QString& column);
QString Month(const QString& column);
// " limit n": the clause that keeps the first n rows of an ordered query.
QString Limit(int rows);
// A statement that counts the rows of select, a statement that reads them, no further than limit:
// it stops reading at the limit-th row.
QString CountUpTo(const QString& select, qlonglong limit);
// The statement that folds the server's recorded changes of the monthly counts (hb_MonthCount)
// before they are summed; empty on the file, whose triggers keep one row per month.
QString FoldMonthCounts();
// " limit n offset m": rows n from row m on of an ordered query; n < 0 gives every row from m on.
QString Page(qlonglong rows, qlonglong offset);
// sql with its ? marks as the engine is to get them: a mark whose value in params is NULL written
// as NULL in place and its value taken out of params (the server cannot tell the type of a NULL
// parameter, so "? is null" would be refused); numbered, the other marks written $1, $2 ... as the
// server's own protocol numbers them (statements prepared by hand). Marks inside quoted texts and
// names are not values. The one place that reads a statement's text, and only for its marks.
QString WithNullsInPlace(const QString& sql, QVariantList& params, bool numbered = false);
// True when NULL sorts before every value (first in ascending order), as on the file; the server
// sorts it after every value.
bool NullsSortLow();
// The texts joined into one (an absent part counts as the empty text; a date or time part gives
// its ISO text on both engines).
QString Concat(const QStringList& parts);
// The clause that makes an insert return the new row's key (read it with NewKey), empty on the
// file, where the driver reports it.
QString Returning(const QString& key = QStringLiteral("ID"));
// "column=?" for a name compared without regard to case (login names).
QString SameName(const QString& column);
// "column is ?": true when the column holds the bound value, NULL matching NULL (a record compared
// with the values an editor loaded).
QString SameValue(const QString& column);
// The clause after a select inside a transaction that keeps the rows it finds from being deleted
// by others until the commit: " for share" on the server (" for update" when this transaction is
// about to delete them, so that others wait for it); nothing on the file, whose transactions hold
// the write lock from their start.
QString ForShare(bool exclusive = false);
// A value read from a column as a statement binds it again (a page's start, a loaded row compared):
// dates, times and date-times as the ISO texts the program binds on both engines (the server's
// driver would bind a QDateTime with a time zone); anything else as it is.
QVariant Bindable(const QVariant& value);
// Where a screen reads what every user sees beyond his data scope (the customer picker's codes and
// names, the order picker, the payment list): on the server, where each user reads only the rows
// of his scope, the view that exposes just those columns of table (hb_CustomerInfo, hb_OrderInfo,
// hb_Due); on the file the table itself.
QString Everyone(const QString& table);
// The desk's sales top ten from a bound first moment to a bound last one, every user's orders
// summed: UserName, sumMoney, coun, best first. On the server a function that returns only these
// sums.
QString SalesTopTen();
// Writing beside rows of other users (the pickers offer every customer and order, the payment
// list every payment). On the server, where the user's own statements see only his scope, each of
// these is a function of the owner's that does just that step; on the file the plain statement.
// The statement that finds a row and holds it until the commit (ForShare), one value bound.
QString Hold(const QString& table, const QString& column, bool exclusive = false);
// The customer's state and date of the last visit: state, date and customer bound.
QString StampVisit();
// How many rows of table (contacts, visits, orders, payments) belong to a bound customer, the
// user's or not.
QString CountCustomerRows(const QString& table, const QString& column);
// The server's payment and reversal: a payment with the raise of its order's paid amount, bound as
// number, order, customer, customer name, method, amount, payer, remarks, date, user, user name,
// department, department name, today; gives 0 stored, 1 the order is gone, 2 the customer is gone.
// A reversal bound as the payment's key, the user's four values and today; gives false when it was
// reversed already. Empty on the file, where the program writes the rows itself.
QString AddPayment();
QString ReversePayment();
// True when error is a unique index refusing a second row with the same value.
bool IsDuplicate(const QSqlError& error);

// "column in (...)" over a list of keys bound as one value, KeyList(keys): a list of any length is
// one bound text (a JSON array), which the engine's JSON functions turn back into rows.
QString InKeys(const QString& column);
QString KeyList(const QList<qlonglong>& keys);
// What refers to each customer of a key list (KeyList, bound once), every user's rows counted:
// ID, visits, orders, payments, contacts (an import's undo keeps a customer in use). On the server
// a function of the owner's, for the customers of the user's scope.
QString CustomersInUse();
}
