#include "ui/ListScreen.h"

#include "ui/ListPrint.h"
#include "ui/GridView.h"

#include <QRegularExpression>

#include "data/CurrentUser.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "data/DbError.h"
#include "data/SearchKeys.h"
#include "ui/Dialogs.h"
#include "data/BackgroundCount.h"

#include <QElapsedTimer>

#include <QHeaderView>
#include <QLabel>
#include <QSqlQuery>
#include <QTableView>
#include <QHBoxLayout>
#include <QVBoxLayout>

TListScreen::TListScreen(const TListConfig& cfg, QWidget* parent)
    : THostedScreen(parent), config(cfg), grid(new QTableView(this)), countLabel(new QLabel(this)),
      model(new TQueryModel(this))
{
    outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    center = new QVBoxLayout;
    outer->addLayout(center, 1);
    grid->setObjectName(config.gridName);
    countLabel->setObjectName(config.countLabelName);
    ui::SetupGrid(grid);
    grid->setModel(model);
    center->addWidget(grid, 1);
    center->addWidget(countLabel);
    connect(grid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && rows > 0)
            ui::RunGuarded([this] { RowDoubleClicked(); });
    });
    // Enter on a row does what a double-click does.
    ui::OnEnter(grid, [this] {
        if (rows > 0)
            RowDoubleClicked();
    });
    FilterText = QStringLiteral("1=1");
    // A page that cannot be read: reloading counts again too; a list left as it is says how far
    // it got under its count.
    model->Reload = [this] { RefreshList(); };
    model->Stopped = [this] {
        countLabel->setText(config.countFormat.arg(rows) + QStringLiteral("（已显示 %1 条，其余无法读取）").arg(model->rowCount()));
    };
}

TListScreen::~TListScreen() { StopCounting(); }

void TListScreen::SetToolRow(QWidget* row) { center->insertWidget(0, row); }
void TListScreen::SetSidePanel(QWidget* panel) { outer->insertWidget(0, panel); }
void TListScreen::SetBottomBar(QWidget* bar) { center->addWidget(bar); }

void TListScreen::SetOwnRowsFilter()
{
    FilterText = QStringLiteral("UserID=?");
    FilterParams = {CurrentUser.UserID.toLongLong()};
}

TSelect TListScreen::ListStatement() const
{
    QStringList fields{config.key};
    for (const TGridColumn& c : config.columns)
        fields << c.field;
    fields << config.hiddenFields;
    return TSelect().Columns(fields).From(config.table).OrderBy(config.orderBy).Key(config.key);
}

TSelect TListScreen::Statement() const
{
    TSelect rows = ListStatement();
    if (FilterText != QLatin1String("1=1"))
        rows.Where(FilterText, FilterParams);
    return rows;
}

void TListScreen::RefreshList()
{
    QStringList titles;
    for (const TGridColumn& c : config.columns)
        titles << c.title;
    // Names written since the last look get their search and sort keys first.
    if (SearchKeys::HasKeys(config.table))
        SearchKeys::CatchUpQuietly();
    const TSelect statement = Statement();

    // The count starts first and runs beside the first page; the rows show once the count is
    // there or TBackgroundCount::ScreenWait has passed, and a count that takes longer shows when it arrives.
    QElapsedTimer started;
    started.start();
    const TRowCount count = CountRows();
    std::shared_ptr<TBackgroundCount> counted;
    if (!count.known)
        counted = TBackgroundCount::Start(count.number.sql, count.number.params, this, [this](const TBackgroundCount& arrived) {
            if (counting.get() != &arrived)
                return;
            counting.reset();
            if (arrived.Error().isEmpty())
                ShowCount(arrived.Rows());
            else
                ShowCountFailed(arrived.Error());
        });

    model->SetTitles(titles, 1);
    try {
        model->Open(statement);
    } catch (...) {
        if (counted)
            counted->Drop();
        throw;   // the previous rows stay, and so does their count, arrived or awaited
    }
    StopCounting();
    grid->setColumnHidden(0, true);
    for (int i = 0; i < config.hiddenFields.size(); ++i)
        grid->setColumnHidden(1 + config.columns.size() + i, true);
    ui::FitColumns(grid);
    if (model->rowCount() > 0)
        grid->selectRow(0);

    if (count.known) {
        ShowCount(*count.known);
    } else if (counted->ArrivedWithin(started)) {
        if (counted->Error().isEmpty())
            ShowCount(counted->Rows());
        else
            ShowCountFailed(counted->Error());
    } else {
        counting = counted;
        rows = model->rowCount();
        countLabel->setText(config.countFormat.arg(QStringLiteral("…")));
        countLabel->setToolTip(QStringLiteral("正在统计记录数，列表已可使用"));
    }
}

void TListScreen::ShowCount(qlonglong count)
{
    rows = int(count);
    countLabel->setText(config.countFormat.arg(rows));
    countLabel->setToolTip({});
}

void TListScreen::ShowCountFailed(const QString& detail)
{
    // The rows are there; only their number is missing.
    rows = model->rowCount();
    countLabel->setText(config.countFormat.arg(QStringLiteral("?")) + QStringLiteral("（无法统计记录数，请稍后刷新再试）"));
    countLabel->setToolTip(detail);
}

void TListScreen::StopCounting()
{
    if (counting)
        counting->Drop();
    counting.reset();
}

TListScreen::TRowCount TListScreen::CountRows()
{
    // Without a condition the file counts the table from its smallest index's pages; "where 1=1"
    // would make it read every row (46 against 7 ms for 3,000,000 visits).
    if (CountFilterText.isEmpty())
        return {Statement().Count(), {}};
    TSelect counted = ListStatement();
    if (CountFilterText != QLatin1String("1=1"))
        counted.Where(CountFilterText, CountFilterParams);
    return {counted.Count(), {}};
}

int TListScreen::SelectedID() const
{
    const int row = ui::CurrentRow(grid);
    if (row < 0 || rows == 0)
        return 0;
    return model->FieldValue(row, config.key).toInt();
}

QVariant TListScreen::SelectedValue(const QString& field) const
{
    const int row = ui::CurrentRow(grid);
    if (row < 0 || rows == 0)
        return {};
    return model->FieldValue(row, field);
}

void TListScreen::showEvent(QShowEvent* event)
{
    if (!printEntry) {
        printEntry = true;
        ui::AddGridMenuEntry(grid, QStringLiteral("GridPrint"), QStringLiteral("打印"), [this] { PrintList(); });
    }
    THostedScreen::showEvent(event);
}

void TListScreen::PrintList()
{
    // "Vorlin客户关系管理V1.10--【客户管理】" names the screen between the brackets.
    static const QRegularExpression named(QStringLiteral("【(.+)】"));
    const QString title = window()->windowTitle();
    const QRegularExpressionMatch match = named.match(title);
    print::PrintRows(this, grid, match.hasMatch() ? match.captured(1) : title, {});
}
