/*
 * TQueryModel reads a TSelect either a page at a time (dm().Browse) or whole (dm().Run, then every
 * row at once). It keeps the statement as opened and the one shown, so sorting and reloading can
 * run it again. Every fetch checks the query for a failed page and asks about reloading once the
 * event loop runs again. The ui helpers set up grids over such models: TGridSizer fits the columns
 * after each reload and stores dragged widths in QSettings, and event filters handle Ctrl+End and
 * Enter.
 */
#include "ui/QueryModel.h"

#include "data/DbError.h"
#include "data/PagedQuery.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"
#include "ui/GridView.h"
#include "files/Texts.h"

#include <QHeaderView>
#include <QSqlError>
#include <QSqlQuery>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QMap>
#include <QSet>
#include <QSettings>
#include <QStyle>
#include <QTableView>
#include <QTimer>

#include <algorithm>

TQueryModel::TQueryModel(QObject* parent) : QSqlQueryModel(parent)
{
    // The titles decide which columns are amounts.
    connect(this, &QAbstractItemModel::headerDataChanged, this, [this] { amountColumns.clear(); });
    // A reset may bring other columns, so the cache is emptied and IsAmountColumn fills it again
    // as cells ask.
    connect(this, &QAbstractItemModel::modelReset, this, [this] { amountColumns.clear(); });
}

void TQueryModel::Open(const TSelect& select) { OpenAs(false, select); }

void TQueryModel::Open(const QString& sql, const QVariantList& params) { OpenAs(false, TSelect::Opaque(sql, params)); }

void TQueryModel::OpenWhole(const TSelect& select) { OpenAs(true, select); }

void TQueryModel::OpenWhole(const QString& sql, const QVariantList& params) { OpenAs(true, TSelect::Opaque(sql, params)); }

void TQueryModel::OpenAs(bool whole, const TSelect& select)
{
    openWhole = whole;
    sortColumn = -1;   // every (re)load starts in the statement's own order
    // openWhole must be set before Read, which chooses the path by it; opened is assigned only
    // after Read returns, so a DbError leaves the earlier statement in place.
    Read(select);
    opened = select;
}

void TQueryModel::Read(const TSelect& select)
{
    if (!openWhole) {
        Load(dm().Browse(select));
    } else {
        const TStatement whole = select.Whole();
        Load(dm().Run(whole.sql, whole.params));
        // The base fetchMore is called, not the override, so this loop runs no page check.
        while (canFetchMore())
            QSqlQueryModel::fetchMore();
    }
    // Set only after Load succeeded, so Statement() keeps the earlier statement when the read
    // throws.
    shown = select;
}

void TQueryModel::sort(int column, Qt::SortOrder order)
{
    // Nothing is done before the first Open or for a column past the last; any column below 0,
    // such as -5, means the statement's own order.
    if (!opened || column >= columnCount())
        return;
    const TSelect sorted = column < 0 ? *opened : opened->OrderedBy(column, order == Qt::DescendingOrder, columnCount());
    try {
        // The sort state is set first: the reset it causes tells the grid's header what it shows.
        sortColumn = column < 0 ? -1 : column;
        sortOrder = order;
        Read(sorted);
    } catch (const DbError&) {
        // The own order is read again so the header and the rows agree before the error goes to
        // the caller; should that read throw too, its error propagates instead.
        sortColumn = -1;
        Read(*opened);
        throw;
    }
}

void TQueryModel::fetchMore(const QModelIndex& parent)
{
    QSqlQueryModel::fetchMore(parent);
    // Each page the grid asks for is checked once the base class has taken its rows.
    CheckPage();
}

void TQueryModel::FetchAll()
{
    // With nothing left to read, no statement is run.
    if (!canFetchMore())
        return;
    PagedQuery::ReadRest(query());   // one statement; the model then takes the rows it holds
    while (canFetchMore())
        QSqlQueryModel::fetchMore();
    CheckPage();
}

QString TQueryModel::PageFailedText(const QString& detail)
{
    return QStringLiteral("列表的下一页无法读取，是否重新加载？\n\n%1").arg(detail);
}

// The rows stop where a page failed; the question waits for the event loop, since a grid fetches
// while it scrolls or lays itself out.
void TQueryModel::CheckPage()
{
    const QString detail = PagedQuery::PageError(query());   // DbError::message() of the page
    // pageFailed makes one failed page ask once; Load clears it for the next query.
    if (pageFailed || detail.isEmpty())
        return;
    pageFailed = true;
    // With this as the timer's context the question is dropped if the model is destroyed first;
    // detail is captured by value.
    QTimer::singleShot(0, this, [this, detail] { AskReload(detail); });
}

void TQueryModel::AskReload(const QString& detail)
{
    ui::RunGuarded([this, detail] {
        if (!ui::AskQuestion(PageFailedText(detail))) {
            // On 否 the model keeps the rows it has.
            if (Stopped)
                Stopped();
            return;
        }
        // Reload, when set, takes precedence; otherwise the statement is opened again with the
        // same openWhole, and OpenAs drops any sort.
        if (Reload)
            Reload();
        else if (opened)
            OpenAs(openWhole, *opened);
    });
}

void TQueryModel::Load(QSqlQuery&& query)
{
    // Cleared before the new query, so a failed page in it asks again.
    pageFailed = false;
    setQuery(std::move(query));
    if (lastError().isValid())
        throw DbError(lastError());
    // The titles are set again after each load, so a new query's columns carry them.
    for (int i = 0; i < titles.size(); ++i)
        setHeaderData(firstTitled + i, Qt::Horizontal, titles[i]);
}

void TQueryModel::SetTitles(const QStringList& newTitles, int firstColumn)
{
    titles = newTitles;
    firstTitled = firstColumn;
    // Bounded by the current columns: five titles from column 2 over a four-column result title
    // columns 2 and 3 only; Load applies the stored list on the next read.
    for (int i = 0; i < titles.size() && firstTitled + i < columnCount(); ++i)
        setHeaderData(firstTitled + i, Qt::Horizontal, titles[i]);
}

int TQueryModel::FieldIndex(const QString& field) const { return record().indexOf(field); }

QVariant TQueryModel::FieldValue(int row, const QString& field) const
{
    // A row out of range gives an invalid QVariant.
    if (row < 0 || row >= rowCount())
        return {};
    return record(row).value(field);
}

bool TQueryModel::IsAmountColumn(int column) const
{
    if (column < 0)
        return false;
    if (amountColumns.size() != columnCount())
        amountColumns = QList<int>(columnCount(), -1);
    if (column >= amountColumns.size())
        return false;
    if (amountColumns[column] < 0)
        amountColumns[column] = ui::IsAmountTitle(headerData(column, Qt::Horizontal).toString()) ? 1 : 0;
    return amountColumns[column] == 1;
}

QVariant TQueryModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DisplayRole || role == Qt::TextAlignmentRole) {
        const QVariant value = QSqlQueryModel::data(index, Qt::DisplayRole);
        // Both the text and the alignment depend on whether the cell parses as an amount in an
        // amount column.
        const std::optional<double> amount = IsAmountColumn(index.column()) ? ui::AmountValue(value) : std::nullopt;
        if (role == Qt::TextAlignmentRole)
            return amount ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QSqlQueryModel::data(index, role);
        return amount ? ui::AmountText(*amount) : ui::CellText(value);
    }
    if (role == Qt::ForegroundRole && RowForeground) {
        // Called for every cell with its row's record; an invalid result falls through to the base
        // colour.
        const QVariant colour = RowForeground(record(index.row()));
        if (colour.isValid())
            return colour;
    }
    return QSqlQueryModel::data(index, role);
}

namespace {
void WatchEndKey(QTableView* grid);
}

namespace ui {
void SetupGrid(QTableView* grid)
{
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->setDefaultSectionSize(24);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    FitColumns(grid);
    WatchEndKey(grid);
    AttachGridBlock(grid);   // sorting, several rows, copy, the menu, tool tips
}

int CurrentRow(const QTableView* grid)
{
    // -1 also when the model has no rows, even if the view still holds a current index.
    if (!grid->model() || grid->model()->rowCount() == 0)
        return -1;
    const QModelIndex current = grid->currentIndex();
    return current.isValid() ? current.row() : -1;
}
}

namespace {
// Keeps a grid's columns fitted to its content: after every reload of its model, and at once
// through ui::FitColumns. A column the user has dragged keeps its width, also in later runs: the
// width is remembered for the grid's screen and the user (ui::LayoutGroup) by the column's field.
class TGridSizer : public QObject {
public:
    explicit TGridSizer(QTableView* grid) : QObject(grid), grid(grid)
    {
        setObjectName(QStringLiteral("GridSizer"));
        QHeaderView* header = grid->horizontalHeader();
        // A change in the number of columns usually means a new model or query, so the model's
        // signals are attached again and a fit is scheduled.
        connect(header, &QHeaderView::sectionCountChanged, this, [this] {
            Attach();
            Schedule();
        });
        connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
            // Only resizes during a press on the header count as the user's; Fit sets fitting so
            // its own resizes are not recorded.
            if (!fitting && dragging) {
                userSized.insert(column);
                dragged.insert(column, width);
            }
        });
        header->viewport()->installEventFilter(this);
    }

protected:
    // A drag of a column's edge runs from the press to the release of the mouse on the header.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            dragging = true;
        else if (event->type() == QEvent::MouseButtonRelease) {
            dragging = false;
            Remember();
        }
        return false;
    }

public:

    void Fit(int maxWidth)
    {
        QAbstractItemModel* m = grid->model();
        if (!m)
            return;
        Attach();
        QHeaderView* header = grid->horizontalHeader();
        const QFontMetrics metrics(grid->font());
        // With a focus frame margin of 1 this gives 2 * (1 + 1) + 8 = 12 pixels.
        const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 8;
        // Only the first 50 rows are measured.
        const int rows = std::min(m->rowCount(), 50);
        const int last = header->count() - 1;
        const QMap<QString, int> remembered = Remembered();
        fitting = true;
        for (int column = 0; column < m->columnCount(); ++column) {
            if (grid->isColumnHidden(column) || userSized.contains(column))
                continue;
            if (const int width = remembered.value(ColumnName(column)); width > 0) {
                // The column is marked so that later fits leave it alone.
                header->resizeSection(column, width);
                userSized.insert(column);
                continue;
            }
            // A stretched last column is left to the header.
            if (column == last && header->stretchLastSection())
                continue;
            int width = header->sectionSizeHint(column) + 12;   // the title with room on both sides
            for (int row = 0; row < rows; ++row)
                width = std::max(width, metrics.horizontalAdvance(m->index(row, column).data().toString()) + margin);
            // For example, a title hint of 60 + 12 = 72 and a longest text of 400 + 12 = 412 clamp
            // to 320; a maxWidth below 40 is treated as 40.
            header->resizeSection(column, std::clamp(width, 40, std::max(maxWidth, 40)));
        }
        fitting = false;
    }

private:
    // A column's name for its remembered width: its field, or its title in a model without fields.
    QString ColumnName(int column) const
    {
        if (const auto* query = qobject_cast<const QSqlQueryModel*>(grid->model()))
            if (const QString field = query->record().fieldName(column); !field.isEmpty())
                return field;
        return grid->model() ? grid->model()->headerData(column, Qt::Horizontal).toString() : QString();
    }

    QString Group() const
    {
        const QString screen = ui::LayoutGroup(grid);
        // Without a screen group or an object name for the grid, nothing is remembered or stored.
        return screen.isEmpty() || grid->objectName().isEmpty() ? QString() : screen + QStringLiteral("/") + grid->objectName();
    }

    QMap<QString, int> Remembered() const
    {
        QMap<QString, int> widths;
        const QString group = Group();
        if (group.isEmpty())
            return widths;
        QSettings settings(QStringLiteral("Pemrox"), QStringLiteral("PemroxCRM"));
        settings.beginGroup(group);
        for (const QString& name : settings.childKeys())
            widths.insert(name, settings.value(name).toInt());
        return widths;
    }

    // The widths dragged since the last release, remembered by their columns' names.
    void Remember()
    {
        const QString group = Group();
        if (!group.isEmpty() && !dragged.isEmpty()) {
            QSettings settings(QStringLiteral("Pemrox"), QStringLiteral("PemroxCRM"));
            settings.beginGroup(group);
            for (auto it = dragged.cbegin(); it != dragged.cend(); ++it)
                if (const QString name = ColumnName(it.key()); !name.isEmpty())
                    settings.setValue(name, it.value());
        }
        // Cleared even when nothing could be stored, so one drag is never written twice.
        dragged.clear();
    }

    void Attach()
    {
        // The callback connects the model's resets, and insertions among the first 50 rows, which
        // are the rows Fit measures, to Schedule.
        ui::FollowModel(this, grid, model, [this](QAbstractItemModel* m) {
            connect(m, &QAbstractItemModel::modelReset, this, [this] { Schedule(); });
            connect(m, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first) {
                if (first < 50)
                    Schedule();
            });
        });
    }

    // Fits once the event loop runs again, after the model has fetched its first rows.
    void Schedule()
    {
        if (pending)
            return;
        pending = true;
        QTimer::singleShot(0, this, [this] {
            pending = false;
            // A scheduled fit always uses the default width of 320.
            Fit(320);
        });
    }

    QTableView* grid;
    QPointer<QAbstractItemModel> model;
    QSet<int> userSized;
    QMap<int, int> dragged;   // column -> width, during a drag
    bool fitting = false;
    bool pending = false;
    bool dragging = false;
};

// Ctrl+End in a grid over a query model reads every row that is left first, so the view's own
// move to the last row reaches the real last row rather than the last one fetched so far.
class TEndFilter : public QObject {
public:
    // The object name lets WatchEndKey install the filter only once per grid.
    explicit TEndFilter(QTableView* grid) : QObject(grid), grid(grid) { setObjectName(QStringLiteral("GridEnd")); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The rows are read before the view handles the key, which then moves to the true end.
        if (key->key() == Qt::Key_End && (key->modifiers() & Qt::ControlModifier))
            ui::FetchAllRows(grid);
        return false;   // the view moves to the end
    }

private:
    QTableView* grid;
};

void WatchEndKey(QTableView* grid)
{
    if (!grid->findChild<QObject*>(QStringLiteral("GridEnd"), Qt::FindDirectChildrenOnly))
        grid->installEventFilter(new TEndFilter(grid));
}

class TEnterFilter : public QObject {
public:
    TEnterFilter(QAbstractItemView* view, std::function<void()> action) : QObject(view), view(view), action(std::move(action)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // Enter with no rows or no current row does nothing.
        if (view->model() && view->model()->rowCount() > 0 && view->currentIndex().isValid())
            ui::RunGuarded(action);
        // Every Return or Enter is consumed, so the view never handles these keys itself.
        return true;
    }

private:
    QAbstractItemView* view;
    std::function<void()> action;
};
}

namespace ui {
bool FetchAllRows(QTableView* grid)
{
    auto* model = qobject_cast<TQueryModel*>(grid->model());
    // Only grids over a TQueryModel are read; others give false.
    if (!model || !model->canFetchMore())
        return false;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    RunGuarded([model] { model->FetchAll(); });
    QGuiApplication::restoreOverrideCursor();
    // True once reading was attempted, even if FetchAll failed inside RunGuarded.
    return true;
}

void FitColumns(QTableView* grid, int maxWidth)
{
    // The sizer is found by its object name, so repeated calls reuse one sizer and its remembered
    // state.
    auto* sizer = grid->findChild<TGridSizer*>(QStringLiteral("GridSizer"), Qt::FindDirectChildrenOnly);
    if (!sizer)
        sizer = new TGridSizer(grid);
    sizer->Fit(maxWidth);
}

void OnEnter(QAbstractItemView* view, std::function<void()> action)
{
    // Each call installs another filter; calling twice on one view runs both actions.
    view->installEventFilter(new TEnterFilter(view, std::move(action)));
}
}
