// The speed of exporting every customer of a large database to .xlsx, against a bare libxlsxwriter
// program writing the same rows: the same statement read with SQLite's own interface, each value
// written as it comes (numbers as numbers, the rest as the stored text), the library in its
// constant-memory mode. The export must stay within 1.5 times that, with its progress bar and
// 取消. A measurement on a database made by crm-gendata, not part of the regular run:
//   CRM_EXPORT_DB=/path/to/generated.mdb ./tests/test_import --gtest_also_run_disabled_tests --gtest_filter='ExportSpeed*'
#include "ImportFixture.h"

#include "data/dmUnit.h"
#include "lists/DetailList.h"
#include "files/Texts.h"
#include "ui/XlsxExport.h"

#include <QElapsedTimer>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <iostream>

namespace {
class ExportSpeedTest : public TCrmTest {};

// The customer detail list's statement over all dates, as the screen builds it for a range that
// holds (nearly) every row: its key and columns, read backwards by key, the date checked row by row.
QString Statement()
{
    const TDetailListConfig& config = DetailListConfig(TDetailKind::Customer);
    QStringList fields{config.key};
    for (const TGridColumn& column : config.columns)
        fields << column.field;
    return QStringLiteral("select %1 from hb_CustomerInfo where +Date1>=? and +Date1<? order by ID desc").arg(fields.join(QLatin1Char(',')));
}
const QVariantList Range{QStringLiteral("1900-01-01"), QStringLiteral("2100-12-31")};

// The bare writer: returns the rows written.
long long BareExport(const QString& database, const QString& path, const QList<TGridColumn>& columns)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, Statement().toUtf8().constData(), -1, &statement, nullptr), SQLITE_OK);
    for (int i = 0; i < Range.size(); ++i)
        sqlite3_bind_text(statement, i + 1, Range[i].toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
    std::vector<int> fields;
    for (const TGridColumn& column : columns)
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            if (QString::fromUtf8(sqlite3_column_name(statement, i)).compare(column.field, Qt::CaseInsensitive) == 0)
                fields.push_back(i);
    EXPECT_EQ(fields.size(), size_t(columns.size()));

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
    for (int c = 0; c < columns.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), columns[c].title.toUtf8().constData(), nullptr);
    long long row = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++row;
        for (size_t c = 0; c < fields.size(); ++c) {
            switch (sqlite3_column_type(statement, fields[c])) {
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(c), sqlite3_column_double(statement, fields[c]), nullptr);
                break;
            case SQLITE_TEXT:
                worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(c),
                                       reinterpret_cast<const char*>(sqlite3_column_text(statement, fields[c])), nullptr);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
    return row;
}

TEST_F(ExportSpeedTest, DISABLED_AllCustomersWithinOneAndAHalfTimesTheBareWriter)
{
    const QString database = qEnvironmentVariable("CRM_EXPORT_DB");
    if (database.isEmpty() || !QFile::exists(database))
        GTEST_SKIP() << "CRM_EXPORT_DB names no database";
    const QList<TGridColumn>& columns = DetailListConfig(TDetailKind::Customer).columns;
    QTemporaryDir out;

    QElapsedTimer clock;
    clock.start();
    const long long bareRows = BareExport(database, out.filePath("bare.xlsx"), columns);
    const qint64 bare = clock.elapsed();
    QFile::remove(out.filePath("bare.xlsx"));

    // The program's export as the 导出 command runs it: count, save dialog, progress bar.
    dm().SetDatabasePath(database);
    ui::TExportSource source{Statement(), Range, {}};
    for (const TGridColumn& column : columns) {
        ui::TExportColumn exported;
        exported.field = column.field;
        exported.title = column.title;
        exported.text = [](const QVariant& value) { return ui::CellText(value); };
        source.columns << exported;
    }
    ChooseFile(out.filePath("ours.xlsx"));
    clock.restart();
    const ui::TExportOutcome outcome = ui::ExportToXls(nullptr, source, QStringLiteral("客户明细表.xls"));
    const qint64 ours = clock.elapsed();
    ASSERT_EQ(outcome.result, ui::TExportResult::Written);
    EXPECT_EQ(outcome.rows, bareRows);

    std::cout << bareRows << " rows: bare libxlsxwriter " << bare << " ms, the export " << ours << " ms ("
              << double(ours) / double(bare) << " times)\n";
    EXPECT_LE(double(ours), 1.5 * double(bare));
}
}
