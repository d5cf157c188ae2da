#pragma once
// What the spreadsheet writers (files/XlsWriter, files/XlsxWriter) share: the columns of a file, the
// cell a stored value becomes, the widths of the columns, the rows handed to a writer one at a time
// and what a writer reports.
#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class QDate;

namespace ui {

// One column of the file: the field of the rows that fills it, its title, and how the grid shows
// a value of it.
struct TExportColumn {
    QString field;   // empty (or not in the rows): a column without a field, every cell blank
    QString title;
    // The text of a text cell as the grid shows it; ui::CellText when not set.
    std::function<QString(const QVariant& value)> text = {};
    // Write every value that is not null as a text cell, numbers too (codes, years shown as text).
    bool asText = false;
};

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

// The rows a writer writes below the title row, handed over one at a time.
class TExportRows {
public:
    virtual ~TExportRows() = default;
    // Moves to the next row: false after the last. May raise an exception (the rows could not be
    // read), which ends the writing with the file incomplete.
    virtual bool Next() = 0;
    // The current row's value for a column (an index of the writer's columns); an invalid value
    // for a blank cell.
    virtual QVariant Value(int column) const = 0;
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

// Called as rows are written with the rows done and the total; returning false cancels.
using ExportProgress = std::function<bool(int done, int total)>;

// Rows written between two calls of a writer's progress function.
constexpr int ExportProgressStep = 200;
}
