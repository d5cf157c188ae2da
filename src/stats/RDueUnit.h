#pragma once
#include "stats/StatScreen.h"

// This month's payment collectors ranked by the amount received, within the user's data scope.
// Reversal rows (negative amounts) lower their collector's sum like any other row.
class TRDueForm : public TStatScreen {
    Q_OBJECT
public:
    explicit TRDueForm(QWidget* parent = nullptr);

    void LoadRanking();

protected:
    void FormShow() override { LoadRanking(); }
    QList<TBarChart::Bar> ChartBars(const TQueryModel& rows) override;
};
