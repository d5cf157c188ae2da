#pragma once
// Grids and exports read their rows page by page, each page a statement of its own that is run to
// its end on the program's connection. Between two pages nothing is held on either engine: no
// statement is left open (on the file an open statement keeps a read transaction, which blocks
// writers under the rollback journal and pins the WAL), no cursor, no transaction, no lock (on
// the server an administrator's "lock table ... access exclusive" is granted at once).
//
// A page starts after the last row read, by the values of the statement's ordering ("keyset"),
// when the statement is ordered by plain columns of its select list that end with its ID key: a
// deep page then costs what the first one does, and rows that others insert or delete meanwhile
// neither repeat nor hide rows of the next page. Any other statement pages by position (limit and
// offset through SqlDialect); one with a limit of its own is read whole at once.
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace PagedQuery {
// Rows read per page by a grid.
constexpr int PageRows = 256;
// Rows read per page by an export, which reads every row at once.
constexpr int ExportPageRows = 2000;

// A query over sql with its bound values that reads its first page now and the next ones as they
// are asked for (QSqlQueryModel's lazy fetching works on it; its size is unknown until the end is
// reached). lastQuery() and boundValues() are sql and params. A forward-only query keeps only the
// page it is in (for an export, which reads once from the first row to the last). A page that
// fails later sets lastError() and ends the rows. Raises DbError when the first page fails.
QSqlQuery Open(const QString& sql, const QVariantList& params, int pageRows = PageRows, bool forwardOnly = false);

// Reads every row that is left of a query that Open made, in one statement (for Ctrl+End). False
// when that fails (lastError() then says why); true for any other query.
bool ReadRest(const QSqlQuery& query);

// The message (DbError::message()) of the page that failed in a query that Open made; empty
// while its pages are read (and for any other query).
QString PageError(const QSqlQuery& query);

// The statement sql ordered by the result column at index column (0 is the first) instead of its
// own ordering, descending or ascending, with ties broken by the row key ("ID") when the rows carry
// one. The column is given by its place, never by a name, so nothing typed reaches the statement.
// A plain read that names the column and the key in its select list keeps its form and pages after
// the last row's values; any other statement (a grouped one, one with a limit of its own, "select
// *") is read as a table of its rows ordered by the column's place, its own rows unchanged. Empty
// when sql is not a select statement. fields, when given, are the names of the result's columns as
// the driver reports them (for a select list that does not name them, such as "select *").
QString OrderedBy(const QString& sql, int column, bool descending, const QStringList& fields = {});

// How a statement is paged: "key" (after the last row's ordering values), "position" (limit and
// offset) or "whole" (it has a limit of its own). For tests and measurements.
QString PagingOf(const QString& sql);
}
