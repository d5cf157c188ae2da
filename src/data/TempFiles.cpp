/*
 * Makes hidden temporary files beside the files that long writes target, holds each one locked
 * while its job runs, and clears away the ones whose job ended without finishing. The constructor
 * records the chosen folder in a list kept beside the database and creates the file locked.
 * RenameTo moves the file over its target. Otherwise the destructor deletes it, together with the
 * SQLite companion files. At start-up RemoveStaleTemporaryFiles goes through the database folder,
 * its backup folder and every folder in that list, and removes only the names that match the
 * pattern and whose main file nobody holds locked.
 */
#include "data/TempFiles.h"

#include "data/DbError.h"
#include "data/dmUnit.h"
#include "files/NativeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstring>

namespace {
const QString Marker = QStringLiteral(".crmtmp-");
const QStringList Companions = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }
QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString Template(const QString& folder, const QString& targetName)
{
    // The XXXXXX tail is the part CreateLockedTemporary fills in; path takes the final name from
    // pattern.
    return QDir(folder).filePath(QLatin1Char('.') + targetName + Marker + QStringLiteral("XXXXXX"));
}

// Notes folder in the list of folders that held temporary files (once; best effort: a list that
// cannot be written only means that an interrupted job there is not cleaned up).
void NoteFolder(const QString& folder)
{
    const QString canonical = QDir(folder).canonicalPath();
    // A folder that does not exist has no canonical path and is not recorded.
    if (canonical.isEmpty())
        return;
    QFile list(TemporaryFoldersPath());
    if (list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QStringList known = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        list.close();
        if (known.contains(canonical))
            return;
    }
    // If the database folder is missing, the list is not created there either.
    if (!QFileInfo(QFileInfo(list.fileName()).absolutePath()).isDir())
        return;
    if (list.open(QIODevice::Append | QIODevice::Text)) {
        list.write(canonical.toUtf8() + '\n');
        list.close();
        // The list reveals where backups and exports go, so only the owner may read it.
        list.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
}

// True when nobody holds the file locked: its job is gone.
bool Abandoned(const QString& path) { return native::Unlocked(path); }
}

TTempFile::TTempFile(const QString& folder, const QString& targetName)
{
    // The database's folder and its backup folder are always looked at.
    const QDir databaseFolder = QFileInfo(dm().DatabasePath()).dir();
    const QString canonical = QDir(folder).canonicalPath();
    // These two folders are always scanned during clean-up, so recording them would only lengthen
    // the list.
    if (canonical != databaseFolder.canonicalPath() &&
        canonical != QDir(databaseFolder.filePath(QStringLiteral("backup"))).canonicalPath())
        NoteFolder(folder);
    QString pattern = Template(folder, targetName);
    int error = 0;
    lock = native::CreateLockedTemporary(pattern, &error);   // mode 0600, locked
    if (lock == native::NoHandle)
        throw DbError(WriteFailureText(folder, error));
    // path is set only once the handle exists, so a failed creation leaves path empty and the
    // destructor removes nothing.
    path = pattern;
}

TTempFile::~TTempFile()
{
    if (!path.isEmpty()) {
        // The file is removed while its lock is still held, so another instance's clean-up never
        // sees it unlocked and still present.
        QFile::remove(path);
        for (const QString& side : Companions)
            QFile::remove(path + side);
    }
    native::Close(lock);
}

void TTempFile::RenameTo(const QString& target)
{
    if (const int error = native::Replace(path, target))
        throw DbError(WriteFailureText(target, error));
    // Cleared only after a successful replace, so on failure the destructor still removes the
    // temporary file.
    path.clear();
    // After a rename the folder's entry is what must reach the disk.
    native::SyncFolder(QFileInfo(target).absolutePath());
}

QString WriteFailureText(const QString& path, int error)
{
    QString sentence;
    switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    // EDQUOT is not defined on every platform, hence the guard.
    case EDQUOT:
#endif
    case EFBIG:
        sentence = QStringLiteral("磁盘空间不足，无法写入 %1。");
        break;
    case EROFS:
        sentence = QStringLiteral("%1 所在的磁盘或文件夹是只读的，无法写入。");
        break;
    case EACCES:
    case EPERM:
        sentence = QStringLiteral("没有写入 %1 的权限。");
        break;
    case ENOENT:
        sentence = QStringLiteral("文件夹不存在，无法写入 %1。");
        break;
    default:
        sentence = QStringLiteral("无法写入 %1。");
    }
    // For example, ENOENT on a path gives the missing-folder sentence followed by the system's own
    // text in full-width parentheses.
    return sentence.arg(Native(path)) + QStringLiteral("（%1）").arg(SystemError(error));
}

bool IsTemporaryName(const QString& fileName)
{
    // Requires the leading dot and exactly six letters or digits: ".a.db.crmtmp-x1Y2z3-wal"
    // matches, while "a.db.crmtmp-x1Y2z3" does not.
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.crmtmp-[A-Za-z0-9]{6}(-journal|-wal|-shm)?$"));
    return pattern.match(fileName).hasMatch();
}

QString UnusedTemporaryPath(const QString& folder, const QString& targetName)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (;;) {
        QString name = QLatin1Char('.') + targetName + Marker;
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
        const QString path = QDir(folder).filePath(name);
        // The name is only checked, never created, and the loop runs until a free one is found.
        if (!QFileInfo::exists(path))
            return path;
    }
}

QString TemporaryFoldersPath()
{
    return QFileInfo(dm().DatabasePath()).dir().filePath(QStringLiteral(".PemroxCRM-temporary-folders"));
}

QStringList RemoveStaleTemporaryFiles()
{
    const QDir databaseFolder = QFileInfo(dm().DatabasePath()).dir();
    QStringList folders{databaseFolder.path(), databaseFolder.filePath(QStringLiteral("backup"))};
    QFile list(TemporaryFoldersPath());
    if (list.open(QIODevice::ReadOnly | QIODevice::Text))
        folders += QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    QStringList removed;
    QSet<QString> seen;
    for (const QString& name : std::as_const(folders)) {
        const QDir folder(name);
        const QString canonical = folder.canonicalPath();
        // Several listed paths can resolve to the same folder, which is then scanned once; missing
        // folders are skipped.
        if (canonical.isEmpty() || seen.contains(canonical))
            continue;
        seen.insert(canonical);
        const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& entry : entries) {
            if (!IsTemporaryName(entry))
                continue;
            // A companion goes with its file: only once that file's job is gone.
            QString main = entry;
            // "-journal", "-wal" and "-shm" are stripped, so the lock test is made on the main
            // file that owns them.
            for (const QString& side : Companions)
                if (main.endsWith(side))
                    main.chop(side.size());
            if (!Abandoned(folder.filePath(main)))
                continue;
            // Only files actually deleted are reported; a failed removal is silently kept.
            if (QFile::remove(folder.filePath(entry)))
                removed << folder.filePath(entry);
        }
    }
    return removed;
}
