// What the program reports as saved is saved, as typed and whole: the transaction on a connection
// that drops, guards that fail closed, uniqueness decided inside the write, editors that compare
// only what they show, payments held against each other, values kept as typed.
#include "TestSupport.h"

#include "admin/SysUserInfoUnit.h"
#include "customers/CustomerInfoUnit.h"
#include "customers/VisitInfoUnit.h"
#include "data/Clock.h"
#include "data/DbError.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "files/Texts.h"
#include "plans/WeekWorkUnit.h"
#include "sales/DueUnit.h"
#include "sales/OrderListUnit.h"
#include "ui/DateInput.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QTableView>
#include <QToolButton>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
// Another program's write, on a connection of its own in a thread of its own: it stores sql inside
// an open transaction, says so, and commits holdMs later, while this thread is blocked in a save.
class TRacingWriter {
public:
    // The constructor polls ready every 5 ms and returns only once the other connection holds its
    // write uncommitted. The save that follows therefore always meets the lock or the uncommitted
    // row.
    TRacingWriter(const QString& target, bool server, const QString& sql, int holdMs)
    {
        worker = std::thread([=, this] {
            // On the server the target is a libpq connection string; on SQLite it is the file path
            // in the file system's encoding.
            const QByteArray where = server ? target.toUtf8() : QFile::encodeName(target);
            const QByteArray statement = sql.toUtf8();
            if (server) {
                PGconn* conn = PQconnectdb(where.constData());
                Exec(conn, "begin");
                Exec(conn, statement.constData());
                // ready is set even when begin or the statement failed, so the constructor cannot
                // hang. The failure shows later through Succeeded.
                ready = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                Exec(conn, "commit");
                PQfinish(conn);
            } else {
                sqlite3* db = nullptr;
                // Opened read-write without the create flag, so a wrong path fails instead of
                // making a new database file.
                sqlite3_open_v2(where.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
                // With a busy timeout of 5000 ms, BEGIN IMMEDIATE waits for the test's own
                // connection rather than failing at once.
                sqlite3_busy_timeout(db, 5000);
                // BEGIN IMMEDIATE takes SQLite's write lock before the statement runs, and the
                // lock is held for holdMs. The test's save must wait, which SetWaitLimit(5000)
                // allows.
                ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
                     sqlite3_exec(db, statement.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
                ready = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
                sqlite3_close(db);
            }
        });
        while (!ready)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Joining here means a test that leaves the scope early still waits for the other side's
    // commit.
    ~TRacingWriter()
    {
        if (worker.joinable())
            worker.join();
    }
    bool Succeeded()
    {
        // Succeeded joins first, so ok is read after the commit and holds the final outcome.
        if (worker.joinable())
            worker.join();
        return ok;
    }

private:
    void Exec(PGconn* conn, const char* sql)
    {
        PGresult* r = PQexec(conn, sql);
        // ok stays false once any step fails. Later steps still run, so the commit is still
        // attempted and the connection closed.
        ok = ok && (PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK);
        PQclear(r);
    }
    std::thread worker;
    std::atomic<bool> ready{false};
    std::atomic<bool> ok{true};
};

class SecondRoundTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        // The fixed clock sets "this year" to 2026, which the date input test relies on.
        Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 30, 0)));
        LoginAsAdmin();
    }
    // Runs sql as the other user (asserting that it ran).
    QSqlQuery OtherRun(const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q(Other());
        // Without parameters the SQL runs as is; with them it is prepared and bound in order.
        // Failures are test failures but the query is still returned.
        if (params.isEmpty()) {
            EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
        } else {
            EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
            for (const QVariant& v : params)
                q.addBindValue(v);
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString() << " in " << sql.toStdString();
        }
        return q;
    }
    QVariant OtherValue(const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q = OtherRun(sql, params);
        // Returns the first column of the first row, or an invalid QVariant when there is no row.
        return q.next() ? q.value(0) : QVariant();
    }
    // A writer racing this test's next save, holding its row uncommitted for holdMs.
    std::unique_ptr<TRacingWriter> Racing(const QString& sql, int holdMs = 600)
    {
        // On the server the writer connects to the test's own database by URI; on SQLite it opens
        // the same file as the program.
        return std::make_unique<TRacingWriter>(testdb::OnServer() ? testdb::ServerUri(serverDatabase) : DatabasePath(),
                                               testdb::OnServer(), sql, holdMs);
    }
    int AddCustomer(const QString& code, const QString& name, const QString& date = "2015-06-01")
    {
        // The customer belongs to the administrator (UserID 1, department 1). Its Date1 defaults
        // to 2015-06-01 so later tests can check the add date is kept.
        return Sql("insert into hb_CustomerInfo(CusCode,Customer,CusPhone,UserID,UserName,DeptID,DeptName,Date1) "
                   "values(?,?,'1',1,'系统管理员',1,'总公司',?)",
                   {code, name, date})
            .lastInsertId()
            .toInt();
    }
    // Opens the customer editor on id, lets change type into it, saves; the messages shown.
    void EditCustomer(int id, const std::function<void(QDialog*)>& change)
    {
        // The handler runs while the editor's modal dialog is open: it applies the change and
        // presses save. If the save left the dialog open, for example after a refusal, it is
        // rejected so Open returns.
        OnModal([&](QDialog* dlg) {
            change(dlg);
            Click(Child<QPushButton>(dlg, "btnSave"));
            if (dlg->isVisible())
                dlg->reject();
        });
        TCustomerInfoForm editor;
        // Edit mode and the record ID are set before Open, which loads the row and runs the dialog
        // modally.
        editor.EditMode = "edit";
        editor.RecordID = id;
        editor.Open();
    }
};

// --- The transaction -------------------------------------------------------------------------------

TEST_F(SecondRoundTest, ASecondTransactionInsideAnOpenOneIsRefusedAlikeOnBothEngines)
{
    {
        TTransaction outer;
        dm().Run("insert into hb_ProductInfo(ProductCode,ProductName,SalePrice) values('N1','外层',1)");
        try {
            // Opening a transaction inside an open one throws DbError with a fixed sentence, on
            // both engines.
            TTransaction inner;
            ADD_FAILURE() << "a transaction was opened inside another";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.Sentence().contains("事务中不能再开始另一个事务")) << e.Sentence().toStdString();
        }
        EXPECT_TRUE(dm().InTransaction()) << "the outer transaction stays open";
        // Nothing of the outer one was stored by the refused inner one.
        EXPECT_EQ(OtherValue("select count(*) from hb_ProductInfo where ProductCode='N1'").toInt(), 0);
        // The outer transaction still commits normally, so the refused inner one disturbed neither
        // its state nor its row.
        outer.commit();
    }
    EXPECT_FALSE(dm().InTransaction());
    EXPECT_EQ(OtherValue("select count(*) from hb_ProductInfo where ProductCode='N1'").toInt(), 1);
}

TEST_F(SecondRoundTest, TheServerDroppingDuringASaveEndsInItsSentenceAndTheTransactionOnlyRollsBack)
{
    if (!testdb::OnServer())
        GTEST_SKIP() << "a server connection that drops";
    // The backend PID of the program's own connection, so the other connection can terminate
    // exactly that session.
    QSqlQuery pid = dm().Run("select pg_backend_pid()");
    ASSERT_TRUE(pid.next());
    const qlonglong backend = pid.value(0).toLongLong();
    Other();   // the other user's connection, made while connections are allowed
    // While the save unwinds, no new connection can be made: a destructor that connected again
    // would throw during the unwinding and end the program.
    // Connections are refused from elsewhere: a database cannot refuse them from inside.
    QSqlDatabase maintenance = Tdm::OpenServer(testdb::ServerUri("postgres"), "Maintenance");
    auto allowConnections = [&](bool allow) {
        QSqlQuery q(maintenance);
        EXPECT_TRUE(q.exec(QString("alter database \"%1\" allow_connections %2").arg(serverDatabase, allow ? "true" : "false")))
            << q.lastError().text().toStdString();
    };
    bool reported = false;
    try {
        TTransaction transaction;
        dm().Run("insert into hb_ProductInfo(ProductCode,ProductName,SalePrice) values('L1','断开前',1)");
        // Connections are refused before the session is terminated, so nothing can reconnect
        // between the kill and the failing insert.
        allowConnections(false);
        OtherRun("select pg_terminate_backend(?)", {backend});
        // This insert runs on the terminated session and throws ConnectionLost, and the
        // transaction's destructor ends the transaction by rolling back.
        dm().Run("insert into hb_ProductInfo(ProductCode,ProductName,SalePrice) values('L2','断开后',1)");
        transaction.commit();
    } catch (const DbError& e) {
        reported = true;
        EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost) << e.message().toStdString();
    }
    EXPECT_TRUE(reported);
    EXPECT_FALSE(dm().InTransaction());
    allowConnections(true);
    maintenance.close();
    // The handle is released before removeDatabase, since Qt warns when a connection is removed
    // while still referenced.
    maintenance = QSqlDatabase();
    QSqlDatabase::removeDatabase("Maintenance");
    // The next statement connects again, and nothing of the broken save is stored.
    QSqlQuery count = dm().Run("select count(*) from hb_ProductInfo where ProductCode in ('L1','L2')");
    ASSERT_TRUE(count.next());
    // Zero rows: L1 was inserted inside the broken transaction and was never committed.
    EXPECT_EQ(count.value(0).toInt(), 0);
    {
        // A new transaction on the reconnected session stores and commits normally.
        TTransaction again;
        dm().Run("insert into hb_ProductInfo(ProductCode,ProductName,SalePrice) values('L3','重连后',1)");
        again.commit();
    }
    EXPECT_EQ(OtherValue("select count(*) from hb_ProductInfo where ProductCode='L3'").toInt(), 1);
}

// --- Guards that must see --------------------------------------------------------------------------

TEST_F(SecondRoundTest, ACountThatFailsRaisesInsteadOfAnsweringNone)
{
    // A failing count throws DbError instead of returning 0, so 0 is returned only as a real
    // answer, as for the empty customer table.
    EXPECT_THROW(GetSqlCount("select count(*) from hb_NoSuchTable"), DbError);
    EXPECT_EQ(GetSqlCount("select count(*) from hb_CustomerInfo"), 0);
    Sql("insert into hb_Due(DueNum,OrderID,Amount,IsDel,UserID) values('G1','GO-1',5,0,1)");
    // CountEveryRow counts the rows whose column equals the value: one payment for GO-1 and none
    // for GO-2.
    EXPECT_EQ(CountEveryRow("hb_Due", "OrderID", "GO-1"), 1);
    EXPECT_EQ(CountEveryRow("hb_Due", "OrderID", "GO-2"), 0);
}

TEST_F(SecondRoundTest, AnOrderIsKeptWhenItsPaymentsCannotBeCounted)
{
    Sql("insert into hb_OrderInfo(OrderID,CusName,htMoney,yfMoney,TumoverDate,UserID,UserName,DeptID) "
        "values('GO-1','某客户',100,0,'2026-12-01',1,'系统管理员',1)");
    Sql("insert into hb_OrderDetail(OrderID,ProductName,Price,Qty,SumMoney) values('GO-1','产品',100,1,100)");
    // The payments' table cannot be read: the guard cannot tell, so nothing is deleted.
    Sql("alter table hb_Due rename to hb_DueAway");
    TOrderListForm form;
    form.resize(1000, 600);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* grid = Child<QTableView>(&form, "bsSkinDBGrid1");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    SelectRow(grid, 0);
    // Yes answers the delete confirmation. The table is renamed back before the counts, so the
    // checks and teardown see it again.
    Answer({true});
    Click(Child<QToolButton>(&form, "bsSkinSpeedButton4"));
    Sql("alter table hb_DueAway rename to hb_Due");
    EXPECT_EQ(errors.size(), 1) << "the failure is named";
    EXPECT_FALSE(messages.contains("记录已删除！"));
    EXPECT_EQ(Count("select count(*) from hb_OrderInfo where OrderID='GO-1'"), 1);
    EXPECT_EQ(Count("select count(*) from hb_OrderDetail where OrderID='GO-1'"), 1);
}

// --- Uniqueness inside the write -------------------------------------------------------------------

TEST_F(SecondRoundTest, ANumberStoredByAnotherUserDuringTheSaveGetsTheChecksSentence)
{
    // The other program's row is stored, uncommitted, as this save starts; it commits while the
    // save waits for it (the file's write lock, the server's unique index).
    dm().SetWaitLimit(5000);
    {
        auto other = Racing("insert into hb_Due(DueNum,OrderID,Amount,IsDel,UserID) values('RP-1','',5,0,1)");
        try {
            // The racer stored the same DueNum uncommitted. Once it commits, this insert hits the
            // uniqueness rule, and the DbError carries the duplicate-number sentence rather than
            // the engine's text.
            TDueForm::StorePayment({"RP-1", "", QVariant(), "某客户", "现金", 5.0, "系统管理员", "", "2026-12-12"}, "", 5.0);
            ADD_FAILURE() << "a payment number was stored twice";
        } catch (const DbError& e) {
            EXPECT_EQ(e.Sentence(), "此单据编号已存在，无法添加记录！");
        }
        EXPECT_TRUE(other->Succeeded());
    }
    EXPECT_EQ(Count("select count(*) from hb_Due where DueNum='RP-1'"), 1);

    // A login name, through the user editor.
    {
        auto other = Racing("insert into hb_SysUser(LogName,UseName,Pwd,RoleID,RoleName,DeptID,DeptName,State) "
                            "values('racer','他','x',1,'业务员',1,'总公司','在职')");
        // Fills the user editor with the racer's login name, picks the role by its text and the
        // first department, saves, then rejects.
        OnModal([](QDialog* dlg) {
            SetText(dlg, "LogName", "racer");
            SetText(dlg, "UseName", "我");
            SetText(dlg, "Pwd", "secret");
            auto* roles = Child<QComboBox>(dlg, "RoleName");
            roles->setCurrentIndex(roles->findText("业务员"));
            auto* depts = Child<QComboBox>(dlg, "DeptName");
            depts->setCurrentIndex(0);
            Click(Child<QPushButton>(dlg, "btnSave"));
            dlg->reject();
        });
        TSysUserInfoForm editor;
        editor.EditMode = "add";
        editor.Open();
        EXPECT_TRUE(other->Succeeded());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
    // The duplicate login is reported as an ordinary message, not an error box, and only the
    // racer's row exists.
    EXPECT_EQ(messages, QStringList{"此登录名称已被其他用户使用！"});
    EXPECT_EQ(Count("select count(*) from hb_SysUser where LogName='racer'"), 1);

    // A customer code, through the customer editor.
    messages.clear();
    {
        // The same race, with a customer code through the customer editor.
        auto other = Racing("insert into hb_CustomerInfo(CusCode,Customer) values('RC-1','他的客户')");
        OnModal([](QDialog* dlg) {
            SetText(dlg, "CusCode", "RC-1");
            SetText(dlg, "Customer", "我的客户");
            Click(Child<QPushButton>(dlg, "btnSave"));
            dlg->reject();
        });
        TCustomerInfoForm editor;
        editor.EditMode = "add";
        editor.Open();
        EXPECT_TRUE(other->Succeeded());
    }
    EXPECT_EQ(messages, QStringList{"此客户编号已存在！"});
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where CusCode='RC-1'"), 1);
}

// --- Only real conflicts ---------------------------------------------------------------------------

TEST_F(SecondRoundTest, AVisitStampedBesideAnOpenCustomerEditorIsNoConflictAndBothAreKept)
{
    // The other user's visit stamp changes VisState and LastVisDate, which the editor does not
    // show, so the save is no conflict. The phone, the stamp and the add date all survive.
    const int id = AddCustomer("V-1", "拜访的客户");
    EditCustomer(id, [&](QDialog* dlg) {
        // Meanwhile another user records a visit, which stamps the customer.
        OtherRun("update hb_CustomerInfo set VisState='需求确认',LastVisDate='2026-12-11' where ID=?", {id});
        SetText(dlg, "CusPhone", "020-1234");
    });
    EXPECT_EQ(messages, QStringList{"记录修改成功！"});
    QSqlQuery q = OtherRun("select CusPhone,VisState,LastVisDate,Date1 from hb_CustomerInfo where ID=?", {id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "020-1234");
    EXPECT_EQ(q.value(1).toString(), "需求确认") << "the visit's stamp is kept";
    EXPECT_EQ(ui::DateText(ui::StoredDate(q.value(2))), "2026-12-11");
    EXPECT_EQ(ui::DateText(ui::StoredDate(q.value(3))), "2015-06-01") << "the date it was added stays";
}

TEST_F(SecondRoundTest, ARecordHandedOverMeanwhileIsNamedSoNotAsDeleted)
{
    const int receiver = AddUser("li", "李四", "1");
    const int id = AddCustomer("H-1", "移交的客户");
    EditCustomer(id, [&](QDialog* dlg) {
        // The other user hands the customer over while the editor is open. The save names the
        // handover, and the customer keeps the receiver as owner.
        OtherRun("update hb_CustomerInfo set UserID=?,UserName='李四' where ID=?", {receiver, id});
        SetText(dlg, "CusPhone", "9");
    });
    EXPECT_EQ(messages, QStringList{"此记录已移交给他人！"});
    EXPECT_EQ(OtherValue("select UserID from hb_CustomerInfo where ID=?", {id}).toInt(), receiver);
}

// --- Values kept as typed --------------------------------------------------------------------------

TEST_F(SecondRoundTest, AnUnchangedSaveKeepsTheAddDateAndARenameReachesEveryCopyOfTheName)
{
    const int id = AddCustomer("N-1", "旧名称");
    // Saving without a change still succeeds, and Date1 keeps the add date instead of taking
    // today's.
    EditCustomer(id, [](QDialog*) {});
    EXPECT_EQ(messages, QStringList{"记录修改成功！"});
    EXPECT_EQ(ui::DateText(ui::StoredDate(Value("select Date1 from hb_CustomerInfo where ID=?", {id}))), "2015-06-01");

    // Copies of the customer's name sit in four tables. One contact belongs to another user in
    // department 2, and the rename must reach it as well.
    Sql("insert into hb_CustomerPerson(PersonName,CusID,CusName,UserID) values('王五',?,'旧名称',1)", {id});
    Sql("insert into hb_VisitInfo(VisCode,CusID,CusName,UserID) values('V1',?,'旧名称',1)", {id});
    Sql("insert into hb_OrderInfo(OrderID,CusId,CusName,htMoney,yfMoney,UserID) values('NO-1',?,'旧名称',10,0,1)", {id});
    Sql("insert into hb_Due(DueNum,OrderID,CusID,CusName,Amount,IsDel,UserID) values('ND-1','NO-1',?,'旧名称',5,0,1)", {id});
    // Another user's contact of this customer keeps a copy too.
    const int other = AddUser("zhao", "赵六", "1");
    Sql("insert into hb_CustomerPerson(PersonName,CusID,CusName,UserID,DeptID) values('赵的联系人',?,'旧名称',?,2)", {id, other});
    messages.clear();
    EditCustomer(id, [](QDialog* dlg) { SetText(dlg, "Customer", "新名称"); });
    EXPECT_EQ(messages, QStringList{"记录修改成功！"});
    for (const char* table : {"hb_CustomerPerson", "hb_VisitInfo", "hb_OrderInfo", "hb_Due"}) {
        SCOPED_TRACE(table);
        // Distinct names per table must be exactly the new name, so no row is left with the old
        // one.
        EXPECT_EQ(Values(QString("select distinct CusName from %1").arg(table)), QStringList{"新名称"});
    }
}

TEST_F(SecondRoundTest, TheAddDialogSavedAgainAfterACorrectionChangesTheRowItAdded)
{
    // A second save in the same add dialog, after a correction, updates the row the first save
    // added. The result is one customer and one first contact, both with the corrected name.
    OnModal([](QDialog* dlg) {
        SetText(dlg, "CusCode", "T-1");
        SetText(dlg, "Customer", "广州华信科枝");
        SetText(dlg, "CusPerson", "王经理");
        Click(Child<QPushButton>(dlg, "btnSave"));
        SetText(dlg, "Customer", "广州华信科技");   // the typo corrected
        Click(Child<QPushButton>(dlg, "btnSave"));
        dlg->reject();
    });
    TCustomerInfoForm editor;
    editor.EditMode = "add";
    editor.Open();
    EXPECT_EQ(messages, (QStringList{"记录保存成功！", "记录保存成功！"}));
    EXPECT_EQ(Values("select Customer from hb_CustomerInfo where CusCode='T-1'"), QStringList{"广州华信科技"});
    EXPECT_EQ(Values("select CusName from hb_CustomerPerson"), QStringList{"广州华信科技"}) << "one first contact, renamed";
}

TEST_F(SecondRoundTest, AMonthAndDayTypedIntoADateInputIsThisYearsDate)
{
    TDateInput input(nullptr, "Probe");
    input.show();
    // A typed month and day take the fixed clock's year, with either '-' or '/' between them.
    // editingFinished rewrites the text as year-month-day.
    QTest::keyClicks(&input, "12-14");
    EXPECT_EQ(input.Date(), QDate(2026, 12, 14));
    input.clear();
    QTest::keyClicks(&input, "3/5");
    EXPECT_EQ(input.Date(), QDate(2026, 3, 5));
    emit input.editingFinished();
    EXPECT_EQ(input.text(), "2026-03-05");
    // A month and day that make no date cannot be typed.
    input.clear();
    // The 0 is refused as it is typed, because February has no day 30, so the text stays "2-3".
    QTest::keyClicks(&input, "2-30");
    EXPECT_EQ(input.text(), "2-3");
}

TEST_F(SecondRoundTest, AWeekPlanEndingBeforeItStartsIsRefused)
{
    OnModal([](QDialog* dlg) {
        SetText(dlg, "PlanCode", "W-1");
        SetText(dlg, "PlanTitle", "第50周");
        Child<TDateEdit>(dlg, "StartDate")->setDate(QDate(2026, 12, 14));
        Child<TDateEdit>(dlg, "EndDate")->setDate(QDate(2026, 12, 7));
        // bsSkinButton1 is the week editor's save button. The end date falls before the start, so
        // nothing is stored.
        Click(Child<QPushButton>(dlg, "bsSkinButton1"));
        dlg->reject();
    });
    TWeekWorkForm editor;
    editor.EditMode = "add";
    editor.Open();
    EXPECT_EQ(messages, QStringList{"结束日期不能早于开始日期！"});
    EXPECT_EQ(Count("select count(*) from hb_WeekWork"), 0);
}

TEST_F(SecondRoundTest, ANewUserWithAnEmptyPasswordIsRefused)
{
    OnModal([](QDialog* dlg) {
        SetText(dlg, "LogName", "nopass");
        SetText(dlg, "UseName", "无密码");
        auto* roles = Child<QComboBox>(dlg, "RoleName");
        roles->setCurrentIndex(roles->findText("业务员"));
        Child<QComboBox>(dlg, "DeptName")->setCurrentIndex(0);
        // No password is typed, so the new user is refused with the empty-password message and no
        // row is written.
        Click(Child<QPushButton>(dlg, "btnSave"));
        dlg->reject();
    });
    TSysUserInfoForm editor;
    editor.EditMode = "add";
    editor.Open();
    EXPECT_EQ(messages, QStringList{"密码不能为空！"});
    EXPECT_EQ(Count("select count(*) from hb_SysUser where LogName='nopass'"), 0);
}

// --- Saved whole -----------------------------------------------------------------------------------

TEST_F(SecondRoundTest, AFirstContactOrAVisitsStampThatFailsFailsTheWholeSave)
{
    // Refuse blocks inserts into hb_CustomerPerson. The first contact's insert fails, the
    // customer's insert is undone with it, one error is shown and no success message appears.
    Refuse("no_contact", "insert", "hb_CustomerPerson");
    OnModal([](QDialog* dlg) {
        SetText(dlg, "CusCode", "F-1");
        SetText(dlg, "Customer", "有联系人的客户");
        SetText(dlg, "CusPerson", "王经理");
        Click(Child<QPushButton>(dlg, "btnSave"));
        dlg->reject();
    });
    {
        TCustomerInfoForm editor;
        editor.EditMode = "add";
        editor.Open();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where CusCode='F-1'"), 0);
    // The refusal is removed so the next part's inserts of contacts and visits can succeed.
    DropRefusal("no_contact", "hb_CustomerPerson");

    const int id = AddCustomer("F-2", "拜访的客户");
    Refuse("no_stamp", "update", "hb_CustomerInfo");
    errors.clear();
    OnModal([&](QDialog* dlg) {
        // ReceiveCustomer sets the visit's customer. Updates of hb_CustomerInfo are refused, so
        // the visit's stamp fails and the visit row is not kept.
        static_cast<TVisitInfoForm*>(dlg)->ReceiveCustomer(1, QString::number(id), "拜访的客户");
        SetText(dlg, "VisCode", "FV-1");
        Click(Child<QPushButton>(dlg, "bsSkinButton1"));
        dlg->reject();
    });
    {
        TVisitInfoForm visit;
        visit.EditMode = "add";
        visit.Open();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(Count("select count(*) from hb_VisitInfo where VisCode='FV-1'"), 0);
    DropRefusal("no_stamp", "hb_CustomerInfo");
}

TEST_F(SecondRoundTest, AnExhaustedKeyIsNamedAsSuchNotAsAFullDisk)
{
    AddCustomer("K-1", "第一个");
    // The key sequence is set to 9223372036854775807, the largest 64-bit value, so the next insert
    // cannot get a key. SQLite reports that case as a full database, which the error box must not
    // repeat.
    if (testdb::OnServer())
        Sql("select setval(pg_get_serial_sequence('hb_customerinfo','id'), 9223372036854775807)");
    else
        Sql("update sqlite_sequence set seq=9223372036854775807 where name='hb_CustomerInfo'");
    OnModal([](QDialog* dlg) {
        SetText(dlg, "CusCode", "K-2");
        SetText(dlg, "Customer", "第二个");
        Click(Child<QPushButton>(dlg, "btnSave"));
        dlg->reject();
    });
    TCustomerInfoForm editor;
    editor.EditMode = "add";
    editor.Open();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("编号已经用尽")) << errors[0].toStdString();
    EXPECT_FALSE(errors[0].contains("磁盘空间不足"));
}

// --- Payments --------------------------------------------------------------------------------------

class PaymentTest : public SecondRoundTest {
protected:
    void SetUp() override
    {
        SecondRoundTest::SetUp();
        // Each payment test starts with order PO-1 at 29500 owed and nothing paid.
        customer = AddCustomer("P-1", "付款客户");
        Sql("insert into hb_OrderInfo(OrderID,CusId,CusName,htMoney,yfMoney,UserID,UserName,DeptID) "
            "values('PO-1',?,'付款客户',29500,0,1,'系统管理员',1)",
            {customer});
    }
    double Paid() { return Value("select yfMoney from hb_OrderInfo where OrderID='PO-1'").toDouble(); }
    // The payment fields in StorePayment's order: number, order, customer ID, customer name,
    // method, amount, payer, an empty field and the date.
    QVariantList Payment(const QString& number, double amount)
    {
        return {number, "PO-1", customer, "付款客户", "现金", amount, "系统管理员", "", "2026-12-12"};
    }
    int customer = 0;
};

TEST_F(PaymentTest, TypingIntoTheFilledAmountReplacesItAndAnAmountOverTheOpenOneAsksFirst)
{
    // The first question is answered no and the second yes.
    Answer({false, true});
    OnModal([&](QDialog* dlg) {
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
        static_cast<TDueForm*>(dlg)->ReceiveOrder("PO-1", QString::number(customer), "付款客户", "29500");
        SetText(dlg, "DueNum", "PD-1");
        auto* payer = Child<QComboBox>(dlg, "DueUser");
        payer->setCurrentIndex(payer->findText("系统管理员"));
        auto* amount = Child<QLineEdit>(dlg, "Amount");
        dlg->activateWindow();
        // ReceiveOrder fills Amount with 29500. Clicking into it and typing must replace that
        // text, not append to it.
        QTest::mouseClick(amount, Qt::LeftButton, {}, amount->rect().center());
        QTest::qWait(20);
        QTest::keyClicks(amount, "10000");
        EXPECT_EQ(amount->text(), "10000") << "what is typed replaces the filled amount";
        // Over the open amount: asked, default no, nothing stored; then yes.
        SetText(dlg, "Amount", "30000");
        // 30000 is over the 29500 still open, so the save asks first. No leaves yfMoney at 0, and
        // the second save, answered yes, stores 30000.
        Click(Child<QPushButton>(dlg, "btnSave"));
        EXPECT_EQ(Paid(), 0);
        Click(Child<QPushButton>(dlg, "btnSave"));
        dlg->reject();
    });
    TDueForm form;
    form.EditMode = "add";
    form.Open();
    ASSERT_EQ(questions.size(), 2) << messages.join(" | ").toStdString() << errors.join(" | ").toStdString();
    EXPECT_EQ(questions[0], "提示|回款金额30000大于未付金额29500，是否继续？");
    EXPECT_EQ(Paid(), 30000);
    EXPECT_EQ(Count("select count(*) from hb_Due"), 1);
}

TEST_F(PaymentTest, TwoUsersPayingTheSameOrderCannotBothStoreTheOpenAmountReadBefore)
{
    // Both read 29500 open. The other user's payment is stored while this one's is being saved.
    dm().SetWaitLimit(5000);
    int asked = 0;
    {
        // The racer adds 29500 to yfMoney uncommitted. StorePayment reads the open amount after
        // the commit, 29500 − 29500 = 0, so it asks with (29500, 0). The answer no stores nothing
        // and returns false.
        auto other = Racing("update hb_OrderInfo set yfMoney=yfMoney+29500 where OrderID='PO-1'");
        EXPECT_FALSE(TDueForm::StorePayment(Payment("PD-2", 29500), "PO-1", 29500, [&](double amount, double open) {
            ++asked;
            EXPECT_EQ(amount, 29500);
            EXPECT_EQ(open, 0) << "the open amount is the one after the other's payment";
            return false;
        }));
        EXPECT_TRUE(other->Succeeded());
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Paid(), 29500);
    EXPECT_EQ(Count("select count(*) from hb_Due"), 0);
}

TEST_F(PaymentTest, AmountsAreComparedAndStoredInWholeFen)
{
    // In doubles 0.1 + 0.2 exceeds 0.3, but in fen 10 + 20 = 30 does not exceed 30, so no question
    // is asked.
    Sql("update hb_OrderInfo set htMoney=0.3 where OrderID='PO-1'");
    bool asked = false;
    auto ask = [&](double, double) {
        asked = true;
        return false;
    };
    EXPECT_TRUE(TDueForm::StorePayment(Payment("PF-1", 0.1), "PO-1", 0.1, ask));
    EXPECT_TRUE(TDueForm::StorePayment(Payment("PF-2", 0.2), "PO-1", 0.2, ask));
    EXPECT_FALSE(asked) << "0.1 + 0.2 is not more than 0.3";
    Sql("update hb_OrderInfo set htMoney=100 where OrderID='PO-1'");
    EXPECT_TRUE(TDueForm::StorePayment(Payment("PF-4", 10.005), "PO-1", 10.005, ask));
    // 10.005 is stored as 10.01, so a half fen rounds up to the next fen.
    EXPECT_EQ(Value("select Amount from hb_Due where DueNum='PF-4'").toDouble(), 10.01);
}

// --- The visit editor's Esc ------------------------------------------------------------------------

TEST_F(SecondRoundTest, EscInTheVisitEditorWithTypedNotesAsksFirst)
{
    // The first Esc, with notes typed, asks and is answered no, so the editor stays. The second
    // Esc is answered yes, so the dialog ends as Rejected.
    Answer({false, true});
    bool stayed = false;
    OnModal([&](QDialog* dlg) {
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
        Child<QPlainTextEdit>(dlg, "GTNR")->setPlainText("谈了价格");
        QTest::keyClick(dlg, Qt::Key_Escape);
        stayed = dlg->isVisible();
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    TVisitInfoForm visit;
    visit.EditMode = "add";
    EXPECT_EQ(visit.Open(), QDialog::Rejected);
    EXPECT_TRUE(stayed) << "answered no, the editor stays";
    EXPECT_EQ(questions, (QStringList{"提示|是否放弃所做的修改？", "提示|是否放弃所做的修改？"}));
}
}
