// The server edition with every person logged in as himself: login roles made by the user editor,
// the login window and the password change against the server, and what each user can read and
// write with a connection of his own (as with psql on his machine), scope by scope.
#include "ServerFixture.h"
#include "TestSupport.h"

#include "admin/ChangPwdUnit.h"
#include "admin/SysUserInfoUnit.h"
#include "admin/SysUserUnit.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "app/LoginUnit.h"
#include "data/PasswordHash.h"
#include "data/ServerUnit.h"
#include "data/SqlDialect.h"
#include "app/WarnUnit.h"
#include "data/dmUnit.h"
#include "customers/CusPersonUnit.h"
#include "customers/CustomerListUnit.h"
#include "customers/CustomerMerge.h"
#include "customers/VisitInfoUnit.h"
#include "customers/getCustomerUnit.h"
#include "sales/DueListUnit.h"
#include "sales/DueUnit.h"
#include "sales/OrderListUnit.h"
#include "sales/OrderUnit.h"
#include "sales/getOrderUnit.h"
#include "ui/DateInput.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QSqlError>
#include <QTableView>
#include <QToolButton>

#include <map>

namespace {

class ServerUsersTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        if (!testdb::OnServer())
            return;
        ownerUri = testdb::ServerUri(serverDatabase);
        // The same server and database without a user: a team machine's server.conf.
        userUri = ownerUri;
        userUri.replace(QRegularExpression(QStringLiteral("://[^@/]*@")), QStringLiteral("://"));
        ASSERT_NE(userUri, ownerUri);
        suffix = QStringLiteral("_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        owner = Tdm::OpenServer(ownerUri, QStringLiteral("Owner"));
        // A department manager's role beside the delivered ones (管理员 all rows, 业务员 own rows).
        OwnerSql("insert into hb_SysRole(ID,RoleName,FindRole,Vis) values(5,'经理','1',1)");
        group = OwnerValues("select crm_group()").value(0);
        // The tests' administrator: a login role of its own, since the delivered admin's role is
        // shared by every database of the server (other suites change its password).
        boss = Name("boss");
        OwnerSql("insert into hb_SysUser(LogName,UseName,Pwd,RoleID,RoleName,DeptID,DeptName,State) "
                 "values(?,'管理者','',0,'管理员',0,'总公司','在职')",
                 {boss});
        server::SyncUserRole(owner, boss, boss, "boss-secret");
        passwords = {{boss, QStringLiteral("boss-secret")}};
    }
    void TearDown() override
    {
        if (testdb::OnServer()) {
            for (const QString& name : connections) {
                QSqlDatabase::database(name, false).close();
                QSqlDatabase::removeDatabase(name);
            }
            dm().SetServer(ownerUri);
            // The roles of this test go with it (role names belong to the whole server).
            for (const QString& role :
                 OwnerValues("select rolname from pg_roles where rolname like ?", {QStringLiteral("%") + suffix})) {
                // A login's right to connect is its own, which must go before the role can.
                OwnerSql(QStringLiteral("revoke connect on database %1 from \"%2\"").arg(serverDatabase, role));
                OwnerSql(QStringLiteral("drop role if exists \"%1\"").arg(role));
            }
            owner = QSqlDatabase();
            QSqlDatabase::database(QStringLiteral("Owner"), false).close();
            QSqlDatabase::removeDatabase(QStringLiteral("Owner"));
        }
        TCrmTest::TearDown();
    }

    QString Name(const char* base) const { return QString::fromUtf8(base) + suffix; }

    TSqlResult OwnerSql(const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q(owner);
        EXPECT_TRUE(Execute(q, sql, params)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
        return q;
    }
    // A statement without values as one simple query (the server prepares no ALTER ROLE or SET
    // ROLE), one with values prepared and bound.
    static bool Execute(QSqlQuery& q, const QString& sql, const QVariantList& params)
    {
        if (params.isEmpty())
            return q.exec(sql);
        if (!q.prepare(sql))
            return false;
        for (const QVariant& v : params)
            q.addBindValue(v);
        return q.exec();
    }
    QStringList OwnerValues(const QString& sql, const QVariantList& params = {})
    {
        TSqlResult q = OwnerSql(sql, params);
        QStringList values;
        while (q.next())
            values << q.value(0).toString();
        return values;
    }
    // The first column of sql's rows on the program's own connection (the logged-in user's).
    static QStringList ProgramValues(const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q = dm().Run(sql, params);
        QStringList values;
        while (q.next())
            values << q.value(0).toString();
        return values;
    }
    int UserId(const QString& login) { return OwnerValues("select ID from hb_SysUser where LogName=?", {login}).value(0).toInt(); }

    // The program on a team machine, logged in through its login window; the window's messages.
    bool ProgramLogin(const QString& login, const QString& password)
    {
        dm().SetServer(userUri);
        TLoginForm form;
        SetText(&form, "txtName", login);
        SetText(&form, "txtPwd", password);
        form.CheckLogin();
        lastLoginPassword = TextOf(&form, "txtPwd");
        return form.result() == QDialog::Accepted;
    }

    // A user added in 用户信息 by the logged-in program.
    void AddThroughEditor(const QString& login, const QString& name, const QString& password, const QString& role,
                          const QString& dept)
    {
        OnModal([&](QDialog* dlg) {
            SetText(dlg, "LogName", login);
            SetText(dlg, "UseName", name);
            SetText(dlg, "Pwd", password);
            auto* roles = Child<QComboBox>(dlg, "RoleName");
            roles->setCurrentIndex(roles->findText(role));
            auto* depts = Child<QComboBox>(dlg, "DeptName");
            depts->setCurrentIndex(depts->findText(dept));
            Click(Child<QPushButton>(dlg, "btnSave"));
            Click(Child<QPushButton>(dlg, "btnClose"));
        });
        TSysUserInfoForm dlg;
        dlg.EditMode = "add";
        dlg.Open();
        EXPECT_EQ(LastMessage(), "记录保存成功！") << login.toStdString();
    }
    // 修改 of a stored user in 用户信息; handler changes the inputs before the save.
    void EditThroughEditor(const QString& login, const std::function<void(QDialog*)>& change)
    {
        OnModal([&](QDialog* dlg) {
            change(dlg);
            Click(Child<QPushButton>(dlg, "btnSave"));
        });
        TSysUserInfoForm dlg;
        dlg.EditMode = "edit";
        dlg.RecordID = UserId(login);
        dlg.Open();
        EXPECT_EQ(LastMessage(), "记录修改成功！") << login.toStdString();
    }

    // The staff of most tests, added by the administrator through the program: two salespeople
    // (own rows) in different departments and a manager (his department's rows).
    void AddStaff()
    {
        ASSERT_TRUE(ProgramLogin(boss, "boss-secret")) << messages.join(" | ").toStdString();
        AddThroughEditor(Name("li"), "李四", "li-secret", "业务员", "销售部");
        AddThroughEditor(Name("wang"), "王经理", "wang-secret", "经理", "销售部");
        AddThroughEditor(Name("zhao"), "赵六", "zhao-secret", "业务员", "市场部");
        passwords[Name("li")] = "li-secret";
        passwords[Name("wang")] = "wang-secret";
        passwords[Name("zhao")] = "zhao-secret";
    }

    // A connection of the user's own, as psql on his machine would make it.
    QSqlDatabase Connect(const QString& login)
    {
        const QString name = QStringLiteral("As_") + login;
        if (!connections.contains(name))
            connections << name;
        return Tdm::OpenServer(userUri, name, server::RoleName(login), passwords.at(login));
    }
    static TOutcome Run(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q(db);
        TOutcome outcome;
        outcome.ok = Execute(q, sql, params);
        if (!outcome.ok) {
            outcome.error = q.lastError().text();
            return outcome;
        }
        outcome.changed = q.numRowsAffected();
        while (q.isSelect() && q.next())
            outcome.rows << q.value(0).toString();
        return outcome;
    }

    QString ownerUri;
    QString userUri;
    QString suffix;
    QString group;
    QString boss;
    QSqlDatabase owner;
    QStringList connections;
    std::map<QString, QString> passwords;
    QString lastLoginPassword;
    static inline int serial = 0;
};
}

TEST_F(ServerUsersTest, UsersAddedInTheEditorGetLoginRolesWithVerifiersMadeOnTheClient)
{
    REQUIRE_SERVER();
    AddStaff();
    // A new user without a password is refused: no row, no role.
    OnModal([&](QDialog* dlg) {
        SetText(dlg, "LogName", Name("nopw"));
        SetText(dlg, "UseName", "没密码");
        auto* roles = Child<QComboBox>(dlg, "RoleName");
        roles->setCurrentIndex(roles->findText("业务员"));
        auto* depts = Child<QComboBox>(dlg, "DeptName");
        depts->setCurrentIndex(depts->findText("销售部"));
        Click(Child<QPushButton>(dlg, "btnSave"));
        Click(Child<QPushButton>(dlg, "btnClose"));
    });
    {
        TSysUserInfoForm dlg;
        dlg.EditMode = "add";
        dlg.Open();
    }
    EXPECT_EQ(LastMessage(), "密码不能为空！");
    EXPECT_EQ(OwnerValues("select count(*) from pg_roles where rolname=?", {Name("nopw")}), QStringList{"0"});
    for (const QString& login : {Name("li"), Name("wang"), Name("zhao")}) {
        QSqlQuery q = OwnerSql("select rolcanlogin, rolpassword, rolsuper or rolcreaterole or rolcreatedb or rolbypassrls, "
                               "pg_has_role(oid, ?::name, 'MEMBER') from pg_authid where rolname=?",
                               {group, login});
        ASSERT_TRUE(q.next()) << "no role " << login.toStdString();
        EXPECT_TRUE(q.value(0).toBool()) << login.toStdString();
        EXPECT_FALSE(q.value(2).toBool()) << "no powers of its own";
        EXPECT_TRUE(q.value(3).toBool()) << "member of the users' group";
        EXPECT_TRUE(q.value(1).toString().startsWith("SCRAM-SHA-256$")) << q.value(1).toString().toStdString();
        EXPECT_FALSE(q.value(1).toString().contains(passwords.at(login)));
    }
    // The role's password is the one typed; any other is refused by the server.
    EXPECT_NO_THROW(Connect(Name("li")));
    passwords[Name("li")] = "wrong";
    try {
        Connect(Name("li"));
        ADD_FAILURE() << "a wrong password was accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::LoginRefused) << e.message().toStdString();
    }
}

TEST_F(ServerUsersTest, EachScopeReadsAndWritesOnlyItsRowsOfEveryTableWithAnOwner)
{
    REQUIRE_SERVER();
    AddStaff();
    const int li = UserId(Name("li")), wang = UserId(Name("wang")), zhao = UserId(Name("zhao"));
    struct TOwner {
        int id;
        int dept;
    };
    const QList<TOwner> owners{{li, 1}, {wang, 1}, {zhao, 2}};
    // One row per owner in each table, made by the owner of the database; the columns a row needs.
    struct TTable {
        const char* table;
        const char* columns;   // besides UserID and DeptID
        const char* values;
    };
    const QList<TTable> tables{
        {"hb_CustomerInfo", "CusCode,Customer", "'C'||?::text,'客户'"},
        {"hb_CustomerPerson", "PersonName,CusName", "'P'||?::text,'客户'"},
        {"hb_VisitInfo", "VisCode,CusName", "'V'||?::text,'客户'"},
        {"hb_OrderInfo", "OrderID,htMoney", "'O'||?::text,100"},
        {"hb_Due", "DueNum,Amount", "'D'||?::text,50"},
        {"hb_DayWork", "Title,Memo1", "'T'||?::text,'内容'"},
        {"hb_WeekWork", "PlanCode,PlanTitle", "'W'||?::text,'第一周'"},
        {"hb_MonthWork", "PlanCode,PlanTitle", "'M'||?::text,'一月'"},
    };
    int serialRow = 0;
    for (const TTable& t : tables)
        for (const TOwner& o : owners)
            OwnerSql(QStringLiteral("insert into %1(%2,UserID,DeptID) values(%3,?,?)").arg(t.table, t.columns, t.values),
                     {++serialRow, o.id, o.dept});
    for (const TOwner& o : owners)
        OwnerSql("insert into hb_OrderDetail(OrderID,ProductName,Qty) select OrderID,'产品',1 from hb_OrderInfo where UserID=?",
                 {o.id});

    const auto ids = [](std::initializer_list<int> list) {
        QStringList texts;
        for (int id : list)
            texts << QString::number(id);
        texts.sort();
        return texts;
    };
    struct TScope {
        QString login;
        QStringList sees;     // the owners whose rows he reads
        int outside;          // an owner whose rows are beyond him (0: none)
        int outsideDept;
    };
    const QList<TScope> scopes{
        {Name("li"), ids({li}), zhao, 2},              // 业务员: his own rows
        {Name("wang"), ids({li, wang}), zhao, 2},      // 经理: his department's
        {Name("zhao"), ids({zhao}), li, 1},
        {boss, ids({li, wang, zhao}), 0, 0},           // 管理员: all
    };
    for (const TScope& s : scopes) {
        SCOPED_TRACE(s.login.toStdString());
        QSqlDatabase db = Connect(s.login);
        const int self = UserId(s.login);
        const int ownDept = OwnerValues("select DeptID from hb_SysUser where ID=?", {self}).value(0).toInt();
        for (const TTable& t : tables) {
            SCOPED_TRACE(t.table);
            TOutcome read = Run(db, QStringLiteral("select distinct UserID from %1").arg(t.table));
            ASSERT_TRUE(read.ok) << read.error.toStdString();
            read.rows.sort();
            EXPECT_EQ(read.rows, s.sees);
            // His own new row is stored; one for someone beyond his scope is refused.
            const TOutcome own = Run(db, QStringLiteral("insert into %1(%2,UserID,DeptID) values(%3,?,?)")
                                             .arg(t.table, t.columns, t.values),
                                     {++serialRow, self, ownDept});
            if (QLatin1String(t.table) == QLatin1String("hb_Due")) {
                // Payments are written by the owner's functions alone (ScopeRulesTest), by nobody directly.
                EXPECT_FALSE(own.ok) << "a payment row was written directly";
                continue;
            }
            EXPECT_TRUE(own.ok) << own.error.toStdString();
            if (s.outside == 0)
                continue;
            const TOutcome foreign = Run(db, QStringLiteral("insert into %1(%2,UserID,DeptID) values(%3,?,?)")
                                                 .arg(t.table, t.columns, t.values),
                                         {++serialRow, s.outside, s.outsideDept});
            EXPECT_FALSE(foreign.ok) << "a row for another scope was stored";
            EXPECT_TRUE(foreign.error.contains("row-level security")) << foreign.error.toStdString();
            // Rows beyond the scope are neither changed nor deleted; his own cannot be handed over.
            EXPECT_EQ(Run(db, QStringLiteral("update %1 set UserName='x' where UserID=?").arg(t.table), {s.outside}).changed, 0);
            EXPECT_EQ(Run(db, QStringLiteral("delete from %1 where UserID=?").arg(t.table), {s.outside}).changed, 0);
            const TOutcome handOver =
                Run(db, QStringLiteral("update %1 set UserID=?, DeptID=? where UserID=?").arg(t.table), {s.outside, s.outsideDept, self});
            EXPECT_FALSE(handOver.ok) << "his rows were handed to someone beyond his scope";
            EXPECT_EQ(OwnerValues(QStringLiteral("select count(*) from %1 where UserID=? and UserName='x'").arg(t.table),
                                  {s.outside}),
                      QStringList{"0"});
            EXPECT_NE(OwnerValues(QStringLiteral("select count(*) from %1 where UserID=?").arg(t.table), {s.outside}),
                      QStringList{"0"});
        }
        // Order lines go with their order.
        TOutcome lines = Run(db, "select o.UserID from hb_OrderDetail d join hb_OrderInfo o on o.OrderID=d.OrderID");
        lines.rows.sort();
        EXPECT_EQ(lines.rows, s.sees);
        EXPECT_EQ(Run(db, "select count(*) from hb_OrderDetail").rows.value(0).toInt(), s.sees.size())
            << "no line of an order beyond the scope";
        // The monthly counts: folded by anyone, read within the scope, written by no user.
        EXPECT_TRUE(Run(db, "select crm_compact_month_counts()").ok);
        TOutcome counted = Run(db, "select distinct UserID from hb_MonthCount where TableName='hb_OrderInfo' and Tally>0");
        counted.rows.sort();
        QStringList countedOwners = s.sees;   // and his own order added above
        if (!countedOwners.contains(QString::number(self)))
            countedOwners << QString::number(self);
        countedOwners.sort();
        EXPECT_EQ(counted.rows, countedOwners);
        EXPECT_FALSE(Run(db, "update hb_MonthCount set Tally=Tally+100").ok) << "a user changed the counts";
        EXPECT_FALSE(Run(db, "insert into hb_MonthCount(TableName,UserID,DeptID,YearNo,MonthNo,Tally) "
                             "values('hb_OrderInfo',?,1,2026,1,100)",
                         {self})
                         .ok)
            << "a user added to the counts";
    }
    // A delete of every line reaches only the lines of his orders.
    EXPECT_EQ(Run(Connect(Name("li")), "delete from hb_OrderDetail").changed, 1);
    EXPECT_EQ(OwnerValues("select count(*) from hb_OrderDetail"), QStringList{"2"});
}

// 可能重复 on the server: each user makes and reads the keys of his scope's customers only, the
// keys' counts are written by their triggers alone, and a customer that another user stores
// meanwhile is found at the next look.
TEST_F(ServerUsersTest, CustomersKeysAreMadeAndReadWithinEachScope)
{
    REQUIRE_SERVER();
    AddStaff();
    const int li = UserId(Name("li")), wang = UserId(Name("wang")), zhao = UserId(Name("zhao"));
    const auto customer = [&](const char* code, const char* name, int owner, int dept, const char* phone) {
        return OwnerValues("insert into hb_CustomerInfo(CusCode,Customer,CusPhone,UserID,DeptID) values(?,?,?,?,?) returning ID",
                           {code, name, phone, owner, dept})
            .value(0);
    };
    customer("L-1", "同名公司", li, 1, "");
    customer("L-2", "李的客户", li, 1, "");
    const QString w1 = customer("W-1", "同名公司", wang, 1, "");
    const QString w2 = customer("W-2", "王的客户", wang, 1, "0755-7654321");
    const QString z1 = customer("Z-1", "同名公司", zhao, 2, "");

    ASSERT_TRUE(ProgramLogin(Name("li"), "li-secret"));
    EXPECT_EQ(QueuedCustomerKeys(), 2) << "his own customers only";
    EXPECT_TRUE(PossibleDuplicates(CurrentUser).isEmpty()) << "the others' customers of the same name are beyond him";
    EXPECT_EQ(ProgramValues("select count(distinct CusID) from hb_CustomerKey"), QStringList{"2"}) << "he reads his customers' keys only";
    EXPECT_EQ(OwnerValues("select count(*) from hb_CustomerKeyQueue"), QStringList{"3"}) << "the others' wait for one who sees them";
    QSqlDatabase liDb = Connect(Name("li"));
    EXPECT_FALSE(Run(liDb, "update hb_CustomerKeyCount set Tally=Tally+5").ok) << "a user changed the counts";
    EXPECT_FALSE(Run(liDb, "insert into hb_CustomerKey(CusID,KeyHash,UserID,DeptID) values(?,1,?,1)", {z1, li}).ok)
        << "a key for a customer beyond him, under his own name";
    EXPECT_FALSE(Run(liDb, "insert into hb_CustomerKey(CusID,KeyHash,UserID,DeptID) values(?,1,?,2)", {z1, zhao}).ok)
        << "a key for a customer beyond him";
    EXPECT_EQ(Run(liDb, "delete from hb_CustomerKeyQueue").changed, 0) << "his queue is empty; the others' are beyond him";

    ASSERT_TRUE(ProgramLogin(Name("wang"), "wang-secret"));
    EXPECT_EQ(PossibleDuplicates(CurrentUser), QList<qlonglong>{w1.toLongLong()}) << "li's customer of the same name is in his department";
    // li, at work meanwhile, stores a customer with W-2's number as its mobile.
    EXPECT_TRUE(Run(liDb, "insert into hb_CustomerInfo(CusCode,Customer,CusMovePhone,UserID,DeptID) values('L-3','新客户','07557654321',?,1)",
                    {li})
                    .ok);
    EXPECT_EQ(PossibleDuplicates(CurrentUser), (QList<qlonglong>{w1.toLongLong(), w2.toLongLong()}));
    EXPECT_EQ(PossibleDuplicates(CurrentUser), ComparedDuplicates(CurrentUser));
    EXPECT_EQ(OwnerValues("select count(*) from hb_CustomerKeyQueue"), QStringList{"1"}) << "zhao's customer still waits";
}

TEST_F(ServerUsersTest, MailSettingsAndTheMailLogAreEachUsersOwn)
{
    REQUIRE_SERVER();
    AddStaff();
    for (const QString& login : {Name("li"), Name("zhao"), boss}) {
        OwnerSql("insert into hb_MailServer(ServerName,MailName,MailPwd,UserID) values('smtp',?,'00',?)", {login, UserId(login)});
        OwnerSql("insert into hb_MailBody(MailTitle,UserID) values(?,?)", {login, UserId(login)});
    }
    for (const QString& login : {Name("li"), boss}) {
        QSqlDatabase db = Connect(login);
        EXPECT_EQ(Run(db, "select MailName from hb_MailServer").rows, QStringList{login}) << "even the administrator's";
        TOutcome log = Run(db, "select MailTitle from hb_MailBody order by MailTitle");
        EXPECT_EQ(log.rows.size(), login == boss ? 3 : 1) << login.toStdString();
    }
}

TEST_F(ServerUsersTest, HashesAreUnreadableAndNobodyChangesRolesDepartmentsOrOtherUsers)
{
    REQUIRE_SERVER();
    AddStaff();
    const QString li = Name("li");
    const int liId = UserId(li);
    for (const QString& login : {li, boss}) {
        QSqlDatabase db = Connect(login);
        for (const char* sql : {"select Pwd from hb_SysUser", "select * from hb_SysUser"}) {
            const TOutcome read = Run(db, sql);
            EXPECT_FALSE(read.ok) << login.toStdString() << ": " << sql;
            EXPECT_TRUE(read.error.contains("permission denied")) << read.error.toStdString();
        }
        EXPECT_EQ(Run(db, "select count(LogName) from hb_SysUser").rows, QStringList{"5"}) << "the user list stays readable";
    }
    QSqlDatabase db = Connect(li);
    // His own row: no other role, department or state; nobody else's row; no new user.
    EXPECT_EQ(Run(db, "update hb_SysUser set RoleID=0, RoleName='管理员' where ID=?", {liId}).changed, 0);
    EXPECT_EQ(Run(db, "update hb_SysUser set DeptID=2, DeptName='市场部' where ID=?", {liId}).changed, 0);
    EXPECT_EQ(Run(db, "update hb_SysUser set UseName='改' where LogName='admin'").changed, 0);
    EXPECT_EQ(Run(db, "delete from hb_SysUser where LogName='admin'").changed, 0);
    EXPECT_FALSE(Run(db, "insert into hb_SysUser(LogName,RoleID,State) values('mole',0,'在职')").ok);
    EXPECT_EQ(OwnerValues("select RoleID||'|'||DeptID||'|'||State from hb_SysUser where ID=?", {liId}).value(0), "1|1|在职");
    EXPECT_EQ(OwnerValues("select count(*) from hb_SysUser").value(0), "5");
    // Nor the roles' scopes and commands.
    EXPECT_EQ(Run(db, "update hb_SysRole set FindRole='0'").changed, 0);
    EXPECT_FALSE(Run(db, "insert into hb_SysPower(RoleName,MenuName) values('业务员','UserLMenu')").ok);
    EXPECT_EQ(OwnerValues("select FindRole from hb_SysRole where ID=1").value(0), "2");
    // Nor the server's roles, directly or through the program's functions.
    EXPECT_FALSE(Run(db, "select crm_user_role(?, ?, null)", {Name("zhao"), Name("zhao")}).ok);
    EXPECT_FALSE(Run(db, QStringLiteral("alter role \"%1\" nologin").arg(Name("zhao"))).ok);
    EXPECT_FALSE(Run(db, QStringLiteral("alter role \"%1\" createrole").arg(li)).ok);
    EXPECT_FALSE(Run(db, QStringLiteral("grant \"%1\" to \"%2\"").arg(Name("zhao"), li)).ok);
    EXPECT_FALSE(Run(db, "create table mine(a int)").ok) << "no objects of his own";
    // Switching to the group role does not widen what he reads.
    OwnerSql("insert into hb_CustomerInfo(CusCode,Customer,UserID,DeptID) values('X1','别人的',?,2)", {UserId(Name("zhao"))});
    ASSERT_TRUE(Run(db, QStringLiteral("set role \"%1\"").arg(group)).ok);
    EXPECT_EQ(Run(db, "select count(*) from hb_CustomerInfo").rows, QStringList{"0"});
    EXPECT_TRUE(OwnerValues("select pg_has_role(?::name, 'pg_read_all_data', 'MEMBER')", {li}).value(0) == "false");
}

TEST_F(ServerUsersTest, TheLoginWindowLogsInWithTheServersPasswordAndRefusesLeavers)
{
    REQUIRE_SERVER();
    AddStaff();
    const QString li = Name("li"), zhao = Name("zhao"), wang = Name("wang");

    EXPECT_FALSE(ProgramLogin(li, "not-it"));
    EXPECT_EQ(LastMessage(), "密码不正确！");
    EXPECT_EQ(lastLoginPassword, "") << "the password box is emptied";
    EXPECT_TRUE(dm().SignedInRole().isEmpty()) << "nothing of a refused login is kept";

    // The typed name in capitals is the same login role.
    ASSERT_TRUE(ProgramLogin(li.toUpper(), "li-secret")) << messages.join(" | ").toStdString();
    EXPECT_EQ(CurrentUser.UserID, QString::number(UserId(li)));
    EXPECT_EQ(CurrentUser.UserName, "李四");
    EXPECT_EQ(CurrentUser.DeptName, "销售部");
    EXPECT_EQ(CurrentUser.RoleName, "业务员");
    EXPECT_EQ(CurrentUser.FindRole, "2");
    EXPECT_EQ(ProgramValues("select session_user"), QStringList{li}) << "the program's connection is his own";

    // The administrator: a leaver cannot log in, a deleted user's role is gone, a renamed user
    // keeps his password under the new name.
    ASSERT_TRUE(ProgramLogin(boss, "boss-secret"));
    EditThroughEditor(zhao, [](QDialog* dlg) {
        auto* state = Child<QComboBox>(dlg, "State");
        state->setCurrentIndex(state->findText("离职"));
    });
    EXPECT_EQ(OwnerValues("select rolcanlogin from pg_roles where rolname=?", {zhao}), QStringList{"false"});
    const QString renamed = Name("wangwu");
    EditThroughEditor(wang, [&](QDialog* dlg) { SetText(dlg, "LogName", renamed); });
    EXPECT_EQ(OwnerValues("select count(*) from pg_roles where rolname in (?,?)", {wang, renamed}), QStringList{"1"});
    EXPECT_EQ(OwnerValues("select rolname from pg_roles where rolname=?", {renamed}), QStringList{renamed});

    messages.clear();
    EXPECT_FALSE(ProgramLogin(zhao, "zhao-secret"));
    EXPECT_EQ(LastMessage(), "此用户不存在！");
    EXPECT_TRUE(ProgramLogin(renamed, "wang-secret")) << messages.join(" | ").toStdString();
    EXPECT_EQ(CurrentUser.UserName, "王经理");

    // Deleting a user drops his role.
    ASSERT_TRUE(ProgramLogin(boss, "boss-secret"));
    auto list = std::make_unique<TSysUserForm>();
    list->show();
    QTableView* grid = list->Grid();
    const int row = Column(grid, "LogName").indexOf(zhao);
    ASSERT_GE(row, 0);
    SelectRow(grid, row);
    Answer({true});
    Click(Child<QWidget>(list.get(), "bsSkinSpeedButton3"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
    EXPECT_EQ(OwnerValues("select count(*) from pg_roles where rolname=?", {zhao}), QStringList{"0"});
    EXPECT_EQ(OwnerValues("select count(*) from hb_SysUser where LogName=?", {zhao}), QStringList{"0"});
}

TEST_F(ServerUsersTest, AUserChangesHisOwnPasswordWhichTheServerThenAsks)
{
    REQUIRE_SERVER();
    AddStaff();
    const QString li = Name("li");
    ASSERT_TRUE(ProgramLogin(li, "li-secret"));
    // The desk is open behind the dialog, with its grids' queries on the program's connection,
    // and a query of the program's stays open across the change.
    auto desk = std::make_unique<TWarnForm>();
    desk->show();
    QSqlQuery before = dm().Run("select pg_backend_pid()");
    ASSERT_TRUE(before.next());
    const QString session = before.value(0).toString();
    TChangPwdForm form;
    SetText(&form, "OldPwd", "guess");
    SetText(&form, "NewPwd", "new-li");
    SetText(&form, "NewPwd1", "new-li");
    form.SaveClick();
    EXPECT_EQ(LastMessage(), "旧密码不对，请重新录入！");
    SetText(&form, "OldPwd", "li-secret");
    form.SaveClick();
    EXPECT_EQ(LastMessage(), "密码修改成功，下次请用新密码登录系统！");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
    EXPECT_EQ(ProgramValues("select count(*) from hb_CustomerInfo"), QStringList{"0"}) << "the program works on after the change";
    // The connection stayed: the open query and the desk's grids work on, and go without harm
    // (closing the connection under them crashed the program once the dialog closed).
    EXPECT_EQ(ProgramValues("select pg_backend_pid()"), QStringList{session}) << "the same session";
    ASSERT_TRUE(before.exec());
    ASSERT_TRUE(before.next());
    EXPECT_EQ(before.value(0).toString(), session);
    form.CloseClick();
    desk->LoadDues();
    desk->LoadSaleTop();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
    desk.reset();
    before = QSqlQuery();
    // After a dropped connection the program logs in again with the new password.
    dm().Close();
    EXPECT_EQ(ProgramValues("select session_user"), QStringList{li});

    EXPECT_FALSE(ProgramLogin(li, "li-secret"));
    EXPECT_TRUE(ProgramLogin(li, "new-li"));
    EXPECT_TRUE(CheckLoginPassword("new-li", OwnerValues("select Pwd from hb_SysUser where LogName=?", {li}).value(0)))
        << "the stored hash follows, for the owner's connection";
    // The function behind it sets the session's own password and nobody else's, and takes only a
    // verifier.
    passwords[li] = "new-li";
    QSqlDatabase db = Connect(li);
    EXPECT_FALSE(Run(db, "select crm_set_password('clear text', 'x')").ok) << "only a verifier is taken";
    ASSERT_TRUE(Run(db, "select crm_set_password(?, 'x')", {server::PasswordVerifier(db, Name("zhao"), "taken")}).ok);
    EXPECT_NO_THROW(Connect(Name("zhao"))) << "zhao keeps his password";
    passwords[li] = "taken";
    EXPECT_NO_THROW(Connect(li));
}

TEST_F(ServerUsersTest, ScreensThatShowEveryonesRowsStillShowThemToAUserWithOwnRows)
{
    REQUIRE_SERVER();
    AddStaff();
    const int zhao = UserId(Name("zhao"));
    const int li = UserId(Name("li"));
    OwnerSql("insert into hb_CustomerInfo(CusCode,Customer,UserID,DeptID) values('ZH-1','赵的客户',?,2)", {zhao});
    OwnerSql("insert into hb_CustomerInfo(CusCode,Customer,UserID,DeptID) values('ZH-2','李的客户',?,1)", {li});
    OwnerSql("insert into hb_OrderInfo(OrderID,CusName,htMoney,yfMoney,TumoverDate,UserID,UserName,DeptID) "
             "values('ZO-1','赵的客户',900,100,current_date,?,'赵六',2)",
             {zhao});
    OwnerSql("insert into hb_OrderInfo(OrderID,CusName,htMoney,yfMoney,TumoverDate,UserID,UserName,DeptID) "
             "values('LO-1','李的客户',500,100,current_date,?,'李四',1)",
             {li});
    // A payment that zhao entered and li collected.
    OwnerSql("insert into hb_Due(DueNum,CusName,Amount,DueDate,DueUser,IsDel,UserID) values('ZD-1','赵的客户',300,current_date,'李四',0,?)",
             {zhao});
    ASSERT_TRUE(ProgramLogin(Name("li"), "li-secret"));
    EXPECT_EQ(ProgramValues("select count(*) from hb_CustomerInfo"), QStringList{"1"}) << "his customer only";

    // The pickers offer his own customers and orders, not another's.
    struct Receiver : ICustomerReceiver {
        QString got;
        void ReceiveCustomer(int, const QString&, const QString& customer) override { got = customer; }
    } customerReceiver;
    OnModal([&](QDialog* picker) {
        auto* grid = Child<QTableView>(picker, "bsSkinDBGrid1");
        SetText(picker, "CusName", "zh-");
        Click(Child<QPushButton>(picker, "bsSkinButton1"));
        EXPECT_EQ(Column(grid, "Customer"), QStringList{"李的客户"});
        DoubleClickRow(grid, 0);
    });
    EXPECT_TRUE(TgetCustomerForm::Pick(nullptr, 1, &customerReceiver));
    EXPECT_EQ(customerReceiver.got, "李的客户");

    struct OrderReceiver : IOrderReceiver {
        QString got;
        void ReceiveOrder(const QString& orderId, const QString&, const QString&, const QString& owed) override
        {
            got = orderId + "|" + owed;
        }
    } orderReceiver;
    OnModal([&](QDialog* picker) {
        auto* grid = Child<QTableView>(picker, "bsSkinDBGrid1");
        SetText(picker, "CusName", "客户");
        Click(Child<QPushButton>(picker, "bsSkinButton1"));
        EXPECT_EQ(Column(grid, "OrderID"), QStringList{"LO-1"});
        DoubleClickRow(grid, 0);
    });
    EXPECT_TRUE(TgetOrderForm::Pick(nullptr, &orderReceiver));
    EXPECT_EQ(orderReceiver.got, "LO-1|400");

    auto payments = std::make_unique<TDueListForm>();
    payments->show();
    EXPECT_EQ(Column(payments->Grid(), "DueNum"), QStringList{"ZD-1"}) << "the payment list shows every user's payments";

    auto desk = std::make_unique<TWarnForm>();
    desk->show();
    EXPECT_EQ(Column(Child<QTableView>(desk.get(), "saleGrid"), "UserName"), (QStringList{"赵六", "李四"})) << "company-wide top ten";
    EXPECT_EQ(Column(Child<QTableView>(desk.get(), "MoneyGrid"), "CusName"), QStringList{"赵的客户"}) << "payments he collected";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();

    // What those views give away: just the picker's and the list's columns.
    QSqlDatabase db = Connect(Name("li"));
    EXPECT_EQ(Run(db, "select CusPhone from crm_customer_pick").ok, false);
    EXPECT_EQ(Run(db, "select UserName,sumMoney,coun from crm_sales_top(now()::timestamp - interval '1 day', now()::timestamp)").rows,
              (QStringList{"赵六", "李四"}));
}

// The program lets a salesperson with his own rows write contacts, visits, orders and payments
// for his own customers and orders only, and reverse his own payments: the same saves for another
// user's customer, order or payment are refused by the server with the rights sentence, and
// nothing of them is stored. What must not happen to his own rows because of another user's
// (delete a customer that another's contact names, merge it away) is still refused.
TEST_F(ServerUsersTest, SavesBesideAnotherUsersRowsDoWhatTheProgramDoesAndNoMore)
{
    REQUIRE_SERVER();
    AddStaff();
    const int zhao = UserId(Name("zhao"));
    const int li = UserId(Name("li"));
    const int zhaosCustomer = OwnerValues("insert into hb_CustomerInfo(CusCode,Customer,UserID,DeptID) "
                                          "values('ZH-1','赵的客户',?,2) returning ID",
                                          {zhao})
                                  .value(0)
                                  .toInt();
    OwnerSql("insert into hb_OrderInfo(OrderID,CusId,CusName,htMoney,yfMoney,TumoverDate,UserID,UserName,DeptID) "
             "values('ZO-1',?,'赵的客户',900,300,current_date,?,'赵六',2)",
             {zhaosCustomer, zhao});
    const int zhaosPayment = OwnerValues("insert into hb_Due(DueNum,OrderID,CusID,CusName,Amount,DueDate,DueUser,IsDel,UserID,DeptID) "
                                         "values('ZD-1','ZO-1',?,'赵的客户',300,current_date,'赵六',0,?,2) returning id",
                                         {zhaosCustomer, zhao})
                                 .value(0)
                                 .toInt();
    // li's own customer and order, to which zhao added a contact before.
    const int lisCustomer = OwnerValues("insert into hb_CustomerInfo(CusCode,Customer,UserID,DeptID) "
                                        "values('LI-1','李的客户',?,1) returning ID",
                                        {li})
                                .value(0)
                                .toInt();
    OwnerSql("insert into hb_OrderInfo(OrderID,CusId,CusName,htMoney,yfMoney,TumoverDate,UserID,UserName,DeptID) "
             "values('LO-9',?,'李的客户',900,0,current_date,?,'李四',1)",
             {lisCustomer, li});
    OwnerSql("insert into hb_CustomerPerson(CusID,CusName,PersonName,UserID,DeptID) values(?,'李的客户','赵加的联系人',?,2)",
             {lisCustomer, zhao});
    auto paid = [&](const char* order) {
        return OwnerValues("select yfMoney from hb_OrderInfo where OrderID=?", {QString::fromUtf8(order)}).value(0).toDouble();
    };
    ASSERT_TRUE(ProgramLogin(Name("li"), "li-secret"));
    auto denied = [](const std::function<void()>& save, const char* what) {
        try {
            save();
            ADD_FAILURE() << what << " was stored";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::Denied) << what << ": " << e.what();
        }
    };

    // An order and a payment for zhao's customer and order, a reversal of zhao's payment.
    denied([&] {
        TOrderForm::StoreNewOrder({"LO-1", zhaosCustomer, "赵的客户", "", "", "", "2026-12-10", 30, 0, li, "李四", 1, "销售部",
                                   "2026-12-10 09:00:00"},
                                  {{"产品", "", "", 10, 3, "个", 30, QVariant(QMetaType::fromType<QString>()), ""}});
    }, "an order for another's customer");
    EXPECT_EQ(OwnerValues("select count(*) from hb_OrderInfo where OrderID='LO-1'"), QStringList{"0"});
    denied([&] { TDueForm::StorePayment({"LD-1", "ZO-1", zhaosCustomer, "赵的客户", "现金", 200.0, "李四", "", "2026-12-10"}, "ZO-1", 200.0); },
           "a payment on another's order");
    denied([&] { TDueListForm::ReversePayment(zhaosPayment); }, "a reversal of another's payment");
    EXPECT_EQ(paid("ZO-1"), 300.0);
    EXPECT_EQ(OwnerValues("select IsDel from hb_Due where id=?", {zhaosPayment}), QStringList{"0"});
    // His own order and payment work as before.
    TDueForm::StorePayment({"LD-2", "LO-9", lisCustomer, "李的客户", "现金", 200.0, "李四", "", "2026-12-10"}, "LO-9", 200.0);
    EXPECT_EQ(paid("LO-9"), 200.0);
    EXPECT_EQ(OwnerValues("select UserID || '|' || DeptID from hb_Due where DueNum='LD-2'"), QStringList{QString("%1|1").arg(li)});
    try {
        TDueForm::StorePayment({"LD-3", "NO-SUCH", lisCustomer, "李的客户", "现金", 5.0, "李四", "", "2026-12-10"}, "NO-SUCH", 5.0);
        ADD_FAILURE() << "a payment for an order that does not exist was stored";
    } catch (const DbError& e) {
        EXPECT_EQ(e.Sentence(), "此订单已被其他用户删除，回款没有保存！");
    }
    EXPECT_TRUE(OwnerValues("select id from hb_Due where DueNum='LD-3'").isEmpty());

    // His own customer keeps zhao's contact: the delete is refused as for a contact of his own.
    {
        TCustomerListForm customers;
        customers.show();
        ASSERT_EQ(Column(Child<QTableView>(&customers, "bsSkinDBGrid1"), "Customer"), QStringList{"李的客户"});
        messages.clear();
        Click(Child<QToolButton>(&customers, "bsSkinSpeedButton4"));
        EXPECT_EQ(messages, QStringList{"请先删除联系人，再删除此客户！"});
    }
    EXPECT_EQ(OwnerValues("select count(*) from hb_CustomerInfo where ID=?", {lisCustomer}), QStringList{"1"});

    // A merge that would take his customer away from under zhao's contact is refused whole.
    const int lisOther = OwnerValues("insert into hb_CustomerInfo(CusCode,Customer,UserID,DeptID) "
                                     "values('LI-2','李的客户二',?,1) returning ID",
                                     {li})
                             .value(0)
                             .toInt();
    OwnerSql("insert into hb_CustomerPerson(CusID,CusName,PersonName,UserID,DeptID) values(?,'李的客户','李的联系人',?,1)",
             {lisCustomer, li});
    TCustomerMerge merge(CurrentUser, lisOther, lisCustomer);
    EXPECT_EQ(merge.Refusal(), "");
    try {
        merge.Run();
        ADD_FAILURE() << "the merge moved away a customer that another user's contact names";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.Sentence().contains("不在您数据范围内")) << e.Sentence().toStdString();
    }
    EXPECT_EQ(OwnerValues("select count(*) from hb_CustomerPerson where CusID=?", {lisCustomer}), QStringList{"2"});
    EXPECT_EQ(OwnerValues("select count(*) from hb_CustomerInfo where ID in (?,?)", {lisCustomer, lisOther}), QStringList{"2"});

    // With his own connection: a payment is stored as his whatever user it names.
    QSqlDatabase db = Connect(Name("li"));
    EXPECT_EQ(Run(db, "update hb_OrderInfo set yfMoney=0 where OrderID='ZO-1'").changed, 0);
    const TOutcome asZhao = Run(db, "select crm_add_payment('LD-4','LO-9',null,'李的客户','',1,'赵六','',current_date,?,'赵六',2,'市场部',current_date)",
                                {zhao});
    EXPECT_TRUE(asZhao.ok) << asZhao.error.toStdString();
    EXPECT_EQ(OwnerValues("select UserID || '|' || DeptID from hb_Due where DueNum='LD-4'"), QStringList{QString("%1|1").arg(li)});
    EXPECT_FALSE(Run(db, "select crm_customer_rows('hb_SysUser', 1)").ok);
    // A salesperson's role without the payment commands may not record or reverse payments.
    OwnerSql("delete from hb_SysPower where RoleName='业务员' and MenuName in ('DueMenu','DueLMenu')");
    const int lisPayment = OwnerValues("select id from hb_Due where DueNum='LD-2'").value(0).toInt();
    const TOutcome refused = Run(db, "select crm_reverse_payment(?,?,'李四',1,'销售部',current_date)", {lisPayment, li});
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.contains("冲账")) << refused.error.toStdString();
    EXPECT_FALSE(Run(db, "select crm_add_payment('LD-5','LO-9',null,'','',1,'','',current_date,?,'',1,'',current_date)", {li}).ok);
    EXPECT_EQ(paid("LO-9"), 201.0);
    // A write beyond his scope is refused with the program's sentence for it.
    try {
        dm().Run("update hb_CustomerInfo set UserID=? where ID=?", {zhao, lisCustomer});
        ADD_FAILURE() << "a customer was handed to another user beyond his scope";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Denied) << e.Detail().toStdString();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
}

TEST_F(ServerUsersTest, CopyToServerMakesTheCopiedUsersRolesWithoutPasswords)
{
    REQUIRE_SERVER();
    const QString path = DatabasePath() + QStringLiteral(".copy");
    ASSERT_TRUE(QFile::copy(QStringLiteral(CRM_TEMPLATE_DB), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QString copied = Name("Copied");
    {
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("File"));
        file.setDatabaseName(path);
        ASSERT_TRUE(file.open());
        QSqlQuery q(file);
        ASSERT_TRUE(q.exec(QStringLiteral("insert into hb_SysUser(LogName,UseName,Pwd,RoleID,DeptID,State) "
                                          "values('%1','复制','',1,1,'离职')")
                               .arg(copied)));
        file.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("File"));
    const QString target = serverDatabase + QStringLiteral("_copy");
    OwnerSql(QStringLiteral("create database ") + target);
    QStringList lines;
    {
        QSqlDatabase db = Tdm::OpenServer(testdb::ServerUri(target), QStringLiteral("Target"));
        lines = server::CopyToServer(path, db);
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("select r.rolcanlogin, r.rolpassword is null, pg_has_role(r.oid, crm_group()::name, "
                                          "'MEMBER') from pg_authid r where r.rolname='%1'")
                               .arg(copied.toLower())));
        ASSERT_TRUE(q.next()) << "no role for the copied user";
        EXPECT_FALSE(q.value(0).toBool()) << "a leaver's role cannot log in";
        EXPECT_TRUE(q.value(1).toBool()) << "no password";
        EXPECT_TRUE(q.value(2).toBool());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("Target"));
    testdb::DropDatabase(target);
    OwnerSql(QStringLiteral("drop role if exists pemrox_%1").arg(target));
    EXPECT_TRUE(lines.last().contains("用户信息")) << lines.last().toStdString();
    EXPECT_TRUE(lines.last().contains(copied)) << lines.last().toStdString();
}

// The policies' conditions ride along as a filter: each scope's list statement still finds its
// rows through the owner's or department's index with the date range, as the session user.
TEST_F(ServerUsersTest, ListStatementsKeepTheirIndexesUnderThePolicies)
{
    REQUIRE_SERVER();
    AddStaff();
    dm().SetServer(ownerUri);
    const struct {
        const char* table;
        const char* date;
    } tables[] = {{"hb_CustomerInfo", "Date1"}, {"hb_OrderInfo", "Date1"}, {"hb_VisitInfo", "Date1"}, {"hb_Due", "DueDate"}};
    for (const auto& t : tables)
        FillForPlans(t.table, {t.date});
    for (const auto& [login, lead] : {std::pair{Name("li"), QStringLiteral("UserID")}, std::pair{Name("wang"), QStringLiteral("DeptID")},
                                      std::pair{boss, QString()}}) {
        ASSERT_TRUE(ProgramLogin(login, passwords.at(login)));
        for (const auto& t : tables) {
            SCOPED_TRACE((login + " " + t.table).toStdString());
            QString sql = QStringLiteral("select ID from %1 where ").arg(t.table);
            QVariantList params;
            if (!lead.isEmpty()) {
                sql += lead + QStringLiteral("=? and ");
                params << (lead == "UserID" ? CurrentUser.UserID.toLongLong() : CurrentUser.DeptID.toLongLong());
            }
            sql += QStringLiteral("%1>=? and %1<=? order by %1,ID").arg(t.date);
            params << "2024-05-01" << "2024-05-31";
            const TQueryPlan plan = TQueryPlan::Of(sql, params);
            EXPECT_TRUE(plan.Searches(lead.isEmpty() ? QStringList() : QStringList{lead}, t.date)) << plan.text.toStdString();
            EXPECT_FALSE(plan.ScansFromEndToEnd()) << plan.text.toStdString();
            EXPECT_EQ(ProgramValues("select row_security_active(?::text)", {QString::fromLatin1(t.table).toLower()}), QStringList{"true"})
                << "planned under the policies";
        }
    }
}

TEST_F(ServerUsersTest, ASalespersonCannotDeleteHisOrderThatAnotherUserRecordedAPaymentOn)
{
    REQUIRE_SERVER();
    AddStaff();
    const int li = UserId(Name("li"));
    const int zhao = UserId(Name("zhao"));
    for (const char* order : {"LO-7", "LO-8"}) {
        OwnerSql("insert into hb_OrderInfo(OrderID,CusName,htMoney,yfMoney,TumoverDate,UserID,UserName,DeptID) "
                 "values(?,'某客户',900,0,current_date,?,'李四',1)",
                 {order, li});
        OwnerSql("insert into hb_OrderDetail(OrderID,ProductName,Price,Qty,SumMoney) values(?,'产品',900,1,900)", {order});
    }
    // zhao (another department, his own rows only) recorded the payment: li cannot see it.
    OwnerSql("insert into hb_Due(DueNum,OrderID,CusName,Amount,DueDate,DueUser,IsDel,UserID,DeptID) "
             "values('ZD-7','LO-7','某客户',300,current_date,'赵六',0,?,2)",
             {zhao});
    ASSERT_TRUE(ProgramLogin(Name("li"), "li-secret"));
    ASSERT_EQ(dm().SignedInRole(), server::RoleName(Name("li")));
    TOrderListForm form;
    form.resize(1000, 600);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* grid = Child<QTableView>(&form, "bsSkinDBGrid1");
    auto deleteOrder = [&](const QString& order) {
        const QStringList listed = Column(grid, "OrderID");
        const int row = static_cast<int>(listed.indexOf(order));
        ASSERT_GE(row, 0) << order.toStdString();
        SelectRow(grid, row);
        Answer({true});
        Click(Child<QToolButton>(&form, "bsSkinSpeedButton4"));
    };
    deleteOrder("LO-7");
    EXPECT_EQ(LastMessage(), "此订单已回款，无法删除！");
    EXPECT_EQ(OwnerValues("select count(*) from hb_OrderInfo where OrderID='LO-7'"), QStringList{"1"});
    EXPECT_EQ(OwnerValues("select count(*) from hb_OrderDetail where OrderID='LO-7'"), QStringList{"1"});
    // An order without payments goes whole, its line with it.
    deleteOrder("LO-8");
    EXPECT_EQ(LastMessage(), "记录已删除！");
    EXPECT_EQ(OwnerValues("select count(*) from hb_OrderInfo where OrderID='LO-8'"), QStringList{"0"});
    EXPECT_EQ(OwnerValues("select count(*) from hb_OrderDetail where OrderID='LO-8'"), QStringList{"0"})
        << "no line is left behind";
}
