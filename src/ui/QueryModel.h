#pragma once
#include "data/Select.h"

#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

class QAbstractItemView;
class QTableView;

// A read-only grid model over one query with bound values. Rows are fetched lazily as the grid
// scrolls, a page at a time, each page a statement of its own (see PagedQuery), so a large table
// opens at once and an open grid holds nothing in the database; the row count comes from a
// separate count query. A page that cannot be read stops the rows where they are and asks whether
// to reload.
class TQueryModel : public QSqlQueryModel {
    Q_OBJECT
public:
    explicit TQueryModel(QObject* parent = nullptr);

    // Reads select's rows; raises DbError when the database refuses its statement. The grid
    // fetches the rows as it scrolls, a page at a time (see Tdm::Browse).
    void Open(const TSelect& select);
    // A statement given as text with its values, read as an opaque table (TSelect::Opaque).
    void Open(const QString& sql, const QVariantList& params = {});
    // The same for a small result that is needed whole at once (a row per month or per person for
    // a chart): every row is read now, in one statement on the program's connection.
    void OpenWhole(const TSelect& select);
    void OpenWhole(const QString& sql, const QVariantList& params = {});
    // The statement of the rows shown, in the order shown (a sort's).
    const TSelect& Statement() const { return shown; }
    // Every row that is left, read in one statement (Ctrl+End reaches the real last row).
    void FetchAll();
    // Later pages as the grid scrolls; one that fails asks PageFailedText (once the event loop
    // runs again) and reloads on 是 through Reload, else calls Stopped.
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;
    // Reloading after a page failed; when not set the same statement is opened again.
    std::function<void()> Reload;
    // The user chose not to reload: the grid keeps the rows it has.
    std::function<void()> Stopped;
    // True when the rows stopped because a page could not be read.
    bool PageFailed() const { return pageFailed; }
    // The question asked; %1 is the database's own text.
    static QString PageFailedText(const QString& detail);

    // Sorting by a column, as a click on its title asks: the statement runs again in the database
    // ordered by that column (TSelect::OrderedBy), over all of its rows, which are then read as
    // before, a page at a time. A column below 0 gives the statement's own order back. Open and
    // OpenWhole start in the statement's own order. Raises DbError; the rows are then those of
    // the statement's own order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The column the rows are sorted by (-1 for the statement's own order) and its direction.
    int SortColumn() const { return sortColumn; }
    Qt::SortOrder SortOrder() const { return sortOrder; }

    // Header titles, one per column from firstColumn on (columns before it keep their names).
    void SetTitles(const QStringList& titles, int firstColumn = 0);

    int FieldIndex(const QString& field) const;
    QVariant FieldValue(int row, const QString& field) const;

    // Optional colour of a whole row (foreground), e.g. by a state column.
    std::function<QVariant(const QSqlRecord& row)> RowForeground;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // True when the column holds amounts of money (by its title, see ui::IsAmountTitle): its
    // numbers are shown right-aligned with thousands separators and two decimals.
    bool IsAmountColumn(int column) const;

private:
    void OpenAs(bool whole, const TSelect& select);
    void Load(QSqlQuery&& query);
    void Read(const TSelect& select);
    void CheckPage();
    void AskReload(const QString& detail);
    std::optional<TSelect> opened;   // as opened, in its own order
    TSelect shown;
    bool openWhole = false;
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    mutable QList<int> amountColumns;   // 1 amount, 0 not, -1 not known yet; by column
    bool pageFailed = false;
    QStringList titles;
    int firstTitled = 0;
};

namespace ui {
// Whole-row, single selection, read-only; the columns the model marks hidden stay hidden.
// The columns fit their content whenever the grid's model is (re)loaded (see FitColumns).
void SetupGrid(QTableView* grid);
// Sizes every visible column to its title and the text of the first rows fetched, at most
// maxWidth pixels wide; columns the user has dragged keep the width he gave them.
void FitColumns(QTableView* grid, int maxWidth = 320);
// Enter or Return on the view's current row runs action (wrapped in RunGuarded), as a double-click would.
void OnEnter(QAbstractItemView* view, std::function<void()> action);
// Reads every row left of the grid's query model in one statement, under a wait cursor (a failure
// goes to the error box); false when there was nothing left to read.
bool FetchAllRows(QTableView* grid);
// The current row of a grid, or -1 when there is none.
int CurrentRow(const QTableView* grid);
}
