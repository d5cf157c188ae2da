#include "data/dmUnit.h"

#include "data/SearchKeys.h"

#include "data/AuditTrail.h"
#include "data/DataFolder.h"
#include "data/DbError.h"
#include "data/PagedQuery.h"
#include "data/Select.h"
#include "data/SqlDialect.h"
#include "data/SunUnit.h"
#include "data/ServerWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlField>
#include <QUrl>

#include <atomic>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

#include <sys/stat.h>

#include <libpq-fe.h>

namespace {
// A libpq keyword value, quoted.
QString ConnValue(const QString& value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString Decoded(const QString& text) { return QUrl::fromPercentEncoding(text.toUtf8()); }

// The keywords of a libpq connection URI,
//   postgresql://[user[:password]@][host][:port][/dbname][?keyword=value&...],
// as a libpq keyword list. Qt's driver takes keywords, not URIs. A text that is not a URI is
// taken as a keyword list already.
QString ConnInfo(const QString& uri)
{
    QString rest = uri.trimmed();
    QStringList keywords;
    bool timeoutGiven = false;
    bool isUri = false;
    for (const QString& prefix : {QStringLiteral("postgresql://"), QStringLiteral("postgres://")})
        if (rest.startsWith(prefix)) {
            rest = rest.mid(prefix.size());
            isUri = true;
            break;
        }
    if (!isUri) {
        timeoutGiven = rest.contains(QLatin1String("connect_timeout"));
        keywords << rest;
    } else {
        QString query;
        if (const qsizetype q = rest.indexOf(QLatin1Char('?')); q >= 0) {
            query = rest.mid(q + 1);
            rest.truncate(q);
        }
        QString authority = rest;
        QString dbname;
        if (const qsizetype slash = rest.indexOf(QLatin1Char('/')); slash >= 0) {
            authority = rest.left(slash);
            dbname = Decoded(rest.mid(slash + 1));
        }
        if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
            const QString userInfo = authority.left(at);
            authority = authority.mid(at + 1);
            const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
            keywords << QStringLiteral("user=") + ConnValue(Decoded(userInfo.left(colon)));
            if (colon >= 0)
                keywords << QStringLiteral("password=") + ConnValue(Decoded(userInfo.mid(colon + 1)));
        }
        QString host = authority;
        QString port;
        if (host.startsWith(QLatin1Char('['))) {   // [IPv6 address]:port
            const qsizetype close = host.indexOf(QLatin1Char(']'));
            port = host.mid(close + 1).startsWith(QLatin1Char(':')) ? host.mid(close + 2) : QString();
            host = host.mid(1, close - 1);
        } else if (const qsizetype colon = host.lastIndexOf(QLatin1Char(':')); colon >= 0) {
            port = host.mid(colon + 1);
            host.truncate(colon);
        }
        if (!host.isEmpty())
            keywords << QStringLiteral("host=") + ConnValue(Decoded(host));
        if (!port.isEmpty())
            keywords << QStringLiteral("port=") + ConnValue(port);
        if (!dbname.isEmpty())
            keywords << QStringLiteral("dbname=") + ConnValue(dbname);
        for (const QString& item : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const qsizetype equals = item.indexOf(QLatin1Char('='));
            const QString name = Decoded(item.left(equals));
            timeoutGiven = timeoutGiven || name == QLatin1String("connect_timeout");
            keywords << name + QLatin1Char('=') + ConnValue(equals < 0 ? QString() : Decoded(item.mid(equals + 1)));
        }
    }
    if (!timeoutGiven)
        keywords << QStringLiteral("connect_timeout=%1").arg(Tdm::ConnectTimeout);
    // A server that stops answering without closing the connection (a machine switched off, a
    // network gone) is noticed by TCP itself: keepalives on an idle connection, and a limit on
    // data left unacknowledged while a statement is sent, instead of the system's two hours.
    const QString given = keywords.join(QLatin1Char(' '));
    for (const char* setting : {"keepalives=1", "keepalives_idle=10", "keepalives_interval=5", "keepalives_count=3",
                                "tcp_user_timeout=30000"}) {
        const QString keyword = QString::fromLatin1(setting).section(QLatin1Char('='), 0, 0);
        if (!given.contains(keyword + QLatin1Char('=')))
            keywords << QString::fromLatin1(setting);
    }
    if (!keywords.join(QLatin1Char(' ')).contains(QLatin1String("application_name")))
        keywords << QStringLiteral("application_name=") + ConnValue(QString::fromLatin1(Tdm::ApplicationName));
    return keywords.join(QLatin1Char(' '));
}
}

// One data module per thread: Qt's connections belong to the thread that opened them. The program
// uses the main thread's; a worker thread (the tests' second user) configures and closes its own.
Tdm& dm()
{
    thread_local Tdm instance;
    return instance;
}

Tdm::Tdm() : databasePath(DefaultDatabasePath()), connectionName(QStringLiteral("SysConn"))
{
    static std::atomic<int> modules{0};
    if (const int serial = modules++; serial > 0)
        connectionName += QString::number(serial);
    if (QCoreApplication::instance()) {
        bool ok = false;
        const int seconds = QSettings(QStringLiteral("Pemrox"), QStringLiteral("PemroxCRM"))
                                  .value(QStringLiteral("Database/WaitSeconds"))
                                  .toInt(&ok);
        if (ok && seconds > 0)
            waitMilliseconds = seconds * 1000;
    }
}

void Tdm::SetWaitLimit(int milliseconds)
{
    waitMilliseconds = milliseconds;
    if (QSqlDatabase::contains(connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            LimitWaits(db);
    }
}

void Tdm::LimitWaits(QSqlDatabase& db) const
{
    QSqlQuery q(db);
    if (db.driverName() == QLatin1String("QPSQL")) {
        // A lock held by someone else (an administrator's ALTER TABLE, another user's open
        // transaction) or a statement that runs away ends in an error the user is told about.
        q.exec(QStringLiteral("set lock_timeout = %1").arg(waitMilliseconds));
        q.exec(QStringLiteral("set statement_timeout = %1").arg(waitMilliseconds));
        // The screens' statements return their first rows in milliseconds: compiling one that the
        // planner guesses costly takes longer than it saves (about 80 ms at 1,000,000 customers).
        q.exec(QStringLiteral("set jit = off"));
        // Nor are workers started for a page: their start costs more than the page (a few
        // thousand index entries). Counts, which read ranges whole, run with them (BackgroundCount).
        q.exec(QStringLiteral("set max_parallel_workers_per_gather = 0"));
    } else {
        q.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(waitMilliseconds));
    }
}

// The application closes the connection before it ends (Qt's connection registry is gone by the
// time static objects are destroyed).
Tdm::~Tdm() = default;

// Beside the executable in a build folder, in the user's data folder when installed (DataFolder.h).
QString Tdm::DefaultDatabasePath()
{
    return DataPlace().DatabasePath();
}

void Tdm::SetDatabasePath(const QString& path)
{
    Close();
    databasePath = path;
    serverUri.clear();
}

QString Tdm::ServerConfPath()
{
    return QFileInfo(DefaultDatabasePath()).dir().filePath(QStringLiteral("server.conf"));
}

QString Tdm::ChooseDatabase(const QStringList& arguments)
{
    const qsizetype option = arguments.indexOf(QStringLiteral("--server"));
    if (option >= 0) {
        if (option + 1 >= arguments.size() || arguments.at(option + 1).trimmed().isEmpty())
            return QStringLiteral("--server 需要一个 PostgreSQL 连接地址（例如 postgresql://crm@dbhost/pemrox）");
        SetServer(arguments.at(option + 1));
        return {};
    }
    QFile conf(ServerConfPath());
    if (!conf.exists()) {
        SetServer({});
        return {};
    }
    if (!conf.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("无法读取 %1：%2").arg(QDir::toNativeSeparators(conf.fileName()), conf.errorString());
    // The first line that is neither empty nor a comment.
    for (const QString& line : QString::fromUtf8(conf.readAll()).split(QLatin1Char('\n'))) {
        const QString uri = line.trimmed();
        if (!uri.isEmpty() && !uri.startsWith(QLatin1Char('#'))) {
            SetServer(uri);
            return {};
        }
    }
    return QStringLiteral("%1 中没有服务器的连接地址").arg(QDir::toNativeSeparators(conf.fileName()));
}

void Tdm::SetServer(const QString& uri)
{
    Close();
    serverUri = uri.trimmed();
    signInRole.clear();
    signInPassword.clear();
}

void Tdm::Use(const Place& place)
{
    if (Where() == place)
        return;
    if (place.path == databasePath && place.uri == serverUri && place.role == signInRole) {
        // The same database as the same login: the connection stays (queries on it stay valid);
        // a new password serves the next connection, a new wait limit this one at once.
        signInPassword = place.password;
        if (place.waitMilliseconds != waitMilliseconds)
            SetWaitLimit(place.waitMilliseconds);
        return;
    }
    Close();
    databasePath = place.path;
    serverUri = place.uri;
    signInRole = place.role;
    signInPassword = place.password;
    waitMilliseconds = place.waitMilliseconds;
}

bool Tdm::SignsInAsUser() const
{
    static const QRegularExpression user(QStringLiteral("(^|\\s)user="));
    return IsServer() && !ConnInfo(serverUri).contains(user);
}

void Tdm::SignIn(const QString& role, const QString& password)
{
    Close();
    signInRole = role;
    signInPassword = password;
    try {
        SysConn();
    } catch (...) {
        Close();
        signInRole.clear();
        signInPassword.clear();
        throw;
    }
}

QString Tdm::DatabaseLabel() const
{
    if (IsServer()) {
        // The address without a password, should one have been written into it.
        QString shown = serverUri;
        static const QRegularExpression password(QStringLiteral("(://[^:/@?]*):[^@/?]*@"));
        shown.replace(password, QStringLiteral("\\1@"));
        static const QRegularExpression keyword(QStringLiteral("password=('[^']*'|\\S*)"));
        shown.replace(keyword, QStringLiteral("password=***"));
        return QStringLiteral("服务器数据库：") + shown;
    }
    return QStringLiteral("数据库文件：") + QDir::toNativeSeparators(databasePath);
}

QSqlDatabase Tdm::OpenServer(const QString& uri, const QString& name, const QString& user, const QString& password)
{
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                    : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    if (!db.isValid())
        throw DbError(QStringLiteral("没有 PostgreSQL 的数据库驱动（QPSQL）"));
    QString options = ConnInfo(uri);
    // libpq takes the last value of a keyword given twice.
    if (!user.isEmpty())
        options += QStringLiteral(" user=") + ConnValue(user) + QStringLiteral(" password=") + ConnValue(password);
    db.setConnectOptions(options);
    if (!db.open())
        throw DbError(db.lastError());
    QSqlQuery setup(db);
    // Dates and text as the program writes them; messages of the server stay the server's.
    setup.exec(QStringLiteral("set client_encoding to 'UTF8'"));
    return db;
}

void Tdm::Close()
{
    delete query;
    query = nullptr;
    if (QSqlDatabase::contains(connectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(connectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connectionName);
    }
}

namespace {
bool Connected(const QString& name);

// The identity (device and inode) of the database file each open file connection opened, by the
// connection's name: every module's connection has a name of its own.
struct TFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const TFileIdentity&) const = default;
};
std::mutex openFilesMutex;
std::map<QString, TFileIdentity> openFiles;

std::optional<TFileIdentity> IdentityOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return TFileIdentity{info.st_dev, info.st_ino};
}

void RememberOpenFile(const QString& connection, const QString& path)
{
    const std::optional<TFileIdentity> identity = IdentityOf(path);
    std::lock_guard lock(openFilesMutex);
    if (identity)
        openFiles[connection] = *identity;
    else
        openFiles.erase(connection);
}

// True while the file at path is the one the connection opened (or nothing is known of it).
bool OpenFileIsCurrent(const QString& connection, const QString& path)
{
    std::optional<TFileIdentity> opened;
    {
        std::lock_guard lock(openFilesMutex);
        if (const auto found = openFiles.find(connection); found != openFiles.end())
            opened = found->second;
    }
    if (!opened)
        return true;
    const std::optional<TFileIdentity> now = IdentityOf(path);
    return now && *now == *opened;
}
}

QSqlDatabase Tdm::SysConn()
{
    if (IsServer()) {
        if (QSqlDatabase::contains(connectionName)) {
            QSqlDatabase db = QSqlDatabase::database(connectionName, false);
            if (db.isOpen() && (openTransactions > 0 || (!dropped && Connected(connectionName))))
                return db;
            // Dropped under the last statement (server restart): the shared query belongs to
            // the old connection.
            delete query;
            query = nullptr;
            db.close();
        }
        // A connection lost inside a transaction is not replaced: what the transaction wrote went
        // with it, and the statements after it would be stored without them.
        if (openTransactions > 0)
            throw DbError(DbError::Kind::ConnectionLost, QStringLiteral("the connection of an open transaction was lost"));
        // A user who logs in as himself has no connection before the login window made one.
        if (SignsInAsUser() && signInRole.isEmpty())
            throw DbError(DbError::Kind::LoginRefused, QStringLiteral("尚未登录"));
        QSqlDatabase db = OpenServer(serverUri, connectionName, signInRole, signInPassword);
        dropped = false;
        LimitWaits(db);
        return db;
    }
    if (!QSqlDatabase::contains(connectionName)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(waitMilliseconds));
    }
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (db.isOpen() && openTransactions == 0 && !OpenFileIsCurrent(connectionName, databasePath)) {
        // The file was replaced under the connection (a restore, another window's restore): a
        // connection that stayed on the old file would read and write a file no longer the
        // database. Closed and opened again on the file now at the path. Its write-ahead log,
        // still at the path beside the new file, is first emptied into the old file: a log left
        // with its pages would be read into the new file by the next connection.
        {
            QSqlQuery checkpoint(db);
            checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        db = QSqlDatabase();
        Close();
        return SysConn();
    }
    if (!db.isOpen()) {
        QUrl url = QUrl::fromLocalFile(databasePath);
        db.setDatabaseName(QStringLiteral("file:%1?mode=rw").arg(QString::fromUtf8(url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority))));
        if (!db.open())
            throw DbError(db.lastError());
        RememberOpenFile(connectionName, databasePath);
        LimitWaits(db);
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        // Readers never block a writer nor a writer the readers (two windows, a backup while
        // the program works); the mode stays with the file.
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        AuditTrail::Install(db);   // the log's rows name the logged-in user
    }
    return db;
}

QSqlQuery& Tdm::Query()
{
    QSqlDatabase db = SysConn();
    if (!query)
        query = new QSqlQuery(db);
    return *query;
}

namespace {
// True while the server connection of name is open and libpq still holds it connected. Between
// statements, what the server sent meanwhile is read first: a server that restarted or ended the
// session has said so and closed the connection, which libpq then knows, so that the next
// statement (a save too) runs on a new connection instead of failing once.
bool Connected(const QString& name)
{
    if (!QSqlDatabase::contains(name))
        return false;
    const QSqlDatabase db = QSqlDatabase::database(name, false);
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    if (!handle.isValid())
        return false;
    PGconn* conn = *static_cast<PGconn* const*>(handle.data());
    // Reads without waiting: the server's last words first, then the end of the connection,
    // where libpq turns it bad.
    for (int read = 0; read < 2 && PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_IDLE; ++read)
        PQconsumeInput(conn);
    return PQstatus(conn) == CONNECTION_OK;
}
}

QSqlQuery Tdm::Browse(const TSelect& select) { return PagedQuery::Open(select); }

bool Tdm::ConnectionLost(const DbError& error)
{
    if (IsServer() && error.kind() != DbError::Kind::Busy &&
        (error.kind() == DbError::Kind::ConnectionLost || !Connected(connectionName)))
        dropped = true;
    return dropped;
}

void Tdm::ReadAgain(const std::function<void()>& run, const DbError& failure)
{
    if (InTransaction() || !ConnectionLost(failure))
        throw failure;
    // A server that did not answer is not asked again at once: the user is told, and the next
    // action connects again.
    if (TServerWait::IsNoAnswer(failure))
        throw failure;
    QSqlDatabase db = SysConn();   // a new connection: the old one is gone
    TServerWait wait(db.driver(), waitMilliseconds);
    if (!db.transaction())
        throw wait.Failure(db.lastError());
    try {
        Command(QStringLiteral("set transaction read only"));
        run();
    } catch (const DbError& e) {
        db.rollback();
        if (e.kind() == DbError::Kind::ReadOnly)
            throw failure;   // a write: never repeated blindly
        throw;
    }
    if (!db.commit()) {
        const DbError error = wait.Failure(db.lastError());
        db.rollback();
        throw error;
    }
}

QSqlQuery Tdm::Run(const QString& sql, const QVariantList& params)
{
    QSqlQuery q(SysConn());
    try {
        Exec(q, sql, params);
    } catch (const DbError& e) {
        // The failed statement goes now: freed later, it would be freed on the new connection
        // (the driver is the same) and break the transaction the statement is read again in.
        q = QSqlQuery();
        ReadAgain(
            [&] {
                q = QSqlQuery(SysConn());
                Exec(q, sql, params);
            },
            e);
    }
    return q;
}

int Tdm::Change(const QString& sql, const QVariantList& params) { return Run(sql, params).numRowsAffected(); }

void Tdm::Command(const QString& sql)
{
    QSqlQuery q(SysConn());
    TServerWait wait(q.driver(), waitMilliseconds);
    if (!q.exec(sql))
        throw wait.Failure(q.lastError());
}

// The driver prepares a statement on the server (a round trip of its own) before it runs it: the
// watch covers both.
void Tdm::Exec(QSqlQuery& query, const QString& sql, const QVariantList& params)
{
    TServerWait wait(query.driver(), dm().WaitLimit());
    if (!query.prepare(sql))
        throw wait.Failure(query.lastError());
    for (const QVariant& value : params)
        query.addBindValue(value);
    if (!query.exec())
        throw wait.Failure(query.lastError());
}

namespace {
// True when error refused an insert into table because its keys are used up: on the server the
// key's sequence reached its maximum; on the file an AUTOINCREMENT key past the largest integer,
// which SQLite refuses as SQLITE_FULL and so reads as a full disk.
bool KeysExhausted(Tdm& module, const QString& table, const DbError& error)
{
    if (module.IsServer())
        return error.Detail().contains(QLatin1String("reached maximum value of sequence"));
    if (error.kind() != DbError::Kind::DiskFull)
        return false;
    QSqlQuery q(module.SysConn());
    q.prepare(QStringLiteral("select seq from sqlite_sequence where name=?"));
    q.addBindValue(table);
    return q.exec() && q.next() && q.value(0).toLongLong() == std::numeric_limits<qlonglong>::max();
}
}

qlonglong Tdm::InsertRow(const QString& table, const QStringList& columns, const QVariantList& values,
                         const QString& key)
{
    const QString marks = QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','));
    try {
        QSqlQuery q = Run(QStringLiteral("insert into %1(%2) values(%3)").arg(table, columns.join(QLatin1Char(',')), marks) +
                              SqlDialect::Returning(key),
                          values);
        return NewKey(q);
    } catch (const DbError& e) {
        if (KeysExhausted(*this, table, e))
            throw DbError(DbError::Kind::Other, QStringLiteral("%1 的编号已经用尽，无法再添加记录，请与系统管理员联系。").arg(table),
                          e.Detail());
        throw;
    }
}

qlonglong Tdm::NewKey(QSqlQuery& query)
{
    if (query.isSelect())   // insert ... returning key
        return query.next() ? query.value(0).toLongLong() : 0;
    return query.lastInsertId().toLongLong();
}

void Tdm::UpdateRow(const QString& table, const QStringList& columns, QVariantList values, const QVariant& id,
                    const QString& key)
{
    QStringList sets;
    for (const QString& column : columns)
        sets << column + QStringLiteral("=?");
    values << id;
    if (Change(QStringLiteral("update %1 set %2 where %3=?").arg(table, sets.join(QLatin1Char(',')), key), values) == 0)
        throw DbError(DbError::Kind::Gone, QStringLiteral("%1 %2=%3").arg(table, key, id.toString()));
}

QSqlRecord Tdm::LoadRow(const QString& table, const QVariant& id, const QString& key)
{
    QSqlQuery q = Run(QStringLiteral("select * from %1 where %2=?").arg(table, key), {id});
    if (!q.next())
        throw DbError(DbError::Kind::Gone, QStringLiteral("%1 %2=%3").arg(table, key, id.toString()));
    return q.record();
}

namespace {
// True when an editor's value is what was loaded: numbers compared as numbers (the engines give
// integers, the inputs doubles or texts), dates and times as their stored texts.
bool SameAsLoaded(const QVariant& typed, const QVariant& loaded)
{
    const QVariant a = SqlDialect::Bindable(typed);
    const QVariant b = SqlDialect::Bindable(loaded);
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const auto numeric = [](const QVariant& v) {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
        }
    };
    if (numeric(a) || numeric(b)) {
        bool okA = false;
        bool okB = false;
        const double x = a.toDouble(&okA);
        const double y = b.toDouble(&okB);
        if (okA && okB)
            return x == y;
    }
    return a.toString() == b.toString();
}

const QString OwnerColumn = QStringLiteral("UserID");
// Where a record stands, compared also when the editor does not write it: a tree's node moved
// under another parent, a dictionary entry moved to another category.
const QStringList PlaceColumns{QStringLiteral("TopID"), QStringLiteral("CodeNum")};
}

void Tdm::UpdateLoaded(const QString& table, const QStringList& columns, QVariantList values, const QSqlRecord& loaded,
                       const QString& key)
{
    const int keyIndex = loaded.indexOf(key);
    if (keyIndex < 0)
        throw DbError(QStringLiteral("修改 %1 时没有读入的记录").arg(table));
    const QVariant id = loaded.value(keyIndex);
    // Only what the editor shows is compared (a visit stamping the customer's state beside an open
    // customer editor is no conflict), and only what it changed is written. The owner is compared
    // always: a record handed to someone else meanwhile is not taken back.
    QStringList sets;
    QVariantList setValues;
    QStringList same{key + QStringLiteral("=?")};
    QVariantList sameValues{id};
    QStringList compared;
    for (int i = 0; i < columns.size(); ++i) {
        const QString& column = columns.at(i);
        const int at = loaded.indexOf(column);
        if (at < 0 || !SameAsLoaded(values.value(i), loaded.value(at))) {
            sets << column + QStringLiteral("=?");
            setValues << values.value(i);
        }
        if (at >= 0 && at != keyIndex && !compared.contains(column, Qt::CaseInsensitive)) {
            compared << column;
            same << SqlDialect::SameValue(loaded.fieldName(at));
            sameValues << SqlDialect::Bindable(loaded.value(at));
        }
    }
    const int ownerIndex = loaded.indexOf(OwnerColumn);
    for (const QString& column : QStringList{OwnerColumn} + PlaceColumns) {
        const int at = loaded.indexOf(column);
        if (at >= 0 && !compared.contains(column, Qt::CaseInsensitive)) {
            same << SqlDialect::SameValue(loaded.fieldName(at));
            sameValues << SqlDialect::Bindable(loaded.value(at));
        }
    }
    const QString where = same.join(QStringLiteral(" and "));
    if (sets.isEmpty()) {
        // Nothing changed: nothing to write, but the row must still be there as loaded.
        QSqlQuery q = Run(QStringLiteral("select count(*) from %1 where %2").arg(table, where), sameValues);
        if (q.next() && q.value(0).toLongLong() > 0)
            return;
    } else if (Change(QStringLiteral("update %1 set %2 where %3").arg(table, sets.join(QLatin1Char(',')), where),
                      setValues + sameValues) > 0) {
        return;
    }
    const QString detail = QStringLiteral("%1 %2=%3").arg(table, key, id.toString());
    const DbError handedOver(DbError::Kind::Changed, QStringLiteral("此记录已移交给他人！"), detail);
    QSqlQuery now = Run(QStringLiteral("select %1 from %2 where %3=?").arg(ownerIndex >= 0 ? OwnerColumn : key, table, key), {id});
    if (now.next()) {
        if (ownerIndex >= 0 && !SameAsLoaded(now.value(0), loaded.value(ownerIndex)))
            throw handedOver;
        throw DbError(DbError::Kind::Changed, detail);
    }
    // Not among the rows the user sees: on the server a row handed to someone beyond his scope.
    if (IsServer() && ownerIndex >= 0) {
        qlonglong elsewhere = 0;
        try {
            elsewhere = CountEveryRow(table, key, id);
        } catch (const DbError&) {
        }
        if (elsewhere > 0)
            throw handedOver;
    }
    throw DbError(DbError::Kind::Gone, detail);
}

void Tdm::DeleteRow(const QString& table, const QVariant& id, const QString& key)
{
    if (Change(QStringLiteral("delete from %1 where %2=?").arg(table, key), {id}) == 0)
        throw DbError(DbError::Kind::Gone, QStringLiteral("%1 %2=%3").arg(table, key, id.toString()));
}

void Tdm::HoldRows(const QString& table, const QString& column, const QVariant& value, const QString& missing,
                   bool toDelete)
{
    if (!Run(SqlDialect::Hold(table, column, toDelete), {value}).next())
        throw DbError(DbError::Kind::Gone, missing, QStringLiteral("%1 %2=%3").arg(table, column, value.toString()));
}

TTransaction::TTransaction()
{
    // One transaction at a time on a connection, on both engines alike: the server would take a
    // second BEGIN for a warning and let the inner commit store the outer transaction's half.
    if (dm().openTransactions > 0)
        throw DbError(QStringLiteral("程序错误：一个事务中不能再开始另一个事务，这次操作没有保存。"));
    QSqlDatabase db = dm().SysConn();
    if (dm().IsServer()) {
        TServerWait wait(db.driver(), dm().WaitLimit());
        if (!db.transaction())
            throw wait.Failure(db.lastError());
    } else {
        // The write lock now, not at the first write: a transaction that read first would fail
        // at once (without waiting) when another connection wrote in between.
        QSqlQuery begin(db);
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
            throw DbError(begin.lastError());
    }
    open = true;
    ++dm().openTransactions;
}

// Only rolls back, on the connection the transaction ran on: it never connects again (that may
// fail, and a destructor that throws while an error is unwinding ends the program). A connection
// that dropped has nothing to roll back; the next statement opens a new one.
TTransaction::~TTransaction()
{
    if (!open)
        return;
    Tdm& module = dm();
    --module.openTransactions;
    try {
        if (QSqlDatabase::contains(module.connectionName)) {
            QSqlDatabase db = QSqlDatabase::database(module.connectionName, false);
            if (db.isOpen() && !db.rollback() && module.IsServer())
                module.dropped = module.dropped || !Connected(module.connectionName);
        }
    } catch (...) {
    }
}

bool TTransaction::commit()
{
    if (!open)
        return false;
    QSqlDatabase db = dm().SysConn();
    TServerWait wait(db.driver(), dm().WaitLimit());
    const bool committed = db.commit();
    const QSqlError error = db.lastError();
    open = false;
    --dm().openTransactions;
    if (!committed) {
        // A refused commit leaves the transaction open on the file: end it, or every later
        // statement would run inside it and vanish with it.
        db.rollback();
        throw wait.Failure(error, true);
    }
    return true;
}
