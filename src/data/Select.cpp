#include "data/Select.h"

#include "data/SearchKeys.h"

#include "data/SqlDialect.h"

namespace {
// The source of an opaque table: its statement as a table. The line breaks keep a comment at the
// end of the statement from reaching the closing parenthesis.
QString AsTable(const QString& sql) { return QStringLiteral("(\n") + sql + QStringLiteral("\n) q"); }

QString Term(const QString& column, bool descending) { return descending ? column + QStringLiteral(" desc") : column; }
}

TSelect TSelect::Opaque(const QString& sql, const QVariantList& params)
{
    TSelect select;
    select.text = sql;
    select.from = AsTable(sql);
    select.fromParams = params;
    return select;
}

TSelect& TSelect::Column(const QString& expression, const QString& name)
{
    items.append({expression, name});
    return *this;
}

TSelect& TSelect::Columns(const QStringList& expressions)
{
    for (const QString& expression : expressions)
        Column(expression);
    return *this;
}

TSelect& TSelect::From(const QString& source, const QVariantList& params)
{
    from = source;
    fromParams = params;
    return *this;
}

TSelect& TSelect::Where(const QString& condition, const QVariantList& params)
{
    if (!condition.isEmpty())
        conditions.append({condition, params});
    return *this;
}

TSelect& TSelect::OrderBy(const QList<TOrderTerm>& terms)
{
    order << terms;
    return *this;
}

TSelect& TSelect::Key(const QString& column)
{
    key = column;
    return *this;
}

TSelect& TSelect::Limit(int rows)
{
    limit = rows;
    return *this;
}

int TSelect::ItemOf(const QString& column) const
{
    for (int i = 0; i < items.size(); ++i)
        if (items[i].expression.compare(column, Qt::CaseInsensitive) == 0)
            return i;
    for (int i = 0; i < items.size(); ++i)
        if (!items[i].name.isEmpty() && items[i].name.compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TSelect::TPaging TSelect::Paging() const
{
    if (limit)
        return TPaging::Whole;
    if (IsOpaque() || key.isEmpty() || order.isEmpty() || order.last().column.compare(key, Qt::CaseInsensitive) != 0)
        return TPaging::Position;
    for (const TOrderTerm& term : order)
        if (ItemOf(term.column) < 0)
            return TPaging::Position;   // not a column of the rows: its value is not known after a page
    return TPaging::Key;
}

QString TSelect::Render(const QString& extra) const
{
    QStringList list;
    for (const TItem& item : items)
        list << (item.name.isEmpty() ? item.expression : item.expression + QStringLiteral(" as ") + item.name);
    QString sql = QStringLiteral("select ") + (list.isEmpty() ? QStringLiteral("*") : list.join(QLatin1Char(','))) +
                  QStringLiteral(" from ") + from;
    QStringList where;
    for (const TSqlCondition& condition : conditions)
        where << condition.sql;
    if (!extra.isEmpty())
        where << extra;
    // Each piece in parentheses once there are several: an "or" of one stays inside it.
    if (where.size() == 1)
        sql += QStringLiteral(" where ") + where.first();
    else if (where.size() > 1)
        sql += QStringLiteral(" where (") + where.join(QStringLiteral(") and (")) + QLatin1Char(')');
    QStringList terms;
    for (const TOrderTerm& term : order)
        terms << Term(term.column, term.descending);
    if (!terms.isEmpty())
        sql += QStringLiteral(" order by ") + terms.join(QStringLiteral(", "));
    if (limit)
        sql += SqlDialect::Limit(*limit);
    return sql;
}

QVariantList TSelect::Values(const QVariantList& extra) const
{
    QVariantList values = fromParams;
    for (const TSqlCondition& condition : conditions)
        values << condition.params;
    return values << extra;
}

TStatement TSelect::Whole() const
{
    if (IsOpaque())
        return {text, fromParams};
    return {Render({}), Values({})};
}

TStatement TSelect::Count() const
{
    if (limit) {
        const TStatement whole = Whole();
        return {QStringLiteral("select count(*) from ") + AsTable(whole.sql), whole.params};
    }
    TSelect counted = *this;
    counted.text.clear();
    counted.items = {{QStringLiteral("count(*)"), {}}};
    counted.order.clear();
    return {counted.Render({}), Values({})};
}

TStatement TSelect::Page(qlonglong offset, qlonglong rows) const
{
    if (limit)
        return Whole();
    return {Render({}) + SqlDialect::Page(rows, offset), Values({})};
}

std::optional<TStatement> TSelect::PageAfter(const QVariantList& last, qlonglong rows) const
{
    // The row's values as the next statement binds them; a term's value is that of its column.
    struct TKeyTerm {
        QString column;
        bool descending;
        QVariant value;
    };
    QList<TKeyTerm> terms;
    for (const TOrderTerm& term : order) {
        const int item = ItemOf(term.column);
        if (item < 0)
            return std::nullopt;
        terms.append({items.value(item).expression, term.descending, SqlDialect::Bindable(last.value(item))});
    }
    if (terms.isEmpty())
        return std::nullopt;

    // "After the last row" in the ordering: for each term, the rows equal to it on the terms before
    // and after it on this one. NULL sorts as the engine sorts it; the key term is never NULL.
    const bool low = SqlDialect::NullsSortLow();
    QStringList alternatives;
    QVariantList values;
    QStringList equal;
    QVariantList equalValues;
    for (qsizetype i = 0; i < terms.size(); ++i) {
        const TKeyTerm& t = terms[i];
        const QString op = t.descending ? QStringLiteral(" < ?") : QStringLiteral(" > ?");
        QString after;
        QVariantList afterValues;
        if (i == terms.size() - 1) {
            after = t.column + op;
            afterValues << t.value;
        } else if (t.value.isNull()) {
            // NULL first in this direction: every value follows it; NULL last: nothing does.
            if (low != t.descending)
                after = t.column + QStringLiteral(" is not null");
        } else {
            const bool nullsFollow = low == t.descending;
            after = nullsFollow ? QStringLiteral("(%1%2 or %1 is null)").arg(t.column, op) : t.column + op;
            afterValues << t.value;
        }
        if (!after.isEmpty()) {
            alternatives << QLatin1Char('(') + (QStringList(equal) << after).join(QStringLiteral(" and ")) + QLatin1Char(')');
            values << equalValues << afterValues;
        }
        if (t.value.isNull()) {
            equal << t.column + QStringLiteral(" is null");
        } else {
            equal << t.column + QStringLiteral(" = ?");
            equalValues << t.value;
        }
    }
    if (alternatives.isEmpty())
        return std::nullopt;
    QString condition = alternatives.join(QStringLiteral(" or "));
    // The same bound on the first term alone, where it is a plain range: an index on it starts there.
    const TKeyTerm& first = terms.first();
    if (terms.size() > 1 && !first.value.isNull() && low != first.descending) {
        condition = first.column + (first.descending ? QStringLiteral(" <= ?") : QStringLiteral(" >= ?")) +
                    QStringLiteral(" and (") + condition + QLatin1Char(')');
        values.prepend(first.value);
    }
    QString sql = Render(condition);
    if (rows >= 0)
        sql += SqlDialect::Limit(int(rows));
    return TStatement{sql, Values(values)};
}

TSelect TSelect::OrderedBy(int column, bool descending, int columns) const
{
    if (IsOpaque() || limit) {
        // Read as a table of its own rows, ordered by the column's number; the other columns
        // break ties, so that pages by position are stable.
        const int count = IsOpaque() ? columns : int(items.size());
        if (column < 0 || (count >= 0 && column >= count))
            return *this;
        TSelect sorted = Opaque(Whole().sql, Whole().params);
        sorted.text.clear();
        sorted.order = {TOrderTerm(QString::number(column + 1), descending)};
        for (int i = 0; i < count; ++i)
            if (i != column)
                sorted.order << TOrderTerm(QString::number(i + 1));
        return sorted;
    }
    if (column < 0 || column >= items.size())
        return *this;
    // Its own form with another ordering: still paged after the last row's values when the key is
    // in the select list.
    TSelect sorted = *this;
    sorted.order = {TOrderTerm(items[column].expression, descending)};
    // A name column sorts by its pinyin (the stored sort key beside it, served by an index), as a
    // Chinese reader looks names up; the pages then go by position, the key not being in the rows.
    if (const QString pinyin = SearchKeys::SortColumn(from, items[column].expression); !pinyin.isEmpty() && !key.isEmpty())
        sorted.order = {TOrderTerm(pinyin, descending)};
    if (!key.isEmpty()) {
        if (ItemOf(key) != column)
            sorted.order << TOrderTerm(key, descending);
    } else {
        for (int i = 0; i < items.size(); ++i)
            if (i != column)
                sorted.order << TOrderTerm(items[i].expression);
    }
    return sorted;
}
