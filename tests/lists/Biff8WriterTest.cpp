// The .xls writer on its own: a small sheet record by record and byte by byte, the shared strings
// split over CONTINUE records, the compound document's layout around the header's 109 FAT sectors,
// and a workbook beyond them read back by xlrd.
#include "XlsBytes.h"

#include "files/Biff8Writer.h"
#include "files/CompoundFile.h"

#include <QBuffer>
#include <QJsonArray>
#include <QTemporaryDir>

namespace {
QByteArray Le16(quint16 v) { return QByteArray(1, char(v & 0xFF)) + char(v >> 8); }
QByteArray Le32(quint32 v) { return Le16(quint16(v)) + Le16(quint16(v >> 16)); }
QByteArray Rec(quint16 type, const QByteArray& payload) { return Le16(type) + Le16(quint16(payload.size())) + payload; }
QByteArray CellHead(int row, int column, int xf) { return Le16(quint16(row)) + Le16(quint16(column)) + Le16(quint16(xf)); }

// The records of a book as bytes again, from the stream position at on.
QByteArray RecordBytes(const xls::Book& book, quint16 type)
{
    QByteArray bytes;
    for (const xls::Record& r : book.records)
        if (r.type == type)
            bytes += Rec(r.type, r.data);
    return bytes;
}

class Biff8WriterTest : public testing::Test {
protected:
    // Writes book to a file of the test folder and reads it back.
    xls::Book WriteAndRead(const ui::TBiff8Workbook& book, const QString& name = QStringLiteral("t.xls"))
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(book.Write(&file));
        file.close();
        return xls::ReadBook(file.fileName());
    }
    QTemporaryDir dir;
};

TEST_F(Biff8WriterTest, ASmallSheetByteForByte)
{
    ui::TBiff8Workbook book;
    book.Text(0, 0, u"名称");
    book.Text(0, 1, u"x");
    book.Integer(1, 0, -3);
    book.Number(1, 1, 2.5);
    book.Blank(1, 2);
    book.Number(1, 3, 45413, ui::TBiff8Workbook::Style::Date);
    book.Text(2, 1, u"x");   // a string used twice is stored once
    book.SetColumnWidth(0, 6);
    book.SetColumnWidth(3, 12);
    const xls::Book read = WriteAndRead(book);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();

    // The compound document: one FAT sector, the stream padded to 4,096 bytes in sectors 0..7,
    // the FAT in sector 8, the directory in sector 9.
    const QByteArray file = xls::ReadFile(dir.filePath("t.xls"));
    EXPECT_EQ(file.size(), 512 + 10 * 512);
    EXPECT_EQ(xls::U32(file, 44), 1u);    // FAT sectors
    EXPECT_EQ(xls::U32(file, 48), 9u);    // first directory sector
    EXPECT_EQ(xls::U32(file, 60), 0xFFFFFFFEu);   // no mini FAT
    EXPECT_EQ(xls::U32(file, 68), 0xFFFFFFFEu);   // no extra FAT index sectors
    EXPECT_EQ(xls::U32(file, 76), 8u);    // the FAT's sector
    EXPECT_EQ(xls::U32(file, 80), 0xFFFFFFFFu);
    const QByteArray fat = file.mid(512 + 8 * 512, 512);
    EXPECT_EQ(xls::Hex(fat.left(40)), xls::Hex(Le32(1) + Le32(2) + Le32(3) + Le32(4) + Le32(5) + Le32(6) + Le32(7) +
                                               Le32(0xFFFFFFFE) + Le32(0xFFFFFFFD) + Le32(0xFFFFFFFE)));
    EXPECT_EQ(fat.mid(40), QByteArray(512 - 40, char(0xFF)));
    EXPECT_EQ(read.stream.size(), 4096);

    // The globals start as Excel 97's do and hold the date format.
    EXPECT_EQ(xls::Hex(read.records[0].data), xls::Hex(Le16(0x0600) + Le16(5) + Le16(0x0DBB) + Le16(0x07CC) + Le32(0) + Le32(6)));
    EXPECT_EQ(read.formats.value(164), "yyyy-mm-dd");
    EXPECT_EQ(read.formats.value(165), "yyyy-mm-dd hh:mm:ss");
    EXPECT_EQ(read.xfFormats.value(16), 164);
    EXPECT_TRUE(read.Types().contains(0x0042)) << "CODEPAGE";
    EXPECT_EQ(RecordBytes(read, 0x0042), Rec(0x0042, Le16(1200)));

    // The shared strings: three text cells, two strings; 名称 as UTF-16, x compressed.
    EXPECT_EQ(xls::Hex(RecordBytes(read, 0x00FC)),
              xls::Hex(Rec(0x00FC, Le32(3) + Le32(2) + Le16(2) + char(1) + Le16(0x540D) + Le16(0x79F0) + Le16(1) + char(0) + 'x')));
    const qint64 sstAt = read.records[read.Types().indexOf(0x00FC)].at;
    EXPECT_EQ(xls::Hex(RecordBytes(read, 0x00FF)), xls::Hex(Rec(0x00FF, Le16(8) + Le32(quint32(sstAt + 12)) + Le16(12) + Le16(0))));

    // The sheet, record by record.
    const qint64 sheetAt = xls::U32(read.records[read.Types().indexOf(0x0085)].data, 0);
    const QList<quint16> sheet = read.Types(sheetAt);
    const QList<quint16> expected{0x0809, 0x020B, 0x000D, 0x000C, 0x000F, 0x0011, 0x0010, 0x005F, 0x002A, 0x002B, 0x0082,
                                  0x0080, 0x0225, 0x0081, 0x0083, 0x0084, 0x00A1, 0x0055, 0x007D, 0x007D, 0x0200,
                                  0x0208, 0x0208, 0x0208,                          // ROW per row of the block
                                  0x00FD, 0x00FD, 0x027E, 0x0203, 0x0201, 0x027E, 0x00FD,   // the cells
                                  0x00D7, 0x023E, 0x000A};
    EXPECT_EQ(sheet, expected);
    auto bytesAt = [&](int i) {
        const xls::Record& r = read.records[read.records.size() - sheet.size() + i];
        return xls::Hex(Rec(r.type, r.data));
    };
    EXPECT_EQ(bytesAt(18), xls::Hex(Rec(0x007D, Le16(0) + Le16(0) + Le16(6 * 256) + Le16(15) + Le16(0) + Le16(0))));
    EXPECT_EQ(bytesAt(20), xls::Hex(Rec(0x0200, Le32(0) + Le32(3) + Le16(0) + Le16(4) + Le16(0))));
    EXPECT_EQ(bytesAt(22), xls::Hex(Rec(0x0208, Le16(1) + Le16(0) + Le16(4) + Le16(0x00FF) + Le32(0) + Le16(0x0100) + Le16(15))));
    EXPECT_EQ(bytesAt(24), xls::Hex(Rec(0x00FD, CellHead(0, 0, 15) + Le32(0))));
    EXPECT_EQ(bytesAt(25), xls::Hex(Rec(0x00FD, CellHead(0, 1, 15) + Le32(1))));
    EXPECT_EQ(bytesAt(26), xls::Hex(Rec(0x027E, CellHead(1, 0, 15) + Le32(quint32(-3 * 4 + 2)))));
    EXPECT_EQ(bytesAt(27), xls::Hex(Rec(0x0203, CellHead(1, 1, 15) + QByteArray::fromHex("0000000000000440"))));
    EXPECT_EQ(bytesAt(28), xls::Hex(Rec(0x0201, CellHead(1, 2, 15))));
    EXPECT_EQ(bytesAt(29), xls::Hex(Rec(0x027E, CellHead(1, 3, 16) + Le32(45413 * 4 + 2))));
    EXPECT_EQ(bytesAt(30), xls::Hex(Rec(0x00FD, CellHead(2, 1, 15) + Le32(1))));
    // DBCELL: back to the first ROW; the first row's cells after the other two ROWs; then each
    // row's cells after the previous row's (2 LABELSST = 28 bytes, then RK+NUMBER+BLANK+RK = 56).
    EXPECT_EQ(bytesAt(31), xls::Hex(Rec(0x00D7, Le32(3 * 20 + 14 + 14 + 14 + 18 + 10 + 14 + 14) + Le16(40) + Le16(28) + Le16(56))));
    // INDEX: rows 0..2, DEFCOLWIDTH's and the DBCELL's stream positions.
    const qint64 dbcellAt = read.records[read.records.size() - 3].at;
    const qint64 defColWidthAt = read.records[read.records.size() - sheet.size() + 17].at;
    EXPECT_EQ(bytesAt(1), xls::Hex(Rec(0x020B, Le32(0) + Le32(0) + Le32(3) + Le32(quint32(defColWidthAt)) + Le32(quint32(dbcellAt)))));

    // And the values as a reader sees them.
    EXPECT_EQ(read.At(0, 0).value.toString(), "名称");
    EXPECT_EQ(read.At(2, 1).value.toString(), "x");
    EXPECT_EQ(read.At(1, 0).value.toLongLong(), -3);
    EXPECT_EQ(read.At(1, 1).value.toDouble(), 2.5);
    EXPECT_EQ(read.FormatOf(1, 3), "yyyy-mm-dd");
    EXPECT_EQ(read.stringRefs, 3u);
}

// Strings that do not fit the SST record go on in CONTINUE records: a string's count and flags are
// never cut from it, and the characters that go on start with a flags byte of their own.
TEST_F(Biff8WriterTest, SharedStringsCrossRecordBoundaries)
{
    // The SST record holds 8,224 bytes: 8 of counts, then each string's 3 header bytes and text.
    const QString fill(8224 - 8 - 3 - 2, QLatin1Char('a'));   // leaves 2 bytes: too few for a header and a character
    const QString wide = QString(5000, QChar(u'中'));           // 10,000 bytes: crosses into a CONTINUE
    QString pairs;
    for (int i = 0; i < 4200; ++i)
        pairs += QString::fromUtf8("😀");                       // surrogate pairs across a boundary
    const QString arabicAndLatin = QStringLiteral("مرحبا") + QString(9000, QLatin1Char('b'));
    const QStringList texts{fill, "bc", wide, pairs, arabicAndLatin, QString(), "é"};

    ui::TBiff8Workbook book;
    for (int i = 0; i < texts.size(); ++i)
        book.Text(i, 0, texts[i]);
    const xls::Book read = WriteAndRead(book);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    ASSERT_EQ(read.strings.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_TRUE(read.strings[i] == texts[i]) << "string " << i << " of " << texts[i].size() << " units";

    QList<QByteArray> records;
    for (const xls::Record& r : read.records)
        if (r.type == 0x00FC || (r.type == 0x003C && !records.isEmpty()))
            records << r.data;
        else if (!records.isEmpty() && r.type != 0x003C)
            break;
    ASSERT_GE(records.size(), 4);
    EXPECT_EQ(records[0].size(), 8224 - 2);   // "bc" did not start in the 2 bytes left
    EXPECT_EQ(xls::Hex(records[1].left(5)), xls::Hex(Le16(2) + char(0) + "bc")) << "the next string starts the CONTINUE";
    // 中 goes on in the next record after a flags byte saying UTF-16.
    EXPECT_EQ(records[1].size(), 8224);
    EXPECT_EQ(quint8(records[2][0]), 1);
    for (const QByteArray& r : records)
        EXPECT_LE(r.size(), 8224);
    // A pair is never cut: every CONTINUE that goes on with UTF-16 starts on a whole character.
    for (int i = 1; i < records.size(); ++i) {
        if (quint8(records[i][0]) == 1) {
            EXPECT_FALSE(QChar(char16_t(xls::U16(records[i], 1))).isLowSurrogate()) << "record " << i;
        }
    }

    // The same texts cut to what a cell holds: 32,767 units, a pair at the end kept whole.
    const QString longText = QString(32766, QLatin1Char('z')) + QString::fromUtf8("𠀀");
    ui::TBiff8Workbook cut;
    cut.Text(0, 0, longText);
    cut.Text(1, 0, QString(40000, QLatin1Char('y')));
    const xls::Book cutRead = WriteAndRead(cut, "cut.xls");
    ASSERT_TRUE(cutRead.ok()) << cutRead.error.toStdString();
    EXPECT_EQ(cutRead.At(0, 0).value.toString(), longText.left(32766));
    EXPECT_EQ(cutRead.At(1, 0).value.toString().size(), 32767);
}

TEST(CompoundFileTest, TheFatGrowsIndexSectorsBeyondTheHeadersSlots)
{
    struct Case {
        qint64 stream;
        quint32 streamSectors, fat, index;
    } cases[] = {
        {100, 8, 1, 0},                          // padded to 4,096 bytes
        {4096, 8, 1, 0},
        {126 * 512, 126, 1, 0},                  // 126 + FAT + directory = 128 entries
        {127 * 512, 127, 2, 0},
        {13800 * 512, 13800, 109, 0},            // all FAT sectors in the header
        {13900 * 512, 13900, 110, 1},            // one more, listed in an index sector
        {(109 + 127) * 128 * 512, (109 + 127) * 128, 238, 2},
    };
    for (const Case& c : cases) {
        const ui::cfb::TLayout layout = ui::cfb::Layout(c.stream);
        EXPECT_EQ(layout.streamSectors, c.streamSectors) << c.stream;
        EXPECT_EQ(layout.fatSectors, c.fat) << c.stream;
        EXPECT_EQ(layout.indexSectors, c.index) << c.stream;
        EXPECT_GE(layout.fatSectors * 128, layout.totalSectors) << c.stream;
    }
}

// 65,536 rows of eight numbers: about 9.5 MB, beyond what the header's FAT sectors describe.
TEST_F(Biff8WriterTest, AWorkbookBeyondTheHeadersFatSlotsReadsBackInXlrd)
{
    ui::TBiff8Workbook book;
    for (int c = 0; c < 8; ++c)
        book.Text(0, c, QStringLiteral("列%1").arg(c));
    for (int r = 1; r < ui::Biff8MaxRows; ++r)
        for (int c = 0; c < 8; ++c)
            book.Number(r, c, r + c / 8.0);
    const xls::Book read = WriteAndRead(book, "big.xls");
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_GT(read.fatSectors, 109u);
    EXPECT_GE(read.indexSectors, 1u);
    EXPECT_EQ(read.Rows(), 65536);
    EXPECT_EQ(read.At(65535, 7).value.toDouble(), 65535 + 7 / 8.0);

    const QJsonObject xlrd = xls::Xlrd(dir.filePath("big.xls"));
    EXPECT_EQ(xlrd["nrows"].toInt(), 65536);
    const QJsonArray last = xlrd["rows"].toArray().last().toArray();
    ASSERT_EQ(last.size(), 8);
    EXPECT_EQ(last[7].toArray()[1].toDouble(), 65535 + 7 / 8.0);
    EXPECT_EQ(xlrd["rows"].toArray().first().toArray()[3].toArray()[1].toString(), "列3");
}
}
