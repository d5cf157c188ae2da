// The Excel exporter: what each value becomes, the format's limits, the temporary file and its
// rename, cancelling, the save dialog and its folder, and readers (xlrd, LibreOffice) reading it.
#include "XlsBytes.h"

#include "ui/QueryModel.h"
#include "ui/XlsExport.h"
#include "ui/XlsxExport.h"

#include <QJsonArray>
#include <QSettings>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Fixture for the exporter tests: a t_export table with four rows chosen for their edge cases, and
// a temporary folder out that every written file goes into, so the exact list of files in it can
// be checked after each export.
class XlsExportTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        // Every path comes from out, so without a usable folder the remaining checks would write
        // elsewhere; the assert in SetUp stops the test at once.
        ASSERT_TRUE(out.isValid());
        Sql("create table t_export(ID integer primary key, Name text, Qty integer, Price double precision, Memo text, Day text)");
        // Row 1 has a date text and a fractional price. Row 2 has an empty name, a quantity above
        // RK's 30 bits and no day. Row 3 has a name with a quote, % and _. Rows 3 and 4 carry the
        // two ends of the RK integer range, and row 4 also carries 1e300.
        Sql("insert into t_export values(1,'华信A',3,2.5,null,'2024-05-01')");
        Sql("insert into t_export values(2,'',600000000,-0.125,'备注',null)");
        Sql("insert into t_export values(3,'x''%_',-536870911,null,'b',null)");
        Sql("insert into t_export values(4,'y',-536870912,1e300,null,null)");
        // The program reads the test's table as the user's own login on the server.
        if (testdb::OnServer())
            Sql("do $$ begin execute format('grant select on t_export to %I', crm_group()); end $$");
    }

    static ui::TExportColumn Column(const QString& field, const QString& title)
    {
        // Only field and title are set; every other member, asText among them, keeps its default.
        ui::TExportColumn column;
        column.field = field;
        column.title = title;
        return column;
    }

    // Day, Name, a column without a field, Qty, Price, Memo: not the statement's order.
    ui::TExportSource Source(const QString& where = QStringLiteral("1=1")) const
    {
        // where is pasted into the statement as text, so callers pass trusted SQL fragments such
        // as "Qty>1000000000"; order by ID fixes the row order that the checks depend on.
        return {QStringLiteral("select ID,Name,Qty,Price,Memo,Day from t_export where %1 order by ID").arg(where),
                {},
                {Column("Day", "日期"), Column("Name", "名称"), Column("", "空列"), Column("Qty", "数量"),
                 Column("Price", "单价"), Column("Memo", "备注")}};
    }

    // The texts of a row of the sheet (numbers in their shortest form).
    static QStringList Texts(const xls::Book& book, int row)
    {
        QStringList texts;
        // The row ends at the first column with no cell record at all. Blank cells are read as
        // records with a null value, so a null or fieldless column does not end the row: it adds
        // an empty text.
        for (int c = 0; book.cells.contains({row, c}); ++c) {
            const QVariant v = book.At(row, c).value;
            // RK integers come back as qlonglong and print plainly; a double such as 2.5 prints as
            // 2.5 with 17 significant digits.
            texts << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString());
        }
        return texts;
    }

    QString Path(const QString& name) const { return out.filePath(name); }
    // Hidden and system files are listed too, so a temporary file left behind by a cancelled or
    // refused export would break the exact-list comparisons.
    QStringList FilesInOut() const { return QDir(out.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QTemporaryDir out;
};

TEST_F(XlsExportTest, EveryValueBecomesItsCell)
{
    // WriteXlsFile writes straight to the path with no dialog, question or message, unlike
    // ExportToXls.
    const ui::TExportOutcome outcome = ui::WriteXlsFile(Path("a.xls"), Source());
    ASSERT_EQ(outcome.result, ui::TExportResult::Written);
    // rows counts the data rows only, not the title row.
    EXPECT_EQ(outcome.rows, 4);
    const xls::Book book = xls::ReadBook(Path("a.xls"));
    ASSERT_TRUE(book.ok()) << book.error.toStdString();
    EXPECT_EQ(Texts(book, 0), (QStringList{"日期", "名称", "空列", "数量", "单价", "备注"}));
    EXPECT_EQ(book.Rows(), 5);

    // Integers that fit RK's signed 30 bits become RK cells, and other numbers become NUMBER
    // cells. Null and the fieldless column become BLANK. An empty format means the cell's XF
    // points at no FORMAT record, so it is not a date. 45413 is 2024-05-01: DayText adds it to
    // 1899-12-30 because it is at least 61.
    struct Case {
        int row, column, kind;
        QVariant value;
        QString format;
    } cases[] = {
        {1, 0, xls::Rk, 45413, "yyyy-mm-dd"},   // 2024-05-01 as a date cell
        {1, 1, xls::LabelSst, "华信A", ""},
        {1, 2, xls::Blank, {}, ""},             // the column without a field
        {1, 3, xls::Rk, 3, ""},
        {1, 4, xls::Number, 2.5, ""},
        {1, 5, xls::Blank, {}, ""},             // null
        {2, 0, xls::Blank, {}, ""},
        {2, 1, xls::LabelSst, "", ""},          // an empty text is a text cell
        {2, 3, xls::Number, 600000000.0, ""},   // beyond RK's 30 bits
        {2, 4, xls::Number, -0.125, ""},
        {2, 5, xls::LabelSst, "备注", ""},
        {3, 1, xls::LabelSst, "x'%_", ""},
        {3, 3, xls::Rk, -536870911, ""},        // the ends of the RK range: -(2^29 - 1) fits...
        {4, 3, xls::Number, -536870912.0, ""},  // ...-2^29 does not
        {4, 4, xls::Number, 1e300, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        const xls::Cell cell = book.At(c.row, c.column);
        EXPECT_EQ(cell.kind, c.kind);
        if (c.value.isValid()) {
            // Values are compared as text so that the int in the case matches the qlonglong an RK
            // integer reads back as, and 600000000.0 matches the read double.
            EXPECT_TRUE(cell.value.toString() == c.value.toString()) << cell.value.toString().toStdString();
        }
        EXPECT_EQ(book.FormatOf(c.row, c.column), c.format);
    }
    // Widths from titles and content: 日期 (4) against a date (10), 名称 against 华信A (5).
    EXPECT_EQ(book.widths.value(0), (10 + 2) * 256);
    EXPECT_EQ(book.widths.value(1), (5 + 2) * 256);
    EXPECT_EQ(book.widths.value(3), (10 + 2) * 256);   // -536870911
}

TEST_F(XlsExportTest, DatesAndDateTimesAreDateCellsOnBothEngines)
{
    struct Case {
        QVariant value;
        int kind;
        double number;
        QString text;
    } cases[] = {
        {QStringLiteral("1900-01-01"), ui::TExportCell::Date, 1, {}},
        {QStringLiteral("1900-02-28"), ui::TExportCell::Date, 59, {}},
        {QStringLiteral("1900-03-01"), ui::TExportCell::Date, 61, {}},   // after Excel's 29 February 1900
        {QStringLiteral("2024-05-01 18:00:00"), ui::TExportCell::DateTime, 45413.75, {}},
        {QDate(2024, 5, 1), ui::TExportCell::Date, 45413, {}},            // the server's date column
        {QDateTime(QDate(2024, 5, 1), QTime(6, 0)), ui::TExportCell::DateTime, 45413.25, {}},
        {QStringLiteral("1899-12-31"), ui::TExportCell::Text, 0, "1899-12-31"},   // no spreadsheet holds it
        {QStringLiteral("2024-02-30"), ui::TExportCell::Text, 0, "2024-02-30"},
        {QStringLiteral("2024-5-1"), ui::TExportCell::Text, 0, "2024-5-1"},
        {QStringLiteral("2024-05-01T10:00:00"), ui::TExportCell::Text, 0, "2024-05-01T10:00:00"},
        {QStringLiteral("12:30:00"), ui::TExportCell::Text, 0, "12:30:00"},
        {QTime(12, 30), ui::TExportCell::Text, 0, "12:30:00"},
    };
    const ui::TExportColumn column = Column("Day", "日期");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        // ExportCell classifies one value for a column without writing anything, so both engines
        // can share the same date rules.
        const ui::TExportCell cell = ui::ExportCell(c.value, column);
        EXPECT_EQ(cell.kind, c.kind);
        // Text cells keep the original characters unchanged; only Date and DateTime cells carry a
        // day number.
        if (c.kind == ui::TExportCell::Text) {
            EXPECT_EQ(cell.text, c.text);
        } else {
            // Serials count 1900-01-01 as 1, and 59 is 28 February. 1900-03-01 is 61 because 60 is
            // the nonexistent 29 February. The time is the fraction of a day: 18:00 is 0.75 and
            // 06:00 is 0.25.
            EXPECT_DOUBLE_EQ(cell.number, c.number);
        }
    }
    ui::TExportColumn text = column;
    // asText makes a column keep a well-formed date as text.
    text.asText = true;
    EXPECT_EQ(ui::ExportCell(QStringLiteral("2024-05-01"), text).kind, ui::TExportCell::Text);
}

TEST_F(XlsExportTest, AnEmptyResultOrNoStatementWritesTheTitleRowOnly)
{
    // A condition no row meets gives a statement with an empty result.
    ASSERT_EQ(ui::WriteXlsFile(Path("empty.xls"), Source("Qty>1000000000")).result, ui::TExportResult::Written);
    ui::TExportSource none = Source();
    // With no statement at all the writer still writes the title row.
    none.sql.clear();
    ASSERT_EQ(ui::WriteXlsFile(Path("none.xls"), none).result, ui::TExportResult::Written);
    for (const QString name : {"empty.xls", "none.xls"}) {
        const xls::Book book = xls::ReadBook(Path(name));
        ASSERT_TRUE(book.ok()) << book.error.toStdString();
        EXPECT_EQ(book.Rows(), 1);
        EXPECT_EQ(Texts(book, 0), (QStringList{"日期", "名称", "空列", "数量", "单价", "备注"}));
    }
    // Identical bytes show that both cases go through the same writing path and that nothing in
    // the file varies between the two writes.
    EXPECT_EQ(xls::ReadFile(Path("empty.xls")), xls::ReadFile(Path("none.xls")));
}

TEST_F(XlsExportTest, RowsBeyondTheFormatAreRefusedAndLeaveTheOldFile)
{
    // The bound value caps the generated sequence, so the source yields exactly the number of rows
    // passed in its second member.
    const QString numbers = QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<?) select i from n");
    const ui::TExportSource full{numbers, {ui::XlsMaxDataRows}, {Column("i", "序号")}};
    ASSERT_EQ(ui::WriteXlsFile(Path("full.xls"), full).result, ui::TExportResult::Written);
    const QByteArray written = xls::ReadFile(Path("full.xls"));
    const xls::Book book = xls::ReadBook(Path("full.xls"));
    ASSERT_TRUE(book.ok()) << book.error.toStdString();
    EXPECT_EQ(book.Rows(), 65536);   // the last data row is row 65535
    EXPECT_EQ(book.At(65535, 0).value.toLongLong(), 65535);

    // One row more than XlsMaxDataRows; together with the title row that exceeds the format's
    // 65536 rows.
    const ui::TExportSource tooMany{numbers, {ui::XlsMaxDataRows + 1}, {Column("i", "序号")}};
    const ui::TExportOutcome outcome = ui::WriteXlsFile(Path("full.xls"), tooMany);
    EXPECT_EQ(outcome.result, ui::TExportResult::TooManyRows);
    // The outcome still reports how many rows the statement held, so the message can name it.
    EXPECT_EQ(outcome.rows, ui::XlsMaxDataRows + 1);
    // A refused export must leave the earlier file byte for byte and no temporary file beside it.
    EXPECT_EQ(xls::ReadFile(Path("full.xls")), written);
    EXPECT_EQ(FilesInOut(), QStringList{"full.xls"});

    // The command offers .xlsx before the dialog opens; an .xls chosen anyway is refused with a
    // pointer to .xlsx, and the old file stays.
    ChooseFile(Path("full.xls"));
    EXPECT_EQ(ui::ExportToXls(nullptr, tooMany, QStringLiteral("客户明细表.xls")).result, ui::TExportResult::TooManyRows);
    // The suggested name handed to the save dialog already has its extension changed to .xlsx.
    EXPECT_EQ(fileDialogs.last(), "客户明细表.xlsx");
    ASSERT_EQ(messages.size(), 1);
    // The single message names the row limit, the row count and .xlsx, so the user knows what to
    // choose instead.
    EXPECT_TRUE(messages[0].contains("65536") && messages[0].contains("65535") && messages[0].contains(".xlsx"))
        << messages[0].toStdString();
    EXPECT_EQ(xls::ReadFile(Path("full.xls")), written);
    // The flag puts the .xlsx filter first when it is true, and the .xls filter first when it is
    // false.
    EXPECT_EQ(ui::ExportFilter(true), "Excel 工作簿 (*.xlsx);;Microsoft Excel 工作簿 (*.xls)");
    EXPECT_EQ(ui::ExportFilter(false), "Microsoft Excel 工作簿 (*.xls);;Excel 工作簿 (*.xlsx)");

    // A name typed without extension becomes the .xlsx it was offered as.
    ChooseFile(Path("all"));
    const ui::TExportOutcome typed = ui::ExportToXls(nullptr, tooMany, QStringLiteral("客户明细表.xls"));
    EXPECT_EQ(typed.result, ui::TExportResult::Written);
    EXPECT_EQ(typed.path, Path("all.xlsx"));
    // Writing the .xlsx adds no message, so the count stays at the one from the refusal.
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(XlsExportTest, ACancelledExportLeavesNothingAndKeepsTheFileItWouldReplace)
{
    const QString numbers = QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<3000) select i from n");
    QFile old(Path("keep.xls"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();

    // The callback returns false on its third call, which asks the writer to stop; calls proves
    // that it stopped there and did not call again.
    int calls = 0;
    const ui::TExportOutcome outcome = ui::WriteXlsFile(Path("keep.xls"), {numbers, {}, {Column("i", "序号")}},
                                                        [&](int done, int total) {
                                                            // total is the full row count known before writing,
                                                            // here the 3000 generated rows.
                                                            EXPECT_EQ(total, 3000);
                                                            EXPECT_LE(done, total);
                                                            return ++calls < 3;
                                                        });
    EXPECT_EQ(outcome.result, ui::TExportResult::Cancelled);
    EXPECT_EQ(calls, 3);
    // The file being replaced is untouched, so writing must go to a temporary file that is only
    // renamed over the target on success.
    EXPECT_EQ(xls::ReadFile(Path("keep.xls")), QByteArray("old contents"));
    EXPECT_EQ(FilesInOut(), QStringList{"keep.xls"});
}

TEST_F(XlsExportTest, AFileThatCannotBeWrittenIsAnErrorAndNoSuccess)
{
    // The folder does not exist, so opening the file fails in the writer, not in the dialog.
    ChooseFile(Path("no such folder/a.xls"));
    const ui::TExportOutcome outcome = ui::ExportToXls(nullptr, Source(), QStringLiteral("客户明细表.xls"));
    EXPECT_EQ(outcome.result, ui::TExportResult::Failed);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("no such folder"))) << errors[0].toStdString();
    EXPECT_FALSE(outcome.error.isEmpty());
    // The error shown to the user ends with the writer's own reason, so both report the same
    // failure.
    EXPECT_TRUE(errors[0].endsWith(outcome.error));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(XlsExportTest, TheSaveDialogAddsTheExtensionAndAsksBeforeReplacing)
{
    // Cancelled dialog: nothing written, nothing said.
    ChooseFile(QString());
    EXPECT_EQ(ui::ExportToXls(nullptr, Source(), QStringLiteral("订单明细表.xls")).result, ui::TExportResult::Cancelled);
    EXPECT_TRUE(FilesInOut().isEmpty());

    // A name without extension gets ".xls".
    ChooseFile(Path("report"));
    // A name typed without an extension gets ".xls", the extension of the suggested name.
    ui::TExportOutcome outcome = ui::ExportToXls(nullptr, Source(), QStringLiteral("订单明细表.xls"));
    EXPECT_EQ(outcome.result, ui::TExportResult::Written);
    EXPECT_EQ(outcome.path, Path("report.xls"));
    EXPECT_EQ(FilesInOut(), QStringList{"report.xls"});
    const QByteArray first = xls::ReadFile(Path("report.xls"));

    // Again: that file exists now, so the replacement is asked about; No keeps it.
    Sql("delete from t_export");
    ChooseFile(Path("report"));
    // Answers No to the question about replacing the existing file.
    Answer({false});
    EXPECT_EQ(ui::ExportToXls(nullptr, Source(), QStringLiteral("订单明细表.xls")).result, ui::TExportResult::Cancelled);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("report.xls")));
    EXPECT_EQ(xls::ReadFile(Path("report.xls")), first);

    ChooseFile(Path("report"));
    Answer({true});
    EXPECT_EQ(ui::ExportToXls(nullptr, Source(), QStringLiteral("订单明细表.xls")).result, ui::TExportResult::Written);
    EXPECT_NE(xls::ReadFile(Path("report.xls")), first);
    // The rows are read at export time, so the rows deleted above are absent and only the title
    // row remains.
    EXPECT_EQ(xls::ReadBook(Path("report.xls")).Rows(), 1) << "the rows deleted meanwhile are gone";
    EXPECT_TRUE(messages.isEmpty()) << "no message after a successful export";
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(XlsExportTest, ALongExportShowsAProgressBarThatCancels)
{
    const QString numbers = QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<5000) select i from n");
    int barMaximum = 0;
    // Cancels the progress widget named ExportProgress as soon as it appears, recording its
    // maximum first.
    CancelProgressWhenShown("ExportProgress", &barMaximum);
    ChooseFile(Path("long.xls"));
    const ui::TExportOutcome outcome = ui::ExportToXls(nullptr, {numbers, {}, {Column("i", "序号")}}, QStringLiteral("x.xls"));
    // The bar's maximum is the row count of the statement, counted before any row is written.
    EXPECT_EQ(barMaximum, 5000);
    EXPECT_EQ(outcome.result, ui::TExportResult::Cancelled);
    // Cancelling through the bar also leaves no file and shows no error.
    EXPECT_TRUE(FilesInOut().isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(XlsExportTest, AGridIsExportedWhollyInItsShownOrderNotOnlyTheFetchedRows)
{
    // IDs 5 to 1500 add 1496 rows, with Qty equal to the ID, to the four rows from SetUp; ID>=5
    // below selects only the new ones.
    Sql("with recursive n(i) as (select 5 union all select i+1 from n where i<1500) "
        "insert into t_export(ID,Name,Qty) select i,'行'||i,i from n");
    TQueryModel model;
    model.SetTitles({"名称", "数量"}, 1);
    model.Open("select ID,Name,Qty from t_export where ID>=? order by ID desc", {5});
    QTableView grid;
    grid.setModel(&model);
    // The hidden ID column must not be exported.
    grid.setColumnHidden(0, true);
    // The header's visual order puts 数量 first; the export has to follow the visual order, not the
    // model's.
    grid.horizontalHeader()->moveSection(2, 1);   // 数量 shown before 名称
    // The model fetches rows in batches, so the grid holds fewer rows than the statement; the
    // export must run the statement again and read every row.
    ASSERT_LT(model.rowCount(), 1496) << "the model should not have fetched every row";

    // GridSource takes the visible columns in visual order, with their titles and fields, plus the
    // model's statement.
    const ui::TExportSource source = ui::GridSource(&grid);
    ASSERT_EQ(source.columns.size(), 2);
    EXPECT_EQ(source.columns[0].title, "数量");
    EXPECT_EQ(source.columns[1].field.toLower(), "name");   // the server folds names to lower case
    ASSERT_EQ(ui::WriteXlsFile(Path("grid.xls"), source).result, ui::TExportResult::Written);

    const xls::Book book = xls::ReadBook(Path("grid.xls"));
    ASSERT_TRUE(book.ok()) << book.error.toStdString();
    ASSERT_EQ(book.Rows(), 1 + 1496);
    EXPECT_EQ(Texts(book, 0), (QStringList{"数量", "名称"}));
    int row = 0;
    // order by ID desc puts ID 1500 on the first data row and ID 5 on the last one.
    for (int id = 1500; id >= 5; --id) {
        ++row;
        const QVariant qty = Value("select Qty from t_export where ID=?", {id});
        const QString name = Value("select Name from t_export where ID=?", {id}).toString();
        // A null quantity must appear as a BLANK cell; any other quantity must equal the read
        // integer.
        if (qty.isNull() ? book.At(row, 0).kind != xls::Blank : book.At(row, 0).value.toLongLong() != qty.toLongLong())
            ADD_FAILURE() << "row " << row << " quantity";
        if (book.At(row, 1).value.toString() != name)
            ADD_FAILURE() << "row " << row << " name " << book.At(row, 1).value.toString().toStdString();
    }
}

// A real spreadsheet program: Chinese intact, numbers as numbers and dates as dates (unquoted),
// empty cells empty.
TEST_F(XlsExportTest, LibreOfficeReadsTheFile)
{
    ASSERT_EQ(ui::WriteXlsFile(Path("lo.xls"), Source()).result, ui::TExportResult::Written);
    // In the CSV, text is quoted and numbers and dates are bare. The empty name of row 2 comes out
    // as an empty field, like a blank cell, and 1e300 comes out as 1E+300.
    EXPECT_EQ(xls::LibreOfficeCsv(Path("lo.xls")), (QStringList{
                                                       R"("日期","名称","空列","数量","单价","备注")",
                                                       R"(2024-05-01,"华信A",,3,2.5,)",
                                                       R"(,,,600000000,-0.125,"备注")",
                                                       R"(,"x'%_",,-536870911,,"b")",
                                                       R"(,"y",,-536870912,1E+300,)",
                                                   }));
}

// 20,000 rows with characters from every plane and script, dates and date-times: xlrd and
// LibreOffice read every one of them back.
TEST_F(XlsExportTest, ReadersReadTwentyThousandRowsWithEveryCharacter)
{
    // The emoji and 𠀀𠀁 lie outside the basic plane and take UTF-16 surrogate pairs. Other names
    // are Korean, right-to-left Arabic and Latin with diacritics, so the shared strings span
    // several scripts.
    const QStringList names{QString::fromUtf8("笑脸😀客户"), QString::fromUtf8("𠀀𠀁古字"), QStringLiteral("한국 고객"),
                            QStringLiteral("عميل عربي"), QStringLiteral("Müller & Søn"), QStringLiteral("华信A")};
    Sql("create table t_names(ID integer primary key, Name text)");
    for (int i = 0; i < names.size(); ++i)
        Sql("insert into t_names values(?,?)", {i, names[i]});
    // IDs 1000 to 20999 give 20,000 rows. The name is names[ID % 6] followed by the ID; even IDs
    // get a date and odd IDs a date-time.
    Sql("with recursive n(i) as (select 1000 union all select i+1 from n where i<20999) "
        "insert into t_export(ID,Name,Qty,Day) select i, (select Name from t_names where ID=i%6)||i, i, "
        "case when i%2=0 then '2025-01-15' else '2026-12-13 08:30:00' end from n");
    const ui::TExportSource source{
        "select ID,Name,Qty,Day from t_export where ID>=1000 order by ID", {}, {Column("Name", "名称"), Column("Qty", "数量"), Column("Day", "日期")}};
    ASSERT_EQ(ui::WriteXlsFile(Path("many.xls"), source).result, ui::TExportResult::Written);

    const QJsonObject xlrd = xls::Xlrd(Path("many.xls"));
    const QJsonArray rows = xlrd["rows"].toArray();
    // The 20,000 data rows plus the title row.
    ASSERT_EQ(rows.size(), 20001);
    EXPECT_EQ(rows[0].toArray()[0].toArray()[1].toString(), "名称");
    int wrong = 0;
    // Stops after five wrong rows so that a systematic fault does not flood the output.
    for (int r = 1; r < rows.size() && wrong < 5; ++r) {
        // Data row r holds ID 999 + r, so row 1 is ID 1000.
        const int id = 999 + r;
        const QJsonArray row = rows[r].toArray();
        const QString name = names[id % 6] + QString::number(id);
        const QString day = id % 2 == 0 ? "2025-01-15" : "2026-12-13 08:30:00";
        // Each cell from the read_xls.py script is a [type, value] pair; date cells have to come
        // back typed "date" with the program's text.
        if (row[0].toArray()[1].toString() != name || row[1].toArray()[1].toDouble() != id ||
            row[2].toArray() != QJsonArray{"date", day}) {
            ++wrong;
            ADD_FAILURE() << "row " << r << ": " << QJsonDocument(row).toJson(QJsonDocument::Compact).toStdString();
        }
    }
    // The widths object is keyed by column number as text.
    EXPECT_GT(xlrd["widths"].toObject()["0"].toInt(), 10 * 256) << "the names' column is wider than the default";

    const QStringList lines = xls::LibreOfficeCsv(Path("many.xls"));
    ASSERT_EQ(lines.size(), 20001);
    // 1000 % 6 is 4, so the first data row's name is names[4] followed by 1000; the next row, 1001
    // % 6 = 5, takes names[5].
    EXPECT_EQ(lines[1], QStringLiteral("\"%1\",1000,2025-01-15").arg(names[4] + "1000"));
    EXPECT_EQ(lines[2], QStringLiteral("\"%1\",1001,2026-12-13 08:30:00").arg(names[5] + "1001"));
    // Six consecutive rows cover each of the six names once.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(lines[1 + i].section(',', 0, 0), QStringLiteral("\"%1\"").arg(names[(1000 + i) % 6] + QString::number(1000 + i)));
    EXPECT_EQ(lines.last(), QStringLiteral("\"%1\",20999,2026-12-13 08:30:00").arg(names[20999 % 6] + "20999"));
}

// The dialog starts in the folder of the last export, else in the documents folder; the folder is
// kept in the program's settings.
TEST_F(XlsExportTest, TheSaveDialogStartsInTheFolderOfTheLastExport)
{
    // With the remembered folder removed, the first export starts from the default folder.
    QSettings("Pemrox", "PemroxCRM").remove(ui::ExportFolderKey);
    QString startedIn;
    // The responder records the prompt's detail, the folder the save dialog opens in, and picks
    // path. It answers true to any other prompt, such as the question about replacing a file.
    auto capture = [&](const QString& path) {
        ui::SetResponder([&, path](const ui::Prompt& prompt, QString* file) {
            if (prompt.kind == ui::Prompt::SaveFile) {
                startedIn = prompt.detail;
                *file = path;
            }
            return true;
        });
    };
    capture(Path("first/a.xls"));
    QDir(out.path()).mkpath("first");
    ASSERT_EQ(ui::ExportToXls(nullptr, Source(), "a.xls").result, ui::TExportResult::Written);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // With no remembered folder the dialog opens in the documents folder, or in the home folder
    // when that does not exist.
    EXPECT_EQ(startedIn, QDir(documents).exists() ? documents : QDir::homePath());
    EXPECT_NE(startedIn, QCoreApplication::applicationDirPath());

    capture(Path("b.xls"));
    ASSERT_EQ(ui::ExportToXls(nullptr, Source(), "b.xls").result, ui::TExportResult::Written);
    // The folder of the previous export, first, is remembered and offered next.
    EXPECT_EQ(startedIn, Path("first"));
    capture(Path("c.xls"));
    ASSERT_EQ(ui::ExportToXls(nullptr, Source(), "c.xls").result, ui::TExportResult::Written);
    // After exporting to out itself, out becomes the remembered folder.
    EXPECT_EQ(startedIn, out.path());

    // A remembered folder that is gone: the documents folder again.
    QSettings("Pemrox", "PemroxCRM").setValue(ui::ExportFolderKey, Path("gone"));
    capture(Path("d.xls"));
    ASSERT_EQ(ui::ExportToXls(nullptr, Source(), "d.xls").result, ui::TExportResult::Written);
    EXPECT_EQ(startedIn, QDir(documents).exists() ? documents : QDir::homePath());

    // The setting is the test run's, not the user's.
    const QString file = QSettings("Pemrox", "PemroxCRM").fileName();
    // The settings file must lie outside the user's own configuration folder, so the test never
    // changes the real user's settings.
    EXPECT_FALSE(file.startsWith(QDir::homePath() + "/.config")) << file.toStdString();
}
}
