// Reading spreadsheet files: CSV in every encoding a user's spreadsheet program saves, with quoted
// commas, quotes and line breaks; rows of a wrong shape; .xlsx files with shared strings, inline
// strings, numbers and dates; files that are not what they claim to be.
#include "ImportFixture.h"

#include "files/SheetReader.h"

#include <QStringEncoder>

#include <xlsxwriter.h>
#include <zip.h>

#include <QFileInfo>
#ifdef Q_OS_WIN
#include <unicode/ucnv.h>
#else
#include <iconv.h>
#endif
#include <iterator>

namespace {
using ui::TSheet;

class SheetReaderTest : public ImportTest {};

// The same table in every encoding: titles, a field with a comma, one with doubled quotes, one
// with a CRLF and one with a LF inside, an empty field, and Chinese text.
const QString TableText = QStringLiteral(
    "客户编号,客户名称,地址,备注\r\n"
    "C1,\"华信, 北京\",\"他说\"\"好\"\"\",\"第一行\r\n第二行\"\r\n"
    "C2,Acme,,\"a\nb\"\r\n");

void ExpectTable(const TSheet& sheet)
{
    ASSERT_TRUE(sheet.ok()) << sheet.error.toStdString();
    EXPECT_EQ(sheet.titles, (QStringList{"客户编号", "客户名称", "地址", "备注"}));
    ASSERT_EQ(sheet.rows.size(), 2);
    EXPECT_EQ(sheet.rows[0].cells, (QStringList{"C1", "华信, 北京", "他说\"好\"", "第一行\r\n第二行"}));
    EXPECT_EQ(sheet.rows[1].cells, (QStringList{"C2", "Acme", "", "a\nb"}));
    // Rows are numbered as the file's lines: the second record starts after the quoted line break.
    EXPECT_EQ(sheet.rows[0].line, 2);
    EXPECT_EQ(sheet.rows[1].line, 4);
    EXPECT_TRUE(sheet.rows[0].fault.isEmpty());
    EXPECT_TRUE(sheet.rows[1].fault.isEmpty());
}

TEST_F(SheetReaderTest, ReadsCsvInUtf8WithAndWithoutBomGbkAndUtf16)
{
    const QByteArray utf8 = TableText.toUtf8();
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"utf8.csv", utf8},
        {"bom.csv", "\xEF\xBB\xBF" + utf8},
        {"gbk.csv", Gbk::encode(TableText)},
        {"utf16.csv", "\xFF\xFE" + QByteArray(utf16.encode(TableText))},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        ExpectTable(ui::ReadSheetFile(WriteFile(file.name, file.bytes)));
    }
    // GBK bytes are never valid UTF-8 here, so the decision rests on the bytes alone.
    EXPECT_EQ(ui::DecodeCsvText(Gbk::encode(QStringLiteral("华信科技"))), QStringLiteral("华信科技"));
    EXPECT_EQ(ui::DecodeCsvText(QByteArray("plain,ascii")), QStringLiteral("plain,ascii"));
}

// The bytes of text in an iconv character set.
QByteArray Encoded(const QString& text, const char* charset)
{
    const QByteArray utf8 = text.toUtf8();
#ifdef Q_OS_WIN
    // No iconv on Windows: ICU's converter of the same name.
    UErrorCode status = U_ZERO_ERROR;
    QByteArray out(utf8.size() * 4 + 16, '\0');
    const int32_t length = ucnv_convert(charset, "UTF-8", out.data(), int32_t(out.size()), utf8.constData(),
                                        int32_t(utf8.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << charset << ' ' << u_errorName(status);
    out.resize(U_SUCCESS(status) ? length : 0);
    return out;
#else
    iconv_t cd = iconv_open(charset, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << charset;
    QByteArray out(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char* to = out.data();
    size_t outLeft = size_t(out.size());
    EXPECT_NE(iconv(cd, &in, &inLeft, &to, &outLeft), size_t(-1)) << charset;
    iconv_close(cd);
    out.resize(out.size() - qsizetype(outLeft));
    return out;
#endif
}

// Neither UTF-8 nor GBK: Big5 and UTF-16 without its mark are read right, what is none of the
// encodings the program knows is refused with a sentence, never read as GBK into wrong characters.
TEST_F(SheetReaderTest, Big5AndUtf16WithoutItsMarkAreReadAndOtherEncodingsRefused)
{
    const QString traditional = QStringLiteral("客戶編號,客戶名稱,地址,備註\r\n"
                                               "C1,華信科技有限公司,臺北市信義區,這是一家重要的客戶\r\n"
                                               "C2,台灣電子股份有限公司,高雄市前鎮區,我們的老朋友，請經常聯絡\r\n");
    const TSheet big5 = ui::ReadSheetFile(WriteFile("big5.csv", Encoded(traditional, "BIG5")));
    ASSERT_TRUE(big5.ok()) << big5.error.toStdString();
    EXPECT_EQ(big5.titles, (QStringList{"客戶編號", "客戶名稱", "地址", "備註"}));
    ASSERT_EQ(big5.rows.size(), 2);
    EXPECT_EQ(big5.rows[1].cells, (QStringList{"C2", "台灣電子股份有限公司", "高雄市前鎮區", "我們的老朋友，請經常聯絡"}));

    for (const char* charset : {"UTF-16LE", "UTF-16BE"}) {
        SCOPED_TRACE(charset);
        ExpectTable(ui::ReadSheetFile(WriteFile("utf16.csv", Encoded(TableText, charset))));
    }
    // A longer simplified text in GBK still reads as GBK.
    ExpectTable(ui::ReadSheetFile(WriteFile("gbk.csv", Gbk::encode(TableText))));

    const QString refused = QStringLiteral("文件中的文字看起来不对：它不是 UTF-8、UTF-16、GBK 或 Big5 编码的文本。"
                                           "请在原程序中另存为 UTF-8 编码的 CSV 文件后再导入。");
    const QString japanese = QStringLiteral("顧客名,住所,メモ\r\n株式会社テスト,東京都千代田区,よろしくお願いします\r\n"
                                            "サンプル商事,大阪府大阪市,ありがとうございました\r\n");
    const TSheet shiftJis = ui::ReadSheetFile(WriteFile("sjis.csv", Encoded(japanese, "SHIFT_JIS")));
    EXPECT_EQ(shiftJis.error, refused);
    EXPECT_EQ(shiftJis.rows.size(), 0);
    QString problem;
    EXPECT_EQ(ui::DecodeCsvText(QByteArray("\x81\x30\xFF\xFF,\x80\x80\x80", 8), &problem), QString());
    EXPECT_EQ(problem, refused);
}

TEST_F(SheetReaderTest, RowsOfAWrongShapeAreMarkedAndEmptyRowsLeftOut)
{
    const TSheet sheet = ui::ParseCsv(QStringLiteral("a,b,c\n"
                                                     "1,2,3\n"
                                                     ",,\n"           // empty: left out
                                                     "\n"             // empty: left out
                                                     "4,5\n"          // too few fields
                                                     "6,7,8,9\n"      // a field without a title
                                                     "10,11,12,,\n"   // empty extra fields are harmless
                                                     "13,\"14,15\n"   // a quote never closed
                                                     "16,17,18\n"));
    ASSERT_TRUE(sheet.ok());
    ASSERT_EQ(sheet.rows.size(), 5);
    EXPECT_TRUE(sheet.rows[0].fault.isEmpty());
    EXPECT_EQ(sheet.rows[1].line, 5);
    EXPECT_EQ(sheet.rows[1].fault, "只有2列，标题有3列");
    EXPECT_EQ(sheet.rows[2].fault, "第4列有内容，但没有标题");
    EXPECT_TRUE(sheet.rows[3].fault.isEmpty());
    EXPECT_EQ(sheet.rows[3].cells, (QStringList{"10", "11", "12"}));
    // The open quote swallows the rest of the file into one field: that row is wrong, none follows.
    EXPECT_EQ(sheet.rows[4].line, 8);
    EXPECT_EQ(sheet.rows[4].fault, "第8行的引号没有闭合");
}

TEST_F(SheetReaderTest, FilesThatCannotBeReadSayWhy)
{
    EXPECT_FALSE(ui::ReadSheetFile(WriteFile("empty.csv", "")).ok());
    EXPECT_FALSE(ui::ReadSheetFile(WriteFile("blank.csv", "\r\n,,\r\n")).ok());
    EXPECT_FALSE(ui::ReadSheetFile(WriteFile("fake.xlsx", "客户编号,客户名称\r\n")).ok());
    EXPECT_FALSE(ui::ReadSheetFile(WriteFile("table.txt", "a,b\r\n1,2\r\n")).ok());
    EXPECT_FALSE(ui::ReadSheetFile(Path("missing.csv")).ok());
}

// A workbook as other programs write it: shared strings, a rich-text cell, numbers, a date cell,
// a boolean, gaps between cells and rows, and titles that do not start in column A's first row.
TEST_F(SheetReaderTest, ReadsTheFirstWorksheetOfAnXlsxWorkbook)
{
    const QString path = Path("book.xlsx");
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "客户");
    lxw_worksheet* second = workbook_add_worksheet(book, "其他");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy\"年\"m\"月\"d\"日\"");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    // Titles in row 2 (row 1 empty), columns A..E.
    const char* titles[] = {"编号", "名称", "数量", "生日", "有效"};
    for (int c = 0; c < 5; ++c)
        worksheet_write_string(sheet, 1, lxw_col_t(c), titles[c], nullptr);
    worksheet_write_string(sheet, 2, 0, "C1", nullptr);
    lxw_rich_string_tuple part1 = {bold, const_cast<char*>("华信")};
    lxw_rich_string_tuple part2 = {nullptr, const_cast<char*>("科技")};
    lxw_rich_string_tuple* rich[] = {&part1, &part2, nullptr};
    worksheet_write_rich_string(sheet, 2, 1, rich, nullptr);
    worksheet_write_number(sheet, 2, 2, 13800138000.0, nullptr);
    lxw_datetime birthday = {1990, 5, 17, 0, 0, 0};
    worksheet_write_datetime(sheet, 2, 3, &birthday, date);
    worksheet_write_boolean(sheet, 2, 4, 1, nullptr);
    // Row 5 (row 4 left out): only B and C.
    worksheet_write_string(sheet, 4, 1, "Acme", nullptr);
    worksheet_write_number(sheet, 4, 2, 2.5, nullptr);
    worksheet_write_string(second, 0, 0, "not read", nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    const TSheet read = ui::ReadSheetFile(path);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.titles, (QStringList{"编号", "名称", "数量", "生日", "有效"}));
    ASSERT_EQ(read.rows.size(), 2);
    EXPECT_EQ(read.rows[0].line, 3);
    EXPECT_EQ(read.rows[0].cells, (QStringList{"C1", "华信科技", "13800138000", "1990-05-17", "TRUE"}));
    EXPECT_EQ(read.rows[1].line, 5);
    EXPECT_EQ(read.rows[1].cells, (QStringList{"", "Acme", "2.5", "", ""}));
}

TEST_F(SheetReaderTest, NumbersOfXlsxCellsReadAsAPersonWroteThem)
{
    const struct {
        const char* stored;
        const char* text;
    } cases[] = {{"42", "42"},          {"-7", "-7"},         {"13800138000", "13800138000"},
                 {"1.38E10", "13800000000"}, {"2.5", "2.5"},   {"0.30000000000000004", "0.3"},
                 {"1E+300", "1e+300"},
                 // Long digit strings keep their digits, never an exponent.
                 {"1.10105199001011E+17", "110105199001011000"}, {"6.2284801234567799E+18", "6228480123456779900"},
                 {"1E+15", "1000000000000000"}, {"1.5E-5", "0.000015"}};
    for (const auto& c : cases)
        EXPECT_EQ(ui::XlsxNumberText(QString::fromLatin1(c.stored)), QString::fromLatin1(c.text)) << c.stored;
}

TEST_F(SheetReaderTest, NumbersReadAsTheirFormatShowsThem)
{
    const struct {
        const char* stored;
        const char* format;
        const char* text;
    } cases[] = {
        {"10020", "000000", "010020"},   {"123456", "000000", "123456"},   {"1234567", "000000", "1234567"},
        {"7", "00", "07"},               {"2.5", "0.00", "2.50"},          {"2.456", "0.00", "2.46"},
        {"-3", "0000", "-0003"},         {"1234.5", "#,##0", "1235"},      {"0.25", "0%", "25%"},
        {"0.5", "#.##", ".5"},           {"3", "[Red]000", "003"},         {"1.10105199001011E+17", "0", "110105199001011000"},
        {"10020", "General", "10020"},   {"10020", "@", "10020"},
    };
    lxw_workbook* book = workbook_new(QFile::encodeName(Path("formats.xlsx")).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    worksheet_write_string(sheet, 0, 0, "值", nullptr);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        lxw_format* format = workbook_add_format(book);
        format_set_num_format(format, cases[i].format);
        worksheet_write_number(sheet, lxw_row_t(i + 1), 0, QString::fromLatin1(cases[i].stored).toDouble(), format);
    }
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    const TSheet read = ui::ReadSheetFile(Path("formats.xlsx"));
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    ASSERT_EQ(read.rows.size(), qsizetype(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(read.rows[i].cells.value(0), QString::fromLatin1(cases[i].text)) << cases[i].stored << " as " << cases[i].format;
}

TEST_F(SheetReaderTest, AnXlsxWhoseSheetUnpacksFarBeyondItsSizeIsRefusedUnread)
{
    // 64 MB of one repeated byte: a few hundred kilobytes packed, far past the ratio a sheet has.
    const QString path = Path("bomb.xlsx");
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    QByteArray sheet = "<worksheet><sheetData>";
    sheet.append(QByteArray(64 << 20, ' '));
    sheet.append("</sheetData></worksheet>");
    zip_source_t* source = zip_source_buffer(archive, sheet.constData(), zip_uint64_t(sheet.size()), 0);
    ASSERT_GE(zip_file_add(archive, "xl/worksheets/sheet1.xml", source, ZIP_FL_ENC_UTF_8), 0);
    ASSERT_EQ(zip_close(archive), 0);
    ASSERT_LT(QFileInfo(path).size(), 4 << 20);

    const TSheet read = ui::ReadSheetFile(path);
    EXPECT_FALSE(read.ok());
    EXPECT_TRUE(read.error.contains("超出了可以导入的限度")) << read.error.toStdString();
    // Through the 导入 command: said, and no preview opens.
    ChooseFile(path);
    EXPECT_FALSE(ImportFromFile(nullptr, CustomerImport()));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("无法读取文件“bomb.xlsx”：工作簿中的“xl/worksheets/sheet1.xml”解压后有64 MB"))
        << messages[0].toStdString();
}

TEST_F(SheetReaderTest, ALargeWorkbookIsReadWithProgressThatCanCancel)
{
    // 200,000 rows of inline strings (the writer's constant-memory mode): about 30 MB unpacked.
    constexpr int Rows = 200000;
    const QString path = Path("large.xlsx");
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    worksheet_write_string(sheet, 0, 0, "客户编号", nullptr);
    worksheet_write_string(sheet, 0, 1, "客户名称", nullptr);
    worksheet_write_string(sheet, 0, 2, "电话", nullptr);
    for (int r = 1; r <= Rows; ++r) {
        worksheet_write_string(sheet, lxw_row_t(r), 0, QStringLiteral("K%1").arg(r).toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, lxw_row_t(r), 1, QStringLiteral("公司%1").arg(r).toUtf8().constData(), nullptr);
        worksheet_write_number(sheet, lxw_row_t(r), 2, 13800000000.0 + r, nullptr);
    }
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    qint64 last = 0;
    int calls = 0;
    const TSheet read = ui::ReadSheetFile(path, [&](qint64 done, qint64 total) {
        EXPECT_GT(done, last);
        EXPECT_LE(done, total);
        last = done;
        ++calls;
        return true;
    });
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_GT(calls, 10);
    ASSERT_EQ(read.rows.size(), Rows);
    EXPECT_EQ(read.rows.last().cells, (QStringList{"K200000", "公司200000", "13800200000"}));

    // Through the 导入 command the bar shows; 取消 ends the command without a preview or a message.
    bool barSeen = false;
    CancelProgress("ReadProgress", barSeen);
    ChooseFile(path);
    EXPECT_FALSE(ImportFromFile(nullptr, CustomerImport()));
    EXPECT_TRUE(barSeen);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}
}

namespace {
// The compact store of a sheet's rows gives back every cell as it was put in: empty cells, cells
// whose length takes one, two or three bytes to write, text outside the basic plane, a cell larger
// than a block and rows that fill several blocks; faults and line numbers stay with their rows.
TEST(SheetRows, GiveBackWhatWasStored)
{
    ui::TSheetRows rows;
    const QString large(5 << 20, u'长');   // 15 MB of UTF-8: a block of its own
    const QList<ui::TSheetRow> stored{
        {2, {"", "a", ""}, {}},
        {3, {QString(127, u'x'), QString(128, u'y'), QString(20000, u'中')}, {}},
        {7, {"𠀀😀", "العربية", "한국어"}, QStringLiteral("第4列有内容，但没有标题")},
        {8, {large, "after", ""}, {}},
        {9, {"", "", ""}, QStringLiteral("第9行的引号没有闭合")},
    };
    for (const ui::TSheetRow& row : stored)
        rows.append(row);
    // Many more rows behind them, across several blocks.
    for (int i = 0; i < 200000; ++i)
        rows.append({10 + i, {QStringLiteral("K%1").arg(i), QStringLiteral("公司名称%1").arg(i), ""}, {}});

    ASSERT_EQ(rows.size(), stored.size() + 200000);
    for (qsizetype r = 0; r < stored.size(); ++r) {
        const ui::TSheetRow back = rows[r];
        EXPECT_EQ(back.line, stored[r].line) << r;
        EXPECT_EQ(back.fault, stored[r].fault) << r;
        EXPECT_EQ(back.cells, stored[r].cells) << r;
        EXPECT_EQ(rows.Faulty(r), !stored[r].fault.isEmpty()) << r;
        for (qsizetype c = 0; c < 3; ++c)
            EXPECT_EQ(rows.Cell(r, c), stored[r].cells[c]) << r << "," << c;
    }
    EXPECT_EQ(rows.Cell(1, 3), QString());   // past the row's cells
    EXPECT_EQ(rows.last().cells, (QStringList{"K199999", "公司名称199999", ""}));
    EXPECT_EQ(rows.Line(rows.size() - 1), 200009);
    EXPECT_EQ(rows.Cell(stored.size() + 123456, 1), "公司名称123456");
    // The text and a few bytes a row, not a string per cell: the large cell's 15 MB, a block or
    // two partly filled, and 200,000 small rows in well under the 40 MB a list of strings per
    // row would take for them alone.
    EXPECT_LT(rows.Bytes(), 36 << 20);
    qsizetype visited = 0;
    for (const ui::TSheetRow& row : rows)
        visited += row.line > 0;
    EXPECT_EQ(visited, rows.size());
}
}
