/*
 * Counts new records per calendar month within the current user's data scope, for customers or for
 * orders as ReportMode selects, and turns the loaded rows into chart bars. FormShow sets the count
 * title first because LoadGrowth uses it as the grid's third column title. LoadGrowth then folds
 * pending month counts and reads hb_MonthCount for one table. ChartBars places each loaded month
 * on a numeric axis and fills the gaps.
 */
#include "stats/RCustomerRatioUnit.h"

#include "data/CurrentUser.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "data/SunUnit.h"

#include <QMap>
#include "ui/QueryModel.h"

TRCustomerRatioForm::TRCustomerRatioForm(QWidget* parent)
    : TStatScreen(QStringLiteral("RCustomerRatioForm"), QStringLiteral("客户增长统计.xls"), true, parent)
{
}

void TRCustomerRatioForm::FormShow()
{
    // Any other ReportMode value loads nothing.
    if (ReportMode == QLatin1String("0")) {
        SetCountTitle(QStringLiteral("本月增加客户数量"));
        LoadCustomerGrowth();
    } else if (ReportMode == QLatin1String("1")) {
        SetCountTitle(QStringLiteral("本月增加订单数量"));
        LoadOrderGrowth();
    }
}

void TRCustomerRatioForm::SetCountTitle(const QString& title)
{
    countTitle = title;
    Chart1->SetTitle(title);
}

void TRCustomerRatioForm::LoadCustomerGrowth() { LoadGrowth(QStringLiteral("hb_CustomerInfo")); }
void TRCustomerRatioForm::LoadOrderGrowth() { LoadGrowth(QStringLiteral("hb_OrderInfo")); }

void TRCustomerRatioForm::LoadGrowth(const QString& table)
{
    const TSqlCondition scope = DataScopeCondition(CurrentUser);
    const QStringList titles{QStringLiteral("年份"), QStringLiteral("月份"), countTitle};
    // The counts kept per owner, department and month (on the server as the changes of each
    // statement, folded here first, so that writers never wait for each other).
    // A failed fold leaves neither the grid nor the chart with the last figures.
    EmptyGrid();
    // The fold runs only when the dialect supplies a statement for it.
    if (const QString fold = SqlDialect::FoldMonthCounts(); !fold.isEmpty())
        dm().Run(fold);
    // A zero year or month becomes null, which ChartBars skips, and groups whose tallies sum to 0
    // or less are left out.
    LoadGrid(QStringLiteral("select cast(nullif(YearNo,0) as bigint) as Year1,cast(nullif(MonthNo,0) as bigint) as Month1,"
                            "cast(sum(Tally) as bigint) as Count1 "
                            "from hb_MonthCount where TableName=?") +
                 (scope.isEmpty() ? QString() : QStringLiteral(" and ") + scope.sql) +
                 QStringLiteral(" group by YearNo,MonthNo having sum(Tally)>0 order by YearNo,MonthNo"),
             QVariantList{table} + scope.params, titles);
}

QList<TBarChart::Bar> TRCustomerRatioForm::ChartBars(const TQueryModel& rows)
{
    // Months as year * 12 + month - 1; rows without a readable date have no place on the axis.
    QMap<int, double> counts;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QSqlRecord record = rows.record(row);
        if (record.isNull(QStringLiteral("Year1")) || record.isNull(QStringLiteral("Month1")))
            continue;
        // Month key example: March 2024 is 2024 * 12 + 3 - 1 = 24290, and label turns 24290 back
        // into 2024-03.
        counts.insert(record.value(QStringLiteral("Year1")).toInt() * 12 + record.value(QStringLiteral("Month1")).toInt() - 1,
                      record.value(QStringLiteral("Count1")).toDouble());
    }
    const auto label = [](int month) {
        return QStringLiteral("%1-%2").arg(month / 12).arg(month % 12 + 1, 2, 10, QLatin1Char('0'));
    };
    QList<TBarChart::Bar> bars;
    if (counts.isEmpty())
        return bars;
    // A span of MaxChartMonths or more draws only the months that hold rows. A shorter span gets
    // one bar for every month from first to last, with 0 where a month has no row.
    if (counts.lastKey() - counts.firstKey() >= MaxChartMonths) {
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            bars.append({label(it.key()), it.value()});
        return bars;
    }
    for (int month = counts.firstKey(); month <= counts.lastKey(); ++month)
        bars.append({label(month), counts.value(month, 0)});
    return bars;
}
