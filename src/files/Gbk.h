#pragma once
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// Conversion between the program's Unicode text and the GBK bytes that the stored password form
// and the Excel export are defined on. Characters that GBK cannot hold become '?'.
namespace Gbk {
QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);
// Appends the GBK bytes of text to out (the bytes encode gives), without a result of its own:
// the exporter's per-cell form.
void appendEncoded(QByteArray& out, QStringView text);
// The text of bytes in the character set of that iconv name (GB18030, BIG5-HKSCS, ...); nothing
// when a byte sequence is not of it.
std::optional<QString> decodeStrict(const QByteArray& bytes, const char* charset);
}
