#include "data/DataFolder.h"

#include "data/DbError.h"
#include "data/TempFiles.h"
#include "files/NativeFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {
const QString DatabaseName = QStringLiteral("PemroxCRM.mdb");
// The package's share folder, seen from its bin/ folder.
const QString ShareFolder = QStringLiteral("../share/pemrox-crm");

#ifdef Q_OS_WIN
// Windows: the user's roaming application data, %APPDATA%.
QString UserDataHome()
{
    const QString appData = qEnvironmentVariable("APPDATA");
    if (!appData.isEmpty() && QDir::isAbsolutePath(appData))
        return QDir::cleanPath(QDir::fromNativeSeparators(appData));
    return QDir(QDir::homePath()).filePath(QStringLiteral("AppData/Roaming"));
}
#else
// The XDG base directory of user data: XDG_DATA_HOME when it is an absolute path (a relative one is
// to be ignored), else ~/.local/share.
QString UserDataHome()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir(QDir::homePath()).filePath(QStringLiteral(".local/share"));
}
#endif

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }
}

QString TDataPlace::DatabasePath() const { return QDir(folder).filePath(DatabaseName); }

TDataPlace DataPlaceFor(const QString& programFolder)
{
    TDataPlace place;
    const QDir program(programFolder);
    const QString delivered = QDir::cleanPath(program.filePath(ShareFolder + QLatin1Char('/') + DatabaseName));
    if (QFileInfo(programFolder).fileName() == QLatin1String("bin") && QFileInfo(delivered).isFile()) {
        place.installed = true;
        place.delivered = delivered;
        place.folder = QDir(UserDataHome()).filePath(QStringLiteral("Pemrox"));
    } else {
        place.folder = program.filePath(QStringLiteral("Pemrox"));
    }
    return place;
}

TDataPlace DataPlace() { return DataPlaceFor(QCoreApplication::applicationDirPath()); }

QString MakeUserDatabase(const TDataPlace& place)
{
    const QString target = place.DatabasePath();
    if (!place.installed || QFileInfo::exists(target))
        return {};
    const QString failed = QStringLiteral("无法建立数据库文件 %1：").arg(Native(target));
    QDir folder(place.folder);
    if (!folder.exists()) {
        if (!QDir().mkpath(place.folder))
            return failed + QStringLiteral("无法建立文件夹 %1。").arg(Native(place.folder));
        // Only the user reads his customers: the backups and server.conf land here too.
        QFile::setPermissions(place.folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QFile source(place.delivered);
    if (!source.open(QIODevice::ReadOnly))
        return failed + QStringLiteral("无法读取 %1（%2）").arg(Native(place.delivered), source.errorString());
    try {
        TTempFile copy(place.folder, DatabaseName);   // mode 0600
        QFile out(copy.Path());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw DbError(WriteFailureText(copy.Path(), EACCES));
        while (!source.atEnd()) {
            const QByteArray block = source.read(1 << 20);
            if (block.isEmpty() && source.error() != QFileDevice::NoError)
                return failed + QStringLiteral("无法读取 %1（%2）").arg(Native(place.delivered), source.errorString());
            if (out.write(block) != block.size())
                throw DbError(WriteFailureText(target, errno ? errno : EIO));
        }
        if (!out.flush())
            throw DbError(WriteFailureText(target, errno ? errno : EIO));
        if (const int error = native::SyncDescriptor(out.handle()))
            throw DbError(WriteFailureText(target, error));
        out.close();
        // Another instance started at the same moment may have made it first; its copy stays.
        if (QFileInfo::exists(target))
            return {};
        copy.RenameTo(target);
    } catch (const DbError& e) {
        return e.Sentence();   // names the file and the system's reason
    }
    return {};
}
