#pragma once
// The records of an .xls file spelled out byte by byte, to compare exported files with.
#include "TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QVariant>

#include "core/Gbk.h"

#include <cstring>

// Readable values in failure messages.
inline void PrintTo(const QVariant& value, std::ostream* os)
{
    *os << value.typeName() << '(' << value.toString().toStdString() << ')';
}

namespace xls {
inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v & 0xFF));
    return bytes;
}
inline QByteArray U16(quint32 v) { return Bytes({int(v & 0xFF), int((v >> 8) & 0xFF)}); }
inline QByteArray U32(quint32 v) { return U16(v & 0xFFFF) + U16(v >> 16); }
inline QByteArray Record(int type, const QByteArray& payload) { return U16(type) + U16(payload.size()) + payload; }
inline QByteArray Head(int row, int col, int format = 0) { return U16(row) + U16(col) + U16(format); }

inline QByteArray Bof() { return Bytes({0x09, 0x08, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00}); }
inline QByteArray CodePage936() { return Bytes({0x42, 0x00, 0x02, 0x00, 0xA8, 0x03}); }
inline QByteArray Eof() { return Bytes({0x0A, 0x00, 0x00, 0x00}); }
inline QByteArray Label(int row, int col, const QByteArray& gbk) { return Record(0x0204, Head(row, col) + U16(gbk.size()) + gbk); }
inline QByteArray Rk(int row, int col, quint32 raw) { return Record(0x027E, Head(row, col) + U32(raw)); }
inline QByteArray Blank(int row, int col) { return Record(0x0201, Head(row, col, 0x17)); }
inline QByteArray Number(int row, int col, double v)
{
    quint64 raw;
    std::memcpy(&raw, &v, 8);
    return Record(0x0203, Head(row, col) + U32(quint32(raw)) + U32(quint32(raw >> 32)));
}

// The cells of a record stream as rows of values: text (GBK decoded), numbers (double), RK
// integers (qint64), blanks (null). Records other than cells are skipped; *ok turns false on a
// stream that does not start with BOF or does not end with EOF exactly.
inline QList<QVariantList> Cells(const QByteArray& bytes, bool* ok = nullptr)
{
    auto u16 = [&](qsizetype at) { return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8)); };
    QList<QVariantList> rows;
    bool good = bytes.startsWith(Bof());
    qsizetype at = 0;
    bool ended = false;
    while (good && at + 4 <= bytes.size()) {
        const quint16 type = u16(at);
        const quint16 size = u16(at + 2);
        const qsizetype body = at + 4;
        if (body + size > bytes.size() || ended) {
            good = false;
            break;
        }
        QVariant value;
        bool cell = true;
        switch (type) {
        case 0x0204:
            value = Gbk::decode(bytes.mid(body + 8, u16(body + 6)));
            break;
        case 0x0203: {
            quint64 raw = 0;
            for (int i = 7; i >= 0; --i)
                raw = (raw << 8) | quint8(bytes[body + 6 + i]);
            double d;
            std::memcpy(&d, &raw, 8);
            value = d;
            break;
        }
        case 0x027E: {
            const qint32 raw = qint32(quint32(u16(body + 6)) | (quint32(u16(body + 8)) << 16));
            value = qint64(raw >> 2);
            break;
        }
        case 0x0201:
            value = QVariant();
            break;
        case 0x000A:
            ended = true;
            cell = false;
            break;
        default:
            cell = false;
        }
        if (cell) {
            const int row = u16(body);
            const int col = u16(body + 2);
            while (rows.size() <= row)
                rows.append(QVariantList());
            while (rows[row].size() <= col)
                rows[row].append(QVariant());
            rows[row][col] = value;
        }
        at = body + size;
    }
    if (ok)
        *ok = good && ended && at == bytes.size();
    return rows;
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
// Hex text, so that a difference shows where it is.
inline std::string Hex(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }
}
