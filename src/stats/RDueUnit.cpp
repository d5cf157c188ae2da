/*
 * Ranks this month's payment collectors by summed amount. LoadRanking fills the grid from hb_Due
 * rows dated from the month's start to now within the data scope, and ChartBars makes one bar per
 * grid row, in grid order.
 */
#include "stats/RDueUnit.h"

#include "data/CurrentUser.h"
#include "data/SunUnit.h"

#include "ui/QueryModel.h"

TRDueForm::TRDueForm(QWidget* parent)
    : TStatScreen(QStringLiteral("RDueForm"), QStringLiteral("本月回款排行榜.xls"), true, parent)
{
    Chart1->SetTitle(QStringLiteral("本月回款额"));
}

void TRDueForm::LoadRanking()
{
    // The month of a payment is that of its payment date; ties rank by the collector's name.
    QString sql = QStringLiteral("select DueUser,sum(Amount) as CurMoney from hb_Due where ");
    const TSqlCondition scope = DataScopeCondition(CurrentUser);
    QVariantList params;
    // The scope test comes before the date test and its parameters go first, so that they match
    // the order of the placeholders.
    if (!scope.isEmpty()) {
        sql += scope.sql + QStringLiteral(" and ");
        params << scope.params;
    }
    sql += QStringLiteral("DueDate>=? and DueDate<=? group by DueUser order by sum(Amount) desc,DueUser");
    params << MonthStartText() << NowText();
    LoadGrid(sql, params, {QStringLiteral("业务员"), QStringLiteral("本月回款额")});
}

QList<TBarChart::Bar> TRDueForm::ChartBars(const TQueryModel& rows)
{
    QList<TBarChart::Bar> bars;
    for (int row = 0; row < rows.rowCount(); ++row)
        bars.append({rows.FieldValue(row, QStringLiteral("DueUser")).toString(),
                     rows.FieldValue(row, QStringLiteral("CurMoney")).toDouble()});
    return bars;
}
