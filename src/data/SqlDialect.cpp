#include "data/SqlDialect.h"

#include "data/SearchKeys.h"

#include <QDateTime>

#include <algorithm>

#include "data/dmUnit.h"

#include <QSqlError>
#include <QSqlQuery>

namespace SqlDialect {
bool IsServer() { return dm().IsServer(); }

QString Like(const QString& column)
{
    return column + (IsServer() ? QStringLiteral(" ilike ? escape '\\'") : QStringLiteral(" like ? escape '\\'"));
}

QString LikeContains(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

namespace {
// The trigram indexes of the file (03_indexes_sqlite.sql): the FTS5 table of each searched
// table, its key and the columns it holds.
struct TSearchIndex {
    QLatin1String table, key;
    QStringList columns;
};

const TSearchIndex* SearchIndex(const QString& table, const QStringList& columns)
{
    static const QList<TSearchIndex> indexes{
        {QLatin1String("hb_CustomerInfo"), QLatin1String("ID"), {"Customer", "CusName", "CusCode"}},
        {QLatin1String("hb_CustomerPerson"), QLatin1String("ID"), {"CusName", "PersonName"}},
        {QLatin1String("hb_VisitInfo"), QLatin1String("ID"), {"CusName"}},
        {QLatin1String("hb_OrderInfo"), QLatin1String("ID"), {"CusName"}},
        {QLatin1String("hb_Due"), QLatin1String("id"), {"CusName"}},
        {QLatin1String("hb_DayWork"), QLatin1String("ID"), {"Title"}},
    };
    for (const TSearchIndex& index : indexes) {
        if (table.compare(index.table, Qt::CaseInsensitive) != 0)
            continue;
        for (const QString& column : columns)
            if (!index.columns.contains(column, Qt::CaseInsensitive))
                return nullptr;
        return &index;
    }
    return nullptr;
}
}

Condition Contains(const QString& table, const QStringList& columns, const QString& text)
{
    Condition c;
    const QString pattern = LikeContains(text);
    QStringList likes;
    for (const QString& column : columns) {
        // A column that is its own search key (an order's or a payment's number) is matched below.
        if (SearchKeys::KeyColumn(table, column).compare(column, Qt::CaseInsensitive) == 0 && !SearchKeys::Folded(text).isEmpty())
            continue;
        likes << Like(column);
        c.params << pattern;
    }
    c.sql = likes.size() == 1 ? likes.first() : QLatin1Char('(') + likes.join(QStringLiteral(" or ")) + QLatin1Char(')');
    // A trigram index finds the rows that hold every three-character piece of the text, letters
    // folded to one case: all rows that "like" matches and perhaps a few more, which the "like"
    // then drops. Shorter texts have no piece to look up and are matched row by row.
    const TSearchIndex* index = IsServer() ? nullptr : SearchIndex(table, columns);
    if (index && text.toUcs4().size() >= 3) {
        const QString search = QString(index->table) + QStringLiteral("Search");
        QString phrase = text;
        phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        c.sql = QStringLiteral("%1 in (select rowid from %2 where %2 match ?) and %3").arg(index->key, search, c.sql);
        c.params.prepend(QStringLiteral("{%1} : \"%2\"").arg(columns.join(QLatin1Char(' ')), phrase));
    }
    // Names are found by their search keys too (pinyin, simplified, half-width, without blanks).
    QStringList keyColumns;
    for (const QString& column : columns)
        if (const QString key = SearchKeys::KeyColumn(table, column); !key.isEmpty() && !keyColumns.contains(key))
            keyColumns << key;
    QStringList alternatives;
    for (const QString& key : keyColumns) {
        const SearchKeys::TKeyMatch match = SearchKeys::KeyContains(table, key, text);
        if (match.sql.isEmpty())
            continue;
        alternatives << QLatin1Char('(') + match.sql + QLatin1Char(')');
        c.params << match.params;
    }
    if (!alternatives.isEmpty())
        c.sql = likes.isEmpty() ? alternatives.join(QStringLiteral(" or "))
                                : QStringLiteral("((%1) or %2)").arg(c.sql, alternatives.join(QStringLiteral(" or ")));
    return c;
}

QString MonthDay(const QString& column)
{
    if (IsServer())
        return QStringLiteral("cast(extract(month from %1) * 100 + extract(day from %1) as integer)").arg(column);
    return QStringLiteral("(CASE WHEN %1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' "
                          "THEN cast(substr(%1, 6, 2) as integer) * 100 + cast(substr(%1, 9, 2) as integer) END)")
        .arg(column);
}

QString Unindexed(const QString& column) { return IsServer() ? column : QLatin1Char('+') + column; }

QString Year(const QString& column)
{
    if (IsServer())
        return QStringLiteral("cast(extract(year from %1) as bigint)").arg(column);
    return QStringLiteral("cast(strftime('%Y',%1) as integer)").arg(column);
}

QString Month(const QString& column)
{
    if (IsServer())
        return QStringLiteral("cast(extract(month from %1) as bigint)").arg(column);
    return QStringLiteral("cast(strftime('%m',%1) as integer)").arg(column);
}

QString Limit(int rows) { return QStringLiteral(" limit %1").arg(rows); }

QString CountUpTo(const QString& select, qlonglong limit)
{
    return QStringLiteral("select count(*) from (") + select + Limit(int(limit)) + QStringLiteral(") t");
}

QString FoldMonthCounts() { return IsServer() ? QStringLiteral("select crm_compact_month_counts()") : QString(); }

QString Page(qlonglong rows, qlonglong offset)
{
    // The file needs a limit before an offset (-1: none); the server takes "limit all".
    const QString limit = rows >= 0 ? QString::number(rows) : IsServer() ? QStringLiteral("all") : QStringLiteral("-1");
    return QStringLiteral(" limit %1 offset %2").arg(limit).arg(offset);
}

bool NullsSortLow() { return !IsServer(); }

QString WithNullsInPlace(const QString& sql, QVariantList& params, bool numbered)
{
    if (!numbered && std::none_of(params.cbegin(), params.cend(), [](const QVariant& v) { return v.isNull(); }))
        return sql;
    QString out;
    out.reserve(sql.size() + 16);
    QVariantList kept;
    QChar quote;
    qsizetype value = 0;
    int number = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            const bool null = value < params.size() && params[value].isNull();
            if (!null && value < params.size())
                kept << params[value];
            ++value;
            if (null)
                out += QStringLiteral("NULL");
            else if (numbered)
                out += QLatin1Char('$') + QString::number(++number);
            else
                out += c;
            continue;
        }
        out += c;
    }
    // Values beyond the marks stay, so that the engine still reports the mismatch.
    for (; value < params.size(); ++value)
        kept << params[value];
    params = kept;
    return out;
}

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
    return column + (IsServer() ? QStringLiteral(" is not distinct from ?") : QStringLiteral(" is ?"));
}

QString ForShare(bool exclusive)
{
    if (!IsServer())
        return {};
    return exclusive ? QStringLiteral(" for update") : QStringLiteral(" for share");
}

QVariant Bindable(const QVariant& value)
{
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
    // On the server the list becomes an array compared with "= any": the comparison of integers
    // is leakproof, so under the row policies it still picks the rows by the column's index
    // instead of checking the policy of every row of the table first.
    if (IsServer())
        return column + QStringLiteral(" = any(cast(translate(?, '[]', '{}') as bigint[]))");
    return column + QStringLiteral(" in (select value from json_each(?))");
}

QString KeyList(const QList<qlonglong>& keys)
{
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
    if (table.compare(QLatin1String("hb_CustomerInfo"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("crm_customer_pick");
    if (table.compare(QLatin1String("hb_OrderInfo"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("crm_order_pick");
    if (table.compare(QLatin1String("hb_Due"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("crm_due_list");
    return table;
}

QString SqlDialect::Hold(const QString& table, const QString& column, bool exclusive)
{
    // A shared hold on a customer may be on another user's customer, which the server's policies
    // hide from the user's own select.
    if (IsServer() && !exclusive && table.compare(QLatin1String("hb_CustomerInfo"), Qt::CaseInsensitive) == 0 &&
        column.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("select 1 where crm_hold_customer(?)");
    return QStringLiteral("select 1 from %1 where %2=?").arg(table, column) + ForShare(exclusive);
}

QString SqlDialect::StampVisit()
{
    if (IsServer())
        return QStringLiteral("select crm_stamp_visit(?,cast(? as date),?)");
    return QStringLiteral("update hb_CustomerInfo set VisState=?,LastVisDate=? where ID=?");
}

QString SqlDialect::CountCustomerRows(const QString& table, const QString& column)
{
    if (IsServer())
        return QStringLiteral("select crm_customer_rows('%1',?)").arg(table);
    return QStringLiteral("select count(1) from %1 where %2=?").arg(table, column);
}

QString SqlDialect::AddPayment()
{
    if (!IsServer())
        return {};
    // The last value says whether the user confirmed an amount above what is open on the order:
    // the server refuses an unconfirmed one, deciding with the order held.
    return QStringLiteral("select crm_add_payment(?,?,?,?,?,?,?,?,cast(? as date),?,?,?,?,cast(? as date),?)");
}

QString SqlDialect::ReversePayment()
{
    if (!IsServer())
        return {};
    return QStringLiteral("select crm_reverse_payment(?,?,?,?,?,cast(? as date))");
}

QString SqlDialect::SalesTopTen()
{
    if (IsServer())
        return QStringLiteral("select UserName,sumMoney,coun from crm_sales_top(?,?)");
    return QStringLiteral("select UserName,sum(htMoney) as sumMoney,count(*) as coun from hb_OrderInfo"
                          " where TumoverDate>=? and TumoverDate<=? group by UserID,UserName order by sumMoney desc,UserID") +
           Limit(10);
}

QString SqlDialect::CustomersInUse()
{
    if (IsServer())
        return QStringLiteral("select CusID, Visits, Orders, Payments, Contacts from crm_customers_in_use(?)");
    return QStringLiteral("select c.ID, (select count(*) from hb_VisitInfo v where v.CusID=c.ID), "
                          "(select count(*) from hb_OrderInfo o where o.CusId=c.ID), "
                          "(select count(*) from hb_Due d where d.CusID=c.ID), "
                          "(select count(*) from hb_CustomerPerson p where p.CusID=c.ID) from hb_CustomerInfo c where ") +
           InKeys(QStringLiteral("c.ID"));
}
