#pragma once
// Backup and restore of the database file: by hand from the main menu (备份数据库, 恢复数据库),
// automatically at the first exit of each day, and from the command line (--backup FILE).
//
// A backup is a consistent copy written by SQLite itself (VACUUM INTO on a connection of its own,
// so it holds the last committed state even while the program's connection has a transaction
// open), checked with PRAGMA integrity_check, readable and writable by its owner only, and put in
// place by a rename so that a half-written file never carries the backup's name.
#include <QDateTime>
#include <QString>
#include <QStringList>

class QAction;
class QSqlDatabase;
class QWidget;
class TMainForm;

// "PemroxCRM-YYYYMMDD-HHMM.mdb" for the moment given.
QString BackupFileName(const QDateTime& moment);

// Writes a backup of the open database to target, replacing a file of that name. Raises DbError
// naming the reason when it cannot; target is then left as it was.
void BackupDatabase(const QString& target);

// Why the file at path cannot be restored (not there, not a SQLite database, damaged, or without
// the tables of this program's database); empty when it can.
QString CheckBackupFile(const QString& path);

// Replaces the database with the backup at path: the current file is kept beside it as
// PemroxCRM.mdb.before-restore, the backup's copy takes its place by a rename and the connection
// is reopened. Raises DbError when it cannot; the current database is then unchanged.
void RestoreDatabase(const QString& path);
QString BeforeRestorePath();

// The automatic backups: at the first exit of each day one backup into the folder backup beside
// the database, keeping the newest AutoBackupKeep of them. A failure shows a message and returns.
constexpr int AutoBackupKeep = 7;
QString AutoBackupFolder();
void AutoBackup();

// Backups and restores are of a database file. A server database (any driver other than SQLite's)
// is backed up by the server's own tools: the two menu commands are then disabled with a tool tip,
// and backing up or restoring (by the commands, by the functions below or from the command line
// with a server configured) says so instead of touching a database file; the automatic backup
// then does nothing.
bool IsServerDatabase(const QSqlDatabase& db);
void ApplyDatabaseKind(QAction* backupMenu, QAction* restoreMenu, const QSqlDatabase& db);
QString ServerBackupHint();

// The menu commands 备份数据库 (BackupMenu) and 恢复数据库 (RestoreMenu).
void BackupMenuClick(TMainForm* form);
void RestoreMenuClick(TMainForm* form);

// CRMProject --backup FILE: the backup without a window. IsBackupCommand looks at the raw
// arguments before any application object exists; RunBackupCommand returns the exit code
// (0 done, 1 failed, 2 wrong arguments) after printing the outcome.
bool IsBackupCommand(int argc, char** argv);
int RunBackupCommand(const QStringList& arguments);
