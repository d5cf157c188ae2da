// A company moving in from another program: the titles its exports give the owner and the date a
// record was made, the date-times they write, what the preview says of an owner or date column left
// out, and control characters inside imported texts.
#include "ImportFixture.h"

#include "files/SheetReader.h"
#include "files/Texts.h"
#include "files/XlsxWriter.h"

#include <QLabel>

namespace {
// Runs CSV and .xlsx files shaped like another program's exports through the customer and contact
// import, and checks the preview dialog and what gets stored. Preview queues the chosen file and
// the handler for the modal preview, then starts the import. Each test checks the dialog inside
// that handler and usually clicks Import there, before checking the database or the last message.
// Note reads the mapping note shown under the column mapping. The last test writes an .xlsx itself
// and reads it back, without going through an import.
class MovingInTest : public ImportTest {
protected:
    // The handler has to be queued with OnModal before ImportFromFile, because the preview is
    // modal and opens inside that call. Messages are cleared so that LastMessage afterwards
    // reports only this import.
    void Preview(const TImportKind& kind, const QString& path, std::function<void(QDialog*)> handler)
    {
        ChooseFile(path);
        OnModal(std::move(handler));
        messages.clear();
        ImportFromFile(nullptr, kind);
    }
    static QString Note(QDialog* dialog)
    {
        auto* label = Child<QLabel>(dialog, "MappingNote");
        // A hidden label counts as an empty note, so comparing with "" passes both when the label
        // is hidden and when it has no text.
        return label->isVisibleTo(dialog) ? label->text() : QString();
    }
};

TEST_F(MovingInTest, OwnerAndCreationTitlesOfOtherProgramsAreKnown)
{
    // Runs as the administrator, so owner and creation-date titles are mapped rather than left
    // out, as the third test shows for a salesperson.
    LoginAsAdmin();
    const struct {
        const TImportKind& kind;
        QStringList titles;
        QStringList targets;
    } cases[] = {
        {CustomerImport(), {"客户名称", "负责人", "建档日期"}, {"客户名称", "拥有人", "添加日期"}},
        {CustomerImport(), {"Account Name", "Assigned User", "Date Created"}, {"客户名称", "拥有人", "添加日期"}},
        {CustomerImport(), {"公司名称", "Owner", "创建日期"}, {"客户名称", "拥有人", "添加日期"}},
        {ContactImport(), {"联系人", "客户名称", "负责人", "建档日期"}, {"联系人", "客户名称", "拥有人", "添加日期"}},
        {ContactImport(), {"Name", "Account Name", "Assigned User", "Date Created"}, {"联系人", "客户名称", "拥有人", "添加日期"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.titles.join(',').toStdString());
        // The file has a header row of the titles and one data row of "x" per title; for three
        // titles that row is "x,x,x".
        Preview(c.kind, WriteCsv("titles.csv", {c.titles.join(','), QStringList(c.titles.size(), "x").join(',')}), [&](QDialog* dialog) {
            EXPECT_EQ(Targets(dialog), c.targets);
            EXPECT_EQ(Note(dialog), "");
        });
    }
}

TEST_F(MovingInTest, DateTimesAsExportsWriteThemGiveTheirDay)
{
    LoginAsAdmin();
    const struct {
        const char* cell;
        const char* stored;   // "" for an error
    } cases[] = {
        {"05/08/2023 09:15 AM", "2023-05-08"},   // month first: an English-language export
        {"5/8/2023 9:15 pm", "2023-05-08"},
        {"25/08/2023 14:05", "2023-08-25"},      // a first number over 12 is the day
        {"08.05.2023", "2023-05-08"},            // dots: day first
        {"2023-05-08 09:15:00", "2023-05-08"},
        {"2023-05-08 09:15:00.250", "2023-05-08"},
        {"2023/5/8 9:15", "2023-05-08"},
        {"2023-05-08T09:15:00Z", "2023-05-08"},
        {"2023-05-08T09:15:00+08:00", "2023-05-08"},
        {"2023年5月8日 下午3:20", "2023-05-08"},
        {"2023-05-08", "2023-05-08"},
        {"20230508", "2023-05-08"},
        {"13/13/2023", ""},
        {"2023-05-08 25:00", ""},
        {"05/08/2023 13:15 PM", ""},
        {"2023-02-30 09:00", ""},
        {"下周三", ""},
    };
    // Row i gets code Ci, so after the import each case's stored date can be found by its index.
    QStringList lines{"客户编号,客户名称,建档日期"};
    for (int i = 0; i < int(std::size(cases)); ++i)
        lines << QStringLiteral("C%1,公司%1,%2").arg(i).arg(QString::fromUtf8(cases[i].cell));
    Preview(CustomerImport(), WriteCsv("dates.csv", lines), [&](QDialog* dialog) {
        const QStringList states = States(dialog);
        for (int i = 0; i < int(std::size(cases)); ++i)
            EXPECT_EQ(states.value(i).startsWith("错误"), QString::fromUtf8(cases[i].stored).isEmpty())
                << cases[i].cell << ": " << states.value(i).toStdString();
        // The import is clicked inside the handler, while the dialog is still open; rows in error
        // are not stored.
        ClickImport(dialog);
    });
    for (int i = 0; i < int(std::size(cases)); ++i) {
        if (QString::fromUtf8(cases[i].stored).isEmpty())
            continue;
        // Only the day is compared: any time or zone in the cell does not appear in the stored
        // Date1.
        EXPECT_EQ(ui::StoredText(Value("select Date1 from hb_CustomerInfo where CusCode=?", {QStringLiteral("C%1").arg(i)})),
                  QString::fromUtf8(cases[i].stored))
            << cases[i].cell;
    }
}

TEST_F(MovingInTest, ThePreviewSaysWhenAnOwnerOrDateColumnIsLeftOut)
{
    // No login here, so this first part runs as the fixture's default user rather than the
    // administrator.
    const QString path = WriteCsv("owners.csv", {"客户名称,负责人,建档日期", "甲,李四,2020-01-02"});
    // A salesperson may not import them: said, with whose and which day the rows will be.
    Preview(CustomerImport(), path, [&](QDialog* dialog) {
        // For this user both the owner and the date column default to "不导入", and the note has one
        // line per left-out column.
        EXPECT_EQ(Targets(dialog), (QStringList{"客户名称", "不导入", "不导入"}));
        EXPECT_EQ(Note(dialog).split('\n'),
                  (QStringList{"“负责人”列像是拥有人，但未导入：新增的记录都将归您（张三）所有"
                               "（只有能看到全部记录的用户可以从文件导入拥有人和添加日期）",
                               "“建档日期”列像是日期，但未导入：新增的记录的添加日期都将是今天（2026-03-15）"
                               "（只有能看到全部记录的用户可以从文件导入拥有人和添加日期）"}));
    });
    // The administrator has them mapped, and no note; one he leaves out is named again.
    LoginAsAdmin();
    Preview(CustomerImport(), path, [&](QDialog* dialog) {
        EXPECT_EQ(Note(dialog), "");
        auto* box = Child<QComboBox>(dialog, "ColumnTarget2");
        // setCurrentIndex does not emit activated in Qt, since that signal is for user choices, so
        // the test emits it itself to make the dialog react.
        box->setCurrentIndex(0);   // 不导入
        emit box->activated(0);
        // After the change only the owner column is named, with the signed-in user's name and
        // without the rights remark.
        EXPECT_EQ(Note(dialog), QStringLiteral("“负责人”列像是拥有人，但未导入：新增的记录都将归您（%1）所有").arg(CurrentUser.UserName));
    });
    // Another date column while the record date is filled: nothing to say.
    Preview(CustomerImport(), WriteCsv("more.csv", {"客户名称,创建日期,最后联系时间", "甲,2020-01-02,2021-01-01"}),
            [&](QDialog* dialog) { EXPECT_EQ(Note(dialog), ""); });
}

TEST_F(MovingInTest, ControlCharactersInsideImportedTextsAreLeftOutAsThePreviewShows)
{
    // The file is built from pieces because a NUL would end a C string literal; giving the length
    // 2 keeps both the NUL and the 0x01 byte.
    QByteArray bytes = QString("客户编号,客户名称,备注\r\nC1,华").toUtf8();
    bytes += QByteArray("\0\x01", 2);
    // The memo is quoted, so its ESC, line break and tab are all inside one cell.
    bytes += QString("信,\"第一行\x1b\n第二行\tX\"\r\n").toUtf8();
    const QString path = WriteFile("nul.csv", bytes);
    Preview(CustomerImport(), path, [&](QDialog* dialog) {
        auto* grid = Child<QTableView>(dialog, "ImportGrid");
        EXPECT_EQ(grid->model()->index(0, 2).data().toString(), "华信");
        ClickImport(dialog);
    });
    // One row added and nothing skipped: removing the control characters does not turn the row
    // into an error.
    EXPECT_EQ(LastMessage(), "导入1条，更新0条，跳过0条，错误0条");
    EXPECT_EQ(Value("select Customer from hb_CustomerInfo where CusCode='C1'").toString(), "华信");
    // The ESC is dropped, while the line break and the tab are kept.
    EXPECT_EQ(Value("select CusMemo from hb_CustomerInfo where CusCode='C1'").toString(), "第一行\n第二行\tX")
        << "tabs and line breaks stay";
}

// The .xlsx writer never cuts a cell at a control character (a NUL ended the cell's text there).
TEST_F(MovingInTest, TheXlsxWriterLeavesControlCharactersOutAndKeepsTheRest)
{
    class TRows : public ui::TExportRows {
    public:
        // at++ == 0 is true only on the first call, so the writer sees exactly one row.
        bool Next() override { return at++ == 0; }
        QVariant Value(int column) const override
        {
            // QChar(0) and QChar(7) are appended so the NUL and BEL really sit inside the texts,
            // which a literal would cut at the NUL.
            static const QString texts[] = {QString("华") + QChar(0) + QString("信") + QChar(7) + "公司",
                                            QString("AB") + QChar(0) + "CD\n第二行"};
            return texts[column];
        }
        int at = 0;
    } rows;
    ui::TExportColumn name, memo;
    name.field = "Name";
    name.title = "名称";
    memo.field = "Memo";
    // The title holds a NUL too, so the header row is checked as well as the cells.
    memo.title = QString("备") + QChar(0) + "注";
    const ui::TExportOutcome outcome = ui::WriteXlsx(Path("nul.xlsx"), {name, memo}, &rows, 1);
    ASSERT_EQ(outcome.result, ui::TExportResult::Written) << outcome.error.toStdString();
    const ui::TSheet sheet = ui::ReadSheetFile(Path("nul.xlsx"));
    ASSERT_TRUE(sheet.ok()) << sheet.error.toStdString();
    EXPECT_EQ(sheet.titles, (QStringList{"名称", "备注"}));
    ASSERT_EQ(sheet.rows.size(), 1);
    // The control characters are gone, and the text after the NUL and the line break are still
    // there.
    EXPECT_EQ(sheet.rows[0].cells, (QStringList{"华信公司", "ABCD\n第二行"}));
}
}
