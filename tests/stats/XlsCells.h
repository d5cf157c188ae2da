#pragma once
// Reads the cells of an exported .xls workbook back, to check what each cell became.
#include "../lists/XlsBytes.h"

namespace xlscells {
enum Kind { Label = xls::LabelSst, Number = xls::Number, Rk = xls::Rk, Blank = xls::Blank };

using Cell = xls::Cell;

struct Sheet {
    bool wellFormed = false;   // a compound document whose workbook stream reads whole
    QMap<std::pair<int, int>, Cell> cells;
    int Rows() const
    {
        int rows = 0;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it)
            rows = std::max(rows, it.key().first + 1);
        return rows;
    }
    Cell At(int row, int column) const { return cells.value({row, column}); }
    QString FormatOf(int row, int column) const { return book.FormatOf(row, column); }
    xls::Book book;
};

inline Sheet Read(const QString& path)
{
    const xls::Book book = xls::ReadBook(path);
    Sheet sheet;
    sheet.wellFormed = book.ok();
    sheet.cells = book.cells;
    sheet.book = book;
    return sheet;
}
}
