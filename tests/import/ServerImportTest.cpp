// Imports on the server with each salesperson logged in as himself (his own login role, made as the
// user editor makes it, held by the row-level policies): importing, taking an import back, and two
// users importing at once.
#include "ImportFixture.h"

#include "data/ServerUnit.h"
#include "data/dmUnit.h"

#include <QCoreApplication>
#include <QSqlError>

namespace {
// Runs imports and undos against a PostgreSQL server, each user connected under his own login role
// so that the row-level policies apply to him. SetUp skips the test on any other engine, opens an
// owner connection, and gives two fixture users logins unique to this process and test, then
// creates their roles. SignInAs points the program at the server and signs in with a user's role.
// ConnectAs opens an extra connection as that role, and OwnerSql and OwnerValues read and write
// through the owner connection, outside those policies. TearDown closes the extra connections,
// then drops whatever each role owns and only then the roles.
class ServerImportTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        // GTEST_SKIP in SetUp skips the test body, but TearDown still runs, which is why TearDown
        // checks OnServer and owner.isValid again.
        if (!testdb::OnServer())
            GTEST_SKIP() << "the server's login roles and policies (CRM_TEST_ENGINE=postgresql)";
        ownerUri = testdb::ServerUri(serverDatabase);
        owner = Tdm::OpenServer(ownerUri, QStringLiteral("ImportOwner"));
        // Role names belong to the whole server: this test's own.
        const QString suffix = QStringLiteral("_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        for (const auto& [id, base] : {std::pair{me, "zhang"}, std::pair{other, "li"}}) {
            const QString login = QString::fromLatin1(base) + suffix;
            // The user's LogName is set to the login first, and SyncUserRole then makes his role
            // from that same login.
            OwnerSql("update hb_SysUser set LogName=? where ID=?", {login, id});
            server::SyncUserRole(owner, login, login, testdb::LoginPassword);
            logins[id] = login;
        }
    }
    void TearDown() override
    {
        if (testdb::OnServer() && owner.isValid()) {
            for (const QString& name : connections) {
                // database(name, false) fetches the connection without opening it, so it can be
                // closed and removed even if it was never used.
                QSqlDatabase::database(name, false).close();
                QSqlDatabase::removeDatabase(name);
            }
            dm().SetServer(ownerUri);
            for (const QString& login : logins)
                OwnerSql(QStringLiteral("drop owned by \"%1\"").arg(server::RoleName(login)));
            for (const QString& login : logins)
                OwnerSql(QStringLiteral("drop role if exists \"%1\"").arg(server::RoleName(login)));
            owner.close();
            owner = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("ImportOwner"));
        }
        ImportTest::TearDown();
    }

    // The program logged in as the user, with his own role and password.
    void SignInAs(int id)
    {
        // LoginAs runs first, against the owner's server, and SignIn then switches the program to
        // the user's own role and password.
        dm().SetServer(ownerUri);
        LoginAs(id);
        dm().SignIn(server::RoleName(logins.value(id)), testdb::LoginPassword);
    }
    // A second program of the user's, with a connection of its own.
    QSqlDatabase ConnectAs(int id)
    {
        const QString name = QStringLiteral("ImportAs%1").arg(id);
        // The name is recorded so TearDown can close and remove this connection.
        connections << name;
        return Tdm::OpenServer(ownerUri, name, server::RoleName(logins.value(id)), testdb::LoginPassword);
    }
    QSqlQuery OwnerSql(const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q(owner);
        // Without parameters the SQL runs at once; with parameters it is prepared and the values
        // are bound in order.
        bool ok = params.isEmpty() ? q.exec(sql) : q.prepare(sql);
        if (ok && !params.isEmpty()) {
            for (const QVariant& v : params)
                q.addBindValue(v);
            ok = q.exec();
        }
        // EXPECT rather than ASSERT: a failing statement is reported, and the query is still
        // returned to the caller.
        EXPECT_TRUE(ok) << q.lastError().text().toStdString() << " in " << sql.toStdString();
        return q;
    }
    QStringList OwnerValues(const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q = OwnerSql(sql, params);
        QStringList values;
        while (q.next())
            values << q.value(0).toString();
        return values;
    }
    QString UndoLast(bool asked = true)
    {
        // The undo's confirmation is answered yes in advance; pass false when no question is
        // expected, as when nothing is left to undo.
        if (asked)
            Answer({true});
        messages.clear();
        UndoImport(TImportTarget::Customers);
        return LastMessage();
    }

    QString ownerUri;
    QSqlDatabase owner;
    QHash<int, QString> logins;
    QStringList connections;
    // Shared by every test in the process, so each SetUp gets a new suffix.
    static inline int serial = 0;
};

TEST_F(ServerImportTest, SalespeopleImportAndTakeBackTheirOwnImportsUnderThePolicies)
{
    SignInAs(me);
    EXPECT_EQ(ImportFile(CustomerImport(), WriteCsv("zhang.csv", {"客户编号,客户名称,主联系人", "Z1,张的公司,甲", "Z2,张的另一家,"})),
              "导入2条，更新0条，跳过0条，错误0条");
    SignInAs(other);
    EXPECT_EQ(ImportFile(CustomerImport(), WriteCsv("li.csv", {"客户编号,客户名称,主联系人", "L1,李的公司,乙"})),
              "导入1条，更新0条，跳过0条，错误0条");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(OwnerValues("select count(distinct ID) from hb_ImportLog"), QStringList{"2"}) << "each import its own number";
    EXPECT_EQ(OwnerValues("select UserName from hb_ImportLog order by ID"), (QStringList{"张三", "李四"}));

    // A visit of someone else's on one of 张三's imported customers (a manager's, recorded with his
    // rights): the undo sees it although 张三 does not.
    OwnerSql("insert into hb_VisitInfo(CusID, CusName, UserID, Date1) select ID, Customer, 1, '2026-03-16' "
             "from hb_CustomerInfo where CusCode='Z2'");
    SignInAs(me);
    // The first customer is deleted, and the one with the visit is kept and named.
    EXPECT_EQ(UndoLast(), "已撤销导入“zhang.csv”（2026-03-15 10:20:30导入，新增2条）：删除1条，恢复0条；"
                          "1条在导入后已被修改或使用，予以保留：张的另一家。");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(OwnerValues("select CusCode from hb_CustomerInfo where CusCode in ('Z1','Z2','L1') order by CusCode"),
              (QStringList{"L1", "Z2"}));
    // The contact of the deleted customer goes with it, the kept customer had none, and the other
    // user's contact stays.
    EXPECT_EQ(OwnerValues("select PersonName from hb_CustomerPerson order by PersonName"), QStringList{"乙"});
    EXPECT_EQ(OwnerValues("select l.UserName from hb_ImportRow r join hb_ImportLog l on l.ID=r.ImportID group by l.UserName"),
              QStringList{"李四"}) << "the undone import's record of rows is gone, the other one's stays";
    EXPECT_EQ(UndoLast(false), "没有可以撤销的导入。");

    SignInAs(other);
    EXPECT_EQ(UndoLast(), "已撤销导入“li.csv”（2026-03-15 10:20:30导入，新增1条）：删除1条，恢复0条。");
    EXPECT_EQ(OwnerValues("select count(*) from hb_ImportRow"), QStringList{"0"});
}

TEST_F(ServerImportTest, TwoUsersImportingAtOnceGetDistinctNumbers)
{
    // 李四's import is being written in his program (its record stored, not yet committed) while
    // 张三 imports.
    QSqlDatabase li = ConnectAs(other);
    // The transaction stays open, so the other user's log row holds its ID but is not yet
    // committed while the import runs.
    ASSERT_TRUE(li.transaction());
    QSqlQuery open(li);
    ASSERT_TRUE(open.prepare("insert into hb_ImportLog(Target,FileName,UserID,UserName,ImportTime,Added,Updated,Skipped,Errors) "
                             "values('hb_CustomerInfo','li.csv',?,'李四','2026-03-15 10:20:00',1,0,0,0) returning ID"));
    open.addBindValue(other);
    ASSERT_TRUE(open.exec()) << open.lastError().text().toStdString();
    ASSERT_TRUE(open.next());
    const qlonglong liNumber = open.value(0).toLongLong();

    SignInAs(me);
    EXPECT_EQ(ImportFile(CustomerImport(), WriteCsv("zhang.csv", {"客户编号,客户名称", "Z1,张的公司"})), "导入1条，更新0条，跳过0条，错误0条");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // Committed only after the import, so both log rows exist and their IDs can be compared.
    ASSERT_TRUE(li.commit());
    const QStringList numbers = OwnerValues("select ID from hb_ImportLog order by ID");
    ASSERT_EQ(numbers.size(), 2);
    EXPECT_NE(numbers[0], numbers[1]);
    EXPECT_TRUE(numbers.contains(QString::number(liNumber)));
}
}
