/*
 * Numbers the ? marks of sql through SqlDialect::WithNullsInPlace, working on a copy of params.
 */
#include "ServerCursor.h"

#include "data/SqlDialect.h"

namespace ServerCursor {
QString NumberMarks(const QString& sql, const QVariantList& params)
{
    QVariantList values = params;
    return SqlDialect::WithNullsInPlace(sql, values, true);
}
}
