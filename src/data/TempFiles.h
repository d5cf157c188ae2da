#pragma once
// Hidden temporary files of the program's long writes (backups, restores, exports): written beside
// their target under a name of one pattern, renamed over the target when complete, removed when
// not. A file left behind by a job that was killed is removed at the next start.
//
// The pattern is "." + the target's file name + ".crmtmp-" + six letters or digits, e.g.
// ".nightly.mdb.crmtmp-a1B2c3" (SQLite's companions of such a file, "-journal", "-wal" and "-shm",
// count with it). While its job runs, the file is held with an exclusive lock (flock(2); on Windows
// LockFileEx) on a handle of its own, so that the clean-up at start-up of another instance (started while this one still
// writes its backup at exit) leaves it alone: only files whose writer is gone can be locked.
// Every folder a temporary file was made in is noted in TemporaryFoldersPath(), so that the
// clean-up also reaches the folders the user chose for backups and exports.
#include "files/NativeFiles.h"

#include <QString>
#include <QStringList>

class TTempFile {
public:
    // A new empty file in folder for the target name, mode 0600, locked. Raises DbError with the
    // system's reason when it cannot be made.
    TTempFile(const QString& folder, const QString& targetName);
    ~TTempFile();   // removes the file unless it was renamed into place
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    QString Path() const { return path; }
    // Puts the file in place of target in one step (the folder's entry synced): target is either the
    // old file or this one. Raises DbError.
    void RenameTo(const QString& target);

private:
    QString path;
    native::THandle lock = native::NoHandle;
};

// One Chinese sentence for a write to path that failed with the system's error number (a full disk,
// a read-only disk or folder, no permission), the system's own text after it as detail.
QString WriteFailureText(const QString& path, int error);
// True for a file name of the pattern above (with or without a SQLite companion suffix).
bool IsTemporaryName(const QString& fileName);
// A free name of the pattern in folder for target name, not created (for a hard link).
QString UnusedTemporaryPath(const QString& folder, const QString& targetName);
// The list of folders that held temporary files: beside the database file.
QString TemporaryFoldersPath();
// Removes the temporary files of the pattern whose job is gone, in the database's folder, its
// backup folder and every folder noted; files of other names and files still locked stay.
// Returns the paths removed.
QStringList RemoveStaleTemporaryFiles();
