#pragma once
// Backup and restore of the database file: by hand from the main menu (备份数据库, 恢复数据库),
// automatically at the first exit of each day, and from the command line (--backup FILE).
//
// The database file runs in SQLite's WAL mode: committed rows may still sit in PemroxCRM.mdb-wal,
// so the file is never copied as bytes. A backup is a consistent copy written by SQLite itself
// (VACUUM INTO on a read-only connection of its own: it holds the last committed state, WAL
// included, even while this or another program has a transaction open or writes meanwhile), in a
// single file (rollback journal mode), checked, readable and writable by its owner only, and put in
// place by a rename so that a half-written file never carries the backup's name.
//
// A restore never puts the backup's file in place: it builds a new database from the program's own
// schema (db/*.sql, compiled into the resources) and copies the rows of the known tables and
// columns from the backup, checked, in one transaction. Triggers, views, tables and columns of the
// backup that the program does not know stay behind; a backup missing a needed table or column is
// refused, naming them.
//
// Long work (the copy, the check, the restore) runs on a thread of its own while the window stays
// painted behind a modal progress dialog (BackupProgress, RestoreProgress).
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
// naming the reason when it cannot; target is then left as it was. With a window (and a
// QApplication) the progress is shown over it.
void BackupDatabase(const QString& target, QWidget* window = nullptr);

// Why the file at path cannot be restored (not there, not a SQLite database, damaged, or without
// the tables and columns of this program's database); empty when it can.
QString CheckBackupFile(const QString& path);

// The tables of the program's own schema with their columns, as db/01_schema.sql makes them.
struct TProgramTable {
    QString name;
    QString key;   // the integer row key
    QStringList columns;
};
const QList<TProgramTable>& ProgramTables();

// Replaces the database with one rebuilt from the backup at path: the current file is kept beside
// it as PemroxCRM.mdb.before-restore, the rebuilt file takes its place by a rename and the
// connection is reopened. Refused while another program (another window) has the database open;
// the program's own connection is closed first. Raises DbError when it cannot; the current
// database is then unchanged.
void RestoreDatabase(const QString& path, QWidget* window = nullptr);
QString BeforeRestorePath();

// The automatic backups: at the first exit of each day one backup into the folder backup beside
// the database, keeping the newest AutoBackupKeep of them, its progress shown over window (the
// main window stays until it is done). A failure shows a message and returns. Another instance
// started meanwhile works normally: WAL lets it read and write while the backup reads its snapshot
// (its changes go into the next backup), and its clean-up at start leaves the backup's temporary
// file alone (see TempFiles.h).
constexpr int AutoBackupKeep = 7;
QString AutoBackupFolder();
void AutoBackup(QWidget* window = nullptr);
// Runs AutoBackup over form when its exit is confirmed, while it still shows (once).
void ConnectExitBackup(TMainForm* form);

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
