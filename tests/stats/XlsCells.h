#pragma once
// Reads the cells of an exported .xls workbook back, to check what each cell became.
#include "../lists/XlsBytes.h"

namespace xlscells {
enum Kind { Label = xls::LabelSst, Number = xls::Number, Rk = xls::Rk, Blank = xls::Blank };

using Cell = xls::Cell;

// The workbook as read, with cells, At, Rows and FormatOf.
struct Sheet : xls::Book {
    bool wellFormed = false;   // a compound document whose workbook stream reads whole
};

inline Sheet Read(const QString& path)
{
    Sheet sheet;
    static_cast<xls::Book&>(sheet) = xls::ReadBook(path);
    sheet.wellFormed = sheet.ok();
    return sheet;
}
}
