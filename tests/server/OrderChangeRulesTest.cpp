// Changing a stored order with psql and one's own password: the same rules as in the program. The
// state within the scope at any time, a paid order's lines and total only for a role with 订单管理,
// a total below the paid amount only when confirmed, the paid amount only through payments.
#include "ServerFixture.h"
#include "TestSupport.h"

#include "data/Schema.h"
#include "data/ServerUnit.h"
#include "data/dmUnit.h"

#include <QCoreApplication>
#include <QSqlError>

#include <map>

namespace {

class OrderChangeRulesTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        if (!testdb::OnServer())
            return;
        suffix = QStringLiteral("_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        // A role that may enter orders but not manage them.
        Sql("insert into hb_SysRole(ID,RoleName,FindRole,Vis) values(6,'录单员','2',1)");
        Sql("insert into hb_SysPower(RoleName,MenuName) values('录单员','N12'),('录单员','OrderMenu')");
        li = AddLogin("li", "李四", 1, 1);       // salesperson (订单管理 granted), own rows
        lu = AddLogin("lu", "陆七", 6, 1);       // clerk, own rows
        zhao = AddLogin("zhao", "赵六", 1, 2);   // another salesperson
        customer = Sql("insert into hb_CustomerInfo(CusCode,Customer,UserID,UserName,DeptID) values('C-1','华信',?,'李四',1)", {li})
                       .lastInsertId()
                       .toInt();
        const int luCustomer =
            Sql("insert into hb_CustomerInfo(CusCode,Customer,UserID,UserName,DeptID) values('C-2','东方',?,'陆七',1)", {lu})
                .lastInsertId()
                .toInt();
        const int zhaoCustomer =
            Sql("insert into hb_CustomerInfo(CusCode,Customer,UserID,UserName,DeptID) values('C-3','南方',?,'赵六',2)", {zhao})
                .lastInsertId()
                .toInt();
        AddOrder("LO-PAID", customer, li, 1000, 200);
        AddOrder("LO-OPEN", customer, li, 1000, 0);
        AddOrder("CO-PAID", luCustomer, lu, 1000, 200);
        AddOrder("CO-OPEN", luCustomer, lu, 1000, 0);
        AddOrder("ZO-OPEN", zhaoCustomer, zhao, 1000, 0);
    }
    void TearDown() override
    {
        for (const QString& name : connections) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        TCrmTest::TearDown();
    }

    QString Login(const char* base) const { return QString::fromUtf8(base) + suffix; }
    int AddLogin(const char* base, const QString& name, int role, int dept)
    {
        const int id = AddUser(Login(base), name, "x", role, dept);
        server::SyncUserRole(Fixture(), Login(base), Login(base), testdb::LoginPassword);
        return id;
    }
    // An order of one line (10 x 100) of owner, stored by the owner.
    void AddOrder(const QString& number, int cusId, int owner, double total, double paid)
    {
        Sql("insert into hb_OrderInfo(OrderID,CusId,CusName,OrderState,htMoney,yfMoney,TumoverDate,UserID,UserName,DeptID) "
            "values(?,?,'客户','未发货',?,?,current_date,?,'',(select DeptID from hb_SysUser where ID=?))",
            {number, cusId, total, paid, owner, owner});
        Sql("insert into hb_OrderDetail(OrderID,ProductName,Price,Qty,SumMoney) values(?,'扫描仪',100,10,1000)", {number});
    }
    QSqlDatabase Connect(const char* base)
    {
        const QString name = QStringLiteral("OrderAs_%1_%2").arg(QString::fromUtf8(base)).arg(connections.size());
        connections << name;
        return Tdm::OpenServer(testdb::UserUri(serverDatabase), name, Login(base), testdb::LoginPassword);
    }
    static TOutcome Run(const QSqlDatabase& db, const QString& sql)
    {
        QSqlQuery q(db);
        TOutcome outcome;
        outcome.ok = q.exec(sql);
        if (!outcome.ok) {
            outcome.error = q.lastError().text();
            outcome.code = q.lastError().nativeErrorCode();
            return outcome;
        }
        outcome.changed = q.numRowsAffected();
        return outcome;
    }
    QString Of(const QString& sql) { return Value(sql).toString(); }

    QString suffix;
    QStringList connections;
    int li = 0, lu = 0, zhao = 0, customer = 0;
    static inline int serial = 0;
};
}

// Each statement as the user with psql: stored (and how many rows), or refused with its code.
TEST_F(OrderChangeRulesTest, StatementsOfEachRoleOnPaidAndUnpaidOrders)
{
    REQUIRE_SERVER();
    struct Case {
        const char* who;
        const char* sql;
        int changed;        // rows changed when stored
        const char* code;   // the refusal's code, empty when stored
    };
    const Case cases[] = {
        // The state and choices, paid or not, within the scope.
        {"lu", "update hb_OrderInfo set OrderState='已发货',PayType='转账' where OrderID='CO-PAID'", 1, ""},
        {"li", "update hb_OrderInfo set OrderState='已发货' where OrderID='LO-PAID'", 1, ""},
        // Beyond the scope: nothing, not even the lines.
        {"li", "update hb_OrderInfo set OrderState='已取消' where OrderID='ZO-OPEN'", 0, ""},
        {"li", "update hb_OrderDetail set Qty=1 where OrderID='ZO-OPEN'", 0, ""},
        // An unpaid order's lines and total: any role.
        {"lu", "update hb_OrderDetail set Qty=5,SumMoney=500 where OrderID='CO-OPEN'", 1, ""},
        {"lu", "update hb_OrderInfo set htMoney=500 where OrderID='CO-OPEN'", 1, ""},
        // A paid order's lines and total: only with 订单管理.
        {"lu", "update hb_OrderDetail set Qty=5 where OrderID='CO-PAID'", 0, "42501"},
        {"lu", "delete from hb_OrderDetail where OrderID='CO-PAID'", 0, "42501"},
        {"lu", "insert into hb_OrderDetail(OrderID,ProductName,Price,Qty,SumMoney) values('CO-PAID','纸',1,1,1)", 0, "42501"},
        {"lu", "update hb_OrderInfo set htMoney=2000 where OrderID='CO-PAID'", 0, "42501"},
        {"li", "update hb_OrderDetail set Qty=5,SumMoney=500 where OrderID='LO-PAID'", 1, ""},
        {"li", "update hb_OrderInfo set htMoney=500 where OrderID='LO-PAID'", 1, ""},
        // Below what was paid: not without the confirmation.
        {"li", "update hb_OrderInfo set htMoney=150 where OrderID='LO-PAID'", 0, "22023"},
        // What was paid moves with payments only.
        {"li", "update hb_OrderInfo set yfMoney=0 where OrderID='LO-PAID'", 0, "42501"},
        {"lu", "update hb_OrderInfo set yfMoney=1000 where OrderID='CO-OPEN'", 0, "42501"},
        {"li", "insert into hb_OrderInfo(OrderID,CusId,CusName,htMoney,yfMoney,UserID,DeptID) values('LO-NEW',"
               "(select CusId from hb_OrderInfo where OrderID='LO-OPEN'),'华信',100,100,(select UserID from hb_OrderInfo where OrderID='LO-OPEN'),1)",
         0, "42501"},
    };
    // One connection per user (a login holds only a few at once).
    std::map<std::string, QSqlDatabase> users;
    for (const char* who : {"li", "lu"})
        users[who] = Connect(who);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.who) + ": " + c.sql);
        const QSqlDatabase& db = users.at(c.who);
        const TOutcome outcome = Run(db, QString::fromUtf8(c.sql));
        if (*c.code) {
            EXPECT_FALSE(outcome.ok);
            EXPECT_EQ(outcome.code, QString::fromLatin1(c.code)) << outcome.error.toStdString();
            // Refused by the rules of orders, not by the scope's policy.
            EXPECT_FALSE(outcome.error.contains("row-level security")) << outcome.error.toStdString();
        } else {
            EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
            EXPECT_EQ(outcome.changed, c.changed);
        }
    }
    EXPECT_EQ(Of("select OrderState from hb_OrderInfo where OrderID='ZO-OPEN'"), "未发货");
    EXPECT_EQ(Of("select Qty from hb_OrderDetail where OrderID='CO-PAID'"), "10");
    EXPECT_EQ(Of("select htMoney from hb_OrderInfo where OrderID='LO-PAID'"), "500");
    EXPECT_EQ(Of("select yfMoney from hb_OrderInfo where OrderID='LO-PAID'"), "200");
}

// Confirmed in the same transaction, a total below the paid amount is stored; payments and their
// reversals still move what was paid.
TEST_F(OrderChangeRulesTest, AConfirmedLowerTotalIsStoredAndPaymentsStillMoveThePaidAmount)
{
    REQUIRE_SERVER();
    QSqlDatabase db = Connect("li");
    ASSERT_TRUE(Run(db, "begin").ok);
    ASSERT_TRUE(Run(db, "select set_config('crm.total_below_paid','confirmed',true)").ok);
    const TOutcome lowered = Run(db, "update hb_OrderInfo set htMoney=150 where OrderID='LO-PAID'");
    EXPECT_TRUE(lowered.ok) << lowered.error.toStdString();
    ASSERT_TRUE(Run(db, "commit").ok);
    EXPECT_EQ(Of("select htMoney from hb_OrderInfo where OrderID='LO-PAID'"), "150");
    // The confirmation ended with its transaction.
    EXPECT_EQ(Run(db, "update hb_OrderInfo set htMoney=100 where OrderID='LO-PAID'").code, "22023");

    QSqlQuery pay(db);
    ASSERT_TRUE(pay.prepare("select crm_add_payment('D-1','LO-OPEN',?,'华信','现金',300,'','',current_date,0,'',0,'',current_date,false)"));
    pay.addBindValue(customer);
    ASSERT_TRUE(pay.exec()) << pay.lastError().text().toStdString();
    EXPECT_EQ(Of("select yfMoney from hb_OrderInfo where OrderID='LO-OPEN'"), "300");
    const QString payment = Of("select id from hb_Due where DueNum='D-1'");
    ASSERT_TRUE(Run(db, QStringLiteral("select crm_reverse_payment(%1,0,'',0,'',current_date)").arg(payment)).ok);
    EXPECT_EQ(Of("select yfMoney from hb_OrderInfo where OrderID='LO-OPEN'"), "0");
}

// A server of the version before brings the rules in by its upgrade step, as a new one has them.
TEST_F(OrderChangeRulesTest, TheUpgradeBringsTheRulesAsANewServerHasThem)
{
    REQUIRE_SERVER();
    const QString shape =
        "select string_agg(x, ' | ' order by x) from ("
        " select 'trigger ' || tgrelid::regclass::text || ' ' || tgname || ' ' || tgtype::text as x from pg_trigger"
        "  where not tgisinternal and tgname in ('crm_paid_order_lines','crm_order_money')"
        " union all select 'function ' || p.oid::regprocedure::text || ' ' || p.prosecdef::text || ' ' || coalesce(array_to_string(p.proconfig, ','), '')"
        "  from pg_proc p where p.proname in ('crm_order_paid','crm_runs_as_owner','crm_paid_order_lines','crm_order_money')) s";
    const QString fresh = Value(shape).toString();
    ASSERT_TRUE(fresh.contains("crm_paid_order_lines") && fresh.contains("trigger hb_orderinfo crm_order_money")) << fresh.toStdString();
    Sql("drop function crm_paid_order_lines() cascade");
    Sql("drop function crm_order_money() cascade");
    Sql("drop function crm_order_paid(text)");
    Sql("drop function crm_runs_as_owner()");
    Sql("update hb_SchemaVersion set Version=9");
    QSqlDatabase owner = Fixture();   // the upgrade is the owner's work
    Schema::UpgradeServer(owner);
    EXPECT_EQ(Schema::ServerVersion(owner), Schema::Current());
    EXPECT_EQ(Value(shape).toString(), fresh);
    // And it holds: the clerk's correction of a paid order's line is refused again.
    QSqlDatabase db = Connect("lu");
    EXPECT_EQ(Run(db, "update hb_OrderDetail set Qty=5 where OrderID='CO-PAID'").code, "42501");
}
