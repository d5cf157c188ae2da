#include "data/ServerUnit.h"

#include "data/DbError.h"
#include "data/Schema.h"
#include "data/dmUnit.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <QTime>
#include <QUrl>

#include <cstring>

#include <libpq-fe.h>
#include <optional>

namespace server {
namespace {
// Rows per insert statement while copying: few round trips, well below the server's limit of
// bound values per statement.
constexpr int CopyBatchRows = 200;

void Exec(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
{
    QSqlQuery q(db);
    Tdm::Exec(q, sql, params);
}

QStringList Column(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
{
    QSqlQuery q(db);
    Tdm::Exec(q, sql, params);
    QStringList values;
    while (q.next())
        values << q.value(0).toString();
    return values;
}

QString ReadResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("缺少数据库脚本 %1").arg(path));
    return QString::fromUtf8(file.readAll());
}

// A statement without bound values, as one simple query (no server-side preparation, so the
// scripts' own texts and semicolons inside quotes stay as they are).
void ExecScriptStatement(const QSqlDatabase& db, const QString& script, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DbError(QStringLiteral("%1：%2").arg(QFileInfo(script).fileName(), q.lastError().text()));
}

void Refuse(const QSqlDatabase& db)
{
    if (HoldsSchema(db))
        throw DbError(QStringLiteral("这个数据库中已经有客户关系管理的数据表，什么也没有改动。请指定一个空的数据库。"));
}

// The server's date, time and date-time columns take the file's ISO texts: each text is checked
// against the one form the program stores in such a column, an empty text becomes NULL.
struct TDateColumn {
    const char* form;       // the stored text's form
    const char* kind;       // what the column holds, for the message
};

const TDateColumn* DateColumn(const QSqlField& field)
{
    static const TDateColumn date{"yyyy-MM-dd", "日期"}, time{"HH:mm:ss", "时间"}, moment{"yyyy-MM-dd HH:mm:ss", "日期时间"};
    switch (field.metaType().id()) {
    case QMetaType::QDate:
        return &date;
    case QMetaType::QTime:
        return &time;
    case QMetaType::QDateTime:
        return &moment;
    default:
        return nullptr;
    }
}

// The text to bind for a date text of the file, or nothing when it is not in its column's form. A
// date column also takes a date-time text at midnight (only its date part), which loses nothing.
std::optional<QString> ServerText(const QString& text, const TDateColumn& column)
{
    const QString form = QString::fromLatin1(column.form);
    if (form == QLatin1String("yyyy-MM-dd") && text.size() == 19 && text.endsWith(QLatin1String(" 00:00:00")))
        return ServerText(text.left(10), column);
    if (text.size() != form.size())
        return std::nullopt;   // Qt would also read 2026-1-5 or 9:05:00
    bool valid = false;
    if (form == QLatin1String("HH:mm:ss"))
        valid = QTime::fromString(text, form).isValid();
    else if (form.size() == 10)
        valid = QDate::fromString(text, form).isValid();
    else
        valid = QDateTime::fromString(text, form).isValid();
    return valid ? std::optional<QString>(text) : std::nullopt;
}

class TServerTransaction {
public:
    explicit TServerTransaction(const QSqlDatabase& db) : db(db)
    {
        if (!this->db.transaction())
            throw DbError(this->db.lastError().text());
    }
    ~TServerTransaction()
    {
        if (open)
            db.rollback();
    }
    void commit()
    {
        open = false;
        if (!db.commit())
            throw DbError(db.lastError().text());
    }

private:
    QSqlDatabase db;
    bool open = true;
};
}

QStringList SplitStatements(const QString& script)
{
    QStringList statements;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (!quoted && c == QLatin1Char('-') && i + 1 < script.size() && script.at(i + 1) == QLatin1Char('-')) {
            while (i < script.size() && script.at(i) != QLatin1Char('\n'))
                ++i;   // a comment up to the end of its line
            current += QLatin1Char('\n');
            continue;
        }
        if (!quoted && c == QLatin1Char('$')) {
            // A dollar-quoted body ($$ ... $$ or $tag$ ... $tag$), semicolons and all.
            static const QRegularExpression tag(QStringLiteral("\\$[A-Za-z_]*\\$"));
            const QRegularExpressionMatch open = tag.match(script, i, QRegularExpression::NormalMatch,
                                                           QRegularExpression::AnchorAtOffsetMatchOption);
            if (open.hasMatch()) {
                const qsizetype close = script.indexOf(open.captured(), i + open.capturedLength());
                const qsizetype end = close < 0 ? script.size() : close + open.capturedLength();
                current += script.mid(i, end - i);
                i = end - 1;
                continue;
            }
        }
        if (c == QLatin1Char('\''))
            quoted = !quoted;   // a doubled quote inside a text toggles twice
        if (!quoted && c == QLatin1Char(';')) {
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

QStringList Scripts(bool seed)
{
    // The indexes are the file's, then the few whose text is the server's own.
    QStringList scripts{QStringLiteral(":/db/postgresql/01_schema.sql"), QStringLiteral(":/db/postgresql/02_views.sql"),
                        QStringLiteral(":/db/03_indexes.sql"), QStringLiteral(":/db/postgresql/03_indexes.sql"),
                        QStringLiteral(":/db/postgresql/03_search.sql"), QStringLiteral(":/db/postgresql/04_month_counts.sql"),
                        QStringLiteral(":/db/postgresql/05_customer_keys.sql")};
    if (seed)
        scripts << QStringLiteral(":/db/04_seed.sql");   // the starting rows are the same on both engines
    scripts << QStringLiteral(":/db/postgresql/06_imports.sql");   // the import record
    // The users' group role, rights, row-level security and the views beyond a user's scope.
    scripts << QStringLiteral(":/db/postgresql/20_security.sql");
    scripts << QStringLiteral(":/db/postgresql/23_search_keys.sql");   // the names' search keys
    scripts << QStringLiteral(":/db/postgresql/21_reminders.sql");   // reminders' states and neglect rules, with their policies
    // Documents, with their rights and policy (after the rights of the tables made before).
    scripts << QStringLiteral(":/db/postgresql/21_attachments.sql");
    // The counts of the guards that must see every row.
    scripts << QStringLiteral(":/db/postgresql/21_guards.sql");
    // The company's own details, with their rights (after the security script, whose functions they use).
    scripts << QStringLiteral(":/db/postgresql/21_company.sql");
    // Imports by every user: the record's keys, the undo's counts, merges marking imported rows.
    scripts << QStringLiteral(":/db/postgresql/22_import_guards.sql");
    // The scopes' rules for every writer and the limits of each login (also an upgrade step).
    scripts << ScopeRulesScript();
    // The operations log, its triggers and its policy (after the functions of the scripts above).
    scripts << QStringLiteral(":/db/postgresql/24_audit.sql");
    // The shared customer pool: its rules, record, policy and functions.
    scripts << QStringLiteral(":/db/postgresql/25_pool.sql");
    // Stored orders changed: paid amounts, and the lines and totals of paid orders (also an upgrade step).
    scripts << OrderChangesScript();
    return scripts;
}

bool HoldsSchema(const QSqlDatabase& db)
{
    return !Column(db, QStringLiteral("select table_name from information_schema.tables "
                                      "where table_schema=current_schema() and lower(table_name) like 'hb\\_%' escape '\\'"))
                .isEmpty();
}

void CreateSchema(const QSqlDatabase& db, bool seed)
{
    for (const QString& script : Scripts(seed))
        RunScript(db, script);
}

QString ScopeRulesScript() { return QStringLiteral(":/db/postgresql/22_scope_rules.sql"); }

QString OrderChangesScript() { return QStringLiteral(":/db/postgresql/24_order_changes.sql"); }

void RunScript(const QSqlDatabase& db, const QString& script)
{
    for (const QString& statement : SplitStatements(ReadResource(script)))
        ExecScriptStatement(db, script, statement);
}

void MoveSequences(const QSqlDatabase& db)
{
    QSqlQuery identity(db);
    Tdm::Exec(identity,
              QStringLiteral("select table_name, column_name from information_schema.columns "
                             "where table_schema=current_schema() and is_identity='YES' order by table_name"),
              {});
    while (identity.next()) {
        const QString table = identity.value(0).toString();
        const QString key = identity.value(1).toString();
        // Names from the catalogue itself; the next key is one past the highest (1 for an empty table).
        Exec(db, QStringLiteral("select setval(pg_get_serial_sequence(?, ?), coalesce(max(%2), 0) + 1, false) from %1")
                     .arg(table, key),
             {table, key});
    }
}

const QStringList& TablesMadeAnew()
{
    static const QStringList tables{QStringLiteral("hb_MonthCount"), QStringLiteral("hb_CustomerKey"),
                                    QStringLiteral("hb_CustomerKeyCount"), QStringLiteral("hb_CustomerKeyQueue"),
                                    // rows copied without their search keys are queued by the server's triggers
                                    QStringLiteral("hb_SearchKeyQueue")};
    return tables;
}

QStringList CopyRows(const QSqlDatabase& file, const QSqlDatabase& server)
{
    QStringList report;
    // The file's own tables: its search indexes (virtual tables and the tables they keep) are the
    // file's way of searching; the server has indexes of its own for that.
    QStringList tables = Column(file, QStringLiteral("select name from pragma_table_list where schema='main' and type='table' "
                                                     "and name not like 'sqlite\\_%' escape '\\' order by name"));
    tables.removeIf([](const QString& table) { return TablesMadeAnew().contains(table, Qt::CaseInsensitive); });
    for (const QString& table : tables) {
        const QSqlRecord target = server.record(table.toLower());
        if (target.isEmpty())
            throw DbError(QStringLiteral("服务器上没有数据表 %1").arg(table));
        const QSqlRecord source = file.record(table);
        QStringList columns;
        QList<const TDateColumn*> dates;
        for (int i = 0; i < source.count(); ++i)
            if (target.contains(source.fieldName(i))) {
                columns << source.fieldName(i);
                dates << DateColumn(target.field(source.fieldName(i)));
            }
        // The row key, to name a row whose value cannot be copied.
        qsizetype key = -1;
        for (qsizetype i = 0; i < columns.size() && key < 0; ++i)
            if (columns.at(i).compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                key = i;
        QSqlQuery rows(file);
        rows.setForwardOnly(true);
        Tdm::Exec(rows, QStringLiteral("select %1 from %2").arg(columns.join(QLatin1Char(',')), table), {});
        const QString marks = QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                              QLatin1Char(')');
        const QString insert = QStringLiteral("insert into %1(%2) overriding system value values ")
                                   .arg(table, columns.join(QLatin1Char(',')));
        qlonglong copied = 0;
        QVariantList batch;
        int batchRows = 0;
        auto flush = [&] {
            if (batchRows == 0)
                return;
            try {
                Exec(server, insert + QStringList(batchRows, marks).join(QLatin1Char(',')), batch);
            } catch (const DbError& e) {
                throw DbError(QStringLiteral("%1：%2").arg(table, e.message()), e.IsDuplicateKey());
            }
            copied += batchRows;
            batch.clear();
            batchRows = 0;
        };
        while (rows.next()) {
            for (int i = 0; i < columns.size(); ++i) {
                QVariant value = rows.value(i);
                if (dates.at(i) && !value.isNull()) {
                    const QString text = value.toString();
                    const std::optional<QString> serverText = ServerText(text, *dates.at(i));
                    if (text.trimmed().isEmpty())
                        value = QVariant(QMetaType::fromType<QString>());   // no date: NULL on the server
                    else if (serverText)
                        value = *serverText;
                    else
                        throw DbError(QStringLiteral("数据表 %1 中 %2 为 %3 的记录，%4 列的值“%5”不是%6（%7），"
                                                     "无法复制。什么也没有复制到服务器，请先在程序中改正这个值。")
                                          .arg(table, key < 0 ? QStringLiteral("行号") : columns.at(key),
                                               key < 0 ? QString::number(copied + batchRows + 1) : rows.value(key).toString(),
                                               columns.at(i), text, QString::fromUtf8(dates.at(i)->kind),
                                               QString::fromLatin1(dates.at(i)->form)));
                }
                batch << value;
            }
            if (++batchRows == CopyBatchRows)
                flush();
        }
        flush();
        report << QStringLiteral("%1 %2").arg(table).arg(copied);
    }
    return report;
}

QString PasswordVerifier(const QSqlDatabase& db, const QString& role, const QString& password)
{
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    PGconn* conn = handle.isValid() ? *static_cast<PGconn* const*>(handle.data()) : nullptr;
    if (!conn)
        throw DbError(QStringLiteral("没有到服务器的连接，无法设置密码"));
    char* verifier = PQencryptPasswordConn(conn, password.toUtf8().constData(), role.toUtf8().constData(), "scram-sha-256");
    if (!verifier)
        throw DbError(QStringLiteral("无法生成密码的校验值：%1").arg(QString::fromUtf8(PQerrorMessage(conn)).trimmed()));
    const QString text = QString::fromUtf8(verifier);
    PQfreemem(verifier);
    return text;
}

QString RoleName(const QString& login) { return login.toLower(); }

void SyncUserRole(const QSqlDatabase& db, const QString& previous, const QString& login, const QString& password)
{
    const QVariant verifier = password.isNull() ? QVariant(QMetaType::fromType<QString>())
                                                : QVariant(PasswordVerifier(db, RoleName(login), password));
    Exec(db, QStringLiteral("select crm_user_role(?, ?, ?)"),
         {previous.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(previous), login, verifier});
}

QStringList InitServer(const QSqlDatabase& db)
{
    Refuse(db);
    TServerTransaction transaction(db);
    CreateSchema(db, true);
    MoveSequences(db);
    // The delivered administrator's login role, with the delivered password; a role of that name
    // that the server already has keeps its own password.
    const QString admin = QStringLiteral("admin");
    const bool existed = !Column(db, QStringLiteral("select 1 from pg_roles where rolname=?"), {admin}).isEmpty();
    SyncUserRole(db, admin, admin, existed ? QString() : admin);
    transaction.commit();
    QStringList lines{QStringLiteral("已建立数据表、视图、索引和起始数据。"),
                      QStringLiteral("已建立用户组角色 %1。").arg(Column(db, QStringLiteral("select crm_group()")).value(0))};
    lines << (existed ? QStringLiteral("服务器上已有登录角色 admin，它已加入用户组，密码保持不变。")
                      : QStringLiteral("已建立系统管理员的登录角色 admin（密码 admin，请在第一次登录后修改）。"));
    return lines;
}

QStringList CreateCopiedRoles(const QSqlDatabase& db)
{
    const QStringList logins = Column(db, QStringLiteral("select min(LogName) from hb_SysUser where LogName<>'' "
                                                         "group by lower(LogName) order by lower(LogName)"));
    for (const QString& login : logins)
        SyncUserRole(db, login, login, QString());
    return logins;
}

QStringList CopyToServer(const QString& filePath, const QSqlDatabase& db)
{
    if (!QFileInfo::exists(filePath))
        throw DbError(QStringLiteral("找不到数据库文件 %1").arg(QDir::toNativeSeparators(filePath)));
    Refuse(db);
    const QString name = QStringLiteral("CopySource");
    QStringList report;
    {
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        file.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
        file.setDatabaseName(QStringLiteral("file:%1?mode=ro").arg(QString::fromUtf8(
            QUrl::fromLocalFile(filePath).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority))));
        try {
            if (!file.open())
                throw DbError(file.lastError().text());
            TServerTransaction transaction(db);
            CreateSchema(db, false);
            // The copied rows bring their own log: the log's triggers leave them alone.
            Exec(db, QStringLiteral("select set_config('crm.copying', 'on', true)"), {});
            report = CopyRows(file, db);
            MoveSequences(db);
            // The monthly counts made from the copied rows, and every customer queued for its keys
            // (made by the program at the first look for possible duplicates).
            Exec(db, QStringLiteral("select recount_month_counts()"), {});
            Exec(db, QStringLiteral("select queue_customer_keys()"), {});
            const QStringList roles = CreateCopiedRoles(db);
            transaction.commit();
            report << QStringLiteral("已为 %1 个登录名称建立数据库登录角色（%2），都还没有密码："
                                     "请系统管理员在“用户信息”中为每个用户设置密码。")
                          .arg(roles.size())
                          .arg(roles.join(QStringLiteral("、")));
            // Fresh statistics and visibility map, so that the first screens after the copy get
            // their plans right and read counts from the indexes alone (the server's own vacuum
            // comes later, after enough changes). Outside the transaction, as vacuum must be.
            QSqlQuery(db).exec(QStringLiteral("vacuum analyze"));
        } catch (...) {
            file.close();
            file = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
        file.close();
    }
    QSqlDatabase::removeDatabase(name);
    return report;
}
}

bool IsServerCommand(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--init-server") == 0 || std::strcmp(argv[i], "--copy-to-server") == 0
            || std::strcmp(argv[i], "--upgrade-server") == 0)
            return true;
    return false;
}

int RunServerCommand(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const bool init = arguments.value(1) == QLatin1String("--init-server");
    const bool copy = arguments.value(1) == QLatin1String("--copy-to-server");
    const bool upgrade = arguments.value(1) == QLatin1String("--upgrade-server");
    if (arguments.size() != 3 || (!init && !copy && !upgrade) || arguments.at(2).trimmed().isEmpty()) {
        err << "用法：CRMProject --init-server 连接地址\n"
               "      CRMProject --copy-to-server 连接地址\n"
               "      CRMProject --upgrade-server 连接地址\n"
               "连接地址例如 postgresql://crm@dbhost/pemrox（密码由 ~/.pgpass 或 PGPASSFILE 提供）\n";
        return 2;
    }
    const QString connection = QStringLiteral("ServerCommand");
    int code = 0;
    try {
        QSqlDatabase db = Tdm::OpenServer(arguments.at(2), connection);
        if (copy) {
            // The file is copied as this version holds it.
            const Schema::TFileUpgrade upgraded = Schema::UpgradeFile(
                Tdm::DefaultDatabasePath(), QFileInfo(Tdm::DefaultDatabasePath()).dir().filePath(QStringLiteral("backup")));
            if (!upgraded.problem.isEmpty())
                throw DbError(upgraded.problem);
        }
        const QStringList lines = init ? server::InitServer(db)
                                  : copy ? server::CopyToServer(Tdm::DefaultDatabasePath(), db)
                                         : Schema::UpgradeServer(db);
        if (copy)
            out << "已从 " << QDir::toNativeSeparators(Tdm::DefaultDatabasePath()) << " 复制到服务器（表 行数）：\n";
        for (const QString& line : lines)
            out << line << '\n';
        out << "完成。\n";
    } catch (const std::exception& e) {
        err << QString::fromUtf8(e.what()) << '\n';
        code = 1;
    }
    if (QSqlDatabase::contains(connection)) {
        QSqlDatabase::database(connection, false).close();
        QSqlDatabase::removeDatabase(connection);
    }
    return code;
}
