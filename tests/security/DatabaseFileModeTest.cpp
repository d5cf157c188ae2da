// The database file the build delivers is readable and writable by its owner only.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {
constexpr fs::perms OwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

fs::perms Mode(const QString& path) { return fs::status(path.toStdString()).permissions() & fs::perms::mask; }

// Runs the build's database maker under the usual umask 022, which alone would give 0644.
int MakeDb(const QStringList& args)
{
    const mode_t old = umask(022);
    QProcess build;
    build.start(QString::fromUtf8(CRM_MAKEDB), args + QString::fromUtf8(CRM_DB_SCRIPTS).split('|'));
    const bool finished = build.waitForFinished(30000);
    umask(old);
    EXPECT_TRUE(finished);
    EXPECT_EQ(build.exitStatus(), QProcess::NormalExit) << build.readAllStandardError().toStdString();
    return build.exitCode();
}
}

TEST(DatabaseFileModeTest, NewDatabaseIsOwnerOnly)
{
    QTemporaryDir dir;
    for (const QStringList& args : {QStringList{"--if-absent"}, QStringList{}}) {
        const QString path = dir.filePath(QStringLiteral("Pemrox%1/PemroxCRM.mdb").arg(args.size()));
        ASSERT_EQ(MakeDb(args + QStringList{path}), 0);
        EXPECT_EQ(Mode(path), OwnerOnly) << path.toStdString();
    }
}

TEST(DatabaseFileModeTest, ExistingDatabaseKeepsItsDataAndLosesOthersAccess)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PemroxCRM.mdb"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's data");
    }
    fs::permissions(path.toStdString(), OwnerOnly | fs::perms::group_read | fs::perms::group_write | fs::perms::others_read);
    ASSERT_EQ(MakeDb({QStringLiteral("--if-absent"), path}), 0);
    EXPECT_EQ(Mode(path), OwnerOnly);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the user's data"));

    // without --if-absent an existing file is an error and is left alone
    EXPECT_NE(MakeDb({path}), 0);
    EXPECT_EQ(Mode(path), OwnerOnly);
}
