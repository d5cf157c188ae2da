#pragma once
// The few operations on files that the program's careful writes need and Qt does not offer, on
// POSIX systems and on Windows: a new file made exclusively and held with its writer's lock, the test
// whether a file's writer still holds it, syncing a file or a folder to the disk, replacing a file in
// one step, and a second name (a hard link) for a file. Failures are told by the C library's error
// numbers (errno); Windows' own errors are mapped to the nearest of them.
#include <QString>

#include <cstdint>

namespace native {
using THandle = std::intptr_t;   // a descriptor on POSIX systems, a HANDLE on Windows
constexpr THandle NoHandle = -1;

// Makes a new file of the name pattern (its last six characters "XXXXXX", replaced by letters and
// digits until the name is free), readable and writable by its owner only, and holds the writer's
// lock on it until Close. Returns NoHandle with *error set when the file cannot be made; pattern
// holds the name made otherwise.
THandle CreateLockedTemporary(QString& pattern, int* error);
void Close(THandle handle);
// True when the file is gone or nobody holds its writer's lock (its writer is gone).
bool Unlocked(const QString& path);

// Writes what the system holds of the file to the disk: 0, or the error number.
int SyncFile(const QString& path);
// The same for an open file by its C library descriptor (QFile::handle()).
int SyncDescriptor(int descriptor);
// Writes the folder's entries to the disk where the file system can (best effort).
void SyncFolder(const QString& folder);
// Moves from to the name to, replacing a file there, in one step: 0, or the error number.
int Replace(const QString& from, const QString& to);
// The C library's error number for an error the system reported (SQLite's sqlite3_system_errno:
// errno on POSIX systems, GetLastError() on Windows).
int ErrnoOfSystemError(int error);
// True for the error numbers of a full disk or an exhausted quota.
bool DiskFull(int error);

// Gives the file existing the second name link: 0, or the error number (also where the file
// system has no links).
int HardLink(const QString& existing, const QString& link);
}
