// Backup and restore of the database: by hand from the main menu, automatically at exit, and from
// the command line.
#include "TestSupport.h"

#include "core/BackupUnit.h"
#include "core/Clock.h"
#include "core/DbError.h"
#include "core/MainUnit.h"
#include "core/PasswordHash.h"
#include "core/SunUnit.h"
#include "core/dmUnit.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSqlDatabase>
#include <QToolButton>

#include <sys/stat.h>

namespace {
// The program copied into a folder of its own (with an empty Pemrox folder beside it), as it is
// installed; its path, empty when it could not be copied.
QString InstallProgram(const QTemporaryDir& install)
{
    const QString program = install.filePath("CRMProject");
    if (!QDir(install.path()).mkdir("Pemrox") || !QFile::copy(CRM_EXECUTABLE, program))
        return {};
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return program;
}

class BackupTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        // Backups and restores are of the database file; on a server they are refused
        // (ServerBackupTest below).
        if (testdb::OnServer())
            GTEST_SKIP() << "backups are of the database file";
        ASSERT_TRUE(files.isValid());
        Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(9, 30, 12)));
    }
    void TearDown() override
    {
        form.reset();
        TCrmTest::TearDown();
    }

    QString File(const QString& name) const { return files.filePath(name); }
    QString DbFolder() const { return QFileInfo(DatabasePath()).absolutePath(); }

    static int Mode(const QString& path)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return -1;
        return int(st.st_mode & 07777);
    }
    static QByteArray Digest(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    // The first column of the first row of sql, read from another database file.
    static QVariant ValueIn(const QString& path, const QString& sql)
    {
        QVariant result;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "probe");
            db.setDatabaseName(path);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
            if (q.next())
                result = q.value(0);
        }
        QSqlDatabase::removeDatabase("probe");
        return result;
    }

    int AddCustomer(const QString& name, int userId = 1)
    {
        return Sql("insert into hb_CustomerInfo(CusCode,Customer,UserID,Date1) values(?,?,?,'2026-03-01')",
                   {"C-" + name, name, userId})
            .lastInsertId()
            .toInt();
    }
    int Customers(const QString& name) { return Value("select count(*) from hb_CustomerInfo where Customer=?", {name}).toInt(); }

    void OpenMainWindow()
    {
        form = std::make_unique<TMainForm>();
        form->show();
    }
    void Trigger(const char* name) { form->MenuAction(QString::fromUtf8(name))->trigger(); }

    // The next modal dialog is the login window: log in with name and password.
    void LoginWindowAnswers(const QString& name, const QString& password)
    {
        OnModal([name, password](QDialog* login) {
            EXPECT_EQ(login->objectName(), "LoginForm");
            Child<QLineEdit>(login, "txtName")->setText(name);
            Child<QLineEdit>(login, "txtPwd")->setText(password);
            Click(Child<QToolButton>(login, "SpeedButton2"));
        });
    }

    // The files of a folder other than those named.
    static QStringList Others(const QString& folder, const QStringList& known)
    {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& name : known)
            names.removeAll(name);
        return names;
    }

    QTemporaryDir files;
    std::unique_ptr<TMainForm> form;
};
}

TEST_F(BackupTest, BackupMenuWritesACheckedCopyForItsOwnerOnly)
{
    LoginAsAdmin();
    AddCustomer("甲公司");
    OpenMainWindow();

    // The save dialog proposes the dated name; an existing file of that name is replaced.
    const QString target = File("PemroxCRM-20260315-0930.mdb");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file");
    old.close();
    QStringList prompts;
    ui::SetResponder([&](const ui::Prompt& prompt, QString* path) {
        prompts << QString::number(prompt.kind) + "|" + prompt.caption + "|" + prompt.text;
        if (prompt.kind == ui::Prompt::SaveFile)
            *path = target;
        return true;
    });
    Trigger("BackupMenu");

    ASSERT_EQ(prompts.size(), 2);
    EXPECT_TRUE(prompts[0].startsWith(QString::number(ui::Prompt::SaveFile) + "|备份数据库|")) << prompts[0].toStdString();
    EXPECT_TRUE(prompts[0].endsWith("/PemroxCRM-20260315-0930.mdb")) << prompts[0].toStdString();
    EXPECT_EQ(prompts[1], QString::number(ui::Prompt::Information) + "||备份完成：" + target);

    EXPECT_EQ(Mode(target), 0600);
    EXPECT_EQ(CheckBackupFile(target), "");
    EXPECT_EQ(ValueIn(target, "PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(ValueIn(target, "select count(*) from hb_CustomerInfo where Customer='甲公司'").toInt(), 1);
    EXPECT_EQ(Others(files.path(), {"PemroxCRM-20260315-0930.mdb"}), QStringList()) << "no temporary file left";
}

TEST_F(BackupTest, CancelledSaveDialogWritesNothing)
{
    LoginAsAdmin();
    OpenMainWindow();
    ui::SetResponder([](const ui::Prompt& prompt, QString*) { return prompt.kind != ui::Prompt::SaveFile; });
    Trigger("BackupMenu");
    EXPECT_EQ(Others(files.path(), {}), QStringList());
    EXPECT_EQ(Others(DbFolder(), {"PemroxCRM.mdb"}), QStringList());
}

TEST_F(BackupTest, BackupDuringAnOpenTransactionHoldsTheLastCommittedState)
{
    AddCustomer("已提交");
    const QString target = File("during.mdb");
    {
        TTransaction transaction;
        dm().Run("insert into hb_CustomerInfo(CusCode,Customer) values('T1','未提交')");
        dm().Run("update hb_CustomerInfo set Customer='改过' where Customer='已提交'");
        BackupDatabase(target);
        EXPECT_TRUE(transaction.commit());
    }
    EXPECT_EQ(ValueIn(target, "select count(*) from hb_CustomerInfo where Customer='已提交'").toInt(), 1);
    EXPECT_EQ(ValueIn(target, "select count(*) from hb_CustomerInfo where Customer in ('未提交','改过')").toInt(), 0);
    // and the program's transaction was not disturbed by it
    EXPECT_EQ(Customers("未提交"), 1);
    EXPECT_EQ(Customers("改过"), 1);
}

TEST_F(BackupTest, BackupsThatCannotBeWrittenAreRefusedAndTheDatabaseStays)
{
    AddCustomer("留着");
    const QByteArray before = Digest(DatabasePath());
    QDir(files.path()).mkdir("folder");
    const struct {
        const char* what;
        QString target;
        const char* message;
    } cases[] = {
        {"the database file itself", DatabasePath(), "备份文件不能是数据库文件本身"},
        {"the database by another path", DbFolder() + "/./PemroxCRM.mdb", "备份文件不能是数据库文件本身"},
        {"a folder that does not exist", File("none/x.mdb"), "文件夹不存在"},
        {"a folder", File("folder"), "是文件夹"},
    };
    for (const auto& c : cases) {
        try {
            BackupDatabase(c.target);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().startsWith("备份失败：")) << c.what << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << c.what << ": " << e.message().toStdString();
        }
    }
    dm().Close();
    EXPECT_EQ(Digest(DatabasePath()), before);
    EXPECT_EQ(Customers("留着"), 1);
    EXPECT_EQ(Others(files.path(), {}), QStringList());
    EXPECT_EQ(Others(DbFolder(), {"PemroxCRM.mdb"}), QStringList());
}

TEST_F(BackupTest, RestoreGivesBackTheBackupAndLogsInWithItsUsers)
{
    // The state of the backup: a salesperson zhang and his customer.
    const int zhang = AddUser("zhang", "张三", "1", 1);
    AddCustomer("备份时的客户", zhang);
    const QString backup = File("monday.mdb");
    BackupDatabase(backup);

    // Changes after it: the customer goes, a user li comes, the administrator's password changes.
    Sql("delete from hb_CustomerInfo");
    AddUser("li", "李四", "2", 1);
    AddCustomer("之后的客户");
    Sql("update hb_SysUser set Pwd=? where LogName='admin'", {HashLoginPassword("new")});

    LoginAsAdmin();
    OpenMainWindow();
    Trigger("CustomerLMenu");   // a screen with its query open on the database
    ASSERT_NE(form->HostedScreen("TCustomerListForm"), nullptr);

    ChooseFile(backup);
    Answer({true});
    LoginWindowAnswers("zhang", "1");
    Trigger("RestoreMenu");

    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(questions, QStringList{"提示|恢复将替换当前全部数据，是否继续？"});
    EXPECT_EQ(LastMessage(), "数据库已恢复，请重新登录。");
    // logged in again as the backup's user, with the backup's rows
    EXPECT_EQ(CurrentUser.UserName, "张三");
    EXPECT_EQ(Customers("备份时的客户"), 1);
    EXPECT_EQ(Customers("之后的客户"), 0);
    EXPECT_EQ(Value("select count(*) from hb_SysUser where LogName='li'").toInt(), 0);
    EXPECT_TRUE(CheckLoginPassword("admin", Value("select Pwd from hb_SysUser where LogName='admin'").toString()));
    EXPECT_EQ(Mode(DatabasePath()), 0600);

    // a fresh session: the old screens are gone and zhang's role decides the menu
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->HostedScreen("TCustomerListForm"), nullptr);
    EXPECT_FALSE(form->MenuAction("RestoreMenu")->isVisible());
    EXPECT_FALSE(form->MenuAction("UserLMenu")->isVisible());
    EXPECT_TRUE(form->MenuAction("CustomerLMenu")->isVisible());
    Trigger("CustomerLMenu");
    EXPECT_NE(form->HostedScreen("TCustomerListForm"), nullptr);

    // the replaced database is kept beside it, with what it held
    const QString kept = DatabasePath() + ".before-restore";
    EXPECT_EQ(BeforeRestorePath(), kept);
    EXPECT_EQ(ValueIn(kept, "select count(*) from hb_SysUser where LogName='li'").toInt(), 1);
    EXPECT_EQ(ValueIn(kept, "select count(*) from hb_CustomerInfo where Customer='之后的客户'").toInt(), 1);
    EXPECT_EQ(Mode(kept), 0600);
    EXPECT_EQ(Others(DbFolder(), {"PemroxCRM.mdb", "PemroxCRM.mdb.before-restore"}), QStringList());
}

TEST_F(BackupTest, RestoreThenCancelledLoginEndsTheProgram)
{
    const QString backup = File("b.mdb");
    BackupDatabase(backup);
    LoginAsAdmin();
    OpenMainWindow();
    ChooseFile(backup);
    Answer({true});
    OnModal([](QDialog* login) { Click(Child<QToolButton>(login, "SpeedButton1")); });
    Trigger("RestoreMenu");
    EXPECT_TRUE(form->ExitConfirmed());
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(CurrentUser.UserID.isEmpty());
}

TEST_F(BackupTest, RestoreAnsweredNoChangesNothing)
{
    const QString backup = File("b.mdb");
    BackupDatabase(backup);
    AddCustomer("之后");
    dm().Close();
    const QByteArray before = Digest(DatabasePath());
    LoginAsAdmin();
    OpenMainWindow();
    ChooseFile(backup);
    Answer({false});
    Trigger("RestoreMenu");
    EXPECT_EQ(Customers("之后"), 1);
    EXPECT_EQ(CurrentUser.UserID, "1");
    dm().Close();
    EXPECT_EQ(Digest(DatabasePath()), before);
    EXPECT_FALSE(QFile::exists(BeforeRestorePath()));
}

TEST_F(BackupTest, DamagedAndForeignFilesAreRefusedWithNothingChanged)
{
    // A good backup with enough rows to span many pages, to damage in several ways.
    Sql("with recursive n(i) as (select 1 union all select i+1 from n where i<3000) "
        "insert into hb_CustomerInfo(CusCode,Customer,CusAddress) select 'K'||i,'客户'||i,printf('%.200c','x') from n");
    const QString good = File("good.mdb");
    BackupDatabase(good);
    QFile source(good);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    ASSERT_GT(bytes.size(), 4096 * 40);
    auto write = [this](const QString& name, const QByteArray& content) {
        QFile f(File(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return File(name);
    };
    QByteArray scribbled = bytes;
    for (int i = 4096 * 30; i < 4096 * 32; ++i)
        scribbled[i] = char(0x5a ^ (i & 0xff));
    QByteArray badHeader = bytes;
    badHeader.replace(0, 6, "MySQL ");

    // Another program's SQLite database, and one that holds only some of our tables.
    const QString foreign = File("notes.db");
    const QString partial = File("partial.mdb");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "maker");
        db.setDatabaseName(foreign);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("create table notes(id integer primary key, body text)");
        QSqlQuery(db).exec("insert into notes(body) values('hello')");
        db.close();
        db.setDatabaseName(partial);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("create table hb_SysUser(ID integer primary key, LogName text)");
        QSqlQuery(db).exec("create table hb_CustomerInfo(ID integer primary key)");
        db.close();
    }
    QSqlDatabase::removeDatabase("maker");

    const struct {
        const char* what;
        QString path;
        const char* reason;
    } cases[] = {
        {"missing", File("nothing.mdb"), "文件不存在"},
        {"a text file", write("text.mdb", "客户名单\n甲公司\n"), "不是数据库文件"},
        {"an empty file", write("empty.mdb", ""), "不是数据库文件"},
        {"a damaged header", write("header.mdb", badHeader), "不是数据库文件"},
        {"cut in half", write("half.mdb", bytes.left(bytes.size() / 2)), "文件已损坏"},
        {"scribbled pages", write("scribbled.mdb", scribbled), "文件已损坏"},
        {"another program's database", foreign, "不是本系统的数据库备份"},
        {"some of the tables", partial, "、hb_Due、"},
    };

    AddCustomer("现在的客户");
    dm().Close();
    const QByteArray before = Digest(DatabasePath());
    LoginAsAdmin();
    OpenMainWindow();
    for (const auto& c : cases) {
        messages.clear();
        ChooseFile(c.path);
        Trigger("RestoreMenu");
        ASSERT_EQ(messages.size(), 1) << c.what;
        EXPECT_TRUE(messages[0].startsWith("无法恢复：")) << c.what << ": " << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8(c.reason))) << c.what << ": " << messages[0].toStdString();
        EXPECT_EQ(CheckBackupFile(c.path), messages[0].mid(5)) << c.what;
    }
    EXPECT_FALSE(CheckBackupFile(partial).contains("hb_SysUser")) << "names only the missing tables";
    EXPECT_EQ(questions, QStringList()) << "a refused file asks nothing";
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(CurrentUser.UserID, "1");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Customers("现在的客户"), 1);
    dm().Close();
    EXPECT_EQ(Digest(DatabasePath()), before);
    EXPECT_EQ(Others(DbFolder(), {"PemroxCRM.mdb"}), QStringList());

    // RestoreDatabase itself refuses them too, whoever calls it.
    for (const QString& path : {File("half.mdb"), foreign}) {
        EXPECT_THROW(RestoreDatabase(path), DbError) << path.toStdString();
        EXPECT_EQ(Customers("现在的客户"), 1);
    }
    EXPECT_EQ(Others(DbFolder(), {"PemroxCRM.mdb"}), QStringList());
    EXPECT_EQ(CheckBackupFile(good), "");
}

TEST_F(BackupTest, AWeekOfDailyUseLeavesSevenAutomaticBackups)
{
    const QString folder = DbFolder() + "/backup";
    EXPECT_EQ(AutoBackupFolder(), folder);
    // Files of the user's own in that folder are left alone.
    QDir().mkpath(folder);
    for (const char* name : {"notes.txt", "PemroxCRM-old.mdb", "PemroxCRM-20200101-0000.mdb.txt"}) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QStringList expected;
    for (int day = 1; day <= 10; ++day) {
        Clock::setFixed(QDateTime(QDate(2026, 3, day), QTime(18, 5)));
        AddCustomer(QString("第%1天").arg(day));
        AutoBackup();
        Clock::setFixed(QDateTime(QDate(2026, 3, day), QTime(21, 40)));
        AddCustomer(QString("第%1天晚上").arg(day));
        AutoBackup();   // a second exit that day writes nothing
        expected << QString("PemroxCRM-202603%1-1805.mdb").arg(day, 2, 10, QChar('0'));
    }
    expected = expected.mid(3);
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(QDir(folder).entryList({"PemroxCRM-2*.mdb"}, QDir::Files, QDir::Name), expected);
    EXPECT_TRUE(QFile::exists(folder + "/notes.txt"));
    EXPECT_TRUE(QFile::exists(folder + "/PemroxCRM-old.mdb"));
    EXPECT_TRUE(QFile::exists(folder + "/PemroxCRM-20200101-0000.mdb.txt"));
    for (const QString& name : expected) {
        EXPECT_EQ(Mode(folder + "/" + name), 0600) << name.toStdString();
        EXPECT_EQ(CheckBackupFile(folder + "/" + name), "") << name.toStdString();
    }
    // each holds its day's first exit
    const QString last = folder + "/" + expected.last();
    EXPECT_EQ(ValueIn(last, "select count(*) from hb_CustomerInfo where Customer='第10天'").toInt(), 1);
    EXPECT_EQ(ValueIn(last, "select count(*) from hb_CustomerInfo where Customer='第10天晚上'").toInt(), 0);
}

TEST_F(BackupTest, AutomaticBackupThatFailsShowsAMessageAndLetsTheProgramEnd)
{
    QFile blocker(AutoBackupFolder());   // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_NO_THROW(AutoBackup());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("自动备份失败：")) << errors[0].toStdString();

    // A new folder is made for its owner only.
    QFile::remove(AutoBackupFolder());
    errors.clear();
    AutoBackup();
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(Mode(AutoBackupFolder()), 0700);
    EXPECT_TRUE(QFile::exists(AutoBackupFolder() + "/PemroxCRM-20260315-0930.mdb"));
}

TEST_F(BackupTest, CommandsAreTheAdministratorsAndDisabledOnAServerDatabase)
{
    LoginAsAdmin();
    OpenMainWindow();
    QAction* backup = form->MenuAction("BackupMenu");
    QAction* restore = form->MenuAction("RestoreMenu");
    ASSERT_NE(backup, nullptr);
    ASSERT_NE(restore, nullptr);
    EXPECT_EQ(backup->text(), "备份数据库");
    EXPECT_EQ(restore->text(), "恢复数据库");
    // on the database file they are enabled
    for (QAction* a : {backup, restore}) {
        EXPECT_TRUE(a->isVisible());
        EXPECT_TRUE(a->isEnabled());
    }

    // The check looks at the connection's driver: a PostgreSQL connection is a server's.
    {
        QSqlDatabase server = QSqlDatabase::addDatabase("QPSQL", "server-edition");
        EXPECT_TRUE(IsServerDatabase(server));
        EXPECT_FALSE(IsServerDatabase(dm().SysConn()));
        ApplyDatabaseKind(backup, restore, server);
    }
    QSqlDatabase::removeDatabase("server-edition");
    for (QAction* a : {backup, restore}) {
        EXPECT_FALSE(a->isEnabled());
        EXPECT_TRUE(a->toolTip().contains("pg_dump")) << a->toolTip().toStdString();
    }
    // the menu shows the tip where the pointer rests on the disabled command
    QMenu* menu = form->findChild<QMenu*>("N22");
    menu->popup(form->mapToGlobal(QPoint(100, 30)));
    QTest::qWait(20);
    const QPoint at = menu->actionGeometry(restore).center();
    QHelpEvent help(QEvent::ToolTip, at, menu->mapToGlobal(at));
    QApplication::sendEvent(menu, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), ServerBackupHint());
    QToolTip::hideText();
    menu->hide();
    ApplyDatabaseKind(backup, restore, dm().SysConn());
    EXPECT_TRUE(backup->isEnabled());
    EXPECT_TRUE(restore->isEnabled());

    // A salesperson has no permission rows for them.
    form.reset();
    LoginAs(AddUser("sales", "李四", "1", 1));
    OpenMainWindow();
    EXPECT_FALSE(form->MenuAction("BackupMenu")->isVisible());
    EXPECT_FALSE(form->MenuAction("RestoreMenu")->isVisible());
}

TEST_F(BackupTest, CommandLineBackupNeedsNoWindowAndReportsByItsExitCode)
{
    // The program in a folder of its own, with its database beside it as delivered.
    QTemporaryDir install;
    const QString program = InstallProgram(install);
    ASSERT_FALSE(program.isEmpty());
    AddCustomer("命令行");
    dm().Close();
    ASSERT_TRUE(QFile::copy(DatabasePath(), install.filePath("Pemrox/PemroxCRM.mdb")));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    auto run = [&](const QStringList& args, QString* out, QString* err) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(files.path());
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        *out = QString::fromUtf8(p.readAllStandardOutput());
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };

    QString out, err;
    EXPECT_EQ(run({"--backup", "nightly.mdb"}, &out, &err), 0) << err.toStdString();
    EXPECT_EQ(out.trimmed(), "备份完成：" + File("nightly.mdb"));
    EXPECT_EQ(Mode(File("nightly.mdb")), 0600);
    EXPECT_EQ(CheckBackupFile(File("nightly.mdb")), "");
    EXPECT_EQ(ValueIn(File("nightly.mdb"), "select count(*) from hb_CustomerInfo where Customer='命令行'").toInt(), 1);

    const struct {
        const char* what;
        QStringList args;
        int code;
        const char* message;
    } failures[] = {
        {"no file named", {"--backup"}, 2, "用法"},
        {"a folder that does not exist", {"--backup", File("none/x.mdb")}, 1, "文件夹不存在"},
        {"onto the database itself", {"--backup", install.filePath("Pemrox/PemroxCRM.mdb")}, 1, "数据库文件本身"},
    };
    for (const auto& f : failures) {
        EXPECT_EQ(run(f.args, &out, &err), f.code) << f.what;
        EXPECT_TRUE(err.contains(QString::fromUtf8(f.message))) << f.what << ": " << err.toStdString();
        EXPECT_EQ(out, "") << f.what;
    }

    // Without its database the program says so and fails.
    ASSERT_TRUE(QFile::remove(install.filePath("Pemrox/PemroxCRM.mdb")));
    EXPECT_EQ(run({"--backup", "again.mdb"}, &out, &err), 1);
    EXPECT_TRUE(err.contains("数据库文件不存在")) << err.toStdString();
    EXPECT_FALSE(QFile::exists(File("again.mdb")));
    EXPECT_FALSE(QFile::exists(install.filePath("Pemrox/PemroxCRM.mdb"))) << "no new empty database";
}

// On a server database nothing of this machine's is the team's data: every way of backing up or
// restoring says that the server is backed up with its own tools, and touches no file.
namespace {
class ServerBackupTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        if (!testdb::OnServer())
            GTEST_SKIP() << "a server database's backups; the file's are BackupTest's";
        ASSERT_TRUE(files.isValid());
    }
    QTemporaryDir files;
};
}

TEST_F(ServerBackupTest, MenuCommandsAndFunctionsGiveTheServersHintAndTouchNoFile)
{
    LoginAsAdmin();
    TMainForm form;
    form.show();
    QAction* backup = form.MenuAction("BackupMenu");
    QAction* restore = form.MenuAction("RestoreMenu");
    ASSERT_NE(backup, nullptr);
    ASSERT_NE(restore, nullptr);
    for (QAction* a : {backup, restore}) {
        EXPECT_FALSE(a->isEnabled());
        EXPECT_EQ(a->toolTip(), ServerBackupHint());
    }
    EXPECT_TRUE(ServerBackupHint().contains("pg_dump"));

    // Reached anyway (a shortcut, a script), the commands open no file dialog: the hint is all.
    BackupMenuClick(&form);
    RestoreMenuClick(&form);
    EXPECT_EQ(messages, (QStringList{ServerBackupHint(), ServerBackupHint()}));
    EXPECT_EQ(fileDialogs, QStringList());
    EXPECT_EQ(errors, QStringList());

    const QString target = files.filePath("team.mdb");
    try {
        BackupDatabase(target);
        ADD_FAILURE() << "a backup of a server database was written";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), ServerBackupHint());
    }
    EXPECT_FALSE(QFile::exists(target));
    QFile foreign(files.filePath("old.mdb"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("SQLite format 3");
    foreign.close();
    try {
        RestoreDatabase(foreign.fileName());
        ADD_FAILURE() << "a file was restored over a server database";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), ServerBackupHint());
    }
    EXPECT_EQ(Count("select count(*) from hb_SysUser where ID=1"), 1) << "the server's data stays";

    // The automatic backup at exit has nothing to do, and says nothing.
    const bool folderBefore = QFileInfo::exists(AutoBackupFolder());
    const QStringList backupsBefore = QDir(AutoBackupFolder()).entryList(QDir::Files);
    AutoBackup();
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(QFileInfo::exists(AutoBackupFolder()), folderBefore);
    EXPECT_EQ(QDir(AutoBackupFolder()).entryList(QDir::Files), backupsBefore);
}

TEST_F(ServerBackupTest, CommandLineBackupWithAServerConfiguredRefusesAndLeavesTheFileAlone)
{
    // The program in a folder of its own, an old database file beside it and a server.conf that
    // points it at the team's server.
    QTemporaryDir install;
    const QString program = InstallProgram(install);
    ASSERT_FALSE(program.isEmpty());
    const QString oldFile = install.filePath("Pemrox/PemroxCRM.mdb");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old-file");
        db.setDatabaseName(oldFile);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("create table hb_SysUser(ID integer primary key)"));
        db.close();
    }
    QSqlDatabase::removeDatabase("old-file");
    const QByteArray oldBytes = [&] {
        QFile f(oldFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(oldBytes.isEmpty());

    auto writeConf = [&](const QString& text) {
        QFile conf(install.filePath("Pemrox/server.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write(text.toUtf8());
    };
    auto run = [&](QString* out, QString* err) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(files.path());
        p.start(program, {"--backup", "nightly.mdb"});
        EXPECT_TRUE(p.waitForFinished(60000));
        *out = QString::fromUtf8(p.readAllStandardOutput());
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };

    const struct {
        const char* what;
        QString conf;
        QString message;
    } cases[] = {
        {"a server configured", "# the team's database\n" + testdb::ServerUri(serverDatabase) + "\n", ServerBackupHint()},
        {"a server.conf without an address", "# nothing yet\n", "没有服务器的连接地址"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeConf(c.conf);
        QString out, err;
        EXPECT_EQ(run(&out, &err), 1);
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
        EXPECT_EQ(out, "");
        EXPECT_FALSE(QFile::exists(files.filePath("nightly.mdb"))) << "the file not in use was backed up";
        EXPECT_EQ(QDir(files.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QFile f(oldFile);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), oldBytes) << "the old database file stays as it was";
    }
}
