#pragma once
// Reads an .xls file back as the tests see it: the compound document (header, FAT with its extra
// index sectors, directory) to the "Workbook" stream, its records, the shared strings (across
// CONTINUE records) and the sheet's cells with their XF and number format. Written from the format's
// description, independently of the writer, so that a fault in one is not hidden by the other.
#include "TestSupport.h"

#include <QByteArray>
#include <QDate>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <utility>

// Readable values in failure messages.
inline void PrintTo(const QVariant& value, std::ostream* os)
{
    *os << value.typeName() << '(' << value.toString().toStdString() << ')';
}

namespace xls {
enum Kind { LabelSst = 0x00FD, Number = 0x0203, Rk = 0x027E, Blank = 0x0201 };

inline quint16 U16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
inline quint32 U32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
inline double F64(const QByteArray& b, qsizetype at)
{
    const quint64 raw = qFromLittleEndian<quint64>(b.constData() + at);
    double d;
    std::memcpy(&d, &raw, 8);
    return d;
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
// Hex text, so that a difference shows where it is.
inline std::string Hex(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }

struct Record {
    quint16 type;
    QByteArray data;
    qint64 at;   // stream position of the record's header
};

struct Cell {
    int kind = 0;
    int xf = 0;
    QVariant value;   // the text, the double (RK as double unless an integer), null for blank
};

struct Book {
    QString error;           // empty when the file read as a workbook
    QByteArray stream;       // the Workbook stream, as long as its directory entry says
    quint32 fatSectors = 0, indexSectors = 0;
    QList<Record> records;   // of the globals and the sheet, in order
    QStringList strings;     // the shared strings
    quint32 stringRefs = 0;  // SST's count of text cells
    QMap<std::pair<int, int>, Cell> cells;
    QMap<int, int> widths;          // column -> COLINFO width (1/256 character)
    QMap<int, int> xfFormats;       // XF index -> number format index
    QMap<int, QString> formats;     // number format index -> format text
    bool ok() const { return error.isEmpty(); }
    int Rows() const
    {
        int rows = 0;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it)
            rows = std::max(rows, it.key().first + 1);
        return rows;
    }
    Cell At(int row, int column) const { return cells.value({row, column}); }
    QString FormatOf(int row, int column) const { return formats.value(xfFormats.value(At(row, column).xf)); }
    QList<quint16> Types(qint64 from = 0) const
    {
        QList<quint16> types;
        for (const Record& r : records)
            if (r.at >= from)
                types << r.type;
        return types;
    }
};

// The stream named name of a compound document, following the FAT chain.
inline QByteArray CompoundStream(const QByteArray& file, const QString& name, Book& book)
{
    static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (file.size() < 512 || std::memcmp(file.constData(), signature, 8) != 0) {
        book.error = "no compound document signature";
        return {};
    }
    if (U16(file, 30) != 9 || U16(file, 28) != 0xFFFE) {
        book.error = "not 512-byte little-endian sectors";
        return {};
    }
    auto sector = [&](quint32 s) { return file.mid(512 + qsizetype(s) * 512, 512); };
    book.fatSectors = U32(file, 44);
    QList<quint32> fatSectors;
    for (int i = 0; i < 109 && quint32(fatSectors.size()) < book.fatSectors; ++i)
        fatSectors << U32(file, 76 + 4 * i);
    for (quint32 s = U32(file, 68); s != 0xFFFFFFFE && s != 0xFFFFFFFF && book.indexSectors < 10000; ++book.indexSectors) {
        const QByteArray index = sector(s);
        for (int i = 0; i < 127 && quint32(fatSectors.size()) < book.fatSectors; ++i)
            fatSectors << U32(index, 4 * i);
        s = U32(index, 508);
    }
    if (book.indexSectors != U32(file, 72)) {
        book.error = "index sector count differs from the header";
        return {};
    }
    QByteArray fat;
    for (quint32 s : fatSectors)
        fat += sector(s);
    auto chain = [&](quint32 start) {
        QByteArray bytes;
        for (quint32 s = start, n = 0; s < 0xFFFFFFFA; s = U32(fat, 4 * qsizetype(s))) {
            if (++n > quint32(file.size() / 512) || 4 * qsizetype(s) >= fat.size()) {
                book.error = "broken FAT chain";
                return QByteArray();
            }
            bytes += sector(s);
        }
        return bytes;
    };
    const QByteArray directory = chain(U32(file, 48));
    for (qsizetype at = 0; at + 128 <= directory.size(); at += 128) {
        const int nameBytes = U16(directory, at + 64);
        const QString entryName = QString::fromUtf16(reinterpret_cast<const char16_t*>(directory.constData() + at),
                                                     std::max(0, nameBytes / 2 - 1));
        if (directory[at + 66] == 2 && entryName == name) {
            const quint32 size = U32(directory, at + 120);
            if (size < 4096) {
                book.error = "stream in the mini stream";
                return {};
            }
            return chain(U32(directory, at + 116)).left(size);
        }
    }
    if (book.error.isEmpty())
        book.error = "no stream " + name;
    return {};
}

// The shared strings of an SST record and the CONTINUE records after it.
inline QStringList SharedStrings(const QList<QByteArray>& segments, quint32 count, QString& error)
{
    QStringList strings;
    int seg = 0;
    qsizetype at = 8;
    auto byte = [&]() -> int {
        while (seg < segments.size() && at >= segments[seg].size()) {
            ++seg;
            at = 0;
        }
        return seg < segments.size() ? quint8(segments[seg][at++]) : -1;
    };
    for (quint32 i = 0; i < count; ++i) {
        if (seg < segments.size() && at >= segments[seg].size()) {   // a string starts in the next record
            ++seg;
            at = 0;
        }
        const int lo = byte(), hi = byte(), flags = byte();
        if (lo < 0 || hi < 0 || flags < 0 || (flags & 0x0C)) {
            error = "bad string header at string " + QString::number(i);
            return strings;
        }
        int cch = lo | (hi << 8);
        bool wide = flags & 1;
        QString text;
        while (cch > 0) {
            if (seg < segments.size() && at >= segments[seg].size()) {
                ++seg;   // the characters go on in a CONTINUE record, after a flags byte
                at = 0;
                if (seg >= segments.size()) {
                    error = "string runs past the last record";
                    return strings;
                }
                wide = quint8(segments[seg][at++]) & 1;
            }
            if (seg >= segments.size()) {
                error = "string runs past the last record";
                return strings;
            }
            if (wide) {
                const int a = byte(), b = byte();
                text += QChar(char16_t(a | (b << 8)));
            } else {
                text += QChar(char16_t(byte()));
            }
            --cch;
        }
        strings << text;
    }
    return strings;
}

inline QString ShortString(const QByteArray& data, qsizetype at, bool longCount = false)
{
    const int cch = longCount ? U16(data, at) : quint8(data[at]);
    const qsizetype p = at + (longCount ? 2 : 1);
    const bool wide = data[p] & 1;
    QString text;
    for (int i = 0; i < cch; ++i)
        text += wide ? QChar(char16_t(U16(data, p + 1 + 2 * i))) : QChar(char16_t(quint8(data[p + 1 + i])));
    return text;
}

inline Book ReadBookBytes(const QByteArray& file)
{
    Book book;
    book.stream = CompoundStream(file, "Workbook", book);
    if (!book.ok())
        return book;
    const QByteArray& s = book.stream;
    QList<QByteArray> sst;
    int eofs = 0;
    qint64 sheetAt = -1;
    for (qsizetype at = 0; at + 4 <= s.size() && eofs < 2;) {
        Record r{U16(s, at), s.mid(at + 4, U16(s, at + 2)), at};
        if (at + 4 + r.data.size() > s.size()) {
            book.error = "record runs past the stream";
            return book;
        }
        if (r.data.size() > 8224) {
            book.error = "record longer than 8224 bytes";
            return book;
        }
        book.records << r;
        at += 4 + r.data.size();
        const quint16 previous = book.records.size() > 1 ? book.records[book.records.size() - 2].type : 0;
        switch (r.type) {
        case 0x000A:
            ++eofs;
            break;
        case 0x00FC:
            sst = {r.data};
            break;
        case 0x003C:
            if (!sst.isEmpty() && (previous == 0x00FC || previous == 0x003C))
                sst << r.data;
            break;
        case 0x0085:
            sheetAt = U32(r.data, 0);
            break;
        case 0x041E:
            book.formats[U16(r.data, 0)] = ShortString(r.data, 2, true);
            break;
        case 0x00E0:
            book.xfFormats[int(book.xfFormats.size())] = U16(r.data, 2);
            break;
        case 0x007D:
            for (int c = U16(r.data, 0); c <= U16(r.data, 2); ++c)
                book.widths[c] = U16(r.data, 4);
            break;
        case 0x00FD:
        case 0x0203:
        case 0x027E:
        case 0x0201: {
            Cell cell;
            cell.kind = r.type;
            cell.xf = U16(r.data, 4);
            if (r.type == 0x00FD) {
                const quint32 index = U32(r.data, 6);
                cell.value = int(index) < book.strings.size() ? book.strings[int(index)] : QStringLiteral("<no string %1>").arg(index);
            } else if (r.type == 0x0203) {
                cell.value = F64(r.data, 6);
            } else if (r.type == 0x027E) {
                const quint32 rk = U32(r.data, 6);
                double v;
                if (rk & 2) {
                    v = double(qint32(rk) >> 2);
                } else {
                    const quint64 raw = quint64(rk & 0xFFFFFFFC) << 32;
                    std::memcpy(&v, &raw, 8);
                }
                if (rk & 1)
                    v /= 100;
                cell.value = (rk & 3) == 2 ? QVariant(qlonglong(qint32(rk) >> 2)) : QVariant(v);
            }
            book.cells[{U16(r.data, 0), U16(r.data, 2)}] = cell;
            break;
        }
        default:
            break;
        }
        if ((r.type == 0x00FF) && !sst.isEmpty()) {   // EXTSST follows the strings: read them now
            book.stringRefs = U32(sst[0], 0);
            QString error;
            book.strings = SharedStrings(sst, U32(sst[0], 4), error);
            if (!error.isEmpty()) {
                book.error = error;
                return book;
            }
        }
    }
    if (eofs != 2)
        book.error = "the stream does not hold the globals and one sheet";
    else if (book.records.isEmpty() || book.records[0].type != 0x0809 || U16(book.records[0].data, 0) != 0x0600 ||
             U16(book.records[0].data, 2) != 0x0005)
        book.error = "the stream does not start with a BIFF8 globals BOF";
    else if (sheetAt < 0 || sheetAt + 8 > s.size() || U16(s, sheetAt) != 0x0809 || U16(s, sheetAt + 6) != 0x0010)
        book.error = "BOUNDSHEET does not point at the sheet's BOF";
    return book;
}

inline Book ReadBook(const QString& path) { return ReadBookBytes(ReadFile(path)); }

// A date cell's day number as the date (and time) text the program stores.
inline QString DayText(double day, bool withTime)
{
    const qint64 whole = qint64(std::floor(day));
    const QDate date = whole < 61 ? QDate(1899, 12, 31).addDays(whole) : QDate(1899, 12, 30).addDays(whole);
    const QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
    if (!withTime)
        return text;
    const int seconds = int(std::llround((day - double(whole)) * 86400));
    return text + QLatin1Char(' ') + QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss"));
}

// The cells of a workbook's file as rows of values: text, numbers (double), RK integers (qint64),
// dates as their text (yyyy-MM-dd, yyyy-MM-dd HH:mm:ss), blanks (null). *ok turns false on a file
// that does not read as a workbook.
inline QList<QVariantList> Cells(const QByteArray& file, bool* ok = nullptr)
{
    const Book book = ReadBookBytes(file);
    if (ok)
        *ok = book.ok();
    QList<QVariantList> rows;
    for (auto it = book.cells.cbegin(); it != book.cells.cend(); ++it) {
        const auto [row, column] = it.key();
        while (rows.size() <= row)
            rows.append(QVariantList());
        while (rows[row].size() <= column)
            rows[row].append(QVariant());
        const QString format = book.formats.value(book.xfFormats.value(it->xf));
        rows[row][column] = format.contains(QLatin1String("yy")) && it->kind != Blank
                                ? QVariant(DayText(it->value.toDouble(), format.contains(QLatin1String("hh"))))
                                : it->value;
    }
    return rows;
}

// What xlrd (Debian's python3-xlrd) reads from an .xls: {"nrows", "ncols", "rows": [[type, value]...],
// "widths": {column: width}}; an empty object (and a test failure) when it refuses the file.
inline QJsonObject Xlrd(const QString& path)
{
    // __FILE__ is relative to the test's build folder when the build uses relative paths (ccache).
    const QFileInfo source(QDir(QCoreApplication::applicationDirPath()), QStringLiteral(__FILE__));
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), {source.dir().filePath(QStringLiteral("read_xls.py")), path});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        ADD_FAILURE() << "xlrd did not read " << path.toStdString() << ": " << process.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

// The lines of the CSV that LibreOffice (libreoffice-calc-nogui) makes of a workbook: texts quoted,
// numbers and dates bare, as the cells show them.
inline QStringList LibreOfficeCsv(const QString& path)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        ADD_FAILURE() << "LibreOffice (libreoffice-calc-nogui) is not installed";
        return {};
    }
    QTemporaryDir profile, out;
    QProcess process;
    process.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                            "--headless", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true", "--outdir",
                            out.path(), path});
    if (!process.waitForFinished(300000) || process.exitCode() != 0) {
        ADD_FAILURE() << "LibreOffice did not convert " << path.toStdString() << ": " << process.readAllStandardError().toStdString();
        return {};
    }
    QFile csv(QDir(out.path()).filePath(QFileInfo(path).completeBaseName() + ".csv"));
    if (!csv.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "LibreOffice wrote no CSV: " << process.readAllStandardOutput().toStdString();
        return {};
    }
    QStringList lines;
    for (const QString& line : QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines << line.trimmed();
    return lines;
}
}
