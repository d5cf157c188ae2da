#include "stats/ROrderInfoUnit.h"

#include "data/CurrentUser.h"
#include "data/SunUnit.h"

#include "ui/QueryModel.h"

TROrderInfoForm::TROrderInfoForm(QWidget* parent)
    : TStatScreen(QStringLiteral("ROrderInfoForm"), QStringLiteral("销售精英排行榜.xls"), true, parent)
{
}

void TROrderInfoForm::LoadRanking()
{
    // The month of an order is that of its record date; orders dated after now are left out.
    // Ties rank by name, so every showing and export gives the same order.
    QString sql = QStringLiteral("select UserName,sum(htMoney) as CurMoney,count(1) as CurCoun,UserID from hb_OrderInfo where ");
    const TSqlCondition scope = DataScopeCondition(CurrentUser);
    QVariantList params;
    if (!scope.isEmpty()) {
        sql += scope.sql + QStringLiteral(" and ");
        params << scope.params;
    }
    sql += QStringLiteral("Date1>=? and Date1<=? group by UserID,UserName");
    params << MonthStartText() << NowText();
    sql += ByCount() ? QStringLiteral(" order by count(1) desc") : QStringLiteral(" order by sum(htMoney) desc");
    sql += QStringLiteral(",UserName,UserID");
    Chart1->SetTitle(ByCount() ? QStringLiteral("本月订单数") : QStringLiteral("本月合同额"));
    LoadGrid(sql, params, {QStringLiteral("业务员"), QStringLiteral("本月合同额"), QStringLiteral("本月订单数")});
}

QList<TBarChart::Bar> TROrderInfoForm::ChartBars(const TQueryModel& rows)
{
    QList<TBarChart::Bar> bars;
    const QString value = ByCount() ? QStringLiteral("CurCoun") : QStringLiteral("CurMoney");
    for (int row = 0; row < rows.rowCount(); ++row)
        bars.append({rows.FieldValue(row, QStringLiteral("UserName")).toString(), rows.FieldValue(row, value).toDouble()});
    return bars;
}
