/*
 * Turns a failed write into a sentence by checking the disk and folder that hold the path, and
 * falls back on words in the system's message. The checks run in order: full disk, then read-only
 * disk, then a folder that cannot be written, so a full disk wins over the other causes. Both
 * public functions start from ExistingFolder, because the target file and even its folders may not
 * exist yet.
 */
#include "files/FileErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {
// The nearest folder of path that exists: the disk it lies on is the one that was written.
QString ExistingFolder(const QString& path)
{
    QFileInfo info(path);
    QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    // Climbs to parents until one is a folder that exists. It stops at the root, where
    // absolutePath returns the path itself, so a path on a missing drive ends at that root.
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}
}

namespace ui {
bool DiskNearlyFull(const QString& path)
{
    const QStorageInfo disk(ExistingFolder(path));
    // bytesAvailable is negative when it is unknown, and the >= 0 test keeps that from counting as
    // full. The limit is 4 MiB (4194304 bytes).
    return disk.isValid() && disk.isReady() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < 4 * 1024 * 1024;
}

QString WriteFailureSentence(const QString& path, const QString& systemText)
{
    const QString folder = ExistingFolder(path);
    const QStorageInfo disk(folder);
    if (DiskNearlyFull(path) || systemText.contains(QLatin1String("No space left"), Qt::CaseInsensitive) ||
        systemText.contains(QLatin1String("disk is full"), Qt::CaseInsensitive))
        return QStringLiteral("磁盘空间不足，请腾出磁盘空间或另选一个磁盘后再试。");
    if ((disk.isValid() && disk.isReadOnly()) || systemText.contains(QLatin1String("Read-only file system"), Qt::CaseInsensitive))
        return QStringLiteral("这个磁盘是只读的，请另选一个文件夹。");
    if (!QFileInfo(folder).isWritable() || systemText.contains(QLatin1String("Permission denied"), Qt::CaseInsensitive))
        return QStringLiteral("没有写入这个文件夹的权限，请另选一个文件夹。");
    return QStringLiteral("请检查文件夹和文件名，或另选一个文件夹后再试。");
}
}
