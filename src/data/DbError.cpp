/*
 * Builds the program's database errors, each with a kind, a sentence for the user and a detail for
 * support; what() holds both. Every constructor delegates to the three-part one, so the fields and
 * what() always agree. An engine's QSqlError is sorted by Classify, and its kind then picks the
 * fixed sentence from SentenceOf while the engine's text becomes the detail.
 */
#include "data/DbError.h"

#include "data/SqlDialect.h"

#include <QSqlError>

namespace {
// With no detail the text is the sentence alone, so message() ends without an empty line;
// toStdString keeps the Chinese as UTF-8, and message() turns it back with fromStdString.
std::string Joined(const QString& sentence, const QString& detail)
{
    return (detail.isEmpty() ? sentence : sentence + QLatin1Char('\n') + detail).toStdString();
}

// True when any part occurs in text, ignoring case; an empty list matches nothing.
bool Mentions(const QString& text, std::initializer_list<const char*> parts)
{
    for (const char* part : parts)
        if (text.contains(QLatin1String(part), Qt::CaseInsensitive))
            return true;
    return false;
}

// The engine's own words: its text and, for a statement, the driver's.
QString EngineText(const QSqlError& error)
{
    const QString text = error.text().trimmed();
    // A refusal that has no text still leaves support something to go on: its native code.
    return text.isEmpty() ? error.nativeErrorCode() : text;
}
}

DbError::DbError(Kind kind, const QString& sentence, const QString& detail)
    : std::runtime_error(Joined(sentence, detail)), errorKind(kind), sentence(sentence), detail(detail)
{
}

// The program's own message is the sentence itself, with no detail.
DbError::DbError(const QString& message, bool duplicateKey)
    : DbError(duplicateKey ? Kind::Duplicate : Kind::Other, message, QString())
{
}

DbError::DbError(Kind kind, const QString& detail) : DbError(kind, SentenceOf(kind), detail) {}

// Classify runs before SentenceOf, so the user reads the sentence of the sorted kind, and the
// engine's words go only into the detail.
DbError::DbError(const QSqlError& error) : DbError(Classify(error), EngineText(error)) {}

QString DbError::SentenceOf(Kind kind)
{
    switch (kind) {
    case Kind::Other:
        return QStringLiteral("数据库拒绝了这次操作，请把详细信息告诉系统管理员。");
    case Kind::Duplicate:
        return QStringLiteral("数据库中已经有相同编号的记录。");
    case Kind::Busy:
        return QStringLiteral("数据库正忙，请稍后再试。");
    case Kind::DiskFull:
        return QStringLiteral("磁盘空间不足，请腾出磁盘空间后再试。");
    case Kind::ReadOnly:
        return QStringLiteral("数据库文件是只读的，请检查文件和文件夹的写入权限。");
    case Kind::Corrupt:
        return QStringLiteral("数据库文件已损坏，请从备份恢复数据库。");
    case Kind::ConnectionLost:
        return QStringLiteral("与数据库服务器的连接已断开，请检查网络后再试一次。");
    case Kind::Unreachable:
        return QStringLiteral("无法连接数据库服务器，请检查网络和服务器地址。");
    case Kind::LoginRefused:
        return QStringLiteral("数据库服务器拒绝了登录，请检查数据库的用户名和密码。");
    case Kind::Denied:
        return QStringLiteral("您没有权限进行此操作：记录不在您的数据范围内，或您没有这项功能的权限，请与系统管理员联系。");
    case Kind::Gone:
        return QStringLiteral("此记录已被其他用户删除！");
    case Kind::Changed:
        return QStringLiteral("此记录已被其他用户修改，请重新打开后再保存！");
    }
    // Only a value cast into Kind that names no enumerator gets here; every named kind returns
    // inside the switch.
    return {};
}

DbError::Kind DbError::Classify(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    const QString text = error.text();
    // The duplicate test comes first, so a unique-index refusal is never taken for one of the
    // broader kinds below.
    if (SqlDialect::IsDuplicate(error))
        return Kind::Duplicate;
    // PostgreSQL: the SQLSTATE of the refusal.
    if (code == QLatin1String("55P03") || code == QLatin1String("57014") || code == QLatin1String("40P01") ||
        code == QLatin1String("40001"))
        return Kind::Busy;   // lock_not_available, query_canceled (time limit), deadlock, serialization
    if (code == QLatin1String("53100"))
        return Kind::DiskFull;
    if (code == QLatin1String("25006"))
        return Kind::ReadOnly;
    if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P")))
        return Kind::ConnectionLost;   // connection_exception, admin_shutdown, crash_shutdown
    if (code.startsWith(QLatin1String("28")))
        return Kind::LoginRefused;
    if (code == QLatin1String("42501"))
        return Kind::Denied;   // insufficient_privilege, also a row the policies refuse
    // SQLite: the result code (its low byte is the primary code when extended codes are on).
    bool numeric = false;
    // Masking to the low byte folds an extended code into its primary one: 517
    // (SQLITE_BUSY_SNAPSHOT) & 0xff = 5, SQLITE_BUSY. The SQLSTATE tests run first, because
    // five-digit SQLSTATEs parse as numbers too.
    const int sqlite = code.toInt(&numeric) & 0xff;
    if (numeric) {
        switch (sqlite) {
        case 5:    // SQLITE_BUSY
        case 6:    // SQLITE_LOCKED
            return Kind::Busy;
        case 13:   // SQLITE_FULL
            return Kind::DiskFull;
        case 8:    // SQLITE_READONLY
            return Kind::ReadOnly;
        case 11:   // SQLITE_CORRUPT
        case 26:   // SQLITE_NOTADB
            return Kind::Corrupt;
        default:
            break;
        }
    }
    // Texts without a code: a connection that failed to open or dropped under a statement.
    if (Mentions(text, {"database is locked", "database table is locked"}))
        return Kind::Busy;
    if (Mentions(text, {"database or disk is full", "No space left on device"}))
        return Kind::DiskFull;
    if (Mentions(text, {"readonly database", "read-only"}))
        return Kind::ReadOnly;
    if (Mentions(text, {"too many connections"}))
        return Kind::Busy;   // the login's or the server's connection limit: not a wrong password
    if (Mentions(text, {"password authentication failed", "no password supplied", "authentication failed",
                        "role \"", "pg_hba.conf"}))
        return Kind::LoginRefused;
    if (Mentions(text, {"server closed the connection", "no connection to the server", "terminating connection",
                        "connection to server was lost", "could not receive data", "could not send data",
                        "SSL SYSCALL", "connection is bad"}))
        return Kind::ConnectionLost;
    if (Mentions(text, {"could not connect", "Connection refused", "timeout expired", "could not translate host",
                        "Network is unreachable", "No route to host"}))
        return Kind::Unreachable;
    // Any refusal that matched neither a code nor a phrase stays unsorted, with its engine text as
    // the detail.
    return Kind::Other;
}
