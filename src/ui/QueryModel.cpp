#include "ui/QueryModel.h"

#include "core/DbError.h"
#include "core/PagedQuery.h"
#include "core/dmUnit.h"
#include "ui/Dialogs.h"
#include "ui/Texts.h"

#include <QHeaderView>
#include <QSqlError>
#include <QSqlQuery>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QSet>
#include <QStyle>
#include <QTableView>
#include <QTimer>

#include <algorithm>

void TQueryModel::Open(const QString& sql, const QVariantList& params)
{
    Load(dm().Browse(sql, params));
    openSql = sql;
    openParams = params;
}

void TQueryModel::OpenWhole(const QString& sql, const QVariantList& params)
{
    Load(dm().Run(sql, params));
    while (canFetchMore())
        QSqlQueryModel::fetchMore();
    openSql = sql;
    openParams = params;
}

void TQueryModel::fetchMore(const QModelIndex& parent)
{
    QSqlQueryModel::fetchMore(parent);
    CheckPage();
}

void TQueryModel::FetchAll()
{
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
    if (pageFailed || detail.isEmpty())
        return;
    pageFailed = true;
    QTimer::singleShot(0, this, [this, detail] { AskReload(detail); });
}

void TQueryModel::AskReload(const QString& detail)
{
    ui::RunGuarded([this, detail] {
        if (!ui::AskQuestion(PageFailedText(detail))) {
            if (Stopped)
                Stopped();
            return;
        }
        if (Reload)
            Reload();
        else
            Open(openSql, openParams);
    });
}

void TQueryModel::Load(QSqlQuery&& query)
{
    pageFailed = false;
    setQuery(std::move(query));
    if (lastError().isValid())
        throw DbError(lastError());
    for (int i = 0; i < titles.size(); ++i)
        setHeaderData(firstTitled + i, Qt::Horizontal, titles[i]);
}

void TQueryModel::SetTitles(const QStringList& newTitles, int firstColumn)
{
    titles = newTitles;
    firstTitled = firstColumn;
    for (int i = 0; i < titles.size() && firstTitled + i < columnCount(); ++i)
        setHeaderData(firstTitled + i, Qt::Horizontal, titles[i]);
}

int TQueryModel::FieldIndex(const QString& field) const { return record().indexOf(field); }

QVariant TQueryModel::FieldValue(int row, const QString& field) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return record(row).value(field);
}

QVariant TQueryModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DisplayRole)
        return ui::CellText(QSqlQueryModel::data(index, Qt::DisplayRole));
    if (role == Qt::ForegroundRole && RowForeground) {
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
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->setDefaultSectionSize(24);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    FitColumns(grid);
    WatchEndKey(grid);
}

int CurrentRow(const QTableView* grid)
{
    if (!grid->model() || grid->model()->rowCount() == 0)
        return -1;
    const QModelIndex current = grid->currentIndex();
    return current.isValid() ? current.row() : -1;
}
}

namespace {
// Keeps a grid's columns fitted to its content: after every reload of its model, and at once
// through ui::FitColumns. A column the user has dragged keeps its width.
class TGridSizer : public QObject {
public:
    explicit TGridSizer(QTableView* grid) : QObject(grid), grid(grid)
    {
        setObjectName(QStringLiteral("GridSizer"));
        QHeaderView* header = grid->horizontalHeader();
        connect(header, &QHeaderView::sectionCountChanged, this, [this] {
            Attach();
            Schedule();
        });
        connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int) {
            if (!fitting && QGuiApplication::mouseButtons() != Qt::NoButton)
                userSized.insert(column);
        });
    }

    void Fit(int maxWidth)
    {
        QAbstractItemModel* m = grid->model();
        if (!m)
            return;
        Attach();
        QHeaderView* header = grid->horizontalHeader();
        const QFontMetrics metrics(grid->font());
        const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 8;
        const int rows = std::min(m->rowCount(), 50);
        const int last = header->count() - 1;
        fitting = true;
        for (int column = 0; column < m->columnCount(); ++column) {
            if (grid->isColumnHidden(column) || userSized.contains(column))
                continue;
            if (column == last && header->stretchLastSection())
                continue;
            int width = header->sectionSizeHint(column) + 12;   // the title with room on both sides
            for (int row = 0; row < rows; ++row)
                width = std::max(width, metrics.horizontalAdvance(m->index(row, column).data().toString()) + margin);
            header->resizeSection(column, std::clamp(width, 40, std::max(maxWidth, 40)));
        }
        fitting = false;
    }

private:
    void Attach()
    {
        QAbstractItemModel* m = grid->model();
        if (m == model)
            return;
        if (model)
            disconnect(model, nullptr, this, nullptr);
        model = m;
        if (model) {
            connect(model, &QAbstractItemModel::modelReset, this, [this] { Schedule(); });
            connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first) {
                if (first < 50)
                    Schedule();
            });
        }
    }

    // Fits once the event loop runs again, after the model has fetched its first rows.
    void Schedule()
    {
        if (pending)
            return;
        pending = true;
        QTimer::singleShot(0, this, [this] {
            pending = false;
            Fit(320);
        });
    }

    QTableView* grid;
    QPointer<QAbstractItemModel> model;
    QSet<int> userSized;
    bool fitting = false;
    bool pending = false;
};

// Ctrl+End in a grid over a query model reads every row that is left first, so the view's own
// move to the last row reaches the real last row rather than the last one fetched so far.
class TEndFilter : public QObject {
public:
    explicit TEndFilter(QTableView* grid) : QObject(grid), grid(grid) { setObjectName(QStringLiteral("GridEnd")); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_End && (key->modifiers() & Qt::ControlModifier))
            if (auto* model = qobject_cast<TQueryModel*>(grid->model()); model && model->canFetchMore()) {
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
                ui::RunGuarded([model] { model->FetchAll(); });
                QGuiApplication::restoreOverrideCursor();
            }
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
        if (view->model() && view->model()->rowCount() > 0 && view->currentIndex().isValid())
            ui::RunGuarded(action);
        return true;
    }

private:
    QAbstractItemView* view;
    std::function<void()> action;
};
}

namespace ui {
void FitColumns(QTableView* grid, int maxWidth)
{
    auto* sizer = grid->findChild<TGridSizer*>(QStringLiteral("GridSizer"), Qt::FindDirectChildrenOnly);
    if (!sizer)
        sizer = new TGridSizer(grid);
    sizer->Fit(maxWidth);
}

void OnEnter(QAbstractItemView* view, std::function<void()> action)
{
    view->installEventFilter(new TEnterFilter(view, std::move(action)));
}
}
