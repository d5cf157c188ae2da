#pragma once
// The records of an .xls file spelled out byte by byte, to compare exported files with.
#include "TestSupport.h"

#include <QByteArray>
#include <QFile>

#include <cstring>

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

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
// Hex text, so that a difference shows where it is.
inline std::string Hex(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }
}
