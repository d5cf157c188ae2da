#include "core/BackupUnit.h"

#include "core/Clock.h"
#include "core/DbError.h"
#include "core/MainUnit.h"
#include "core/dmUnit.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
const QString FileFilter = QStringLiteral("数据库备份 (*.mdb)");

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }
QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A connection of its own to a database file, removed again when it goes out of scope. Queries on
// it must end before it does.
class TFileConnection {
public:
    TFileConnection(const QString& path, bool readOnly)
    {
        static int serial = 0;
        name = QStringLiteral("BackupConn%1").arg(++serial);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        const QUrl url = QUrl::fromLocalFile(path);
        db.setDatabaseName(QStringLiteral("file:%1?mode=%2")
                               .arg(QString::fromUtf8(url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)),
                                    readOnly ? QStringLiteral("ro") : QStringLiteral("rw")));
        if (!db.open()) {
            const QString message = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw DbError(message);
        }
    }
    ~TFileConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    TFileConnection(const TFileConnection&) = delete;
    TFileConnection& operator=(const TFileConnection&) = delete;

    // Runs sql and returns the first column of every row.
    QStringList Column(const QString& sql, const QVariantList& params = {}) const
    {
        QSqlQuery q(QSqlDatabase::database(name, false));
        Tdm::Exec(q, sql, params);
        QStringList values;
        while (q.next())
            values << q.value(0).toString();
        return values;
    }

private:
    QString name;
};

void SyncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
        const QString message = SystemError();
        if (fd >= 0)
            ::close(fd);
        throw DbError(QStringLiteral("无法写入文件 %1：%2").arg(Native(path), message));
    }
    ::close(fd);
}

// After a rename the folder's entry is what must reach the disk; file systems that cannot sync a
// folder are left as they are.
void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A new empty file in a folder, readable and writable by its owner only, under a hidden name; it
// is removed again unless it was renamed into place.
class TTempFile {
public:
    TTempFile(const QString& folder, const QString& stem)
    {
        QByteArray pattern = QFile::encodeName(QDir(folder).filePath(QLatin1Char('.') + stem + QStringLiteral("-XXXXXX")));
        const int fd = ::mkstemp(pattern.data());   // mode 0600
        if (fd < 0)
            throw DbError(QStringLiteral("无法在文件夹 %1 中写入文件：%2").arg(Native(folder), SystemError()));
        ::close(fd);
        path = QFile::decodeName(pattern);
    }
    ~TTempFile()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    // Puts the file in place of target in one step: target is either the old file or this one.
    void RenameTo(const QString& target)
    {
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0)
            throw DbError(QStringLiteral("无法写入文件 %1：%2").arg(Native(target), SystemError()));
        path.clear();
        SyncFolder(QFileInfo(target).absolutePath());
    }

    QString path;
};

bool SameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir(fa.absolutePath()).canonicalPath() == QDir(fb.absolutePath()).canonicalPath() &&
           fa.fileName() == fb.fileName();
}

// Writes a consistent copy of the database at source into the empty file target, by SQLite itself
// on a read-only connection of its own: it sees the last committed state, whatever transaction
// another connection has open.
void VacuumInto(const QString& source, const QString& target)
{
    TFileConnection conn(source, true);
    conn.Column(QStringLiteral("VACUUM INTO ?"), {target});
}

// The tables and views of the open database: what a backup of it must hold.
QStringList ProgramTables()
{
    QStringList names;
    QSqlQuery q = dm().Run(QStringLiteral("select name from sqlite_master where type in ('table','view') "
                                          "and name not like 'sqlite\\_%' escape '\\' order by name"));
    while (q.next())
        names << q.value(0).toString();
    return names;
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
    const QString part = keep + QStringLiteral(".part");
    QFile::remove(part);
    if (::link(QFile::encodeName(live).constData(), QFile::encodeName(part).constData()) != 0) {
        QFile copy(live);
        if (!copy.copy(part))
            throw DbError(QStringLiteral("无法保留当前数据库 %1：%2").arg(Native(keep), copy.errorString()));
        SyncFile(part);
    }
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(keep).constData()) != 0) {
        const QString message = SystemError();
        QFile::remove(part);
        throw DbError(QStringLiteral("无法保留当前数据库 %1：%2").arg(Native(keep), message));
    }
}

// The wait cursor while a long file operation runs in the window.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};
}

QString BackupFileName(const QDateTime& moment)
{
    return QStringLiteral("PemroxCRM-%1.mdb").arg(moment.toString(QStringLiteral("yyyyMMdd-HHmm")));
}

void BackupDatabase(const QString& target)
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

    TTempFile temp(folder, QFileInfo(path).fileName());
    try {
        VacuumInto(source, temp.path);
        SyncFile(temp.path);
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("备份失败：") + e.message());
    }
    const QString reason = CheckBackupFile(temp.path);
    if (!reason.isEmpty())
        throw DbError(QStringLiteral("备份失败：") + reason);
    temp.RenameTo(path);
}

QString CheckBackupFile(const QString& path)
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

    QStringList required;
    try {
        required = ProgramTables();
    } catch (const DbError& e) {
        return QStringLiteral("无法读取当前数据库的结构：") + e.message();
    }
    try {
        TFileConnection conn(path, true);
        QStringList problems;
        try {
            problems = conn.Column(QStringLiteral("PRAGMA integrity_check(5)"));
        } catch (const DbError& e) {
            problems = QStringList{e.message()};
        }
        if (problems != QStringList{QStringLiteral("ok")})
            return QStringLiteral("文件已损坏（%1）。").arg(problems.join(QStringLiteral("；")));
        const QStringList have = conn.Column(QStringLiteral("select name from sqlite_master where type in ('table','view')"));
        QStringList missing;
        for (const QString& name : required)
            if (!have.contains(name, Qt::CaseInsensitive))
                missing << name;
        if (!missing.isEmpty())
            return QStringLiteral("文件不是本系统的数据库备份（缺少数据表：%1）。").arg(missing.join(QStringLiteral("、")));
    } catch (const DbError& e) {
        return QStringLiteral("无法打开文件 %1：%2").arg(Native(path), e.message());
    }
    return {};
}

QString BeforeRestorePath() { return dm().DatabasePath() + QStringLiteral(".before-restore"); }

void RestoreDatabase(const QString& path)
{
    const QString live = dm().DatabasePath();
    RefuseServerDatabase();
    if (SameFile(path, live))
        throw DbError(QStringLiteral("无法恢复：所选文件就是当前的数据库文件。"));

    // The backup's copy is made and checked beside the database first; until the rename below the
    // current database is untouched.
    TTempFile temp(QFileInfo(live).absolutePath(), QFileInfo(live).fileName() + QStringLiteral(".restore"));
    try {
        VacuumInto(path, temp.path);
        {
            TFileConnection conn(temp.path, false);
            conn.Column(QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        SyncFile(temp.path);
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("无法恢复：") + e.message());
    }
    const QString reason = CheckBackupFile(temp.path);
    if (!reason.isEmpty())
        throw DbError(QStringLiteral("无法恢复：") + reason);

    dm().Close();
    for (const char* side : {"-journal", "-wal"})
        if (QFileInfo::exists(live + QLatin1String(side)))
            throw DbError(QStringLiteral("无法恢复：数据库正被其他程序使用（%1 存在）。").arg(Native(live + QLatin1String(side))));
    KeepCurrentFile(live, BeforeRestorePath());
    temp.RenameTo(live);
    QFile::setPermissions(BeforeRestorePath(), QFile::ReadOwner | QFile::WriteOwner);
    dm().Run(QStringLiteral("select count(*) from hb_SysUser"));   // the restored file opens
}

QString AutoBackupFolder() { return QFileInfo(dm().DatabasePath()).dir().filePath(QStringLiteral("backup")); }

void AutoBackup()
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
        BackupDatabase(folder.filePath(BackupFileName(Clock::now())));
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
    {
        TWaitCursor wait;
        BackupDatabase(path);
    }
    ui::ShowMessage(QStringLiteral("备份完成：") + Native(QFileInfo(path).absoluteFilePath()));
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
    {
        TWaitCursor wait;
        reason = CheckBackupFile(path);
    }
    if (!reason.isEmpty()) {
        ui::ShowMessage(QStringLiteral("无法恢复：") + reason);
        return;
    }
    if (!ui::AskQuestion(QStringLiteral("恢复将替换当前全部数据，是否继续？")))
        return;
    {
        TWaitCursor wait;
        RestoreDatabase(path);
    }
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
        err << "用法：CRMProject --backup 文件\n";
        return 2;
    }
    // The database the program would work on: with a server configured beside it, the file there
    // is not the one in use, and a copy of it would not be the team's data.
    if (const QString problem = dm().ChooseDatabase(arguments); !problem.isEmpty()) {
        err << problem << '\n';
        return 1;
    }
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
