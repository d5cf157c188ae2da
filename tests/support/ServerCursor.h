#pragma once
// The numbering of a statement's bound values as the server's own protocol takes them, for
// statements prepared by hand on a PostgreSQL connection (the tests' query plans).
#include <QString>
#include <QVariantList>

namespace ServerCursor {
// sql with its ? marks numbered $1, $2 ... as the server's protocol takes them (marks inside
// quoted texts and names are not values). A mark whose value in params is NULL becomes NULL in
// place, as the driver writes it, since the server cannot tell the type of a NULL parameter; the
// numbers count only the others.
QString NumberMarks(const QString& sql, const QVariantList& params = {});
}
