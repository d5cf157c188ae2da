#include "data/PagedQuery.h"

#include "data/DbError.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"


#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTime>

#include <algorithm>
#include <optional>

namespace {

// A word of a statement outside quotes and parentheses, lower case, with where it starts and ends.
struct TWord {
    QString word;
    qsizetype pos = 0;
    qsizetype end = 0;
};

// Calls visit(i, depth) for every character of sql outside quoted texts and names, with the depth
// of parentheses it is at (a parenthesis counts at its inner depth); visit returns false to stop.
template <class Visit> void ForUnquoted(const QString& sql, Visit visit)
{
    QChar quote;
    int depth = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else {
            depth += c == QLatin1Char('(') ? 1 : c == QLatin1Char(')') ? -1 : 0;
            if (!visit(i, depth))
                return;
        }
    }
}

// The statement's words at the top level; false when it holds a comment, after which an appended
// clause would be lost.
bool TopWords(const QString& sql, QList<TWord>& words)
{
    const auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    bool comment = false;
    qsizetype skip = 0;   // the rest of the word being read
    ForUnquoted(sql, [&](qsizetype i, int depth) {
        const QChar c = sql[i];
        if (i < skip)
            return true;
        if ((c == QLatin1Char('-') || c == QLatin1Char('/')) && i + 1 < sql.size() &&
            sql[i + 1] == (c == QLatin1Char('-') ? QLatin1Char('-') : QLatin1Char('*'))) {
            comment = true;
            return false;
        }
        if (wordChar(c) && (i == 0 || (!wordChar(sql[i - 1]) && sql[i - 1] != QLatin1Char('.')))) {
            skip = i;
            while (skip < sql.size() && wordChar(sql[skip]))
                ++skip;
            if (depth == 0)
                words.append({sql.mid(i, skip - i).toLower(), i, skip});
        }
        return true;
    });
    return !comment;
}

// text split at its commas outside quotes and parentheses, each part trimmed.
QStringList SplitTop(const QString& text)
{
    QStringList parts;
    qsizetype start = 0;
    ForUnquoted(text, [&](qsizetype i, int depth) {
        if (text[i] == QLatin1Char(',') && depth == 0) {
            parts << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
        return true;
    });
    parts << text.mid(start).trimmed();
    return parts;
}

const QRegularExpression& Column()
{
    static const QRegularExpression column(QStringLiteral("^[A-Za-z_]\\w*(\\.[A-Za-z_]\\w*)?$"));
    return column;
}

QString LastPart(const QString& column) { return column.mid(column.lastIndexOf(QLatin1Char('.')) + 1); }

// One item of a select list: its expression and the name its column gets.
struct TItem {
    QString expression, name;
};

// The items of the select list between the word select (words[0]) and the word from.
QList<TItem> SelectItems(const QString& sql, const QList<TWord>& words, qsizetype from)
{
    QString list = sql.mid(words[0].end, words[from].pos - words[0].end).trimmed();
    static const QRegularExpression leading(QStringLiteral("^(distinct|all)\\s+"), QRegularExpression::CaseInsensitiveOption);
    list.remove(leading);
    static const QRegularExpression aliasAs(QStringLiteral("^(.*\\S)\\s+as\\s+([A-Za-z_]\\w*)$"),
                                            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression aliasBare(QStringLiteral("^([A-Za-z_]\\w*(?:\\.[A-Za-z_]\\w*)?)\\s+([A-Za-z_]\\w*)$"));
    QList<TItem> items;
    for (const QString& item : SplitTop(list)) {
        if (const auto m = aliasAs.match(item); m.hasMatch())
            items.append({m.captured(1).trimmed(), m.captured(2)});
        else if (const auto b = aliasBare.match(item); b.hasMatch())
            items.append({b.captured(1), b.captured(2)});
        else
            items.append({item, LastPart(item)});
    }
    return items;
}

// One term of the ordering: the column as the condition names it, its direction, and where its
// value is in a row of the result.
struct TKeyTerm {
    QString column;
    bool descending = false;
    int field = -1;
};

enum class TMode { Key, Position, Whole };

struct TPlan {
    TMode mode = TMode::Position;
    QString head;    // up to the where condition (or the ordering when there is none)
    QString where;   // the condition without "where"
    QString order;   // "order by ..."
    QList<TKeyTerm> terms;
    int fields = 0;  // the columns of the select list
};

TPlan PlanOf(const QString& sql)
{
    TPlan plan;
    QList<TWord> words;
    if (!TopWords(sql, words)) {
        plan.mode = TMode::Whole;
        return plan;
    }
    QStringList seen;
    for (const TWord& w : words)
        seen << w.word;
    for (const char* own : {"limit", "offset", "fetch", "for"})
        if (seen.contains(QLatin1String(own))) {
            plan.mode = TMode::Whole;   // bounded by its own limit, or not a plain read
            return plan;
        }
    if (seen.isEmpty() || seen.first() != QLatin1String("select"))
        return plan;
    for (const char* grouped : {"union", "intersect", "except", "group", "having", "window"})
        if (seen.contains(QLatin1String(grouped)))
            return plan;   // a condition would apply before the rows are formed
    qsizetype from = -1, where = -1, order = -1;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i].word == QLatin1String("from") && from < 0)
            from = i;
        else if (words[i].word == QLatin1String("where") && from >= 0 && where < 0)
            where = i;
        else if (words[i].word == QLatin1String("order") && i + 1 < words.size() && words[i + 1].word == QLatin1String("by"))
            order = i;
    }
    if (from < 0 || order < 0 || order < from || (where >= 0 && where > order))
        return plan;

    const QList<TItem> items = SelectItems(sql, words, from);

    const QString orderText = sql.mid(words[order].pos);
    static const QRegularExpression term(QStringLiteral("^([A-Za-z_]\\w*(?:\\.[A-Za-z_]\\w*)?)(?:\\s+(asc|desc))?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QString& text : SplitTop(sql.mid(words[order + 1].end))) {
        const auto m = term.match(text);
        if (!m.hasMatch())
            return plan;   // an expression or a NULLS clause: by position
        const QString column = m.captured(1);
        const bool qualified = column.contains(QLatin1Char('.'));
        int found = -1;
        for (int i = 0; i < items.size() && found < 0; ++i)
            if (Column().match(items[i].expression).hasMatch() && items[i].expression.compare(column, Qt::CaseInsensitive) == 0)
                found = i;
        for (int i = 0; i < items.size() && found < 0; ++i) {
            if (!Column().match(items[i].expression).hasMatch())
                continue;
            if (!qualified ? items[i].name.compare(column, Qt::CaseInsensitive) == 0
                           : !items[i].expression.contains(QLatin1Char('.')) &&
                                 items[i].expression.compare(LastPart(column), Qt::CaseInsensitive) == 0)
                found = i;
        }
        if (found < 0)
            return plan;   // not a column of the rows: its value is not known after a page
        plan.terms.append({qualified ? column : items[found].expression,
                           m.captured(2).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0, found});
    }
    // The last term must tell every row apart: the record's key.
    if (plan.terms.isEmpty() || LastPart(plan.terms.last().column).compare(QLatin1String("id"), Qt::CaseInsensitive) != 0) {
        plan.terms.clear();
        return plan;
    }
    plan.mode = TMode::Key;
    plan.fields = int(items.size());
    plan.head = sql.left(where >= 0 ? words[where].pos : words[order].pos).trimmed();
    if (where >= 0)
        plan.where = sql.mid(words[where].end, words[order].pos - words[where].end).trimmed();
    plan.order = orderText;
    return plan;
}

// A value of a row as the next page's statement binds it.
QVariant Bound(const QVariant& value) { return SqlDialect::Bindable(value); }

// The condition "after the row last" in the plan's ordering, with its values; empty when no row can
// follow it. NULL sorts as the engine sorts it; the key term is never NULL.
QString After(const TPlan& plan, const QVariantList& last, QVariantList& values)
{
    const bool low = SqlDialect::NullsSortLow();
    QStringList alternatives;
    QStringList equal;
    QVariantList equalValues;
    for (qsizetype i = 0; i < plan.terms.size(); ++i) {
        const TKeyTerm& t = plan.terms[i];
        const QVariant value = Bound(last.value(t.field));
        const bool isKey = i == plan.terms.size() - 1;
        const QString op = t.descending ? QStringLiteral(" < ?") : QStringLiteral(" > ?");
        QString after;
        QVariantList afterValues;
        if (isKey) {
            after = t.column + op;
            afterValues << value;
        } else if (value.isNull()) {
            // NULL first in this direction: every value follows it; NULL last: nothing does.
            if (low != t.descending)
                after = t.column + QStringLiteral(" is not null");
        } else {
            const bool nullsFollow = low == t.descending;
            after = nullsFollow ? QStringLiteral("(%1%2 or %1 is null)").arg(t.column, op) : t.column + op;
            afterValues << value;
        }
        if (!after.isEmpty()) {
            alternatives << QLatin1Char('(') + (QStringList(equal) << after).join(QStringLiteral(" and ")) + QLatin1Char(')');
            values << equalValues << afterValues;
        }
        if (value.isNull()) {
            equal << t.column + QStringLiteral(" is null");
        } else {
            equal << t.column + QStringLiteral(" = ?");
            equalValues << value;
        }
    }
    if (alternatives.isEmpty())
        return {};
    QString condition = alternatives.join(QStringLiteral(" or "));
    // The same bound on the first term alone, where it is a plain range: an index on it starts there.
    const TKeyTerm& first = plan.terms.first();
    const QVariant firstValue = Bound(last.value(first.field));
    if (plan.terms.size() > 1 && !firstValue.isNull() && low != first.descending) {
        condition = first.column + (first.descending ? QStringLiteral(" <= ?") : QStringLiteral(" >= ?")) +
                    QStringLiteral(" and (") + condition + QLatin1Char(')');
        values.prepend(firstValue);
    }
    return condition;
}

// sql with every ? mark whose value is NULL written as NULL in place and the value taken out of
// values (marks inside quoted texts and names are not values): the server cannot tell the type of a
// NULL parameter ("? is null"), so the driver would have it refused.
QString WithoutNulls(const QString& sql, QVariantList& values)
{
    if (std::none_of(values.cbegin(), values.cend(), [](const QVariant& v) { return v.isNull(); }))
        return sql;
    QString out = sql;
    QVariantList kept;
    QList<qsizetype> nulls;
    qsizetype value = 0;
    ForUnquoted(sql, [&](qsizetype i, int) {
        if (sql[i] == QLatin1Char('?') && value < values.size()) {
            const QVariant& v = values[value++];
            if (v.isNull())
                nulls.prepend(i);   // replaced from the end, so the places before stay where they are
            else
                kept << v;
        }
        return true;
    });
    for (const qsizetype i : nulls)
        out.replace(i, 1, QStringLiteral("NULL"));
    values = kept;
    return out;
}

class TPageResult final : public QSqlResult {
public:
    TPageResult(const QSqlDatabase& db, const QString& sql, const QVariantList& params, int pageRows, bool forwardOnly)
        : QSqlResult(db.driver()), sql(sql), params(params), pageRows(pageRows), plan(PlanOf(sql))
    {
        QSqlResult::setQuery(sql);
        for (int i = 0; i < params.size(); ++i)
            QSqlResult::bindValue(i, params[i], QSql::In);
        setForwardOnly(forwardOnly);
    }

    bool Start()
    {
        if (!ReadPage(plan.mode == TMode::Whole ? -1 : pageRows))
            return false;
        if (plan.mode == TMode::Key && columns.count() != plan.fields)
            plan.mode = TMode::Position;   // the select list was not read as the driver read it
        setSelect(true);
        setActive(true);
        return true;
    }

    bool ReadRest() { return atEnd || ReadPage(-1); }
    // The error of the page that failed, as the database module raised it.
    const std::optional<DbError>& Failure() const { return failure; }

protected:
    QVariant data(int field) override { return rows.at(at() - base).value(field); }
    bool isNull(int field) override { return rows.at(at() - base).value(field).isNull(); }
    bool reset(const QString&) override { return false; }
    bool fetch(int row) override
    {
        if (row < base)
            return false;
        while (row >= read && !atEnd)
            if (!ReadPage(pageRows))
                break;
        if (row >= read)
            return false;
        setAt(row);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override { return ReadRest() && read > 0 && fetch(int(read - 1)); }
    int size() override { return -1; }   // known only at the end: the grid fetches as it scrolls
    int numRowsAffected() override { return -1; }
    QSqlRecord record() const override { return columns; }

private:
    // The statement of the next page of limit rows (every row that is left for a negative limit).
    QString PageSql(qlonglong limit, QVariantList& values) const
    {
        values = params;
        if (plan.mode == TMode::Whole)
            return sql;
        if (plan.mode == TMode::Position || read == 0)
            return sql + SqlDialect::Page(limit, read);
        QVariantList after;
        const QString condition = After(plan, last, after);
        if (condition.isEmpty())
            return {};
        values << after;
        const QString where = plan.where.isEmpty() ? condition : QStringLiteral("(%1) and (%2)").arg(plan.where, condition);
        return plan.head + QStringLiteral(" where ") + where + QLatin1Char(' ') + plan.order +
               (limit >= 0 ? SqlDialect::Limit(int(limit)) : QString());
    }

    // Reads the next page: one statement run to its end on the program's connection. A connection
    // that the server dropped is opened again once (outside a transaction; reading is harmless to
    // repeat); a page by key that the engine refuses is read by position instead.
    bool ReadPage(qlonglong limit)
    {
        bool reconnected = false;
        for (;;) {
            QVariantList values;
            const QString text = PageSql(limit, values);
            if (text.isEmpty()) {
                atEnd = true;
                return true;
            }
            bool lost = false;
            if (RunPage(text, values, limit, lost)) {
                failure.reset();   // read after all, on a new connection or by position
                return true;
            }
            if (lost && !reconnected && !dm().InTransaction()) {
                reconnected = true;
                continue;
            }
            if (plan.mode == TMode::Key && read > 0 && !lost) {
                plan.mode = TMode::Position;
                continue;
            }
            setLastError(QSqlError(QString(), failure->message(), QSqlError::StatementError));
            atEnd = true;
            return false;
        }
    }

    bool RunPage(const QString& text, const QVariantList& values, qlonglong limit, bool& lost)
    {
        try {
            QSqlDatabase db = dm().SysConn();
            // On the server a failed statement aborts the transaction it is in: a page read inside
            // one (a grid of an editor that is saving) gets a savepoint of its own.
            const bool savepoint = dm().IsServer() && dm().InTransaction();
            if (savepoint)
                dm().Command(QStringLiteral("savepoint crm_page"));
            QList<QVariantList> page;
            QSqlRecord record;
            QSqlQuery q(db);   // freed after the savepoint is undone, not in an aborted transaction
            q.setForwardOnly(true);
            try {
                QVariantList bound = values;
                Tdm::Exec(q, WithoutNulls(text, bound), bound);
                record = q.record();
                const int n = record.count();
                while (q.next()) {
                    QVariantList row;
                    row.reserve(n);
                    for (int i = 0; i < n; ++i)
                        row << q.value(i);
                    page << row;
                }
                if (q.lastError().isValid())
                    throw DbError(q.lastError());
                q.finish();
            } catch (const DbError& e) {
                if (dm().ConnectionLost(e)) {
                    lost = true;   // the next page, or the next statement, connects again
                } else if (savepoint) {
                    dm().Command(QStringLiteral("rollback to savepoint crm_page"));
                }
                throw;
            }
            if (savepoint)
                dm().Command(QStringLiteral("release savepoint crm_page"));
            if (columns.isEmpty()) {
                columns = record;
                for (int i = 0; i < columns.count(); ++i)
                    columns.setValue(i, QVariant());
            }
            if (isForwardOnly()) {   // only the page being read is kept
                rows.clear();
                base = read;
            }
            if (!page.isEmpty())
                last = page.last();
            read += page.size();
            rows << page;
            atEnd = limit < 0 || page.size() < limit;
            return true;
        } catch (const DbError& e) {
            failure = e;
            return false;
        }
    }

    QString sql;
    QVariantList params;
    int pageRows;
    TPlan plan;
    QSqlRecord columns;
    QList<QVariantList> rows;   // rows base, base+1, ... of the result
    qlonglong base = 0;
    qlonglong read = 0;         // rows read so far
    QVariantList last;          // the last row read
    bool atEnd = false;
    std::optional<DbError> failure;
};

// The statement sql ordered by the column at index column of its rows (see PagedQuery::OrderedBy).
QString OrderedStatement(const QString& sql, int column, bool descending, const QStringList& fields)
{
    const QString direction = descending ? QStringLiteral(" desc") : QStringLiteral(" asc");
    QList<TWord> words;
    const bool readable = TopWords(sql, words);
    if (!readable || words.isEmpty() || words.first().word != QLatin1String("select") || column < 0)
        return {};
    QStringList seen;
    for (const TWord& w : words)
        seen << w.word;
    bool plain = true;
    for (const char* other : {"limit", "offset", "fetch", "for", "union", "intersect", "except", "group", "having", "window"})
        plain = plain && !seen.contains(QLatin1String(other));
    qsizetype from = -1, order = -1;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i].word == QLatin1String("from") && from < 0)
            from = i;
        else if (words[i].word == QLatin1String("order") && i + 1 < words.size() && words[i + 1].word == QLatin1String("by"))
            order = i;
    }
    QList<TItem> items;
    if (from > 0)
        items = SelectItems(sql, words, from);
    if (!fields.isEmpty() && items.size() != fields.size()) {
        // "select *" or a list read otherwise than the driver read it: the columns the rows have.
        items.clear();
        for (const QString& field : fields)
            items.append({QString(), field});
    }
    int key = -1;
    for (int i = 0; i < items.size() && key < 0; ++i)
        if (items[i].name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
            key = i;

    // A plain read whose select list names the column and the key: its own ordering is replaced,
    // so that it still pages after the last row's values (the key tells equal values apart).
    if (plain && from > 0 && (order < 0 || order > from) && column < items.size() && key >= 0 &&
        Column().match(items[column].expression).hasMatch() && Column().match(items[key].expression).hasMatch()) {
        const QString head = (order >= 0 ? sql.left(words[order].pos) : sql).trimmed();
        QString ordering = items[column].expression + direction;
        if (column != key)
            ordering += QStringLiteral(", ") + items[key].expression + direction;
        return head + QStringLiteral(" order by ") + ordering;
    }

    // Anything else is read as a table of its own rows (its own limit and grouping kept) ordered
    // by the column's place; the other columns break ties so that pages by position are stable.
    QStringList terms{QString::number(column + 1) + direction};
    if (key >= 0 && key != column) {
        terms << QString::number(key + 1) + direction;
    } else if (key < 0) {
        for (int i = 0; i < items.size(); ++i)
            if (i != column)
                terms << QString::number(i + 1);
    }
    return QStringLiteral("select * from (%1) sorted_rows order by %2").arg(sql, terms.join(QStringLiteral(", ")));
}
}

namespace PagedQuery {
QString OrderedBy(const QString& sql, int column, bool descending, const QStringList& fields)
{
    return OrderedStatement(sql, column, descending, fields);
}

QSqlQuery Open(const QString& sql, const QVariantList& params, int pageRows, bool forwardOnly)
{
    auto* result = new TPageResult(dm().SysConn(), sql, params, pageRows, forwardOnly);
    QSqlQuery query(result);   // owns result
    if (!result->Start())
        throw *result->Failure();
    return query;
}

bool ReadRest(const QSqlQuery& query)
{
    auto* paged = dynamic_cast<TPageResult*>(const_cast<QSqlResult*>(query.result()));
    return !paged || paged->ReadRest();
}

QString PageError(const QSqlQuery& query)
{
    const auto* paged = dynamic_cast<const TPageResult*>(query.result());
    return paged && paged->Failure() ? paged->Failure()->message() : QString();
}

QString PagingOf(const QString& sql)
{
    switch (PlanOf(sql).mode) {
    case TMode::Key:
        return QStringLiteral("key");
    case TMode::Position:
        return QStringLiteral("position");
    case TMode::Whole:
        break;
    }
    return QStringLiteral("whole");
}
}
