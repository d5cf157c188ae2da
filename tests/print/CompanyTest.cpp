// 公司信息: the company's own details, kept by the administrator, read by everyone; the company's
// name is the root department's; the logo is stored scaled; the rights on both engines.
#include "TestSupport.h"

#include "admin/CompanyUnit.h"
#include "app/BackupUnit.h"
#include "app/MainUnit.h"
#include "data/Clock.h"
#include "data/CompanyDetails.h"
#include "data/CurrentUser.h"
#include "data/Schema.h"
#include "data/ServerUnit.h"
#include "data/dmUnit.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace {
// Every test starts with the clock pinned to one moment and the administrator logged in; files is
// a temporary directory for the pictures, database copies and backups the tests write.
class CompanyTest : public TCrmTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, then the clock is pinned, so each test sees the same time
        // however long it takes.
        TCrmTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(9, 30, 0)));
        LoginAsAdmin();
    }

    // Opens 公司信息 and runs handler on it.
    void WithForm(const std::function<void(QDialog*)>& handler)
    {
        // The handler is registered before the form opens so that it is in place when Open shows
        // the dialog; it drives the dialog while it is shown.
        OnModal(handler);
        TCompanyForm form;
        form.Open();
    }
    // QMap iterates by key, so the fields are typed in alphabetical order of their object names,
    // not in the order Details lists them.
    static void Fill(QDialog* form, const QMap<QString, QString>& texts)
    {
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            SetText(form, it.key(), it.value());
    }
    // One value for each line edit the form saves, compared field by field after a reload.
    static QMap<QString, QString> Details()
    {
        return {{"CompanyName", "广州佩姆软件有限公司"},       {"Address", "广州市天河区天河路100号"},
                {"Phone", "020-38880000"},                 {"Fax", "020-38880001"},
                {"TaxNumber", "91440101MA5XXXXXX1"},        {"BankAccount", "中国工商银行天河支行 3602000109000012345"},
                {"Website", "www.pemsoft.example"}};
    }
    // The root department is the row with ID 0; its DeptName is the name the form shows and saves
    // as the company's.
    QString RootName() { return Value("select DeptName from hb_SysDept where ID=0").toString(); }

    QTemporaryDir files;
};

// One save reaches four places: the root department, the administrator's hb_SysUser row, the
// logged-in user's copy and the hb_Company row with ID 1.
TEST_F(CompanyTest, TheAdministratorSavesTheDetailsAndTheRootDepartmentTakesTheName)
{
    WithForm([&](QDialog* form) {
        EXPECT_EQ(TextOf(form, "CompanyName"), "总公司");   // the root department's name as delivered
        Fill(form, Details());
        Click(Child<QPushButton>(form, "btnSave"));
    });
    // Exactly one message: the success notice, with nothing else shown.
    EXPECT_EQ(messages, QStringList{"保存成功！"});
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(RootName(), "广州佩姆软件有限公司");
    // The administrator belongs to the company itself: his copy of its name follows.
    EXPECT_EQ(Value("select DeptName from hb_SysUser where ID=1").toString(), "广州佩姆软件有限公司");
    EXPECT_EQ(CurrentUser.DeptName, "广州佩姆软件有限公司");
    const company::TCompanyInfo stored = company::Load();
    EXPECT_EQ(stored.address, "广州市天河区天河路100号");
    EXPECT_EQ(stored.bankAccount, "中国工商银行天河支行 3602000109000012345");
    EXPECT_EQ(stored.taxNumber, "91440101MA5XXXXXX1");

    // Renamed in 部门管理 (the same row): the form shows the new name with the stored details.
    Sql("update hb_SysDept set DeptName='佩姆集团' where ID=0");
    // The form reads the name from the root department and the other details from hb_Company, so a
    // rename made outside the form shows up here.
    WithForm([&](QDialog* form) {
        QMap<QString, QString> expected = Details();
        expected["CompanyName"] = "佩姆集团";
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_EQ(TextOf(form, it.key()), it.value()) << it.key().toStdString();
        // A second save changes the row written by the first.
        SetText(form, "Fax", "");
        Click(Child<QPushButton>(form, "btnSave"));
    });
    EXPECT_EQ(messages.last(), "保存成功！");
    EXPECT_TRUE(Value("select Fax from hb_Company where ID=1").isNull());
    // The second save updated the row written by the first; it did not add another.
    EXPECT_EQ(Count("select count(*) from hb_Company"), 1);
    EXPECT_EQ(RootName(), "佩姆集团");
}

TEST_F(CompanyTest, ASaveIsWholeOrNothing)
{
    // The company's row refused: the root department keeps its name.
    Refuse("no_company", "insert", "hb_Company");
    // With the insert into hb_Company refused, the rename of the root department is undone with
    // it: one error, no success message, and both copies of the name stay as delivered.
    WithForm([&](QDialog* form) {
        Fill(form, Details());
        Click(Child<QPushButton>(form, "btnSave"));
        EXPECT_EQ(TextOf(form, "CompanyName"), "广州佩姆软件有限公司");   // what was typed stays
    });
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(RootName(), "总公司");
    EXPECT_EQ(Value("select DeptName from hb_SysUser where ID=1").toString(), "总公司");
    // The refusal is dropped so the next saves can write, and errors is cleared so the later
    // checks count only new errors.
    DropRefusal("no_company", "hb_Company");
    errors.clear();

    // Changed by another administrator while the form was open: nothing is written.
    WithForm([&](QDialog* form) {
        Fill(form, Details());
        Click(Child<QPushButton>(form, "btnSave"));
    });
    // Phone is changed in the stored row after the form has loaded it, so the save finds a row
    // unlike the one it read and writes nothing, not even the new name.
    WithForm([&](QDialog* form) {
        Sql("update hb_Company set Phone='020-1' where ID=1");
        SetText(form, "CompanyName", "另一个名称");
        Click(Child<QPushButton>(form, "btnSave"));
    });
    EXPECT_EQ(messages, (QStringList{"保存成功！", "此记录已被其他用户修改，请重新打开后再保存！"}));
    EXPECT_EQ(RootName(), "广州佩姆软件有限公司");

    // A name is required.
    messages.clear();
    WithForm([&](QDialog* form) {
        // A name of spaces only counts as empty.
        SetText(form, "CompanyName", "  ");
        Click(Child<QPushButton>(form, "btnSave"));
    });
    EXPECT_EQ(messages, QStringList{"公司名称不能为空！"});
    EXPECT_EQ(RootName(), "广州佩姆软件有限公司");
}

TEST_F(CompanyTest, TheLogoIsStoredScaledAsPngAndCanBeCleared)
{
    // A large photograph-like picture (noise compresses worst).
    QImage big(3000, 1200, QImage::Format_RGB32);
    // A fixed seed gives the same noise on every run, and noise compresses so badly that the PNG
    // is bigger than LogoMaxBytes.
    QRandomGenerator random(7);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            big.setPixel(x, y, random.generate());
    const QString bigPath = files.filePath("logo.png");
    ASSERT_TRUE(big.save(bigPath));
    // The chosen file itself is too large, so a stored logo within LogoMaxBytes shows that the
    // form scaled it.
    ASSERT_GT(QFileInfo(bigPath).size(), company::LogoMaxBytes);
    const QString junk = files.filePath("logo.jpg");
    QFile bad(junk);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();

    WithForm([&](QDialog* form) {
        // ChooseFile answers the next file dialog with this path; the junk file has a picture's
        // extension but cannot be read as one.
        ChooseFile(junk);
        Click(Child<QPushButton>(form, "LogoButton"));
        ASSERT_EQ(messages.size(), 1);
        // Only the start of the message, which names the file, is checked.
        EXPECT_TRUE(messages[0].startsWith("无法读取图片文件“logo.jpg”")) << messages[0].toStdString();
        ChooseFile(bigPath);
        Click(Child<QPushButton>(form, "LogoButton"));
        EXPECT_FALSE(Child<QLabel>(form, "Logo")->pixmap().isNull());
        Click(Child<QPushButton>(form, "btnSave"));
    });
    const QByteArray logo = company::Load().logo;
    ASSERT_FALSE(logo.isEmpty());
    EXPECT_LE(logo.size(), company::LogoMaxBytes);
    const QImage stored = QImage::fromData(logo, "PNG");
    // The stored logo keeps the 3000:1200 ratio at LogoHeight pixels high; a height of 200, for
    // example, gives 200 * 3000 / 1200 = 500 pixels wide.
    EXPECT_EQ(stored.size(), QSize(TCompanyForm::LogoHeight * 3000 / 1200, TCompanyForm::LogoHeight));   // fits 600 x 200

    WithForm([&](QDialog* form) {
        Click(Child<QPushButton>(form, "LogoClear"));
        Click(Child<QPushButton>(form, "btnSave"));
    });
    // Clearing the logo and saving writes NULL, not an empty blob.
    EXPECT_TRUE(Value("select Logo from hb_Company where ID=1").isNull());
}

TEST_F(CompanyTest, EveryRoleWithTheSystemMenuSeesTheDetailsButOnlyTheAdministratorChangesThem)
{
    // Delivered: 公司信息 in the catalogue under 系统管理, granted to the salespeople.
    EXPECT_EQ(Value("select m.MenuName from hb_SysMenu m join hb_SysMenu t on m.TopID=t.ID "
                    "where m.MenuCode='CompanyMenu' and t.MenuCode='N22'").toString(), "公司信息");
    // As delivered, only 业务员 holds the grant for CompanyMenu.
    EXPECT_EQ(Values("select RoleName from hb_SysPower where MenuName='CompanyMenu'"), QStringList{"业务员"});

    Sql("insert into hb_Company(ID,Address) values(1,'广州市天河区天河路100号')");
    LoginAs(AddUser("sales", "李四", "1", 1));
    TMainForm main;
    // The command is found by its menu code; a null action would mean the menu is not offered to
    // this role.
    QAction* command = main.MenuAction("CompanyMenu");
    ASSERT_NE(command, nullptr);
    bool shown = false;
    // For a user who is not the administrator the form opens read-only: its line edits cannot be
    // typed in, its three buttons are disabled and the note explaining this is shown.
    OnModal([&](QDialog* form) {
        shown = true;
        EXPECT_EQ(form->objectName(), "CompanyForm");
        EXPECT_EQ(TextOf(form, "Address"), "广州市天河区天河路100号");
        for (const char* name : {"CompanyName", "Address", "Phone", "BankAccount"})
            EXPECT_TRUE(Child<QLineEdit>(form, name)->isReadOnly()) << name;
        for (const char* name : {"btnSave", "LogoButton", "LogoClear"})
            EXPECT_FALSE(Child<QPushButton>(form, name)->isEnabled()) << name;
        EXPECT_TRUE(Child<QLabel>(form, "ReadOnlyNote")->isVisibleTo(form));
    });
    command->trigger();
    // The flag shows that the handler ran, since its checks cannot fail if the dialog never
    // opened.
    EXPECT_TRUE(shown);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(CompanyTest, TheUpgradeMakesTheTableAndGrantsTheMenuToRolesWithTheSystemMenu)
{
    // The upgrade under test is the one for the database file, so it does not apply on the server.
    if (testdb::OnServer())
        GTEST_SKIP() << "the file's upgrade";
    int step = 0;
    // Finds the schema version of the step named 公司信息; 0 means no such step.
    for (const Schema::TStep& s : Schema::Steps())
        if (s.what == QStringLiteral("公司信息"))
            step = s.version;
    ASSERT_GT(step, 0);
    // A copy of the database as the step before left it, with a role of its own that has 系统管理
    // and one that has not.
    const QString copy = files.filePath("before.mdb");
    // An empty result means the copy succeeded.
    ASSERT_TRUE(Schema::CopyDatabaseFile(DatabasePath(), copy).isEmpty());
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(copy).constData(), &db), SQLITE_OK);
        // Rewinds the copy to the version before the step: the table, the menu and its grant are
        // removed, 经理 gets 系统管理 (N22) and 客服 does not, and user_version is set to step - 1 so the
        // upgrade runs this step.
        const QString sql = QStringLiteral(
                                "drop table hb_Company; delete from hb_SysPower where MenuName='CompanyMenu'; "
                                "delete from hb_SysMenu where MenuCode='CompanyMenu'; "
                                "insert into hb_SysPower(RoleName,MenuName) values('经理','N22'),('经理','DeptMenu'),('客服','N1'); "
                                "PRAGMA user_version=%1;")
                                .arg(step - 1);
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    const Schema::TFileUpgrade upgrade = Schema::UpgradeFile(copy, files.filePath("backup"));
    ASSERT_TRUE(upgrade.problem.isEmpty()) << upgrade.problem.toStdString();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(copy).constData(), &db), SQLITE_OK);
    // Collects the first column of every row as text; if prepare fails the statement stays null,
    // the loop is skipped, and sqlite3_finalize on null does nothing.
    auto column = [&](const char* sql) {
        QStringList values;
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return values;
    };
    // 业务员 keeps the grant, 经理 gains it through N22 and 客服, which lacks N22, does not.
    EXPECT_EQ(column("select RoleName from hb_SysPower where MenuName='CompanyMenu' order by RoleName"),
              (QStringList{"业务员", "经理"}));
    EXPECT_EQ(column("select m.MenuName from hb_SysMenu m join hb_SysMenu t on m.TopID=t.ID "
                     "where m.MenuCode='CompanyMenu' and t.MenuCode='N22'"),
              QStringList{"公司信息"});
    // Ordering by cid checks the order of the columns as well as their names.
    EXPECT_EQ(column("select name from pragma_table_info('hb_Company') order by cid"),
              (QStringList{"ID", "Address", "Phone", "Fax", "TaxNumber", "BankAccount", "Website", "Logo"}));
    sqlite3_close(db);
}

TEST_F(CompanyTest, TheDetailsAreKeptInABackupAndComeBackWithItsRestore)
{
    if (testdb::OnServer())
        GTEST_SKIP() << "backups are the file's";
    company::TCompanyInfo saved;
    saved.name = "广州佩姆软件有限公司";
    saved.address = "广州市天河区天河路100号";
    saved.bankAccount = "中国工商银行天河支行 3602000109000012345";
    saved.logo = QByteArray("\x89PNG\r\n\x1a\n-logo-", 14);
    company::TCompanyRows rows;
    // Load fills rows with the stored state that Save is given; it is loaded again before the
    // second save because the first save changed the row.
    company::Load(&rows);
    company::Save(saved, rows);
    const QString backup = files.filePath("backup.mdb");
    BackupDatabase(backup);

    company::Load(&rows);
    company::TCompanyInfo changed = saved;
    changed.name = "别的公司";
    changed.address.clear();
    changed.logo.clear();
    company::Save(changed, rows);
    ASSERT_EQ(company::Load().name, "别的公司");

    RestoreDatabase(backup);
    // The whole record comes back as it was at the backup, logo and address included, and not just
    // the name.
    EXPECT_EQ(company::Load(), saved);
}

TEST_F(CompanyTest, OnTheServerASalespersonReadsTheDetailsAndCannotWriteThem)
{
    if (!testdb::OnServer())
        GTEST_SKIP() << "the server's rights";
    Sql("insert into hb_Company(ID,Address) values(1,'广州市天河区天河路100号')");
    // The process id keeps these logins apart from those of other test runs on the same server.
    const QString suffix = QStringLiteral("_%1").arg(QCoreApplication::applicationPid());
    const QString sales = "sales" + suffix, boss = "boss" + suffix;
    AddUser(sales, "李四", "x", 1, 1);
    AddUser(boss, "王总", "x", 0, 0);
    QSqlDatabase owner = Fixture();   // the owner sets the logins' passwords
    server::SyncUserRole(owner, sales, sales, "sales-secret");
    server::SyncUserRole(owner, boss, boss, "boss-secret");
    QString userUri = testdb::ServerUri(serverDatabase);
    // The owner's credentials are removed from the URI so that each connection logs in with only
    // the role and password passed to OpenServer.
    userUri.replace(QRegularExpression(QStringLiteral("://[^@/]*@")), QStringLiteral("://"));
    {
        QSqlDatabase salesDb = Tdm::OpenServer(userUri, "AsSales", server::RoleName(sales), "sales-secret");
        QSqlQuery q(salesDb);
        ASSERT_TRUE(q.exec("select Address from hb_Company")) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "广州市天河区天河路100号");
        // The salesperson's update runs without error yet changes no row, the delete returns no
        // row and the insert fails: reading is allowed, writing is not.
        ASSERT_TRUE(q.exec("update hb_Company set Address='别处'"));
        EXPECT_EQ(q.numRowsAffected(), 0);
        EXPECT_FALSE(q.exec("delete from hb_Company where ID=1 returning ID") && q.next());
        EXPECT_FALSE(q.exec("insert into hb_Company(ID) values(1)"));

        QSqlDatabase bossDb = Tdm::OpenServer(userUri, "AsBoss", server::RoleName(boss), "boss-secret");
        QSqlQuery b(bossDb);
        // The second user's update succeeds on the same row.
        ASSERT_TRUE(b.exec("update hb_Company set Address='广州市越秀区' where ID=1")) << b.lastError().text().toStdString();
        EXPECT_EQ(b.numRowsAffected(), 1);
        // Both connections are closed and their QSqlDatabase handles leave scope before
        // removeDatabase, which Qt requires of a connection that is still referenced.
        salesDb.close();
        bossDb.close();
    }
    QSqlDatabase::removeDatabase("AsSales");
    QSqlDatabase::removeDatabase("AsBoss");
    // The owner's own connection sees the change written by the second user.
    EXPECT_EQ(Value("select Address from hb_Company").toString(), "广州市越秀区");
    // The login roles hold this database's right to connect: the binary's clean-up drops them
    // with its databases.
}
}
