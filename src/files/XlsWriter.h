#pragma once
// An Excel 97-2003 workbook (.xls, written by files/Biff8Writer) of a title row and the rows handed
// to it: numbers as numbers, dates as date cells, nulls blank, every column as wide as its content.
#include "files/ExportCells.h"

class QIODevice;

namespace ui {

// The limits of an .xls worksheet.
constexpr int XlsMaxDataRows = 65535;     // 65,536 rows, the first holding the titles
constexpr int XlsMaxColumns = 256;

// Writes the titles of columns and then rows (none when rows is null) to device as one worksheet.
// total is the rows expected, which the progress counts to; the outcome's rows are those written
// once every row is in, else total. A cancel, more rows than the sheet holds (TooManyRows) or a
// failed write (Failed, the device's message) leave the device's content incomplete: the caller
// discards it. Exceptions of rows pass through.
TExportOutcome WriteXls(QIODevice* device, const QList<TExportColumn>& columns, TExportRows* rows, int total,
                        const ExportProgress& progress = {});
}
