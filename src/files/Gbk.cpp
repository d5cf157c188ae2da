#include "files/Gbk.h"

#ifdef Q_OS_WIN
#include <QString>
#include <unicode/ucnv.h>
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <cerrno>
#include <cstring>
#include <string_view>

namespace {
#ifdef Q_OS_WIN
// Windows: its code page 936 (GBK), through UTF-16. The interface of the iconv converter below.
class Converter {
public:
    static constexpr UINT CodePage = 936;
    Converter(const char* to, const char*) : toGbk(std::string_view(to) == "GBK") {}
    bool ok() const { return IsValidCodePage(CodePage); }

    // Appends input converted to output; an unconvertible or broken sequence becomes replacement.
    void convert(const char* inputData, size_t inputSize, QByteArray& output, char replacement)
    {
        if (inputSize == 0)
            return;
        if (toGbk) {
            const QString text = QString::fromUtf8(inputData, static_cast<qsizetype>(inputSize))
                                     .replace(QChar::ReplacementCharacter, QLatin1Char(replacement));
            const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
            const int length = static_cast<int>(text.size());
            const char defaultChar[2] = {replacement, 0};
            const int size = WideCharToMultiByte(CodePage, 0, wide, length, nullptr, 0, defaultChar, nullptr);
            const qsizetype start = output.size();
            output.resize(start + size);
            WideCharToMultiByte(CodePage, 0, wide, length, output.data() + start, size, defaultChar, nullptr);
        } else {
            const int length = static_cast<int>(inputSize);
            const int size = MultiByteToWideChar(CodePage, 0, inputData, length, nullptr, 0);
            QString text(size, Qt::Uninitialized);
            MultiByteToWideChar(CodePage, 0, inputData, length, reinterpret_cast<wchar_t*>(text.data()), size);
            output.append(text.replace(QChar::ReplacementCharacter, QLatin1Char(replacement)).toUtf8());
        }
    }

private:
    bool toGbk;
};
#else
// A conversion descriptor opened once per thread and direction: opening one looks the converter
// up in the system's module cache, which costs far more than converting a short text.
class Converter {
public:
    Converter(const char* to, const char* from) : from(from), cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            iconv_close(cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }

    // Appends input converted to output; an unconvertible or broken sequence becomes replacement.
    void convert(const char* inputData, size_t inputSize, QByteArray& output, char replacement)
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);   // back to the initial state
        char* in = const_cast<char*>(inputData);
        size_t inLeft = inputSize;
        const bool fromUtf8 = std::string_view(from) == "UTF-8";
        char buffer[512];
        while (inLeft > 0) {
            char* out = buffer;
            size_t outLeft = sizeof buffer;
            const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
            output.append(buffer, static_cast<qsizetype>(out - buffer));
            if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
                // An unconvertible or broken sequence: replace one input unit and go on.
                output.append(replacement);
                const size_t skip = (errno == EILSEQ || errno == EINVAL) ? 1 : inLeft;
                in += skip;
                inLeft -= skip;
                if (fromUtf8) {
                    while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
                        ++in;
                        --inLeft;
                    }
                }
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
    }

private:
    const char* from;
    iconv_t cd;
};
#endif

Converter& toGbk()
{
    thread_local Converter converter("GBK", "UTF-8");
    return converter;
}

Converter& fromGbk()
{
    thread_local Converter converter("UTF-8", "GBK");
    return converter;
}

// True when every character is ASCII, which GBK holds as the same single bytes.
bool isAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

bool isAscii(const QByteArray& bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}
}

namespace Gbk {
void appendEncoded(QByteArray& out, QStringView text)
{
    if (isAscii(text)) {
        const qsizetype start = out.size();
        out.resize(start + text.size());
        char* p = out.data() + start;
        for (const QChar c : text)
            *p++ = static_cast<char>(c.unicode());
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    Converter& converter = toGbk();
    if (!converter.ok()) {
        out.append(utf8);
        return;
    }
    converter.convert(utf8.constData(), static_cast<size_t>(utf8.size()), out, '?');
}

QByteArray encode(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    appendEncoded(bytes, text);
    return bytes;
}

QString decode(const QByteArray& bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    Converter& converter = fromGbk();
    if (!converter.ok())
        return QString::fromUtf8(bytes);
    QByteArray utf8;
    utf8.reserve(bytes.size() * 2 + 8);
    converter.convert(bytes.constData(), static_cast<size_t>(bytes.size()), utf8, '?');
    return QString::fromUtf8(utf8);
}

std::optional<QString> decodeStrict(const QByteArray& bytes, const char* charset)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
#ifdef Q_OS_WIN
    // Windows has no iconv (and its code pages no HKSCS): ICU's converters of the same names,
    // stopped by the first sequence that is not of the character set or is cut off at the end.
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(charset, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    QString text(bytes.size() + 8, Qt::Uninitialized);
    int32_t length = 0;
    for (int attempt = 0; attempt < 2 && U_SUCCESS(status); ++attempt) {
        length = ucnv_toUChars(converter, reinterpret_cast<UChar*>(text.data()), int32_t(text.size()),
                               bytes.constData(), int32_t(bytes.size()), &status);
        if (status != U_BUFFER_OVERFLOW_ERROR)
            break;
        status = U_ZERO_ERROR;
        ucnv_reset(converter);
        text.resize(length + 1);
    }
    ucnv_close(converter);
    if (U_FAILURE(status))
        return std::nullopt;
    text.resize(length);
    return text;
#else
    const iconv_t cd = iconv_open("UTF-8", charset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    QByteArray utf8;
    utf8.resize(bytes.size() * 2 + 16);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    size_t written = 0;
    bool ok = true;
    while (inLeft > 0) {
        char* out = utf8.data() + written;
        size_t outLeft = static_cast<size_t>(utf8.size()) - written;
        const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        written = static_cast<size_t>(out - utf8.data());
        if (rc != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            utf8.resize(utf8.size() * 2);
            continue;
        }
        ok = false;   // EILSEQ or a sequence cut off at the end
        break;
    }
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    return QString::fromUtf8(utf8.constData(), static_cast<qsizetype>(written));
#endif
}
}
