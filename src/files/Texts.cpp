/*
 * Turns dates, times and numbers into the texts users see, and reads typed or stored values back.
 * ParseUserDate and ParseUserTime accept several separators and all-digit forms, and leave out
 * values that QDate or QTime call invalid. StoredDate, StoredTime and StoredText accept a QVariant
 * that holds either a typed value or text. CellText adds the number form for doubles.
 */
#include "files/Texts.h"

#include <QRegularExpression>

#include <cmath>

namespace ui {
QString NumberText(double value)
{
    // Catches negative zero as well, which would otherwise print as "-0".
    if (value == 0)
        return QStringLiteral("0");
    // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 gives "0.3".
    return QString::number(value, 'g', 15);
}

QString DateText(const QDate& date) { return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }
QString TimeText(const QTime& time) { return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QString(); }
QString DateTimeText(const QDateTime& moment)
{
    return moment.isValid() ? moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

std::optional<QDate> ParseUserDate(const QString& text)
{
    // A four-digit year, then month and day of one or two digits, each separated by "-", "/", "."
    // or the CJK year and month characters, with an optional closing day character.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?\\s*$"));
    static const QRegularExpression digits(QStringLiteral("^\\s*(\\d{4})(\\d{2})(\\d{2})\\s*$"));
    QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        m = digits.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // A month of 13, or a day past the month's end, makes the QDate invalid, and the text is
    // refused.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QTime> ParseUserTime(const QString& text)
{
    // With colons: hour of one or two digits, minutes and seconds of two.
    static const QRegularExpression colons(QStringLiteral("^\\s*(\\d{1,2})[:：](\\d{2})(?:[:：](\\d{2}))?\\s*$"));
    // Digits alone: H, HH, Hmm, HHmm, Hmmss, HHmmss.
    static const QRegularExpression digits(QStringLiteral("^\\s*(\\d{1,6})\\s*$"));
    int h = 0, m = 0, s = 0;
    if (const QRegularExpressionMatch c = colons.match(text); c.hasMatch()) {
        h = c.captured(1).toInt();
        m = c.captured(2).toInt();
        s = c.captured(3).isEmpty() ? 0 : c.captured(3).toInt();
    } else if (const QRegularExpressionMatch d = digits.match(text); d.hasMatch()) {
        const QString n = d.captured(1);
        // Examples: "930" has three digits, so 2 - 1 gives one hour digit and 9:30. "1230" gives 2
        // - 0, so 12:30. "93015" gives 9:30:15.
        const int hourDigits = n.size() <= 2 ? n.size() : 2 - n.size() % 2;   // 3 and 5 digits: one hour digit
        h = n.left(hourDigits).toInt();
        const QString rest = n.mid(hourDigits);
        m = rest.left(2).toInt();
        s = rest.mid(2, 2).toInt();
    } else {
        return std::nullopt;
    }
    // Texts such as "25" or "1260" match a pattern but are refused here.
    if (!QTime::isValid(h, m, s))
        return std::nullopt;
    return QTime(h, m, s);
}

QDate StoredDate(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    const QString text = value.toString().trimmed();
    // Only the text before the first space is parsed, so a date-and-time text yields its date.
    if (auto d = ParseUserDate(text.left(text.indexOf(QLatin1Char(' ')) < 0 ? text.size() : text.indexOf(QLatin1Char(' ')))))
        return *d;
    return {};
}

QTime StoredTime(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QTime)
        return value.toTime();
    QString text = value.toString().trimmed();
    if (text.contains(QLatin1Char(' ')))
        text = text.section(QLatin1Char(' '), 1);
    // Formats are tried in order. The shorter ones allow a one-digit hour and leave out the
    // seconds.
    for (const char* format : {"HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm"}) {
        const QTime t = QTime::fromString(text, QString::fromLatin1(format));
        if (t.isValid())
            return t;
    }
    return {};
}

std::optional<double> ParseNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString StoredText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return DateText(value.toDate());
    case QMetaType::QTime:
        return TimeText(value.toTime());
    case QMetaType::QDateTime:
        return DateTimeText(value.toDateTime());   // QVariant's own text would be the ISO "T" form
    default:
        return value.toString();
    }
}

QString CellText(const QVariant& value)
{
    // Doubles take the 15-digit form, and every other type goes through StoredText.
    if (!value.isNull() && value.typeId() == QMetaType::Double)
        return NumberText(value.toDouble());
    return StoredText(value);
}
}
