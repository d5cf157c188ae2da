#pragma once
// Reading a table from a spreadsheet file: CSV (RFC 4180, in UTF-8 with or without BOM, UTF-16
// with BOM, or GBK, told apart by the bytes) and the first worksheet of an .xlsx workbook (read
// with libzip and Qt's XML stream reader). The first row holds the column titles.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <QHash>

#include <functional>
#include <vector>

namespace ui {

// One row of the file below the titles.
struct TSheetRow {
    int line = 0;       // its number in the file as a person counts (the title row is 1)
    QStringList cells;  // one text per title column (missing cells are empty)
    QString fault;      // why the row has the wrong shape; empty when it is sound
};

// The rows of a sheet, held compactly: a sheet of a million rows would take many times its text as
// one QStringList per row (a list and a string header per cell). Each row is one record in large
// blocks of bytes (per cell its UTF-8 length as a varint, then its UTF-8), found by one 64-bit
// position per row; the line numbers lie in one array and the rare faults in a hash. Rows are
// read back as TSheetRow values, or a cell at a time.
class TSheetRows {
public:
    qsizetype size() const { return qsizetype(where.size()); }
    bool isEmpty() const { return where.empty(); }
    TSheetRow operator[](qsizetype row) const;
    TSheetRow value(qsizetype row) const { return row >= 0 && row < size() ? (*this)[row] : TSheetRow(); }
    TSheetRow first() const { return (*this)[0]; }
    TSheetRow last() const { return (*this)[size() - 1]; }
    // One cell's text without reading the others; empty past the row's cells.
    QString Cell(qsizetype row, qsizetype column) const;
    int Line(qsizetype row) const { return lines[size_t(row)]; }
    QString Fault(qsizetype row) const { return faults.value(row); }
    bool Faulty(qsizetype row) const { return faults.contains(row); }
    void append(const TSheetRow& row);
    // The bytes the rows take.
    qint64 Bytes() const;

    class const_iterator {
    public:
        const_iterator(const TSheetRows* rows, qsizetype at) : rows(rows), at(at) {}
        TSheetRow operator*() const { return (*rows)[at]; }
        const_iterator& operator++() { ++at; return *this; }
        bool operator!=(const const_iterator& other) const { return at != other.at; }
        bool operator==(const const_iterator& other) const { return at == other.at; }

    private:
        const TSheetRows* rows;
        qsizetype at;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    const char* Record(qsizetype row) const;

    std::vector<QByteArray> blocks;
    std::vector<quint64> where;   // block << 32 | offset in the block
    std::vector<int> lines;
    QHash<qsizetype, QString> faults;
};

struct TSheet {
    QStringList titles;
    TSheetRows rows;         // rows whose cells are all empty are left out
    QString error;           // why the file could not be read at all; empty when it was read
    bool cancelled = false;  // the reading was cancelled through the progress function
    bool ok() const { return error.isEmpty(); }
};

// Called as a large .xlsx sheet is read with the bytes unpacked and their total; false cancels.
using SheetProgress = std::function<bool(qint64 done, qint64 total)>;
// Bytes unpacked between two calls of the progress function.
constexpr qint64 SheetProgressStep = qint64(1) << 20;

// An .xlsx part that unpacks to more than this, or to more than XlsxRatioFrom bytes at more than
// XlsxRatioLimit times its packed size, is refused before it is unpacked.
constexpr quint64 XlsxPartLimit = quint64(1) << 30;
constexpr quint64 XlsxRatioFrom = quint64(16) << 20;
constexpr double XlsxRatioLimit = 200;

// The file's table by its extension (.csv or .xlsx, any case).
TSheet ReadSheetFile(const QString& path, const SheetProgress& progress = {});

// The text of a CSV file's bytes: a UTF-8 or UTF-16 byte-order mark decides; else bytes that are
// valid UTF-8 are read as UTF-8, UTF-16 without its mark is told by the zero bytes of its ASCII
// characters, and ICU's character set detector tells GBK (GB18030) from Big5. Bytes that are none
// of these (Shift_JIS, a Western code page, a damaged file) are not guessed at: problem gets the
// sentence that the text does not look right, and the text returned is empty.
QString DecodeCsvText(const QByteArray& bytes, QString* problem = nullptr);
// The table of a CSV text: fields separated by commas, records by CRLF, LF or CR; a field in
// double quotes may hold commas, line breaks and doubled quotes.
TSheet ParseCsv(const QString& text);
TSheet ReadCsvFile(const QString& path);
TSheet ReadXlsxFile(const QString& path, const SheetProgress& progress = {});

// A number of an .xlsx cell as its text: integers without a decimal point, others in the shortest
// form, never with an exponent (an 18-digit number keeps its digits).
QString XlsxNumberText(const QString& stored);
// How a cell's number format shows a number: at least minDigits before the point (leading zeros),
// minDecimals to maxDecimals after it, as a percentage.
struct TNumberFormat {
    bool numeric = false;   // a format of digits; else the general form
    int minDigits = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool percent = false;
};
// The number as the sheet shows it with its format ("000000": 10020 -> "010020").
QString XlsxNumberText(const QString& stored, const TNumberFormat& format);
}
