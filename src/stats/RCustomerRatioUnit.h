#pragma once
#include "stats/StatScreen.h"

// New records per calendar month over the whole history of one table, within the user's data
// scope: customers in ReportMode "0", orders in ReportMode "1". The chart shows the months on a
// continuous axis, months without records as zero bars.
class TRCustomerRatioForm : public TStatScreen {
    Q_OBJECT
public:
    explicit TRCustomerRatioForm(QWidget* parent = nullptr);

    void LoadCustomerGrowth();
    void LoadOrderGrowth();

    // A continuous month axis is drawn up to this many months; a longer span (a mistyped year)
    // draws only the months that hold records.
    static constexpr int MaxChartMonths = 1200;

protected:
    void FormShow() override;
    QList<TBarChart::Bar> ChartBars(const TQueryModel& rows) override;

private:
    void LoadGrowth(const QString& table);
    void SetCountTitle(const QString& title);

    QString countTitle;
};
