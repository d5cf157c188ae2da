#pragma once
// Export of a grid's rows to an Excel 97-2003 workbook (.xls, written by files/XlsWriter) or, by the
// extension chosen, an .xlsx workbook (ui/XlsxExport, files/XlsxWriter): a title row, then one row
// per query row; numbers as numbers, dates as date cells, nulls blank, every column as wide as its
// content.
//
// Layers, each usable on its own: the writers of the formats (files/XlsWriter, files/XlsxWriter,
// with ExportCell and TColumnWidths in files/ExportCells) write the rows handed to them; WriteXlsFile
// runs a statement and hands all its rows to the writer, writing through a temporary file;
// ExportToXls is the whole 导出 command of a screen (save dialog, progress bar with cancel,
// messages).
#include "data/Select.h"
#include "files/ExportCells.h"
#include "files/XlsWriter.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

class QSqlQuery;
class QTableView;
class QWidget;

namespace ui {

// What to export: the statement with its bound values, run again so that every row is written,
// not only those a lazily fetching grid has fetched, and the columns in grid order. An empty
// statement writes the title row only.
struct TExportSource {
    QString sql;
    QVariantList params;
    QList<TExportColumn> columns;
    // The rows the statement gives, when they have just been counted (a count reads every row).
    std::optional<int> rows = {};
    // The statement as its query object, when there is one (sql and params are then its whole
    // statement): its pages are read as a grid reads them, after the last row's values where it
    // allows. Without it the statement is read as a table of its rows, page by position.
    std::optional<TSelect> select = {};
};

// The visible columns of a grid over a query model, in the order the grid shows them, with their
// header titles and the model's display text.
QList<TExportColumn> GridColumns(const QTableView* grid);
// The statement (with its bound values) that the grid's query model ran, and its visible columns.
TExportSource GridSource(const QTableView* grid);
// The rows the source's statement gives, counted by the database (0 for no statement).
int ExportRowCount(const TExportSource& source);

// The start of a writer: counts the source's rows into outcome and, when they and the columns fit
// the format's limits, opens query on the statement for reading forward, page by page (see
// PagedQuery; a page that fails later ends the rows with lastError() set). False (the outcome
// TooManyRows) when they do not fit. Raises DbError.
bool StartExport(const TExportSource& source, int maxRows, int maxColumns, TExportOutcome& outcome, QSqlQuery& query);

// The rows of a statement opened by StartExport, handed to a writer: each column's value read by
// its field. Raises DbError when the statement fails (a page that failed).
class TQueryExportRows : public TExportRows {
public:
    TQueryExportRows(QSqlQuery& query, const QList<TExportColumn>& columns);
    bool Next() override;
    QVariant Value(int column) const override;

private:
    QSqlQuery& query;
    QList<int> fields;   // per column, the field's index in the statement's rows; -1 for none
};

// Writes source to path through a temporary file in the same folder that replaces path only when
// complete: a failed or cancelled export leaves path as it was. Shows nothing; raises DbError when
// the statement fails.
TExportOutcome WriteXlsFile(const QString& path, const TExportSource& source, const ExportProgress& progress = {});

// The 导出 command of a screen: the save dialog (the screen's default file name, in the folder of
// the last export, else the documents folder; .xls first, or .xlsx first when the rows are more
// than an .xls holds; the extension of the first added to a name without one, asking before it
// replaces a file), then the file, with a progress bar that can cancel on a long export. Refusals
// and failures are shown in a box; a written file gets no message. Raises DbError when the
// statement fails.
TExportOutcome ExportToXls(QWidget* parent, const TExportSource& source, const QString& defaultFileName);

// Exports from this many rows on show the progress bar.
constexpr int XlsProgressFrom = 1000;
// The setting (QSettings "Pemrox", "PemroxCRM") that remembers the folder of the last export.
inline const QString ExportFolderKey = QStringLiteral("Export/Folder");
// The save dialog's file types: .xls first, or .xlsx first.
QString ExportFilter(bool xlsxFirst);
}
