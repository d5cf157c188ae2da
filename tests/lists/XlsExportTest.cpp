// The Excel exporter: the record stream byte for byte, the format's limits, the temporary file
// and its rename, cancelling, the save dialog, and a round trip through LibreOffice.
#include "XlsBytes.h"

#include "core/Gbk.h"
#include "ui/QueryModel.h"
#include "ui/XlsExport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

namespace {
using xls::Bytes;

class XlsExportTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        ASSERT_TRUE(out.isValid());
        Sql("create table t_export(ID integer primary key, Name text, Qty integer, Price double precision, Memo text, Day text)");
        Sql("insert into t_export values(1,'华信A',3,2.5,null,'2024-05-01')");
        Sql("insert into t_export values(2,'',600000000,-0.125,'备注',null)");
        Sql("insert into t_export values(3,'x''%_',-536870911,null,'b',null)");
        Sql("insert into t_export values(4,'y',-536870912,1e300,null,null)");
    }

    static ui::TExportColumn Column(const QString& field, const QString& title)
    {
        ui::TExportColumn column;
        column.field = field;
        column.title = title;
        return column;
    }

    // Day, Name, a column without a field, Qty, Price, Memo: not the statement's order.
    ui::TExportSource Source(const QString& where = QStringLiteral("1=1")) const
    {
        return {QStringLiteral("select ID,Name,Qty,Price,Memo,Day from t_export where %1 order by ID").arg(where),
                {},
                {Column("Day", "日期"), Column("Name", "名称"), Column("", "空列"), Column("Qty", "数量"),
                 Column("Price", "单价"), Column("Memo", "备注")}};
    }

    static QByteArray Head(const QStringList& titles)
    {
        QByteArray bytes = xls::Bof() + xls::CodePage936();
        for (int c = 0; c < titles.size(); ++c)
            bytes += xls::Label(0, c, Gbk::encode(titles[c]));
        return bytes;
    }

    QString Path(const QString& name) const { return out.filePath(name); }
    QStringList FilesInOut() const { return QDir(out.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QTemporaryDir out;
};

TEST_F(XlsExportTest, WritesTheRecordStreamByteForByte)
{
    const ui::TExportOutcome outcome = ui::WriteXlsFile(Path("a.xls"), Source());
    ASSERT_EQ(outcome.result, ui::TExportResult::Written);
    EXPECT_EQ(outcome.rows, 4);

    QByteArray expected = Head({"日期", "名称", "空列", "数量", "单价", "备注"});
    // Text as GBK labels, integers as RK, reals as NUMBER, nulls and the field-less column BLANK.
    expected += xls::Label(1, 0, "2024-05-01") + xls::Label(1, 1, Gbk::encode("华信A")) + xls::Blank(1, 2) +
                xls::Rk(1, 3, 3 * 4 + 2) + xls::Number(1, 4, 2.5) + xls::Blank(1, 5);
    // An empty text is a text cell; 600,000,000 is beyond RK and goes as NUMBER.
    expected += xls::Blank(2, 0) + xls::Label(2, 1, "") + xls::Blank(2, 2) + xls::Number(2, 3, 600000000.0) +
                xls::Number(2, 4, -0.125) + xls::Label(2, 5, Gbk::encode("备注"));
    // The ends of the RK range: -(2^29 - 1) fits, -2^29 does not.
    expected += xls::Blank(3, 0) + xls::Label(3, 1, "x'%_") + xls::Blank(3, 2) + xls::Rk(3, 3, quint32(-536870911 * 4 + 2)) +
                xls::Blank(3, 4) + xls::Label(3, 5, "b");
    expected += xls::Blank(4, 0) + xls::Label(4, 1, "y") + xls::Blank(4, 2) + xls::Number(4, 3, -536870912.0) +
                xls::Number(4, 4, 1e300) + xls::Blank(4, 5);
    expected += xls::Eof();
    EXPECT_EQ(xls::Hex(xls::ReadFile(Path("a.xls"))), xls::Hex(expected));
}

TEST_F(XlsExportTest, AnEmptyResultOrNoStatementWritesTheTitleRowOnly)
{
    const QByteArray titlesOnly = Head({"日期", "名称", "空列", "数量", "单价", "备注"}) + xls::Eof();

    ASSERT_EQ(ui::WriteXlsFile(Path("empty.xls"), Source("Qty>1000000000")).result, ui::TExportResult::Written);
    EXPECT_EQ(xls::Hex(xls::ReadFile(Path("empty.xls"))), xls::Hex(titlesOnly));

    ui::TExportSource none = Source();
    none.sql.clear();
    ASSERT_EQ(ui::WriteXlsFile(Path("none.xls"), none).result, ui::TExportResult::Written);
    EXPECT_EQ(xls::Hex(xls::ReadFile(Path("none.xls"))), xls::Hex(titlesOnly));
}

TEST_F(XlsExportTest, ALongTextIsCutAtACharacterBoundary)
{
    struct Case {
        QString text;
        int bytes;
    } cases[] = {
        {QString(ui::XlsMaxLabelBytes, QLatin1Char('a')), ui::XlsMaxLabelBytes},        // fits exactly
        {QStringLiteral("ab") + QString(20000, QChar(0x4E2D)), 2 + 2 * 16382},          // 中 would be split
        {QStringLiteral("a") + QString(20000, QChar(0x4E2D)), 1 + 2 * 16383},           // ends on a whole 中
        {QString(40000, QLatin1Char('z')), ui::XlsMaxLabelBytes},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = ui::TXlsWriter::LabelBytes(c.text);
        EXPECT_EQ(bytes.size(), c.bytes);
        const QString back = Gbk::decode(bytes);
        EXPECT_TRUE(c.text.startsWith(back)) << "cut inside a character";
        EXPECT_FALSE(back.contains(QLatin1Char('?')));
    }
}

TEST_F(XlsExportTest, RowsBeyondTheFormatAreRefusedAndLeaveTheOldFile)
{
    const QString numbers = QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<?) select i from n");
    const ui::TExportSource full{numbers, {ui::XlsMaxDataRows}, {Column("i", "序号")}};
    ASSERT_EQ(ui::WriteXlsFile(Path("full.xls"), full).result, ui::TExportResult::Written);
    const QByteArray written = xls::ReadFile(Path("full.xls"));
    // The last data row is row 65535.
    EXPECT_TRUE(written.endsWith(xls::Rk(ui::XlsMaxDataRows, 0, ui::XlsMaxDataRows * 4 + 2) + xls::Eof()));

    const ui::TExportSource tooMany{numbers, {ui::XlsMaxDataRows + 1}, {Column("i", "序号")}};
    const ui::TExportOutcome outcome = ui::WriteXlsFile(Path("full.xls"), tooMany);
    EXPECT_EQ(outcome.result, ui::TExportResult::TooManyRows);
    EXPECT_EQ(outcome.rows, ui::XlsMaxDataRows + 1);
    EXPECT_EQ(xls::ReadFile(Path("full.xls")), written);
    EXPECT_EQ(FilesInOut(), QStringList{"full.xls"});

    // The command says why it wrote nothing.
    ChooseFile(Path("full.xls"));
    EXPECT_EQ(ui::ExportToXls(nullptr, tooMany, QStringLiteral("x.xls")).result, ui::TExportResult::TooManyRows);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("65536") && messages[0].contains("65535")) << messages[0].toStdString();
    EXPECT_EQ(xls::ReadFile(Path("full.xls")), written);
}

TEST_F(XlsExportTest, ACancelledExportLeavesNothingAndKeepsTheFileItWouldReplace)
{
    const QString numbers = QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<3000) select i from n");
    QFile old(Path("keep.xls"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();

    int calls = 0;
    const ui::TExportOutcome outcome = ui::WriteXlsFile(Path("keep.xls"), {numbers, {}, {Column("i", "序号")}},
                                                        [&](int done, int total) {
                                                            EXPECT_EQ(total, 3000);
                                                            EXPECT_LE(done, total);
                                                            return ++calls < 3;
                                                        });
    EXPECT_EQ(outcome.result, ui::TExportResult::Cancelled);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(xls::ReadFile(Path("keep.xls")), QByteArray("old contents"));
    EXPECT_EQ(FilesInOut(), QStringList{"keep.xls"});
}

TEST_F(XlsExportTest, AFileThatCannotBeWrittenIsAnErrorAndNoSuccess)
{
    ChooseFile(Path("no such folder/a.xls"));
    const ui::TExportOutcome outcome = ui::ExportToXls(nullptr, Source(), QStringLiteral("客户明细表.xls"));
    EXPECT_EQ(outcome.result, ui::TExportResult::Failed);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("no such folder"))) << errors[0].toStdString();
    EXPECT_FALSE(outcome.error.isEmpty());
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
    ui::TExportOutcome outcome = ui::ExportToXls(nullptr, Source(), QStringLiteral("订单明细表.xls"));
    EXPECT_EQ(outcome.result, ui::TExportResult::Written);
    EXPECT_EQ(outcome.path, Path("report.xls"));
    EXPECT_EQ(FilesInOut(), QStringList{"report.xls"});
    const QByteArray first = xls::ReadFile(Path("report.xls"));

    // Again: that file exists now, so the replacement is asked about; No keeps it.
    Sql("delete from t_export");
    ChooseFile(Path("report"));
    Answer({false});
    EXPECT_EQ(ui::ExportToXls(nullptr, Source(), QStringLiteral("订单明细表.xls")).result, ui::TExportResult::Cancelled);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("report.xls")));
    EXPECT_EQ(xls::ReadFile(Path("report.xls")), first);

    ChooseFile(Path("report"));
    Answer({true});
    EXPECT_EQ(ui::ExportToXls(nullptr, Source(), QStringLiteral("订单明细表.xls")).result, ui::TExportResult::Written);
    EXPECT_LT(xls::ReadFile(Path("report.xls")).size(), first.size());
    EXPECT_TRUE(messages.isEmpty()) << "no message after a successful export";
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(XlsExportTest, ALongExportShowsAProgressBarThatCancels)
{
    const QString numbers = QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<5000) select i from n");
    bool barSeen = false;
    // The bar is modal: as it updates it runs the event loop, where this "click" on 取消 happens.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* bar = qobject_cast<QProgressDialog*>(w); bar && bar->objectName() == "ExportProgress" && bar->isVisible()) {
                barSeen = true;
                EXPECT_EQ(bar->maximum(), 5000);
                bar->cancel();
            }
    });
    ChooseFile(Path("long.xls"));
    const ui::TExportOutcome outcome = ui::ExportToXls(nullptr, {numbers, {}, {Column("i", "序号")}}, QStringLiteral("x.xls"));
    EXPECT_TRUE(barSeen);
    EXPECT_EQ(outcome.result, ui::TExportResult::Cancelled);
    EXPECT_TRUE(FilesInOut().isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(XlsExportTest, AGridIsExportedWhollyInItsShownOrderNotOnlyTheFetchedRows)
{
    Sql("with recursive n(i) as (select 5 union all select i+1 from n where i<1500) "
        "insert into t_export(ID,Name,Qty) select i,'行'||i,i from n");
    TQueryModel model;
    model.SetTitles({"名称", "数量"}, 1);
    model.Open("select ID,Name,Qty from t_export where ID>=? order by ID desc", {5});
    QTableView grid;
    grid.setModel(&model);
    grid.setColumnHidden(0, true);
    grid.horizontalHeader()->moveSection(2, 1);   // 数量 shown before 名称
    ASSERT_LT(model.rowCount(), 1496) << "the model should not have fetched every row";

    const ui::TExportSource source = ui::GridSource(&grid);
    ASSERT_EQ(source.columns.size(), 2);
    EXPECT_EQ(source.columns[0].title, "数量");
    EXPECT_EQ(source.columns[1].field.toLower(), "name");   // the server folds names to lower case
    ASSERT_EQ(ui::WriteXlsFile(Path("grid.xls"), source).result, ui::TExportResult::Written);

    QByteArray expected = Head({"数量", "名称"});
    int row = 0;
    for (int id = 1500; id >= 5; --id) {
        ++row;
        const QVariant qty = Value("select Qty from t_export where ID=?", {id});
        expected += qty.isNull() ? xls::Blank(row, 0) : xls::Rk(row, 0, quint32(qty.toInt() * 4 + 2));
        expected += xls::Label(row, 1, Gbk::encode(Value("select Name from t_export where ID=?", {id}).toString()));
    }
    expected += xls::Eof();
    EXPECT_EQ(row, 1496);
    const QByteArray written = xls::ReadFile(Path("grid.xls"));
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "first rows written: " << xls::Hex(written.left(200));
}

// One conversion by a real spreadsheet program: Chinese intact, numbers as numbers (unquoted),
// empty cells empty.
TEST_F(XlsExportTest, LibreOfficeReadsTheFile)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    ASSERT_FALSE(soffice.isEmpty()) << "LibreOffice (libreoffice-calc-nogui) is not installed";
    ASSERT_EQ(ui::WriteXlsFile(Path("lo.xls"), Source()).result, ui::TExportResult::Written);

    QTemporaryDir profile;
    QProcess process;
    process.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                            "--headless", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true", "--outdir",
                            out.path(), Path("lo.xls")});
    ASSERT_TRUE(process.waitForFinished(120000)) << "LibreOffice did not finish";
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    QFile csv(Path("lo.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << process.readAllStandardOutput().toStdString();
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList expected{
        R"("日期","名称","空列","数量","单价","备注")",
        R"("2024-05-01","华信A",,3,2.5,)",
        R"(,,,600000000,-0.125,"备注")",
        R"(,"x'%_",,-536870911,,"b")",
        R"(,"y",,-536870912,1E+300,)",
    };
    QStringList got;
    for (const QString& line : lines)
        got << line.trimmed();
    EXPECT_EQ(got, expected);
}
}
