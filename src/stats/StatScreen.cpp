#include "stats/StatScreen.h"

#include "data/Clock.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"
#include "ui/GridView.h"
#include "ui/QueryModel.h"
#include "files/Texts.h"
#include "ui/XlsExport.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int MaxColumnWidth = 320;
}

TStatScreen::TStatScreen(const QString& name, const QString& fileName, bool withChart, QWidget* parent)
    : THostedScreen(parent), DBGridEh1(new QTableView(this)), xxQuery(new TQueryModel(this)),
      body(new QSplitter(Qt::Horizontal, this)), exportFileName(fileName)
{
    setObjectName(name);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    ui::SetupGrid(DBGridEh1);
    DBGridEh1->setModel(xxQuery);
    DBGridEh1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    body->setObjectName(QStringLiteral("Splitter1"));   // its positions are remembered by that name
    body->setChildrenCollapsible(false);
    body->addWidget(DBGridEh1);
    body->setStretchFactor(body->indexOf(DBGridEh1), 1);
    if (withChart) {
        Chart1 = new TBarChart(this);
        Chart1->setObjectName(QStringLiteral("Chart1"));
        body->addWidget(Chart1);
        body->setStretchFactor(body->indexOf(Chart1), 2);
    }

    QWidget* bar = ui::ToolBar(this);
    bsSkinSpeedButton1 = ui::AddToolButton(bar, QStringLiteral("bsSkinSpeedButton1"), QStringLiteral("导出"),
                                           QStyle::SP_DialogSaveButton);
    bsSkinSpeedButton2 = ui::AddToolButton(bar, QStringLiteral("bsSkinSpeedButton2"), QStringLiteral("关闭"),
                                           QStyle::SP_DialogCloseButton);
    ui::EndToolBar(bar);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(body, 1);
    layout->addWidget(bar);

    connect(bsSkinSpeedButton1, &QToolButton::clicked, this, ui::guarded([this] { ExportClick(); }));
    connect(bsSkinSpeedButton2, &QToolButton::clicked, this, [this] { CloseClick(); });
    ui::AddGridMenuEntry(DBGridEh1, QStringLiteral("GridExport"), QStringLiteral("导出"), [this] { ExportClick(); });
}

void TStatScreen::resizeEvent(QResizeEvent* event)
{
    THostedScreen::resizeEvent(event);
    if (!laidOut && Chart1 && isVisible() && body->width() > 0) {
        // The first real size gives the chart the larger share; later the user's split stays.
        laidOut = true;
        if (!ui::RestoreSplitter(body))   // the user's own split of an earlier run, else the default
            body->setSizes({38 * body->width() / 100, 62 * body->width() / 100});
    }
}

QString TStatScreen::MonthStartText()
{
    const QDate today = Clock::today();
    return ui::DateText(QDate(today.year(), today.month(), 1));
}

QString TStatScreen::NowText() { return ui::DateTimeText(Clock::now()); }

void TStatScreen::EmptyGrid()
{
    xxQuery->clear();
    if (Chart1)
        Chart1->Clear();
}

void TStatScreen::LoadGrid(const QString& sql, const QVariantList& params, const QStringList& titles)
{
    // Emptied first: when the statement fails, neither the grid nor the chart keeps old figures.
    EmptyGrid();
    xxQuery->SetTitles(titles);
    // The chart draws every row, not only those the grid has shown so far. A grouped result is
    // small (a row per month or per person), so the model takes it whole at once instead of the
    // database running the statement a second time.
    if (Chart1)
        xxQuery->OpenWhole(sql, params);
    else
        xxQuery->Open(sql, params);
    for (int column = 0; column < xxQuery->columnCount(); ++column)
        DBGridEh1->setColumnHidden(column, column >= titles.size());
    DBGridEh1->resizeColumnsToContents();
    for (int column = 0; column < titles.size(); ++column)
        DBGridEh1->setColumnWidth(column, std::min(DBGridEh1->columnWidth(column), MaxColumnWidth));
    if (xxQuery->rowCount() > 0)
        DBGridEh1->selectRow(0);

    if (Chart1)
        Chart1->SetBars(ChartBars(*xxQuery));
}

QList<TBarChart::Bar> TStatScreen::ChartBars(const TQueryModel&) { return {}; }

void TStatScreen::ExportClick()
{
    // Every row of the statement the grid shows, in the grid's visible columns.
    ui::ExportToXls(this, ui::GridSource(DBGridEh1), exportFileName);
}

void TStatScreen::CloseClick() { close(); }
