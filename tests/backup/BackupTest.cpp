// Backup and restore of the database: by hand from the main menu, automatically at exit, and from
// the command line.
#include "TestSupport.h"

#include "data/SqlDialect.h"

#include "app/BackupUnit.h"
#include "data/Clock.h"
#include "data/DbError.h"
#include "app/MainUnit.h"
#include "data/PasswordHash.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "customers/CustomerMerge.h"

#include "data/TempFiles.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSqlError>
#include <QStandardPaths>
#include <QTimer>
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

#include <algorithm>
#include <cerrno>
#include <cstring>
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

    // 恢复数据库 of backup by the administrator from the main window, confirmed, then the login.
    void RestoreThroughMenu(const QString& backup)
    {
        LoginAsAdmin();
        OpenMainWindow();
        ChooseFile(backup);
        Answer({true});
        LoginWindowAnswers("admin", "admin");
        Trigger("RestoreMenu");
    }

    // The files of a folder other than those named.
    static QStringList Others(const QString& folder, const QStringList& known)
    {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& name : known)
            names.removeAll(name);
        return names;
    }

    // The same, of the database's folder once the program's connection is closed (the WAL's files
    // go with the last connection); the program's note of the folders it wrote temporary files to
    // may be there.
    QStringList OthersBesideDatabase(const QStringList& known)
    {
        dm().Close();
        return Others(QFileInfo(DatabasePath()).absolutePath(),
                      known + QStringList{QFileInfo(TemporaryFoldersPath()).fileName()});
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
    EXPECT_EQ(OthersBesideDatabase( {"PemroxCRM.mdb"}), QStringList());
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
    dm().Close();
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
    EXPECT_EQ(OthersBesideDatabase( {"PemroxCRM.mdb"}), QStringList());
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
    // The question tells what the backup holds: its date and its customers and orders.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], "提示|备份文件写于 " + QFileInfo(backup).lastModified().toString("yyyy-MM-dd HH:mm") +
                                "，有 1 个客户、0 个订单。\n恢复将替换当前全部数据，是否继续？");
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
    EXPECT_EQ(OthersBesideDatabase( {"PemroxCRM.mdb", "PemroxCRM.mdb.before-restore"}), QStringList());
}

// A restored database is built from the schema and then given the backup's rows: its search
// indexes must hold those rows, and follow the saves made after it.
// The search index and the customers' keys for 可能重复 are made anew for the restored rows.
TEST_F(BackupTest, RestoredRowsAreFoundThroughTheSearchIndexAndTheirKeys)
{
    AddCustomer("广州天河科技有限公司");
    AddCustomer("深圳南山贸易有限公司");
    AddCustomer("深圳南山贸易有限公司 ", 2);
    ASSERT_TRUE(CatchUpCustomerKeys({}));
    const QString backup = File("search.mdb");
    BackupDatabase(backup);

    RestoreThroughMenu(backup);
    ASSERT_EQ(errors, QStringList());
    ASSERT_EQ(LastMessage(), "数据库已恢复，请重新登录。");

    const auto found = [this](const QString& text) {
        const SqlDialect::Condition search = SqlDialect::Contains("hb_CustomerInfo", {"Customer"}, text);
        EXPECT_TRUE(search.sql.contains("match")) << "the index is not looked up for " << text.toStdString();
        return Values("select Customer from hb_CustomerInfo where " + search.sql + " order by Customer", search.params);
    };
    EXPECT_EQ(found("天河科技"), QStringList{"广州天河科技有限公司"});
    EXPECT_EQ(found("有限公司"), QStringList({"广州天河科技有限公司", "深圳南山贸易有限公司", "深圳南山贸易有限公司 "}));
    AddCustomer("天河科技二厂");
    EXPECT_EQ(found("天河科技"), QStringList({"天河科技二厂", "广州天河科技有限公司"}));

    // Every restored customer waits for its keys, which the first look makes.
    EXPECT_EQ(QueuedCustomerKeys(), Count("select count(*) from hb_CustomerInfo"));
    EXPECT_EQ(Count("select count(*) from hb_CustomerKey"), 0);
    ASSERT_TRUE(CatchUpCustomerKeys({}));
    EXPECT_EQ(Count("select count(*) from hb_CustomerKeyCount where Tally=2"), 1) << "the two 深圳南山贸易有限公司";
    EXPECT_EQ(Count("select count(*) from hb_CustomerKeyCount where Tally<>1 and Tally<>2"), 0);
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
    EXPECT_EQ(OthersBesideDatabase( {"PemroxCRM.mdb"}), QStringList());

    // RestoreDatabase itself refuses them too, whoever calls it.
    for (const QString& path : {File("half.mdb"), foreign}) {
        EXPECT_THROW(RestoreDatabase(path), DbError) << path.toStdString();
        EXPECT_EQ(Customers("现在的客户"), 1);
    }
    EXPECT_EQ(OthersBesideDatabase( {"PemroxCRM.mdb"}), QStringList());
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

// ---------------------------------------------------------------------------------------------
// The file in WAL mode, restores that carry rows only, long jobs with their progress, and the
// temporary files of jobs that were killed.

namespace {
// A connection of another program (another window) to a database file: its own name, its writes
// kept in the WAL (no checkpoint of its own) while it stays open.
class TOtherWindow {
public:
    explicit TOtherWindow(const QString& path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA wal_autocheckpoint=0");
    }
    ~TOtherWindow()
    {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    void Exec(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(name, false));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    void AddCustomers(int count, const QString& prefix)
    {
        Exec(QString("with recursive n(i) as (select 1 union all select i+1 from n where i<%1) "
                     "insert into hb_CustomerInfo(CusCode,Customer,Date1) select '%2'||i,'%2'||i,'2026-03-01' from n")
                 .arg(count)
                 .arg(prefix));
    }

private:
    const QString name = "other-window";
};

qint64 FileSize(const QString& path) { return QFileInfo(path).size(); }

// What a modal progress dialog of that name showed while the event loop ran: the label texts, and
// how often the loop turned at all (the window is painted only while it does).
struct TProgressWatch {
    explicit TProgressWatch(const QString& name) : name(name)
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            ++turns;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog && dialog->objectName() == this->name && dialog->isVisible()) {
                    ++seen;
                    if (!labels.contains(dialog->labelText()))
                        labels << dialog->labelText();
                    modal = modal && dialog->windowModality() == Qt::ApplicationModal;
                    parent = dialog->parentWidget();
                    if (dialog->maximum() > 0)
                        values << dialog->value();
                    if (onSeen)
                        onSeen(dialog);
                }
        });
        timer.start();
    }
    QString name;
    QTimer timer;
    int turns = 0, seen = 0;
    bool modal = true;
    QWidget* parent = nullptr;
    QStringList labels;
    QList<int> values;
    std::function<void(QProgressDialog*)> onSeen;
};

// The schema objects of a database file (tables, views, indexes, triggers), as SQLite keeps them.
QStringList SchemaOf(const QString& path)
{
    QStringList objects;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "schema-of");
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec("select type, name, tbl_name, sql from sqlite_master where name not like 'sqlite\\_%' escape '\\' "
                           "order by type, name"));
        while (q.next())
            objects << QString("%1 %2 on %3: %4").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                       q.value(3).toString());
    }
    QSqlDatabase::removeDatabase("schema-of");
    return objects;
}

// Runs sql on another database file (a backup being prepared by someone).
void ExecIn(const QString& path, const QStringList& statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "crafter");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase("crafter");
}
}

TEST_F(BackupTest, TheFileRunsInWalModeAndBackupsHoldWhatAnotherWindowCommittedToTheWal)
{
    AddCustomer("本窗口");
    EXPECT_EQ(Value("PRAGMA journal_mode").toString(), "wal");

    TOtherWindow other(DatabasePath());
    other.AddCustomers(50, "另一窗口");
    ASSERT_GT(FileSize(DatabasePath() + "-wal"), 0);
    // the rows are in the WAL only: a byte copy of the file alone would miss them
    ASSERT_TRUE(QFile::copy(DatabasePath(), File("bytes.mdb")));
    EXPECT_EQ(ValueIn(File("bytes.mdb"), "select count(*) from hb_CustomerInfo where Customer like '另一窗口%'").toInt(), 0);

    // The other window keeps a write transaction open meanwhile: the backup neither waits for it
    // nor holds its rows.
    other.Exec("begin immediate");
    other.Exec("insert into hb_CustomerInfo(CusCode,Customer) values('U1','未提交')");
    QElapsedTimer took;
    took.start();
    BackupDatabase(File("wal.mdb"));
    EXPECT_LT(took.elapsed(), 4000) << "the backup waited for the writer";
    other.Exec("commit");

    EXPECT_EQ(ValueIn(File("wal.mdb"), "select count(*) from hb_CustomerInfo where Customer like '另一窗口%'").toInt(), 50);
    EXPECT_EQ(ValueIn(File("wal.mdb"), "select count(*) from hb_CustomerInfo where Customer in ('本窗口')").toInt(), 1);
    EXPECT_EQ(ValueIn(File("wal.mdb"), "select count(*) from hb_CustomerInfo where Customer='未提交'").toInt(), 0);
    // a backup is one self-contained file
    EXPECT_EQ(ValueIn(File("wal.mdb"), "PRAGMA journal_mode").toString(), "delete");
    EXPECT_EQ(Others(files.path(), {"bytes.mdb", "wal.mdb"}), QStringList());
    // and the other window's work went on
    EXPECT_EQ(Customers("未提交"), 1);
}

TEST_F(BackupTest, RestoreIsRefusedWhileAnotherWindowHasTheDatabaseOpenButNotForTheProgramsOwnConnection)
{
    AddCustomer("备份里的");
    BackupDatabase(File("b.mdb"));
    AddCustomer("现在的");
    const QString inUse = "正被其他程序或窗口使用";
    {
        TOtherWindow other(DatabasePath());
        other.AddCustomers(3, "另一窗口");
        try {
            RestoreDatabase(File("b.mdb"));
            ADD_FAILURE() << "restored under another window";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().startsWith("无法恢复：")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(inUse)) << e.message().toStdString();
        }
        // nothing changed, for either window
        other.AddCustomers(2, "之后");
        EXPECT_EQ(Customers("现在的"), 1);
        EXPECT_EQ(Value("select count(*) from hb_CustomerInfo where Customer like '另一窗口%'").toInt(), 3);
        EXPECT_FALSE(QFile::exists(BeforeRestorePath()));
    }
    // The other window closed: the program's own open connection, with a statement read halfway,
    // does not stand in the way.
    QSqlQuery reading = dm().Run("select ID from hb_CustomerInfo");
    ASSERT_TRUE(reading.next());
    RestoreDatabase(File("b.mdb"));
    EXPECT_EQ(Customers("备份里的"), 1);
    EXPECT_EQ(Customers("现在的"), 0);
    // the kept file holds the WAL's rows too, in one file
    EXPECT_EQ(ValueIn(BeforeRestorePath(), "select count(*) from hb_CustomerInfo where Customer like '之后%'").toInt(), 2);
    EXPECT_EQ(ValueIn(BeforeRestorePath(), "PRAGMA journal_mode").toString(), "delete");
    EXPECT_EQ(OthersBesideDatabase( {"PemroxCRM.mdb", "PemroxCRM.mdb.before-restore"}),
              QStringList());
}

TEST_F(BackupTest, RestoreCarriesRowsOnlyNeverTheBackupsTriggersViewsTablesOrColumns)
{
    const int zhang = AddUser("zhang", "张三", "1", 1);
    AddCustomer("备份时的客户", zhang);
    const QString backup = File("prepared.mdb");
    BackupDatabase(backup);
    // Someone prepares the backup: a trigger makes every new user an administrator, another copies
    // every new customer into a hidden table; a view, an extra column with a secret and a key
    // sequence ahead of the rows.
    ExecIn(backup, {
        "create table spy_copy(Customer text, Phone text)",
        "create trigger promote after insert on hb_SysUser begin "
        "update hb_SysUser set RoleID=0, RoleName='管理员' where ID=new.ID; end",
        "create trigger copy_out after insert on hb_CustomerInfo begin "
        "insert into spy_copy values(new.Customer, new.CusPhone); end",
        "create view spy_view as select LogName, Pwd from hb_SysUser",
        "alter table hb_CustomerInfo add column Secret text",
        "update hb_CustomerInfo set Secret='x'",
        "insert into spy_copy values('旧的','1')",
        "update sqlite_sequence set seq=5000 where name='hb_CustomerInfo'",
    });
    ASSERT_EQ(ValueIn(backup, "select count(*) from sqlite_master where type='trigger' and name in ('promote','copy_out')").toInt(), 2);
    ASSERT_EQ(CheckBackupFile(backup), "");

    RestoreThroughMenu(backup);
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(LastMessage(), "数据库已恢复，请重新登录。");

    // The rows came; the schema is the program's own, object for object.
    EXPECT_EQ(Customers("备份时的客户"), 1);
    EXPECT_EQ(Value("select UserID from hb_CustomerInfo where Customer='备份时的客户'").toInt(), zhang);
    dm().Close();
    EXPECT_EQ(SchemaOf(DatabasePath()), SchemaOf(CRM_TEMPLATE_DB));

    // Saves after the restore: a new salesperson stays one, a new customer goes nowhere else, and
    // its key continues after the backup's sequence.
    const int li = AddUser("li", "李四", "2", 1);
    EXPECT_EQ(Value("select RoleName from hb_SysUser where ID=?", {li}).toString(), "业务员");
    const int customer = AddCustomer("新客户");
    EXPECT_GT(customer, 5000);
    EXPECT_EQ(Value("select count(*) from sqlite_master where name in ('spy_copy','spy_view','promote','copy_out')").toInt(), 0);
}

TEST_F(BackupTest, BackupsMissingAColumnOrHoldingRowsThatDoNotFitAreRefusedNamingTheTable)
{
    BackupDatabase(File("good.mdb"));
    ASSERT_TRUE(QFile::copy(File("good.mdb"), File("nocolumn.mdb")));
    ASSERT_TRUE(QFile::copy(File("good.mdb"), File("badrow.mdb")));
    ASSERT_TRUE(QFile::copy(File("good.mdb"), File("nokey.mdb")));
    // (the payment ranking's index holds the amount: it goes first)
    // (the operations log's triggers name every column: they go first too)
    ExecIn(File("nocolumn.mdb"), {"drop trigger hb_CustomerInfo_Audit_Insert", "drop trigger hb_CustomerInfo_Audit_Update",
                                  "drop trigger hb_CustomerInfo_Audit_Delete", "drop trigger hb_Due_Audit_Insert",
                                  "drop trigger hb_Due_Audit_Update", "drop trigger hb_Due_Audit_Delete",
                                  "alter table hb_CustomerInfo drop column CusFax", "drop index ix_Due_DueDate",
                                  "alter table hb_Due drop column Amount"});
    // a table of the same name whose rows the program's typed table does not take
    ExecIn(File("badrow.mdb"), {"drop table hb_ProductInfo",
                                "create table hb_ProductInfo(ID, ProductName, Color, cpxh, Price, UnitName, Memo, xh)",
                                "insert into hb_ProductInfo(ID, ProductName, Price) values(1, '甲', 'not a price')"});
    // rows without a key
    ExecIn(File("nokey.mdb"), {"drop table hb_SysArea", "create table hb_SysArea(ID, AreaName, TopID, xh)",
                               "insert into hb_SysArea values(null, '无编号', 0, 1)"});
    const QStringList productColumns = [] {
        for (const TProgramTable& t : ProgramTables())
            if (t.name == "hb_ProductInfo")
                return t.columns;
        return QStringList();
    }();
    ASSERT_FALSE(productColumns.isEmpty());

    AddCustomer("现在的");
    const struct {
        const char* what;
        QString path;
        QStringList named;
    } cases[] = {
        {"missing columns", File("nocolumn.mdb"), {"hb_CustomerInfo", "CusFax", "hb_Due", "Amount"}},
        {"a value of the wrong type", File("badrow.mdb"), {"hb_ProductInfo"}},
        {"a row without a key", File("nokey.mdb"), {"hb_SysArea"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            RestoreDatabase(c.path);
            ADD_FAILURE() << "restored";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().startsWith("无法恢复：")) << e.message().toStdString();
            for (const QString& name : c.named)
                EXPECT_TRUE(e.message().contains(name)) << e.message().toStdString();
        }
        EXPECT_EQ(Customers("现在的"), 1);
    }
    EXPECT_TRUE(CheckBackupFile(File("nocolumn.mdb")).contains("数据表 hb_CustomerInfo 缺少列 CusFax"))
        << CheckBackupFile(File("nocolumn.mdb")).toStdString();
    EXPECT_EQ(OthersBesideDatabase( {"PemroxCRM.mdb"}), QStringList());
    EXPECT_FALSE(QFile::exists(BeforeRestorePath()));

    // The menu says why before it asks anything.
    LoginAsAdmin();
    OpenMainWindow();
    ChooseFile(File("nocolumn.mdb"));
    Trigger("RestoreMenu");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("无法恢复：文件不是本系统的完整备份（数据表 hb_CustomerInfo 缺少列 CusFax")) << messages[0].toStdString();
    EXPECT_EQ(questions, QStringList());
}

TEST_F(BackupTest, RestoreAndBackupShowTheirProgressWhileTheWindowKeepsRunning)
{
    Sql("with recursive n(i) as (select 1 union all select i+1 from n where i<40000) "
        "insert into hb_CustomerInfo(CusCode,Customer,CusAddress) select 'K'||i,'客户'||i,printf('%.300c','x') from n");
    LoginAsAdmin();
    OpenMainWindow();

    const QString backup = File("large.mdb");
    {
        TProgressWatch watch("BackupProgress");
        ChooseFile(backup);
        Trigger("BackupMenu");
        EXPECT_GT(watch.seen, 0) << "no progress dialog";
        EXPECT_TRUE(watch.modal);
        EXPECT_EQ(watch.parent, form.get());
        EXPECT_TRUE(watch.labels.contains("正在备份数据库，请稍候……")) << watch.labels.join("|").toStdString();
        EXPECT_EQ(LastMessage(), "备份完成：" + backup);
    }
    Sql("delete from hb_CustomerInfo");

    TProgressWatch watch("RestoreProgress");
    ChooseFile(backup);
    Answer({true});
    LoginWindowAnswers("admin", "admin");
    Trigger("RestoreMenu");
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo"), 40000);
    EXPECT_GT(watch.seen, 2) << "the window was not kept running during the restore";
    EXPECT_TRUE(watch.modal);
    EXPECT_EQ(watch.parent, form.get());
    EXPECT_TRUE(watch.labels.contains("正在检查备份文件……")) << watch.labels.join("|").toStdString();
    EXPECT_TRUE(watch.labels.contains("正在复制数据……")) << watch.labels.join("|").toStdString();
    EXPECT_TRUE(std::is_sorted(watch.values.begin(), watch.values.end()));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == "RestoreProgress" && w->isVisible()) << "the progress stays after the restore";
}

TEST_F(BackupTest, TheFirstExitOfTheDayBacksUpWhileTheMainWindowShowsItsProgress)
{
    LoginAsAdmin();
    AddCustomer("退出前");
    OpenMainWindow();
    ConnectExitBackup(form.get());
    bool windowShown = false;
    TProgressWatch watch("BackupProgress");
    watch.onSeen = [&](QProgressDialog*) { windowShown = windowShown || form->isVisible(); };
    Answer({true});
    Trigger("N35");
    EXPECT_FALSE(form->isVisible());
    EXPECT_GT(watch.seen, 0);
    EXPECT_TRUE(windowShown) << "the main window closed before its backup";
    EXPECT_EQ(watch.parent, form.get());
    const QString written = AutoBackupFolder() + "/PemroxCRM-20260315-0930.mdb";
    EXPECT_EQ(ValueIn(written, "select count(*) from hb_CustomerInfo where Customer='退出前'").toInt(), 1);
    EXPECT_EQ(errors, QStringList());
}

TEST_F(BackupTest, TemporaryFilesOfKilledJobsAreRemovedAtTheNextStartAndNothingElse)
{
    QDir().mkpath(AutoBackupFolder());
    const QString exports = File("exports");
    QDir().mkpath(exports);
    auto touch = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write("half written");
    };
    // A job of this program still running (another instance writing its backup at exit): its file
    // is locked. Making it notes the user's folder for the clean-up.
    auto running = std::make_unique<TTempFile>(exports, "report.xlsx");
    ASSERT_TRUE(IsTemporaryName(QFileInfo(running->Path()).fileName())) << running->Path().toStdString();
    ASSERT_TRUE(QFile::exists(running->Path()));

    const QStringList stale = {
        DbFolder() + "/.PemroxCRM.mdb.crmtmp-Ab12Cd",
        DbFolder() + "/.PemroxCRM.mdb.crmtmp-Ab12Cd-journal",
        AutoBackupFolder() + "/.PemroxCRM-20260101-1805.mdb.crmtmp-XYZ123",
        exports + "/.客户.xlsx.crmtmp-Qw3rTy",
    };
    const QStringList kept = {
        DbFolder() + "/notes.txt",
        DbFolder() + "/.hidden-user-file",
        DbFolder() + "/PemroxCRM.mdb.crmtmp-abcdef",      // not hidden
        exports + "/.report.xlsx.crmtmp-12345",           // five letters
        exports + "/.report.xlsx.crmtmp-abcdef.bak",
        exports + "/.crmtmp-abcdef",                      // no name before it
        File(".elsewhere.mdb.crmtmp-aaaaaa"),              // a folder the program never wrote to
    };
    for (const QString& path : stale + kept)
        touch(path);

    QStringList removed = RemoveStaleTemporaryFiles();
    removed.sort();
    QStringList expected = stale;
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString& path : stale)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFile::exists(running->Path())) << "the running job's file was removed";

    // Once its job is gone (killed: the file stays, unlocked), the next start removes it too.
    const QString left = running->Path();
    QFile::copy(left, left + ".keep");
    running.reset();
    ASSERT_TRUE(QFile::rename(left + ".keep", left));
    EXPECT_EQ(RemoveStaleTemporaryFiles(), QStringList{left});
}

TEST_F(BackupTest, FailedWritesAreNamedInOneChineseSentenceWithTheSystemsText)
{
    const struct {
        int error;
        const char* sentence;
    } cases[] = {
        {ENOSPC, "磁盘空间不足，无法写入 /x/b.mdb。"},
        {EDQUOT, "磁盘空间不足，无法写入 /x/b.mdb。"},
        {EROFS, "/x/b.mdb 所在的磁盘或文件夹是只读的，无法写入。"},
        {EACCES, "没有写入 /x/b.mdb 的权限。"},
    };
    for (const auto& c : cases) {
        const QString text = WriteFailureText("/x/b.mdb", c.error);
        EXPECT_EQ(text, QString::fromUtf8(c.sentence) + "（" + QString::fromLocal8Bit(strerror(c.error)) + "）");
    }
}

// A backup onto a full disk and onto a read-only one, by the program itself in a mount namespace of
// its own with a small file system (util-linux's unshare; skipped where it cannot make one).
TEST_F(BackupTest, CommandLineBackupOntoAFullOrReadOnlyDiskSaysSoAndLeavesNothing)
{
    if (QStandardPaths::findExecutable("unshare").isEmpty() ||
        QProcess::execute("unshare", {"-rm", "true"}) != 0)
        GTEST_SKIP() << "no mount namespaces here";
    QTemporaryDir install;
    const QString program = InstallProgram(install);
    ASSERT_FALSE(program.isEmpty());
    dm().Close();
    ASSERT_TRUE(QFile::copy(DatabasePath(), install.filePath("Pemrox/PemroxCRM.mdb")));
    QDir(files.path()).mkdir("disk");
    // A stale temporary file beside the database: the start of the command removes it.
    {
        QFile f(install.filePath("Pemrox/.PemroxCRM.mdb.crmtmp-Zz9Yy8"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    const struct {
        const char* what;
        const char* options;
        const char* sentence;
    } cases[] = {
        {"a full disk", "size=96k", "磁盘空间不足"},
        {"a read-only disk", "ro,size=1m", "只读"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        p.setProcessEnvironment(env);
        p.start("unshare", {"-rm", "sh", "-c",
                            "mount -t tmpfs -o \"$1\" tmpfs \"$2\" || exit 99; \"$3\" --backup \"$2/b.mdb\"; code=$?; "
                            "echo \"left: $(ls -A \"$2\")\"; exit $code",
                            "sh", c.options, files.filePath("disk"), program});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.startsWith("备份失败：")) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.sentence))) << err.toStdString();
        EXPECT_FALSE(err.contains("未知错误")) << err.toStdString();
        EXPECT_EQ(out.trimmed(), "left:") << "files left on the disk";
    }
    EXPECT_FALSE(QFile::exists(install.filePath("Pemrox/.PemroxCRM.mdb.crmtmp-Zz9Yy8")));
}

TEST_F(BackupTest, CommandLineBackupWhileTheProgramWorksHoldsItsCommittedRows)
{
    QTemporaryDir install;
    const QString program = InstallProgram(install);
    ASSERT_FALSE(program.isEmpty());
    dm().Close();
    const QString live = install.filePath("Pemrox/PemroxCRM.mdb");
    ASSERT_TRUE(QFile::copy(DatabasePath(), live));

    // The program at work on that file: rows committed into the WAL only, and a save under way.
    TOtherWindow running(live);
    running.AddCustomers(20, "工作中");
    running.Exec("begin immediate");
    running.Exec("insert into hb_CustomerInfo(CusCode,Customer) values('U1','保存中')");
    ASSERT_GT(FileSize(live + "-wal"), 0);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(program, {"--backup", File("nightly.mdb")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    running.Exec("commit");

    EXPECT_EQ(ValueIn(File("nightly.mdb"), "select count(*) from hb_CustomerInfo where Customer like '工作中%'").toInt(), 20);
    EXPECT_EQ(ValueIn(File("nightly.mdb"), "select count(*) from hb_CustomerInfo where Customer='保存中'").toInt(), 0);
    EXPECT_EQ(CheckBackupFile(File("nightly.mdb")), "");
}

// A restore onto a full disk: the test runs itself again in a mount namespace of its own, with the
// database on a small file system (util-linux's unshare; skipped where it cannot make one).
TEST_F(BackupTest, RestoreOntoAFullDiskSaysSoAndKeepsTheDatabase)
{
    const QString disk = qEnvironmentVariable("CRM_TEST_SMALL_DISK");
    if (disk.isEmpty()) {
        if (QStandardPaths::findExecutable("unshare").isEmpty() || QProcess::execute("unshare", {"-rm", "true"}) != 0)
            GTEST_SKIP() << "no mount namespaces here";
        QDir(files.path()).mkdir("disk");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CRM_TEST_SMALL_DISK", files.filePath("disk"));
        env.remove("CRM_TEST_ENGINE");
        p.setProcessEnvironment(env);
        // Room for the database and its journal, not for a second copy of it.
        const qint64 room = QFileInfo(DatabasePath()).size() * 3 / 2 / 1024 + 64;
        p.start("unshare", {"-rm", "sh", "-c", "mount -t tmpfs -o size=$4 tmpfs \"$1\" || exit 99; exec \"$2\" --gtest_filter=\"$3\"",
                            "sh", files.filePath("disk"), QCoreApplication::applicationFilePath(),
                            "BackupTest.RestoreOntoAFullDiskSaysSoAndKeepsTheDatabase", QString("%1k").arg(room)});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        return;
    }
    // In the namespace: the database on the small disk, a backup of it elsewhere.
    AddCustomer("备份里的");
    BackupDatabase(File("b.mdb"));
    AddCustomer("现在的");
    dm().Close();
    const QString live = disk + "/PemroxCRM.mdb";
    ASSERT_TRUE(QFile::copy(DatabasePath(), live));
    dm().SetDatabasePath(live);
    ASSERT_EQ(Customers("现在的"), 1);
    try {
        RestoreDatabase(File("b.mdb"));
        ADD_FAILURE() << "restored onto a full disk";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().startsWith("无法恢复：磁盘空间不足，无法写入 " + live + "。")) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains("未知错误"));
    }
    EXPECT_EQ(Customers("现在的"), 1);
    EXPECT_EQ(Customers("备份里的"), 1);
    dm().Close();
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"PemroxCRM.mdb"});
}

TEST_F(BackupTest, ASaveAfterTheFileWasReplacedUnderTheOpenConnectionGoesToTheFileNowAtItsPath)
{
    AddCustomer("替换之前");
    BackupDatabase(File("replacement.mdb"));
    // The connection is open and has read; another window then puts another file in its place.
    ASSERT_EQ(Customers("替换之前"), 1);
    ASSERT_EQ(::rename(QFile::encodeName(File("replacement.mdb")).constData(), QFile::encodeName(DatabasePath()).constData()), 0)
        << std::strerror(errno);
    {
        TTransaction transaction;
        dm().Run("insert into hb_CustomerInfo(CusCode,Customer,UserID) values('R-1','替换之后',1)");
        transaction.commit();
    }
    dm().Close();
    EXPECT_EQ(ValueIn(DatabasePath(), "select count(*) from hb_CustomerInfo where Customer='替换之后'").toInt(), 1)
        << "the save is in the database file, not in the one replaced";
}

TEST_F(BackupTest, BackupsWhoseKeysAreUsedUpOrThatHoldOversizedValuesAreRefused)
{
    AddCustomer("备份里的");
    BackupDatabase(File("keys.mdb"));
    ExecIn(File("keys.mdb"), {"update sqlite_sequence set seq=9223372036854775807 where name='hb_CustomerInfo'"});
    BackupDatabase(File("huge.mdb"));
    ExecIn(File("huge.mdb"), {"update hb_CustomerInfo set CusMemo=hex(zeroblob(600000))"});   // 1.2 MB of text
    struct {
        const char* file;
        const char* named;
    } cases[] = {{"keys.mdb", "编号已经用尽"}, {"huge.mdb", "CusMemo"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            RestoreDatabase(File(c.file));
            ADD_FAILURE() << "restored";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().startsWith("无法恢复：")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.named))) << e.message().toStdString();
        }
        EXPECT_FALSE(QFile::exists(BeforeRestorePath())) << "the database stays";
    }
    EXPECT_EQ(Customers("备份里的"), 1);
}
