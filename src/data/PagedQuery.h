#pragma once
// Grids and exports read their rows page by page, each page a statement of its own that is run to
// its end on the program's connection. Between two pages nothing is held on either engine: no
// statement is left open (on the file an open statement keeps a read transaction, which blocks
// writers under the rollback journal and pins the WAL), no cursor, no transaction, no lock (on
// the server an administrator's "lock table ... access exclusive" is granted at once).
//
// The statements come from the query object (data/Select.h): a page starts after the last row
// read, by the values of the ordering ("keyset"), when the ordering is of columns of the rows and
// ends with the key: a deep page then costs what the first one does, and rows that others insert
// or delete meanwhile neither repeat nor hide rows of the next page. Any other statement pages by
// position (limit and offset through SqlDialect); one with a limit of its own is read whole at once.
#include "data/Select.h"

#include <QSqlQuery>
#include <QString>

namespace PagedQuery {
// Rows read per page by a grid.
constexpr int PageRows = 256;
// Rows read per page by an export, which reads every row at once.
constexpr int ExportPageRows = 2000;

// A query over select's rows that reads its first page now and the next ones as they are asked
// for (QSqlQueryModel's lazy fetching works on it; its size is unknown until the end is reached).
// lastQuery() and boundValues() are the whole statement (TSelect::Whole). A forward-only query
// keeps only the page it is in (for an export, which reads once from the first row to the last).
// A page that fails later sets lastError() and ends the rows. Raises DbError when the first page
// fails.
QSqlQuery Open(const TSelect& select, int pageRows = PageRows, bool forwardOnly = false);

// Reads every row that is left of a query that Open made, in one statement (for Ctrl+End). False
// when that fails (lastError() then says why); true for any other query.
bool ReadRest(const QSqlQuery& query);

// The message (DbError::message()) of the page that failed in a query that Open made; empty
// while its pages are read (and for any other query).
QString PageError(const QSqlQuery& query);

// How select is paged: "key" (after the last row's ordering values), "position" (limit and
// offset) or "whole" (it has a limit of its own). For tests and measurements.
QString PagingOf(const TSelect& select);
}
