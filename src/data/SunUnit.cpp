/*
 * Runs the screens' statements on one shared query of the data module and offers small text
 * helpers. runShared prepares and runs a statement on that query, and if the connection was lost
 * it runs it again on a new one; closeShared ends the result so the next caller starts clean.
 * Every runner here calls runShared first and closeShared before it returns a value. The helpers
 * cover splitting text, reversible password encoding on GBK bytes, and the data-scope conditions
 * derived from the user's FindRole.
 */
#include "data/SunUnit.h"

#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "data/SqlDialect.h"
#include "files/Gbk.h"
#include "data/dmUnit.h"
#include "files/Texts.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {
const char* const NotObtained = "未取得值";

// Re-arms the shared query with sql and its values and runs it.
QSqlQuery& runShared(const QString& sql, const QVariantList& params)
{
    QSqlQuery& q = dm().Query();
    q.finish();
    try {
        Tdm::Exec(q, sql, params);
    } catch (const DbError& e) {
        // The retry may delete and recreate the shared query, so the caller gets whatever
        // dm().Query() is now rather than q.
        dm().ReadAgain([&] { Tdm::Exec(dm().Query(), sql, params); }, e);   // on a new connection
        return dm().Query();
    }
    return q;
}

void closeShared()
{
    dm().Query().finish();
}

const unsigned char PasswordTable[8] = {0x3C, 0xE1, 0x07, 0x9D, 0x52, 0xA4, 0x1B, 0xF6};
}

bool ExecSql(const QString& sql, const QVariantList& params)
{
    // Inside a transaction the tolerated failure is undone on its own: PostgreSQL would otherwise
    // refuse every later statement of the transaction.
    const bool savepoint = dm().InTransaction();
    // The savepoint name is fixed, which is enough because ExecSql never nests inside itself.
    try {
        if (savepoint)
            dm().Command(QStringLiteral("savepoint tolerated"));
        runShared(sql, params);
        closeShared();
        if (savepoint)
            dm().Command(QStringLiteral("release savepoint tolerated"));
        return true;
    } catch (const DbError&) {
        // The result must be ended before the savepoint is rolled back, or the open statement
        // would still hold the connection.
        closeShared();
        if (savepoint) {
            // A failure while undoing the savepoint is swallowed: the caller only learns false,
            // the same as for the statement's own failure.
            try {
                dm().Command(QStringLiteral("rollback to savepoint tolerated"));
                dm().Command(QStringLiteral("release savepoint tolerated"));
            } catch (const DbError&) {
            }
        }
        return false;
    }
}

QString GetSqlValue(const QString& sql, const QVariantList& params)
{
    try {
        QSqlQuery& q = runShared(sql, params);
        // Stays "-1" when the statement returns no row at all, which differs from a row holding
        // Null.
        QString value = QStringLiteral("-1");
        if (q.next()) {
            const QVariant v = q.value(0);
            if (v.isNull())
                value = QString::fromUtf8(NotObtained);
            else if (v.typeId() == QMetaType::Double)
                value = ui::NumberText(v.toDouble());
            else
                value = v.toString();
        }
        closeShared();
        return value;
    } catch (const DbError&) {
        return QString::fromUtf8(NotObtained);
    }
}

int GetSqlCount(const QString& sql, const QVariantList& params)
{
    // Sits outside the try, so a failed statement raises DbError instead of being read as zero.
    QSqlQuery& q = runShared(sql, params);
    double number = 0;
    bool ok = false;
    try {
        if (q.next()) {
            const QVariant v = q.value(0);
            if (!v.isNull()) {
                // Text is tried first as a whole number, then as a decimal: "12" gives 12, "2.5"
                // gives 2.5, and "abc" leaves ok false so the result is 0.
                if (v.typeId() == QMetaType::QString) {
                    const QString text = v.toString().trimmed();
                    const qlonglong whole = text.toLongLong(&ok);
                    number = ok ? static_cast<double>(whole) : text.toDouble(&ok);
                } else {
                    number = v.toDouble(&ok);
                }
            }
        }
        // A row that could not be fetched (the connection dropped while reading) is an error,
        // not an answer.
        if (q.lastError().isValid())
            throw DbError(q.lastError());
    } catch (...) {
        closeShared();
        throw;
    }
    closeShared();
    if (!ok || !std::isfinite(number))
        return 0;
    // Under the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(number);   // halves to the even neighbour
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(rounded);
}

qlonglong CountEveryRow(const QString& table, const QString& column, const QVariant& value)
{
    // On the file, table and column are put into the SQL text and only the value is bound; on the
    // server all three are bound as arguments of the function.
    QSqlQuery q = dm().Run(SqlDialect::IsServer()
                               ? QStringLiteral("select crm_guard_count(?,?,cast(? as text))")
                               : QStringLiteral("select count(*) from %1 where %2=?").arg(table, column),
                           SqlDialect::IsServer() ? QVariantList{table, column, value.toString()} : QVariantList{value});
    if (!q.next())
        throw DbError(q.lastError().isValid() ? DbError(q.lastError()) : DbError(QStringLiteral("无法统计 %1 的记录").arg(table)));
    return q.value(0).toLongLong();
}

QStringList GetSqlColumn(const QString& sql, const QVariantList& params)
{
    QStringList values;
    QSqlQuery& q = runShared(sql, params);
    while (q.next())
        values.append(q.value(0).toString());
    closeShared();
    return values;
}

QStringList SplitString(const QString& text, const QString& separator)
{
    QStringList pieces;
    // With an empty separator nothing can be split: non-empty text comes back as one piece, and
    // empty text as no pieces.
    if (separator.isEmpty()) {
        if (!text.isEmpty())
            pieces << text;
        return pieces;
    }
    qsizetype start = 0;
    while (start <= text.size()) {
        const qsizetype at = text.indexOf(separator, start);
        if (at < 0) {
            if (start < text.size())
                pieces << text.mid(start);
            break;
        }
        // Adjacent separators produce at == start and are skipped. For example "a,,b," with ","
        // gives ["a","b"]: start goes 0, 2, 3, 5, and at 5 nothing is left.
        if (at > start)
            pieces << text.mid(start, at - start);
        start = at + separator.size();
    }
    return pieces;
}

QString EncodePassword(const QString& text)
{
    const QByteArray bytes = Gbk::encode(text);
    QString result;
    result.reserve(bytes.size() * 2);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Byte i is combined with table entry i % 8, so the table repeats every eight bytes and
        // each byte becomes two uppercase hex digits.
        const unsigned char b = static_cast<unsigned char>(bytes[i]) ^ PasswordTable[i % 8];
        result += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return result;
}

QString DecodePassword(const QString& text)
{
    QByteArray bytes;
    // An odd trailing character is dropped, because only whole pairs are read.
    const qsizetype pairs = text.size() / 2;
    for (qsizetype k = 0; k < pairs; ++k) {
        bool ok = false;
        const QString pair = text.mid(k * 2, 2);
        const uint value = pair.toUInt(&ok, 16);
        // toUInt would also accept a sign or a space, so those are rejected too; only two hex
        // digits pass.
        if (!ok || pair.startsWith(QLatin1Char('+')) || pair.startsWith(QLatin1Char('-')) || pair.contains(QLatin1Char(' ')))
            throw std::invalid_argument(QStringLiteral("'%1' is not a valid hexadecimal value").arg(pair).toStdString());
        // The same position-based XOR as EncodePassword undoes the encoding.
        bytes.append(static_cast<char>(static_cast<unsigned char>(value) ^ PasswordTable[k % 8]));
    }
    return Gbk::decode(bytes);
}

namespace {
TSqlCondition scope(const TCurrentUser& user, const QString& prefix, const QString& lead)
{
    // "42" is bound as the integer 42; an id that is not a number is bound as text.
    const auto number = [](const QString& digits) {
        bool ok = false;
        const qlonglong id = digits.toLongLong(&ok);
        return ok ? QVariant(id) : QVariant(digits);
    };
    if (user.FindRole == QLatin1String("1"))
        return {lead + prefix + QStringLiteral("DeptID=?"), {number(user.DeptID)}};
    if (user.FindRole == QLatin1String("2"))
        return {lead + prefix + QStringLiteral("UserID=?"), {number(user.UserID)}};
    // Any other role yields an empty condition, which callers read as no restriction.
    return {};
}
}

TSqlCondition DataScopeAnd(const TCurrentUser& user, const QString& prefix)
{
    return scope(user, prefix, QStringLiteral(" and "));
}

TSqlCondition DataScopeCondition(const TCurrentUser& user, const QString& prefix)
{
    return scope(user, prefix, QString());
}
