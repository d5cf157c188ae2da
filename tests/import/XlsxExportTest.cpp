// The .xlsx export: chosen by the extension in the export's save dialog, the same titles and cells
// as the .xls export, numbers as numbers, more rows than .xls holds, a cancel or failure that leaves
// the file it would replace, and a real spreadsheet program reading what is written and writing
// what is read.
#include "ImportFixture.h"
#include "../lists/XlsBytes.h"

#include "files/SheetReader.h"
#include "ui/XlsxExport.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {
class XlsxExportTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        Sql("create table t_export(ID integer primary key, Name text, Qty integer, Price real, Memo text)");
        Sql("insert into t_export values(1,'华信A',3,2.5,null)");
        Sql("insert into t_export values(2,'',600000000,-0.125,'多行\n备注')");
        Sql("insert into t_export values(3,'x''%_,\"q\"',-5,null,'b')");
        // The program reads the test's table as the user's own login on the server.
        if (testdb::OnServer())
            Sql("do $$ begin execute format('grant select on t_export to %I', crm_group()); end $$");
    }
    static ui::TExportColumn Column(const QString& field, const QString& title)
    {
        ui::TExportColumn column;
        column.field = field;
        column.title = title;
        return column;
    }
    static ui::TExportSource Source()
    {
        return {QStringLiteral("select ID,Name,Qty,Price,Memo from t_export order by ID"),
                {},
                {Column("Name", "名称"), Column("", "空列"), Column("Qty", "数量"), Column("Price", "单价"),
                 Column("Memo", "备注")}};
    }
    QStringList FilesInFolder() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
};

TEST_F(XlsxExportTest, TheSaveDialogOffersXlsxAndTheExtensionDecidesTheFormat)
{
    ChooseFile(Path("客户.xlsx"));
    const ui::TExportOutcome outcome = ui::ExportToXls(nullptr, Source(), QStringLiteral("客户明细表.xls"));
    ASSERT_EQ(outcome.result, ui::TExportResult::Written) << outcome.error.toStdString();
    EXPECT_EQ(fileDialogs, (QStringList{"客户明细表.xls"}));   // the default name stays the .xls one
    QFile file(Path("客户.xlsx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(4) == QByteArray("PK\x03\x04", 4)) << "an .xlsx is a zip archive";
    EXPECT_EQ(FilesInFolder(), (QStringList{"客户.xlsx"}));

    const ui::TSheet sheet = ui::ReadSheetFile(Path("客户.xlsx"));
    ASSERT_TRUE(sheet.ok()) << sheet.error.toStdString();
    EXPECT_EQ(sheet.titles, (QStringList{"名称", "空列", "数量", "单价", "备注"}));
    ASSERT_EQ(sheet.rows.size(), 3);
    EXPECT_EQ(sheet.rows[0].cells, (QStringList{"华信A", "", "3", "2.5", ""}));
    EXPECT_EQ(sheet.rows[1].cells, (QStringList{"", "", "600000000", "-0.125", "多行\n备注"}));
    EXPECT_EQ(sheet.rows[2].cells, (QStringList{"x'%_,\"q\"", "", "-5", "", "b"}));

    // A name ending in .xls still gets an Excel 97-2003 workbook.
    ChooseFile(Path("b.xls"));
    ASSERT_EQ(ui::ExportToXls(nullptr, Source(), QStringLiteral("x.xls")).result, ui::TExportResult::Written);
    QFile xls(Path("b.xls"));
    ASSERT_TRUE(xls.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xls.read(8) == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) << "an .xls is a compound document";
}

TEST_F(XlsxExportTest, WritesMoreRowsThanAnXlsHolds)
{
    const QString numbers =
        QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<70000) select i from n");
    const ui::TExportOutcome outcome = ui::WriteXlsxFile(Path("big.xlsx"), {numbers, {}, {Column("i", "序号")}});
    ASSERT_EQ(outcome.result, ui::TExportResult::Written);
    EXPECT_EQ(outcome.rows, 70000);
    const ui::TSheet sheet = ui::ReadSheetFile(Path("big.xlsx"));
    ASSERT_EQ(sheet.rows.size(), 70000);
    EXPECT_EQ(sheet.rows.last().cells, QStringList{"70000"});
    EXPECT_EQ(sheet.rows.last().line, 70001);
}

TEST_F(XlsxExportTest, ACancelledExportKeepsTheFileItWouldReplace)
{
    const QString numbers =
        QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<5000) select i from n");
    WriteFile("old.xlsx", "the user's earlier file");
    int barMaximum = 0;
    CancelProgressWhenShown("ExportProgress", &barMaximum);
    ChooseFile(Path("old.xlsx"));
    EXPECT_EQ(ui::ExportToXls(nullptr, {numbers, {}, {Column("i", "序号")}}, QStringLiteral("x.xls")).result,
              ui::TExportResult::Cancelled);
    EXPECT_EQ(barMaximum, 5000);
    QFile old(Path("old.xlsx"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the user's earlier file"));
    EXPECT_EQ(FilesInFolder(), (QStringList{"old.xlsx"})) << "no temporary file is left behind";
}

TEST_F(XlsxExportTest, ATextLongerThanACellHoldsIsCutWholeCharactersOnly)
{
    // A character outside the basic plane (two UTF-16 units) straddles the limit.
    const QString text = QString(ui::XlsxMaxTextLength - 1, QChar(u'华')) + QString::fromUtf8("𠀀") + QStringLiteral("尾");
    Sql("insert into t_export(ID,Name) values(9,?)", {text});
    ASSERT_EQ(ui::WriteXlsxFile(Path("long.xlsx"), {"select Name from t_export where ID=9", {}, {Column("Name", "名称")}})
                  .result,
              ui::TExportResult::Written);
    const ui::TSheet sheet = ui::ReadSheetFile(Path("long.xlsx"));
    ASSERT_EQ(sheet.rows.size(), 1);
    EXPECT_EQ(sheet.rows[0].cells[0], text.left(ui::XlsxMaxTextLength - 1));
}

TEST_F(XlsxExportTest, AFolderThatCannotBeWrittenIsReported)
{
    ChooseFile(Path("no-such-folder/a.xlsx"));
    const ui::TExportOutcome outcome = ui::ExportToXls(nullptr, Source(), QStringLiteral("x.xls"));
    EXPECT_EQ(outcome.result, ui::TExportResult::Failed);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("无法写入文件")) << errors[0].toStdString();
}

// LibreOffice reads our .xlsx (Chinese intact, numbers unquoted), and our reader reads the .xlsx
// that LibreOffice writes from a CSV (its shared strings and styles).
TEST_F(XlsxExportTest, LibreOfficeReadsWhatIsWrittenAndWritesWhatIsRead)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    ASSERT_FALSE(soffice.isEmpty()) << "LibreOffice (libreoffice-calc-nogui) is not installed";
    ASSERT_EQ(ui::WriteXlsxFile(Path("ours.xlsx"), Source()).result, ui::TExportResult::Written);
    WriteCsv("theirs.csv", {"客户编号,客户名称,数量", "C1,\"华信, 北京\",12", "C2,Acme,2.5"});

    QTemporaryDir profile;
    auto convert = [&](const QString& file, const QString& filter) {
        QProcess process;
        process.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                                "--headless", "--infilter=CSV:44,34,76,1", "--convert-to", filter, "--outdir", Path("out"),
                                Path(file)});
        EXPECT_TRUE(process.waitForFinished(120000)) << "LibreOffice did not finish";
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    };
    convert("ours.xlsx", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true");
    convert("theirs.csv", "xlsx:Calc MS Excel 2007 XML:44,34,76,1");

    QFile csv(Path("out/ours.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Text cells come out quoted, numbers unquoted: the numbers are numbers.
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0].trimmed(), R"("名称","空列","数量","单价","备注")");
    EXPECT_EQ(lines[1].trimmed(), R"("华信A",,3,2.5,)");
    const ui::TSheet ours = ui::ParseCsv(QString::fromUtf8([&] {
        csv.seek(0);
        return csv.readAll();
    }()));
    ASSERT_EQ(ours.rows.size(), 3);
    EXPECT_EQ(ours.rows[0].cells, (QStringList{"华信A", "", "3", "2.5", ""}));
    EXPECT_EQ(ours.rows[1].cells, (QStringList{"", "", "600000000", "-0.125", "多行\n备注"}));

    const ui::TSheet theirs = ui::ReadSheetFile(Path("out/theirs.xlsx"));
    ASSERT_TRUE(theirs.ok()) << theirs.error.toStdString();
    EXPECT_EQ(theirs.titles, (QStringList{"客户编号", "客户名称", "数量"}));
    ASSERT_EQ(theirs.rows.size(), 2);
    EXPECT_EQ(theirs.rows[0].cells, (QStringList{"C1", "华信, 北京", "12"}));
    EXPECT_EQ(theirs.rows[1].cells, (QStringList{"C2", "Acme", "2.5"}));
}

// Dates and date-times are date cells in their formats, text that looks like the format's own
// escape of a character reads back as written, and every column is as wide as its content.
TEST_F(XlsxExportTest, DatesEscapesAndWidthsReadBackInLibreOffice)
{
    Sql("create table t_days(ID integer primary key, Name text, Day text, Moment text)");
    Sql("insert into t_days values(1,'_x0041_测试_x005F_','2024-05-01','2024-05-01 18:30:00')");
    // LibreOffice also reads _x004_ (fewer than four digits) as an escape.
    Sql("insert into t_days values(2,'_X0041_ _x004_ _x00zz_ a_x0042_b',null,'1899-12-31 00:00:00')");
    if (testdb::OnServer())
        Sql("do $$ begin execute format('grant select on t_days to %I', crm_group()); end $$");
    const ui::TExportSource source{"select * from t_days order by ID", {}, {Column("Name", "名称"), Column("Day", "日期"), Column("Moment", "时间")}};
    ASSERT_EQ(ui::WriteXlsxFile(Path("days.xlsx"), source).result, ui::TExportResult::Written);
    EXPECT_EQ(xls::LibreOfficeCsv(Path("days.xlsx")), (QStringList{
                                                          R"("名称","日期","时间")",
                                                          R"("_x0041_测试_x005F_",2024-05-01,2024-05-01 18:30:00)",
                                                          R"("_X0041_ _x004_ _x00zz_ a_x0042_b",,"1899-12-31 00:00:00")",
                                                      }));

    // The sheet's column widths: the name column fits its longest text, the date-time its 19 characters.
    QProcess python;
    python.start("/usr/bin/python3", {"-c", "import re, sys, zipfile\n"
                                            "xml = zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml').decode()\n"
                                            "print(' '.join(re.findall(r'<col [^>]*width=\"([0-9.]+)\"', xml)))",
                                      Path("days.xlsx")});
    ASSERT_TRUE(python.waitForFinished(30000));
    const QStringList widths = QString::fromUtf8(python.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(widths.size(), 3) << python.readAllStandardError().toStdString();
    EXPECT_GE(widths[0].toDouble(), 32);   // _X0041_ _x004_ _x00zz_ a_x0042_b: 32 characters
    EXPECT_GE(widths[1].toDouble(), 10);
    EXPECT_GE(widths[2].toDouble(), 19);
    EXPECT_LE(widths[2].toDouble(), 23);
}
}
