#pragma once
// Printing the rows of a list: every row the grid's statement gives (not only those fetched so
// far), in the grid's visible columns and their order, under the list's title, its condition, the
// date and the count; landscape when the columns do not fit the width of a portrait page.
#include "files/PrintDocument.h"

#include <QList>
#include <QString>
#include <QStringList>

class QTableView;
class QWidget;

namespace print {

// From this many rows on, printing asks first.
constexpr int ListPrintAskFrom = 5000;

// The rows of a grid as a table: the visible columns' titles and, for every row, their texts as
// the grid shows them. A grid over a query model has its statement run again for all rows; any
// other model gives the rows it holds. Raises DbError.
struct TGridRows {
    QList<TPrintColumn> columns;
    QList<QStringList> rows;
};
TGridRows ReadGridRows(const QTableView* grid);
// How many rows ReadGridRows would give.
int GridRowCount(const QTableView* grid);

// The document of a list: title, "条件：" condition (left out when empty), "打印日期：" printed,
// "共有：N条记录", then the rows; column widths after their texts, landscape when they need it.
TPrintDocument ListDocument(const TGridRows& rows, const QString& title, const QString& condition, const QString& printed);

// The 打印 command of a list: the print preview of the grid's rows. With ListPrintAskFrom rows or
// more it asks first. Raises DbError.
void PrintRows(QWidget* parent, const QTableView* grid, const QString& title, const QString& condition);
}
