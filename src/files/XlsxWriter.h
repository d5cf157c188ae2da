#pragma once
// An Office Open XML workbook (.xlsx), written with libxlsxwriter: the same title row and cells as
// the .xls writer (texts as text, numbers as numbers, nulls blank), without the .xls format's
// 65,535-row limit.
#include "files/ExportCells.h"

namespace ui {

// The limits of the format.
constexpr int XlsxMaxDataRows = 1048575;   // row 1 holds the titles
constexpr int XlsxMaxColumns = 16384;
constexpr int XlsxMaxTextLength = 32767;   // characters of one text cell; longer texts are cut

// True for a file name whose extension is .xlsx (any case).
bool IsXlsxName(const QString& path);

// Writes the titles of columns and then rows (none when rows is null) to the file at path as one
// worksheet, as WriteXls does. A cancel or more rows than the sheet holds leave the file
// incomplete: the caller removes it.
TExportOutcome WriteXlsx(const QString& path, const QList<TExportColumn>& columns, TExportRows* rows, int total,
                         const ExportProgress& progress = {});
}
