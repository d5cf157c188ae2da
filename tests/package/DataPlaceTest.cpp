// Where the database lives: beside the executable in a build folder, in the user's data folder
// when the program runs installed; the user's database made at the first start, and the installed
// layout run for real with the program of this build.
#include "data/DataFolder.h"
#include "data/Schema.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace {
// Sets an environment variable for the life of the guard (unset with nullopt) and restores it.
class TEnvGuard {
public:
    TEnvGuard(const char* name, const std::optional<QString>& value) : name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            old = qEnvironmentVariable(name);
        if (value)
            qputenv(name, value->toLocal8Bit());
        else
            qunsetenv(name);
    }
    ~TEnvGuard()
    {
        if (old)
            qputenv(name, old->toLocal8Bit());
        else
            qunsetenv(name);
    }

private:
    const char* name;
    std::optional<QString> old;
};

int Mode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return st.st_mode & 07777;
}

QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Lays out prefix as the package installs it: bin/<name> and share/pemrox-crm/PemroxCRM.mdb.
// program is copied as the executable (an empty file when null).
bool LayOutInstall(const QString& prefix, const char* program, const QString& name = QStringLiteral("pemrox-crm"))
{
    const QString bin = prefix + "/bin";
    if (!QDir().mkpath(bin) || !QDir().mkpath(prefix + "/share/pemrox-crm"))
        return false;
    if (!QFile::copy(CRM_TEMPLATE_DB, prefix + "/share/pemrox-crm/PemroxCRM.mdb"))
        return false;
    const QString target = bin + "/" + name;
    if (!program)
        return WriteFile(target, {});
    return QFile::copy(program, target) &&
           QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The names in folder, hidden ones included.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
}

class DataPlaceTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    QString Path(const QString& name) const { return root.filePath(name); }
    QTemporaryDir root;
};

TEST_F(DataPlaceTest, TheProgramsFolderDecidesWhereTheDataLives)
{
    ASSERT_TRUE(LayOutInstall(Path("usr"), nullptr));
    // A bin/ folder of its own, without the package's share folder (a copy in ~/bin).
    ASSERT_TRUE(QDir().mkpath(Path("home/bin")));
    // A share folder beside a build folder that is not called bin.
    ASSERT_TRUE(LayOutInstall(Path("opt"), nullptr));
    ASSERT_TRUE(QDir().mkpath(Path("opt/build")));
    const QString home = Path("home");
    const TEnvGuard homeGuard("HOME", home);

    struct Case {
        const char* what;
        QString programFolder;
        std::optional<QString> xdgDataHome;
        bool installed;
        QString folder;
    };
    const Case cases[] = {
        {"a build folder", Path("build"), Path("xdg"), false, Path("build/Pemrox")},
        {"a bin folder without the package's files", Path("home/bin"), Path("xdg"), false, Path("home/bin/Pemrox")},
        {"a folder beside the share folder but not bin", Path("opt/build"), Path("xdg"), false, Path("opt/build/Pemrox")},
        {"installed, XDG_DATA_HOME set", Path("usr/bin"), Path("xdg"), true, Path("xdg/Pemrox")},
        {"installed, XDG_DATA_HOME with a trailing slash", Path("usr/bin"), Path("xdg") + "/", true, Path("xdg/Pemrox")},
        {"installed, XDG_DATA_HOME not set", Path("usr/bin"), std::nullopt, true, home + "/.local/share/Pemrox"},
        {"installed, XDG_DATA_HOME empty", Path("usr/bin"), QString(), true, home + "/.local/share/Pemrox"},
        {"installed, XDG_DATA_HOME relative (ignored)", Path("usr/bin"), QStringLiteral("data"), true,
         home + "/.local/share/Pemrox"},
        {"installed, reached through bin/..", Path("usr/share/../bin"), Path("xdg"), true, Path("xdg/Pemrox")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TEnvGuard xdg("XDG_DATA_HOME", c.xdgDataHome);
        const TDataPlace place = DataPlaceFor(c.programFolder);
        EXPECT_EQ(place.installed, c.installed);
        EXPECT_EQ(QDir::cleanPath(place.folder), QDir::cleanPath(c.folder));
        EXPECT_EQ(QDir::cleanPath(place.DatabasePath()), QDir::cleanPath(c.folder + "/PemroxCRM.mdb"));
        EXPECT_EQ(place.delivered, c.installed ? Path("usr/share/pemrox-crm/PemroxCRM.mdb") : QString());
    }
}

TEST_F(DataPlaceTest, TheFirstStartCopiesTheDeliveredDatabaseForTheUserOnly)
{
    ASSERT_TRUE(LayOutInstall(Path("usr"), nullptr));
    const TEnvGuard xdg("XDG_DATA_HOME", Path("xdg/deeper"));
    const TDataPlace place = DataPlaceFor(Path("usr/bin"));
    ASSERT_TRUE(place.installed);

    EXPECT_EQ(MakeUserDatabase(place), QString());
    const QString database = Path("xdg/deeper/Pemrox/PemroxCRM.mdb");
    ASSERT_TRUE(QFileInfo(database).isFile());
    EXPECT_EQ(Contents(database), Contents(place.delivered));
    EXPECT_EQ(Mode(database), 0600);
    EXPECT_EQ(Mode(Path("xdg/deeper/Pemrox")), 0700);
    EXPECT_EQ(Entries(Path("xdg/deeper/Pemrox")), QStringList({"PemroxCRM.mdb"})) << "no temporary file left";
    EXPECT_EQ(Mode(place.delivered), Mode(CRM_TEMPLATE_DB)) << "the delivered file is only read";

    // Later starts leave the user's data as it is.
    ASSERT_TRUE(WriteFile(database, "the user's own data"));
    EXPECT_EQ(MakeUserDatabase(place), QString());
    EXPECT_EQ(Contents(database), QByteArray("the user's own data"));
}

TEST_F(DataPlaceTest, AFolderTheUsersDataCannotGoToIsNamed)
{
    ASSERT_TRUE(LayOutInstall(Path("usr"), nullptr));
    // XDG_DATA_HOME is a file, so no folder can be made in it.
    ASSERT_TRUE(WriteFile(Path("not-a-folder"), "x"));
    const TEnvGuard xdg("XDG_DATA_HOME", Path("not-a-folder"));
    const QString problem = MakeUserDatabase(DataPlaceFor(Path("usr/bin")));
    EXPECT_TRUE(problem.startsWith("无法建立数据库文件 " + Path("not-a-folder/Pemrox/PemroxCRM.mdb"))) << problem.toStdString();
    EXPECT_TRUE(QFileInfo(Path("not-a-folder")).isFile());
}

TEST_F(DataPlaceTest, ABuildFolderRunMakesNoDatabase)
{
    const TEnvGuard xdg("XDG_DATA_HOME", Path("xdg"));
    EXPECT_EQ(MakeUserDatabase(DataPlaceFor(Path("build"))), QString());
    EXPECT_EQ(Entries(root.path()), QStringList());
}

// The program of this build, started as the package lays it out and as a copy in a folder of its
// own, with a data home of the test's.
class InstalledProgramTest : public DataPlaceTest {
protected:
    struct Run {
        int code = -1;
        QString out;
        QString err;
    };
    Run Start(const QString& program, const QStringList& arguments)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", Path("xdg"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(program, arguments);
        Run run;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return run;
        }
        run.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.out = QString::fromUtf8(p.readAllStandardOutput());
        run.err = QString::fromUtf8(p.readAllStandardError());
        return run;
    }
    // The number of users in a database file, read by a connection of its own; -1 when unreadable.
    static int Users(const QString& path)
    {
        int users = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "InstalledProgramTest");
            db.setDatabaseName(path);
            db.setConnectOptions("QSQLITE_OPEN_READONLY");
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec("select count(*) from hb_SysUser where LogName='admin'") && q.next())
                    users = q.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase("InstalledProgramTest");
        return users;
    }
    QString UserDatabase() const { return Path("xdg/Pemrox/PemroxCRM.mdb"); }
};

TEST_F(InstalledProgramTest, ABackupAtTheFirstStartMakesTheUsersDatabaseAndBacksItUp)
{
    ASSERT_TRUE(LayOutInstall(Path("usr"), CRM_EXECUTABLE));
    const Run run = Start(Path("usr/bin/pemrox-crm"), {"--backup", Path("nightly.mdb")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(Path("nightly.mdb"))) << run.out.toStdString();
    EXPECT_EQ(Mode(UserDatabase()), 0600);
    EXPECT_EQ(Users(UserDatabase()), 1);
    EXPECT_EQ(Mode(Path("nightly.mdb")), 0600);
    EXPECT_EQ(Users(Path("nightly.mdb")), 1);
    // Nothing is written beside the installed program.
    EXPECT_EQ(Entries(Path("usr/bin")), QStringList({"pemrox-crm"}));
    EXPECT_EQ(Entries(Path("usr/share/pemrox-crm")), QStringList({"PemroxCRM.mdb"}));

    // Wrong arguments name the installed program.
    const Run usage = Start(Path("usr/bin/pemrox-crm"), {"--backup"});
    EXPECT_EQ(usage.code, 2);
    EXPECT_TRUE(usage.err.contains("用法：pemrox-crm --backup")) << usage.err.toStdString();
}

TEST_F(InstalledProgramTest, TheWindowsFirstStartMakesTheUsersDatabase)
{
    ASSERT_TRUE(LayOutInstall(Path("usr"), CRM_EXECUTABLE));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", Path("xdg"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(Path("usr/bin/pemrox-crm"), {});
    ASSERT_TRUE(p.waitForStarted());
    // The login window waits for a user; the database is made before it shows.
    for (int waited = 0; waited < 30000 && !QFileInfo::exists(UserDatabase()) && p.state() == QProcess::Running;
         waited += 50)
        QTest::qWait(50);
    const bool stillRunning = p.state() == QProcess::Running;
    p.kill();
    p.waitForFinished();
    EXPECT_TRUE(stillRunning) << "the program ended: " << p.readAllStandardError().toStdString();
    EXPECT_EQ(Mode(UserDatabase()), 0600);
    EXPECT_EQ(Users(UserDatabase()), 1);
    EXPECT_EQ(Mode(Path("xdg/Pemrox")), 0700);
}

TEST_F(InstalledProgramTest, AServerInTheUsersFolderMeansNoDatabaseFile)
{
    ASSERT_TRUE(LayOutInstall(Path("usr"), CRM_EXECUTABLE));
    const QString uri = testdb::OnServer() ? testdb::ServerUri("postgres") : QStringLiteral("postgresql://crm@dbhost/pemrox");
    ASSERT_TRUE(WriteFile(Path("xdg/Pemrox/server.conf"), uri.toUtf8() + "\n"));
    const Run run = Start(Path("usr/bin/pemrox-crm"), {"--backup", Path("nightly.mdb")});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("pg_dump")) << run.err.toStdString();
    EXPECT_EQ(Entries(Path("xdg/Pemrox")), QStringList({"server.conf"}));
    EXPECT_FALSE(QFileInfo::exists(Path("nightly.mdb")));
}

TEST_F(InstalledProgramTest, ACopyOutsideAnInstallKeepsItsDatabaseBesideIt)
{
    // As a build folder: the executable and Pemrox/ beside it, even next to an installed layout.
    ASSERT_TRUE(LayOutInstall(Path("usr"), nullptr));
    ASSERT_TRUE(QDir().mkpath(Path("usr/build/Pemrox")));
    ASSERT_TRUE(QFile::copy(CRM_TEMPLATE_DB, Path("usr/build/Pemrox/PemroxCRM.mdb")));
    ASSERT_TRUE(QFile::copy(CRM_EXECUTABLE, Path("usr/build/CRMProject")));
    ASSERT_TRUE(QFile::setPermissions(Path("usr/build/CRMProject"), QFile::ReadOwner | QFile::ExeOwner));

    const Run run = Start(Path("usr/build/CRMProject"), {"--backup", Path("nightly.mdb")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(Users(Path("nightly.mdb")), 1);
    EXPECT_FALSE(QFileInfo::exists(Path("xdg"))) << "nothing in the user's data folder";

    // Without its database it says so and makes none.
    ASSERT_TRUE(QFile::remove(Path("usr/build/Pemrox/PemroxCRM.mdb")));
    const Run missing = Start(Path("usr/build/CRMProject"), {"--backup", Path("other.mdb")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains("数据库文件不存在")) << missing.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path("usr/build/Pemrox/PemroxCRM.mdb")));
    EXPECT_FALSE(QFileInfo::exists(Path("xdg")));
}

namespace {
// The user of 1.10.0 installs this version: his database, made by the old program, is brought up
// to this version at his next start (here a scheduled backup), with the old file's copy in his
// backup folder; a database of a later version is left as it was.
TEST_F(InstalledProgramTest, AnOlderUsersDatabaseIsUpgradedAtHisNextStartAndANewerOneRefused)
{
    ASSERT_TRUE(LayOutInstall(Path("usr"), CRM_EXECUTABLE));
    ASSERT_TRUE(QDir().mkpath(Path("xdg/Pemrox")));
    QStringList scripts;
    for (const char* script : {"01_schema.sql", "02_views.sql", "03_indexes.sql", "03_indexes_sqlite.sql", "04_seed.sql", "05_imports.sql"})
        scripts << QStringLiteral(CRM_FIXTURES "/schema-v0/") + QString::fromLatin1(script);
    QProcess build;
    build.start(QString::fromUtf8(CRM_MAKEDB), QStringList{UserDatabase()} + scripts);
    ASSERT_TRUE(build.waitForFinished(60000));
    ASSERT_EQ(build.exitCode(), 0) << build.readAllStandardError().toStdString();
    ASSERT_EQ(Schema::FileVersion(UserDatabase()), 0);

    const Run run = Start(Path("usr/bin/pemrox-crm"), {"--backup", Path("nightly.mdb")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(Schema::FileVersion(UserDatabase()), Schema::Current());
    EXPECT_EQ(Users(UserDatabase()), 1);
    EXPECT_EQ(Schema::FileVersion(Path("nightly.mdb")), Schema::Current());
    const QStringList copies = QDir(Path("xdg/Pemrox/backup")).entryList({"PemroxCRM-v0-*.mdb"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(Schema::FileVersion(Path("xdg/Pemrox/backup/") + copies.first()), 0);

    // A later version's file (a newer program was tried, then this one again).
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "Newer");
        db.setDatabaseName(UserDatabase());
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version=%1").arg(Schema::Current() + 1));
        QSqlQuery(db).exec("PRAGMA journal_mode=DELETE");
        db.close();
    }
    QSqlDatabase::removeDatabase("Newer");
    QFile file(UserDatabase());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const Run refused = Start(Path("usr/bin/pemrox-crm"), {"--backup", Path("other.mdb")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("较新")) << refused.err.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_FALSE(QFileInfo::exists(Path("other.mdb")));
}
}
