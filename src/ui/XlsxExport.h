#pragma once
// Export of a grid's rows to an Office Open XML workbook (.xlsx), written with libxlsxwriter: the
// same title row and cells as the .xls export (texts as text, numbers as numbers, nulls blank),
// without the .xls format's 65,535-row limit.
#include "ui/XlsExport.h"

namespace ui {

// The limits of the format.
constexpr int XlsxMaxDataRows = 1048575;   // row 1 holds the titles
constexpr int XlsxMaxColumns = 16384;
constexpr int XlsxMaxTextLength = 32767;   // characters of one text cell; longer texts are cut

// True for a file name whose extension is .xlsx (any case).
bool IsXlsxName(const QString& path);

// Writes source to path as one worksheet through a temporary file in the same folder that replaces
// path only when complete: a failed or cancelled export leaves path as it was. Shows nothing;
// raises DbError when the statement fails.
TExportOutcome WriteXlsxFile(const QString& path, const TExportSource& source, const ExportProgress& progress = {});
}
