#include "files/Money.h"

#include <cmath>

namespace money {
qint64 Fen(double yuan)
{
    // The nearest representable fen count: amounts typed with two decimals land a hair below or
    // above the half (1.005 is 1.00499999...), which the small nudge puts back on the side typed.
    const double fen = yuan * 100.0;
    const double nudge = std::copysign(1e-7 * std::max(1.0, std::fabs(fen) / 1e6), fen);
    return static_cast<qint64>(std::llround(fen + nudge));
}

double Yuan(qint64 fen) { return static_cast<double>(fen) / 100.0; }

double Rounded(double yuan) { return Yuan(Fen(yuan)); }
}
