// The stored form of login passwords: Argon2id hashes, and the legacy scramble still accepted.
#include "data/PasswordHash.h"
#include "data/SunUnit.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

namespace {
// Matches the whole encoded form: the fixed algorithm and version, three numeric costs captured as
// groups 1 to 3 (memory, passes, lanes), then a 22-character and a 43-character unpadded base64
// field, which at six bits a character hold a 16-byte salt and a 32-byte digest.
const QRegularExpression EncodedHash(QStringLiteral(R"(^\$argon2id\$v=19\$m=(\d+),t=(\d+),p=(\d+)\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43}$)"));
}

TEST(PasswordHashTest, HashIsEncodedArgon2idWithSaltAndSoundCost)
{
    const QString hash = HashLoginPassword(QStringLiteral("admin"));
    const QRegularExpressionMatch m = EncodedHash.match(hash);
    ASSERT_TRUE(m.hasMatch()) << hash.toStdString();
    // no weaker than the usual floor for Argon2id (19 MiB, two passes)
    EXPECT_GE(m.captured(1).toInt(), 19 * 1024) << hash.toStdString();
    EXPECT_GE(m.captured(2).toInt(), 2) << hash.toStdString();
    EXPECT_FALSE(hash.contains(QStringLiteral("admin")));
    // A hash starts with a dollar sign, which is not a hex digit, so it is never taken for a
    // legacy scramble.
    EXPECT_FALSE(IsLegacyLoginPassword(hash));
}

TEST(PasswordHashTest, SamePasswordNeverGivesTheSameStoredValue)
{
    // A set drops equal strings, so a size of three proves that three hashes of one password all
    // differ, as a fresh salt per call gives; the check on the first shows each still verifies.
    QSet<QString> seen;
    for (int i = 0; i < 3; ++i)
        seen << HashLoginPassword(QStringLiteral("123456"));
    EXPECT_EQ(seen.size(), 3);
    EXPECT_TRUE(CheckLoginPassword(QStringLiteral("123456"), *seen.begin()));
}

TEST(PasswordHashTest, HashAcceptsOnlyItsOwnPassword)
{
    struct Case {
        const char* password;
        std::vector<const char*> refused;
    } cases[] = {
        {"Secret#1", {"secret#1", "Secret#1 "}},
        {"管理", {"853DC770"}},   // not its legacy scramble
        {"😀", {"?"}},            // beyond GBK: hashed on its UTF-8 bytes, not on GBK's stand-in
        {"", {" "}},
    };
    for (const Case& c : cases) {
        // The literals are UTF-8 bytes in the source, so they are read as UTF-8 before hashing and
        // checking.
        const QString password = QString::fromUtf8(c.password);
        const QString hash = HashLoginPassword(password);
        EXPECT_TRUE(CheckLoginPassword(password, hash)) << c.password;
        for (const char* wrong : c.refused)
            EXPECT_FALSE(CheckLoginPassword(QString::fromUtf8(wrong), hash)) << c.password << " / " << wrong;
    }
}

// The seed's costs, m=65536 and t=4, pass the floor checked in the first test; a change of case in
// the password must still fail against it.
TEST(PasswordHashTest, DeliveredAdministratorHashIsValid)
{
    // the value db/04_seed.sql delivers
    const QString seed = QStringLiteral(
        "$argon2id$v=19$m=65536,t=4,p=1$hSu+R6ssNDqvV8i5/GzYEw$expVok19STJgi093BaRnZPFEF4LDB4Izg8J8+pWzoqU");
    EXPECT_TRUE(CheckLoginPassword(QStringLiteral("admin"), seed));
    EXPECT_FALSE(CheckLoginPassword(QStringLiteral("Admin"), seed));
}

TEST(PasswordHashTest, LegacyScrambleComparedExactly)
{
    struct Case {
        const char* stored;
        const char* typed;
        bool accepted;
    } cases[] = {
        {"5D856AF43C", "admin", true},
        {"5D856AF43C", "ADMIN", false},
        {"5D856AF43C", "admin1", false},
        {"5d856af43c", "admin", false},   // the scramble is upper-case; the comparison is exact
        {"853DC770", "管理", true},
        {"", "", true},                   // the empty scramble of an empty password
        {"", "x", false},
        {"7D", "A", true},
    };
    // The arguments are typed text first and stored text second; each case sets a stored scramble
    // against typed input and the expected verdict.
    for (const Case& c : cases)
        EXPECT_EQ(CheckLoginPassword(QString::fromUtf8(c.typed), QString::fromUtf8(c.stored)), c.accepted)
            << c.stored << " / " << c.typed;
}

TEST(PasswordHashTest, OtherStoredTextsMatchNothing)
{
    // A real hash of pw is the base for the truncated, lengthened and re-costed cases, so each
    // fails on its changed form alone while the typed password is right.
    const QString hash = HashLoginPassword(QStringLiteral("pw"));
    struct Case {
        QString stored;
        QString typed;
    } cases[] = {
        {QStringLiteral("admin"), QStringLiteral("admin")},   // a clear text someone wrote into the table
        {QStringLiteral("pw"), QStringLiteral("pw")},
        {QStringLiteral("$argon2id$"), QStringLiteral("")},
        {QStringLiteral("$argon2id$garbage"), QStringLiteral("pw")},
        {hash.left(hash.size() - 4), QStringLiteral("pw")},                     // truncated
        {hash + QStringLiteral("AAAA"), QStringLiteral("pw")},                  // lengthened
        {QString(hash).replace(QRegularExpression(QStringLiteral("t=\\d+")), QStringLiteral("t=9")),
         QStringLiteral("pw")},   // tampered cost
        {QStringLiteral("$argon2id$") + QString(500, QLatin1Char('A')), QStringLiteral("pw")},
        {QStringLiteral("5D 85"), QStringLiteral("")},
        {QStringLiteral("$5D856AF43C"), QStringLiteral("admin")},
    };
    // Neither clear text nor a damaged or malformed hash accepts anything, not even the exact text
    // that is stored.
    for (const Case& c : cases)
        EXPECT_FALSE(CheckLoginPassword(c.typed, c.stored)) << c.stored.toStdString();
}

TEST(PasswordHashTest, LegacyMeansHexDigitsOnly)
{
    // Empty text and hex digits of either case count as legacy, though a lower-case scramble did
    // not accept its password in LegacyScrambleComparedExactly.
    for (const char* legacy : {"", "5D856AF43C", "0123456789ABCDEF", "abcdef"})
        EXPECT_TRUE(IsLegacyLoginPassword(QString::fromUtf8(legacy))) << legacy;
    // A dollar sign, a non-hex letter, an inner or leading space, or full-width digits each make a
    // text non-legacy.
    for (const char* other : {"$argon2id$v=19$m=65536,t=4,p=1$abc$def", "5G", "5D 85", " 5D", "admin", "０１"})
        EXPECT_FALSE(IsLegacyLoginPassword(QString::fromUtf8(other))) << other;
}
