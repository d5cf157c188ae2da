/*
 * Builds the SQL fragments, statements and bound values that differ between the database file and
 * the PostgreSQL server. Each one picks its form by asking the calling thread's data module
 * whether a server is in use. Callers put the returned text into their statements and bind values
 * in the order of its ? marks. Some functions belong together: LikeContains goes with Like, and
 * KeyList with InKeys; Bindable prepares any date or time value for binding.
 */
#include "core/SqlDialect.h"

#include <QDateTime>

#include "core/dmUnit.h"

#include <QSqlError>

namespace SqlDialect {
bool IsServer() { return dm().IsServer(); }

QString Like(const QString& column)
{
    // The escape clause is a single backslash in SQL, the same one LikeContains puts before %, _
    // and \. On the server, ilike makes the match ignore case.
    return column + (IsServer() ? QStringLiteral(" ilike ? escape '\\'") : QStringLiteral(" like ? escape '\\'"));
}

QString LikeContains(const QString& text)
{
    QString escaped = text;
    // Backslashes are doubled first, because doing it after the other two would also double the
    // backslashes they add. Example: 50%_a\b becomes %50\%\_a\\b%.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QString Year(const QString& column)
{
    if (IsServer())
        return QStringLiteral("cast(extract(year from %1) as bigint)").arg(column);
    // strftime yields text such as "03", which is cast to a number. QString::arg leaves %Y and %m
    // alone, since only %1 is a numbered mark.
    return QStringLiteral("cast(strftime('%Y',%1) as integer)").arg(column);
}

QString Month(const QString& column)
{
    if (IsServer())
        return QStringLiteral("cast(extract(month from %1) as bigint)").arg(column);
    return QStringLiteral("cast(strftime('%m',%1) as integer)").arg(column);
}

QString Limit(int rows) { return QStringLiteral(" limit %1").arg(rows); }

QString Page(qlonglong rows, qlonglong offset)
{
    // The file needs a limit before an offset (-1: none); the server takes "limit all".
    const QString limit = rows >= 0 ? QString::number(rows) : IsServer() ? QStringLiteral("all") : QStringLiteral("-1");
    return QStringLiteral(" limit %1 offset %2").arg(limit).arg(offset);
}

// On the file, NULLs come before other values in ascending order; on PostgreSQL they come after
// them.
bool NullsSortLow() { return !IsServer(); }

QString Concat(const QStringList& parts)
{
    // On the server a part may be a date or time column: its text is the ISO form (the driver
    // sets DateStyle ISO), as the file stores it.
    const QString part = IsServer() ? QStringLiteral("coalesce(cast(%1 as text),'')") : QStringLiteral("coalesce(%1,'')");
    QStringList texts;
    for (const QString& p : parts)
        texts << part.arg(p);
    return texts.join(QStringLiteral(" || "));
}

// On the file the text is empty, so the insert is left as it is.
QString Returning(const QString& key) { return IsServer() ? QStringLiteral(" returning ") + key : QString(); }

QString SameName(const QString& column)
{
    // On the file the column itself compares without regard to case (NOCASE); on the server an
    // index on lower(column) serves this expression.
    if (IsServer())
        return QStringLiteral("lower(%1)=lower(?)").arg(column);
    return column + QStringLiteral("=?");
}

QString SameValue(const QString& column)
{
    // Both forms treat two NULLs as equal, where = would yield NULL.
    return column + (IsServer() ? QStringLiteral(" is not distinct from ?") : QStringLiteral(" is ?"));
}

QString ForShare(bool exclusive)
{
    // Row locks exist only on the server; on the file the clause is empty.
    if (!IsServer())
        return {};
    return exclusive ? QStringLiteral(" for update") : QStringLiteral(" for share");
}

QVariant Bindable(const QVariant& value)
{
    // A null value is returned as it is, keeping its type. Dates and times become text in the
    // forms yyyy-MM-dd, HH:mm:ss and yyyy-MM-dd HH:mm:ss.
    if (value.isNull())
        return value;
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return value;
    }
}

bool IsDuplicate(const QSqlError& error)
{
    // PostgreSQL's unique_violation; SQLite's extended SQLITE_CONSTRAINT_UNIQUE (2067) or its text.
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("23505") || code == QLatin1String("2067") || code == QLatin1String("1555") ||
           error.databaseText().contains(QLatin1String("UNIQUE constraint failed"));
}

QString InKeys(const QString& column)
{
    // The whole key list is one bound value, the JSON text from KeyList, so the statement keeps a
    // single ? mark however many keys there are. The server casts each text element to bigint.
    if (IsServer())
        return column + QStringLiteral(" in (select cast(value as bigint) from json_array_elements_text(cast(? as json)))");
    return column + QStringLiteral(" in (select value from json_each(?))");
}

QString KeyList(const QList<qlonglong>& keys)
{
    // Example: keys 3 and 5 give [3,5]; no keys give [], which InKeys matches to no row.
    QStringList texts;
    texts.reserve(keys.size());
    for (const qlonglong key : keys)
        texts << QString::number(key);
    return QLatin1Char('[') + texts.join(QLatin1Char(',')) + QLatin1Char(']');
}
}

QString SqlDialect::Everyone(const QString& table)
{
    if (!IsServer())
        return table;
    // Another relation is named only on the server and only for these three tables, compared
    // without regard to case. Any other table comes back unchanged.
    if (table.compare(QLatin1String("hb_CustomerInfo"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("crm_customer_pick");
    if (table.compare(QLatin1String("hb_OrderInfo"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("crm_order_pick");
    if (table.compare(QLatin1String("hb_Due"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("crm_due_list");
    return table;
}

QString SqlDialect::SalesTopTen()
{
    // Both forms take two bound values, the first and last turnover dates.
    if (IsServer())
        return QStringLiteral("select UserName,sumMoney,coun from crm_sales_top(?,?)");
    // Ties in sumMoney are ordered by UserID, so the ten rows kept by Limit are the same on each
    // run.
    return QStringLiteral("select UserName,sum(htMoney) as sumMoney,count(*) as coun from hb_OrderInfo"
                          " where TumoverDate>=? and TumoverDate<=? group by UserID,UserName order by sumMoney desc,UserID") +
           Limit(10);
}
