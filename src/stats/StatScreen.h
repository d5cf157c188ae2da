#pragma once
#include "ui/BarChart.h"
#include "ui/HostedScreen.h"

#include <QStringList>
#include <QVariantList>

class QSplitter;
class QTableView;
class QToolButton;
class TQueryModel;

// The statistics screens' common frame: the read-only grid DBGridEh1 over xxQuery, optionally a
// bar chart of the same rows beside it, and the bottom tool bar with 导出 (bsSkinSpeedButton1) and
// 关闭 (bsSkinSpeedButton2). A screen runs its statement with LoadGrid and the chart is drawn from
// every row of it.
class TStatScreen : public THostedScreen {
    Q_OBJECT
public:
    TStatScreen(const QString& objectName, const QString& exportFileName, bool withChart, QWidget* parent = nullptr);

    void ExportClick();   // 导出
    void CloseClick();   // 关闭

    QTableView* Grid() const { return DBGridEh1; }
    TQueryModel* Model() const { return xxQuery; }
    TBarChart* Chart() const { return Chart1; }   // nullptr on a screen without a chart
    QString ExportFileName() const { return exportFileName; }

    // "This month" of the rankings: its first day as an ISO date, and now as a date-time text,
    // both from the program's clock.
    static QString MonthStartText();
    static QString NowText();

protected:
    // Runs sql for the grid (titles for the first columns; the columns after them are fetched but
    // hidden) and redraws the chart from all of its rows. A failed statement leaves the grid and
    // the chart empty and raises DbError.
    void LoadGrid(const QString& sql, const QVariantList& params, const QStringList& titles);
    // Empties the grid and the chart.
    void EmptyGrid();
    // The chart's bars for all rows of the statement.
    virtual QList<TBarChart::Bar> ChartBars(const TQueryModel& rows);

    void resizeEvent(QResizeEvent* event) override;

    // The area left of the grid, for a screen that puts a panel there.
    QSplitter* Body() const { return body; }

    QTableView* DBGridEh1;
    TQueryModel* xxQuery;
    TBarChart* Chart1 = nullptr;
    QToolButton* bsSkinSpeedButton1;
    QToolButton* bsSkinSpeedButton2;

private:
    QSplitter* body;
    QString exportFileName;
    bool laidOut = false;
};
