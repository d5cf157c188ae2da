/*
 * Puts the column titles in sheet row 0 and each data row below them in one in-memory BIFF8
 * workbook, then writes the whole workbook to the device at once. Each value becomes a typed cell
 * through ExportCell, and TColumnWidths records every cell so that each column's width is set
 * before the write.
 */
#include "files/XlsWriter.h"

#include "files/Biff8Writer.h"

#include <QIODevice>

namespace ui {

TExportOutcome WriteXls(QIODevice* device, const QList<TExportColumn>& columns, TExportRows* rows, int total,
                        const ExportProgress& progress)
{
    TExportOutcome outcome;
    outcome.rows = total;
    TBiff8Workbook book;
    TColumnWidths widths(columns);
    for (int c = 0; c < columns.size(); ++c)
        book.Text(0, c, columns[c].title);

    if (rows) {
        int row = 0;
        while (rows->Next()) {
            // Checked before the increment: data rows take sheet rows 1 to 65535, so one more row
            // than that ends the export as TooManyRows.
            if (row == XlsMaxDataRows) {   // rows added since the count
                outcome.result = TExportResult::TooManyRows;
                return outcome;
            }
            ++row;
            for (int c = 0; c < columns.size(); ++c) {
                const TExportCell cell = ExportCell(rows->Value(c), columns[c]);
                widths.Note(c, cell);
                switch (cell.kind) {
                case TExportCell::Blank:
                    book.Blank(row, c);
                    break;
                case TExportCell::Integer:
                    book.Integer(row, c, cell.integer);
                    break;
                case TExportCell::Number:
                    book.Number(row, c, cell.number);
                    break;
                case TExportCell::Date:
                    book.Number(row, c, cell.number, TBiff8Workbook::Style::Date);
                    break;
                case TExportCell::DateTime:
                    book.Number(row, c, cell.number, TBiff8Workbook::Style::DateTime);
                    break;
                case TExportCell::Text:
                    book.Text(row, c, cell.text);
                    break;
                }
            }
            // Every ExportProgressStep rows the rows written so far are reported against the
            // expected total, and a false reply cancels.
            if (progress && row % ExportProgressStep == 0 && !progress(row, outcome.rows)) {
                outcome.result = TExportResult::Cancelled;
                return outcome;
            }
        }
        // The real count replaces total, which was only the expected number.
        outcome.rows = row;
    }
    for (int c = 0; c < widths.size(); ++c)
        book.SetColumnWidth(c, widths.Width(c));
    if (!book.Write(device)) {
        outcome.error = device->errorString();
        return outcome;
    }
    // This last report comes after the device holds the whole workbook.
    if (progress && !progress(outcome.rows, outcome.rows)) {
        outcome.result = TExportResult::Cancelled;
        return outcome;
    }
    outcome.result = TExportResult::Written;
    return outcome;
}
}
