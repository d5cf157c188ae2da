// This month's rankings: the sales ranking by amount and by count on one shared screen, the
// payment ranking with reversals, the month's bounds from the clock, scope and stable ties.
#include "StatsFixture.h"

#include "stats/RDueUnit.h"
#include "stats/ROrderInfoUnit.h"

namespace {
class RankingTest : public StatsTest {
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        // Clock: 2026-03-15 10:20:30.
        AddOrder(me, "2026-02-28 23:59:59", 9000);    // last month
        AddOrder(me, "2026-03-01 00:00:00", 100);     // the first moment of the month
        AddOrder(me, "2026-03-05 09:00:00", 150);     // a day before the 10th
        AddOrder(me, "2026-03-15 08:00:00", 50);
        AddOrder(me, "2026-03-15 11:00:00", 7000);    // later today than now
        AddOrder(other, "2026-03-02 10:00:00", 900);
        AddOrder(boss, "2026-03-12 10:00:00", 200);
        AddOrder(boss, "2026-03-13 10:00:00", 100);
        AddOrder(boss, "2026-04-01 10:00:00", 5000);  // next month
    }
    TROrderInfoForm* ShowSales(const char* menuItem) { return Run<TROrderInfoForm>(menuItem, "TROrderInfoForm"); }
    TRDueForm* ShowPayments() { return Run<TRDueForm>("CurReDueMenu", "TRDueForm"); }
};
}

TEST_F(RankingTest, AmountRankingCountsThisMonthUpToNowAndTheChartHoldsItsRows)
{
    TROrderInfoForm* form = ShowSales("CurSaleMenu");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(main->windowTitle(), "Vorlin客户关系管理V1.10--【本月销售精英排行榜(按合同额)】");
    EXPECT_EQ(Titles(form), (QStringList{"业务员", "本月合同额", "本月订单数"}));
    EXPECT_EQ(Rows(form), (QList<QStringList>{{"李四", "900.00", "1"}, {"张三", "300.00", "3"}, {"赵六", "300.00", "2"}}));
    EXPECT_EQ(Bars(form), (QStringList{"李四=900", "张三=300", "赵六=300"}));
    EXPECT_EQ(form->Chart()->Title(), "本月合同额");
    EXPECT_EQ(form->ExportFileName(), "销售精英排行榜.xls");
}

TEST_F(RankingTest, CountRankingThenAmountRankingReRanksTheSharedScreen)
{
    TROrderInfoForm* form = ShowSales("CurSaleCountMenu");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(main->windowTitle(), "Vorlin客户关系管理V1.10--【本月销售精英排行榜(按订单数)】");
    EXPECT_EQ(Rows(form), (QList<QStringList>{{"张三", "300.00", "3"}, {"赵六", "300.00", "2"}, {"李四", "900.00", "1"}}));
    EXPECT_EQ(Bars(form), (QStringList{"张三=3", "赵六=2", "李四=1"}));
    EXPECT_EQ(form->Chart()->Title(), "本月订单数");

    EXPECT_EQ(ShowSales("CurSaleMenu"), form);
    EXPECT_EQ(Rows(form).first(), (QStringList{"李四", "900.00", "1"}));
    EXPECT_EQ(Bars(form).first(), "李四=900");

    // Showing the same ranking again gives the same rows: ties keep one order.
    const QList<QStringList> before = Rows(form);
    ShowSales("CurSaleMenu");
    EXPECT_EQ(Rows(form), before);
}

TEST_F(RankingTest, TiesRankByName)
{
    // Grouping alone would list them by user key (张三, 李四, 吴七); the name decides instead.
    Sql("delete from hb_OrderInfo");
    const int wu = AddUser("wu", "吴七", "1", 1, 1);
    AddOrder(other, "2026-03-05 10:00:00", 100);
    AddOrder(wu, "2026-03-03 10:00:00", 100);
    AddOrder(me, "2026-03-04 10:00:00", 100);
    AddPayment("李四", 50, "2026-03-02");
    AddPayment("张三", 50, "2026-03-02");
    AddPayment("吴七", 50, "2026-03-02");
    const QList<QStringList> sales{{"吴七", "100.00", "1"}, {"张三", "100.00", "1"}, {"李四", "100.00", "1"}};
    EXPECT_EQ(Rows(ShowSales("CurSaleMenu")), sales);
    EXPECT_EQ(Rows(ShowSales("CurSaleCountMenu")), sales);
    EXPECT_EQ(Rows(ShowPayments()), (QList<QStringList>{{"吴七", "50.00"}, {"张三", "50.00"}, {"李四", "50.00"}}));
}

TEST_F(RankingTest, ScopeLimitsTheSalesRankingToOwnOrDepartmentOrders)
{
    LoginAs(me);
    TROrderInfoForm* form = ShowSales("CurSaleMenu");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Rows(form), (QList<QStringList>{{"张三", "300.00", "3"}}));

    main.reset();
    LoginAs(boss);
    form = ShowSales("CurSaleMenu");
    EXPECT_EQ(Rows(form), (QList<QStringList>{{"张三", "300.00", "3"}, {"赵六", "300.00", "2"}}));
    EXPECT_EQ(Bars(form), (QStringList{"张三=300", "赵六=300"}));
}

TEST_F(RankingTest, PaymentRankingSumsReversalsAndKeepsToThisMonth)
{
    AddPayment("王五", 500, "2026-03-05");
    AddPayment("王五", 300, "2026-03-10", 1, 1);     // reversed later ...
    AddPayment("王五", -300, "2026-03-10", 1, -1);   // ... by this row
    AddPayment("钱八", 400, "2026-03-01");
    AddPayment("钱八", 1000, "2026-02-28");          // last month
    AddPayment("钱八", 1000, "2026-04-01");          // next month
    AddPayment("孙九", -80, "2026-03-15");           // only a reversal this month: below zero
    AddPayment("周十", 60, "2026-03-15", other);     // entered by another user

    TRDueForm* form = ShowPayments();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(main->windowTitle(), "Vorlin客户关系管理V1.10--【本月回款排行榜】");
    EXPECT_EQ(Titles(form), (QStringList{"业务员", "本月回款额"}));
    EXPECT_EQ(Rows(form), (QList<QStringList>{{"王五", "500.00"}, {"钱八", "400.00"}, {"周十", "60.00"}, {"孙九", "-80.00"}}));
    EXPECT_EQ(Bars(form), (QStringList{"王五=500", "钱八=400", "周十=60", "孙九=-80"}));
    EXPECT_EQ(form->ExportFileName(), "本月回款排行榜.xls");

    main.reset();
    LoginAs(other);   // own rows: those this user entered
    form = ShowPayments();
    EXPECT_EQ(Rows(form), (QList<QStringList>{{"周十", "60.00"}}));
}

TEST_F(RankingTest, OnTheFirstOfTheMonthOnlyThatDayCounts)
{
    Clock::setFixed(QDateTime(QDate(2026, 4, 1), QTime(12, 0, 0)));
    AddPayment("钱八", 1000, "2026-04-01");
    AddPayment("钱八", 70, "2026-03-31");
    TROrderInfoForm* sales = ShowSales("CurSaleMenu");
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(Rows(sales), (QList<QStringList>{{"赵六", "5,000.00", "1"}}));
    EXPECT_EQ(Rows(ShowPayments()), (QList<QStringList>{{"钱八", "1,000.00"}}));

    // A month with nothing yet: empty grids and charts.
    Clock::setFixed(QDateTime(QDate(2026, 5, 3), QTime(8, 0, 0)));
    ShowSales("CurSaleMenu");
    EXPECT_TRUE(Rows(sales).isEmpty());
    EXPECT_TRUE(Bars(sales).isEmpty());
}
