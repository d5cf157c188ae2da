#pragma once
// Printing the rows of a list: every row the grid's statement gives (not only those fetched so
// far), or only the rows selected when several are, in the grid's visible columns and their order,
// amounts as the grid shows them and a 合计 row under the amount and quantity columns, under the
// list's title, its condition, the date and the count; landscape when the columns do not fit the
// width of a portrait page. The rows are read behind a progress bar with 取消 and kept as compact
// texts; the preview lays the pages out a slice at a time, showing the first page at once.
#include "files/PrintDocument.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QTableView;
class QWidget;

namespace print {

// From this many rows on, printing asks first.
constexpr int ListPrintAskFrom = 5000;
// From this many rows on, reading them shows a progress bar (ListPrintProgress) with 取消.
constexpr int ListPrintProgressFrom = 2000;

// The rows of a grid as a table: the visible columns' titles and, for every row, their texts as
// the grid shows them (amounts with thousands separators and two decimals), with the sums of the
// amount and quantity columns. A grid over a query model has its statement run again for all
// rows; any other model gives the rows it holds. Raises DbError.
struct TGridRows {
    QList<TPrintColumn> columns;
    TPrintRows rows;
    QStringList totalRow;   // "合计" and the sums (empty when no column is summed)
    bool cancelled = false;
};
// progress (when given) is told the rows read so far and returns false to stop reading.
TGridRows ReadGridRows(const QTableView* grid, const std::function<bool(int rows)>& progress = {});
// The rows selected in a grid (in the grid's order), when more than one is selected.
TGridRows SelectedGridRows(const QTableView* grid);
// How many rows ReadGridRows would give.
int GridRowCount(const QTableView* grid);

// True for a column whose numbers are summed in the 合计 row: amounts (ui::IsAmountTitle) and
// quantities (a title ending in 数量).
bool IsSummedTitle(const QString& title);

// The document of a list: title, "条件：" condition (left out when empty), "打印日期：" printed,
// "共有：N条记录", then the rows and their total; column widths after their texts, landscape when
// they need it.
TPrintDocument ListDocument(const TGridRows& rows, const QString& title, const QString& condition, const QString& printed);

// The 打印 command of a list: the print preview of the grid's rows (of the selected ones when
// several are selected, which the title says). With ListPrintAskFrom rows or more it asks first.
// Raises DbError.
void PrintRows(QWidget* parent, const QTableView* grid, const QString& title, const QString& condition);
}
