#pragma once
// Grids over a PostgreSQL server read their rows page by page from a server-side cursor, as they
// read them step by step from the database file: a list of 200,000 rows shows its first rows at
// once instead of waiting for all of them to cross the network.
//
// The cursors live on a second connection of the data module (the reader), inside one read
// transaction that is open while any cursor is; every cursor is declared afresh when a grid is
// (re)loaded, so it sees what was committed until then. The transaction ends as soon as the last
// cursor is read to its end or dropped with its grid.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace ServerCursor {
// A query over sql with its bound values whose rows are fetched from a cursor on the reader
// connection db as they are asked for (QSqlQueryModel's lazy fetching works on it; its size is
// unknown until the end is reached). lastQuery() and boundValues() are sql and params.
// Raises DbError when the server refuses the statement.
QSqlQuery Open(const QSqlDatabase& db, const QString& sql, const QVariantList& params);
// The connection of that name is closed or lost: its cursors are gone with it.
void Forget(const QString& connectionName);
// sql with its ? marks numbered $1, $2 ... as the server's protocol takes them (marks inside
// quoted texts and names are not values). A mark whose value in params is NULL becomes NULL in
// place, as the driver writes it, since the server cannot tell the type of a NULL parameter; the
// numbers count only the others.
QString NumberMarks(const QString& sql, const QVariantList& params = {});
// Rows fetched from a cursor per round trip.
constexpr int PageRows = 256;
}
