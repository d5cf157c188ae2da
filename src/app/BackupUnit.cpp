#include "app/BackupUnit.h"

#include "customers/AttachmentStore.h"

#include "data/BackgroundCount.h"

#include "data/Clock.h"
#include "data/DataFolder.h"
#include "data/DbError.h"
#include "app/MainUnit.h"
#include "data/TempFiles.h"
#include "files/NativeFiles.h"
#include "data/Schema.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QMenu>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <functional>
#include <limits>
#include <memory>
#include <sqlite3.h>
#include <thread>
#include <utility>

namespace {
const QString FileFilter = QStringLiteral("数据库备份 (*.mdb)");

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

// ---------------------------------------------------------------------------------------------
// SQLite's own interface, for the work that Qt's driver cannot do: whole scripts, connections of a
// worker thread, and the engine's error codes with the system's error number behind them.

// One sentence for a failed SQLite call: a full disk and a read-only file or folder are named in
// Chinese with the engine's text as detail; anything else keeps the engine's text.
QString SqliteFailure(sqlite3* db, const QString& path)
{
    const int code = db ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN;
    const int system = db ? native::ErrnoOfSystemError(sqlite3_system_errno(db)) : 0;
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    if ((code & 0xff) == SQLITE_FULL || native::DiskFull(system))
        return QStringLiteral("磁盘空间不足，无法写入 %1。（%2）").arg(Native(path), detail);
    if ((code & 0xff) == SQLITE_READONLY || system == EROFS)
        return QStringLiteral("%1 所在的磁盘或文件夹是只读的，无法写入。（%2）").arg(Native(path), detail);
    if (system == EACCES || system == EPERM)
        return QStringLiteral("没有读写 %1 的权限。（%2）").arg(Native(path), detail);
    return detail;
}

class TSqlite {
public:
    // Opens path (a file name, or a "file:" URI) with flags; raises DbError.
    TSqlite(const QString& path, int flags, const QString& shown) : shown(shown)
    {
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags | SQLITE_OPEN_URI, nullptr);
        if (rc != SQLITE_OK) {
            const QString message = SqliteFailure(db, shown);
            sqlite3_close(db);
            db = nullptr;
            throw DbError(message);
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 5000);
        // A file handed to the program runs nothing of its own: no functions in its schema with
        // side effects, no writes to its schema tables.
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    }
    ~TSqlite() { sqlite3_close_v2(db); }
    TSqlite(const TSqlite&) = delete;
    TSqlite& operator=(const TSqlite&) = delete;

    // Runs a script of statements without values.
    void Script(const QByteArray& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            sqlite3_free(error);
            Fail();
        }
    }
    [[noreturn]] void Fail() const { throw DbError(SqliteFailure(db, shown)); }

    sqlite3* db = nullptr;
    QString shown;   // the file named in messages
};

// A statement with bound values, stepped row by row; raises DbError.
class TStatement {
public:
    TStatement(TSqlite& conn, const QString& sql, const QVariantList& params = {}) : conn(conn)
    {
        if (sqlite3_prepare_v2(conn.db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            conn.Fail();
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& v = params[i];
            int rc = SQLITE_OK;
            if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
                rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
            else {
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text(st, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK)
                conn.Fail();
        }
    }
    ~TStatement() { sqlite3_finalize(st); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    bool Next()
    {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            conn.Fail();
        return false;
    }
    QString Text(int column) const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)));
    }
    qlonglong Int(int column) const { return sqlite3_column_int64(st, column); }
    bool IsInteger(int column) const { return sqlite3_column_type(st, column) == SQLITE_INTEGER; }

private:
    TSqlite& conn;
    sqlite3_stmt* st = nullptr;
};

QString FileUri(const QString& path, const char* mode)
{
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    return QStringLiteral("file:%1?mode=%2")
        .arg(QString::fromUtf8(url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)), QLatin1String(mode));
}

QString Quoted(const QString& name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

// One of the program's schema scripts, compiled into the resources from db/.
QByteArray SchemaScript(const QString& name)
{
    QFile file(QStringLiteral(":/db/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("程序缺少数据库结构 %1").arg(name));
    return file.readAll();
}
// The column names of table in the attached database schema ("main" for the file opened).
QStringList ColumnsOf(TSqlite& conn, const QString& table, const QString& schema = QStringLiteral("main"))
{
    QStringList names;
    TStatement info(conn, QStringLiteral("select name from pragma_table_info(?1, ?2)"), {table, schema});
    while (info.Next())
        names << info.Text(0);
    return names;
}

// The tables first; views and indexes once the rows are in.
const QStringList TableScripts = {QStringLiteral("01_schema.sql"), QStringLiteral("07_reminders.sql"), QStringLiteral("07_company.sql"),
                                  QStringLiteral("07_pool.sql"),
                                  QStringLiteral("08_audit.sql")};
// The import record (05) starts empty in a restored database: what it would take back refers to the
// state before the restore.
const QStringList LaterScripts = {QStringLiteral("02_views.sql"), QStringLiteral("03_indexes.sql"),
                                  QStringLiteral("03_indexes_sqlite.sql"), QStringLiteral("05_imports.sql"),
                                  QStringLiteral("06_unique_sqlite.sql"), QStringLiteral("07_search_keys.sql"),
                                  QStringLiteral("08_audit_triggers.sql"), QStringLiteral("99_version.sql")};

void SyncFile(const QString& path)
{
    if (const int error = native::SyncFile(path))
        throw DbError(WriteFailureText(path, error));
}

bool SameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir(fa.absolutePath()).canonicalPath() == QDir(fb.absolutePath()).canonicalPath() &&
           fa.fileName() == fb.fileName();
}

// ---------------------------------------------------------------------------------------------
// Long jobs: run on a thread of their own while the main thread keeps the window painted.

struct TJobState {
    std::atomic<int> stage{0};        // index into the job's stage labels
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};     // 0: no measure yet (a busy bar)
    std::atomic<bool> watching{false};
    QString watchedFile;              // while watching, done is this file's size (set before start)
};

// Runs work on a thread of its own. With a QApplication a modal progress dialog named name shows
// the stage and the progress over parent, and the event loop keeps every window painted until the
// work is done; without one (the command line) the work runs here. An exception of the work is
// raised here.
void RunLongJob(QWidget* parent, const QString& name, const QString& title, const QStringList& stages,
                TJobState& state, const std::function<void()>& work)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        work();
        return;
    }
    QProgressDialog dialog(stages.value(0), QString(), 0, 0, parent);
    dialog.setObjectName(name);
    dialog.setWindowTitle(title);
    dialog.setCancelButton(nullptr);   // a file half replaced is not a state to stop in
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumWidth(420);
    auto update = [&] {
        dialog.setLabelText(stages.value(state.stage, stages.value(0)));
        const qint64 total = state.total;
        qint64 done = state.done;
        if (state.watching)
            done = QFileInfo(state.watchedFile).size();
        if (total <= 0) {
            dialog.setRange(0, 0);
        } else {
            // in thousandths, so that sizes beyond an int fit
            dialog.setRange(0, 1000);
            dialog.setValue(int(std::min<qint64>(999, done * 1000 / total)));
        }
    };
    update();
    dialog.show();

    QEventLoop loop;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, &dialog, update);
    timer.start();
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    timer.stop();
    dialog.close();
    if (failure)
        std::rethrow_exception(failure);
}

// ---------------------------------------------------------------------------------------------
// The work itself; safe on a worker thread (no Qt connection, no dm()).

// Why the file at path is no backup of this program's database; empty when it is one.
QString CheckFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("文件不存在：%1").arg(Native(path));
    if (!info.isFile())
        return QStringLiteral("%1 不是文件。").arg(Native(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取文件 %1：%2").arg(Native(path), file.errorString());
    if (file.read(16) != QByteArray("SQLite format 3\0", 16))
        return QStringLiteral("文件 %1 不是数据库文件。").arg(Native(path));
    file.close();

    const QList<TProgramTable>* program = nullptr;
    try {
        program = &ProgramTables();
    } catch (const DbError& e) {
        return e.message();
    }
    try {
        TSqlite conn(FileUri(path, "ro"), SQLITE_OPEN_READONLY, path);
        QStringList problems;
        try {
            // The structure of every page; the backup's indexes are never used (a restore builds
            // its own), its tables' pages are what a restore reads.
            TStatement check(conn, QStringLiteral("PRAGMA quick_check(5)"));
            while (check.Next())
                problems << check.Text(0);
        } catch (const DbError& e) {
            problems = QStringList{e.message()};
        }
        if (problems != QStringList{QStringLiteral("ok")})
            return QStringLiteral("文件已损坏（%1）。").arg(problems.join(QStringLiteral("；")));
        QStringList missing;
        QStringList columnProblems;
        for (const TProgramTable& table : *program) {
            TStatement kind(conn, QStringLiteral("select count(*) from sqlite_master where type='table' and name=?1 collate nocase"),
                            {table.name});
            if (!kind.Next() || kind.Int(0) == 0) {
                missing << table.name;
                continue;
            }
            const QStringList have = ColumnsOf(conn, table.name);
            QStringList lacking;
            for (const QString& column : table.columns)
                if (!have.contains(column, Qt::CaseInsensitive))
                    lacking << column;
            if (!lacking.isEmpty())
                columnProblems << QStringLiteral("数据表 %1 缺少列 %2").arg(table.name, lacking.join(QStringLiteral("、")));
        }
        if (!missing.isEmpty())
            return QStringLiteral("文件不是本系统的数据库备份（缺少数据表：%1）。").arg(missing.join(QStringLiteral("、")));
        if (!columnProblems.isEmpty())
            return QStringLiteral("文件不是本系统的完整备份（%1）。").arg(columnProblems.join(QStringLiteral("；")));
    } catch (const DbError& e) {
        return QStringLiteral("无法打开文件 %1：%2").arg(Native(path), e.message());
    }
    return {};
}

// Writes a consistent copy of the database at source into the empty file target, by SQLite itself
// on a read-only connection of its own: it sees the last committed state (the WAL's included),
// whatever transaction another connection has open, and writers go on meanwhile. The progress is
// target's size against the pages in use. A failure to write names the file shown.
void WriteCopy(const QString& source, const QString& target, const QString& shown, TJobState& state)
{
    TSqlite conn(FileUri(source, "ro"), SQLITE_OPEN_READONLY, source);
    TStatement begin(conn, QStringLiteral("begin"));
    begin.Next();
    qint64 pages = 0, free = 0, size = 0;
    {
        TStatement q(conn, QStringLiteral("select (select page_count from pragma_page_count()), "
                                          "(select freelist_count from pragma_freelist_count()), "
                                          "(select page_size from pragma_page_size())"));
        if (q.Next()) {
            pages = q.Int(0);
            free = q.Int(1);
            size = q.Int(2);
        }
    }
    TStatement end(conn, QStringLiteral("commit"));
    end.Next();
    state.total = std::max<qint64>(1, (pages - free) * size);
    state.watching = true;
    try {
        TStatement vacuum(conn, QStringLiteral("VACUUM INTO ?1"), {target});
        vacuum.Next();
    } catch (const DbError&) {
        state.watching = false;
        // Usually the target's disk: the copy is what is written.
        if (const int code = sqlite3_extended_errcode(conn.db); (code & 0xff) == SQLITE_FULL || (code & 0xff) == SQLITE_IOERR ||
                                                                 (code & 0xff) == SQLITE_READONLY || (code & 0xff) == SQLITE_CANTOPEN)
            throw DbError(SqliteFailure(conn.db, shown));
        throw;
    }
    state.watching = false;
    state.done = state.total.load();
}

// Builds the database at target (an empty file) from the program's schema and the rows of the
// backup at source: every known table and column, nothing else, in one transaction; each table's
// rows counted again in the new file. Raises DbError naming what is wrong (a failed write names the
// file shown).
// The largest key a restored table may have reached: room for a million more rows.
constexpr qlonglong LargestRestoredKey = std::numeric_limits<qlonglong>::max() - 1000000;

// The most bytes one value of a column may hold in a restored database: a mail's text and the
// operations log's values (a whole row) up to 4 MB, a document up to the attachments' limit,
// anything else up to 1 MB. No screen of the program writes more; a backup that holds more was
// not written by it, and such a value would stall every list that shows it.
qint64 LargestValue(const QString& table, const QString& column)
{
    if (table.compare(QLatin1String("hb_MailBody"), Qt::CaseInsensitive) == 0 &&
        column.compare(QLatin1String("MailBody"), Qt::CaseInsensitive) == 0)
        return 4 * 1024 * 1024;
    // The operations log holds a row's values, before and after, in one text.
    if (table.compare(QLatin1String("hb_AuditLog"), Qt::CaseInsensitive) == 0)
        return 4 * 1024 * 1024;
    // A document is stored whole, up to the attachments' own limit.
    if (table.compare(QLatin1String("hb_Attachment"), Qt::CaseInsensitive) == 0 &&
        column.compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0)
        return attachments::MaxSize;
    return 1024 * 1024;
}

// Refuses a backup holding a value beyond its column's size (LargestValue), naming the first.
void RefuseOversizedValues(TSqlite& conn, const QList<TProgramTable>& program)
{
    for (const TProgramTable& table : program) {
        QStringList lengths;
        for (const QString& column : table.columns)
            lengths << QStringLiteral("max(length(cast(%1 as blob)))").arg(Quoted(column));
        TStatement longest(conn, QStringLiteral("select %1 from backup.%2").arg(lengths.join(QLatin1Char(',')), Quoted(table.name)));
        if (!longest.Next())
            continue;
        for (int i = 0; i < table.columns.size(); ++i) {
            const qint64 bytes = longest.Int(i);
            if (bytes > LargestValue(table.name, table.columns[i]))
                throw DbError(QStringLiteral("备份文件中数据表 %1 的 %2 列有一个值长达 %3 字节，超出了本系统的限制，不能恢复。")
                                  .arg(table.name, table.columns[i])
                                  .arg(bytes));
        }
    }
}

void BuildFromBackup(const QString& source, const QString& target, const QString& shown, TJobState& state)
{
    const QList<TProgramTable>& program = ProgramTables();
    TSqlite conn(target, SQLITE_OPEN_READWRITE, shown);
    conn.Script("PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF; PRAGMA cache_size=-65536;");
    {
        TStatement attach(conn, QStringLiteral("ATTACH ?1 AS backup"), {FileUri(source, "ro")});
        attach.Next();
    }
    conn.Script("BEGIN");
    for (const QString& script : TableScripts)
        conn.Script(SchemaScript(script));

    QList<qlonglong> counts;
    qint64 total = 0;
    for (const TProgramTable& table : program) {
        TStatement count(conn, QStringLiteral("select count(*) from backup.%1").arg(Quoted(table.name)));
        count.Next();
        counts << count.Int(0);
        total += count.Int(0);
    }
    RefuseOversizedValues(conn, program);
    state.total = std::max<qint64>(1, total);
    state.stage = 1;

    for (int t = 0; t < program.size(); ++t) {
        const TProgramTable& table = program[t];
        QStringList columns;
        for (const QString& column : table.columns)
            columns << Quoted(column);
        const QString list = columns.join(QLatin1Char(','));
        const QString name = Quoted(table.name), key = Quoted(table.key);
        // In pieces in key order, so that the progress moves; a row whose key is not a whole
        // number or is missing fails the count below.
        const QString copy = QStringLiteral("insert into main.%1(%2) select %2 from backup.%1 where %3>?1 order by %3 limit 5000")
                                 .arg(name, list, key);
        qlonglong last = std::numeric_limits<qlonglong>::min();
        for (;;) {
            {
                TStatement step(conn, copy, {last});
                try {
                    step.Next();
                } catch (const DbError& e) {
                    throw DbError(QStringLiteral("数据表 %1 的数据不符合本系统的结构（%2）。").arg(table.name, e.message()));
                }
            }
            const int copied = sqlite3_changes(conn.db);
            if (copied == 0)
                break;
            state.done += copied;
            TStatement max(conn, QStringLiteral("select max(%1) from main.%2").arg(key, name));
            max.Next();
            last = max.Int(0);
        }
        TStatement count(conn, QStringLiteral("select count(*) from main.%1").arg(name));
        count.Next();
        if (count.Int(0) != counts[t])
            throw DbError(QStringLiteral("数据表 %1 有 %2 行无法复制（缺少或重复的编号）。").arg(table.name).arg(counts[t] - count.Int(0)));
    }

    // New keys continue after the backup's, also after rows it had deleted.
    bool hasSequence = false;
    {
        TStatement q(conn, QStringLiteral("select count(*) from backup.sqlite_master where type='table' and name='sqlite_sequence'"));
        hasSequence = q.Next() && q.Int(0) > 0;
    }
    for (const TProgramTable& table : program) {
        if (!hasSequence)
            break;
        qlonglong value = 0;
        {
            TStatement seq(conn, QStringLiteral("select seq from backup.sqlite_sequence where name=?1 collate nocase"), {table.name});
            if (!seq.Next() || !seq.IsInteger(0))
                continue;
            value = seq.Int(0);
        }
        // A table whose keys are used up (or nearly) would refuse every new row after the restore.
        if (value > LargestRestoredKey)
            throw DbError(QStringLiteral("备份文件中数据表 %1 的编号已经用尽（%2），恢复后无法再添加记录，不能恢复。")
                              .arg(table.name)
                              .arg(value));
        TStatement raise(conn, QStringLiteral("update main.sqlite_sequence set seq=?2 where name=?1 and seq<?2"), {table.name, value});
        raise.Next();
        TStatement add(conn, QStringLiteral("insert into main.sqlite_sequence(name,seq) select ?1,?2 "
                                            "where not exists (select 1 from main.sqlite_sequence where name=?1)"),
                       {table.name, value});
        add.Next();
    }
    state.stage = 2;
    state.total = 0;
    for (const QString& script : LaterScripts)
        conn.Script(SchemaScript(script));
    conn.Script("COMMIT");
    TStatement detach(conn, QStringLiteral("DETACH backup"));
    detach.Next();
}

// The database at live is taken over for the restore: refused while another program (or another
// window of this one) has it open; its WAL is then checkpointed into the file and the file set to
// a rollback journal, so that the file kept as it was holds everything and no -wal file is left
// beside the name for the restored file. The program's own connection is closed before.
void TakeOver(const QString& live)
{
    if (!QFileInfo::exists(live))
        return;
    const QString inUse = QStringLiteral("数据库正被其他程序或窗口使用，请先关闭它们再恢复。");
    {
        TSqlite conn(live, SQLITE_OPEN_READWRITE, live);
        sqlite3_busy_timeout(conn.db, 1000);
        conn.Script("PRAGMA locking_mode=EXCLUSIVE");
        // In WAL mode every open connection holds a shared lock on the file: the exclusive lock
        // is had only when no other connection is open.
        char* error = nullptr;
        const int rc = sqlite3_exec(conn.db, "BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, &error);
        sqlite3_free(error);
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
            throw DbError(inUse + QStringLiteral("（%1）").arg(QString::fromUtf8(sqlite3_errmsg(conn.db))));
        if (rc != SQLITE_OK)
            conn.Fail();
        conn.Script("PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE");
    }
    for (const char* side : {"-wal", "-journal"})
        if (QFileInfo::exists(live + QLatin1String(side)))   // opened again in the meantime
            throw DbError(inUse + QStringLiteral("（%1）").arg(Native(live + QLatin1String(side))));
}

// The tables and views of the program's schema, read once from the scripts into a database in
// memory.
QList<TProgramTable> ReadProgramTables()
{
    TSqlite conn(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE, QStringLiteral(":memory:"));
    for (const QString& script : TableScripts)
        conn.Script(SchemaScript(script));
    QList<TProgramTable> tables;
    TStatement names(conn, QStringLiteral("select name from sqlite_master where type='table' "
                                          "and name not like 'sqlite\\_%' escape '\\' order by name"));
    while (names.Next()) {
        TProgramTable table;
        table.name = names.Text(0);
        TStatement columns(conn, QStringLiteral("select name, pk, upper(type) from pragma_table_info(?1) order by cid"), {table.name});
        while (columns.Next()) {
            table.columns << columns.Text(0);
            if (columns.Int(1) == 1 && columns.Text(2) == QLatin1String("INTEGER"))
                table.key = columns.Text(0);
        }
        if (table.key.isEmpty())
            throw DbError(QStringLiteral("数据表 %1 没有整数编号列").arg(table.name));
        tables << table;
    }
    return tables;
}

// The automatic backups in folder, oldest first (their names sort by time).
QStringList AutoBackups(const QDir& folder)
{
    static const QRegularExpression pattern(QStringLiteral("^PemroxCRM-\\d{8}-\\d{4}\\.mdb$"));
    QStringList names = folder.entryList({QStringLiteral("PemroxCRM-*.mdb")}, QDir::Files, QDir::Name);
    names = names.filter(pattern);
    return names;
}

// The program works on a server database: backups are the server's business. Decided by the
// chosen database, before any connection, so that a server out of reach gets the same answer.
bool OnServerDatabase() { return dm().IsServer(); }

void RefuseServerDatabase()
{
    if (OnServerDatabase())
        throw DbError(ServerBackupHint());
}

// The current database file kept as keep: a second name for the same file where the file system
// has links, a copy where it has not (the connection is closed by then).
void KeepCurrentFile(const QString& live, const QString& keep)
{
    if (!QFileInfo::exists(live))
        return;
    const QString folder = QFileInfo(keep).absolutePath();
    const QString part = UnusedTemporaryPath(folder, QFileInfo(keep).fileName());
    if (native::HardLink(live, part) == 0) {
        if (const int error = native::Replace(part, keep)) {
            QFile::remove(part);
            throw DbError(QStringLiteral("无法保留当前数据库：") + WriteFailureText(keep, error));
        }
        return;
    }
    TTempFile copy(folder, QFileInfo(keep).fileName());
    QFile::remove(copy.Path());
    QFile from(live);
    if (!from.copy(copy.Path()))
        throw DbError(QStringLiteral("无法保留当前数据库 %1：%2").arg(Native(keep), from.errorString()));
    SyncFile(copy.Path());
    copy.RenameTo(keep);
}

// The restore, with the backup already checked or not.
// The file a restore reads: the backup itself, or, for a backup of an older version, a copy of it
// beside the live database brought up to this program's version (the backup itself is never
// changed). Raises DbError for a backup of a newer version or a copy that cannot be upgraded.
struct TRestoreSource {
    QString path;
    std::unique_ptr<TTempFile> upgraded;
};

TRestoreSource PrepareSource(const QString& backup, const QString& live)
{
    TRestoreSource source{backup, nullptr};
    const int version = Schema::FileVersion(backup);
    if (version > Schema::Current())
        throw DbError(Schema::NewerText(version));
    if (version < 0 || version == Schema::Current())
        return source;   // not a database (the check says so) or of this version
    source.upgraded = std::make_unique<TTempFile>(QFileInfo(live).absolutePath(), QFileInfo(live).fileName());
    if (const QString problem = Schema::CopyDatabaseFile(backup, source.upgraded->Path()); !problem.isEmpty())
        throw DbError(QStringLiteral("无法读取备份文件（%1）。").arg(problem));
    if (const QString problem = Schema::RunFileSteps(source.upgraded->Path(), version); !problem.isEmpty()) {
        // Most often no backup of this program at all (another program's database is version 0
        // too): the check of the file itself says what it lacks.
        if (const QString reason = CheckFile(backup); !reason.isEmpty())
            throw DbError(reason);
        throw DbError(QStringLiteral("备份文件无法升级到本程序的版本（%1）。").arg(problem));
    }
    source.path = source.upgraded->Path();
    return source;
}

void Restore(const QString& path, QWidget* window, bool check)
{
    const QString live = dm().DatabasePath();
    RefuseServerDatabase();
    if (SameFile(path, live))
        throw DbError(QStringLiteral("无法恢复：所选文件就是当前的数据库文件。"));

    // The new database is built and checked beside the current one first; until the rename below
    // the current database is untouched.
    TTempFile temp(QFileInfo(live).absolutePath(), QFileInfo(live).fileName());
    TJobState state;
    if (!check)
        state.stage = 1;
    try {
        RunLongJob(window, QStringLiteral("RestoreProgress"), QStringLiteral("恢复数据库"),
                   {QStringLiteral("正在检查备份文件……"), QStringLiteral("正在复制数据……"), QStringLiteral("正在建立索引……")},
                   state, [&] {
                       TRestoreSource source{path, nullptr};
                       if (check) {
                           source = PrepareSource(path, live);
                           if (const QString reason = CheckFile(source.path); !reason.isEmpty())
                               throw DbError(reason);
                       }
                       BuildFromBackup(source.path, temp.Path(), live, state);
                       SyncFile(temp.Path());
                   });
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("无法恢复：") + e.message());
    }

    // Every connection of the program to the file is closed before it is replaced: the main one
    // and the counting worker's (held off the file until the new one is in place). Any other opens
    // the new file at its next statement (Tdm::SysConn compares the file's identity).
    {
        TBackgroundCount::THold counts;
        dm().Close();
        try {
            TakeOver(live);
            KeepCurrentFile(live, BeforeRestorePath());
            temp.RenameTo(live);
        } catch (const DbError& e) {
            throw DbError(QStringLiteral("无法恢复：") + e.message());
        }
    }
    QFile::setPermissions(BeforeRestorePath(), QFile::ReadOwner | QFile::WriteOwner);
    dm().Run(QStringLiteral("select count(*) from hb_SysUser"));   // the restored file opens
}
}

const QList<TProgramTable>& ProgramTables()
{
    static const QList<TProgramTable> tables = ReadProgramTables();
    return tables;
}

QString BackupFileName(const QDateTime& moment)
{
    return QStringLiteral("PemroxCRM-%1.mdb").arg(moment.toString(QStringLiteral("yyyyMMdd-HHmm")));
}

void BackupDatabase(const QString& target, QWidget* window)
{
    RefuseServerDatabase();
    const QString source = dm().DatabasePath();
    const QString path = QFileInfo(target).absoluteFilePath();
    if (!QFileInfo::exists(source))
        throw DbError(QStringLiteral("备份失败：数据库文件不存在：%1").arg(Native(source)));
    // The program's own connection reads first: after a crash it is the one that may roll back
    // what was left half-written, which a read-only connection cannot do.
    dm().Run(QStringLiteral("select count(*) from sqlite_master"));
    if (QFileInfo(path).isDir())
        throw DbError(QStringLiteral("备份失败：%1 是文件夹。").arg(Native(path)));
    if (SameFile(path, source))
        throw DbError(QStringLiteral("备份失败：备份文件不能是数据库文件本身。"));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw DbError(QStringLiteral("备份失败：文件夹不存在：%1").arg(Native(folder)));

    try {
        TTempFile temp(folder, QFileInfo(path).fileName());
        TJobState state;
        state.watchedFile = temp.Path();
        RunLongJob(window, QStringLiteral("BackupProgress"), QStringLiteral("备份数据库"),
                   {QStringLiteral("正在备份数据库，请稍候……"), QStringLiteral("正在检查备份……")}, state, [&] {
                       WriteCopy(source, temp.Path(), path, state);
                       SyncFile(temp.Path());
                       state.stage = 1;
                       if (const QString reason = CheckFile(temp.Path()); !reason.isEmpty())
                           throw DbError(reason);
                   });
        temp.RenameTo(path);
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("备份失败：") + e.message());
    }
}

QString CheckBackupFile(const QString& path) { return CheckFile(path); }

QString BeforeRestorePath() { return dm().DatabasePath() + QStringLiteral(".before-restore"); }

void RestoreDatabase(const QString& path, QWidget* window) { Restore(path, window, true); }

QString AutoBackupFolder() { return QFileInfo(dm().DatabasePath()).dir().filePath(QStringLiteral("backup")); }

void AutoBackup(QWidget* window)
{
    if (OnServerDatabase())
        return;   // nothing of this machine's to keep: the server is backed up where it runs
    try {
        const QDir folder(AutoBackupFolder());
        const QString today = QStringLiteral("PemroxCRM-") + Clock::today().toString(QStringLiteral("yyyyMMdd-"));
        if (!AutoBackups(folder).filter(QRegularExpression(QLatin1Char('^') + today)).isEmpty())
            return;   // not the first exit of the day
        if (!folder.exists()) {
            if (!QDir().mkpath(folder.path()))
                throw DbError(QStringLiteral("无法建立文件夹 %1").arg(Native(folder.path())));
            QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        BackupDatabase(folder.filePath(BackupFileName(Clock::now())), window);
        QStringList backups = AutoBackups(folder);
        while (backups.size() > AutoBackupKeep) {
            const QString oldest = folder.filePath(backups.takeFirst());
            if (!QFile::remove(oldest))
                throw DbError(QStringLiteral("无法删除旧的备份 %1").arg(Native(oldest)));
        }
    } catch (const std::exception& e) {
        ui::ShowError(QStringLiteral("自动备份失败：") + QString::fromUtf8(e.what()));
    }
}

void ConnectExitBackup(TMainForm* form)
{
    QObject::connect(form, &TMainForm::Exiting, form, [form, done = std::make_shared<bool>(false)] {
        if (!std::exchange(*done, true))
            AutoBackup(form);
    });
}

bool IsServerDatabase(const QSqlDatabase& db) { return db.driverName() != QLatin1String("QSQLITE"); }

QString ServerBackupHint()
{
    return QStringLiteral("服务器数据库由服务器自己的工具（pg_dump）备份和恢复。");
}

void ApplyDatabaseKind(QAction* backupMenu, QAction* restoreMenu, const QSqlDatabase& db)
{
    const bool server = IsServerDatabase(db);
    for (QAction* action : {backupMenu, restoreMenu}) {
        if (!action)
            continue;
        action->setEnabled(!server);
        action->setToolTip(server ? ServerBackupHint() : QString());
        for (QObject* owner : action->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(owner); menu && server)
                menu->setToolTipsVisible(true);
    }
}

void BackupMenuClick(TMainForm* form)
{
    if (OnServerDatabase()) {
        ui::ShowMessage(ServerBackupHint());
        return;
    }
    const QString path = ui::SaveFileName(form, QStringLiteral("备份数据库"),
                                          QDir::home().filePath(BackupFileName(Clock::now())), FileFilter);
    if (path.isEmpty())
        return;
    BackupDatabase(path, form);
    ui::ShowMessage(QStringLiteral("备份完成：") + Native(QFileInfo(path).absoluteFilePath()));
}

namespace {
// What a backup holds, for the question before it replaces the data: when it was written and how
// many customers and orders it has.
QString BackupSummary(const QString& path)
{
    TSqlite conn(FileUri(path, "ro"), SQLITE_OPEN_READONLY, Native(path));
    auto count = [&](const char* table) {
        TStatement q(conn, QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
        return q.Next() ? q.Int(0) : 0;
    };
    return QStringLiteral("备份文件写于 %1，有 %2 个客户、%3 个订单。")
        .arg(QFileInfo(path).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm")))
        .arg(count("hb_CustomerInfo"))
        .arg(count("hb_OrderInfo"));
}
}

void RestoreMenuClick(TMainForm* form)
{
    if (OnServerDatabase()) {
        ui::ShowMessage(ServerBackupHint());
        return;
    }
    const QString folder = QFileInfo(AutoBackupFolder()).isDir() ? AutoBackupFolder() : QDir::homePath();
    const QString path = ui::OpenFileName(form, QStringLiteral("恢复数据库"), folder,
                                          FileFilter + QStringLiteral(";;所有文件 (*)"));
    if (path.isEmpty())
        return;
    QString reason;
    TRestoreSource source{path, nullptr};
    const QString live = dm().DatabasePath();
    {
        TJobState state;
        RunLongJob(form, QStringLiteral("RestoreProgress"), QStringLiteral("恢复数据库"), {QStringLiteral("正在检查备份文件……")},
                   state, [&] {
                       try {
                           source = PrepareSource(path, live);
                           reason = CheckFile(source.path);
                       } catch (const DbError& e) {
                           reason = e.message();
                       }
                   });
    }
    if (!reason.isEmpty()) {
        ui::ShowMessage(QStringLiteral("无法恢复：") + reason);
        return;
    }
    if (!ui::AskQuestion(BackupSummary(source.path) + QStringLiteral("\n恢复将替换当前全部数据，是否继续？")))
        return;
    Restore(source.path, form, false);
    ui::ShowMessage(QStringLiteral("数据库已恢复，请重新登录。"));
    if (form)
        form->ReturnToLogin();   // the restored users and roles may differ
}

bool IsBackupCommand(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--backup") == 0)
            return true;
    return false;
}

int RunBackupCommand(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (arguments.size() != 3 || arguments.at(1) != QLatin1String("--backup") || arguments.at(2).isEmpty()) {
        // The program's own name: CRMProject in a build folder, pemrox-crm installed.
        err << "用法：" << QFileInfo(arguments.value(0, QStringLiteral("CRMProject"))).fileName() << " --backup 文件\n";
        return 2;
    }
    // The database the program would work on: with a server configured beside it, the file there
    // is not the one in use, and a copy of it would not be the team's data.
    if (const QString problem = dm().ChooseDatabase(arguments); !problem.isEmpty()) {
        err << problem << '\n';
        return 1;
    }
    // Installed, a user's first start may be a scheduled backup: his database is made as the
    // window would make it.
    if (!dm().IsServer()) {
        if (const QString problem = MakeUserDatabase(DataPlace()); !problem.isEmpty()) {
            err << problem << '\n';
            return 1;
        }
    }
    if (!dm().IsServer()) {
        if (const QString problem = Schema::UpgradeFile(dm().DatabasePath(), AutoBackupFolder()).problem; !problem.isEmpty()) {
            err << problem << '\n';
            return 1;
        }
    }
    RemoveStaleTemporaryFiles();
    int code = 0;
    try {
        BackupDatabase(arguments.at(2));
        out << "备份完成：" << Native(QFileInfo(arguments.at(2)).absoluteFilePath()) << '\n';
    } catch (const std::exception& e) {
        err << QString::fromUtf8(e.what()) << '\n';
        code = 1;
    }
    dm().Close();
    return code;
}
