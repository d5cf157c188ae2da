#pragma once
// Export of a grid's rows to an Excel workbook file (.xls): the bare BIFF record stream (BOF,
// CODEPAGE 936, a title row of text cells, one row per query row, EOF) with text cells in GBK.
//
// Layers, each usable on its own: TXlsWriter writes single records to a device; WriteXlsFile runs a
// statement and writes all its rows to a file through a temporary file; ExportToXls is the whole
// 导出 command of a screen (save dialog, progress bar with cancel, messages).
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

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
    std::function<QString(const QVariant& value)> text;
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
};

// The visible columns of a grid over a query model, in the order the grid shows them, with their
// header titles and the model's display text.
QList<TExportColumn> GridColumns(const QTableView* grid);
// The statement (with its bound values) that the grid's query model ran, and its visible columns.
TExportSource GridSource(const QTableView* grid);
// The rows the source's statement gives, counted by the database (0 for no statement).
int ExportRowCount(const TExportSource& source);

// The limits of the record format.
constexpr int XlsMaxDataRows = 65535;     // rows are 16-bit and row 0 holds the titles
constexpr int XlsMaxColumns = 256;
constexpr int XlsMaxLabelBytes = 32767;   // longer texts are cut at a GBK character boundary
constexpr qint64 XlsRkLimit = qint64(1) << 29;   // integers with |v| below this are RK records

// Writes the records to an open device, gathered in a buffer that goes to the device in large
// blocks: whenever it fills, on Flush(), End() and destruction.
class TXlsWriter {
public:
    explicit TXlsWriter(QIODevice* device) : device(device) {}
    ~TXlsWriter() { Flush(); }
    TXlsWriter(const TXlsWriter&) = delete;
    TXlsWriter& operator=(const TXlsWriter&) = delete;

    void Begin();   // BOF, then CODEPAGE 936
    void Label(int row, int column, const QString& text);
    void Number(int row, int column, double value);
    void Integer(int row, int column, qint64 value);   // RK, or NUMBER outside the RK range
    void Blank(int row, int column);
    // The record a value of column gives: BLANK for null, RK or NUMBER for numbers, else LABEL.
    void Cell(int row, int column, const QVariant& value, const TExportColumn& spec);
    void End();     // EOF, then Flush()
    void Flush();   // the buffered records to the device

    // False once a write to the device has failed.
    bool ok() const { return good; }

    // The bytes of a text cell: GBK, at most XlsMaxLabelBytes, never half a character.
    static QByteArray LabelBytes(const QString& text);

private:
    // Starts a record of type whose payload is size bytes, returning where the payload goes.
    char* Record(quint16 type, qsizetype size);
    char* CellRecord(quint16 type, qsizetype size, int row, int column, quint16 format = 0);
    void LabelRecord(int row, int column, QStringView text);
    QIODevice* device;
    QByteArray buffer;
    QByteArray label;   // the GBK bytes of the text cell being written
    bool good = true;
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

// The 导出 command of a screen: the save dialog (filter "Microsoft Excel 工作簿 (*.xls)", the
// screen's default file name; ".xls" added to a name without extension, asking before it replaces
// a file), then the file, with a progress bar that can cancel on a long export. Refusals and
// failures are shown in a box; a written file gets no message. Raises DbError when the statement
// fails.
TExportOutcome ExportToXls(QWidget* parent, const TExportSource& source, const QString& defaultFileName);

// Exports from this many rows on show the progress bar.
constexpr int XlsProgressFrom = 1000;
}
