/*
 * Exports a grid's query to an .xls or .xlsx file. GridSource takes the statement, its bound
 * values and the visible columns from the grid's model. ExportRowCount counts the rows, and
 * StartExport checks them against a format's limits and opens a paged, forward-only query.
 * TQueryExportRows hands that query's values to a writer, so it must be built after StartExport.
 * WriteXlsFile writes through a QSaveFile, and ExportToXls wraps the whole command: dialog, choice
 * of format by extension, progress bar and messages.
 */
#include "ui/XlsExport.h"

#include "data/DbError.h"
#include "data/PagedQuery.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"
#include "ui/QueryModel.h"
#include "files/FileErrors.h"
#include "files/Texts.h"
#include "ui/XlsxExport.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>

namespace ui {

// --- columns of a grid -----------------------------------------------------------------------------

QList<TExportColumn> GridColumns(const QTableView* grid)
{
    QList<TExportColumn> columns;
    // A grid over any other model yields no columns.
    const auto* model = qobject_cast<const QSqlQueryModel*>(grid->model());
    if (!model)
        return columns;
    const QSqlRecord record = model->record();
    const QHeaderView* header = grid->horizontalHeader();
    // Walks visual positions so that columns the user moved keep their shown order; for example, a
    // column dragged to the front has visual 0 but its own logical index.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        // Hidden columns, such as a hidden key, are left out.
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
    // The query object is kept only when a statement was read too, so sql and select describe the
    // same rows.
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
    // The statement becomes a derived table, e.g. "select a from t" turns into "select count(*)
    // from (select a from t) export_rows"; the alias is required by databases that reject an
    // unnamed subquery.
    Tdm::Exec(count, QStringLiteral("select count(*) from (%1) export_rows").arg(source.sql), source.params);
    return count.next() ? count.value(0).toInt() : 0;
}

bool StartExport(const TExportSource& source, int maxRows, int maxColumns, TExportOutcome& outcome, QSqlQuery& query)
{
    // A count passed in by the caller is reused, so the rows are not counted twice.
    outcome.rows = source.rows ? *source.rows : ExportRowCount(source);
    // A source with too many rows or too many columns returns before any query is opened, with the
    // count left in outcome.
    if (outcome.rows > maxRows || source.columns.size() > maxColumns) {
        outcome.result = TExportResult::TooManyRows;
        return false;
    }
    // Read forward a page at a time, each page a statement of its own: a long export holds no
    // statement, lock or transaction for longer than one page.
    query.setForwardOnly(true);
    // The query object is preferred; with neither it nor sql, query stays unexecuted and only the
    // title row gets written.
    if (source.select)
        query = PagedQuery::Open(*source.select, PagedQuery::ExportPageRows, true);
    else if (!source.sql.isEmpty())
        query = PagedQuery::Open(TSelect::Opaque(source.sql, source.params), PagedQuery::ExportPageRows, true);
    return true;
}

TQueryExportRows::TQueryExportRows(QSqlQuery& query, const QList<TExportColumn>& columns) : query(query)
{
    // Needs the executed query, which is why StartExport must run first.
    const QSqlRecord record = query.record();
    for (const TExportColumn& column : columns)
        fields << (column.field.isEmpty() ? -1 : record.indexOf(column.field));
}

bool TQueryExportRows::Next()
{
    if (query.next())
        return true;
    // next() is false both at the end and on a failed page; lastError tells them apart.
    if (query.lastError().isValid())
        throw DbError(query.lastError().text());
    return false;
}

// column must lie within the column list given to the constructor.
QVariant TQueryExportRows::Value(int column) const { return fields[column] < 0 ? QVariant() : query.value(fields[column]); }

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
    std::optional<TQueryExportRows> rows;
    // No statement means no rows object, so the writer gets null and writes the title row only.
    if (!source.sql.isEmpty())
        rows.emplace(query, source.columns);
    outcome = WriteXls(&file, source.columns, rows ? &*rows : nullptr, outcome.rows, progress);
    // WriteXls returns a whole new outcome, so the path is set again.
    outcome.path = path;
    // Only a written file is committed; a cancelled or failed one is discarded with the QSaveFile,
    // leaving path untouched.
    if (outcome.result == TExportResult::Written && !file.commit()) {
        outcome.result = TExportResult::Failed;
        outcome.error = file.errorString();
    }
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
    // Past the .xlsx limit the text asks for a narrower condition; past the .xls limit it points
    // to .xlsx.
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
    // Returned as Cancelled when the dialog is dismissed or a replacement is declined.
    outcome.result = TExportResult::Cancelled;
    // More rows than an .xls holds: the dialog offers .xlsx first, under the .xlsx name. The
    // writer takes this count too.
    TExportSource counted = source;
    counted.rows = source.rows ? *source.rows : ExportRowCount(source);
    const int rows = *counted.rows;
    // Above the .xls row limit, a default name such as a.b.xls becomes a.b.xlsx; completeBaseName
    // drops only the last suffix.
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
    // The user kept .xls despite too many rows, so the export is refused before any writing
    // starts.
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
    // Closed before any message box below is shown.
    bar.Close();

    switch (outcome.result) {
    case TExportResult::Written:
    // A cancelled export shows nothing.
    case TExportResult::Cancelled:
        break;
    case TExportResult::TooManyRows:
        // StartExport reports both overflows as TooManyRows, so the column count is checked
        // against the chosen format's limit first; otherwise the row message is shown.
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
