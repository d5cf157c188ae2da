/*
 * Fixture support for the CRM tests on two engines: a copy of a template SQLite file, or a
 * PostgreSQL database copied from a template made once per process. On the server, CreateTemplate
 * must run before the tests and DropTemplate after them. Each TCrmTest makes its database in SetUp
 * and drops it in TearDown. In between, prompts and modal dialogs are answered from queues the
 * test fills, and Sql runs fixture statements on the owner's connection. TQueryPlan explains a
 * statement on either engine and answers questions about the plan's steps.
 */
#include "TestSupport.h"

#include "data/Clock.h"
#include "data/PasswordHash.h"
#include "data/SunUnit.h"
#include "data/DbError.h"
#include "app/LoginUnit.h"
#include "data/ServerUnit.h"
#include "data/SqlDialect.h"
#include "ServerCursor.h"
#include "data/dmUnit.h"

#include "ui/QueryModel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <cstdio>

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>
#include <QSqlError>

// On the server an insert ends in a returning clause, so its result is a select. The ID is the
// first value of its first row: the row already reached, or else the next one. Without a row it
// returns an invalid QVariant.
QVariant TSqlResult::lastInsertId()
{
    if (isSelect()) {   // insert ... returning ID
        if (!isValid() && !next())
            return {};
        return value(0);
    }
    return QSqlQuery::lastInsertId();
}

namespace testdb {
namespace {
// The process id keeps templates of binaries that run at the same time apart.
QString TemplateName() { return QStringLiteral("crm_tpl_%1").arg(QCoreApplication::applicationPid()); }

// A connection to the server's maintenance database for creating and dropping databases.
QSqlDatabase Admin()
{
    // The named connection is reused while it is open, and opened again otherwise.
    const QString name = QStringLiteral("TestAdmin");
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
    }
    // The maintenance database is postgres; the credentials and options come from CRM_TEST_SERVER.
    return Tdm::OpenServer(ServerUri(QStringLiteral("postgres")), name);
}

void AdminExec(const QString& sql)
{
    QSqlQuery q(Admin());
    // A failure throws DbError carrying the statement.
    if (!q.exec(sql))
        throw DbError(q.lastError().text() + QStringLiteral(" in ") + sql);
}
}

bool OnServer() { return qEnvironmentVariable("CRM_TEST_ENGINE") == QLatin1String("postgresql"); }

QString ServerUri(const QString& name)
{
    QString uri = qEnvironmentVariable("CRM_TEST_SERVER");
    const qsizetype query = uri.indexOf(QLatin1Char('?'));
    const QString options = query >= 0 ? uri.mid(query) : QString();
    if (query >= 0)
        uri.truncate(query);
    const qsizetype slash = uri.indexOf(QLatin1Char('/'), uri.indexOf(QStringLiteral("://")) + 3);
    if (slash >= 0)
        uri.truncate(slash);
    return uri + QLatin1Char('/') + name + options;
}

void CreateTemplate()
{
    // A database left under this name is dropped first, so that create does not fail on it.
    AdminExec(QStringLiteral("drop database if exists %1").arg(TemplateName()));
    AdminExec(QStringLiteral("create database %1").arg(TemplateName()));
    const QString name = QStringLiteral("TestTemplate");
    {
        // InitServer builds the schema in the template. The connection is closed before the
        // template is copied, since PostgreSQL refuses a template that has other sessions. It is
        // removed only after the QSqlDatabase handle has left scope.
        QSqlDatabase db = Tdm::OpenServer(ServerUri(TemplateName()), name);
        server::InitServer(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void DropTemplate()
{
    try {
        // with (force) ends sessions that still use the template.
        AdminExec(QStringLiteral("drop database if exists %1 with (force)").arg(TemplateName()));
        // Role names are the whole server's: the login roles this binary's databases made (members
        // of their users' group, named after the template) go with it, so that another binary's
        // users of the same names start from nothing. A role that another group still holds only
        // leaves this one.
        AdminExec(QStringLiteral(
            "do $$ declare grp text := 'pemrox_%1'; r record; begin "
            "if not exists (select 1 from pg_roles where rolname = grp) then return; end if; "
            "for r in select u.rolname, exists (select 1 from pg_auth_members o where o.member = u.oid and o.roleid <> g.oid) as shared "
            "from pg_auth_members m join pg_roles g on g.oid = m.roleid join pg_roles u on u.oid = m.member "
            "where g.rolname = grp and not u.rolsuper loop "
            "if r.shared then execute format('revoke %I from %I', grp, r.rolname); "
            "else execute format('drop role %I', r.rolname); end if; "
            "end loop; "
            "execute format('drop role %I', grp); end $$")
                      .arg(TemplateName()));
    } catch (const std::exception& e) {
        // Failures are only printed, so the admin connection is still closed and removed.
        std::fprintf(stderr, "%s\n", e.what());
    }
    QSqlDatabase::database(QStringLiteral("TestAdmin"), false).close();
    QSqlDatabase::removeDatabase(QStringLiteral("TestAdmin"));
}

// Names count up within the process: pid 4242 gives crm_t_4242_1, then crm_t_4242_2.
QString CreateDatabase()
{
    static int serial = 0;
    const QString name = QStringLiteral("crm_t_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
    AdminExec(QStringLiteral("create database %1 template %2").arg(name, TemplateName()));
    return name;
}

QString UserUri(const QString& name)
{
    QString uri = ServerUri(name);
    static const QRegularExpression user(QStringLiteral("://[^@/]*@"));
    uri.replace(user, QStringLiteral("://"));
    return uri;
}

// The owner's connection is reused only while it is open on this very database, which is checked
// through its dbname option. Otherwise it is closed and opened again on name.
QSqlDatabase Owner(const QString& name)
{
    const QString connection = QStringLiteral("TestOwner");
    if (QSqlDatabase::contains(connection)) {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        if (db.isOpen() && db.connectOptions().contains(QStringLiteral("dbname='%1'").arg(name)))
            return db;
        db.close();
    }
    return Tdm::OpenServer(ServerUri(name), connection);
}

void CloseOwner()
{
    const QString connection = QStringLiteral("TestOwner");
    if (QSqlDatabase::contains(connection)) {
        QSqlDatabase::database(connection, false).close();
        QSqlDatabase::removeDatabase(connection);
    }
}

// The login role is first synchronised with the password as owner, and only then does the program
// sign in with it over the URI without credentials. Returns the role name, which is derived from
// login.
QString SignInAs(const QString& name, const QString& login, const QString& password)
{
    QSqlDatabase owner = Owner(name);
    const QString role = server::RoleName(login);
    server::SyncUserRole(owner, login, login, password);
    dm().SetServer(UserUri(name));
    dm().SignIn(role, password);
    return role;
}

void DropDatabase(const QString& name)
{
    AdminExec(QStringLiteral("drop database if exists %1 with (force)").arg(name));
}
}

// Every test gets a database of its own: a server database copied from the template, or a copy of
// the template file in dir.
void TCrmTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    if (testdb::OnServer()) {
        serverDatabase = testdb::CreateDatabase();
        // A copy of the template does not carry the database's rights to connect.
        Sql(QStringLiteral("select crm_database_rights()"));
        // The program works as the administrator's own login until the test logs in as another
        // user: under the policies, as a team member's program does.
        try {
            testdb::SignInAs(serverDatabase, QStringLiteral("admin"), QStringLiteral("admin"));
        } catch (const DbError& e) {
            FAIL() << "cannot log in as admin: " << e.what();
        }
    } else {
        const QString path = DatabasePath();
        // The copy is made readable and writable for the owner, whatever the template file's
        // permissions are.
        ASSERT_TRUE(QFile::copy(QStringLiteral(CRM_TEMPLATE_DB), path)) << "template database missing: " CRM_TEMPLATE_DB;
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        dm().SetDatabasePath(path);
    }
    CurrentUser = TCurrentUser();
    // Every test starts without layouts that an earlier one remembered.
    QSettings(QStringLiteral("Pemrox"), QStringLiteral("PemroxCRM")).remove(QStringLiteral("Layout"));
    // Information and error texts are collected. Questions take the answers queued by Answer, in
    // order, and file dialogs take the next path from nextFiles. A question or dialog that nothing
    // awaits fails the test and gets false.
    ui::SetResponder([this](const ui::Prompt& prompt, QString* file) {
        switch (prompt.kind) {
        case ui::Prompt::Information:
            messages << prompt.text;
            return true;
        case ui::Prompt::Error:
            // The detail, when present, follows the text after a newline.
            errors << (prompt.detail.isEmpty() ? prompt.text : prompt.text + QLatin1Char('\n') + prompt.detail);
            return true;
        case ui::Prompt::Question:
            // Questions are recorded as caption|text.
            questions << prompt.caption + QLatin1Char('|') + prompt.text;
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected question: " << prompt.text.toStdString();
                return false;
            } else {
                const bool answer = answers.front();
                answers.pop_front();
                return answer;
            }
        case ui::Prompt::OpenFile:
        case ui::Prompt::SaveFile:
            fileDialogs << prompt.text;
            if (nextFiles.empty()) {
                ADD_FAILURE() << "unexpected file dialog: " << prompt.caption.toStdString();
                return false;
            } else {
                *file = nextFiles.front();
                nextFiles.pop_front();
                return true;
            }
        }
        // Reached only for prompt kinds that the switch above does not return from.
        return false;
    });
    // Each modal dialog gets the next queued handler. The result is preset to Rejected, so a
    // handler that accepts nothing still gives Rejected. The dialog is shown and events are
    // processed once before the handler runs, and it is hidden afterwards. A dialog with no
    // handler fails the test and is rejected.
    ui::SetModalHook([this](QDialog* dialog) {
        if (modalHandlers.empty()) {
            ADD_FAILURE() << "unexpected modal dialog " << dialog->objectName().toStdString();
            return int(QDialog::Rejected);
        }
        auto handler = std::move(modalHandlers.front());
        modalHandlers.pop_front();
        dialog->setResult(QDialog::Rejected);
        dialog->show();
        QTest::qWait(0);
        handler(dialog);
        dialog->hide();
        return dialog->result();
    });
}

namespace {
// The second user's connection (TCrmTest::Other).
const QString OtherName = QStringLiteral("OtherUser");
}

// Answers and handlers left over mean the test expected prompts that never came. Every connection
// is closed before the server database is dropped.
void TCrmTest::TearDown()
{
    EXPECT_TRUE(answers.empty()) << "questions answered in advance were never asked";
    EXPECT_TRUE(modalHandlers.empty()) << "modal dialogs expected were never opened";
    ui::SetResponder(nullptr);
    ui::SetModalHook(nullptr);
    Clock::reset();
    CurrentUser = TCurrentUser();
    if (QSqlDatabase::contains(OtherName)) {
        QSqlDatabase::database(OtherName, false).close();
        QSqlDatabase::removeDatabase(OtherName);
    }
    dm().Close();
    testdb::CloseOwner();
    if (!serverDatabase.isEmpty())
        testdb::DropDatabase(serverDatabase);
}

QString TCrmTest::DatabasePath() const { return dir.filePath(QStringLiteral("PemroxCRM.mdb")); }

// A second connection to the same database. On SQLite it waits up to 5000 ms on the other
// connection's locks rather than failing at once.
QSqlDatabase TCrmTest::Other()
{
    if (QSqlDatabase::contains(OtherName))
        return QSqlDatabase::database(OtherName);
    if (testdb::OnServer())
        return Tdm::OpenServer(testdb::ServerUri(serverDatabase), OtherName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), OtherName);
    db.setDatabaseName(DatabasePath());
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    return db;
}

// On the server this is the database owner's connection, not the signed-in user's; on SQLite it is
// the program's own SysConn.
QSqlDatabase TCrmTest::Fixture()
{
    return testdb::OnServer() ? testdb::Owner(serverDatabase) : dm().SysConn();
}

// Points the program at the owner's URI, credentials included, and takes it off the signed-in
// user.
void TCrmTest::WorkAsOwner()
{
    if (testdb::OnServer())
        dm().SetServer(testdb::ServerUri(serverDatabase));
}

// Inserts get SqlDialect::Returning appended unless they already return something, so that
// lastInsertId works on both engines. Failures are recorded as test failures and the query is
// returned all the same.
TSqlResult TCrmTest::Sql(const QString& text, const QVariantList& params)
{
    QString sql = text;
    if (sql.trimmed().startsWith(QLatin1String("insert"), Qt::CaseInsensitive) &&
        !sql.contains(QLatin1String("returning"), Qt::CaseInsensitive))
        sql += SqlDialect::Returning();
    TSqlResult q(Fixture());
    if (params.isEmpty()) {   // also statements that the server cannot prepare (create, drop)
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
        return q;
    }
    EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
    for (const QVariant& v : params)
        q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString() << " in " << sql.toStdString();
    return q;
}

// Returns the first column of every row, as text.
QStringList TCrmTest::Values(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = Sql(sql, params);
    QStringList texts;
    while (q.next())
        texts << q.value(0).toString();
    return texts;
}

// Returns the first column of the first row, or an invalid QVariant when there is no row.
QVariant TCrmTest::Value(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = Sql(sql, params);
    return q.next() ? q.value(0) : QVariant();
}

// Adds a trigger that aborts event on table with message, limited by condition when one is given.
// On the server the message is raised from a plpgsql function named name_f. name, condition and
// message go into the SQL text as they are.
void TCrmTest::Refuse(const QString& name, const QString& event, const QString& table, const QString& condition,
                      const QString& message)
{
    if (testdb::OnServer()) {
        Sql(QStringLiteral("create function %1_f() returns trigger language plpgsql as $$ begin raise exception '%2'; end $$")
                .arg(name, message));
        Sql(QStringLiteral("create trigger %1 before %2 on %3 for each row %4 execute function %1_f()")
                .arg(name, event, table, condition.isEmpty() ? QString() : QStringLiteral("when (%1)").arg(condition)));
    } else {
        Sql(QStringLiteral("create trigger %1 before %2 on %3 %4 begin select raise(abort, '%5'); end")
                .arg(name, event, table, condition.isEmpty() ? QString() : QStringLiteral("when ") + condition, message));
    }
}

// The server needs the table to drop a trigger; SQLite needs only its name.
void TCrmTest::DropRefusal(const QString& name, const QString& table)
{
    if (testdb::OnServer())
        Sql(QStringLiteral("drop trigger %1 on %2").arg(name, table));
    else
        Sql(QStringLiteral("drop trigger %1").arg(name));
}

// The hash is kept per password for the whole run.
QString TCrmTest::TestPasswordHash(const QString& password)
{
    static QHash<QString, QString> hashes;   // hashing is slow by design: once per password and binary
    auto it = hashes.find(password);
    if (it == hashes.end())
        it = hashes.insert(password, HashLoginPassword(password));
    return *it;
}

// The role and department names are copied from their tables. The password is remembered for
// LoginAs, and the new ID is returned.
int TCrmTest::AddUser(const QString& logName, const QString& useName, const QString& password, int roleId, int deptId,
                      const QString& state)
{
    const QString roleName = Value(QStringLiteral("select RoleName from hb_SysRole where ID=?"), {roleId}).toString();
    const QString deptName = Value(QStringLiteral("select DeptName from hb_SysDept where ID=?"), {deptId}).toString();
    TSqlResult q = Sql(QStringLiteral("insert into hb_SysUser(LogName,UseName,Pwd,DeptID,DeptName,RoleID,RoleName,State) "
                                     "values(?,?,?,?,?,?,?,?)"),
                      {logName, useName, TestPasswordHash(password), deptId, deptName, roleId, roleName, state});
    loginPasswords[logName] = password;
    // On the server the user gets his login role as the user editor gives it, so that the login
    // window takes his password.
    if (testdb::OnServer() && !logName.isEmpty()) {
        try {
            // An empty password goes as a null string.
            server::SyncUserRole(Fixture(), logName, logName, password.isEmpty() ? QString() : password);
        } catch (const DbError& e) {
            ADD_FAILURE() << "no login role for " << logName.toStdString() << ": " << e.what();
        }
    }
    return q.lastInsertId().toInt();
}

// The user's row, joined with the role, goes to TakeUser. On the server the program first signs in
// as that login. The password is the one AddUser remembered, else admin for admin, else
// testdb::LoginPassword.
void TCrmTest::LoginAs(int userId)
{
    QSqlQuery q = Sql(QStringLiteral("select a.ID,a.UseName,a.DeptID,a.DeptName,b.RoleName,b.FindRole from hb_SysUser a "
                                     "left join hb_SysRole b on a.RoleID=b.ID where a.ID=?"),
                      {userId});
    ASSERT_TRUE(q.next()) << "no user " << userId;
    if (testdb::OnServer()) {
        const QString login = Value(QStringLiteral("select LogName from hb_SysUser where ID=?"), {userId}).toString();
        try {
            const auto known = loginPasswords.find(login);
            testdb::SignInAs(serverDatabase, login,
                             known != loginPasswords.end() ? known->second
                             : login == QLatin1String("admin") ? QStringLiteral("admin") : testdb::LoginPassword);
        } catch (const DbError& e) {
            FAIL() << "cannot log in as " << login.toStdString() << ": " << e.what();
        }
    }
    TakeUser(q);
}

void TCrmTest::Answer(std::initializer_list<bool> list)
{
    for (bool a : list)
        answers.push_back(a);
}

// Without a column, the first visible one is used. A click selects the row before the double
// click.
void TCrmTest::DoubleClickRow(QTableView* grid, int row, int column)
{
    if (column < 0) {
        column = 0;
        while (column < grid->model()->columnCount() && grid->isColumnHidden(column))
            ++column;
    }
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    const QPoint at = grid->visualRect(index).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

// Posted events are handled before the row's rectangle is taken and clicked.
void TCrmTest::SelectRow(QTableView* grid, int row)
{
    int col = 0;
    while (col < grid->model()->columnCount() && grid->isColumnHidden(col))
        ++col;
    const QModelIndex index = grid->model()->index(row, col);
    QCoreApplication::sendPostedEvents();
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

// The text goes to whichever kind of input the named child is.
void TCrmTest::SetText(QObject* parent, const QString& name, const QString& text)
{
    QWidget* w = Child(parent, name);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentText(text);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setPlainText(text);
    else
        ADD_FAILURE() << "no text input " << name.toStdString();
}

QString TCrmTest::TextOf(QObject* parent, const QString& name)
{
    QWidget* w = Child(parent, name);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        return m->toPlainText();
    ADD_FAILURE() << "no text input " << name.toStdString();
    return {};
}

QStringList TCrmTest::Items(QObject* parent, const QString& name)
{
    QStringList items;
    if (auto* box = Child<QComboBox>(parent, name))
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
    return items;
}

// The model fetches rows lazily, so all of them are fetched before they are read. Anything other
// than a TQueryModel gives an empty list.
QStringList TCrmTest::Column(QTableView* grid, const QString& field)
{
    auto* model = qobject_cast<TQueryModel*>(grid->model());
    QStringList texts;
    if (!model)
        return texts;
    while (model->canFetchMore())
        model->fetchMore();
    const int col = model->FieldIndex(field);
    for (int r = 0; r < model->rowCount(); ++r)
        texts << model->index(r, col).data().toString();
    return texts;
}

// Server only: fills table with rows owned by users 1000 to 1039 in departments 100 to 104. Date
// column k gets date '2016-01-01' + (i*(7+2k)) % 3650; for i = 10, the first date column lies 70
// days after the start. analyze then gives the planner statistics for these rows.
void TCrmTest::FillForPlans(const QString& table, const QStringList& dateColumns, int rows)
{
    if (!testdb::OnServer())
        return;
    QStringList values;
    for (int i = 0; i < dateColumns.size(); ++i)   // a date, or its text where the column is text
        values << QStringLiteral("date '2016-01-01' + (i * %1) % 3650").arg(7 + 2 * i);
    const QString columns = QStringList(QStringList{QStringLiteral("UserID"), QStringLiteral("DeptID")} + dateColumns).join(QLatin1Char(','));
    values.prepend(QStringLiteral("100 + i % 5"));
    // Prepended after DeptID, so the values run UserID, DeptID and then the dates, matching
    // columns.
    values.prepend(QStringLiteral("1000 + i % 40"));
    QSqlQuery q(Fixture());   // rows of owners beyond the logged-in user's scope
    const QString sql = QStringLiteral("insert into ") + table + QLatin1Char('(') + columns + QStringLiteral(") select ") +
                        values.join(QLatin1Char(',')) + QStringLiteral(" from generate_series(1,") + QString::number(rows) +
                        QStringLiteral(") i");
    // The rows go into every index of the table (the trigram ones too), which on a busy machine
    // can take longer than the program's statement limit: the limit is lifted for the filling.
    QString limit;
    // The current limit is read so that it can be restored after the filling.
    if (q.exec(QStringLiteral("show statement_timeout")) && q.next())
        limit = q.value(0).toString();
    EXPECT_TRUE(q.exec(QStringLiteral("set statement_timeout = 0"))) << q.lastError().text().toStdString();
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
    EXPECT_TRUE(q.exec(QStringLiteral("analyze ") + table)) << q.lastError().text().toStdString();
    if (!limit.isEmpty()) {
        EXPECT_TRUE(q.exec(QStringLiteral("set statement_timeout = '%1'").arg(limit))) << q.lastError().text().toStdString();
    }
}

// The server keeps unquoted names in lower case, so the expected names are folded there.
QStringList TCrmTest::StoredNames(const QStringList& names)
{
    if (!testdb::OnServer())
        return names;
    QStringList folded;
    for (const QString& name : names)
        folded << name.toLower();
    return folded;
}

// Only visible columns are read, in model order.
QStringList TCrmTest::Titles(QTableView* grid)
{
    QStringList titles;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            titles << grid->model()->headerData(c, Qt::Horizontal).toString();
    return titles;
}

namespace {
// A bound value as a literal of no particular type, which the server converts to the type the
// prepared statement expects for it.
QString Literal(const QVariant& value)
{
    // A date is written as ISO text and quotes are doubled, so O'Brien becomes 'O''Brien'.
    if (value.isNull())
        return QStringLiteral("null");
    QString text = value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate) : value.toString();
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

bool Exec(QSqlQuery& q, const QString& sql)
{
    const bool ok = q.exec(sql);
    EXPECT_TRUE(ok) << q.lastError().text().toStdString() << " in " << sql.toStdString();
    return ok;
}
}

// On SQLite, each row of explain query plan gives a step whose kind is the detail text, with the
// index taken from "INDEX name". On the server the statement is prepared with numbered marks and
// executed with literal values under explain in JSON, and the node tree is walked. Sequential
// scans are disabled there, so an index that can serve is chosen.
TQueryPlan TQueryPlan::Of(const QString& sql, const QVariantList& params)
{
    TQueryPlan plan;
    QSqlQuery q(dm().SysConn());
    if (!testdb::OnServer()) {
        EXPECT_TRUE(q.prepare(QStringLiteral("explain query plan ") + sql)) << q.lastError().text().toStdString() << " in "
                                                                            << sql.toStdString();
        for (const QVariant& v : params)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString() << " in " << sql.toStdString();
        QStringList lines;
        while (q.next()) {
            const QString detail = q.value(3).toString();
            static const QRegularExpression index(QStringLiteral("INDEX (\\w+)"));
            plan.steps.append({detail, {}, index.match(detail).captured(1).toLower(), {}});
            lines << detail;
        }
        plan.text = lines.join(QLatin1Char('\n'));
        return plan;
    }
    plan.server = true;
    QStringList literals;
    for (const QVariant& v : params)
        literals << Literal(v);
    if (!Exec(q, QStringLiteral("set enable_seqscan = off")))
        return plan;
    // No params are passed, so no NULL is placed into the statement; null values go in as the null
    // literal.
    if (Exec(q, QStringLiteral("prepare crm_test_plan as ") + ServerCursor::NumberMarks(sql))) {
        const QString execute = QStringLiteral("execute crm_test_plan") +
                                (literals.isEmpty() ? QString() : QLatin1Char('(') + literals.join(QLatin1Char(',')) + QLatin1Char(')'));
        if (Exec(q, QStringLiteral("explain (format json) ") + execute) && q.next()) {
            QStringList lines;
            // Each node's steps; returns whether its subtree reads something from end to end.
            std::function<bool(const QJsonObject&, int)> walk = [&](const QJsonObject& node, int depth) {
                Step step{node.value(QStringLiteral("Node Type")).toString(),
                          node.value(QStringLiteral("Relation Name")).toString().toLower(),
                          node.value(QStringLiteral("Index Name")).toString().toLower(),
                          node.value(QStringLiteral("Index Cond")).toString().toLower()};
                plan.steps.append(step);
                QString line = QString(depth * 2, QLatin1Char(' ')) + step.kind;
                if (!step.index.isEmpty())
                    line += QStringLiteral(" using ") + step.index;
                if (!step.table.isEmpty())
                    line += QStringLiteral(" on ") + step.table;
                if (!step.condition.isEmpty())
                    line += QStringLiteral(" where ") + step.condition;
                lines << line;
                // A step reads end to end when it is a Seq Scan, or uses an index without an index
                // condition.
                bool fullRead = step.kind == QLatin1String("Seq Scan") || (!step.index.isEmpty() && step.condition.isEmpty());
                for (const QJsonValue& child : node.value(QStringLiteral("Plans")).toArray())
                    fullRead = walk(child.toObject(), depth + 1) || fullRead;
                // A sort above such a read sorts rows that no search narrowed.
                if (step.kind.endsWith(QLatin1String("Sort")) && fullRead)
                    plan.sortsUnsearchedRows = true;
                return fullRead;
            };
            const QJsonDocument json = QJsonDocument::fromJson(q.value(0).toString().toUtf8());
            // The JSON is an array whose first object holds the root node under Plan.
            walk(json.array().first().toObject().value(QStringLiteral("Plan")).toObject(), 0);
            plan.text = lines.join(QLatin1Char('\n'));
        }
        Exec(q, QStringLiteral("deallocate crm_test_plan"));
    }
    Exec(q, QStringLiteral("reset enable_seqscan"));
    EXPECT_FALSE(plan.steps.isEmpty()) << "no plan for " << sql.toStdString();
    return plan;
}

// A whole table is read by a Seq Scan on the server, or on SQLite by a SCAN step that names no
// index.
bool TQueryPlan::ReadsAWholeTable() const
{
    for (const Step& s : steps)
        if (server ? s.kind == QLatin1String("Seq Scan") : s.kind.startsWith(QLatin1String("SCAN ")) && s.index.isEmpty())
            return true;
    return false;
}

// On SQLite any SCAN counts, even one through an index; on the server an index without a condition
// also counts.
bool TQueryPlan::ScansFromEndToEnd() const
{
    for (const Step& s : steps) {
        if (!server && s.kind.startsWith(QLatin1String("SCAN ")))
            return true;
        if (server && (s.kind == QLatin1String("Seq Scan") || (!s.index.isEmpty() && s.condition.isEmpty())))
            return true;
    }
    return false;
}

// On SQLite a sort appears as a TEMP B-TREE step.
bool TQueryPlan::Sorts() const
{
    if (server)
        return sortsUnsearchedRows;
    for (const Step& s : steps)
        if (s.kind.contains(QLatin1String("TEMP B-TREE")))
            return true;
    return false;
}

// Index names are compared in lower case, as they are stored in steps.
bool TQueryPlan::UsesIndex(const QString& name) const
{
    for (const Step& s : steps)
        if (s.index == name.toLower())
            return true;
    return false;
}

// On SQLite, the step must contain the whole search, for example (UserID=? AND Date1>? AND
// Date1<?).
bool TQueryPlan::Searches(const QStringList& equal, const QString& range) const
{
    if (!server) {
        QStringList terms;
        for (const QString& column : equal)
            terms << column + QStringLiteral("=?");
        if (!range.isEmpty())
            terms << range + QStringLiteral(">? AND ") + range + QStringLiteral("<?");
        const QString search = QLatin1Char('(') + terms.join(QStringLiteral(" AND ")) + QLatin1Char(')');
        for (const Step& s : steps)
            if (s.kind.startsWith(QLatin1String("SEARCH ")) && s.kind.contains(search))
                return true;
        return false;
    }
    // The server's planner chooses among the indexes that serve by their cost, which on the few
    // rows of a test says nothing: one of them must be searched, by the range or by an equality.
    // It words a condition as "(column = value)", a column perhaps cast: "((column)::text >= ...)".
    auto term = [](const QString& column, const QString& op) {
        // op is part of the pattern, so >=? matches > or >=. For column UserID and op =, the
        // pattern matches both "(userid = 1000)" and "((userid)::text = ...)".
        return QRegularExpression(QStringLiteral("\\(\\(?%1\\)?(::[a-z ]+)? %2 ").arg(QRegularExpression::escape(column.toLower()), op));
    };
    for (const Step& s : steps) {
        if (!range.isEmpty() && s.condition.contains(term(range, QStringLiteral(">=?"))) &&
            s.condition.contains(term(range, QStringLiteral("<=?"))))
            return true;
        for (const QString& column : equal)
            if (s.condition.contains(term(column, QStringLiteral("="))))
                return true;
    }
    return false;
}

// maximum stays -1 unless a visible progress dialog of that name is found. The check runs once,
// when the event loop next handles timers; the dialog's maximum is recorded and the dialog
// cancelled.
void TCrmTest::CancelProgressWhenShown(const QString& name, int* maximum)
{
    *maximum = -1;
    QTimer::singleShot(0, [name, maximum] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* bar = qobject_cast<QProgressDialog*>(w); bar && bar->objectName() == name && bar->isVisible()) {
                *maximum = bar->maximum();
                bar->cancel();
            }
    });
}
