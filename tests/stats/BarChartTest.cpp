// The painted bar chart: bars where their values say, negative ones below the base line, and
// the bar under the mouse.
#include "TestSupport.h"

#include "ui/BarChart.h"

#include <QImage>

namespace {
const QColor Positive(70, 130, 180);
const QColor Negative(205, 92, 92);

// The rows of column x painted in colour, as [top, bottom], or {-1, -1}.
std::pair<int, int> Extent(const QImage& image, int x, const QColor& colour)
{
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(x, y) == colour) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    return {top, bottom};
}

class BarChartTest : public testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(400, 300);
        chart.show();
    }
    QImage Paint() { return chart.grab().toImage(); }
    // The middle of bar i's slot, found through BarAt.
    int CentreOf(int index)
    {
        int first = -1, last = -1;
        for (int x = 0; x < chart.width(); ++x)
            if (chart.BarAt(QPoint(x, chart.height() / 2)) == index) {
                if (first < 0)
                    first = x;
                last = x;
            }
        EXPECT_GE(first, 0) << "bar " << index << " has no place";
        return (first + last) / 2;
    }
    TBarChart chart;
};
}

TEST_F(BarChartTest, BarsStandOnTheBaseLineInProportionAndNegativesHangBelow)
{
    chart.SetBars({{"甲", 100}, {"乙", 50}, {"丙", -50}, {"丁", 0}});
    ASSERT_EQ(chart.Bars().size(), 4);
    const QImage image = Paint();
    const auto [top0, bottom0] = Extent(image, CentreOf(0), Positive);
    const auto [top1, bottom1] = Extent(image, CentreOf(1), Positive);
    const auto [top2, bottom2] = Extent(image, CentreOf(2), Negative);
    ASSERT_GE(top0, 0);
    ASSERT_GE(top1, 0);
    ASSERT_GE(top2, 0);
    // Both positive bars end on the same base line, where the negative one starts.
    EXPECT_NEAR(bottom0, bottom1, 1);
    EXPECT_NEAR(top2, bottom0 + 1, 2);
    // Heights in proportion to the values: 100 is twice 50, -50 as long as 50.
    const int h0 = bottom0 - top0 + 1, h1 = bottom1 - top1 + 1, h2 = bottom2 - top2 + 1;
    EXPECT_NEAR(h0, 2 * h1, 2);
    EXPECT_NEAR(h2, h1, 2);
    // No bar for zero, and no negative colour on the positive bars.
    EXPECT_EQ(Extent(image, CentreOf(3), Positive).first, -1);
    EXPECT_EQ(Extent(image, CentreOf(0), Negative).first, -1);

    EXPECT_EQ(chart.BarAt(QPoint(CentreOf(2), top2)), 2);
    EXPECT_EQ(chart.BarAt(QPoint(0, 0)), -1);
}

TEST_F(BarChartTest, ManyBarsAllFitAndClearingLeavesNoBar)
{
    QList<TBarChart::Bar> bars;
    for (int i = 0; i < 120; ++i)
        bars.append({QStringLiteral("2016-%1").arg(i), double(i % 7 + 1)});
    chart.SetBars(bars);
    const int last = CentreOf(119);
    EXPECT_LT(last, chart.width());
    EXPECT_GE(Extent(Paint(), last, Positive).first, 0);   // the last bar is still drawn
    chart.Clear();
    EXPECT_TRUE(chart.Bars().isEmpty());
    EXPECT_EQ(chart.BarAt(QPoint(chart.width() / 2, chart.height() / 2)), -1);
    const QImage empty = Paint();
    for (int x = 0; x < empty.width(); x += 3)
        EXPECT_EQ(Extent(empty, x, Positive).first, -1) << "a bar left at x=" << x;
}
