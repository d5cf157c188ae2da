#pragma once
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>
#include <functional>

class QAbstractItemView;
class QTableView;

// A read-only grid model over one query with bound values. Rows are fetched lazily as the grid
// scrolls, so a large table opens at once; the row count comes from a separate count query.
class TQueryModel : public QSqlQueryModel {
    Q_OBJECT
public:
    using QSqlQueryModel::QSqlQueryModel;

    // Runs sql with its values; raises DbError when the database refuses it. The grid fetches the
    // rows as it scrolls (on a server through a cursor, see Tdm::Browse).
    void Open(const QString& sql, const QVariantList& params = {});
    // The same for a small result that is needed whole at once (a row per month or per person for
    // a chart): every row is read now, in one statement on the program's connection.
    void OpenWhole(const QString& sql, const QVariantList& params = {});
    // Header titles, one per column from firstColumn on (columns before it keep their names).
    void SetTitles(const QStringList& titles, int firstColumn = 0);

    int FieldIndex(const QString& field) const;
    QVariant FieldValue(int row, const QString& field) const;

    // Optional colour of a whole row (foreground), e.g. by a state column.
    std::function<QVariant(const QSqlRecord& row)> RowForeground;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void Load(QSqlQuery&& query);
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
// The current row of a grid, or -1 when there is none.
int CurrentRow(const QTableView* grid);
}
