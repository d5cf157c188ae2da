#include "data/AuditTrail.h"

#include "data/Clock.h"
#include "data/dmUnit.h"

#include <QDateTime>
#include <QMutex>
#include <QRandomGenerator>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

namespace AuditTrail {

namespace {
// Set by the main thread at login, read by every thread's connection as it opens.
QMutex userLock;
QString currentId;
QString currentName;

sqlite3* Native(QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

// The temporary table's one row: the user and the operation now running.
void WriteUser(QSqlDatabase& db, const QVariant& operation)
{
    QString id;
    QString name;
    {
        QMutexLocker locked(&userLock);
        id = currentId;
        name = currentName;
    }
    QSqlQuery q(db);
    q.exec(QStringLiteral("delete from temp.hb_AuditUser"));
    q.prepare(QStringLiteral("insert into temp.hb_AuditUser(UserID, UserName, OpID) values (?, ?, ?)"));
    q.addBindValue(id.isEmpty() ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(id.toLongLong()));
    q.addBindValue(id.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(name));
    q.addBindValue(operation);
    q.exec();
}

bool FileConnectionOpen()
{
    return !dm().IsServer() && QSqlDatabase::contains(QStringLiteral("SysConn"))
        && QSqlDatabase::database(QStringLiteral("SysConn"), false).isOpen();
}
}

void SetUser(const QString& userId, const QString& userName)
{
    {
        QMutexLocker locked(&userLock);
        currentId = userId;
        currentName = userName;
    }
    if (FileConnectionOpen()) {
        QSqlDatabase db = dm().SysConn();
        WriteUser(db, QVariant(QMetaType(QMetaType::LongLong)));
    }
}

void Install(QSqlDatabase& db)
{
    sqlite3* native = Native(db);
    if (!native)
        return;
    // Through SQLite's own interface: the trigger's body holds semicolons. The trigger is the
    // connection's own (temp), so it may read the temporary table; a trigger of the file may not.
    const char* script =
        "create temp table if not exists hb_AuditUser (UserID integer, UserName text, OpID integer);"
        "create temp trigger if not exists hb_AuditLog_User after insert on main.hb_AuditLog "
        "when exists (select 1 from hb_AuditUser) begin "
        "update hb_AuditLog set UserID = (select UserID from hb_AuditUser), UserName = (select UserName from hb_AuditUser), "
        "OpID = (select OpID from hb_AuditUser) where ID = new.ID; end;";
    if (sqlite3_exec(native, script, nullptr, nullptr, nullptr) != SQLITE_OK)
        return;   // no log in this database (not yet upgraded): nothing to fill in
    WriteUser(db, QVariant(QMetaType(QMetaType::LongLong)));
}

int KeepDays()
{
    bool ok = false;
    const int days = QSettings(QStringLiteral("Pemrox"), QStringLiteral("PemroxCRM")).value(QStringLiteral("AuditLog/KeepDays")).toInt(&ok);
    return ok ? std::max(days, 30) : 365;
}

int PurgeOldRows()
{
    if (dm().IsServer())
        return 0;
    const QString before = Clock::now().addDays(-KeepDays()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return dm().Change(QStringLiteral("delete from hb_AuditLog where LogTime < ?"), {before});
}

TOperation::TOperation()
    : id(QDateTime::currentMSecsSinceEpoch() * 1000 + QRandomGenerator::global()->bounded(1000))
{
    if (dm().IsServer()) {
        dm().Run(QStringLiteral("select set_config('crm.operation', ?, true)"), {QString::number(id)});
    } else {
        QSqlDatabase db = dm().SysConn();
        WriteUser(db, id);
    }
}

TOperation::~TOperation()
{
    try {
        if (dm().IsServer()) {
            dm().Run(QStringLiteral("select set_config('crm.operation', '', true)"));
        } else if (FileConnectionOpen()) {
            QSqlDatabase db = dm().SysConn();
            WriteUser(db, QVariant(QMetaType(QMetaType::LongLong)));
        }
    } catch (...) {
        // the transaction it belonged to is gone with its connection
    }
}
}
