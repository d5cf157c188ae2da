// Customer and order growth: one row per month that holds records, the chart on a continuous
// month axis, the title switch between the two commands, and the data scope.
#include "StatsFixture.h"

#include "data/SqlDialect.h"
#include "data/CurrentUser.h"
#include "data/dmUnit.h"
#include "data/SunUnit.h"
#include "stats/RCustomerRatioUnit.h"

#include <QElapsedTimer>
#include <QSqlQuery>

namespace {
class GrowthTest : public StatsTest {
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        AddCustomer("甲", me, "2025-11-03");
        AddCustomer("乙", me, "2025-11-30");
        AddCustomer("丙", other, "2026-01-15");
        AddCustomer("丁", boss, "2026-03-01");
        AddCustomer("戊", me, "2026-03-09");
        AddCustomer("己", other, "2026-03-31");
        AddOrder(me, "2025-12-31 23:59:59", 100);
        AddOrder(other, "2026-01-01 00:00:00", 200);
        AddOrder(other, "2026-01-20 08:00:00", 300);
    }
    TRCustomerRatioForm* Show(const char* menuItem) { return Run<TRCustomerRatioForm>(menuItem, "TRCustomerRatioForm"); }
};
}

TEST_F(GrowthTest, CustomersPerMonthAscendingWithoutEmptyMonthsAndAChartWithThem)
{
    TRCustomerRatioForm* form = Show("CustomerTMenu");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(main->windowTitle(), "Vorlin客户关系管理V1.10--【客户增长统计】");
    EXPECT_EQ(Titles(form), (QStringList{"年份", "月份", "本月增加客户数量"}));
    EXPECT_EQ(Rows(form), (QList<QStringList>{{"2025", "11", "2"}, {"2026", "1", "1"}, {"2026", "3", "3"}}));
    // Year and month are whole numbers, not texts such as "01" (the server's driver gives an
    // unsigned type for a positive bigint, the file a signed one).
    for (const char* field : {"Year1", "Month1"}) {
        const QVariant value = form->Model()->FieldValue(1, field);
        EXPECT_TRUE(value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong)
            << field << " is " << value.typeName();
    }
    EXPECT_EQ(form->Model()->FieldValue(1, "Year1").toLongLong(), 2026);
    EXPECT_EQ(form->Model()->FieldValue(1, "Month1").toLongLong(), 1);

    EXPECT_EQ(Bars(form), (QStringList{"2025-11=2", "2025-12=0", "2026-01=1", "2026-02=0", "2026-03=3"}));
    EXPECT_EQ(form->Chart()->Title(), "本月增加客户数量");
}

TEST_F(GrowthTest, TheOrderCommandSwitchesTitleAndTableAndBackAgain)
{
    TRCustomerRatioForm* form = Show("CustomerTMenu");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Show("VisitTMenu"), form);   // one screen for both commands
    EXPECT_EQ(main->windowTitle(), "Vorlin客户关系管理V1.10--【拜访情况统计】");
    EXPECT_EQ(Titles(form), (QStringList{"年份", "月份", "本月增加订单数量"}));
    EXPECT_EQ(Rows(form), (QList<QStringList>{{"2025", "12", "1"}, {"2026", "1", "2"}}));
    EXPECT_EQ(Bars(form), (QStringList{"2025-12=1", "2026-01=2"}));
    EXPECT_EQ(form->Chart()->Title(), "本月增加订单数量");
    EXPECT_EQ(form->ExportFileName(), "客户增长统计.xls");

    Show("CustomerTMenu");
    EXPECT_EQ(Titles(form).last(), "本月增加客户数量");
    EXPECT_EQ(Rows(form).size(), 3);
    EXPECT_EQ(Bars(form).size(), 5);
}

TEST_F(GrowthTest, EachRoleCountsItsScopeOnly)
{
    struct Case {
        const char* who;
        int user;   // 0: the administrator
        const char* menuItem;
        QList<QStringList> rows;
    };
    const Case cases[] = {
        {"everything", 0, "CustomerTMenu", {{"2025", "11", "2"}, {"2026", "1", "1"}, {"2026", "3", "3"}}},
        {"own customers", me, "CustomerTMenu", {{"2025", "11", "2"}, {"2026", "3", "1"}}},
        {"department's customers", boss, "CustomerTMenu", {{"2025", "11", "2"}, {"2026", "3", "2"}}},
        {"own orders", other, "VisitTMenu", {{"2026", "1", "2"}}},
        {"department's orders", boss, "VisitTMenu", {{"2025", "12", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        main.reset();
        if (c.user)
            LoginAs(c.user);
        else
            LoginAsAdmin();
        TRCustomerRatioForm* form = Show(c.menuItem);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(Rows(form), c.rows);
    }
}

TEST_F(GrowthTest, TheChartFillsTheGapsAcrossYearsAndSkipsRowsWithoutADate)
{
    Sql("delete from hb_CustomerInfo");
    AddCustomer("甲", me, "2024-12-01");
    AddCustomer("乙", me, "2025-02-10");
    AddCustomer("丙", me, "2025-02-11");
    Sql("insert into hb_CustomerInfo(Customer,UserID,DeptID) values('无日期',1,1)");
    TRCustomerRatioForm* form = Show("CustomerTMenu");
    ASSERT_NE(form, nullptr);
    // The grid keeps the statement's rows, the undated customers among them.
    EXPECT_EQ(Rows(form), (QList<QStringList>{{"", "", "1"}, {"2024", "12", "1"}, {"2025", "2", "2"}}));
    EXPECT_EQ(Bars(form), (QStringList{"2024-12=1", "2025-01=0", "2025-02=2"}));
}

TEST_F(GrowthTest, AnEmptyOrFailedResultEmptiesGridAndChart)
{
    TRCustomerRatioForm* form = Show("CustomerTMenu");
    ASSERT_NE(form, nullptr);
    ASSERT_FALSE(Bars(form).isEmpty());

    // A statement that fails (its table gone) leaves nothing of the last result behind.
    Sql("alter table hb_MonthCount rename to hb_MonthGone");
    Show("VisitTMenu");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("hb_MonthCount", Qt::CaseInsensitive)) << errors[0].toStdString();
    EXPECT_TRUE(Rows(form).isEmpty());
    EXPECT_TRUE(Bars(form).isEmpty());

    Sql("alter table hb_MonthGone rename to hb_MonthCount");
    Sql("delete from hb_OrderInfo");
    Show("VisitTMenu");
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(Rows(form).isEmpty());
    EXPECT_TRUE(Bars(form).isEmpty());
    EXPECT_EQ(Titles(form), (QStringList{"年份", "月份", "本月增加订单数量"}));
}

TEST_F(GrowthTest, TheChartHoldsEveryRowEvenWhenTheGridHasFetchedOnlySome)
{
    // 25 years of months: more rows than the grid fetches at first.
    Sql("delete from hb_CustomerInfo");
    Sql("begin");
    for (int month = 0; month < 300; ++month)
        AddCustomer("甲", me, QDate(2001, 1, 10).addMonths(month).toString("yyyy-MM-dd"));
    Sql("commit");
    TRCustomerRatioForm* form = Show("CustomerTMenu");
    ASSERT_NE(form, nullptr);
    const QStringList bars = Bars(form);
    ASSERT_EQ(bars.size(), 300);
    EXPECT_EQ(bars.first(), "2001-01=1");
    EXPECT_EQ(bars.last(), "2025-12=1");
    EXPECT_EQ(Rows(form).size(), 300);
}

namespace {
// The rows of table in the logged-in user's scope grouped by year and month of Date1, as the screen
// shows them (rows without a date first): what the monthly counts must always add up to.
QList<QStringList> GroupedRows(const QString& table)
{
    const TSqlCondition scope = DataScopeCondition(CurrentUser);
    const QString year = SqlDialect::Year("Date1"), month = SqlDialect::Month("Date1");
    QSqlQuery q = dm().Run(QStringLiteral("select %1, %2, count(*) from %3%4 group by %1, %2 order by 1 nulls first, 2 nulls first")
                               .arg(year, month, table, scope.isEmpty() ? QString() : QStringLiteral(" where ") + scope.sql),
                           scope.params);
    QList<QStringList> rows;
    while (q.next())
        rows << QStringList{q.value(0).isNull() ? QString() : QString::number(q.value(0).toLongLong()),
                            q.value(1).isNull() ? QString() : QString::number(q.value(1).toLongLong()), q.value(2).toString()};
    return rows;
}
}

// The growth is kept as counts per owner, department and month (on the server as each statement's
// changes, folded when the screen reads them); whatever happens to the
// customers and orders (added without a date, moved to another month or owner, handed to another
// department, deleted), the screen shows what grouping the rows themselves shows, in every scope.
TEST_F(GrowthTest, TheMonthlyCountsFollowEveryChangeOfTheRows)
{
    const auto bothWays = [&](const char* menuItem, int user) {
        main.reset();
        if (user)
            LoginAs(user);
        else
            LoginAsAdmin();
        TRCustomerRatioForm* form = Show(menuItem);
        const QList<QStringList> counted = form ? Rows(form) : QList<QStringList>();
        const QList<QStringList> grouped = GroupedRows(QLatin1String(menuItem) == "CustomerTMenu" ? "hb_CustomerInfo" : "hb_OrderInfo");
        if (user == 0) {
            EXPECT_FALSE(grouped.isEmpty()) << menuItem;
        }
        EXPECT_EQ(counted, grouped) << menuItem << " as " << user;
    };
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        for (int user : {0, me, boss, other}) {
            bothWays("CustomerTMenu", user);
            bothWays("VisitTMenu", user);
        }
    };
    check("as added");
    Sql("insert into hb_CustomerInfo(Customer,UserID,DeptID) values('无日期',?,1)", {me});
    Sql("insert into hb_CustomerInfo(Customer,Date1) values('无主','2026-03-02')");
    AddOrder(me, "2026-03-05 10:00:00", 50);
    check("added without a date or an owner");
    Sql("update hb_CustomerInfo set Date1='2025-12-24' where Customer='戊'");
    Sql("update hb_OrderInfo set Date1='2026-02-01 09:00:00' where UserID=?", {other});
    check("moved to another month");
    Sql("update hb_CustomerInfo set UserID=?,DeptID=2 where UserID=?", {other, me});
    Sql("update hb_OrderInfo set DeptID=2 where UserID=?", {me});
    check("handed to another owner and department");
    Sql("delete from hb_CustomerInfo where Customer in ('甲','无日期')");
    Sql("delete from hb_OrderInfo where UserID=?", {other});
    check("deleted");
    Sql("delete from hb_CustomerInfo");
    Sql("delete from hb_OrderInfo");
    main.reset();
    LoginAsAdmin();
    TRCustomerRatioForm* form = Show("CustomerTMenu");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(Rows(form).isEmpty()) << "months whose rows are all gone show no more";
}

// On the server many people write at once: adding customers in the same month for the same owner
// never waits for another's open transaction nor for the screen's folding of the counts, and the
// folding loses no change, also one committed after it.
TEST_F(GrowthTest, WritersNeverWaitForTheMonthlyCountsAndFoldingLosesNone)
{
    if (!testdb::OnServer())
        GTEST_SKIP() << "the file has one writer at a time";
    QSqlQuery other(Other());
    ASSERT_TRUE(other.exec("begin"));
    ASSERT_TRUE(other.exec(QStringLiteral("insert into hb_CustomerInfo(Customer,UserID,DeptID,Date1) values('他的',%1,1,'2026-03-20')").arg(me)));

    QElapsedTimer waited;
    waited.start();
    AddCustomer("我的", me, "2026-03-21");   // the same owner and month as the open insert
    TRCustomerRatioForm* form = Show("CustomerTMenu");
    ASSERT_NE(form, nullptr);
    EXPECT_LT(waited.elapsed(), 2000) << "a writer or the screen waited for the other's transaction";
    EXPECT_EQ(Rows(form).last(), (QStringList{"2026", "3", "4"})) << "the other's row is not committed yet";
    EXPECT_EQ(Count("select count(*) from hb_MonthCount where not Folded"), 0) << "every change seen is folded";

    ASSERT_TRUE(other.exec("commit"));
    EXPECT_EQ(Count("select count(*) from hb_MonthCount where not Folded"), 1) << "the change committed after the folding";
    form = Show("CustomerTMenu");
    EXPECT_EQ(Rows(form).last(), (QStringList{"2026", "3", "5"}));
    EXPECT_EQ(Count("select count(*) from hb_MonthCount where not Folded"), 0);
    EXPECT_EQ(Count("select count(*) from hb_MonthCount where TableName='hb_CustomerInfo'"),
              Count("select count(*) from (select distinct UserID,DeptID," + SqlDialect::Year("Date1") + "," + SqlDialect::Month("Date1") +
                    " from hb_CustomerInfo) a"))
        << "one row per owner, department and month";
}
