#pragma once
#include "stats/StatScreen.h"

// This month's salespeople, best first, within the user's data scope: by the total contract
// amount of their orders, or in ReportMode "1" by the number of their orders. Both menu commands
// show this one screen and set ReportMode every time.
class TROrderInfoForm : public TStatScreen {
    Q_OBJECT
public:
    explicit TROrderInfoForm(QWidget* parent = nullptr);

    void LoadRanking();
    bool ByCount() const { return ReportMode == QLatin1String("1"); }

protected:
    void FormShow() override { LoadRanking(); }
    QList<TBarChart::Bar> ChartBars(const TQueryModel& rows) override;
};
