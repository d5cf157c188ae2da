#pragma once
// A select statement kept in its parts, as a grid reads it: the select list (each item an
// expression and the name of its column in the rows), where the rows come from (a table or a
// join), the conditions (pieces of SQL text, each with its bound values, kept apart), the
// ordering, the row key and an optional limit of its own. Every statement a grid or an export runs
// is made from these parts, never by reading SQL text back: the whole statement, a page of it
// (after the last row's ordering values, or by position), the count of its rows, and the
// statement ordered by one of its columns.
//
// A statement that cannot be described so (grouped statistics, unions, a text a screen gives
// whole) is an opaque table: its own text runs as it is, and its pages, its count and its
// ordering by a column read it as "select * from (<statement>) q", the text itself never read.
#include "data/SunUnit.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// A statement with the values of its ? marks, in order.
struct TStatement {
    QString sql;
    QVariantList params;
};

// One term of an ordering: a column (or an expression of the select list, written as there) and
// its direction. A plain name is an ascending term, so an ordering reads {"Date1", "ID"} or
// {TOrderTerm::Desc("Date1"), TOrderTerm::Desc("ID")}.
struct TOrderTerm {
    TOrderTerm(const char* column) : column(QString::fromUtf8(column)) {}
    TOrderTerm(QString column, bool descending = false) : column(std::move(column)), descending(descending) {}
    static TOrderTerm Desc(QString column) { return {std::move(column), true}; }
    QString column;
    bool descending = false;
};

class TSelect {
public:
    // How a grid reads the rows a page at a time.
    enum class TPaging {
        Key,        // after the last row's ordering values: every term of the ordering is a column of
                    // the rows and the last one is the key, so a deep page costs what the first does
        Position,   // by limit and offset (SqlDialect::Page)
        Whole,      // all at once: the statement has a limit of its own
    };

    TSelect() = default;
    // The statement sql with its values as a table of its rows (see above).
    static TSelect Opaque(const QString& sql, const QVariantList& params = {});

    // An item of the select list: an expression without bound values, and the name its column
    // gets in the rows (empty: the name the engine gives it, a column's own name).
    TSelect& Column(const QString& expression, const QString& name = {});
    TSelect& Columns(const QStringList& expressions);
    // Where the rows come from: a table, or a join with the values of its own marks.
    TSelect& From(const QString& source, const QVariantList& params = {});
    // A condition that the rows meet, with its values; every piece is kept apart and they all
    // hold together. An empty piece adds nothing.
    TSelect& Where(const QString& condition, const QVariantList& params = {});
    TSelect& Where(const TSqlCondition& condition) { return Where(condition.sql, condition.params); }
    TSelect& OrderBy(const QList<TOrderTerm>& terms);
    // The column that tells every row apart (not NULL, unique), as the select list names it.
    TSelect& Key(const QString& column);
    // At most rows rows: a limit of the statement's own, so its rows are read whole.
    TSelect& Limit(int rows);

    bool IsOpaque() const { return !text.isEmpty(); }
    // The items of the select list; 0 for "select *" (an opaque table).
    int ColumnCount() const { return int(items.size()); }
    const QList<TSqlCondition>& Conditions() const { return conditions; }
    TPaging Paging() const;

    // The statement in its own order; an opaque table's own text.
    TStatement Whole() const;
    // "select count(*)" of the rows (a statement with a limit of its own is counted as a table).
    TStatement Count() const;
    // rows rows from offset on (every row from there for a negative rows).
    TStatement Page(qlonglong offset, qlonglong rows) const;
    // Paged by key: the rows rows that follow the row last of the result (its values by column
    // place), every one for a negative rows. None when no row can follow it.
    std::optional<TStatement> PageAfter(const QVariantList& last, qlonglong rows) const;

    // The statement ordered by the result column at place column (0 is the first) instead of its
    // own ordering, ties broken by the key; the column is given by its place, so nothing typed
    // reaches the statement. The same rows: one with a limit of its own, or an opaque table, is
    // read as a table of its rows ordered by the column's number, ties broken by its other columns
    // (columns: how many its rows have, as the driver reports them). A place outside the select
    // list leaves the statement as it is.
    TSelect OrderedBy(int column, bool descending, int columns = -1) const;

private:
    struct TItem {
        QString expression;
        QString name;
    };
    // The item whose expression or name is column, -1 when none is.
    int ItemOf(const QString& column) const;
    // "select ... from ...", the where clause of the conditions and extra, the ordering.
    QString Render(const QString& extra) const;
    QVariantList Values(const QVariantList& extra) const;

    QString text;                    // an opaque table's own statement
    QList<TItem> items;              // empty: "*"
    QString from;
    QVariantList fromParams;
    QList<TSqlCondition> conditions;
    QList<TOrderTerm> order;
    QString key;
    std::optional<int> limit;
};
