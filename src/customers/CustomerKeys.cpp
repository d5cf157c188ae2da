#include "customers/CustomerKeys.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>

QString ImportKey(const QString& text)
{
    // Compatibility forms fold full-width letters, digits and the ideographic space to plain ones.
    return text.normalized(QString::NormalizationForm_KC).trimmed().toCaseFolded();
}

namespace {
// The digits of a telephone number (full-width ones too), empty for fewer than 7: an extension or
// a placeholder tells no company apart.
QString PhoneKey(const QString& phone)
{
    QString digits;
    for (const QChar c : phone) {
        const int d = c.digitValue();
        if (d >= 0)
            digits += QChar(u'0' + d);
    }
    return digits.size() >= 7 ? digits : QString();
}

// The first eight bytes of the SHA-1 of the kind and the text: stored, so it must not depend on
// the machine or the Qt version (qHash does). Two different keys hash alike about once in 10^19.
qint64 keyHash(char kind, const QString& text)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArrayView(&kind, 1));
    hash.addData(text.toUtf8());
    const QByteArray digest = hash.result();
    qint64 value = 0;
    std::memcpy(&value, digest.constData(), sizeof value);
    return value;
}
}

std::vector<qint64> CustomerKeyHashes(const QString& customer, const QString& phone, const QString& movePhone,
                                      const QString& mail)
{
    std::vector<qint64> hashes;
    if (const QString name = ImportKey(customer); !name.isEmpty())
        hashes.push_back(keyHash('n', name));
    for (const QString& number : {phone, movePhone})
        if (const QString digits = PhoneKey(number); !digits.isEmpty())
            hashes.push_back(keyHash('p', digits));
    if (const QString address = ImportKey(mail); !address.isEmpty())
        hashes.push_back(keyHash('m', address));
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    return hashes;
}
