#pragma once
// An Excel 97-2003 workbook (BIFF8) with one worksheet, written by the program itself: Debian has
// no library that writes this format (libxlsxwriter writes .xlsx only), so this module is the one
// place that knows its records.
//
// The workbook stream: the globals (BOF 0x0600, the protection and window records, FONT, the
// date FORMATs, the XFs, STYLE, BOUNDSHEET, COUNTRY, the shared strings SST split into CONTINUE
// records where a string crosses a record boundary, EXTSST, EOF), then the sheet (BOF, INDEX,
// calculation and print settings, DEFCOLWIDTH, COLINFO, DIMENSIONS, blocks of up to 32 rows each
// with its ROW records, its cells LABELSST/NUMBER/RK/BLANK and a DBCELL, WINDOW2, EOF). Text is
// UTF-16, stored in the compressed 8-bit form when every character is below 0x100. The stream goes
// into a compound document (ui/CompoundFile) as "Workbook".
//
// Cells are collected in memory (the shared strings precede the sheet) and the file is written
// once the last row is in.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <vector>

class QIODevice;

namespace ui {

constexpr int Biff8MaxRows = 65536;
constexpr int Biff8MaxColumns = 256;
constexpr int Biff8MaxTextLength = 32767;   // UTF-16 units of one text cell

class TBiff8Workbook {
public:
    // The cell formats the writer offers.
    enum class Style { General, Date, DateTime };

    explicit TBiff8Workbook(const QString& sheetName = QStringLiteral("Sheet1"));

    // Cells go in row by row, rows ascending, columns ascending within a row.
    void Text(int row, int column, QStringView text);   // cut to Biff8MaxTextLength, pairs kept whole
    void Number(int row, int column, double value, Style style = Style::General);
    void Integer(int row, int column, qint64 value);     // RK when it fits 30 bits, else NUMBER
    void Blank(int row, int column);
    // The width of a column in characters of the standard font (at most 255).
    void SetColumnWidth(int column, double characters);

    // The workbook stream, in parts that follow each other; the larger parts point into this
    // object's memory, so it must outlive them.
    QList<QByteArray> Stream() const;
    // The compound document holding the stream. False when the device refused a write.
    bool Write(QIODevice* device) const;

    // The SST form of a text: character count, flags, characters (no CONTINUE splitting).
    static QByteArray StringBytes(QStringView text);

private:
    struct RowSpan {
        quint16 row;
        quint16 firstColumn, lastColumn;   // last + 1
        qsizetype start;                   // of its cell records in cells
    };
    char* Cell(quint16 type, int payload, int row, int column, quint16 xf);
    quint32 SharedString(QStringView text);
    void AppendString(QStringView text);
    void StartContinue();

    QString sheetName;
    QByteArray cells;                 // the sheet's cell records
    std::vector<RowSpan> rows;
    QHash<QString, quint32> stringIndex;
    QByteArray strings;               // the SST record and its CONTINUE records
    qsizetype recordStart = 0;        // of the SST/CONTINUE record being filled, in strings
    quint32 textCells = 0;
    std::vector<std::pair<quint32, quint16>> bucketStarts;   // every 8th string: offset in strings, in its record
    QList<std::pair<int, quint16>> widths;
};
}
