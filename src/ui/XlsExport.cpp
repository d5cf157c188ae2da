#include "ui/XlsExport.h"

#include "data/DbError.h"
#include "data/PagedQuery.h"
#include "data/dmUnit.h"
#include "files/Biff8Writer.h"
#include "ui/Dialogs.h"
#include "ui/QueryModel.h"
#include "files/FileErrors.h"
#include "files/Texts.h"
#include "ui/XlsxExport.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {
bool isInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant& value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

int digit(QChar c) { return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1; }

// The number written by the digits of text from at, count of them; -1 if any is not a digit.
int digits(QStringView text, int at, int count)
{
    int value = 0;
    for (int i = at; i < at + count; ++i) {
        const int d = digit(text.at(i));
        if (d < 0)
            return -1;
        value = value * 10 + d;
    }
    return value;
}

// A date text as the file stores it: yyyy-MM-dd, or yyyy-MM-dd HH:mm:ss with *time set.
bool storedDate(QStringView text, QDate* date, QTime* time)
{
    if (text.size() != 10 && text.size() != 19)
        return false;
    if (text.at(4) != u'-' || text.at(7) != u'-')
        return false;
    *date = QDate(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
    if (!date->isValid())
        return false;
    if (text.size() == 10)
        return true;
    if (text.at(10) != u' ' || text.at(13) != u':' || text.at(16) != u':')
        return false;
    *time = QTime(digits(text, 11, 2), digits(text, 14, 2), digits(text, 17, 2));
    return time->isValid();
}

// The characters of a number as a spreadsheet shows it in its general format: a whole number
// with all its digits, others in their shortest form, never more than 12 characters.
int numberWidth(double value)
{
    char buffer[400];
    const bool fixed = std::fabs(value) < 1e11 && (std::fabs(value) >= 1e-4 || value == 0);
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      fixed ? std::chars_format::fixed : std::chars_format::scientific);
    return result.ec == std::errc() ? std::min(int(result.ptr - buffer), 12) : 12;
}
}

namespace ui {

// --- cells -----------------------------------------------------------------------------------------

std::optional<double> ExcelDayNumber(const QDate& date)
{
    static const QDate first(1900, 1, 1), leapDay(1900, 3, 1), epoch(1899, 12, 30);
    if (!date.isValid() || date < first || date.year() > 9999)
        return std::nullopt;
    // Excel counts a 29 February 1900 that never was: days before March 1900 are one less.
    return double(epoch.daysTo(date) - (date < leapDay ? 1 : 0));
}

bool IsNumberValue(const QVariant& value) { return isInteger(value) || isFloating(value); }

TExportCell ExportCell(const QVariant& value, const TExportColumn& column)
{
    TExportCell cell;
    if (column.field.isEmpty() || !value.isValid() || value.isNull())
        return cell;
    if (!column.asText) {
        if (isInteger(value)) {
            cell.kind = TExportCell::Integer;
            cell.integer = value.toLongLong();
            return cell;
        }
        if (isFloating(value) && std::isfinite(value.toDouble())) {
            cell.kind = TExportCell::Number;
            cell.number = value.toDouble();
            return cell;
        }
        QDate date;
        QTime time;
        bool isDate = false;
        switch (value.typeId()) {
        case QMetaType::QDate:
            date = value.toDate();
            isDate = true;
            break;
        case QMetaType::QDateTime:
            date = value.toDateTime().date();
            time = value.toDateTime().time();
            isDate = true;
            break;
        case QMetaType::QString:
            isDate = storedDate(value.toString(), &date, &time);
            break;
        default:
            break;
        }
        if (isDate) {
            if (const std::optional<double> day = ExcelDayNumber(date)) {
                cell.kind = time.isValid() ? TExportCell::DateTime : TExportCell::Date;
                cell.number = *day + (time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0.0);
                return cell;
            }
        }
    }
    cell.kind = TExportCell::Text;
    cell.text = column.text ? column.text(value) : CellText(value);
    return cell;
}

TColumnWidths::TColumnWidths(const QList<TExportColumn>& columns) : widest(size_t(columns.size()), 0)
{
    for (int c = 0; c < columns.size(); ++c)
        NoteText(c, columns[c].title);
}

int TColumnWidths::TextWidth(QStringView text)
{
    int width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (c.isLowSurrogate())
            continue;   // counted with its high half
        const bool wide = c.isHighSurrogate() || (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
                          (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6);
        width += wide ? 2 : 1;
    }
    return width;
}

void TColumnWidths::NoteText(int column, QStringView text)
{
    int& w = widest[size_t(column)];
    if (w >= XlsColumnMaxWidth)
        return;
    w = std::max(w, TextWidth(text));
}

void TColumnWidths::Note(int column, const TExportCell& cell)
{
    int& w = widest[size_t(column)];
    switch (cell.kind) {
    case TExportCell::Blank:
        break;
    case TExportCell::Integer:
        w = std::max(w, numberWidth(double(cell.integer)));
        break;
    case TExportCell::Number:
        w = std::max(w, numberWidth(cell.number));
        break;
    case TExportCell::Date:
        w = std::max(w, 10);
        break;
    case TExportCell::DateTime:
        w = std::max(w, 19);
        break;
    case TExportCell::Text:
        NoteText(column, cell.text);
        break;
    }
}

double TColumnWidths::Width(int column) const { return std::min(widest[size_t(column)], XlsColumnMaxWidth) + 2; }

// --- columns of a grid -----------------------------------------------------------------------------

QList<TExportColumn> GridColumns(const QTableView* grid)
{
    QList<TExportColumn> columns;
    const auto* model = qobject_cast<const QSqlQueryModel*>(grid->model());
    if (!model)
        return columns;
    const QSqlRecord record = model->record();
    const QHeaderView* header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || grid->isColumnHidden(logical))
            continue;
        TExportColumn column;
        column.field = record.fieldName(logical);
        column.title = model->headerData(logical, Qt::Horizontal).toString();
        column.text = [](const QVariant& value) { return CellText(value); };
        columns << column;
    }
    return columns;
}

TExportSource GridSource(const QTableView* grid)
{
    TExportSource source;
    if (const auto* model = qobject_cast<const QSqlQueryModel*>(grid->model())) {
        const QSqlQuery query = model->query();
        source.sql = query.lastQuery();
        source.params = query.boundValues();
    }
    if (const auto* shown = qobject_cast<const TQueryModel*>(grid->model()); shown && !source.sql.isEmpty())
        source.select = shown->Statement();
    source.columns = GridColumns(grid);
    return source;
}

// --- the file --------------------------------------------------------------------------------------

int ExportRowCount(const TExportSource& source)
{
    if (source.sql.isEmpty())
        return 0;
    QSqlQuery count(dm().SysConn());
    Tdm::Exec(count, QStringLiteral("select count(*) from (%1) export_rows").arg(source.sql), source.params);
    return count.next() ? count.value(0).toInt() : 0;
}

bool StartExport(const TExportSource& source, int maxRows, int maxColumns, TExportOutcome& outcome, QSqlQuery& query)
{
    outcome.rows = source.rows ? *source.rows : ExportRowCount(source);
    if (outcome.rows > maxRows || source.columns.size() > maxColumns) {
        outcome.result = TExportResult::TooManyRows;
        return false;
    }
    // Read forward a page at a time, each page a statement of its own: a long export holds no
    // statement, lock or transaction for longer than one page.
    query.setForwardOnly(true);
    if (source.select)
        query = PagedQuery::Open(*source.select, PagedQuery::ExportPageRows, true);
    else if (!source.sql.isEmpty())
        query = PagedQuery::Open(TSelect::Opaque(source.sql, source.params), PagedQuery::ExportPageRows, true);
    return true;
}

TExportOutcome WriteXlsFile(const QString& path, const TExportSource& source, const ExportProgress& progress)
{
    TExportOutcome outcome;
    outcome.path = path;
    QSqlQuery query(dm().SysConn());
    if (!StartExport(source, XlsMaxDataRows, XlsMaxColumns, outcome, query))
        return outcome;

    // Written beside the target and renamed over it at the end; dropped when not committed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        outcome.error = file.errorString();
        return outcome;
    }
    TBiff8Workbook book;
    TColumnWidths widths(source.columns);
    for (int c = 0; c < source.columns.size(); ++c)
        book.Text(0, c, source.columns[c].title);

    if (!source.sql.isEmpty()) {
        QList<int> fields;
        const QSqlRecord record = query.record();
        for (const TExportColumn& column : source.columns)
            fields << (column.field.isEmpty() ? -1 : record.indexOf(column.field));

        int row = 0;
        while (query.next()) {
            if (row == XlsMaxDataRows) {   // rows added since the count
                outcome.result = TExportResult::TooManyRows;
                file.cancelWriting();
                return outcome;
            }
            ++row;
            for (int c = 0; c < source.columns.size(); ++c) {
                const TExportCell cell = ExportCell(fields[c] < 0 ? QVariant() : query.value(fields[c]), source.columns[c]);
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
            if (progress && row % 200 == 0 && !progress(row, outcome.rows)) {
                outcome.result = TExportResult::Cancelled;
                file.cancelWriting();
                return outcome;
            }
        }
        if (query.lastError().isValid())
            throw DbError(query.lastError().text());
        outcome.rows = row;
    }
    for (int c = 0; c < widths.size(); ++c)
        book.SetColumnWidth(c, widths.Width(c));
    if (!book.Write(&file)) {
        outcome.error = file.errorString();
        file.cancelWriting();
        return outcome;
    }
    if (progress && !progress(outcome.rows, outcome.rows)) {
        outcome.result = TExportResult::Cancelled;
        file.cancelWriting();
        return outcome;
    }
    if (!file.commit()) {
        outcome.error = file.errorString();
        return outcome;
    }
    outcome.result = TExportResult::Written;
    return outcome;
}

// --- the command -----------------------------------------------------------------------------------

QString ExportFilter(bool xlsxFirst)
{
    const QString xls = QStringLiteral("Microsoft Excel 工作簿 (*.xls)");
    const QString xlsx = QStringLiteral("Excel 工作簿 (*.xlsx)");
    return xlsxFirst ? xlsx + QStringLiteral(";;") + xls : xls + QStringLiteral(";;") + xlsx;
}

namespace {
// Why rows were not written: an .xls points to .xlsx, an .xlsx to a narrower condition.
QString TooManyRowsText(int rows, bool xlsx)
{
    if (xlsx)
        return QStringLiteral("共有%1条记录，超过了Excel文件最多的%2行，无法导出！请缩小条件后再导出。").arg(rows).arg(XlsxMaxDataRows);
    return QStringLiteral("共有%1条记录，超过了.xls文件最多的%2条，无法导出为.xls文件！请另存为Excel 工作簿（*.xlsx）。")
        .arg(rows)
        .arg(XlsMaxDataRows);
}
}

TExportOutcome ExportToXls(QWidget* parent, const TExportSource& source, const QString& defaultFileName)
{
    TExportOutcome outcome;
    outcome.result = TExportResult::Cancelled;
    // More rows than an .xls holds: the dialog offers .xlsx first, under the .xlsx name. The
    // writer takes this count too.
    TExportSource counted = source;
    counted.rows = source.rows ? *source.rows : ExportRowCount(source);
    const int rows = *counted.rows;
    const bool xlsxFirst = rows > XlsMaxDataRows;
    QString fileName = defaultFileName;
    if (xlsxFirst && !IsXlsxName(fileName))
        fileName = QFileInfo(fileName).completeBaseName() + QStringLiteral(".xlsx");
    QString path = SaveFileName(parent, QStringLiteral("导出到Excel"), fileName, ExportFilter(xlsxFirst), ExportFolderKey);
    if (path.isEmpty())
        return outcome;
    // The dialog has asked about the name as typed; a name that gets its extension here is asked
    // about here.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += xlsxFirst ? QStringLiteral(".xlsx") : QStringLiteral(".xls");
        if (QFileInfo::exists(path) &&
            !AskQuestion(QStringLiteral("%1 已存在。\n要替换它吗？").arg(QFileInfo(path).fileName())))
            return outcome;
    }
    outcome.path = path;
    if (xlsxFirst && !IsXlsxName(path)) {
        outcome.result = TExportResult::TooManyRows;
        outcome.rows = rows;
        ShowMessage(TooManyRowsText(rows, false));
        return outcome;
    }

    TJobProgress bar(parent, QStringLiteral("ExportProgress"), QStringLiteral("导出"), QStringLiteral("正在导出到Excel文件……"),
                     XlsProgressFrom);
    const ExportProgress progress = [&](int done, int total) { return bar.Report(done, total); };
    // The format follows the extension of the chosen name.
    outcome = IsXlsxName(path) ? WriteXlsxFile(path, counted, progress) : WriteXlsFile(path, counted, progress);
    bar.Close();

    switch (outcome.result) {
    case TExportResult::Written:
    case TExportResult::Cancelled:
        break;
    case TExportResult::TooManyRows:
        ShowMessage(source.columns.size() > (IsXlsxName(path) ? XlsxMaxColumns : XlsMaxColumns)
                        ? QStringLiteral("共有%1列，超过了Excel文件最多的%2列，无法导出！")
                              .arg(source.columns.size())
                              .arg(IsXlsxName(path) ? XlsxMaxColumns : XlsMaxColumns)
                        : TooManyRowsText(outcome.rows, IsXlsxName(path)));
        break;
    case TExportResult::Failed:
        // What the system or the zip library said is the detail; the sentence says what to do.
        ShowError(QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), WriteFailureSentence(path, outcome.error)),
                  outcome.error);
        break;
    }
    return outcome;
}
}
