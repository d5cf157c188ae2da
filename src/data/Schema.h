#pragma once
// The schema's version and the numbered steps that bring an older database up to it.
//
// The file keeps its version in SQLite's header (PRAGMA user_version), the server in the one row of
// hb_SchemaVersion; a database without either is version 0 (what the program of 1.10.0 made). Each
// step runs in one transaction that also raises the version, so a database is always at some
// version, never between two. A database newer than the program is refused before anything is
// written to it.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace Schema {

// The version this program makes and works on.
int Current();

// One change of the schema: the version it raises the database to, what it does (for messages),
// and its statements on each engine, run inside the step's transaction on db.
struct TStep {
    int version;
    QString what;
    std::function<void(QSqlDatabase& db)> onFile;
    std::function<void(QSqlDatabase& db)> onServer;
};
const QList<TStep>& Steps();

// The version of the database file at path, read on a read-only connection of its own (nothing
// is written, the file's mode stays as it is). -1 when the file cannot be read as a database.
int FileVersion(const QString& path);
// The version of the server database on db (0 without the version table). Raises DbError.
int ServerVersion(const QSqlDatabase& db);

// The sentence for a database newer than the program ("较新", both versions, what to do).
QString NewerText(int found);
// The sentence for a team member's program on a server that the administrator has not upgraded.
QString OlderServerText();

// The result of bringing a database file up to the current version.
struct TFileUpgrade {
    QString problem;      // empty when the file is (now) at the current version
    QString copy;         // the copy made before the first step (empty when none was needed)
    int from = 0;         // the version found
};
// Brings the database file at path to the current version: refuses a newer file untouched;
// for an older one first copies it (a consistent copy, with what its write-ahead log holds) into
// backupFolder as PemroxCRM-v<old>-<yyyyMMdd-HHmmss>.mdb, then runs the missing steps on a
// connection of its own. A step that fails is rolled back, the copy is kept, and problem says so
// in one sentence.
TFileUpgrade UpgradeFile(const QString& path, const QString& backupFolder);

// Runs the steps after version from on the database file at path (no copy is made), each in a
// transaction of its own on a connection of its own. The failed step and why, or empty.
QString RunFileSteps(const QString& path, int from);
// A consistent copy of the database file at path (with what its write-ahead log holds) written to
// target, through a read-only connection. Why it failed, or empty.
QString CopyDatabaseFile(const QString& path, const QString& target);

// Runs the missing steps on the server database db (as its owner), each in a transaction of its
// own. Returns the lines to print; raises DbError for a newer database or a failed step (that
// step rolled back).
QStringList UpgradeServer(QSqlDatabase& db);

// A test hook: when set, called with each step's version inside its transaction after its
// statements; throwing from it fails the step.
extern std::function<void(int version)> AfterStepForTests;

// The codes, order numbers, payment numbers and login names that an upgrade renamed because an
// older database held them twice, not shown to an administrator yet ("客户编号 A001 → A001-2"),
// and marking them shown. Read and written on the program's connection; raise DbError.
QStringList UnshownRenames();
void MarkRenamesShown();
}
