// Databases of earlier versions carried forward, newer ones refused untouched: the file's upgrade
// at start (with its copy), a failing step, the administrator's list of renamed values, the restore
// of an old backup, and the server's upgrade command and its refusals at login.
#include "TestSupport.h"

#include "app/BackupUnit.h"
#include "app/LoginUnit.h"
#include "app/MainUnit.h"
#include "data/Schema.h"
#include "data/DbError.h"
#include "data/dmUnit.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>

#include <sqlite3.h>

#include <stdexcept>

namespace {
// Script names given to the database maker in this order, each looked up under the fixtures'
// schema-v0 folder, so the old schema is built in the order listed here.
const QStringList OldScripts{"01_schema.sql", "02_views.sql", "03_indexes.sql", "03_indexes_sqlite.sql", "04_seed.sql", "05_imports.sql"};

// A direct SQLite connection to a file, for setting up and reading a database that the program does
// not have open.
class TFile {
public:
    // Opens an existing file read-write without SQLITE_OPEN_CREATE, so a wrong path throws instead
    // of quietly making an empty database.
    explicit TFile(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    // The tests put a TFile in braces or a temporary so that the file is closed before it is
    // compared byte for byte, upgraded or restored again.
    ~TFile() { sqlite3_close(db); }
    // Runs every statement in sql and turns any failure into a runtime_error carrying SQLite's
    // message and the SQL, which the tests use with EXPECT_THROW to show that a rule refuses a
    // row.
    void Exec(const QString& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            // SQLite may report a failure without setting a message, hence the "?" in its place.
            const std::string text = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(text + " in " + sql.toStdString());
        }
    }
    // Returns the first column of each row as text, in the order the query yields them; the other
    // columns of a row are ignored.
    QStringList Column(const QString& sql)
    {
        QStringList values;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        while (sqlite3_step(stmt) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return values;
    }
    // An empty string when the query yields no row, through QStringList::value's default.
    QString One(const QString& sql) { return Column(sql).value(0); }

private:
    sqlite3* db = nullptr;
};

// Used to prove that a file is unchanged byte for byte; a file that cannot be opened reads as an
// empty array.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SchemaUpgradeTest : public TCrmTest {
protected:
    // The hook is cleared before the base teardown, so a throwing step set by one test cannot
    // reach the upgrades of later tests, even when an ASSERT ended that test early.
    void TearDown() override
    {
        Schema::AfterStepForTests = nullptr;
        TCrmTest::TearDown();
    }

    QString Folder() const { return QFileInfo(DatabasePath()).absolutePath(); }
    // The folder for the pre-upgrade copies; the test of a newer file checks that a refusal does
    // not even create it.
    QString BackupFolder() const { return QDir(Folder()).filePath("backup"); }

    // The database of the program of 1.10.0 (version 0) with a company's rows: two customers with
    // one code, two orders with one number, two payments with one number (one of them taken back),
    // two users whose login names differ only in case, a mail without its time.
    QString MakeVersion0(const QString& name)
    {
        // The new file sits beside the program's database, so it shares that folder and its backup
        // folder.
        const QString path = QDir(Folder()).filePath(name);
        QStringList scripts;
        for (const QString& script : OldScripts)
            scripts << QStringLiteral(CRM_FIXTURES "/schema-v0/") + script;
        QProcess build;
        // The maker gets the target path first and then the scripts; a nonzero exit code reports
        // its standard error.
        build.start(QString::fromUtf8(CRM_MAKEDB), QStringList{path} + scripts);
        EXPECT_TRUE(build.waitForFinished(60000));
        EXPECT_EQ(build.exitCode(), 0) << build.readAllStandardError().toStdString();
        TFile file(path);
        // IDs follow the insert order 1 to 4. A001 is held twice and A001-2 is already taken, so
        // the second A001 has to skip -2 and becomes A001-3.
        file.Exec("insert into hb_CustomerInfo(CusCode,CusName,Customer,UserID,DeptID,Date1) values "
                  "('A001','甲公司','甲公司',1,1,'2015-03-01 10:00:00'),('A001','乙公司','乙公司',1,1,'2016-04-02 11:00:00'),"
                  "('A001-2','丙公司','丙公司',1,1,'2017-05-03 12:00:00'),('B002','丁公司','丁公司',1,1,'2018-01-01 09:00:00')");
        file.Exec("insert into hb_OrderInfo(OrderID,CusId,CusName,htMoney,yfMoney,UserID,DeptID,Date1) values "
                  "('D-1',1,'甲公司',100,0,1,1,'2020-01-01 00:00:00'),('D-1',2,'乙公司',200,50,1,1,'2020-02-01 00:00:00')");
        // The third row, with IsDel -1 and amount -50, is the reversal of the second, so both must
        // end up with the same new number.
        file.Exec("insert into hb_Due(DueNum,OrderID,CusID,CusName,Amount,IsDel) values "
                  "('H-1','D-1',1,'甲公司',30,0),('H-1','D-1',2,'乙公司',50,1),('H-1','D-1',2,'乙公司',-50,-1)");
        // The names differ only in case; after the upgrade the later one becomes LI-2 and 'Li' is
        // refused, so the new rule compares login names without case.
        file.Exec("insert into hb_SysUser(LogName,UseName,Pwd,State,RoleID,DeptID) values "
                  "('li','李一','x','在职',1,1),('LI','李二','x','在职',1,1)");
        // Date1 holds a date alone; after the upgrade this mail is expected to have a null
        // SendTime.
        file.Exec("insert into hb_MailBody(SendMail,ReadMail,MailTitle,MailBody,Date1,SendState,UserID,UserName) values "
                  "('a@example.com','b@example.com','问候','正文','2021-06-01',1,1,'admin')");
        return path;
    }

    // What a database's schema holds, for comparing an upgraded file with a new one: every table
    // with its columns and their types, and every index and trigger by name.
    static QStringList Shape(TFile& file)
    {
        // One row per table, listing its columns in declared order with their types; SQLite's own
        // tables are left out.
        QStringList shape = file.Column("select 'table ' || m.name || ': ' || group_concat(p.name || ' ' || p.type, ', ') "
                                        "from sqlite_master m, pragma_table_info(m.name) p where m.type='table' "
                                        "and m.name not like 'sqlite%' group by m.name order by m.name");
        // Indexes, triggers and views are compared by type and name alone, so differences in their
        // SQL text are not seen here.
        shape += file.Column("select type || ' ' || name from sqlite_master where type in ('index','trigger','view') "
                             "and name not like 'sqlite%' order by type, name");
        return shape;
    }
    // Compared as sets in both directions, so a failure names exactly what each side lacks,
    // whatever the order.
    static void ExpectSameShape(TFile& upgraded, TFile& fresh)
    {
        const QStringList a = Shape(upgraded), b = Shape(fresh);
        QStringList onlyUpgraded, onlyFresh;
        for (const QString& item : a)
            if (!b.contains(item))
                onlyUpgraded << item;
        for (const QString& item : b)
            if (!a.contains(item))
                onlyFresh << item;
        EXPECT_EQ(onlyUpgraded, QStringList()) << "only in the upgraded database";
        EXPECT_EQ(onlyFresh, QStringList()) << "only in a new database";
    }
};

TEST_F(SchemaUpgradeTest, AnOldFileIsCarriedForwardWithEveryRowAndACopyFromBefore)
{
    // Each test of the file's upgrade is skipped when the suite runs against the server.
    if (testdb::OnServer())
        GTEST_SKIP() << "the file's upgrade";
    const QString path = MakeVersion0("old.mdb");
    ASSERT_EQ(Schema::FileVersion(path), 0);
    // Kept so that a later check can show the file itself was rewritten while its copy kept the
    // old rows.
    const QByteArray before = Bytes(path);

    // The result carries the problem (empty on success), the version it started from and the path
    // of the copy taken before the first step.
    const Schema::TFileUpgrade upgrade = Schema::UpgradeFile(path, BackupFolder());
    ASSERT_TRUE(upgrade.problem.isEmpty()) << upgrade.problem.toStdString();
    EXPECT_EQ(upgrade.from, 0);
    EXPECT_EQ(Schema::FileVersion(path), Schema::Current());

    // The copy from before: in the backup folder, named with the old version, the old rows and
    // version in it.
    ASSERT_FALSE(upgrade.copy.isEmpty());
    EXPECT_EQ(QFileInfo(upgrade.copy).absolutePath(), QDir(BackupFolder()).absolutePath());
    // The name starts with a fixed prefix followed by "v" and the old version, here v0-.
    EXPECT_TRUE(QFileInfo(upgrade.copy).fileName().startsWith("PemroxCRM-v0-")) << upgrade.copy.toStdString();
    EXPECT_EQ(Schema::FileVersion(upgrade.copy), 0);
    {
        TFile copy(upgrade.copy);
        EXPECT_EQ(copy.Column("select CusCode from hb_CustomerInfo order by ID"), (QStringList{"A001", "A001", "A001-2", "B002"}));
    }
    EXPECT_NE(Bytes(path), before);

    TFile file(path);
    // Every row kept; the later holders of a value held twice renamed to a value not held yet.
    EXPECT_EQ(file.Column("select CusCode from hb_CustomerInfo order by ID"), (QStringList{"A001", "A001-3", "A001-2", "B002"}));
    EXPECT_EQ(file.Column("select CusName from hb_CustomerInfo order by ID"), (QStringList{"甲公司", "乙公司", "丙公司", "丁公司"}));
    EXPECT_EQ(file.Column("select OrderID from hb_OrderInfo order by ID"), (QStringList{"D-1", "D-1-2"}));
    // The payment taken back keeps its reversal row's number with it.
    EXPECT_EQ(file.Column("select DueNum || ' ' || IsDel from hb_Due order by id"), (QStringList{"H-1 0", "H-1-2 1", "H-1-2 -1"}));
    EXPECT_EQ(file.Column("select LogName from hb_SysUser where UseName in ('李一','李二') order by ID"), (QStringList{"li", "LI-2"}));
    // One row per renamed value, in the order the renames were made: its caption, the old value
    // and the new one. For the login, the old value recorded is the renamed holder's LI.
    EXPECT_EQ(file.Column("select Caption || ' ' || OldValue || ' ' || NewValue from hb_UpgradeRename order by ID"),
              (QStringList{"客户编号 A001 A001-3", "订单编号 D-1 D-1-2", "回款编号 H-1 H-1-2", "登录名称 LI LI-2"}));
    EXPECT_EQ(file.One("select count(*) from hb_MailBody where SendTime is null"), "1");

    // Every table STRICT, and the upgraded schema the same as a new database's.
    EXPECT_EQ(file.Column("select m.name from sqlite_master m where m.type='table' and m.name like 'hb\\_%' escape '\\' "
                          "and m.sql not like 'CREATE VIRTUAL%' and m.sql not like '%STRICT' and not exists (select 1 "
                          "from sqlite_master v where v.sql like 'CREATE VIRTUAL%' and m.name like v.name || '\\_%' escape '\\')"),
              QStringList());
    // The template database of this version stands as the reference for a new database's schema.
    TFile fresh(QStringLiteral(CRM_TEMPLATE_DB));
    ExpectSameShape(file, fresh);
    EXPECT_EQ(fresh.One("PRAGMA user_version"), QString::number(Schema::Current()));

    // The rules now hold: a second customer with a code in use is refused.
    EXPECT_THROW(file.Exec("insert into hb_CustomerInfo(CusCode,CusName) values ('B002','戊公司')"), std::runtime_error);
    EXPECT_THROW(file.Exec("insert into hb_SysUser(LogName,UseName,State) values ('Li','李三','在职')"), std::runtime_error);
}

TEST_F(SchemaUpgradeTest, AFileOfEveryEarlierVersionReachesTheCurrentOne)
{
    if (testdb::OnServer())
        GTEST_SKIP() << "the file's upgrade";
    // Version 0 and the version of every step but the last.
    QList<int> versions{0};
    // With steps numbered up to Current(), the list covers 0 and each version below the current
    // one, so every starting point is tried once.
    for (const Schema::TStep& s : Schema::Steps())
        if (s.version < Schema::Current())
            versions << s.version;
    for (qsizetype i = 0; i < versions.size(); ++i) {
        const int version = versions[i];
        // The step after the version being made; for the last entry this is Current().
        const int next = i + 1 < versions.size() ? versions[i + 1] : Schema::Current();
        SCOPED_TRACE("version " + std::to_string(version));
        const QString path = MakeVersion0(QStringLiteral("v%1.mdb").arg(version));
        if (version > 0) {
            // A file of that version: the steps up to it, the next one failing.
            Schema::AfterStepForTests = [next](int step) {
                if (step == next)
                    throw std::runtime_error("stop");
            };
            EXPECT_FALSE(Schema::UpgradeFile(path, BackupFolder()).problem.isEmpty());
            Schema::AfterStepForTests = nullptr;
            ASSERT_EQ(Schema::FileVersion(path), version);
        }
        const Schema::TFileUpgrade upgrade = Schema::UpgradeFile(path, BackupFolder());
        EXPECT_TRUE(upgrade.problem.isEmpty()) << upgrade.problem.toStdString();
        EXPECT_EQ(upgrade.from, version);
        EXPECT_EQ(Schema::FileVersion(path), Schema::Current());
        TFile file(path);
        // From every starting version, all four customers survive and their codes end up distinct.
        EXPECT_EQ(file.One("select count(*) from hb_CustomerInfo"), "4");
        EXPECT_EQ(file.One("select count(distinct CusCode) from hb_CustomerInfo"), "4");
        TFile fresh(QStringLiteral(CRM_TEMPLATE_DB));
        ExpectSameShape(file, fresh);
    }
}

TEST_F(SchemaUpgradeTest, AFailingStepIsRolledBackAndTheCopyKept)
{
    if (testdb::OnServer())
        GTEST_SKIP() << "the file's upgrade";
    const QString path = MakeVersion0("failing.mdb");
    // Throws after step 2 has run; the file is later found at version 1, so each step is committed
    // on its own and a failed one is rolled back.
    Schema::AfterStepForTests = [](int step) {
        if (step == 2)
            throw std::runtime_error("磁盘出错");
    };
    const Schema::TFileUpgrade upgrade = Schema::UpgradeFile(path, BackupFolder());
    EXPECT_TRUE(upgrade.problem.contains("磁盘出错")) << upgrade.problem.toStdString();
    // The problem names the copy in native separators, so the user can find it.
    EXPECT_TRUE(upgrade.problem.contains(QDir::toNativeSeparators(upgrade.copy))) << upgrade.problem.toStdString();
    EXPECT_TRUE(QFileInfo::exists(upgrade.copy));
    // The first step stays; nothing of the second does.
    EXPECT_EQ(Schema::FileVersion(path), 1);
    TFile file(path);
    EXPECT_EQ(file.Column("select CusCode from hb_CustomerInfo order by ID"), (QStringList{"A001", "A001", "A001-2", "B002"}));
    // The rename table and the customer code's unique index are both absent, so nothing of step 2
    // stayed.
    EXPECT_EQ(file.One("select count(*) from sqlite_master where name in ('hb_UpgradeRename','ux_CustomerInfo_CusCode')"), "0");
}

TEST_F(SchemaUpgradeTest, ANewerFileIsRefusedAndLeftAsItWas)
{
    if (testdb::OnServer())
        GTEST_SKIP() << "the file's upgrade";
    const QString path = QDir(Folder()).filePath("newer.mdb");
    ASSERT_TRUE(QFile::copy(QStringLiteral(CRM_TEMPLATE_DB), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    {
        TFile file(path);
        file.Exec(QStringLiteral("PRAGMA user_version=%1").arg(Schema::Current() + 1));
        // DELETE journal mode leaves no write-ahead file beside it, so the bytes read next are the
        // whole database.
        file.Exec("PRAGMA journal_mode=DELETE");
    }
    const QByteArray before = Bytes(path);
    const Schema::TFileUpgrade upgrade = Schema::UpgradeFile(path, BackupFolder());
    // The refusal names the file's version and the program's, and asks for a newer program.
    EXPECT_TRUE(upgrade.problem.contains("较新")) << upgrade.problem.toStdString();
    EXPECT_TRUE(upgrade.problem.contains(QString::number(Schema::Current() + 1)));
    EXPECT_TRUE(upgrade.problem.contains(QString::number(Schema::Current())));
    EXPECT_TRUE(upgrade.problem.contains("请安装较新版本的程序"));
    // No copy, no change to a byte and no backup folder: the version is refused before anything is
    // written.
    EXPECT_TRUE(upgrade.copy.isEmpty());
    EXPECT_EQ(Bytes(path), before);
    EXPECT_FALSE(QDir(BackupFolder()).exists());
}

TEST_F(SchemaUpgradeTest, TheAdministratorIsShownTheRenamedValuesOnceAfterHisLogin)
{
    if (testdb::OnServer())
        GTEST_SKIP() << "the file's upgrade";
    // The program's own database is an old one, upgraded as at start.
    dm().Close();
    const QString old = MakeVersion0("old.mdb");
    ASSERT_TRUE(QFile::remove(DatabasePath()));
    ASSERT_TRUE(QFile::copy(old, DatabasePath()));
    ASSERT_TRUE(Schema::UpgradeFile(DatabasePath(), BackupFolder()).problem.isEmpty());

    LoginAsAdmin();
    {
        // The form is shown and the events are processed so that its message is raised; the braces
        // destroy it before the messages are checked.
        TMainForm main;
        main.show();
        QCoreApplication::processEvents();
    }
    // A single message lists every rename as caption, old value, arrow and new value.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains("客户编号 A001 → A001-3")) << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains("登录名称 LI → LI-2")) << messages.first().toStdString();
    messages.clear();
    {
        // A second showing raises no message, so the list is shown once only.
        TMainForm main;
        main.show();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SchemaUpgradeTest, AnOldBackupIsRestoredAsThisVersionAndANewerOneRefused)
{
    if (testdb::OnServer())
        GTEST_SKIP() << "restores are the file's";
    LoginAsAdmin();
    const QString old = MakeVersion0("old-backup.mdb");
    const QByteArray before = Bytes(old);
    // The restore upgrades what it restores; the backup file's bytes stay as they were.
    RestoreDatabase(old, nullptr);
    EXPECT_EQ(Bytes(old), before);   // the backup itself is never changed
    EXPECT_EQ(Value("select count(*) from hb_CustomerInfo").toInt(), 4);
    EXPECT_EQ(Values("select CusCode from hb_CustomerInfo order by ID"), (QStringList{"A001", "A001-3", "A001-2", "B002"}));
    // The four renames of the old rows are recorded in the restored database as well.
    EXPECT_EQ(Value("select count(*) from hb_UpgradeRename").toInt(), 4);
    // Closed so that the version is read from the file as it is on disk.
    dm().Close();
    EXPECT_EQ(Schema::FileVersion(DatabasePath()), Schema::Current());

    const QString newer = QDir(Folder()).filePath("newer-backup.mdb");
    ASSERT_TRUE(QFile::copy(QStringLiteral(CRM_TEMPLATE_DB), newer));
    QFile::setPermissions(newer, QFile::ReadOwner | QFile::WriteOwner);
    // The temporary TFile closes the file at the end of this statement, before the restore opens
    // it.
    TFile(newer).Exec(QStringLiteral("PRAGMA user_version=%1").arg(Schema::Current() + 1));
    try {
        // The newer backup must throw a DbError; reaching the next line fails the test.
        RestoreDatabase(newer, nullptr);
        ADD_FAILURE() << "a newer backup was restored";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("较新")) << e.message().toStdString();
    }
    // The refused restore leaves the database restored before it in place.
    EXPECT_EQ(Value("select count(*) from hb_CustomerInfo").toInt(), 4);
}

// The server: a database made by the program of 1.10.0 differs from this version's by the version
// table, the renamed values' table and two unique indexes, and may hold duplicates of those values.
class ServerUpgradeTest : public SchemaUpgradeTest {
protected:
    void SetUp() override
    {
        SchemaUpgradeTest::SetUp();
        // These tests need the server; the whole fixture is skipped on a file.
        if (!testdb::OnServer())
            GTEST_SKIP() << "the server's upgrade";
        // Drops what an older server lacks, so the server looks like one made by the older
        // program.
        Sql("drop table hb_SchemaVersion");
        Sql("drop table hb_UpgradeRename");
        Sql("drop index ux_Due_DueNum");
        Sql("drop index ux_SysUser_LogName");
        // Nor the counts of the guards that see every row.
        Sql("drop function crm_guard_count(text,text,text)");
        Sql("drop function crm_copy_customer_name(bigint)");
        Sql("drop function crm_hold_order(text)");
        // Two payments that share one number, both left standing.
        Sql("insert into hb_Due(DueNum,OrderID,Amount,IsDel) values ('H-1','',30,0),('H-1','',40,0)");
        AddUser("wang", "王一", "secret");
        AddUser("WANG", "王二", "secret");
    }
    // Fills the form's fields, found by object name, and runs its check; an accepted dialog means
    // the login passed, and any refusal lands in the fixture's errors.
    bool LogsIn(const QString& name, const QString& password)
    {
        TLoginForm form;
        form.show();
        Child<QLineEdit>(&form, "txtName")->setText(name);
        Child<QLineEdit>(&form, "txtPwd")->setText(password);
        form.CheckLogin();
        return form.result() == QDialog::Accepted;
    }
    // A separate, named connection to the server's database; each test closes it and then removes
    // it by that name.
    QSqlDatabase Owner()
    {
        return Tdm::OpenServer(testdb::ServerUri(serverDatabase), QStringLiteral("UpgradeOwner"));
    }
};

TEST_F(ServerUpgradeTest, AnOldServerIsRefusedAtLoginUntilTheAdministratorUpgradesIt)
{
    // The refusal for an old server is the only error raised.
    EXPECT_FALSE(LogsIn("admin", "admin"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first(), "服务器数据库版本较旧，请系统管理员升级。");
    errors.clear();
    {
        QSqlDatabase owner = Owner();
        // Returns the report line by line; its last line names the version reached.
        const QStringList lines = Schema::UpgradeServer(owner);
        EXPECT_TRUE(lines.last().contains(QStringLiteral("升级到版本 %1").arg(Schema::Current()))) << lines.join('\n').toStdString();
        EXPECT_EQ(Schema::ServerVersion(owner), Schema::Current());
        // A second run finds nothing to do.
        EXPECT_TRUE(Schema::UpgradeServer(owner).first().contains("无需升级"));
        owner.close();
    }
    // Removed only after the QSqlDatabase object has left its scope, since Qt warns when a
    // connection still in use is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("UpgradeOwner"));
    EXPECT_EQ(Values("select DueNum from hb_Due where DueNum like 'H-1%' order by id"), (QStringList{"H-1", "H-1-2"}));
    EXPECT_EQ(Values("select LogName from hb_SysUser where UseName like '王%' order by ID"), (QStringList{"wang", "WANG-2"}));
    EXPECT_EQ(Values("select Caption || ' ' || OldValue || ' ' || NewValue from hb_UpgradeRename order by ID"),
              (QStringList{"回款编号 H-1 H-1-2", "登录名称 WANG WANG-2"}));
    // All three dropped functions are made again as security definer functions with their own
    // settings.
    EXPECT_EQ(Values("select count(*) from pg_proc where proname in ('crm_guard_count','crm_copy_customer_name','crm_hold_order') "
                     "and prosecdef and proconfig is not null"),
              QStringList{"3"});
    QSqlQuery again(Fixture());   // the owner's: users write no payment rows directly
    EXPECT_FALSE(again.exec("insert into hb_Due(DueNum,OrderID,Amount,IsDel) values ('H-1','',1,0)"));
    // The refusal names the unique index, in the lower case the server gives its names.
    EXPECT_TRUE(again.lastError().text().contains("ux_due_duenum")) << again.lastError().text().toStdString();
    EXPECT_TRUE(LogsIn("admin", "admin")) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ServerUpgradeTest, ANewerServerIsRefusedAtLogin)
{
    {
        QSqlDatabase owner = Owner();
        // First brings the server to the current version, then marks it one version newer.
        Schema::UpgradeServer(owner);
        QSqlQuery(owner).exec(QStringLiteral("update hb_SchemaVersion set Version=%1").arg(Schema::Current() + 1));
        try {
            Schema::UpgradeServer(owner);
            ADD_FAILURE() << "a newer server was upgraded";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains("较新")) << e.message().toStdString();
        }
        owner.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("UpgradeOwner"));
    // At login, a newer server is refused with its own wording.
    EXPECT_FALSE(LogsIn("admin", "admin"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("较新")) << errors.first().toStdString();
}
}
