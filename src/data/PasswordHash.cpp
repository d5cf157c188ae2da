#include "data/PasswordHash.h"

#include "data/SunUnit.h"

#include <sodium.h>

#include <stdexcept>

namespace {
// Argon2id with 64 MiB and four passes: about 0.1 s on the machines the program runs on, and the
// memory makes guessing on graphics cards expensive. The parameters are written into every hash,
// so changing them later leaves existing hashes valid.
constexpr unsigned long long HashPasses = 4;
constexpr size_t HashMemory = 64u * 1024 * 1024;

void InitSodium()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

bool IsHash(const QString& stored) { return stored.startsWith(QLatin1String("$argon2")); }
}

QString HashLoginPassword(const QString& plain)
{
    InitSodium();
    const QByteArray bytes = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()), HashPasses,
                              HashMemory, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("无法生成密码的散列值：内存不足。");
    return QString::fromLatin1(out);
}

bool CheckLoginPassword(const QString& typed, const QString& stored)
{
    if (IsHash(stored)) {
        InitSodium();
        const QByteArray hash = stored.toLatin1();
        if (hash.size() >= qsizetype(crypto_pwhash_STRBYTES))
            return false;
        const QByteArray bytes = typed.toUtf8();
        return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                        static_cast<unsigned long long>(bytes.size())) == 0;
    }
    return IsLegacyLoginPassword(stored) && EncodePassword(typed) == stored;
}

bool IsLegacyLoginPassword(const QString& stored)
{
    for (const QChar c : stored) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}
