#include "ui/XlsExport.h"

#include "core/DbError.h"
#include "core/PagedQuery.h"
#include "core/Gbk.h"
#include "core/dmUnit.h"
#include "ui/Dialogs.h"
#include "ui/FileErrors.h"
#include "ui/Texts.h"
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
#include <QtEndian>

#include <cstring>
#include <memory>

namespace {
enum : quint16 {
    RecBof = 0x0809,
    RecCodePage = 0x0042,
    RecLabel = 0x0204,
    RecNumber = 0x0203,
    RecRk = 0x027E,
    RecBlank = 0x0201,
    RecEof = 0x000A,
};
constexpr quint16 GbkCodePage = 936;
constexpr quint16 BlankFormat = 0x0017;

constexpr qsizetype FlushAt = 64 * 1024;

void put16(char* at, quint16 value) { qToLittleEndian(value, at); }
void put32(char* at, quint32 value) { qToLittleEndian(value, at); }
void putDouble(char* at, double value)
{
    quint64 raw;
    std::memcpy(&raw, &value, sizeof raw);
    qToLittleEndian(raw, at);
}

// How many of the GBK bytes of a text cell fit: at most XlsMaxLabelBytes, never half a character.
qsizetype labelLength(const QByteArray& gbk)
{
    if (gbk.size() <= ui::XlsMaxLabelBytes)
        return gbk.size();
    // A lead byte (0x81..0xFE) starts a two-byte character; cut only between characters.
    qsizetype end = 0;
    while (end < gbk.size()) {
        const qsizetype step = quint8(gbk[end]) >= 0x81 ? 2 : 1;
        if (end + step > ui::XlsMaxLabelBytes)
            break;
        end += step;
    }
    return end;
}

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
}

namespace ui {

// --- records ---------------------------------------------------------------------------------------

char* TXlsWriter::Record(quint16 type, qsizetype size)
{
    const qsizetype start = buffer.size();
    buffer.resize(start + 4 + size);
    char* at = buffer.data() + start;
    put16(at, type);
    put16(at + 2, quint16(size));
    return at + 4;
}

// Row, column and format index: the start of every cell record.
char* TXlsWriter::CellRecord(quint16 type, qsizetype size, int row, int column, quint16 format)
{
    char* at = Record(type, 6 + size);
    put16(at, quint16(row));
    put16(at + 2, quint16(column));
    put16(at + 4, format);
    return at + 6;
}

void TXlsWriter::Flush()
{
    if (buffer.isEmpty())
        return;
    if (good && device->write(buffer) != buffer.size())
        good = false;
    buffer.resize(0);   // keeps the capacity
}

void TXlsWriter::Begin()
{
    char* bof = Record(RecBof, 8);
    put16(bof, 0x0000);       // version
    put16(bof + 2, 0x0010);   // a worksheet
    put16(bof + 4, 0x0000);
    put16(bof + 6, 0x0000);
    // Without the code page readers take the text cells for Latin-1.
    put16(Record(RecCodePage, 2), GbkCodePage);
}

QByteArray TXlsWriter::LabelBytes(const QString& text)
{
    QByteArray gbk = Gbk::encode(text);
    gbk.truncate(labelLength(gbk));
    return gbk;
}

void TXlsWriter::LabelRecord(int row, int column, QStringView text)
{
    label.resize(0);
    Gbk::appendEncoded(label, text);
    const qsizetype length = labelLength(label);
    char* at = CellRecord(RecLabel, 2 + length, row, column);
    put16(at, quint16(length));
    std::memcpy(at + 2, label.constData(), size_t(length));
    if (buffer.size() >= FlushAt)
        Flush();
}

void TXlsWriter::Label(int row, int column, const QString& text) { LabelRecord(row, column, text); }

void TXlsWriter::Number(int row, int column, double value)
{
    putDouble(CellRecord(RecNumber, 8, row, column), value);
    if (buffer.size() >= FlushAt)
        Flush();
}

void TXlsWriter::Integer(int row, int column, qint64 value)
{
    if (value <= -XlsRkLimit || value >= XlsRkLimit) {
        Number(row, column, double(value));
        return;
    }
    put32(CellRecord(RecRk, 4, row, column), quint32(qint32(value) * 4 + 2));
    if (buffer.size() >= FlushAt)
        Flush();
}

void TXlsWriter::Blank(int row, int column)
{
    CellRecord(RecBlank, 0, row, column, BlankFormat);
    if (buffer.size() >= FlushAt)
        Flush();
}

void TXlsWriter::Cell(int row, int column, const QVariant& value, const TExportColumn& spec)
{
    if (spec.field.isEmpty() || !value.isValid() || value.isNull()) {
        Blank(row, column);
        return;
    }
    if (!spec.asText && isInteger(value)) {
        Integer(row, column, value.toLongLong());
        return;
    }
    if (!spec.asText && isFloating(value)) {
        Number(row, column, value.toDouble());
        return;
    }
    Label(row, column, spec.text ? spec.text(value) : CellText(value));
}

void TXlsWriter::End()
{
    Record(RecEof, 0);
    Flush();
}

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
    outcome.rows = ExportRowCount(source);
    if (outcome.rows > maxRows || source.columns.size() > maxColumns) {
        outcome.result = TExportResult::TooManyRows;
        return false;
    }
    // Read forward a page at a time, each page a statement of its own: a long export holds no
    // statement, lock or transaction for longer than one page.
    query.setForwardOnly(true);
    if (!source.sql.isEmpty())
        query = PagedQuery::Open(source.sql, source.params, PagedQuery::ExportPageRows, true);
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
    TXlsWriter writer(&file);
    writer.Begin();
    for (int c = 0; c < source.columns.size(); ++c)
        writer.Label(0, c, source.columns[c].title);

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
                const QVariant value = fields[c] < 0 ? QVariant() : query.value(fields[c]);
                writer.Cell(row, c, value, source.columns[c]);
            }
            if (progress && row % 200 == 0 && !progress(row, outcome.rows)) {
                outcome.result = TExportResult::Cancelled;
                file.cancelWriting();
                return outcome;
            }
            if (!writer.ok())
                break;
        }
        if (query.lastError().isValid())
            throw DbError(query.lastError().text());
        outcome.rows = row;
    }
    writer.End();
    if (!writer.ok()) {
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

TExportOutcome ExportToXls(QWidget* parent, const TExportSource& source, const QString& defaultFileName)
{
    TExportOutcome outcome;
    outcome.result = TExportResult::Cancelled;
    QString path = SaveFileName(parent, QStringLiteral("导出到Excel"), defaultFileName,
                                QStringLiteral("Microsoft Excel 工作簿 (*.xls);;Excel 工作簿 (*.xlsx)"));
    if (path.isEmpty())
        return outcome;
    // The dialog has asked about the name as typed; a name that gets its extension here is asked
    // about here.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".xls");
        if (QFileInfo::exists(path) &&
            !AskQuestion(QStringLiteral("%1 已存在。\n要替换它吗？").arg(QFileInfo(path).fileName())))
            return outcome;
    }
    outcome.path = path;

    TJobProgress bar(parent, QStringLiteral("ExportProgress"), QStringLiteral("导出"), QStringLiteral("正在导出到Excel文件……"),
                     XlsProgressFrom);
    const ExportProgress progress = [&](int done, int total) { return bar.Report(done, total); };
    // The format follows the extension of the chosen name.
    outcome = IsXlsxName(path) ? WriteXlsxFile(path, source, progress) : WriteXlsFile(path, source, progress);
    bar.Close();

    switch (outcome.result) {
    case TExportResult::Written:
    case TExportResult::Cancelled:
        break;
    case TExportResult::TooManyRows:
        ShowMessage(source.columns.size() > XlsMaxColumns
                        ? QStringLiteral("共有%1列，超过了Excel文件最多的%2列，无法导出！").arg(source.columns.size()).arg(XlsMaxColumns)
                        : QStringLiteral("共有%1条记录，超过了Excel文件最多的%2行，无法导出！请缩小条件后再导出。")
                              .arg(outcome.rows)
                              .arg(XlsMaxDataRows));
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
