#include "data/Schema.h"

#include "data/Clock.h"
#include "data/DbError.h"
#include "data/SearchKeys.h"
#include "data/ServerUnit.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

namespace Schema {

std::function<void(int version)> AfterStepForTests;

namespace {

// A statement with values is prepared; one without (the schema's own statements: the server
// prepares no DDL) is run as it is.
void Exec(QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
{
    QSqlQuery q(db);
    if (!params.isEmpty()) {
        Tdm::Exec(q, sql, params);
        return;
    }
    if (!q.exec(sql))
        throw DbError(q.lastError());
}

QVariant Value(QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
{
    QSqlQuery q(db);
    Tdm::Exec(q, sql, params);
    return q.next() ? q.value(0) : QVariant();
}

QStringList Column(QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
{
    QSqlQuery q(db);
    Tdm::Exec(q, sql, params);
    QStringList values;
    while (q.next())
        values << q.value(0).toString();
    return values;
}

QString ReadResource(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取程序的数据库脚本 %1").arg(name));
    return QString::fromUtf8(file.readAll());
}

// Statements of the file's, whole, through SQLite's own interface on the upgrade's connection and
// inside its transaction: scripts (their triggers hold semicolons of their own) and the stored texts
// of tables, indexes and triggers (whose comments may hold a colon before a word, which Qt would
// take for a value to bind).
void ExecNative(QSqlDatabase& db, const QString& sql, const QString& shown)
{
    const QVariant handle = db.driver()->handle();
    sqlite3* native = handle.isValid() ? *static_cast<sqlite3* const*>(handle.data()) : nullptr;
    if (!native)
        throw DbError(QStringLiteral("数据库连接不可用"));
    char* error = nullptr;
    if (sqlite3_exec(native, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString text = QString::fromUtf8(error ? error : "?");
        sqlite3_free(error);
        throw DbError(QStringLiteral("%1：%2").arg(shown, text));
    }
}

void RunFileScript(QSqlDatabase& db, const QString& resource)
{
    ExecNative(db, ReadResource(resource), resource.section(QLatin1Char('/'), -1));
}

// --- Step 1: every table of the file STRICT -------------------------------------------------------

// Makes table of the file STRICT, keeping its rows, keys, indexes and triggers: the table is made
// anew under another name with the same columns, filled, and takes the old one's place (the way
// SQLite's documentation gives for changes ALTER TABLE cannot make). Triggers and views of other
// tables name it by its name and are left alone.
void RebuildStrict(QSqlDatabase& db, const QString& table)
{
    const QString create = Value(db, QStringLiteral("select sql from sqlite_master where type='table' and name=?"), {table}).toString();
    if (create.isEmpty())
        return;
    static const QRegularExpression strictEnd(QStringLiteral("\\bSTRICT\\s*;?\\s*$"), QRegularExpression::CaseInsensitiveOption);
    if (strictEnd.match(create).hasMatch())
        return;
    static const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(IF\\s+NOT\\s+EXISTS\\s+)?(\"[^\"]+\"|\\S+?)\\s*\\("),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(create);
    if (!m.hasMatch())
        throw DbError(QStringLiteral("无法识别表 %1 的定义").arg(table));
    const QString renamed = QStringLiteral("hb_UpgradeStrict");
    static const QRegularExpression withoutRowid(QStringLiteral("\\bWITHOUT\\s+ROWID\\s*$"), QRegularExpression::CaseInsensitiveOption);
    QString body = create.mid(m.capturedEnd() - 1).trimmed();
    body += withoutRowid.match(body).hasMatch() ? QStringLiteral(", STRICT") : QStringLiteral(" STRICT");
    const QStringList dependents = Column(
        db, QStringLiteral("select sql from sqlite_master where tbl_name=? and type in ('index','trigger') and sql is not null"), {table});
    QStringList columns;
    {
        QSqlQuery q(db);
        Tdm::Exec(q, QStringLiteral("select name from pragma_table_info(?) order by cid"), {table});
        while (q.next())
            columns << QLatin1Char('"') + q.value(0).toString() + QLatin1Char('"');
    }
    const QString list = columns.join(QLatin1Char(','));
    ExecNative(db, QStringLiteral("drop table if exists %1").arg(renamed), table);
    ExecNative(db, QStringLiteral("create table %1 %2").arg(renamed, body), table);
    ExecNative(db, QStringLiteral("insert into %1 (%2) select %2 from %3").arg(renamed, list, table), table);
    ExecNative(db, QStringLiteral("drop table %1").arg(table), table);
    ExecNative(db, QStringLiteral("alter table %1 rename to %2").arg(renamed, table), table);
    for (const QString& statement : dependents)
        ExecNative(db, statement, table);
}

void StrictTablesOnFile(QSqlDatabase& db)
{
    // What databases of version 0 may lack, having been made by earlier programs: the time of a
    // sent mail, the derived tables (search, monthly counts, customers' keys: made and filled by
    // their script, which keeps what is there), the import's record.
    if (Value(db, QStringLiteral("select count(*) from pragma_table_info('hb_MailBody') where name='SendTime'")).toInt() == 0)
        Exec(db, QStringLiteral("alter table hb_MailBody add column SendTime TEXT"));
    RunFileScript(db, QStringLiteral(":/db/03_indexes_sqlite.sql"));
    RunFileScript(db, QStringLiteral(":/db/05_imports.sql"));
    // The rename keeps the other objects' texts as they are: they name the table by the name it
    // gets back.
    Exec(db, QStringLiteral("PRAGMA legacy_alter_table=ON"));
    // The program's tables, not the search indexes' virtual tables and the tables they keep.
    const QStringList tables =
        Column(db, QStringLiteral("select m.name from sqlite_master m where m.type='table' and m.name like 'hb\\_%' escape '\\' "
                                  "and m.sql not like 'CREATE VIRTUAL%' and not exists (select 1 from sqlite_master v "
                                  "where v.type='table' and v.sql like 'CREATE VIRTUAL%' and m.name like v.name || '\\_%' escape '\\') "
                                  "order by m.name"));
    for (const QString& table : tables)
        RebuildStrict(db, table);
    Exec(db, QStringLiteral("PRAGMA legacy_alter_table=OFF"));
}

void VersionTableOnServer(QSqlDatabase& db)
{
    // Made by UpgradeServer before the first step; nothing else changed on the server.
    Q_UNUSED(db);
}

// --- Step 2: codes, order numbers, payment numbers and login names unique ---------------------------

struct TUniqueRule {
    const char* table;
    const char* key;       // the table's row key
    const char* column;
    const char* caption;   // as the rename list names it
    const char* rows;      // the rows the rule holds for (besides a non-empty value)
};

const TUniqueRule UniqueRules[] = {
    {"hb_CustomerInfo", "ID", "CusCode", "客户编号", ""},
    {"hb_OrderInfo", "ID", "OrderID", "订单编号", ""},
    // A reversal row repeats the number of the payment it takes back.
    {"hb_Due", "id", "DueNum", "回款编号", " and IsDel<>-1"},
    // A user who has left keeps his name; a new user may take it again.
    {"hb_SysUser", "ID", "LogName", "登录名称", " and State='在职'"},
};

// The value compared: login names without regard to case (the file's column is NOCASE).
QString Compared(const TUniqueRule& rule, const QString& expression, bool server)
{
    if (server && QLatin1String(rule.column) == QLatin1String("LogName"))
        return QStringLiteral("lower(%1)").arg(expression);
    return expression;
}

// Gives every later row of a value held twice a value of its own ("A001-2", "A001-3", ..., one
// not held yet) and records each rename. The first row, by key, keeps the value.
void RenameDuplicates(QSqlDatabase& db, const TUniqueRule& rule, bool server)
{
    const QString column = QString::fromLatin1(rule.column);
    const QString table = QString::fromLatin1(rule.table);
    const QString key = QString::fromLatin1(rule.key);
    const QString rows = QString::fromUtf8(rule.rows);
    const QString compared = Compared(rule, column, server);
    QSqlQuery dup(db);
    Tdm::Exec(dup,
              QStringLiteral("select %1, %2 from %3 where %2<>''%4 and %5 in (select %5 from %3 where %2<>''%4 group by %5 "
                             "having count(*)>1) order by %5, %1")
                  .arg(key, column, table, rows, compared),
              {});
    struct TRow { qlonglong id; QString value; };
    QList<TRow> found;
    while (dup.next())
        found.append({dup.value(0).toLongLong(), dup.value(1).toString()});
    dup.finish();
    QString group;
    for (const TRow& row : found) {
        const QString same = column == QLatin1String("LogName") ? row.value.toLower() : row.value;
        if (same != group) {   // the first of its group keeps its value
            group = same;
            continue;
        }
        QString renamed;
        for (int n = 2;; ++n) {
            renamed = QStringLiteral("%1-%2").arg(row.value).arg(n);
            if (Value(db, QStringLiteral("select count(*) from %1 where %2=%3").arg(table, compared, Compared(rule, QStringLiteral("?"), server)),
                      {renamed})
                    .toLongLong() == 0)
                break;
        }
        if (table == QLatin1String("hb_Due")) {
            // Its reversal, if it was taken back: the reversal row of the same number and amount.
            Exec(db,
                 QStringLiteral("update hb_Due set DueNum=? where id=(select min(r.id) from hb_Due r, hb_Due p where p.id=? "
                                "and r.DueNum=p.DueNum and r.IsDel=-1 and r.Amount=-p.Amount and r.id>p.id)"),
                 {renamed, row.id});
        }
        Exec(db, QStringLiteral("update %1 set %2=? where %3=?").arg(table, column, key), {renamed, row.id});
        // The renamed user's own login role (no password yet: the administrator gives him one); the
        // role of the name he had stays with the user who keeps it.
        if (server && column == QLatin1String("LogName"))
            server::SyncUserRole(db, QString(), renamed, QString());
        Exec(db,
             QStringLiteral("insert into hb_UpgradeRename (TableName, RowKey, Caption, OldValue, NewValue, Shown) "
                            "values (?, ?, ?, ?, ?, 0)"),
             {table, row.id, QString::fromUtf8(rule.caption), row.value, renamed});
    }
}

void UniqueNumbers(QSqlDatabase& db, bool server)
{
    Exec(db, server ? QStringLiteral("CREATE TABLE IF NOT EXISTS hb_UpgradeRename (ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                                     "TableName text, RowKey bigint, Caption text, OldValue text, NewValue text, Shown integer)")
                    : QStringLiteral("CREATE TABLE IF NOT EXISTS hb_UpgradeRename (ID INTEGER PRIMARY KEY AUTOINCREMENT, TableName TEXT, "
                                     "RowKey INTEGER, Caption TEXT, OldValue TEXT, NewValue TEXT, Shown INTEGER) STRICT"));
    for (const TUniqueRule& rule : UniqueRules)
        RenameDuplicates(db, rule, server);
    if (server) {
        Exec(db, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_Due_DueNum ON hb_Due (DueNum) WHERE DueNum <> '' AND IsDel <> -1"));
        Exec(db, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_SysUser_LogName ON hb_SysUser (lower(LogName)) WHERE LogName <> '' AND State = '在职'"));
        Exec(db, QStringLiteral("DO $$ BEGIN EXECUTE format('GRANT SELECT, UPDATE ON hb_UpgradeRename TO %I', crm_group()); END $$"));
    } else {
        Exec(db, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_CustomerInfo_CusCode ON hb_CustomerInfo (CusCode) WHERE CusCode <> ''"));
        Exec(db, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_OrderInfo_OrderID ON hb_OrderInfo (OrderID) WHERE OrderID <> ''"));
        Exec(db, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_Due_DueNum ON hb_Due (DueNum) WHERE DueNum <> '' AND IsDel <> -1"));
        Exec(db, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_SysUser_LogName ON hb_SysUser (LogName) WHERE LogName <> '' AND State = '在职'"));
    }
}

// Runs a server script of db/postgresql/ statement by statement on db (not prepared: DDL).
void RunServerScript(QSqlDatabase& db, const QString& resource)
{
    for (const QString& statement : server::SplitStatements(ReadResource(resource)))
        Exec(db, statement);
}

// --- Step 3: the guards' count of every row on the server ---------------------------------------

void GuardsOnFile(QSqlDatabase& db)
{
    // The file has no data scopes: its guards count with a plain statement.
    Q_UNUSED(db);
}

void GuardsOnServer(QSqlDatabase& db)
{
    RunServerScript(db, QStringLiteral(":/db/postgresql/21_guards.sql"));
}

// --- Step 4: imports by every user of the server ---------------------------------------------------

// The file: the index that finds the recorded rows of a customer (a merge marks them changed).
void ImportGuardsOnFile(QSqlDatabase& db)
{
    Exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS ix_ImportRow_Row ON hb_ImportRow (RowID)"));
}

// The server: the import record's key from a sequence, the undo's count of every user's rows and
// the policies that let a merge mark an imported customer (the set-up's own script, which can run
// again).
void ImportGuardsOnServer(QSqlDatabase& db)
{
    RunServerScript(db, QStringLiteral(":/db/postgresql/22_import_guards.sql"));
}

// --- Step 5: the names' search and sort keys -----------------------------------------------------

// The key columns (at the end of their tables, as a new database has them), their indexes, the
// queue and its triggers (the script of new databases), then the keys of every row there is, made
// by the program in batches.
const std::pair<const char*, QStringList> SearchKeyColumns[] = {
    {"hb_CustomerInfo", {"SearchName", "SearchPhone", "SortName"}},
    {"hb_CustomerPerson", {"SearchName", "SearchCus", "SearchPhone", "SortName"}},
    {"hb_OrderInfo", {"SearchName", "SortName"}},
    {"hb_Due", {"SearchName", "SortName"}},
};

void SearchKeysOnFile(QSqlDatabase& db)
{
    for (const auto& [table, columns] : SearchKeyColumns)
        for (const QString& column : columns)
            if (Value(db, QStringLiteral("select count(*) from pragma_table_info(?) where name=?"), {QLatin1String(table), column}).toInt() == 0)
                Exec(db, QStringLiteral("alter table %1 add column %2 TEXT").arg(QLatin1String(table), column));
    // The keys first: the script then builds their trigram indexes in one pass, and queues no row.
    if (Value(db, QStringLiteral("select count(*) from sqlite_master where name='hb_CustomerInfoKeys'")).toInt() == 0)
        SearchKeys::FillAll(db);
    RunFileScript(db, QStringLiteral(":/db/07_search_keys.sql"));
}

void SearchKeysOnServer(QSqlDatabase& db)
{
    for (const auto& [table, columns] : SearchKeyColumns)
        for (const QString& column : columns)
            Exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS %2 text").arg(QLatin1String(table), column));
    // The keys first, before their indexes and the triggers that would queue the rows written.
    if (!Value(db, QStringLiteral("select to_regclass('hb_searchkeyqueue') is not null")).toBool())
        SearchKeys::FillAll(db);
    RunServerScript(db, QStringLiteral(":/db/postgresql/23_search_keys.sql"));
}

// --- Step 6: reminders' states, neglected customers' rules, the visits' follow-ups by date -----------

// The menu item of the neglect settings under 系统管理, granted to the roles that keep the
// dictionary; nothing when it is there already.
void NeglectSettingsMenu(QSqlDatabase& db)
{
    Exec(db, QStringLiteral("insert into hb_SysMenu (ID, MenuCode, MenuName, TopID) "
                            "select (select coalesce(max(ID), 0) + 1 from hb_SysMenu), 'NeglectSettingsMenu', ?, "
                            "coalesce((select min(ID) from hb_SysMenu where MenuCode='N22'), 0) "
                            "where not exists (select 1 from hb_SysMenu where MenuCode='NeglectSettingsMenu')"),
         {QStringLiteral("久未跟进设置")});
    Exec(db, QStringLiteral("insert into hb_SysPower (RoleName, MenuName) select distinct p.RoleName, 'NeglectSettingsMenu' "
                            "from hb_SysPower p where p.MenuName='DatumMenu' and not exists (select 1 from hb_SysPower q "
                            "where q.RoleName=p.RoleName and q.MenuName='NeglectSettingsMenu')"));
}

void RemindersOnFile(QSqlDatabase& db)
{
    RunFileScript(db, QStringLiteral(":/db/07_reminders.sql"));
    NeglectSettingsMenu(db);
}

void RemindersOnServer(QSqlDatabase& db)
{
    RunServerScript(db, QStringLiteral(":/db/postgresql/21_reminders.sql"));
    NeglectSettingsMenu(db);
}

// --- Step 7: documents of customers, orders and visits ---------------------------------------------

// The file's table, indexes and triggers as db/01_schema.sql makes them (kept where a file that
// claims an earlier version has them already).
void AttachmentsOnFile(QSqlDatabase& db)
{
    ExecNative(db, QStringLiteral(
        "CREATE TABLE IF NOT EXISTS hb_Attachment (ID INTEGER PRIMARY KEY AUTOINCREMENT, CusID INTEGER NOT NULL, OrderKey INTEGER, "
        "VisitKey INTEGER, FileName TEXT NOT NULL, FileSize INTEGER NOT NULL, FileType TEXT, UserID INTEGER, UserName TEXT, "
        "DeptID INTEGER, DeptName TEXT, AddTime TEXT, Data BLOB NOT NULL) STRICT;"
        "CREATE INDEX IF NOT EXISTS ix_Attachment_CusID ON hb_Attachment (CusID, ID);"
        "CREATE INDEX IF NOT EXISTS ix_Attachment_OrderKey ON hb_Attachment (OrderKey, ID);"
        "CREATE INDEX IF NOT EXISTS ix_Attachment_VisitKey ON hb_Attachment (VisitKey, ID);"
        "CREATE TRIGGER IF NOT EXISTS hb_VisitInfo_AttachmentCustomer AFTER UPDATE OF CusID ON hb_VisitInfo "
        "WHEN new.CusID IS NOT NULL AND new.CusID IS NOT old.CusID "
        "BEGIN UPDATE hb_Attachment SET CusID = new.CusID WHERE VisitKey = new.ID; END;"
        "CREATE TRIGGER IF NOT EXISTS hb_OrderInfo_AttachmentCustomer AFTER UPDATE OF CusId ON hb_OrderInfo "
        "WHEN new.CusId IS NOT NULL AND new.CusId IS NOT old.CusId "
        "BEGIN UPDATE hb_Attachment SET CusID = new.CusId WHERE OrderKey = new.ID; END;"),
        QStringLiteral("hb_Attachment"));
}

// The server's script as the set-up runs it (each of its statements can run twice).
void AttachmentsOnServer(QSqlDatabase& db)
{
    RunServerScript(db, QStringLiteral(":/db/postgresql/21_attachments.sql"));
}

// --- Step 8: the company's own details, for the documents it sends ----------------------------------

// 公司信息 in the menu catalogue under 系统管理, granted to every role that has that menu.
void CompanyMenuRights(QSqlDatabase& db)
{
    Exec(db, QStringLiteral("insert into hb_SysMenu(ID,MenuCode,MenuName,TopID) select m.n,'CompanyMenu','公司信息',"
                            "(select ID from hb_SysMenu where MenuCode='N22') from (select max(ID)+1 as n from hb_SysMenu) m "
                            "where not exists (select 1 from hb_SysMenu where MenuCode='CompanyMenu')"));
    Exec(db, QStringLiteral("insert into hb_SysPower(RoleName,MenuName) select distinct p.RoleName,'CompanyMenu' from hb_SysPower p "
                            "where p.MenuName='N22' and not exists (select 1 from hb_SysPower q "
                            "where q.RoleName=p.RoleName and q.MenuName='CompanyMenu')"));
}

void CompanyOnFile(QSqlDatabase& db)
{
    RunFileScript(db, QStringLiteral(":/db/07_company.sql"));
    CompanyMenuRights(db);
}

void CompanyOnServer(QSqlDatabase& db)
{
    RunServerScript(db, QStringLiteral(":/db/postgresql/21_company.sql"));
    CompanyMenuRights(db);
}

// --- Step 9: the server holds the scopes' rules for every writer, and limits each login -----------

// The file has one user at a time and no logins: nothing changes there.
void NothingOnFile(QSqlDatabase&) {}

// The script replaces the functions, policies and rights it defines, so the step and a new
// database end the same.
void ScopeRulesOnServer(QSqlDatabase& db)
{
    RunServerScript(db, server::ScopeRulesScript());
}

// --- Step 10: the operations log ------------------------------------------------------------------

// 操作日志 in the menu catalogue under 系统管理, granted to the administrator's role.
void AuditMenuRights(QSqlDatabase& db)
{
    Exec(db, QStringLiteral("insert into hb_SysMenu(ID,MenuCode,MenuName,TopID) select m.n,'AuditLogMenu','操作日志',"
                            "(select ID from hb_SysMenu where MenuCode='N22') from (select max(ID)+1 as n from hb_SysMenu) m "
                            "where not exists (select 1 from hb_SysMenu where MenuCode='AuditLogMenu')"));
    Exec(db, QStringLiteral("insert into hb_SysPower(RoleName,MenuName) select r.RoleName,'AuditLogMenu' from hb_SysRole r "
                            "where r.ID=0 and not exists (select 1 from hb_SysPower q "
                            "where q.RoleName=r.RoleName and q.MenuName='AuditLogMenu')"));
}

void AuditOnFile(QSqlDatabase& db)
{
    RunFileScript(db, QStringLiteral(":/db/08_audit.sql"));
    RunFileScript(db, QStringLiteral(":/db/08_audit_triggers.sql"));
    AuditMenuRights(db);
}

void AuditOnServer(QSqlDatabase& db)
{
    RunServerScript(db, QStringLiteral(":/db/postgresql/24_audit.sql"));
    AuditMenuRights(db);
}

// --- Step 11: the shared customer pool --------------------------------------------------------------

// 公海客户 under 客户管理 for every role with the customer list, 公海设置 under 系统管理 for the
// roles that hand over work; nothing that is there already.
void PoolMenuRights(QSqlDatabase& db)
{
    Exec(db, QStringLiteral("insert into hb_SysMenu (ID, MenuCode, MenuName, TopID) "
                            "select (select coalesce(max(ID), 0) + 1 from hb_SysMenu), 'PoolMenu', ?, "
                            "coalesce((select min(ID) from hb_SysMenu where MenuCode='N1'), 0) "
                            "where not exists (select 1 from hb_SysMenu where MenuCode='PoolMenu')"),
         {QStringLiteral("公海客户")});
    Exec(db, QStringLiteral("insert into hb_SysPower (RoleName, MenuName) select distinct p.RoleName, 'PoolMenu' "
                            "from hb_SysPower p where p.MenuName='CustomerLMenu' and not exists (select 1 from hb_SysPower q "
                            "where q.RoleName=p.RoleName and q.MenuName='PoolMenu')"));
    Exec(db, QStringLiteral("insert into hb_SysMenu (ID, MenuCode, MenuName, TopID) "
                            "select (select coalesce(max(ID), 0) + 1 from hb_SysMenu), 'PoolSettingsMenu', ?, "
                            "coalesce((select min(ID) from hb_SysMenu where MenuCode='N22'), 0) "
                            "where not exists (select 1 from hb_SysMenu where MenuCode='PoolSettingsMenu')"),
         {QStringLiteral("公海设置")});
    Exec(db, QStringLiteral("insert into hb_SysPower (RoleName, MenuName) select distinct p.RoleName, 'PoolSettingsMenu' "
                            "from hb_SysPower p where p.MenuName='MoveWorkMenu' and not exists (select 1 from hb_SysPower q "
                            "where q.RoleName=p.RoleName and q.MenuName='PoolSettingsMenu')"));
}

void PoolOnFile(QSqlDatabase& db)
{
    RunFileScript(db, QStringLiteral(":/db/07_pool.sql"));
    PoolMenuRights(db);
}

void PoolOnServer(QSqlDatabase& db)
{
    RunServerScript(db, QStringLiteral(":/db/postgresql/25_pool.sql"));
    PoolMenuRights(db);
}

// --- Step 12: stored orders are changed; the server holds paid amounts and paid orders' lines ------

// The file's rules are the program's own (one writer, no logins): nothing changes there.
void OrderChangesOnServer(QSqlDatabase& db)
{
    RunServerScript(db, server::OrderChangesScript());
}

void SetServerVersion(QSqlDatabase& db, int version)
{
    Exec(db, QStringLiteral("update hb_SchemaVersion set Version=?"), {version});
}

// The file's connection for the upgrade: read-write, never creating a file, waiting for another
// writer as the program does.
QSqlDatabase OpenFile(const QString& path, const QString& name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(dm().WaitLimit()));
    const QUrl url = QUrl::fromLocalFile(path);
    db.setDatabaseName(QStringLiteral("file:%1?mode=rw").arg(QString::fromUtf8(url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority))));
    if (!db.open())
        throw DbError(db.lastError());
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    return db;
}

// A consistent copy of the file at path (its write-ahead log included) into target.
QString CopyFile(const QString& path, const QString& target)
{
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    QString problem;
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        problem = QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        sqlite3_busy_timeout(db, dm().WaitLimit());
        sqlite3_stmt* stmt = nullptr;
        const QByteArray into = QFile::encodeName(target);
        if (sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &stmt, nullptr) != SQLITE_OK
            || sqlite3_bind_text(stmt, 1, into.constData(), -1, SQLITE_TRANSIENT) != SQLITE_OK || sqlite3_step(stmt) != SQLITE_DONE)
            problem = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return problem;
}
}

int Current() { return Steps().last().version; }

const QList<TStep>& Steps()
{
    static const QList<TStep> steps{
        {1, QStringLiteral("每个表按类型严格存储"), StrictTablesOnFile, VersionTableOnServer},
        {2, QStringLiteral("客户编号、订单编号、回款编号和登录名称唯一"), [](QSqlDatabase& db) { UniqueNumbers(db, false); },
         [](QSqlDatabase& db) { UniqueNumbers(db, true); }},
        {3, QStringLiteral("删除前的检查看到所有用户的记录"), GuardsOnFile, GuardsOnServer},
        {4, QStringLiteral("每个用户都能导入和撤销导入"), ImportGuardsOnFile, ImportGuardsOnServer},
        {5, QStringLiteral("客户、联系人、订单和回款的拼音检索与排序"), SearchKeysOnFile, SearchKeysOnServer},
        {6, QStringLiteral("日程和回访提醒、久未跟进客户"), RemindersOnFile, RemindersOnServer},
        {7, QStringLiteral("客户、订单和拜访的附件"), AttachmentsOnFile, AttachmentsOnServer},
        {8, QStringLiteral("公司信息"), CompanyOnFile, CompanyOnServer},
        {9, QStringLiteral("服务器按数据范围检查每次写入，限制每个登录的连接和等待"), NothingOnFile, ScopeRulesOnServer},
        {10, QStringLiteral("操作日志"), AuditOnFile, AuditOnServer},
        {11, QStringLiteral("公海客户"), PoolOnFile, PoolOnServer},
        {12, QStringLiteral("订单保存后可修改状态和明细，服务器保护已回款订单的明细和已付金额"), NothingOnFile, OrderChangesOnServer},
    };
    return steps;
}

int FileVersion(const QString& path)
{
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    int version = -1;
    if (QFileInfo(path).isFile() && sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, dm().WaitLimit());
        sqlite3_stmt* stmt = nullptr;
        // Reading the schema first tells a database from any other file.
        if (sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            version = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return version;
}

int ServerVersion(const QSqlDatabase& db)
{
    QSqlDatabase conn = db;
    if (Value(conn, QStringLiteral("select to_regclass('hb_schemaversion') is not null")).toBool())
        return Value(conn, QStringLiteral("select Version from hb_SchemaVersion")).toInt();
    return 0;
}

QString NewerText(int found)
{
    return QStringLiteral("数据库的版本（%1）较新，本程序只能使用版本 %2 及以前的数据库。请安装较新版本的程序。").arg(found).arg(Current());
}

QString OlderServerText() { return QStringLiteral("服务器数据库版本较旧，请系统管理员升级。"); }

QString RunFileSteps(const QString& path, int from)
{
    QString problem;
    const QString connection = QStringLiteral("SchemaUpgrade");
    {
        int step = 0;
        try {
            QSqlDatabase db = OpenFile(path, connection);
            for (const TStep& s : Steps()) {
                if (s.version <= from)
                    continue;
                step = s.version;
                Exec(db, QStringLiteral("BEGIN IMMEDIATE"));
                try {
                    s.onFile(db);
                    Exec(db, QStringLiteral("PRAGMA user_version=%1").arg(s.version));
                    if (AfterStepForTests)
                        AfterStepForTests(s.version);
                    Exec(db, QStringLiteral("COMMIT"));
                } catch (...) {
                    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                    throw;
                }
            }
        } catch (const std::exception& e) {
            problem = QStringLiteral("第 %1 步：%2").arg(step).arg(QString::fromUtf8(e.what()));
        }
        if (QSqlDatabase::contains(connection))
            QSqlDatabase::database(connection, false).close();
    }
    QSqlDatabase::removeDatabase(connection);
    return problem;
}

QString CopyDatabaseFile(const QString& path, const QString& target) { return CopyFile(path, target); }

TFileUpgrade UpgradeFile(const QString& path, const QString& backupFolder)
{
    TFileUpgrade result;
    result.from = FileVersion(path);
    if (result.from < 0 || result.from == Current())
        return result;   // not a database (the connection will say so) or nothing to do
    if (result.from > Current()) {
        result.problem = NewerText(result.from);
        return result;
    }
    if (!QDir().mkpath(backupFolder)) {
        result.problem = QStringLiteral("无法建立备份文件夹 %1，数据库未升级。").arg(QDir::toNativeSeparators(backupFolder));
        return result;
    }
    const QString stamp = QStringLiteral("PemroxCRM-v%1-%2").arg(result.from).arg(Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    result.copy = QDir(backupFolder).filePath(stamp + QStringLiteral(".mdb"));
    for (int n = 2; QFileInfo::exists(result.copy); ++n)   // a second upgrade within the second
        result.copy = QDir(backupFolder).filePath(QStringLiteral("%1-%2.mdb").arg(stamp).arg(n));
    if (const QString problem = CopyFile(path, result.copy); !problem.isEmpty()) {
        QFile::remove(result.copy);
        result.copy.clear();
        result.problem = QStringLiteral("升级前无法复制数据库（%1），数据库未升级。").arg(problem);
        return result;
    }
    QFile::setPermissions(result.copy, QFile::ReadOwner | QFile::WriteOwner);
    if (const QString problem = RunFileSteps(path, result.from); !problem.isEmpty())
        result.problem = QStringLiteral("数据库升级失败（%1），这一步已撤销，升级前的副本保存在 %2。")
                             .arg(problem, QDir::toNativeSeparators(result.copy));
    return result;
}

QStringList UpgradeServer(QSqlDatabase& db)
{
    QStringList lines;
    const int from = ServerVersion(db);
    if (from > Current())
        throw DbError(NewerText(from));
    if (from == Current())
        return {QStringLiteral("服务器数据库已是版本 %1，无需升级。").arg(from)};
    for (const TStep& s : Steps()) {
        if (s.version <= from)
            continue;
        if (!db.transaction())
            throw DbError(db.lastError());
        try {
            if (!Value(db, QStringLiteral("select to_regclass('hb_schemaversion') is not null")).toBool()) {
                Exec(db, QStringLiteral("CREATE TABLE hb_SchemaVersion (Version integer NOT NULL)"));
                Exec(db, QStringLiteral("INSERT INTO hb_SchemaVersion (Version) VALUES (0)"));
                Exec(db, QStringLiteral("DO $$ BEGIN EXECUTE format('GRANT SELECT ON hb_SchemaVersion TO %I', crm_group()); END $$"));
            }
            s.onServer(db);
            SetServerVersion(db, s.version);
            if (AfterStepForTests)
                AfterStepForTests(s.version);
            if (!db.commit())
                throw DbError(db.lastError());
        } catch (...) {
            db.rollback();
            throw;
        }
        lines << QStringLiteral("第 %1 步：%2").arg(s.version).arg(s.what);
    }
    lines << QStringLiteral("服务器数据库已从版本 %1 升级到版本 %2。").arg(from).arg(Current());
    return lines;
}

QStringList UnshownRenames()
{
    QStringList lines;
    QSqlQuery q = dm().Run(QStringLiteral("select Caption, OldValue, NewValue from hb_UpgradeRename where Shown=0 order by ID"));
    while (q.next())
        lines << QStringLiteral("%1 %2 → %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    return lines;
}

void MarkRenamesShown() { dm().Run(QStringLiteral("update hb_UpgradeRename set Shown=1 where Shown=0")); }
}
