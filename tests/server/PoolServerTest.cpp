// The customer pool on the server, as a salesperson with psql and his own password meets it: he
// reads the pool, takes from it only through the owner's function, which holds the limit and
// records the claim, and cannot take another's customer or write the record himself.
#include "ServerFixture.h"
#include "TestSupport.h"

#include "data/ServerUnit.h"
#include "data/dmUnit.h"

#include <QCoreApplication>
#include <QSqlError>

namespace {

// Each test gets two server logins, li in department 1 and zhao in department 2, both in role 1,
// plus a customer of zhao's and two pool customers with no owner, under a pool setting of zero
// return days and at most one owned customer.
class PoolServerTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        // Off the server nothing is built and the ids stay 0; each test begins with
        // REQUIRE_SERVER.
        if (!testdb::OnServer())
            return;
        // With process id 4321 on the third SetUp this gives _4321_3, so li becomes li_4321_3 and
        // the logins of one run or test stay apart from another's.
        suffix = QStringLiteral("_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        li = AddLogin("li", "李四", 1, 1);     // 业务员: his own rows
        zhao = AddLogin("zhao", "赵六", 1, 2);
        zhaosCustomer = Key(Sql("insert into hb_CustomerInfo(CusCode,Customer,UserID,UserName,DeptID,Date1) values('ZH-1','赵的客户',?,'赵六',2,'2025-06-01')", {zhao}));
        pool1 = Key(Sql("insert into hb_CustomerInfo(CusCode,Customer,Date1) values('P-1','公海一','2026-01-01')"));
        pool2 = Key(Sql("insert into hb_CustomerInfo(CusCode,Customer,Date1) values('P-2','公海二','2026-01-02')"));
        // MaxOwned of 1 is the limit the first test meets once li holds pool1.
        Sql("insert into hb_PoolSetting(ID,ReturnDays,MaxOwned) values(1,0,1)");
    }
    void TearDown() override
    {
        // database(name, false) fetches the connection without opening it, so it can be closed
        // before its name is removed.
        for (const QString& name : connections) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        TCrmTest::TearDown();
    }
    static int Key(TSqlResult q) { return q.lastInsertId().toInt(); }
    QString Login(const char* base) const { return QString::fromUtf8(base) + suffix; }
    int AddLogin(const char* base, const QString& name, int role, int dept)
    {
        // The row keeps the program password x; the server role gets testdb::LoginPassword, which
        // Connect then uses.
        const int id = AddUser(Login(base), name, "x", role, dept);
        server::SyncUserRole(Fixture(), Login(base), Login(base), testdb::LoginPassword);
        return id;
    }
    QSqlDatabase Connect(const char* base)
    {
        // The count of connections so far makes each name unique, so li's first is Pool_li_0 even
        // if the same login connects twice.
        const QString name = QStringLiteral("Pool_%1_%2").arg(QString::fromUtf8(base)).arg(connections.size());
        connections << name;
        return Tdm::OpenServer(testdb::UserUri(serverDatabase), name, Login(base), testdb::LoginPassword);
    }
    static TOutcome Run(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q(db);
        TOutcome outcome;
        // A failed prepare leaves ok false and the && skips exec; on any failure only the error
        // text is kept.
        outcome.ok = q.prepare(sql);
        for (const QVariant& v : params)
            q.addBindValue(v);
        outcome.ok = outcome.ok && q.exec();
        if (!outcome.ok) {
            outcome.error = q.lastError().text();
            return outcome;
        }
        outcome.changed = q.numRowsAffected();
        // For a select, the first column of every row is collected as text, which is how the pool
        // functions' results are read.
        while (q.isSelect() && q.next())
            outcome.rows << q.value(0).toString();
        return outcome;
    }
    // A null value means the customer is in the pool.
    QVariant OwnerOf(int customer) { return Value("select UserID from hb_CustomerInfo where ID=?", {customer}); }

    QString suffix;
    QStringList connections;
    int li = 0, zhao = 0, zhaosCustomer = 0, pool1 = 0, pool2 = 0;
    static inline int serial = 0;
};
}

TEST_F(PoolServerTest, ASalespersonReadsThePoolButTakesFromItOnlyThroughTheFunction)
{
    REQUIRE_SERVER();
    QSqlDatabase db = Connect("li");
    // As li, the select returns only the two pool customers: he owns none himself and zhao's row
    // is hidden.
    EXPECT_EQ(Run(db, "select Customer from hb_CustomerInfo order by ID").rows, (QStringList{"公海一", "公海二"}))
        << "the pool beside his own rows, not 赵六's";
    // Written directly, a pool customer or another's stays where it is.
    for (const int customer : {pool1, zhaosCustomer}) {
        const TOutcome taken = Run(db, "update hb_CustomerInfo set UserID=?,UserName='李四',DeptID=1 where ID=?", {li, customer});
        // The update may be refused or match no row; either way nothing may change hands.
        EXPECT_TRUE(!taken.ok || taken.changed == 0) << customer;
    }
    EXPECT_TRUE(OwnerOf(pool1).isNull());
    EXPECT_EQ(OwnerOf(zhaosCustomer).toInt(), zhao);
    // Nor does he write the record.
    EXPECT_FALSE(Run(db, "insert into hb_PoolLog(CusID,Action,LogTime) values(?,'领取',now())", {pool1}).ok);

    // The function claims for him, whoever he names, and holds the limit of one.
    EXPECT_EQ(Run(db, "select crm_pool_claim(?, ?, now()::timestamp(0))", {pool1, zhao}).rows, QStringList{"ok"});
    // Though zhao was named, pool1 went to li, the caller.
    EXPECT_EQ(OwnerOf(pool1).toInt(), li);
    // With pool1 already his and MaxOwned 1, the second claim is refused and pool2 stays
    // ownerless.
    EXPECT_EQ(Run(db, "select crm_pool_claim(?, ?, now()::timestamp(0))", {pool2, li}).rows, QStringList{"limit:1:1"});
    EXPECT_TRUE(OwnerOf(pool2).isNull());
    EXPECT_EQ(Run(db, "select crm_pool_claim(?, ?, now()::timestamp(0))", {zhaosCustomer, li}).rows, QStringList{"taken"});
    EXPECT_EQ(OwnerOf(zhaosCustomer).toInt(), zhao);
    // Only the successful claim left a record, written by the function with li's id.
    EXPECT_EQ(Values("select Action || ':' || UserID from hb_PoolLog"), QStringList{QString("领取:%1").arg(li)});
    // He releases his own customer, not another's; nor does he hand anyone's to the pool.
    EXPECT_EQ(Run(db, "select crm_pool_release(?, ?, '试', now()::timestamp(0))", {zhaosCustomer, zhao}).rows, QStringList{"false"});
    // Handing over is refused as an error, not with a false result.
    EXPECT_FALSE(Run(db, "select crm_pool_hand_over(?, 0, ?, '试', now()::timestamp(0))", {zhao, li}).ok);
    EXPECT_EQ(OwnerOf(zhaosCustomer).toInt(), zhao);
    // Naming zhao did not let li release zhao's customer, yet pool1, li's own, is released back to
    // the pool.
    EXPECT_EQ(Run(db, "select crm_pool_release(?, ?, '试', now()::timestamp(0))", {pool1, zhao}).rows, QStringList{"true"});
    EXPECT_TRUE(OwnerOf(pool1).isNull());
    // The rules are not his to change.
    const TOutcome rules = Run(db, "update hb_PoolSetting set MaxOwned=0");
    EXPECT_TRUE(!rules.ok || rules.changed == 0);
    EXPECT_EQ(Value("select MaxOwned from hb_PoolSetting").toInt(), 1);
}

TEST_F(PoolServerTest, TheDaysReturnRunsOnceWhicheverProgramStartsFirst)
{
    REQUIRE_SERVER();
    // A return period of 30 days.
    Sql("update hb_PoolSetting set ReturnDays=30, MaxOwned=0");
    const int old = Key(Sql("insert into hb_CustomerInfo(CusCode,Customer,UserID,UserName,DeptID,Date1) values('Z-2','老客户',?,'赵六',2,'2025-01-01')",
                            {zhao}));
    QSqlDatabase first = Connect("li");
    QSqlDatabase second = Connect("zhao");
    // On 2026-03-15 the first program returns both of zhao's customers, dated 2025-01-01 and
    // 2025-06-01, so the count is 2.
    EXPECT_EQ(Run(first, "select crm_pool_return('2026-03-15'::date, true, 0, now()::timestamp(0))").rows, QStringList{"2"});
    EXPECT_TRUE(OwnerOf(old).isNull());
    EXPECT_TRUE(OwnerOf(zhaosCustomer).isNull()) << "added long ago, never visited";
    Sql("update hb_CustomerInfo set UserID=?, UserName='赵六', DeptID=2 where ID=?", {zhao, old});
    // The second program on the same date gets -1 and leaves the reassigned customer with zhao, as
    // the return already ran that day.
    EXPECT_EQ(Run(second, "select crm_pool_return('2026-03-15'::date, true, 0, now()::timestamp(0))").rows, QStringList{"-1"});
    EXPECT_EQ(OwnerOf(old).toInt(), zhao);
    // A new date runs the return again and takes back the one customer given to zhao.
    EXPECT_EQ(Run(second, "select crm_pool_return('2026-03-16'::date, true, 0, now()::timestamp(0))").rows, QStringList{"1"});
    // Each return is logged under the login of the connection that ran it.
    EXPECT_EQ(Values("select UserName from hb_PoolLog where CusID=? order by ID", {old}), (QStringList{"李四", "赵六"}))
        << "recorded as done by the program that ran it";
}
