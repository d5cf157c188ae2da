#pragma once
// Amounts of money, stored in REAL/numeric columns as yuan, are computed and compared in whole fen
// (hundredths), so that 0.1 + 0.2 paid on an order of 0.3 is paid, and nothing stored carries a
// fraction of a fen.
#include <QtGlobal>

namespace money {
// The amount in whole fen, rounded half away from zero (29.995 -> 3000).
qint64 Fen(double yuan);
// Whole fen as yuan, for storing.
double Yuan(qint64 fen);
// The amount rounded to the fen, as stored.
double Rounded(double yuan);
}
