#pragma once
// Export of a grid's rows to an Office Open XML workbook (.xlsx), written by files/XlsxWriter: the
// same title row and cells as the .xls export (texts as text, numbers as numbers, nulls blank),
// without the .xls format's 65,535-row limit.
#include "files/XlsxWriter.h"
#include "ui/XlsExport.h"

namespace ui {

// Writes source to path as one worksheet through a temporary file in the same folder that replaces
// path only when complete: a failed or cancelled export leaves path as it was. Shows nothing;
// raises DbError when the statement fails.
TExportOutcome WriteXlsxFile(const QString& path, const TExportSource& source, const ExportProgress& progress = {});
}
