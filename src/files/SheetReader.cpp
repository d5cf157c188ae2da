#include "files/SheetReader.h"

#include "files/Gbk.h"
#include "files/Texts.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <unicode/ucsdet.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace ui {

// --- shaping rows into a table -----------------------------------------------------------------------

namespace {
struct TRawRow {
    int line = 0;
    QStringList cells;
    QString fault;
};

// A control character other than tab and line breaks: none belongs in a stored text (a NUL ends a
// text in C, the others nothing shows), so the rows hold, show and store the text without them.
bool controlCharacter(char16_t u) { return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || (u >= 0x7F && u <= 0x9F); }

void dropControls(QStringList& cells)
{
    for (QString& cell : cells)
        if (std::any_of(cell.cbegin(), cell.cend(), [](QChar c) { return controlCharacter(c.unicode()); }))
            cell.removeIf([](QChar c) { return controlCharacter(c.unicode()); });
}

bool allEmpty(const QStringList& cells)
{
    for (const QString& cell : cells)
        if (!cell.trimmed().isEmpty())
            return false;
    return true;
}

// The first row with any content gives the titles; every later row is fitted to them as it comes,
// so that a large file is never held twice. A CSV row must have as many fields as there are titles;
// an .xlsx row simply leaves out empty cells.
class TSheetBuilder {
public:
    explicit TSheetBuilder(bool fieldsCounted) : fieldsCounted(fieldsCounted) {}

    // The number of titles; -1 until the title row has come.
    qsizetype Width() const { return width; }

    void Add(TRawRow&& row)
    {
        dropControls(row.cells);
        if (width < 0) {
            if (row.fault.isEmpty() && allEmpty(row.cells))
                return;
            sheet.titles = row.cells;
            while (!sheet.titles.isEmpty() && sheet.titles.last().trimmed().isEmpty())
                sheet.titles.removeLast();
            width = sheet.titles.size();
            fieldsWritten = row.cells.size();
            return;
        }
        if (row.fault.isEmpty() && allEmpty(row.cells))
            return;
        TSheetRow out;
        out.line = row.line;
        out.fault = row.fault;
        if (out.fault.isEmpty() && fieldsCounted && row.cells.size() < width)
            out.fault = QStringLiteral("只有%1列，标题有%2列").arg(row.cells.size()).arg(fieldsWritten);
        for (qsizetype c = width; out.fault.isEmpty() && c < row.cells.size(); ++c)
            if (!row.cells[c].trimmed().isEmpty())
                out.fault = QStringLiteral("第%1列有内容，但没有标题").arg(c + 1);
        out.cells = std::move(row.cells);
        out.cells.resize(width);
        sheet.rows.append(out);
    }

    TSheet Finish()
    {
        if (width < 0)
            sheet.error = QStringLiteral("文件中没有内容。");
        return std::move(sheet);
    }

private:
    const bool fieldsCounted;
    TSheet sheet;
    qsizetype width = -1;
    qsizetype fieldsWritten = 0;
};

// Blocks of this size hold the rows' records; a larger record gets a block of its own.
constexpr qsizetype RowBlockSize = qsizetype(4) << 20;

void appendVarint(QByteArray& out, quint64 n)
{
    while (n >= 0x80) {
        out.append(char(0x80 | (n & 0x7F)));
        n >>= 7;
    }
    out.append(char(n));
}

quint64 readVarint(const char*& p)
{
    quint64 n = 0;
    int shift = 0;
    for (;;) {
        const auto byte = quint8(*p++);
        n |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return n;
        shift += 7;
    }
}
}

// --- the rows' store ---------------------------------------------------------------------------------

void TSheetRows::append(const TSheetRow& row)
{
    QByteArray record;
    appendVarint(record, quint64(row.cells.size()));
    for (const QString& cell : row.cells) {
        const QByteArray text = cell.toUtf8();
        appendVarint(record, quint64(text.size()));
        record.append(text);
    }
    if (blocks.empty() || blocks.back().size() + record.size() > RowBlockSize) {
        blocks.emplace_back();
        blocks.back().reserve(std::max(RowBlockSize, record.size()));
    }
    QByteArray& block = blocks.back();
    where.push_back(quint64(blocks.size() - 1) << 32 | quint64(block.size()));
    block.append(record);
    lines.push_back(row.line);
    if (!row.fault.isEmpty())
        faults.insert(size() - 1, row.fault);
}

const char* TSheetRows::Record(qsizetype row) const
{
    const quint64 at = where[size_t(row)];
    return blocks[size_t(at >> 32)].constData() + (at & 0xFFFFFFFFu);
}

TSheetRow TSheetRows::operator[](qsizetype row) const
{
    TSheetRow out;
    out.line = Line(row);
    out.fault = Fault(row);
    const char* p = Record(row);
    const quint64 cells = readVarint(p);
    out.cells.reserve(qsizetype(cells));
    for (quint64 c = 0; c < cells; ++c) {
        const auto length = qsizetype(readVarint(p));
        out.cells.append(QString::fromUtf8(p, length));
        p += length;
    }
    return out;
}

QString TSheetRows::Cell(qsizetype row, qsizetype column) const
{
    const char* p = Record(row);
    const quint64 cells = readVarint(p);
    if (column < 0 || quint64(column) >= cells)
        return {};
    for (qsizetype c = 0; c < column; ++c)
        p += readVarint(p);
    const auto length = qsizetype(readVarint(p));
    return QString::fromUtf8(p, length);
}

qint64 TSheetRows::Bytes() const
{
    qint64 bytes = qint64(where.capacity() * sizeof(quint64) + lines.capacity() * sizeof(int));
    for (const QByteArray& block : blocks)
        bytes += block.capacity();
    return bytes;
}

// --- CSV ---------------------------------------------------------------------------------------------

namespace {
// UTF-16 without a byte-order mark: a CSV's commas, digits and line breaks are ASCII, whose
// second byte (little-endian) or first byte (big-endian) is zero; no other text has zero bytes.
std::optional<QStringDecoder::Encoding> utf16WithoutMark(const QByteArray& bytes)
{
    const qsizetype n = std::min<qsizetype>(bytes.size(), qsizetype(1) << 16) & ~qsizetype(1);
    if (n < 4)
        return std::nullopt;
    qsizetype evenZeros = 0, oddZeros = 0;
    for (qsizetype i = 0; i < n; ++i)
        if (bytes[i] == 0)
            ++(i % 2 ? oddZeros : evenZeros);
    if (oddZeros * 10 >= n / 2 && evenZeros * 20 <= oddZeros)
        return QStringDecoder::Utf16LE;
    if (evenZeros * 10 >= n / 2 && oddZeros * 20 <= evenZeros)
        return QStringDecoder::Utf16BE;
    return std::nullopt;
}

// A decoded text that reads as text: next to no control characters, private-use characters,
// replacement characters or halves of surrogate pairs.
bool looksLikeText(const QString& text)
{
    qsizetype odd = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFD || (u >= 0xE000 && u <= 0xF8FF) ||
            QChar::isSurrogate(u))
            ++odd;
    }
    return odd * 200 <= text.size();
}

// ICU's confidence (0 to 100) that the bytes are in each character set it names.
QHash<QString, int> detectedCharsets(const QByteArray& bytes)
{
    QHash<QString, int> found;
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector* detector = ucsdet_open(&status);
    if (U_FAILURE(status))
        return found;
    ucsdet_setText(detector, bytes.constData(), int32_t(std::min<qsizetype>(bytes.size(), qsizetype(1) << 20)), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector, &count, &status);
    for (int32_t i = 0; U_SUCCESS(status) && i < count; ++i) {
        UErrorCode each = U_ZERO_ERROR;
        const char* name = ucsdet_getName(matches[i], &each);
        const int confidence = ucsdet_getConfidence(matches[i], &each);
        if (U_SUCCESS(each) && name)
            found.insert(QString::fromLatin1(name), std::max(confidence, found.value(QString::fromLatin1(name))));
    }
    ucsdet_close(detector);
    return found;
}

const QString UnreadableText = QStringLiteral("文件中的文字看起来不对：它不是 UTF-8、UTF-16、GBK 或 Big5 编码的文本。"
                                              "请在原程序中另存为 UTF-8 编码的 CSV 文件后再导入。");
}

QString DecodeCsvText(const QByteArray& bytes, QString* problem)
{
    if (problem)
        problem->clear();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return utf16.decode(bytes.mid(2));
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    std::optional<QString> decoded;
    if (const auto utf16 = utf16WithoutMark(bytes)) {
        QStringDecoder decoder(*utf16, QStringDecoder::Flag::Stateless);
        decoded = decoder.decode(bytes);
        if (decoder.hasError())
            decoded.reset();
    } else {
        // GBK and Big5 use the same byte ranges, so that most Big5 text also decodes as GBK, into
        // the wrong characters: which one it is, ICU's detector tells by the characters' frequencies.
        // Japanese and Korean texts, which decode as GBK too, are refused.
        const QHash<QString, int> found = detectedCharsets(bytes);
        const int chinese = found.value(QStringLiteral("GB18030"));
        const int traditional = found.value(QStringLiteral("Big5"));
        int other = 0;
        for (const char* name : {"Shift_JIS", "EUC-JP", "EUC-KR", "ISO-2022-JP", "ISO-2022-KR", "ISO-2022-CN"})
            other = std::max(other, found.value(QString::fromLatin1(name)));
        if (traditional > chinese && traditional >= other)
            decoded = Gbk::decodeStrict(bytes, "BIG5-HKSCS");
        else if (chinese > 0 && chinese >= other)
            decoded = Gbk::decodeStrict(bytes, "GB18030");
    }
    if (decoded && looksLikeText(*decoded))
        return *decoded;
    if (problem)
        *problem = UnreadableText;
    return {};
}

TSheet ParseCsv(const QString& text)
{
    TSheetBuilder sheet(true);
    const QChar* p = text.constData();
    const QChar* const end = p + text.size();
    int line = 1;
    while (p < end) {
        TRawRow row;
        row.line = line;
        QString field;
        bool recordEnds = false;
        while (!recordEnds) {
            field.clear();
            if (p < end && *p == u'"') {
                // A quoted field: up to the quote that is not doubled.
                const int startLine = line;
                ++p;
                bool closed = false;
                while (p < end) {
                    if (*p == u'"') {
                        if (p + 1 < end && p[1] == u'"') {
                            field += u'"';
                            p += 2;
                            continue;
                        }
                        ++p;
                        closed = true;
                        break;
                    }
                    if (*p == u'\n' || (*p == u'\r' && !(p + 1 < end && p[1] == u'\n')))
                        ++line;
                    field += *p++;
                }
                if (!closed)
                    row.fault = QStringLiteral("第%1行的引号没有闭合").arg(startLine);
                // Text after the closing quote belongs to the field as written.
                while (p < end && *p != u',' && *p != u'\n' && *p != u'\r')
                    field += *p++;
            } else {
                const QChar* start = p;
                while (p < end && *p != u',' && *p != u'\n' && *p != u'\r')
                    ++p;
                field = QString(start, p - start);
            }
            row.cells.append(field);
            if (p < end && *p == u',') {
                ++p;
                continue;
            }
            // End of the record: CRLF, LF, CR or the end of the text.
            if (p < end && *p == u'\r')
                ++p;
            if (p < end && *p == u'\n')
                ++p;
            ++line;
            recordEnds = true;
        }
        sheet.Add(std::move(row));
    }
    return sheet.Finish();
}

TSheet ReadCsvFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        TSheet sheet;
        sheet.error = file.errorString();
        return sheet;
    }
    QString problem;
    const QString text = DecodeCsvText(file.readAll(), &problem);
    if (!problem.isEmpty()) {
        TSheet sheet;
        sheet.error = problem;
        return sheet;
    }
    return ParseCsv(text);
}

// --- .xlsx -------------------------------------------------------------------------------------------

namespace {
// A stored number written with an exponent ("1.10105199001011E+17") as plain digits, moved by
// text, so that no digit the file holds is changed and none is made up: "110105199001011000".
QString plainDecimal(const QString& stored)
{
    static const QRegularExpression pattern(QStringLiteral("^(-?)([0-9]*)(?:\\.([0-9]*))?[eE]([+-]?[0-9]+)$"));
    const QRegularExpressionMatch m = pattern.match(stored);
    if (!m.hasMatch())
        return stored;
    QString digits = m.captured(2) + m.captured(3);
    qsizetype point = m.captured(2).size() + m.captured(4).toInt();
    if (point > 400 || point < -400)
        return stored;
    if (point <= 0) {
        digits.prepend(QString(-point, u'0'));
        point = 0;
    }
    if (point >= digits.size())
        digits.append(QString(point - digits.size(), u'0'));
    QString whole = digits.left(point);
    QString fraction = digits.mid(point);
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    return m.captured(1) + whole + (fraction.isEmpty() ? QString() : u'.' + fraction);
}
}

QString XlsxNumberText(const QString& stored)
{
    static const QRegularExpression integer(QStringLiteral("^-?[0-9]+$"));
    if (integer.match(stored).hasMatch())
        return stored;
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (!ok)
        return stored;
    if (std::fabs(value) < 1e15 && value == std::floor(value))
        return QString::number(qint64(value));
    if ((std::fabs(value) >= 1e15 && std::fabs(value) < 1e30) || (value != 0 && std::fabs(value) < 1e-4))
        return plainDecimal(stored);   // no exponent for a long digit string (an ID card, an account)
    return NumberText(value);
}

QString XlsxNumberText(const QString& stored, const TNumberFormat& format)
{
    if (!format.numeric)
        return XlsxNumberText(stored);
    bool ok = false;
    double value = stored.toDouble(&ok);
    if (!ok)
        return stored;
    if (format.percent)
        value *= 100;
    QString text;
    if (std::fabs(value) >= 1e15 && !format.percent) {
        text = plainDecimal(stored);
        text = text.section(u'.', 0, 0);   // digits beyond 15 places carry no fraction worth showing
    } else {
        text = QString::number(value, 'f', format.maxDecimals);
        if (text.contains(u'.')) {
            qsizetype keep = text.indexOf(u'.') + 1 + format.minDecimals;
            while (text.size() > keep && text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(u'.'))
                text.chop(1);
        }
    }
    // Leading zeros up to the format's digits ("000000": 10020 -> "010020").
    const bool negative = text.startsWith(u'-');
    QString body = negative ? text.mid(1) : text;
    const qsizetype whole = body.contains(u'.') ? body.indexOf(u'.') : body.size();
    if (whole < format.minDigits)
        body.prepend(QString(format.minDigits - whole, u'0'));
    if (format.minDigits == 0 && body.startsWith(QStringLiteral("0.")))
        body.remove(0, 1);   // "#.00" shows .5
    if (negative && body.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        body.prepend(u'-');
    return body + (format.percent ? QStringLiteral("%") : QString());
}

namespace {
const QString RelationshipsNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

class TZip {
public:
    explicit TZip(const QString& path)
    {
        int code = 0;
        archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
        if (!archive) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            message = QString::fromUtf8(zip_error_strerror(&error));
            zip_error_fini(&error);
        }
    }
    ~TZip()
    {
        if (archive)
            zip_discard(archive);
    }
    bool ok() const { return archive; }
    QString message;

    bool has(const QString& name) const
    {
        return archive && zip_name_locate(archive, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }
    // Why an entry must not be unpacked: it would unpack to more than the limits allow (a "zip
    // bomb" made to exhaust memory). Empty when it may be read or is missing. Decided from the
    // sizes the archive states; read() never unpacks more than the stated size.
    QString Refusal(const QString& name) const
    {
        zip_stat_t stat;
        if (!archive || !find(name, stat))
            return {};
        const double ratio = double(stat.size) / double(std::max<zip_uint64_t>(stat.comp_size, 1));
        if (stat.size > XlsxPartLimit || (stat.size > XlsxRatioFrom && ratio > XlsxRatioLimit))
            return QStringLiteral("工作簿中的“%1”解压后有%2 MB（压缩比%3:1），超出了可以导入的限度，"
                                  "不像是正常的工作簿，已拒绝读取。")
                .arg(name)
                .arg(stat.size / (1024 * 1024))
                .arg(qint64(ratio));
        return {};
    }
    // The whole entry; empty when it is missing, unreadable or refused.
    QByteArray read(const QString& name) const
    {
        QByteArray bytes;
        zip_stat_t stat;
        if (!archive || !find(name, stat) || !Refusal(name).isEmpty())
            return bytes;
        const zip_int64_t index = zip_int64_t(stat.index);
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0);
        if (!file)
            return bytes;
        bytes.resize(qsizetype(stat.size));
        const zip_int64_t got = zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        if (got != zip_int64_t(stat.size))
            bytes.clear();
        return bytes;
    }

    // The entry opened for reading with its unpacked size; null when missing or refused.
    std::pair<zip_file_t*, qint64> Open(const QString& name) const
    {
        zip_stat_t stat;
        if (!archive || !find(name, stat) || !Refusal(name).isEmpty())
            return {nullptr, 0};
        return {zip_fopen_index(archive, stat.index, 0), qint64(stat.size)};
    }

private:
    bool find(const QString& name, zip_stat_t& stat) const
    {
        const zip_int64_t index = zip_name_locate(archive, name.toUtf8().constData(), ZIP_FL_NOCASE);
        return index >= 0 && zip_stat_index(archive, zip_uint64_t(index), 0, &stat) == 0 &&
               (stat.valid & ZIP_STAT_SIZE) && (stat.valid & ZIP_STAT_COMP_SIZE) && (stat.valid & ZIP_STAT_INDEX);
    }

    zip_t* archive = nullptr;
};

// An entry of the archive as a device read front to back, unpacked a piece at a time.
class TZipEntryDevice : public QIODevice {
public:
    explicit TZipEntryDevice(std::pair<zip_file_t*, qint64> entry) : file(entry.first), total(entry.second)
    {
        if (file)
            open(QIODevice::ReadOnly);
    }
    ~TZipEntryDevice() override
    {
        if (file)
            zip_fclose(file);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return total - done + QIODevice::bytesAvailable(); }
    qint64 Done() const { return done; }
    qint64 Total() const { return total; }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        // Never more than the archive states: a part that claims less than it holds stops there.
        const zip_int64_t got = zip_fread(file, data, zip_uint64_t(std::min(size, total - done)));
        if (got < 0)
            return -1;
        done += got;
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* file;
    const qint64 total;
    qint64 done = 0;
};

// The text of the element the reader stands on (<si>, <is>): its <t> pieces, without the
// phonetic runs (<rPh>) that some writers add to East Asian text.
QString richText(QXmlStreamReader& xml)
{
    QString text;
    int phonetic = 0;
    int depth = 0;   // of elements open inside the one the reader stood on
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"rPh") {
                ++phonetic;
                ++depth;
            } else if (xml.name() == u"t") {
                const QString piece = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (phonetic == 0)
                    text += piece;
            } else {
                ++depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 0)
                break;
            --depth;
            if (xml.name() == u"rPh")
                --phonetic;
        }
    }
    return text;
}

QStringList sharedStrings(const QByteArray& bytes)
{
    QStringList strings;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            if (xml.name() == u"sst") {
                const int count = xml.attributes().value(QLatin1String("uniqueCount")).toInt();
                if (count > 0)
                    strings.reserve(std::min(count, 1 << 20));   // a count the file claims, not trusted far
            } else if (xml.name() == u"si") {
                strings.append(richText(xml));
            }
        }
    }
    return strings;
}

// The built-in number formats that show dates or times.
bool builtInDateFormat(int id) { return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58); }

// A custom format shows a date when it has a date or time letter outside quotes and brackets.
bool dateFormatCode(const QString& code)
{
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (ch == u'\\' || ch == u'_' || ch == u'*') {
            ++i;
            continue;
        }
        if (ch == u'"')
            quoted = !quoted;
        else if (!quoted && ch == u'[')
            ++bracket;
        else if (!quoted && ch == u']')
            --bracket;
        else if (!quoted && bracket == 0 && QStringLiteral("yYmMdDhHsS").contains(ch))
            return true;
    }
    return false;
}

// The digits a number format shows: "000000", "0.00", "#,##0", "0%" (the first section, its
// grouping commas left out). A format of another kind shows the number in its general form.
TNumberFormat numberFormat(const QString& code)
{
    static const QRegularExpression pattern(QStringLiteral("^([#0,]*)(?:\\.([#0]*))?(%?)$"));
    TNumberFormat format;
    QString section = code.section(u';', 0, 0).trimmed();
    section.remove(QRegularExpression(QStringLiteral("^\\[[^\\]]*\\]")));   // [Red], [$-804]
    const QRegularExpressionMatch m = pattern.match(section);
    if (section.isEmpty() || !m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return format;
    format.numeric = true;
    format.minDigits = int(m.captured(1).count(u'0'));
    format.minDecimals = int(m.captured(2).count(u'0'));
    format.maxDecimals = int(m.captured(2).size());
    format.percent = !m.captured(3).isEmpty();
    return format;
}

// The number formats Excel knows by number without writing them into the styles.
TNumberFormat builtInNumberFormat(int id)
{
    static const QHash<int, QString> codes{{1, QStringLiteral("0")},         {2, QStringLiteral("0.00")},
                                           {3, QStringLiteral("#,##0")},     {4, QStringLiteral("#,##0.00")},
                                           {9, QStringLiteral("0%")},        {10, QStringLiteral("0.00%")}};
    return codes.contains(id) ? numberFormat(codes.value(id)) : TNumberFormat();
}

struct TCellStyle {
    bool date = false;
    TNumberFormat number;
};

// For each cell style (the s attribute of a cell), whether it shows a date, else how it shows a number.
QList<TCellStyle> cellStyles(const QByteArray& bytes)
{
    QHash<int, QString> custom;
    QList<TCellStyle> styles;
    QXmlStreamReader xml(bytes);
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"numFmt") {
                custom.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                              xml.attributes().value(QLatin1String("formatCode")).toString());
            } else if (xml.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == u"xf") {
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                TCellStyle style;
                if (custom.contains(id)) {
                    style.date = dateFormatCode(custom.value(id));
                    style.number = numberFormat(custom.value(id));
                } else {
                    style.date = builtInDateFormat(id);
                    style.number = builtInNumberFormat(id);
                }
                styles.append(style);
                xml.skipCurrentElement();
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    return styles;
}

QString serialDateText(const QString& stored, bool base1904)
{
    bool ok = false;
    const double serial = stored.toDouble(&ok);
    if (!ok || serial < 0 || serial > 2958465)
        return XlsxNumberText(stored);
    qint64 days = qint64(std::floor(serial));
    const qint64 seconds = qint64(std::llround((serial - double(days)) * 86400.0));
    QDate date;
    if (base1904)
        date = QDate(1904, 1, 1).addDays(days);
    else
        // Serial 60 is the 29 February 1900 that never was; serials before it are a day off.
        date = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    if (seconds == 0)
        return DateText(date);
    if (seconds >= 86400)
        return DateText(date.addDays(1));
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    return days == 0 && !base1904 ? TimeText(time) : DateText(date) + u' ' + TimeText(time);
}

// "B12" -> 1 (the column, from 0); -1 for a reference without letters.
int columnOfReference(QStringView reference)
{
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i)
        column = column * 26 + (reference[i].toUpper().unicode() - u'A' + 1);
    return i == 0 ? -1 : column - 1;
}

// A part's path inside the archive from a relationship target, relative to xl/ unless absolute.
QString partPath(const QString& target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    QString path = QStringLiteral("xl/") + target;
    while (path.contains(QStringLiteral("/../"))) {
        const qsizetype up = path.indexOf(QStringLiteral("/../"));
        const qsizetype parent = path.lastIndexOf(u'/', up - 1);
        path.remove(parent + 1, up + 4 - parent - 1);
    }
    return path;
}

struct TWorkbookParts {
    QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    QString sharedStrings = QStringLiteral("xl/sharedStrings.xml");
    QString styles = QStringLiteral("xl/styles.xml");
    bool base1904 = false;
};

// Where the first worksheet, the shared strings and the styles lie.
TWorkbookParts workbookParts(const TZip& zip)
{
    TWorkbookParts parts;
    QString firstSheetId;
    QXmlStreamReader workbook(zip.read(QStringLiteral("xl/workbook.xml")));
    while (!workbook.atEnd()) {
        if (workbook.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (workbook.name() == u"workbookPr") {
            const QStringView flag = workbook.attributes().value(QLatin1String("date1904"));
            parts.base1904 = flag == u"1" || flag == u"true";
        } else if (workbook.name() == u"sheet" && firstSheetId.isEmpty()) {
            firstSheetId = workbook.attributes().value(RelationshipsNs, QLatin1String("id")).toString();
        }
    }
    QXmlStreamReader rels(zip.read(QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!rels.atEnd()) {
        if (rels.readNext() != QXmlStreamReader::StartElement || rels.name() != u"Relationship")
            continue;
        const QXmlStreamAttributes a = rels.attributes();
        const QString type = a.value(QLatin1String("Type")).toString();
        const QString target = partPath(a.value(QLatin1String("Target")).toString());
        if (!firstSheetId.isEmpty() && a.value(QLatin1String("Id")) == firstSheetId)
            parts.sheet = target;
        else if (type.endsWith(QStringLiteral("/sharedStrings")))
            parts.sharedStrings = target;
        else if (type.endsWith(QStringLiteral("/styles")))
            parts.styles = target;
    }
    return parts;
}
}

TSheet ReadXlsxFile(const QString& path, const SheetProgress& progress)
{
    TSheet failed;
    const TZip zip(path);
    if (!zip.ok()) {
        failed.error = QStringLiteral("不是有效的Excel工作簿（%1）").arg(zip.message);
        return failed;
    }
    for (const QString& part : {QStringLiteral("xl/workbook.xml"), QStringLiteral("xl/_rels/workbook.xml.rels")})
        if (const QString refusal = zip.Refusal(part); !refusal.isEmpty()) {
            failed.error = refusal;
            return failed;
        }
    const TWorkbookParts parts = workbookParts(zip);
    for (const QString& part : {parts.sheet, parts.sharedStrings, parts.styles})
        if (const QString refusal = zip.Refusal(part); !refusal.isEmpty()) {
            failed.error = refusal;
            return failed;
        }
    if (!zip.has(parts.sheet)) {
        failed.error = QStringLiteral("工作簿中没有工作表。");
        return failed;
    }
    const QStringList strings = sharedStrings(zip.read(parts.sharedStrings));
    const QList<TCellStyle> styles = cellStyles(zip.read(parts.styles));

    // The sheet is unpacked as it is parsed, never held whole.
    TZipEntryDevice device(zip.Open(parts.sheet));
    if (!device.isOpen()) {
        failed.error = QStringLiteral("工作表无法读取（%1）").arg(parts.sheet);
        return failed;
    }
    TSheetBuilder built(false);
    QXmlStreamReader xml(&device);
    // The row being read; each is handed on as the next begins, so that only one is held here.
    std::optional<TRawRow> row;
    int lastLine = 0;
    int nextColumn = 0;
    // Once the title row is read, cells to the right of its last title are not kept: a row with
    // content there is faulty anyway, and a sheet naming far columns cannot swell every row.
    qint64 reported = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"row") {
            if (row)
                built.Add(std::move(*row));
            if (progress && device.Done() - reported >= SheetProgressStep) {
                reported = device.Done();
                if (!progress(reported, device.Total())) {
                    failed.cancelled = true;
                    failed.error = QStringLiteral("已取消读取。");
                    return failed;
                }
            }
            const int line = xml.attributes().value(QLatin1String("r")).toInt();
            lastLine = line > 0 ? line : lastLine + 1;
            row = TRawRow{lastLine, {}, {}};
            nextColumn = 0;
        } else if (xml.name() == u"c" && row) {
            const QXmlStreamAttributes a = xml.attributes();
            const int referenced = columnOfReference(a.value(QLatin1String("r")));
            const int column = referenced >= 0 ? referenced : nextColumn;
            nextColumn = column + 1;
            const QStringView type = a.value(QLatin1String("t"));
            const int style = a.value(QLatin1String("s")).toInt();
            QString value;
            bool inlineText = false;
            while (!xml.atEnd()) {
                const auto inner = xml.readNext();
                if (inner == QXmlStreamReader::EndElement && xml.name() == u"c")
                    break;
                if (inner != QXmlStreamReader::StartElement)
                    continue;
                if (xml.name() == u"v") {
                    value = xml.readElementText();
                } else if (xml.name() == u"is") {
                    value = richText(xml);
                    inlineText = true;
                } else {
                    xml.skipCurrentElement();   // formulas and extensions
                }
            }
            QString text;
            if (inlineText || type == u"str" || type == u"e")
                text = value;
            else if (type == u"s")
                text = strings.value(value.toInt());
            else if (type == u"b")
                text = value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            else if (type == u"d")
                text = value.endsWith(QStringLiteral("T00:00:00")) ? value.left(10) : value.replace(u'T', u' ');
            else if (!value.isEmpty())
            {
                const TCellStyle shown = style >= 0 && style < styles.size() ? styles[style] : TCellStyle();
                text = shown.date ? serialDateText(value, parts.base1904) : XlsxNumberText(value, shown.number);
            }
            if (const qsizetype width = built.Width(); width >= 0 && column >= width) {
                if (!text.trimmed().isEmpty() && row->fault.isEmpty())
                    row->fault = QStringLiteral("第%1列有内容，但没有标题").arg(column + 1);
            } else if (column >= 0 && column < (1 << 14)) {
                if (row->cells.size() <= column)
                    row->cells.resize(column + 1);
                row->cells[column] = text;
            }
        }
    }
    if (xml.hasError()) {
        failed.error = QStringLiteral("工作表无法读取（%1）").arg(xml.errorString());
        return failed;
    }
    if (row)
        built.Add(std::move(*row));
    return built.Finish();
}

TSheet ReadSheetFile(const QString& path, const SheetProgress& progress)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"xlsx")
        return ReadXlsxFile(path, progress);
    if (suffix == u"csv")
        return ReadCsvFile(path);
    TSheet sheet;
    sheet.error = QStringLiteral("只能导入CSV文件（*.csv）或Excel工作簿（*.xlsx）。");
    return sheet;
}
}
