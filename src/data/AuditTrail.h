#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// The operations log (hb_AuditLog) is written by the database's own triggers. What the triggers
// cannot know, the program tells them here: who is logged in, and which rows belong to one
// operation. On the file the log's triggers leave the user empty and a temporary trigger of each
// program connection fills it in from a temporary table; on the server the user is the login.
namespace AuditTrail {

// The logged-in user, written into every log row this program's connections cause from now on
// (an empty id: nobody, as after a logout).
void SetUser(const QString& userId, const QString& userName);

// Run by the data module on every file connection it opens: the temporary table holding the
// user and the temporary trigger that copies it into each new log row. A database without the
// log (one older than the program, before its upgrade) is left as it is.
void Install(QSqlDatabase& db);

// How long the log keeps its rows: the setting AuditLog/KeepDays (QSettings "Pemrox",
// "PemroxCRM"), a year by default, never less than 30 days.
int KeepDays();
// Deletes the file's log rows older than KeepDays() (run once per login). On the server only the
// tables' owner may delete them: his job runs crm_purge_audit(days) (postgresql/24_audit.sql), and
// this does nothing there. Returns the rows deleted.
int PurgeOldRows();

// Joins the log rows written while it lives into one operation (a merge of customers), within
// the open transaction of the program's connection. Id() is the operation's id, the OpID of its
// rows.
class TOperation {
public:
    TOperation();
    ~TOperation();
    TOperation(const TOperation&) = delete;
    TOperation& operator=(const TOperation&) = delete;
    qint64 Id() const { return id; }

private:
    qint64 id;
};
}
