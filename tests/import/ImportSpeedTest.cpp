// The speed of an import of 100,000 customers from an .xlsx file, on a database that already holds
// 20,000: read, checked and previewed within 5 s, imported within 10 s. A measurement, not part of
// the regular run: --gtest_also_run_disabled_tests --gtest_filter='*Speed*'
#include "ImportFixture.h"

#include "files/SheetReader.h"
#include "ui/XlsxExport.h"

#include <QElapsedTimer>

namespace {
// Test fixture with no members of its own; the disabled test below runs on the import fixture's
// fixed clock, logged-in user and temporary folder.
class ImportSpeedTest : public ImportTest {};

// The clock covers reading the workbook and building the preview, then the import alone; writing
// the test data and the CSV comparison fall outside both limits.
TEST_F(ImportSpeedTest, DISABLED_HundredThousandRowsFromXlsx)
{
    constexpr int Rows = 100000;
    // A recursive CTE counts i from 1 to 20000 and inserts one customer per value, codes OLD1 to
    // OLD20000, all owned by user 1.
    Sql("with recursive n(i) as (select 1 union all select i+1 from n where i<20000) "
        "insert into hb_CustomerInfo(CusCode,Customer,UserID,Date1) select 'OLD'||i, '老客户'||i, 1, '2020-01-01' from n");
    // The file: every tenth row a customer that is stored already, every row a main contact.
    Sql("create table t_file(CusCode text, Customer text, CusName text, CusPerson text, CusType text, CusPhone text, "
        "CusMovePhone text, CusMail text, CusAddress text, CusMemo text)");
    // Row i gets code OLD(i/10) when i is a multiple of ten, else NEWi; i=30 gives OLD3, and i/10
    // never exceeds 10000, so each such code is one already stored: 10,000 duplicates, 90,000 new
    // rows.
    Sql(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<%1) "
                       "insert into t_file select case when i%10=0 then 'OLD'||(i/10) else 'NEW'||i end, '新客户名称'||i, "
                       "'简称'||i, '联系人'||i, '企业客户', '010-'||i, '139'||i, 'c'||i||'@x.cn', '北京市海淀区某路'||i||'号', "
                       "'描述文字描述文字'||i from n")
            .arg(Rows));
    const QStringList fields{"CusCode", "Customer", "CusName", "CusPerson", "CusType", "CusPhone", "CusMovePhone",
                             "CusMail", "CusAddress", "CusMemo"};
    const QStringList titles{"客户编号", "客户名称", "客户简称", "主联系人", "客户类型", "电话", "手机", "邮箱", "地址", "客户描述"};
    // The source selects the scratch table with no bound values, and its columns carry no text
    // converter.
    ui::TExportSource source{QStringLiteral("select * from t_file"), {}, {}};
    for (int i = 0; i < fields.size(); ++i) {
        ui::TExportColumn column;
        column.field = fields[i];
        column.title = titles[i];
        source.columns << column;
    }
    ASSERT_EQ(ui::WriteXlsxFile(Path("big.xlsx"), source).result, ui::TExportResult::Written);

    // The same rows as CSV, read for comparison.
    QElapsedTimer clock;
    {
        // Cells are joined with bare commas and no quoting, which holds because none of the
        // generated values contains a comma.
        const ui::TSheet table = ui::ReadSheetFile(Path("big.xlsx"));
        QStringList lines{titles.join(u',')};
        for (const ui::TSheetRow& row : table.rows)
            lines << row.cells.join(u',');
        WriteCsv("big.csv", lines);
        // The clock starts only after the CSV is written, so that line times the CSV read alone.
        clock.start();
        EXPECT_EQ(ui::ReadSheetFile(Path("big.csv")).rows.size(), Rows);
        std::cout << "CSV read " << clock.elapsed() << " ms\n";
    }
    clock.start();
    ui::TSheet sheet = ui::ReadSheetFile(Path("big.xlsx"));
    const qint64 read = clock.elapsed();
    ASSERT_EQ(sheet.rows.size(), Rows);
    // The form is built directly on the sheet read above, which is moved in, so no file dialog or
    // read bar is involved.
    auto dialog = std::make_unique<TImportForm>(CustomerImport(), std::move(sheet), Path("big.xlsx"));
    dialog->show();
    // qWait(0) runs pending events and grab() paints the form, so the preview time includes
    // rendering; clock was not restarted, so it also includes the read.
    QTest::qWait(0);
    dialog->grab();
    const qint64 previewed = clock.elapsed();
    EXPECT_EQ(dialog->Plan().Count(TRowState::New), Rows - Rows / 10);
    EXPECT_EQ(dialog->Plan().Count(TRowState::Duplicate), Rows / 10);

    clock.restart();
    // The expected summary counts the 10,000 duplicates as skipped and none as updated.
    dialog->btnImportClick();
    const qint64 imported = clock.elapsed();
    EXPECT_EQ(LastMessage(), QStringLiteral("导入%1条，更新0条，跳过%2条，错误0条").arg(Rows - Rows / 10).arg(Rows / 10));
    EXPECT_EQ(Customers(), 20000 + Rows - Rows / 10);
    // Every file row names a main contact, but only the 90,000 added customers gain one.
    EXPECT_EQ(Contacts(), Rows - Rows / 10);

    std::cout << "read " << read << " ms, read+checked+previewed " << previewed << " ms, imported " << imported << " ms\n";
    EXPECT_LT(previewed, 5000);
    EXPECT_LT(imported, 10000);
}
}
