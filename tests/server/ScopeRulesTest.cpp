// What a team member gets with psql and his own password: exactly what the program lets him do.
// Each case is a way around the program that a user of the server edition could try on his own
// connection, and each must be refused (or come to nothing) by the server itself.
#include "ServerFixture.h"
#include "TestSupport.h"

#include "data/DbError.h"
#include "data/ServerUnit.h"
#include "data/dmUnit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QThread>

namespace {

class ScopeRulesTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        if (!testdb::OnServer())
            return;
        suffix = QStringLiteral("_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        Sql("insert into hb_SysRole(ID,RoleName,FindRole,Vis) values(5,'经理','1',1)");
        Sql("insert into hb_SysPower(RoleName,MenuName) select '经理',MenuName from hb_SysPower where RoleName='业务员'");
        li = AddLogin("li", "李四", 1, 1);          // salesperson, 销售部, own rows
        wang = AddLogin("wang", "王经理", 5, 1);    // manager of 销售部
        zhao = AddLogin("zhao", "赵六", 1, 2);      // salesperson, 市场部
        lisCustomer = Key(Sql("insert into hb_CustomerInfo(CusCode,Customer,UserID,UserName,DeptID) values('LI-1','李的客户',?,'李四',1)", {li}));
        zhaosCustomer = Key(Sql("insert into hb_CustomerInfo(CusCode,Customer,UserID,UserName,DeptID) values('ZH-1','赵的客户',?,'赵六',2)", {zhao}));
        Sql("insert into hb_OrderInfo(OrderID,CusId,CusName,htMoney,yfMoney,TumoverDate,UserID,UserName,DeptID) "
            "values('LO-1',?,'李的客户',1000,200,current_date,?,'李四',1)",
            {lisCustomer, li});
        Sql("insert into hb_OrderInfo(OrderID,CusId,CusName,htMoney,yfMoney,TumoverDate,UserID,UserName,DeptID) "
            "values('ZO-1',?,'赵的客户',18800,300,current_date,?,'赵六',2)",
            {zhaosCustomer, zhao});
        zhaosPayment = Key(Sql("insert into hb_Due(DueNum,OrderID,CusID,CusName,Amount,DueDate,DueUser,IsDel,UserID,DeptID) "
                               "values('ZD-1','ZO-1',?,'赵的客户',300,current_date,'赵六',0,?,2)",
                               {zhaosCustomer, zhao}));
    }
    void TearDown() override
    {
        for (const QString& name : connections) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        TCrmTest::TearDown();
    }

    static int Key(TSqlResult q) { return q.lastInsertId().toInt(); }
    QString Login(const char* base) const { return QString::fromUtf8(base) + suffix; }
    // A user with a login role of his own, made as the user editor makes it.
    int AddLogin(const char* base, const QString& name, int role, int dept)
    {
        const int id = AddUser(Login(base), name, "x", role, dept);
        server::SyncUserRole(Fixture(), Login(base), Login(base), testdb::LoginPassword);
        return id;
    }
    // A connection of the user's own, as psql on his machine makes it.
    QSqlDatabase Connect(const char* base, const QString& database = {})
    {
        const QString name = QStringLiteral("As_%1_%2").arg(QString::fromUtf8(base)).arg(connections.size());
        connections << name;
        return Tdm::OpenServer(testdb::UserUri(database.isEmpty() ? serverDatabase : database), name, Login(base),
                               testdb::LoginPassword);
    }
    static TOutcome Run(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q(db);
        TOutcome outcome;
        if (params.isEmpty()) {
            outcome.ok = q.exec(sql);
        } else {
            outcome.ok = q.prepare(sql);
            for (const QVariant& v : params)
                q.addBindValue(v);
            outcome.ok = outcome.ok && q.exec();
        }
        if (!outcome.ok) {
            outcome.error = q.lastError().text();
            outcome.code = q.lastError().nativeErrorCode();
            return outcome;
        }
        outcome.changed = q.numRowsAffected();
        while (q.isSelect() && q.next())
            outcome.rows << q.value(0).toString();
        return outcome;
    }
    double Paid(const QString& order) { return Value("select yfMoney from hb_OrderInfo where OrderID=?", {order}).toDouble(); }
    // crm_add_payment as the program calls it, for order with amount, confirmed or not.
    static TOutcome Pay(const QSqlDatabase& db, const QString& number, const QString& order, int customer, double amount,
                        bool confirmed = false)
    {
        return Run(db,
                   "select crm_add_payment(?,?,?,'','现金',?,'','',current_date,0,'',0,'',current_date,?)",
                   {number, order, customer, amount, confirmed});
    }

    QString suffix;
    QStringList connections;
    int li = 0, wang = 0, zhao = 0;
    int lisCustomer = 0, zhaosCustomer = 0, zhaosPayment = 0;
    static inline int serial = 0;
};
}

TEST_F(ScopeRulesTest, PaymentsAndReversalsStayWithinTheScopeAndTheOpenAmount)
{
    REQUIRE_SERVER();
    QSqlDatabase db = Connect("li");
    // Another's order: neither raised nor lowered, by any sum.
    for (const double amount : {5000.0, -5000.0}) {
        const TOutcome paid = Pay(db, "X-1", "ZO-1", zhaosCustomer, amount, true);
        EXPECT_FALSE(paid.ok) << amount;
    }
    EXPECT_EQ(Paid("ZO-1"), 300.0);
    const TOutcome other = Pay(db, "X-2", "ZO-1", lisCustomer, 10);
    EXPECT_FALSE(other.ok);
    EXPECT_EQ(other.code, "42501") << other.error.toStdString();
    // A payment row written directly, for any order.
    EXPECT_FALSE(Run(db, "insert into hb_Due(DueNum,OrderID,Amount,IsDel,UserID,DeptID) values('X-3','LO-1',100,0,?,1)", {li}).ok);
    EXPECT_FALSE(Run(db, "update hb_Due set Amount=1").ok);
    // His own order: positive amounts up to what is open, more only when confirmed.
    EXPECT_FALSE(Pay(db, "X-4", "LO-1", lisCustomer, -100, true).ok);
    EXPECT_FALSE(Pay(db, "X-5", "LO-1", lisCustomer, 0).ok);
    EXPECT_FALSE(Pay(db, "X-6", "LO-1", lisCustomer, 800.01).ok) << "800 are open";
    EXPECT_EQ(Paid("LO-1"), 200.0);
    EXPECT_TRUE(Pay(db, "X-7", "LO-1", lisCustomer, 800).ok);
    EXPECT_FALSE(Pay(db, "X-8", "LO-1", lisCustomer, 1).ok) << "nothing is open any more";
    const TOutcome confirmed = Pay(db, "X-9", "LO-1", lisCustomer, 1, true);
    EXPECT_TRUE(confirmed.ok) << confirmed.error.toStdString();
    EXPECT_EQ(Paid("LO-1"), 1001.0);
    // Reversal of another's payment.
    const TOutcome reversal = Run(db, "select crm_reverse_payment(?,0,'',0,'',current_date)", {zhaosPayment});
    EXPECT_FALSE(reversal.ok);
    EXPECT_EQ(Value("select IsDel from hb_Due where id=?", {zhaosPayment}).toInt(), 0);
    EXPECT_EQ(Paid("ZO-1"), 300.0);
    // His own payment is reversed once.
    const int own = Value("select id from hb_Due where DueNum='X-7'").toInt();
    EXPECT_EQ(Run(db, "select crm_reverse_payment(?,0,'',0,'',current_date)", {own}).rows, QStringList{"true"});
    EXPECT_EQ(Paid("LO-1"), 201.0);
}

// Two users paying the same order at once: the second waits for the first and sees its payment.
TEST_F(ScopeRulesTest, TwoPaymentsAtOnceEachSeeTheOther)
{
    REQUIRE_SERVER();
    QSqlDatabase first = Connect("li");
    ASSERT_TRUE(Run(first, "begin").ok);
    ASSERT_TRUE(Pay(first, "P-1", "LO-1", lisCustomer, 800).ok);
    // The manager of the department pays the same order from a connection of his own (on a
    // thread of its own, which owns it), while the first payment is not committed yet.
    TOutcome again;
    const QString uri = testdb::UserUri(serverDatabase), role = Login("wang");
    const int customer = lisCustomer;
    QThread* manager = QThread::create([&] {
        {
            QSqlDatabase second = Tdm::OpenServer(uri, QStringLiteral("Manager"), role, testdb::LoginPassword);
            again = Pay(second, "P-2", "LO-1", customer, 800);
            second.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("Manager"));
    });
    manager->start();
    QThread::msleep(500);
    EXPECT_TRUE(Run(first, "commit").ok);
    manager->wait();
    delete manager;
    EXPECT_FALSE(again.ok) << "the open amount read after the first payment's commit is 0";
    EXPECT_EQ(Paid("LO-1"), 1000.0);
}

TEST_F(ScopeRulesTest, ContactsVisitsAndOrdersOnlyForCustomersWithinTheScope)
{
    REQUIRE_SERVER();
    QSqlDatabase db = Connect("li");
    EXPECT_FALSE(Run(db, "insert into hb_CustomerPerson(CusID,PersonName,UserID,DeptID) values(?,'某人',?,1)", {zhaosCustomer, li}).ok);
    EXPECT_FALSE(Run(db, "insert into hb_VisitInfo(CusID,VisCode,VisState,VisDate,UserID,DeptID) values(?,'V','成交',current_date,?,1)",
                     {zhaosCustomer, li})
                     .ok);
    EXPECT_FALSE(Run(db, "insert into hb_OrderInfo(OrderID,CusId,htMoney,UserID,DeptID) values('LX',?,5,?,1)", {zhaosCustomer, li}).ok);
    // Moving his own contact over to another's customer is refused as well.
    ASSERT_TRUE(Run(db, "insert into hb_CustomerPerson(CusID,PersonName,UserID,DeptID) values(?,'自己的',?,1)", {lisCustomer, li}).ok);
    EXPECT_FALSE(Run(db, "update hb_CustomerPerson set CusID=? where PersonName='自己的'", {zhaosCustomer}).ok);
    // A visit's stamp on another's customer does nothing; a hold on him is refused.
    Run(db, "select crm_stamp_visit('成交', current_date, ?)", {zhaosCustomer});
    EXPECT_TRUE(Value("select VisState from hb_CustomerInfo where ID=?", {zhaosCustomer}).toString().isEmpty());
    const TOutcome hold = Run(db, "select crm_hold_customer(?)", {zhaosCustomer});
    EXPECT_FALSE(hold.ok);
    EXPECT_EQ(hold.code, "42501");
    // The pickers' views offer his own customers and orders only.
    EXPECT_EQ(Run(db, "select Customer from crm_customer_pick").rows, QStringList{"李的客户"});
    EXPECT_EQ(Run(db, "select OrderID from crm_order_pick").rows, QStringList{"LO-1"});
    EXPECT_EQ(Value("select count(*) from hb_CustomerPerson where CusID=?", {zhaosCustomer}).toInt(), 0);
    EXPECT_EQ(Value("select count(*) from hb_OrderInfo where OrderID='LX'").toInt(), 0);
}

TEST_F(ScopeRulesTest, RowsCarryTheirOwnersDepartmentAndHandOversStayWithinTheScope)
{
    REQUIRE_SERVER();
    const int wangs = Key(Sql("insert into hb_CustomerInfo(CusCode,Customer,UserID,UserName,DeptID) values('W-1','部门客户',?,'王经理',1)", {wang}));
    QSqlDatabase manager = Connect("wang");
    // To a salesperson of another department: refused with or without the department.
    EXPECT_FALSE(Run(manager, "update hb_CustomerInfo set UserID=? where ID=?", {zhao, wangs}).ok);
    EXPECT_FALSE(Run(manager, "update hb_CustomerInfo set UserID=?,DeptID=2 where ID=?", {zhao, wangs}).ok);
    EXPECT_EQ(Value("select UserID from hb_CustomerInfo where ID=?", {wangs}).toInt(), wang);
    // To his own salesperson: the row goes with its department.
    EXPECT_EQ(Run(manager, "update hb_CustomerInfo set UserID=? where ID=?", {li, wangs}).changed, 1);
    EXPECT_EQ(Value("select DeptID from hb_CustomerInfo where ID=?", {wangs}).toInt(), 1);
    // A salesperson's rows carry his department whatever he gives, and go to nobody else.
    QSqlDatabase sales = Connect("li");
    ASSERT_TRUE(Run(sales, "insert into hb_CustomerInfo(CusCode,Customer,UserID,DeptID) values('L-9','别的部门',?,2)", {li}).ok);
    EXPECT_EQ(Value("select DeptID from hb_CustomerInfo where CusCode='L-9'").toInt(), 1);
    EXPECT_FALSE(Run(sales, "update hb_CustomerInfo set UserID=? where CusCode='L-9'", {wang}).ok);
    EXPECT_FALSE(Run(sales, "insert into hb_DayWork(UserID,DeptID) values(?,1)", {zhao}).ok);
}

// A customer handed over leaves his former owner's orders with him: he still changes them and
// stores their search keys, but gives no row to a customer he no longer sees. Documents are added
// only where the adder sees the customer, or on his own order or visit.
TEST_F(ScopeRulesTest, RowsWrittenBeforeAHandOverStayTheWritersAndDocumentsFollowTheScope)
{
    REQUIRE_SERVER();
    const int lisOrder = Value("select ID from hb_OrderInfo where OrderID='LO-1'").toInt();
    Sql("update hb_CustomerInfo set UserID=?,DeptID=2 where ID=?", {zhao, lisCustomer});
    QSqlDatabase db = Connect("li");
    EXPECT_EQ(Run(db, "update hb_OrderInfo set OrderState='已发货' where ID=?", {lisOrder}).changed, 1);
    EXPECT_EQ(Run(db, "update hb_OrderInfo set SearchName='lo',SortName='lo' where ID=?", {lisOrder}).changed, 1);
    const int other = Key(Sql("insert into hb_CustomerInfo(CusCode,Customer,UserID,DeptID) values('ZH-2','赵的另一个',?,2)", {zhao}));
    EXPECT_FALSE(Run(db, "update hb_OrderInfo set CusId=? where ID=?", {other, lisOrder}).ok);

    const QString add = "insert into hb_Attachment(CusID,OrderKey,FileName,FileSize,Data,UserID,DeptID) values(?,?,'a.txt',1,'x',?,?)";
    const TOutcome foreign = Run(db, add, {zhaosCustomer, QVariant(QMetaType(QMetaType::LongLong)), li, 1});
    EXPECT_FALSE(foreign.ok);
    EXPECT_EQ(foreign.code, "42501");
    const int zhaosOrder = Value("select ID from hb_OrderInfo where OrderID='ZO-1'").toInt();
    EXPECT_FALSE(Run(db, add, {zhaosCustomer, zhaosOrder, li, 1}).ok) << "another's order";
    ASSERT_TRUE(Run(db, add, {lisCustomer, lisOrder, li, 2}).ok) << "his own order of the customer handed over";
    EXPECT_EQ(Value("select DeptID from hb_Attachment where OrderKey=?", {lisOrder}).toInt(), 1) << "the adder's department";
    EXPECT_EQ(Value("select count(*) from hb_Attachment where CusID=?", {zhaosCustomer}).toInt(), 0);
}

TEST_F(ScopeRulesTest, OneLoginCannotTakeEveryConnectionNorHoldLocksUnbounded)
{
    REQUIRE_SERVER();
    // Four sessions per login: the fifth is refused, other users and the owner still connect.
    for (int i = 0; i < 4; ++i)
        ASSERT_NO_THROW(Connect("li"));
    EXPECT_THROW(Connect("li"), DbError);
    EXPECT_NO_THROW(Connect("zhao"));
    {
        QSqlDatabase owner = Tdm::OpenServer(testdb::ServerUri(serverDatabase), QStringLiteral("FreshOwner"));
        EXPECT_TRUE(owner.isOpen());
        owner.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("FreshOwner"));
    for (const QString& name : connections)
        QSqlDatabase::database(name, false).close();
    // The server ends the closed sessions a moment later.
    for (int i = 0; i < 50 && Value("select count(*) from pg_stat_activity where usename=?", {Login("li")}).toInt() > 0; ++i)
        QThread::msleep(50);

    // His sessions end a statement, a wait for a lock and an idle open transaction by themselves.
    QSqlDatabase db = Connect("li");
    EXPECT_EQ(Run(db, "show statement_timeout").rows, QStringList{"30s"});
    EXPECT_EQ(Run(db, "show lock_timeout").rows, QStringList{"10s"});
    EXPECT_EQ(Run(db, "show idle_in_transaction_session_timeout").rows, QStringList{"30s"});
    // No lock on the payments, which he writes only through the owner's functions.
    ASSERT_TRUE(Run(db, "begin").ok);
    EXPECT_FALSE(Run(db, "lock table hb_due in access exclusive mode").ok);
    Run(db, "rollback");
    // A hold on every customer takes those of his scope only.
    const TOutcome all = Run(db, "select count(*) from generate_series(1, ?) i where crm_hold_customer(i)", {zhaosCustomer + 10});
    EXPECT_FALSE(all.ok) << "zhao's customer is no hold of his";

    // An open transaction left idle ends by itself (here after 1 s instead of 30 s).
    Sql(QStringLiteral("alter role %1 in database %2 set idle_in_transaction_session_timeout='1s'").arg(Login("li"), serverDatabase));
    QSqlDatabase idle = Connect("li");
    ASSERT_TRUE(Run(idle, "begin").ok);
    ASSERT_TRUE(Run(idle, "lock table hb_customerinfo in access exclusive mode").ok);
    QThread::msleep(1500);
    Sql("set lock_timeout = '2s'");
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(Value("select count(*) from hb_CustomerInfo where ID=?", {lisCustomer}).toInt(), 1);
    EXPECT_LT(waited.elapsed(), 1000) << "the lock went with the session";
    Sql("reset lock_timeout");
}

TEST_F(ScopeRulesTest, ALeaverIsLoggedOutAndNoOtherDatabaseLetsHimBackIn)
{
    REQUIRE_SERVER();
    QSqlDatabase open = Connect("zhao");
    ASSERT_TRUE(Run(open, "select 1").ok);
    // The administrator sets him to 离职 (as the user editor saves it).
    Sql("update hb_SysUser set State='离职' where ID=?", {zhao});
    server::SyncUserRole(Fixture(), Login("zhao"), Login("zhao"), QString());
    EXPECT_FALSE(Run(open, "select count(*) from crm_due_list").ok) << "his open session has ended";
    EXPECT_THROW(Connect("zhao"), DbError);

    // A second database of the program on the server, where he still works, brings his role back
    // to LOGIN: the first database stays closed to him.
    const QString second = testdb::CreateDatabase();
    {
        QSqlDatabase other = Tdm::OpenServer(testdb::ServerUri(second), QStringLiteral("SecondOwner"));
        QSqlQuery q(other);
        EXPECT_TRUE(q.exec("select crm_database_rights()")) << q.lastError().text().toStdString();
        EXPECT_TRUE(q.exec(QStringLiteral("insert into hb_SysUser(LogName,UseName,Pwd,RoleID,RoleName,DeptID,State) "
                                          "values('%1','赵六','',1,'业务员',2,'在职')")
                               .arg(Login("zhao"))))
            << q.lastError().text().toStdString();
        server::SyncUserRole(other, Login("zhao"), Login("zhao"), testdb::LoginPassword);
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("SecondOwner"));
    EXPECT_NO_THROW(Connect("zhao", second)) << "he works in the second database";
    try {
        Connect("zhao");
        ADD_FAILURE() << "the leaver logged in to the first database again";
    } catch (const DbError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("CONNECT")) << e.what();
    }
    for (const QString& name : connections)
        QSqlDatabase::database(name, false).close();
    testdb::DropDatabase(second);
}
