#pragma once
// Export of a grid's rows to an Excel 97-2003 workbook (.xls, written by ui/Biff8Writer) or, by the
// extension chosen, an .xlsx workbook (ui/XlsxExport): a title row, then one row per query row;
// numbers as numbers, dates as date cells, nulls blank, every column as wide as its content.
//
// Layers, each usable on its own: ExportCell and TColumnWidths say what a value becomes;
// WriteXlsFile runs a statement and writes all its rows to a file through a temporary file;
// ExportToXls is the whole 导出 command of a screen (save dialog, progress bar with cancel,
// messages).
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

class QDate;

class QIODevice;
class QSqlQuery;
class QTableView;
class QWidget;

namespace ui {

// One column of the file: the field of the statement's rows that fills it, its title, and how the
// grid shows a value of it.
struct TExportColumn {
    QString field;   // empty (or not in the statement): a column without a field, every cell blank
    QString title;
    // The text of a text cell as the grid shows it; ui::CellText when not set.
    std::function<QString(const QVariant& value)> text = {};
    // Write every value that is not null as a text cell, numbers too (codes, years shown as text).
    bool asText = false;
};

// What to export: the statement with its bound values, run again so that every row is written,
// not only those a lazily fetching grid has fetched, and the columns in grid order. An empty
// statement writes the title row only.
struct TExportSource {
    QString sql;
    QVariantList params;
    QList<TExportColumn> columns;
    // The rows the statement gives, when they have just been counted (a count reads every row).
    std::optional<int> rows = {};
};

// The visible columns of a grid over a query model, in the order the grid shows them, with their
// header titles and the model's display text.
QList<TExportColumn> GridColumns(const QTableView* grid);
// The statement (with its bound values) that the grid's query model ran, and its visible columns.
TExportSource GridSource(const QTableView* grid);
// The rows the source's statement gives, counted by the database (0 for no statement).
int ExportRowCount(const TExportSource& source);

// The limits of an .xls worksheet.
constexpr int XlsMaxDataRows = 65535;     // 65,536 rows, the first holding the titles
constexpr int XlsMaxColumns = 256;

// A stored value as a spreadsheet cell. Dates and date-times (a QDate/QDateTime from the server,
// an ISO text yyyy-MM-dd or yyyy-MM-dd HH:mm:ss from the file) become date cells holding Excel's
// day number; a date before 1900, which no spreadsheet can hold, stays text.
struct TExportCell {
    enum Kind { Blank, Integer, Number, Text, Date, DateTime };
    Kind kind = Blank;
    qint64 integer = 0;
    double number = 0;   // of a date: days since 1899-12-30 as Excel counts them (1900-01-01 is 1)
    QString text;
};
TExportCell ExportCell(const QVariant& value, const TExportColumn& column);
// True when a stored value is a number (an integer or floating type), not a text of digits.
bool IsNumberValue(const QVariant& value);
// Excel's day number of a date, in the 1900 date system (which counts a 29 February 1900); nothing
// before 1900-01-01 or for an invalid date.
std::optional<double> ExcelDayNumber(const QDate& date);

// The widths of the exported columns, in characters of the sheet's standard font: the widest of
// the title and the cells seen, CJK and other full-width characters counting two, plus a margin,
// at most XlsColumnMaxWidth.
constexpr int XlsColumnMaxWidth = 60;
class TColumnWidths {
public:
    explicit TColumnWidths(const QList<TExportColumn>& columns);
    void Note(int column, const TExportCell& cell);
    void NoteText(int column, QStringView text);
    double Width(int column) const;
    int size() const { return int(widest.size()); }

    static int TextWidth(QStringView text);

private:
    std::vector<int> widest;
};

enum class TExportResult {
    Written,       // the file is complete
    Cancelled,     // by the save dialog, the replace question or the progress bar
    TooManyRows,   // more rows (or columns) than the format holds; nothing written
    Failed,        // the file could not be written; error holds the file system's message
};

struct TExportOutcome {
    TExportResult result = TExportResult::Failed;
    int rows = 0;       // the rows of the statement (written when the result is Written)
    QString path;       // the file written to, or that would have been
    QString error;
};

// The start of a writer: counts the source's rows into outcome and, when they and the columns fit
// the format's limits, opens query on the statement for reading forward, page by page (see
// PagedQuery; a page that fails later ends the rows with lastError() set). False (the outcome
// TooManyRows) when they do not fit. Raises DbError.
bool StartExport(const TExportSource& source, int maxRows, int maxColumns, TExportOutcome& outcome, QSqlQuery& query);

// Called as rows are written with the rows done and the total; returning false cancels.
using ExportProgress = std::function<bool(int done, int total)>;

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
