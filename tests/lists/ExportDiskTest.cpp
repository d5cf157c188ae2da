// An export to a disk that fills up: a sentence that says so, both formats, and nothing left behind.
#include "TestSupport.h"

#include "files/FileErrors.h"
#include "ui/XlsExport.h"

#include <QDir>
#include <QUuid>

#include <sys/mount.h>

namespace {
// Mounts a disk of its own that an export cannot fit and fills a table with rows too large for it.
class ExportDiskTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        // A disk of 256 KB of its own: a tmpfs mounted for this test (root only).
        disk = dir.path() + "/small-disk";
        QDir().mkpath(disk);
        // mounted records success, so TearDown unmounts only what was mounted and the test skips
        // when mount fails.
        mounted = ::mount("tmpfs", disk.toLocal8Bit().constData(), "tmpfs", 0, "size=256k") == 0;
        // Rows enough to need more than the disk has, also once compressed (.xlsx).
        for (int i = 0; i < 3000; ++i) {
            QString name;
            // Each name is eight random UUIDs, 304 characters, so 3,000 rows come to over 900,000
            // characters that compress poorly, well beyond 256 KB.
            for (int k = 0; k < 8; ++k)
                name += QUuid::createUuid().toString();
            Sql("insert into hb_SysCode(CodeNum,CodeName,xh) values(?,?,?)", {QString("C%1").arg(i), name, i});
        }
    }
    void TearDown() override
    {
        if (mounted)
            ::umount(disk.toLocal8Bit().constData());
        TCrmTest::TearDown();
    }
    static ui::TExportSource Source()
    {
        return {"select CodeNum,CodeName,xh from hb_SysCode order by ID", {}, {{"CodeNum", "编号"}, {"CodeName", "名称"}, {"xh", "顺序"}}};
    }

    QTemporaryDir dir;
    QString disk;
    bool mounted = false;
};

TEST_F(ExportDiskTest, AFullDiskIsNamedAndNoFileIsLeftBehind)
{
    if (!mounted)
        GTEST_SKIP() << "a small disk cannot be mounted here (needs root)";
    // The same failure is checked for .xls and .xlsx, with errors cleared before each run.
    for (const QString& name : {QString("a.xls"), QString("a.xlsx")}) {
        SCOPED_TRACE(name.toStdString());
        errors.clear();
        // ChooseFile supplies the path that the export's save dialog returns.
        ChooseFile(disk + "/" + name);
        const ui::TExportOutcome outcome = ui::ExportToXls(nullptr, Source(), "代码.xls");
        EXPECT_EQ(outcome.result, ui::TExportResult::Failed);
        ASSERT_EQ(errors.size(), 1);
        // Exactly one error is shown, and it must contain the sentence for a full disk.
        EXPECT_TRUE(errors[0].contains("磁盘空间不足，请腾出磁盘空间或另选一个磁盘后再试。")) << errors[0].toStdString();
        // Only the error's first line is checked for 未知错误.
        EXPECT_FALSE(errors[0].section('\n', 0, 0).contains("未知错误")) << "the sentence says what happened";
        EXPECT_TRUE(messages.isEmpty());
        // The disk's folder must end empty, counting hidden files too.
        EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no partial or hidden file stays";
    }
}

TEST_F(ExportDiskTest, WhyAWriteFailedIsToldInASentence)
{
    // The sentence is chosen from the system's error text: no space, no permission, and any other
    // text falls to a general sentence.
    EXPECT_EQ(ui::WriteFailureSentence(dir.path() + "/x.xls", "No space left on device"),
              "磁盘空间不足，请腾出磁盘空间或另选一个磁盘后再试。");
    EXPECT_EQ(ui::WriteFailureSentence(dir.path() + "/x.xls", "Permission denied"), "没有写入这个文件夹的权限，请另选一个文件夹。");
    EXPECT_EQ(ui::WriteFailureSentence(dir.path() + "/x.xls", "Unknown error"), "请检查文件夹和文件名，或另选一个文件夹后再试。");
}
}
