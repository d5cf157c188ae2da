#include "print/AmountInWords.h"

#include <QLocale>

#include <cmath>

namespace print {
namespace {
const QChar Digits[] = {u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};
const QChar PlaceUnits[] = {u'仟', u'佰', u'拾'};   // within a group of four digits, the last has none
const QString GroupUnits[] = {QStringLiteral("亿"), QStringLiteral("万"), QString()};

// The size of an amount in whole fen, rounded half away from zero. It is first rounded to a
// millionth, so that an amount such as 2.675, which a double holds as 2.67499..., rounds as written.
double FenOf(double amount)
{
    const double millionths = std::round(std::fabs(amount) * 1e6);
    return std::round(millionths / 1e4);
}

// The whole yuan (below 10^12) in capitals, without 元; empty for 0.
QString YuanText(qint64 yuan)
{
    const qint64 groups[] = {yuan / 100000000, yuan / 10000 % 10000, yuan % 10000};
    QString text;
    bool zeroPending = false;   // zero digits passed since the last digit written
    for (int g = 0; g < 3; ++g) {
        const qint64 group = groups[g];
        if (group == 0) {
            zeroPending = zeroPending || !text.isEmpty();
            continue;
        }
        int divisor = 1000;
        for (int place = 0; place < 4; ++place, divisor /= 10) {
            const int digit = int(group / divisor % 10);
            if (digit == 0) {
                zeroPending = zeroPending || !text.isEmpty();
                continue;
            }
            if (zeroPending)
                text += Digits[0];
            zeroPending = false;
            text += Digits[digit];
            if (place < 3)
                text += PlaceUnits[place];
        }
        text += GroupUnits[g];
    }
    return text;
}
}

std::optional<QString> AmountInWords(double amount)
{
    if (!std::isfinite(amount))
        return std::nullopt;
    // The limit is checked on the rounded amount.
    const double fenTotal = FenOf(amount);
    if (fenTotal >= AmountInWordsLimit * 100.0)
        return std::nullopt;
    const qint64 fen = qint64(fenTotal);
    const qint64 yuan = fen / 100;
    const int jiao = int(fen / 10 % 10);
    const int cents = int(fen % 10);

    QString text = (amount < 0 && fen > 0) ? QStringLiteral("负") : QString();
    if (yuan > 0)
        text += YuanText(yuan) + u'元';
    else if (fen == 0)
        return text + QStringLiteral("零元整");

    if (jiao == 0 && cents == 0)
        return text + u'整';
    // A zero yuan digit between the yuan written and the jiao or fen is read as one 零.
    if (yuan > 0 && (yuan % 10 == 0 || jiao == 0))
        text += Digits[0];
    if (jiao > 0)
        text += Digits[jiao] + QStringLiteral("角");
    if (cents == 0)
        return text + u'整';
    return text + Digits[cents] + QStringLiteral("分");
}

QString MoneyText(double amount)
{
    // Rounded to the fen as the capitals are, so that both say the same and -0.001 is "0.00".
    const double fen = FenOf(amount);
    const double rounded = fen == 0 ? 0.0 : std::copysign(fen / 100.0, amount);
    QLocale figures(QLocale::English, QLocale::UnitedStates);
    return figures.toString(rounded, 'f', 2);
}
}
