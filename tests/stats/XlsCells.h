#pragma once
// Reads the cell records of an exported .xls record stream back, to check what each cell became.
#include "core/Gbk.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QVariant>
#include <QtEndian>

#include <cstring>
#include <utility>

namespace xlscells {
enum Kind { Label = 0x0204, Number = 0x0203, Rk = 0x027E, Blank = 0x0201 };

struct Cell {
    int kind = 0;
    QVariant value;   // the text, the double, the integer; null for a blank
};

struct Sheet {
    bool wellFormed = false;   // BOF first, EOF last, every record whole
    QMap<std::pair<int, int>, Cell> cells;
    int Rows() const
    {
        int rows = 0;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it)
            rows = std::max(rows, it.key().first + 1);
        return rows;
    }
    Cell At(int row, int column) const { return cells.value({row, column}); }
};

inline Sheet Read(const QString& path)
{
    Sheet sheet;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return sheet;
    const QByteArray bytes = file.readAll();
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    qsizetype at = 0;
    int first = -1, last = -1;
    while (at + 4 <= bytes.size()) {
        const int type = u16(at), length = u16(at + 2);
        if (at + 4 + length > bytes.size())
            return sheet;
        const qsizetype p = at + 4;
        if (first < 0)
            first = type;
        last = type;
        if (type == Label || type == Number || type == Rk || type == Blank) {
            Cell cell;
            cell.kind = type;
            if (type == Label)
                cell.value = Gbk::decode(bytes.mid(p + 8, u16(p + 6)));
            else if (type == Number) {
                double v;
                std::memcpy(&v, bytes.constData() + p + 6, 8);
                cell.value = v;
            } else if (type == Rk) {
                const qint32 raw = qFromLittleEndian<qint32>(bytes.constData() + p + 6);
                cell.value = qlonglong(raw >> 2);
                if ((raw & 3) != 2)
                    cell.value = QStringLiteral("unexpected RK form");
            }
            sheet.cells.insert({u16(p), u16(p + 2)}, cell);
        }
        at = p + length;
    }
    sheet.wellFormed = at == bytes.size() && first == 0x0809 && last == 0x000A;
    return sheet;
}
}
