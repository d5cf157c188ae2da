#pragma once
// Money on paper: the amount in figures as a cheque or an invoice writes it (1,234.50) and in
// Chinese capitals (壹仟贰佰叁拾肆元伍角整).
#include <QString>

#include <optional>

namespace print {
// The largest amount written in capitals: below one trillion (万亿) yuan.
constexpr double AmountInWordsLimit = 1e12;

// The amount rounded to the fen, in capitals by the rules for bills and vouchers: 元 after the
// yuan, 整 after an amount that ends at the yuan or the jiao ("零元整", "壹拾元整",
// "壹仟贰佰叁拾肆元伍角整"), none after the fen ("伍分", "壹元零伍分"); one 零 for each run of
// zero digits between two written digits, also across the 万 and 亿 groups ("壹万零壹元整",
// "壹仟万零壹佰元整") and between 元 and a jiao or fen when the yuan digit is 0 ("壹佰元零壹角整").
// A negative amount is written with "负" before it ("负伍角整"). Nothing for an amount that is not
// a number or whose size reaches AmountInWordsLimit.
std::optional<QString> AmountInWords(double amount);

// The amount with thousands separators and two decimals: "1,234.50", "-0.05", "0.00".
QString MoneyText(double amount);
}
