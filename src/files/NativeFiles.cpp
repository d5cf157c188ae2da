/*
 * Implements the native file operations twice, once over the Win32 API and once over POSIX calls,
 * chosen at compile time, with the same signatures and the same convention of 0 or an errno value.
 * A writer makes its temporary with CreateLockedTemporary and keeps the handle open while it
 * writes. Another process can then ask Unlocked whether that lock is still held. On Windows every
 * system error passes through ErrnoOf, so callers such as DiskFull see the same numbers on both
 * platforms.
 */
#include "files/NativeFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace native {
#ifdef Q_OS_WIN
namespace {
const wchar_t* Wide(const QString& path) { return reinterpret_cast<const wchar_t*>(path.utf16()); }
QString NativePath(const QString& path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

// Sharing and lock violations count as EACCES, and any code not listed becomes EIO.
int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
        return ENOSYS;
    default:
        return EIO;
    }
}

// The writer's lock: one byte far beyond any end of file. Windows' locks are mandatory, so a lock on
// the file's data would keep out the writer's own second handle (SQLite's, QFile's).
constexpr DWORD LockOffsetHigh = 0x40000000;
// Locks one byte at low offset 0 with LockOffsetHigh as the high part. It returns false when
// LockFileEx fails, which with LOCKFILE_FAIL_IMMEDIATELY means another handle holds that byte.
bool Lock(HANDLE handle, DWORD flags)
{
    OVERLAPPED where{};
    where.OffsetHigh = LockOffsetHigh;
    return LockFileEx(handle, flags, 0, 1, 0, &where);
}
}

THandle CreateLockedTemporary(QString& pattern, int* error)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Drops the six placeholder characters; each attempt appends six characters drawn from the 62
    // in letters.
    const QString stem = pattern.chopped(6);
    // Up to 100 tries. A name that is already taken just draws again, and any other failure ends
    // at once. After 100 collisions the error is EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = stem;
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
        // Shared for deleting and renaming: the writer renames it into place while it is held.
        const HANDLE handle = CreateFileW(Wide(NativePath(name)), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD failure = GetLastError();
            if (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS)
                continue;
            *error = ErrnoOf(failure);
            return NoHandle;
        }
        Lock(handle, LOCKFILE_EXCLUSIVE_LOCK);   // our own new file: nobody else can hold it yet
        pattern = name;
        return reinterpret_cast<THandle>(handle);
    }
    *error = EEXIST;
    return NoHandle;
}

void Close(THandle handle)
{
    if (handle != NoHandle)
        CloseHandle(reinterpret_cast<HANDLE>(handle));
}

bool Unlocked(const QString& path)
{
    // Opens with every kind of sharing, so the writer's open handle does not by itself refuse this
    // open. FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, not its target. A missing file or
    // folder counts as unlocked; any other open failure counts as locked.
    const HANDLE handle = CreateFileW(Wide(NativePath(path)), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD failure = GetLastError();
        return failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND;
    }
    // A non-blocking exclusive try, which succeeds only if no other handle holds the writer's
    // byte.
    const bool free = Lock(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY);
    CloseHandle(handle);   // releases the lock taken just now
    return free;
}

int SyncFile(const QString& path)
{
    // FlushFileBuffers needs a handle with write access, hence GENERIC_WRITE although nothing is
    // written.
    const HANDLE handle = CreateFileW(Wide(NativePath(path)), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return ErrnoOf(GetLastError());
    const int result = FlushFileBuffers(handle) ? 0 : ErrnoOf(GetLastError());
    CloseHandle(handle);
    return result;
}

int SyncDescriptor(int descriptor)
{
    // _get_osfhandle gives the Win32 handle behind a C runtime descriptor, or INVALID_HANDLE_VALUE
    // for one that is not open.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE)
        return EBADF;
    return FlushFileBuffers(handle) ? 0 : ErrnoOf(GetLastError());
}

// NTFS writes its folders' entries through its journal; Windows has no call to sync a folder.
void SyncFolder(const QString&) {}

int Replace(const QString& from, const QString& to)
{
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has reached the disk.
    if (MoveFileExW(Wide(NativePath(from)), Wide(NativePath(to)), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return ErrnoOf(GetLastError());
}

// Zero means no error on both platforms and stays 0.
int ErrnoOfSystemError(int error) { return error ? ErrnoOf(static_cast<DWORD>(error)) : 0; }

int HardLink(const QString& existing, const QString& link)
{
    // CreateHardLinkW takes the new name first and the existing file second.
    if (CreateHardLinkW(Wide(NativePath(link)), Wide(NativePath(existing)), nullptr))
        return 0;
    return ErrnoOf(GetLastError());
}
#else
namespace {
QByteArray Name(const QString& path) { return QFile::encodeName(path); }
}

THandle CreateLockedTemporary(QString& pattern, int* error)
{
    QByteArray name = Name(pattern);
    // mkostemp replaces the trailing XXXXXX in place inside name's buffer, which is why pattern is
    // decoded back from it afterwards. O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);   // mode 0600
    if (fd < 0) {
        *error = errno;
        return NoHandle;
    }
    ::flock(fd, LOCK_EX);   // our own new file: nobody else can hold it yet
    pattern = QFile::decodeName(name);
    return fd;
}

void Close(THandle handle)
{
    if (handle != NoHandle)
        ::close(static_cast<int>(handle));
}

bool Unlocked(const QString& path)
{
    // O_NOFOLLOW makes a symbolic link fail to open, and that failure's errno is not ENOENT, so a
    // link reads as locked.
    const int fd = ::open(Name(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT;
    // flock locks belong to the open file description, so this new descriptor's try fails while
    // the writer's descriptor holds LOCK_EX. Closing it releases any lock taken here.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

int SyncFile(const QString& path)
{
    const int fd = ::open(Name(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

int SyncDescriptor(int descriptor) { return ::fsync(descriptor) == 0 ? 0 : errno; }

void SyncFolder(const QString& folder)
{
    // File systems that cannot sync a folder are left as they are.
    const int fd = ::open(Name(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

int Replace(const QString& from, const QString& to)
{
    // rename replaces to in one step within one file system; across file systems it fails with
    // EXDEV.
    return ::rename(Name(from).constData(), Name(to).constData()) == 0 ? 0 : errno;
}

int ErrnoOfSystemError(int error) { return error; }

int HardLink(const QString& existing, const QString& link)
{
    return ::link(Name(existing).constData(), Name(link).constData()) == 0 ? 0 : errno;
}
#endif

bool DiskFull(int error)
{
#ifdef EDQUOT
    // EDQUOT exists only on some systems; where it does, an exhausted quota counts as a full disk.
    if (error == EDQUOT)
        return true;
#endif
    return error == ENOSPC;
}
}
