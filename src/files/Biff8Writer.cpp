/*
 * Collects one worksheet's cells in memory and turns them into a BIFF8 workbook stream, which is
 * then written into a compound document. The Text, Number, Integer and Blank calls append finished
 * cell records to one buffer and keep a span for each row. Text goes into a growing SST buffer
 * that is split into CONTINUE records as it fills. Stream() builds the globals twice, because the
 * BOUNDSHEET record needs the sheet's byte offset, and that offset depends on the globals' own
 * size. It then lays out the sheet in blocks of 32 rows and fills the INDEX record last, with the
 * DBCELL offsets.
 */
#include "files/Biff8Writer.h"

#include "files/CompoundFile.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Record type codes, each used as the first 16 bits of a record header.
enum : quint16 {
    RecBof = 0x0809,
    RecEof = 0x000A,
    RecInterfaceHdr = 0x00E1,
    RecMms = 0x00C1,
    RecInterfaceEnd = 0x00E2,
    RecWriteAccess = 0x005C,
    RecCodePage = 0x0042,
    RecDsf = 0x0161,
    RecTabId = 0x013D,
    RecFnGroupCount = 0x009C,
    RecWindowProtect = 0x0019,
    RecProtect = 0x0012,
    RecPassword = 0x0013,
    RecProt4Rev = 0x01AF,
    RecProt4RevPass = 0x01BC,
    RecWindow1 = 0x003D,
    RecBackup = 0x0040,
    RecHideObj = 0x008D,
    RecDate1904 = 0x0022,
    RecPrecision = 0x000E,
    RecRefreshAll = 0x01B7,
    RecBookBool = 0x00DA,
    RecFont = 0x0031,
    RecFormat = 0x041E,
    RecXf = 0x00E0,
    RecStyle = 0x0293,
    RecUsesElfs = 0x0160,
    RecBoundSheet = 0x0085,
    RecCountry = 0x008C,
    RecSst = 0x00FC,
    RecContinue = 0x003C,
    RecExtSst = 0x00FF,
    RecIndex = 0x020B,
    RecCalcMode = 0x000D,
    RecCalcCount = 0x000C,
    RecRefMode = 0x000F,
    RecIteration = 0x0011,
    RecDelta = 0x0010,
    RecSaveRecalc = 0x005F,
    RecPrintHeaders = 0x002A,
    RecPrintGridlines = 0x002B,
    RecGridSet = 0x0082,
    RecGuts = 0x0080,
    RecDefaultRowHeight = 0x0225,
    RecWsBool = 0x0081,
    RecHCenter = 0x0083,
    RecVCenter = 0x0084,
    RecSetup = 0x00A1,
    RecDefColWidth = 0x0055,
    RecColInfo = 0x007D,
    RecDimensions = 0x0200,
    RecRow = 0x0208,
    RecDbCell = 0x00D7,
    RecLabelSst = 0x00FD,
    RecNumber = 0x0203,
    RecRk = 0x027E,
    RecBlank = 0x0201,
    RecWindow2 = 0x023E,
};

constexpr int MaxPayload = 8224;   // record data beyond this goes into CONTINUE records
constexpr int RowBlock = 32;       // rows described by one DBCELL
// A ROW record: a 4-byte header and a 16-byte payload of eight 16-bit fields.
constexpr int RowRecordSize = 4 + 16;
// XF indices given by the order in which globalsHead writes its XF records: 15 style XFs (0 to
// 14), then general, date and date-time.
constexpr quint16 GeneralXf = 15, DateXf = 16, DateTimeXf = 17;
// Custom format numbers, referenced both by their FORMAT records and by the date XFs.
constexpr quint16 DateFormat = 164, DateTimeFormat = 165;
// RK integers are 30-bit signed values, so only values strictly inside ±2^29 are stored this way.
constexpr qint64 RkLimit = qint64(1) << 29;

// Little-endian record bytes.
class Bytes {
public:
    // The bytes written so far; every method appends and returns *this so that calls can be
    // chained.
    QByteArray data;
    Bytes& u8(quint8 v)
    {
        data.append(char(v));
        return *this;
    }
    Bytes& u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        data.append(b, 2);
        return *this;
    }
    Bytes& u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        data.append(b, 4);
        return *this;
    }
    // The double's bit pattern is copied unchanged and stored little-endian, as IEEE 754 in 8
    // bytes.
    Bytes& f64(double v)
    {
        quint64 raw;
        std::memcpy(&raw, &v, 8);
        char b[8];
        qToLittleEndian(raw, b);
        data.append(b, 8);
        return *this;
    }
    Bytes& raw(const QByteArray& bytes)
    {
        data.append(bytes);
        return *this;
    }
    // A record: type, payload length, payload.
    Bytes& record(quint16 type, const QByteArray& payload)
    {
        // The length field is the payload size cut to 16 bits.
        u16(type).u16(quint16(payload.size()));
        data.append(payload);
        return *this;
    }
};

// A payload made only of 16-bit little-endian values in the given order.
QByteArray payload(std::initializer_list<quint16> values)
{
    Bytes b;
    for (quint16 v : values)
        b.u16(v);
    return b.data;
}

// True when every UTF-16 unit fits in one byte; any surrogate is above 0xFF, so text outside the
// basic plane is always stored as UTF-16.
bool compressible(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// Characters of a text in its stored form, compressed (one byte each) or UTF-16.
void appendCharacters(QByteArray& out, QStringView text, bool compressed)
{
    // The buffer is grown once, then filled through a pointer: one byte per character when
    // compressed, two little-endian bytes otherwise.
    const qsizetype at = out.size();
    if (compressed) {
        out.resize(at + text.size());
        char* p = out.data() + at;
        for (const QChar c : text)
            *p++ = char(c.unicode());
    } else {
        out.resize(at + 2 * text.size());
        char* p = out.data() + at;
        for (const QChar c : text) {
            qToLittleEndian(c.unicode(), p);
            p += 2;
        }
    }
}

// A text with an 8-bit (short) or 16-bit length: count, flags, characters.
QByteArray unicodeString(QStringView text, bool shortLength)
{
    // The count is in UTF-16 units, not characters; the flags byte is 0 for the compressed form
    // and 1 for UTF-16.
    Bytes b;
    const bool compressed = compressible(text);
    if (shortLength)
        b.u8(quint8(text.size()));
    else
        b.u16(quint16(text.size()));
    b.u8(compressed ? 0 : 1);
    appendCharacters(b.data, text, compressed);
    return b.data;
}

// Texts longer than the cell limit are cut. If the cut would leave a high surrogate last, it moves
// back one unit: with 32768 units and a high surrogate at index 32766, 32766 units are kept.
QStringView cellText(QStringView text)
{
    if (text.size() <= ui::Biff8MaxTextLength)
        return text;
    qsizetype end = ui::Biff8MaxTextLength;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

// XF: font, format, type and parent, alignment (bottom), used attributes, no borders, default colours.
QByteArray xf(quint16 format, bool style, quint8 used)
{
    Bytes b;
    // Style XFs and cell XFs differ only in the third field and in the used-attributes byte passed
    // in.
    b.u16(0).u16(format).u16(style ? 0xFFF5 : 0x0001).u8(0x20).u8(0).u8(0).u8(used);
    b.u32(0).u32(0).u16(0x20C0);
    return b.data;
}

// The size of the result does not depend on sheetPosition, which fills only a fixed 32-bit field
// of BOUNDSHEET; Stream() relies on this to build the globals once with 0 to measure them.
QByteArray globalsHead(const QString& sheetName, quint32 sheetPosition)
{
    Bytes g;
    // BOF version 0x0600 marks BIFF8; type 0x0005 marks the workbook globals, while the sheet's
    // BOF uses 0x0010.
    g.record(RecBof, Bytes().u16(0x0600).u16(0x0005).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x06).data);
    g.record(RecInterfaceHdr, payload({1200}));
    g.record(RecMms, payload({0}));
    g.record(RecInterfaceEnd, {});
    QByteArray user = unicodeString(u"Pemrox", false);
    // The user name is padded with spaces to the fixed 112-byte WRITEACCESS payload.
    user.append(QByteArray(112 - user.size(), ' '));
    g.record(RecWriteAccess, user);
    // Text in UTF-16, one sheet, no protection; one window; the 1900 date system.
    for (const auto& [type, value] : {std::pair<quint16, quint16>{RecCodePage, 1200}, {RecDsf, 0}, {RecTabId, 1},
                                      {RecFnGroupCount, 14}, {RecWindowProtect, 0}, {RecProtect, 0}, {RecPassword, 0},
                                      {RecProt4Rev, 0}, {RecProt4RevPass, 0}})
        g.record(type, payload({value}));
    g.record(RecWindow1, payload({0x01E0, 0x005A, 0x3FCF, 0x2A4E, 0x0038, 0, 0, 1, 0x0258}));
    for (const auto& [type, value] : {std::pair<quint16, quint16>{RecBackup, 0}, {RecHideObj, 0}, {RecDate1904, 0},
                                      {RecPrecision, 1}, {RecRefreshAll, 0}, {RecBookBool, 0}})
        g.record(type, payload({value}));
    // Five fonts (index 4 is never used, so the fifth is index 5): 11-point SimSun, GB2312.
    const QByteArray font = Bytes().u16(220).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(134).u8(0).raw(
                                unicodeString(u"宋体", true)).data;
    // The same FONT record five times; cells reference only font 0.
    for (int i = 0; i < 5; ++i)
        g.record(RecFont, font);
    // The built-in currency and accounting formats Excel writes in every workbook, then the date
    // formats of the date cells.
    const std::pair<quint16, const char16_t*> formats[] = {
        {5, u"\"¥\"#,##0;\"¥\"\\-#,##0"},
        {6, u"\"¥\"#,##0;[Red]\"¥\"\\-#,##0"},
        {7, u"\"¥\"#,##0.00;\"¥\"\\-#,##0.00"},
        {8, u"\"¥\"#,##0.00;[Red]\"¥\"\\-#,##0.00"},
        {42, u"_ \"¥\"* #,##0_ ;_ \"¥\"* \\-#,##0_ ;_ \"¥\"* \"-\"_ ;_ @_ "},
        {41, u"_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ "},
        {44, u"_ \"¥\"* #,##0.00_ ;_ \"¥\"* \\-#,##0.00_ ;_ \"¥\"* \"-\"??_ ;_ @_ "},
        {43, u"_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"??_ ;_ @_ "},
        {DateFormat, u"yyyy-mm-dd"},
        {DateTimeFormat, u"yyyy-mm-dd hh:mm:ss"},
    };
    // Each FORMAT record holds its number and then the format text with a 16-bit length.
    for (const auto& [index, text] : formats)
        g.record(RecFormat, Bytes().u16(index).raw(unicodeString(QStringView(text), false)).data);
    // Fifteen style XFs (0: Normal), then the cells' XFs: general (15), date (16), date-time (17).
    g.record(RecXf, xf(0, true, 0x00));
    for (int i = 1; i < 15; ++i)
        g.record(RecXf, xf(0, true, 0xF4));
    // These three must stay in this order after the fifteen style XFs, because GeneralXf, DateXf
    // and DateTimeXf are their positions.
    g.record(RecXf, xf(0, false, 0x00));
    g.record(RecXf, xf(DateFormat, false, 0x04));
    g.record(RecXf, xf(DateTimeFormat, false, 0x04));
    g.record(RecStyle, Bytes().u16(0x8000).u8(0).u8(0xFF).data);   // built-in Normal on XF 0
    g.record(RecUsesElfs, payload({0}));
    // The sheet's offset in the workbook stream, hidden/visible and type bytes (0, 0: visible
    // worksheet), then its name with an 8-bit length.
    g.record(RecBoundSheet, Bytes().u32(sheetPosition).u8(0).u8(0).raw(unicodeString(sheetName, true)).data);
    g.record(RecCountry, payload({86, 86}));
    return g.data;
}
}

namespace ui {

// Sheet names are cut to 31 units, which also keeps the 8-bit length in BOUNDSHEET in range.
TBiff8Workbook::TBiff8Workbook(const QString& sheetName) : sheetName(sheetName.left(31))
{
    // The SST record's header; its length and counts are filled in by Stream().
    strings = Bytes().u16(RecSst).u16(0).u32(0).u32(0).data;
}

// Applies the same cut as Text() but writes the whole string without splitting, for callers that
// need the stored size of a text.
QByteArray TBiff8Workbook::StringBytes(QStringView text) { return unicodeString(cellText(text), false); }

// Appends one cell record and returns a pointer to the payload bytes after row, column and XF,
// which the caller fills. The pointer stays valid only until the next append to cells.
char* TBiff8Workbook::Cell(quint16 type, int size, int row, int column, quint16 format)
{
    // A new RowSpan is started whenever the row differs from the last one. This relies on rows
    // arriving in ascending order: a repeated earlier row would get a second span.
    if (rows.empty() || rows.back().row != row)
        rows.push_back({quint16(row), quint16(column), quint16(column + 1), cells.size()});
    else
        rows.back().lastColumn = quint16(column + 1);
    // Record layout: type, payload size, then row, column and XF index. size counts the whole
    // payload, so LABELSST's 10 bytes are these 6 plus a 4-byte string index.
    const qsizetype at = cells.size();
    cells.resize(at + 4 + size);
    char* p = cells.data() + at;
    qToLittleEndian(type, p);
    qToLittleEndian(quint16(size), p + 2);
    qToLittleEndian(quint16(row), p + 4);
    qToLittleEndian(quint16(column), p + 6);
    qToLittleEndian(format, p + 8);
    return p + 10;
}

// Closes the SST or CONTINUE record being filled by writing its payload length (everything after
// its 4-byte header), then opens a CONTINUE record with a length still 0.
void TBiff8Workbook::StartContinue()
{
    qToLittleEndian(quint16(strings.size() - recordStart - 4), strings.data() + recordStart + 2);
    recordStart = strings.size();
    strings.append(Bytes().u16(RecContinue).u16(0).data);
}

// Appends a new shared string, starting a CONTINUE record where the current one is full: the
// count and flags are never split from the first character; characters that go on in the next
// record follow a flags byte of their own there.
void TBiff8Workbook::AppendString(QStringView text)
{
    const bool compressed = compressible(text);
    const int unit = compressed ? 1 : 2;
    // Bytes still free in the current record, measured against the 8224-byte payload limit.
    auto room = [this] { return MaxPayload - int(strings.size() - recordStart - 4); };
    // A string header (16-bit count and flags) needs 3 bytes plus at least one character, so the
    // header never ends a record alone.
    if (room() < 3 + (text.isEmpty() ? 0 : unit))
        StartContinue();
    // Every 8th string records its absolute offset in strings and its offset from the current
    // record's header, for EXTSST.
    if (stringIndex.size() % 8 == 0)
        bucketStarts.emplace_back(quint32(strings.size()), quint16(strings.size() - recordStart));
    strings.append(Bytes().u16(quint16(text.size())).u8(compressed ? 0 : 1).data);
    while (!text.isEmpty()) {
        // Splits at the record boundary. For UTF-16, an odd room rounds down: with 5 bytes free
        // and 4 characters, 2 go here and 2 go into the CONTINUE record.
        qsizetype fits = std::min<qsizetype>(text.size(), room() / unit);
        // A character outside the basic plane stays in one record.
        if (fits < text.size() && fits > 0 && text.at(fits - 1).isHighSurrogate())
            --fits;
        appendCharacters(strings, text.left(fits), compressed);
        text = text.mid(fits);
        // The continued part starts with its own flags byte, so the next pass has one byte less
        // room.
        if (!text.isEmpty()) {
            StartContinue();
            strings.append(char(compressed ? 0 : 1));
        }
    }
}

// Returns the string's index in the SST, which is its order of first appearance; repeats reuse the
// index without appending again.
quint32 TBiff8Workbook::SharedString(QStringView text)
{
    // Counted for every call, including repeats: this is the SST's total-references count, while
    // stringIndex.size() is the unique count.
    ++textCells;
    const QString key = text.toString();
    const auto found = stringIndex.constFind(key);
    if (found != stringIndex.constEnd())
        return *found;
    const quint32 index = quint32(stringIndex.size());
    AppendString(text);
    stringIndex.insert(key, index);
    return index;
}

void TBiff8Workbook::Text(int row, int column, QStringView text)
{
    // The cut text is also the dedup key, so two long texts that agree up to the limit share one
    // SST entry.
    const quint32 index = SharedString(cellText(text));
    qToLittleEndian(index, Cell(RecLabelSst, 10, row, column, GeneralXf));
}

void TBiff8Workbook::Number(int row, int column, double value, Style style)
{
    const quint16 format = style == Style::Date ? DateXf : style == Style::DateTime ? DateTimeXf : GeneralXf;
    // Whole numbers that fit go as the shorter RK record, as Excel writes them.
    if (std::isfinite(value) && value == std::floor(value) && value > -double(RkLimit) && value < double(RkLimit) &&
        !(value == 0 && std::signbit(value))) {
        // RK integer encoding: the value shifted left by 2, with bit 1 set to mark an integer and
        // bit 0 clear to mean no division by 100. For example, 5 is stored as 22.
        qToLittleEndian(quint32(qint32(value) * 4 + 2), Cell(RecRk, 10, row, column, format));
        return;
    }
    // All other values, including fractions, out-of-range values and non-finite values, are stored
    // as an 8-byte double in a NUMBER record.
    char* p = Cell(RecNumber, 14, row, column, format);
    quint64 raw;
    std::memcpy(&raw, &value, 8);
    qToLittleEndian(raw, p);
}

void TBiff8Workbook::Integer(int row, int column, qint64 value)
{
    // Values at or beyond ±2^29 go through Number(), which stores them as NUMBER because they are
    // outside the RK range there too.
    if (value <= -RkLimit || value >= RkLimit) {
        Number(row, column, double(value));
        return;
    }
    qToLittleEndian(quint32(qint32(value) * 4 + 2), Cell(RecRk, 10, row, column, GeneralXf));
}

void TBiff8Workbook::Blank(int row, int column) { Cell(RecBlank, 6, row, column, GeneralXf); }

void TBiff8Workbook::SetColumnWidth(int column, double characters)
{
    // Widths are in 1/256 of a character and are clamped to 0..255 characters: 10.5 characters
    // becomes 2688.
    const int width = int(std::lround(std::clamp(characters, 0.0, 255.0) * 256));
    widths.append({column, quint16(width)});
}

// The result's parts point into cells through QByteArray::fromRawData, so any later cell call can
// move that memory under them.
QList<QByteArray> TBiff8Workbook::Stream() const
{
    // The shared strings: counts and the last record's length filled in.
    QByteArray sst = strings;
    // The stored buffer is left unchanged: the last record's length and the two counts are patched
    // into a copy, so Stream() can be called again.
    qToLittleEndian(quint16(sst.size() - recordStart - 4), sst.data() + recordStart + 2);
    // Offsets 4 and 8 are the two 32-bit counts after the SST record header.
    qToLittleEndian(textCells, sst.data() + 4 + 0);
    qToLittleEndian(quint32(stringIndex.size()), sst.data() + 4 + 4);

    // EXTSST: where every dsst-th string starts, at most 128 buckets.
    const quint32 unique = quint32(stringIndex.size());
    // Strings per EXTSST bucket: ceil(unique / 128) rounded up to a multiple of 8, at least 8. For
    // 2000 unique strings this gives 16, so step is 2 and about 125 buckets are written.
    const quint32 perBucket = std::max<quint32>(8, (unique + 127) / 128 + 7) / 8 * 8;
    // bucketStarts holds every 8th string, so taking every step-th entry gives one bucket per
    // perBucket strings.
    const quint32 step = perBucket / 8;

    // The first build only measures the globals' size, to place the SST and the sheet; the second
    // build carries the real sheet offset.
    const QByteArray head0 = globalsHead(sheetName, 0);
    const qint64 sstAt = head0.size();
    Bytes ext;
    ext.u16(quint16(perBucket));
    for (size_t i = 0; i < bucketStarts.size(); i += step)
        ext.u32(quint32(sstAt + bucketStarts[i].first)).u16(bucketStarts[i].second).u16(0);
    const QByteArray globalsTail = Bytes().record(RecExtSst, ext.data).record(RecEof, {}).data;
    // The sheet's BOF follows the globals head, the SST with its CONTINUE records, EXTSST and EOF.
    const qint64 sheetAt = sstAt + sst.size() + globalsTail.size();
    const QByteArray head = globalsHead(sheetName, quint32(sheetAt));

    // The sheet: settings, widths and dimensions; the INDEX record points at DEFCOLWIDTH and at
    // every DBCELL, so its size is known first and its contents filled in last.
    int blocks = 0;
    // Counts the distinct row / 32 groups among the rows that have cells; rows with no cells are
    // not part of any block.
    for (size_t r = 0; r < rows.size(); ++r)
        blocks += r == 0 || rows[r].row / RowBlock != rows[r - 1].row / RowBlock;
    Bytes settings;
    // Automatic calculation, A1 references, grid lines on screen only, standard row height.
    for (const auto& [type, value] : {std::pair<quint16, QByteArray>{RecCalcMode, payload({1})}, {RecCalcCount, payload({100})},
                                      {RecRefMode, payload({1})}, {RecIteration, payload({0})},
                                      {RecDelta, Bytes().f64(0.001).data}, {RecSaveRecalc, payload({1})},
                                      {RecPrintHeaders, payload({0})}, {RecPrintGridlines, payload({0})},
                                      {RecGridSet, payload({1})}, {RecGuts, payload({0, 0, 0, 0})},
                                      {RecDefaultRowHeight, payload({0, 0x00FF})}, {RecWsBool, payload({0x04C1})},
                                      {RecHCenter, payload({0})}, {RecVCenter, payload({0})}})
        settings.record(type, value);
    settings.record(RecSetup, Bytes().u16(9).u16(100).u16(1).u16(1).u16(1).u16(0x0006).u16(0).u16(0).f64(0.5).f64(0.5).u16(1).data);
    const QByteArray bof = Bytes().record(RecBof, Bytes().u16(0x0600).u16(0x0010).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x06).data).data;
    // INDEX size: 4-byte header, 16 bytes of fixed fields, and 4 bytes for each DBCELL offset.
    const qint64 indexSize = 4 + 16 + 4 * blocks;
    // DEFCOLWIDTH comes right after the sheet's BOF, INDEX and settings, which is why INDEX must
    // be sized before its contents are known.
    const qint64 defColWidthAt = sheetAt + bof.size() + indexSize + settings.data.size();
    Bytes columns;
    columns.record(RecDefColWidth, payload({8}));
    for (const auto& [column, width] : widths)
        columns.record(RecColInfo, payload({quint16(column), quint16(column), width, GeneralXf, 0, 0}));
    quint16 firstColumn = 0, lastColumn = 0;
    for (const RowSpan& span : rows) {
        // The first span seeds the minimum; later spans can only lower it. With no rows, both
        // columns stay 0.
        firstColumn = &span == &rows.front() ? span.firstColumn : std::min(firstColumn, span.firstColumn);
        lastColumn = std::max(lastColumn, span.lastColumn);
    }
    const quint32 firstRow = rows.empty() ? 0 : rows.front().row;
    // DIMENSIONS and INDEX both take the row after the last one, matching lastColumn's
    // one-past-the-end form.
    const quint32 endRow = rows.empty() ? 0 : rows.back().row + 1u;
    columns.record(RecDimensions, Bytes().u32(firstRow).u32(endRow).u16(firstColumn).u16(lastColumn).u16(0).data);

    // Slot 4 is a placeholder for INDEX, which is replaced once every DBCELL offset is known.
    QList<QByteArray> parts{head, sst, globalsTail, bof, QByteArray(), settings.data, columns.data};
    // Stream offset of the first ROW record, right after the column records.
    qint64 at = defColWidthAt + columns.data.size();
    Bytes index;
    // A reserved 32-bit zero, the row range, and where DEFCOLWIDTH sits; one DBCELL offset per
    // block follows.
    index.u32(0).u32(firstRow).u32(endRow).u32(quint32(defColWidthAt));
    for (size_t first = 0; first < rows.size();) {
        size_t end = first;
        // A block is a run of consecutive spans whose rows share the same row / 32.
        while (end < rows.size() && rows[end].row / RowBlock == rows[first].row / RowBlock)
            ++end;
        Bytes rowRecords;
        for (size_t r = first; r < end; ++r)
            rowRecords.record(RecRow, payload({rows[r].row, rows[r].firstColumn, rows[r].lastColumn, 0x00FF, 0, 0, 0x0100, GeneralXf}));
        const qsizetype cellsFrom = rows[first].start;
        const qsizetype cellsTo = end < rows.size() ? rows[end].start : cells.size();
        Bytes dbcell;
        // The distance back from this DBCELL to the block's first ROW record: all its ROW records
        // plus all its cell records.
        dbcell.u32(quint32(rowRecords.data.size() + (cellsTo - cellsFrom)));
        // The first offset skips the ROW records after the first one: 3 rows give 40. Each later
        // offset is the byte length of the previous row's cell records.
        dbcell.u16(quint16((end - first - 1) * RowRecordSize));
        for (size_t r = first + 1; r < end; ++r)
            dbcell.u16(quint16(rows[r].start - rows[r - 1].start));
        at += rowRecords.data.size() + (cellsTo - cellsFrom);
        // at now points at this block's DBCELL, which is the offset INDEX records for the block.
        index.u32(quint32(at));
        parts << rowRecords.data << QByteArray::fromRawData(cells.constData() + cellsFrom, cellsTo - cellsFrom)
              << Bytes().record(RecDbCell, dbcell.data).data;
        at += 4 + dbcell.data.size();
        first = end;
    }
    parts[4] = Bytes().record(RecIndex, index.data).data;
    parts << Bytes().record(RecWindow2, Bytes().u16(0x06B6).u16(0).u16(0).u16(64).u16(0).u16(0).u16(0).u32(0).data).record(RecEof, {}).data;
    return parts;
}

// The whole workbook stream goes into one compound-document stream named Workbook; the result is
// false when the device refuses a write.
bool TBiff8Workbook::Write(QIODevice* device) const { return cfb::Write(device, QStringLiteral("Workbook"), Stream()); }
}
