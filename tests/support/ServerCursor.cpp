#include "ServerCursor.h"

namespace ServerCursor {
QString NumberMarks(const QString& sql, const QVariantList& params)
{
    QString out;
    out.reserve(sql.size() + 16);
    QChar quote;
    int value = 0, number = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            const bool null = value < params.size() && params[value].isNull();
            ++value;
            out += null ? QStringLiteral("NULL") : QLatin1Char('$') + QString::number(++number);
            continue;
        }
        out += c;
    }
    return out;
}
}
