// The amount in Chinese capitals and in figures, over the cases bills and vouchers get wrong.
#include "print/AmountInWords.h"

#include "TestSupport.h"

#include <cmath>
#include <limits>

namespace {
struct TWordsCase {
    double amount;
    const char* words;
};

TEST(AmountInWordsTest, WritesAmountsAsVouchersDo)
{
    const TWordsCase cases[] = {
        {0, "零元整"},
        {0.05, "伍分"},
        {0.5, "伍角整"},
        {0.55, "伍角伍分"},
        {1, "壹元整"},
        {1.05, "壹元零伍分"},                 // a zero jiao between yuan and fen
        {10, "壹拾元整"},                     // 壹拾, never a bare 拾
        {15, "壹拾伍元整"},
        {100.10, "壹佰元零壹角整"},           // the zero yuan digit before the jiao
        {101, "壹佰零壹元整"},
        {110, "壹佰壹拾元整"},
        {1001, "壹仟零壹元整"},               // a run of zeros is one 零
        {1234.5, "壹仟贰佰叁拾肆元伍角整"},
        {1680.32, "壹仟陆佰捌拾元零叁角贰分"},
        {10001, "壹万零壹元整"},              // zeros across the 万 group
        {100010, "壹拾万零壹拾元整"},
        {120000, "壹拾贰万元整"},
        {1000000, "壹佰万元整"},
        {1010000, "壹佰零壹万元整"},
        {10000100, "壹仟万零壹佰元整"},
        {10001000, "壹仟万零壹仟元整"},
        {100000000, "壹亿元整"},
        {100001000, "壹亿零壹仟元整"},
        {123456789.12, "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元壹角贰分"},
        {999999999999.99, "玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        {0.004, "零元整"},                    // rounded to the fen
        {0.005, "壹分"},
        {2.675, "贰元陆角捌分"},               // stored as 2.67499..., still the fen a person typed
        {-1234.5, "负壹仟贰佰叁拾肆元伍角整"},  // negative amounts are marked
        {-0.05, "负伍分"},
        {-0.001, "零元整"},                   // nothing left to be negative after rounding
    };
    for (const TWordsCase& c : cases) {
        const std::optional<QString> words = print::AmountInWords(c.amount);
        ASSERT_TRUE(words.has_value()) << c.amount;
        EXPECT_EQ(*words, QString::fromUtf8(c.words)) << "amount " << c.amount;
    }
}

TEST(AmountInWordsTest, RefusesWhatCannotBeWritten)
{
    for (double amount : {1e12, -1e12, 999999999999.995, 1e300, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(print::AmountInWords(amount).has_value()) << amount;
}

TEST(AmountInWordsTest, FiguresHaveThousandsSeparatorsAndTwoDecimals)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0.00"},          {0.05, "0.05"},       {10, "10.00"},          {100.1, "100.10"},
        {1234.5, "1,234.50"}, {10001, "10,001.00"}, {1000000, "1,000,000.00"}, {-1234.567, "-1,234.57"},
        {-0.001, "0.00"},     {2.675, "2.68"},      {-2.675, "-2.68"},
    };
    for (const auto& [amount, text] : cases)
        EXPECT_EQ(print::MoneyText(amount), QString::fromUtf8(text)) << amount;
}
}
