// The delivered database: every table and column the program uses, the views and the starting rows.
#include "TestSupport.h"

#include "app/MainUnit.h"
#include "data/PasswordHash.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"

#include <QFile>
#include <QProcess>

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QSqlRecord>

namespace {
class DeliveredDatabaseTest : public TCrmTest {
protected:
    // The table's column names as the engine stores them (the server folds them to lower case).
    static QStringList Columns(const QString& table)
    {
        // QSqlDatabase::record gives an empty record for a table it cannot find. A missing table
        // therefore comes back as an empty list rather than an error, and the caller asserts on
        // that.
        const QSqlRecord record = dm().SysConn().record(StoredNames({table}).first());
        QStringList names;
        for (int i = 0; i < record.count(); ++i)
            names << record.fieldName(i);
        return names;
    }
};
}

// Each table is listed with its columns in one string, separated by single spaces. Only presence
// is checked, so extra columns in the database pass. Names are compared without regard to case
// because the server stores them folded.
TEST_F(DeliveredDatabaseTest, EveryTableHasItsColumns)
{
    const QMap<QString, QString> tables = {
        {"hb_SysUser", "ID LogName UseName Pwd DeptID DeptName RoleID RoleName Birthday Phone MovePhone eMail QQ Address State"},
        {"hb_SysRole", "ID RoleName FindRole Vis"},
        {"hb_SysPower", "RoleName MenuName"},
        {"hb_SysMenu", "MenuCode MenuName TopID"},
        {"hb_SysDept", "ID DeptName TopID Date1 xh"},
        {"hb_SysArea", "ID AreaName TopID xh"},
        {"hb_SysCode", "CodeNum CodeName xh"},
        {"hb_SysCodeChild", "ID Datum CodeNum xh"},
        {"hb_CustomerInfo",
         "ID CusCode Customer CusName CusDept CusPerson CusType CusSource CusBind CusBuyType CusSumPerson CusSumMoney "
         "CusBusiness CusYearMoney CusCountry CusArea CusChildArea CusZip CusAreaNum CusPhone CusFax CusMovePhone "
         "CusMail CusInter CusAddress CusMemo ThreeYearInfo QZTZ VisState LastVisDate UserID UserName DeptID DeptName "
         "Date1"},
        {"hb_CustomerPerson",
         "ID CusID CusName PersonName CusDept Birthday Sex ZW MovePhone Phone eMail QQ MSN Address PersonLike Memo1 JG "
         "JSR JSRGX Likes TD StudentMemo LikeClass XQ LW UserID UserName DeptID DeptName Date1"},
        {"hb_VisitInfo",
         "ID VisCode CusID CusName VisPerson VisType VisState VisDate VisTime NextDate NextTime GTMB GTNR Product UserID "
         "UserName DeptID DeptName Date1"},
        {"hb_ProductInfo", "ProductCode ProductName Type1 Colors cpxh BuyPrice SalePrice Units"},
        {"hb_OrderInfo",
         "ID OrderID CusId CusName OrderType PayType OrderState TumoverDate htMoney yfMoney MoneyState UserID UserName "
         "DeptID DeptName Date1"},
        {"hb_OrderDetail", "OrderID ProductName Colors cpxh Price Qty Units SumMoney WarnDate Memo1"},
        {"hb_Due",
         "id DueNum OrderID CusID CusName Amount DueDate DueUser MethordName Remarks UserID UserName DeptID DeptName Date1 IsDel"},
        {"hb_DayWork", "ID Title Memo1 PlantDate PlantTime State UserID UserName DeptID DeptName Date1"},
        {"hb_WeekWork",
         "ID PlanCode PlanTitle PlanMemo PlanFlag PlanReason PlanJY StartDate EndDate UserID UserName DeptID DeptName Date1"},
        {"hb_MonthWork",
         "ID PlanCode PlanTitle PlanMemo PlanFlag PlanReason PlanJY StartDate EndDate UserID UserName DeptID DeptName Date1"},
        {"hb_MailServer", "ServerName ServerAddress MailName MailPwd UserID"},
        {"hb_MailBody", "SendMail ReadMail MailTitle MailBody Date1 SendFail SendState UserID UserName"},
    };
    // QMap iterates in key order, so failures are reported table by table in alphabetical order.
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        const QStringList have = Columns(it.key());
        // The assertion stops the test at the first missing table, since every column check on it
        // would fail as well.
        ASSERT_FALSE(have.isEmpty()) << "missing table " << it.key().toStdString();
        for (const QString& column : it.value().split(' '))
            EXPECT_TRUE(have.contains(column, Qt::CaseInsensitive)) << it.key().toStdString() << "." << column.toStdString();
        // every table has an integer key the screens can address rows by
        EXPECT_TRUE(have.contains("ID", Qt::CaseInsensitive)) << it.key().toStdString();
        // The file's tables check their values' types as the server's columns always do.
        if (!testdb::OnServer()) {
            // In the SQLite file a table's CREATE statement is kept in sqlite_master. Finding
            // STRICT in that text shows the table refuses values of the wrong type. For a table
            // with no entry the value is null and the text empty, so the check fails.
            const QString sql = Value("select sql from sqlite_master where name=?", {it.key()}).toString();
            EXPECT_TRUE(sql.contains("STRICT", Qt::CaseInsensitive)) << it.key().toStdString();
        }
    }
}

// Customer 1 has a person, two visits and two orders. Customer 2 has one visit and no orders, so
// each view is also tried with an absent row.
TEST_F(DeliveredDatabaseTest, ViewsGiveTheColumnsAndFiguresRead)
{
    Sql("insert into hb_CustomerInfo(ID,CusCode,Customer,UserID) values(1,'C1','甲',1),(2,'C2','乙',1)");
    Sql("insert into hb_CustomerPerson(CusID,CusName,PersonName,Sex,Birthday,UserID) values(1,'甲','王','男','1980-03-09',1)");
    Sql("insert into hb_VisitInfo(VisCode,CusID) values('V1',1),('V2',1),('V3',2)");
    Sql("insert into hb_OrderInfo(OrderID,CusId,htMoney) values('O1',1,100.5),('O2',1,200)");

    // The birthday '1980-03-09' must come out as the month '03' and the day '09', two-digit text
    // with the leading zero kept.
    QSqlQuery b = Sql("select CusName,PersonName,Sex,Birthday,UserID,mm,dd from ViewCusBirthday");
    ASSERT_TRUE(b.next());
    EXPECT_EQ(b.value("mm").toString(), "03");
    EXPECT_EQ(b.value("dd").toString(), "09");
    EXPECT_EQ(b.value("CusName").toString(), "甲");
    // VisCount counts visits per CusID: 2 for customer 1 (V1 and V2), 1 for customer 2 (V3).
    EXPECT_EQ(Value("select VisCount from ViewVisitInfo where CusID=1").toInt(), 2);
    EXPECT_EQ(Value("select VisCount from ViewVisitInfo where CusID=2").toInt(), 1);
    QSqlQuery o = Sql("select OrderCount,OrderSumMoney from ViewOrderInfo where CusID=1");
    ASSERT_TRUE(o.next());
    EXPECT_EQ(o.value(0).toInt(), 2);
    // OrderSumMoney adds the htMoney of O1 and O2: 100.5 + 200 = 300.5.
    EXPECT_DOUBLE_EQ(o.value(1).toDouble(), 300.5);
    // A customer without orders has no row in ViewOrderInfo at all, so Value gives an invalid
    // QVariant rather than a zero count.
    EXPECT_FALSE(Value("select CusID from ViewOrderInfo where CusID=2").isValid());
}

TEST_F(DeliveredDatabaseTest, StartingRows)
{
    EXPECT_NE(Value("select TopID from hb_SysDept where ID=0").toInt(), 0);
    EXPECT_EQ(Value("select RoleName from hb_SysRole where ID=0").toString(), "管理员");
    QSqlQuery admin = Sql("select LogName,Pwd,State,RoleID from hb_SysUser");
    ASSERT_TRUE(admin.next());
    EXPECT_EQ(admin.value(2).toString(), "在职");
    EXPECT_EQ(admin.value(3).toInt(), 0);
    // The stored Pwd must accept the plain password "admin" when checked by CheckLoginPassword.
    EXPECT_TRUE(CheckLoginPassword("admin", admin.value(1).toString()));   // as the login window's hint says
    // FindRole is held as text. The value '2' is the one DataScopeAnd turns into a limit to the
    // user's own rows.
    EXPECT_EQ(Value("select FindRole from hb_SysRole where RoleName='业务员'").toString(), "2");

    QStringList codes;
    // The correlated subquery counts each code's child rows in the same pass. A code without
    // children therefore fails with its CodeNum named.
    QSqlQuery c = Sql("select CodeNum,(select count(*) from hb_SysCodeChild d where d.CodeNum=c.CodeNum) "
                      "from hb_SysCode c order by xh");
    while (c.next()) {
        codes << c.value(0).toString();
        EXPECT_GT(c.value(1).toInt(), 0) << c.value(0).toString().toStdString();
    }
    // The codes run in xh order, 15 of them: A001, then A003 through A016, with A002 absent.
    EXPECT_EQ(codes, (QStringList{"A001", "A003", "A004", "A005", "A006", "A007", "A008", "A009", "A010", "A011",
                                  "A012", "A013", "A014", "A015", "A016"}));
}

// Every catalogue row must have an action on the main form. Rows with TopID 0 are menus; the
// others are commands a role can be granted.
TEST_F(DeliveredDatabaseTest, MenuCatalogueNamesEveryGrantableCommand)
{
    LoginAsAdmin();
    TMainForm form;
    QSqlQuery q = Sql("select MenuCode,MenuName,TopID from hb_SysMenu");
    QSet<QString> commands;
    int topLevel = 0;
    while (q.next()) {
        const QString code = q.value(0).toString();
        // The test stops on a null action, since the lines below use it.
        QAction* action = form.MenuAction(code);
        ASSERT_NE(action, nullptr) << "no menu item " << code.toStdString();
        if (q.value(2).toInt() == 0) {
            ++topLevel;
            EXPECT_NE(action->menu(), nullptr) << code.toStdString();
        } else {
            commands << code;
            // For MonthRMenu the catalogue's name is compared with a fixed text instead of the
            // action's own text. Every other command's name must equal its action text.
            if (code == "MonthRMenu")
                EXPECT_EQ(q.value(1).toString(), "月计划明细胞");
            else
                EXPECT_EQ(q.value(1).toString(), action->text()) << code.toStdString();
        }
    }
    // 7 top-level menus plus 46 commands make 53 rows, the count the build test expects in a
    // freshly made file.
    EXPECT_EQ(topLevel, 7);
    EXPECT_EQ(commands.size(), 46);
    EXPECT_FALSE(commands.contains("N23"));
    EXPECT_FALSE(commands.contains("N35"));
    // backup and restore are the administrator's alone: no role can be granted them
    EXPECT_FALSE(commands.contains("BackupMenu"));
    // BackupMenu and RestoreMenu stay out of the catalogue yet still exist as actions on the form,
    // so no role can be granted them.
    EXPECT_FALSE(commands.contains("RestoreMenu"));
    EXPECT_NE(form.MenuAction("BackupMenu"), nullptr);

    // every permission row names a real menu item
    QSqlQuery p = Sql("select MenuName from hb_SysPower");
    // Each hb_SysPower row must name a code the form knows, so no grant points at an absent item.
    while (p.next())
        EXPECT_NE(form.MenuAction(p.value(0).toString()), nullptr) << p.value(0).toString().toStdString();
}

TEST_F(DeliveredDatabaseTest, StrictColumnsRefuseWrongTypes)
{
    // Text that is not a number is refused by the REAL column. ExecSql reports this as false
    // rather than throwing. Numeric text such as '12.5' is stored as 12.5, and yfMoney, not given,
    // reads back as 0.
    EXPECT_FALSE(ExecSql("insert into hb_OrderInfo(OrderID,htMoney) values('x',?)", {"abc"}));
    EXPECT_TRUE(ExecSql("insert into hb_OrderInfo(OrderID,htMoney) values('y',?)", {"12.5"}));
    EXPECT_DOUBLE_EQ(Value("select htMoney from hb_OrderInfo where OrderID='y'").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(Value("select yfMoney from hb_OrderInfo where OrderID='y'").toDouble(), 0);
}

// The database builder runs as a separate process with --if-absent, first on the test's own file
// and then on a path that does not exist yet.
TEST_F(DeliveredDatabaseTest, BuildNeverReplacesAnExistingFile)
{
    Sql("insert into hb_CustomerInfo(CusCode,Customer) values('KEEP','用户的数据')");
    // The connection is closed before the builder touches the file. The row inserted above is the
    // marker that shows the file survived.
    dm().Close();
    // CRM_DB_SCRIPTS holds the script paths joined by '|'. They follow the target path on the
    // builder's command line.
    const QStringList scripts = QString::fromUtf8(CRM_DB_SCRIPTS).split('|');
    QProcess build;
    build.start(QString::fromUtf8(CRM_MAKEDB), QStringList{"--if-absent", DatabasePath()} + scripts);
    // A builder that hangs longer than 30 seconds fails the test here instead of blocking it.
    ASSERT_TRUE(build.waitForFinished(30000));
    EXPECT_EQ(build.exitCode(), 0);
    EXPECT_EQ(Value("select Customer from hb_CustomerInfo where CusCode='KEEP'").toString(), "用户的数据");

    // and makes a complete new file where there is none
    QTemporaryDir fresh;
    // The path includes a subdirectory the temporary directory does not yet have, so the run
    // succeeds only if the builder creates it too.
    const QString path = fresh.filePath("Pemrox/PemroxCRM.mdb");
    build.start(QString::fromUtf8(CRM_MAKEDB), QStringList{"--if-absent", path} + scripts);
    ASSERT_TRUE(build.waitForFinished(30000));
    EXPECT_EQ(build.exitCode(), 0) << build.readAllStandardError().toStdString();
    // The data module is pointed at the new file before its menu rows are counted.
    dm().SetDatabasePath(path);
    EXPECT_EQ(GetSqlCount("select count(*) from hb_SysMenu"), 53);
    // No ".part" file may be left beside the finished database.
    EXPECT_FALSE(QFile::exists(path + ".part"));
}
