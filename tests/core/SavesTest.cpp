// Saves that can be trusted with two people at work: a second connection (another window, another
// machine) deletes, changes or locks what this one is saving, or a commit fails; what the program
// says afterwards is what is stored.
#include "TestSupport.h"

#include "admin/SysUserInfoUnit.h"
#include "data/Clock.h"
#include "data/DbError.h"
#include "data/dmUnit.h"
#include "customers/CusPersonUnit.h"
#include "customers/CustomerInfoUnit.h"
#include "plans/DayWorkUnit.h"
#include "plans/WeekWorkUnit.h"
#include "sales/DueUnit.h"
#include "sales/OrderUnit.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>

#include <functional>
#include <memory>

namespace {
class SavesTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 30, 0)));
        LoginAsAdmin();
    }
    // Runs sql as the other user (asserting that it ran).
    QSqlQuery OtherRun(const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q(Other());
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
        return q.next() ? q.value(0) : QVariant();
    }

    // Opens a customer editor in add mode, types a code and a name and saves.
    void SaveNewCustomer(const QString& code)
    {
        OnModal([code](QDialog* dlg) {
            SetText(dlg, "CusCode", code);
            SetText(dlg, "Customer", "客户" + code);
            Click(Child<QPushButton>(dlg, "btnSave"));
            dlg->reject();
        });
        TCustomerInfoForm dlg;
        dlg.EditMode = "add";
        dlg.Open();
    }

};

// One editor of the table below: its table, which input is typed, which button saves and which
// column another user changes behind the editor's back.
struct EditorCase {
    const char* name;
    std::function<std::unique_ptr<TEditorDialog>()> editor;
    const char* table;
    const char* input;         // typed by this user
    const char* column;        // where the typed input is stored
    const char* saveButton;
    const char* otherColumn;   // changed by the other user
};

class EditorConflictTest : public SavesTest {
protected:
    int MakeCustomer()
    {
        return Sql("insert into hb_CustomerInfo(CusCode,Customer,CusPhone,UserID,UserName,Date1) values(?,'老客户','1',1,"
                   "'系统管理员','2026-01-05')",
                   {QString("K%1").arg(++customers)})
            .lastInsertId()
            .toInt();
    }
    int customers = 0;
    std::vector<EditorCase> Cases()
    {
        return {
            {"customer", [] { return std::make_unique<TCustomerInfoForm>(); }, "hb_CustomerInfo",
             "Customer", "Customer", "btnSave", "CusPhone"},
            {"contact", [] { return std::make_unique<TCusPersonForm>(); }, "hb_CustomerPerson",
             "PersonName", "PersonName", "bsSkinButton1", "Phone"},
            {"day plan", [] { return std::make_unique<TDayWorkForm>(); }, "hb_DayWork", "Title",
             "Title", "bsSkinButton1", "Memo1"},
            {"week plan", [] { return std::make_unique<TWeekWorkForm>(); }, "hb_WeekWork",
             "PlanTitle", "PlanTitle", "bsSkinButton1", "PlanMemo"},
            {"user", [] { return std::make_unique<TSysUserInfoForm>(); }, "hb_SysUser",
             "UseName", "UseName", "btnSave", "Phone"},
        };
    }
    // A row for the editor of table, with every kind of value its columns hold (dates and times
    // included, which the server keeps in types of their own).
    int MakeRow(const QString& table)
    {
        if (table == "hb_CustomerInfo")
            return MakeCustomer();
        if (table == "hb_CustomerPerson") {
            const int customer = MakeCustomer();
            return Sql("insert into hb_CustomerPerson(PersonName,CusID,CusName,Phone,Birthday,UserID,UserName,Date1) "
                       "values('王五',?,'老客户','1','1980-02-29',1,'系统管理员','2026-01-05')",
                       {customer})
                .lastInsertId()
                .toInt();
        }
        if (table == "hb_DayWork")
            return Sql("insert into hb_DayWork(Title,Memo1,PlantDate,PlantTime,State,UserID,UserName,DeptID,DeptName,Date1) "
                       "values('拜访','内容','2026-12-15','14:30:00','一般',1,'系统管理员',1,'总公司','2026-12-01')")
                .lastInsertId()
                .toInt();
        if (table == "hb_WeekWork")
            return Sql("insert into hb_WeekWork(PlanCode,PlanTitle,PlanMemo,StartDate,EndDate,UserID,UserName,Date1) "
                       "values('W1','第一周','备注','2026-12-07','2026-12-13',1,'系统管理员','2026-12-01')")
                .lastInsertId()
                .toInt();
        return AddUser("wang", "王五", "1", 1, 1);
    }

    // Opens the editor of c on row id in edit mode; while it is shown the user types into its
    // input, then meanwhile runs, then 保存 is pressed; handler then looks at the open editor.
    void EditWhile(const EditorCase& c, int id, const std::function<void()>& meanwhile,
                   const std::function<void(QDialog*)>& handler)
    {
        OnModal([&](QDialog* dlg) {
            SetText(dlg, c.input, "我的修改");
            meanwhile();
            Click(Child<QPushButton>(dlg, c.saveButton));
            handler(dlg);
            if (dlg->isVisible())
                dlg->reject();
        });
        auto editor = c.editor();
        editor->EditMode = "edit";
        editor->RecordID = id;
        editor->Open();
    }
};

TEST_F(EditorConflictTest, AnEditSavesWhenNobodyElseTouchedTheRow)
{
    for (const EditorCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const int id = MakeRow(c.table);
        EditWhile(c, id, [] {}, [](QDialog*) {});
        EXPECT_EQ(messages, QStringList{"记录修改成功！"});
        EXPECT_EQ(OtherValue(QString("select %1 from %2 where ID=?").arg(c.column, c.table), {id}).toString(), "我的修改");
    }
}

TEST_F(EditorConflictTest, AnEditOfARowAnotherUserDeletedIsRefusedAndWritesNothing)
{
    for (const EditorCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const int id = MakeRow(c.table);
        EditWhile(
            c, id, [&] { OtherRun(QString("delete from %1 where ID=?").arg(c.table), {id}); },
            [&](QDialog* dlg) {
                EXPECT_EQ(messages, QStringList{"此记录已被其他用户删除！"});
                EXPECT_TRUE(dlg->isVisible()) << "the editor stays open";
                EXPECT_EQ(TextOf(dlg, c.input), "我的修改") << "what was typed stays";
            });
        EXPECT_EQ(OtherValue(QString("select count(*) from %1 where ID=?").arg(c.table), {id}).toInt(), 0)
            << "the row does not come back";
    }
}

TEST_F(EditorConflictTest, AnEditOfARowAnotherUserChangedIsRefusedInsteadOfOverwritingIt)
{
    for (const EditorCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const int id = MakeRow(c.table);
        EditWhile(
            c, id, [&] { OtherRun(QString("update %1 set %2='他的修改' where ID=?").arg(c.table, c.otherColumn), {id}); },
            [&](QDialog* dlg) {
                EXPECT_EQ(messages, QStringList{"此记录已被其他用户修改，请重新打开后再保存！"});
                EXPECT_TRUE(dlg->isVisible());
                EXPECT_EQ(TextOf(dlg, c.input), "我的修改");
            });
        QSqlQuery q = OtherRun(QString("select %1,%2 from %3 where ID=?").arg(c.column, c.otherColumn, c.table), {id});
        ASSERT_TRUE(q.next());
        EXPECT_NE(q.value(0).toString(), "我的修改");
        EXPECT_EQ(q.value(1).toString(), "他的修改") << "the other user's change is kept";
    }
}

TEST_F(EditorConflictTest, ASalespersonCannotTakeBackACustomerTransferredMeanwhile)
{
    const int salesman = AddUser("zhang", "张三", "1");
    const int receiver = AddUser("li", "李四", "1");
    LoginAs(salesman);
    const int id = Sql("insert into hb_CustomerInfo(CusCode,Customer,UserID,UserName,Date1) values('T1','移交客户',?,'张三',"
                       "'2026-01-05')",
                       {salesman})
                       .lastInsertId()
                       .toInt();
    const EditorCase c = Cases().front();
    EditWhile(
        c, id, [&] { OtherRun("update hb_CustomerInfo set UserID=?,UserName='李四' where ID=?", {receiver, id}); },
        [&](QDialog*) { EXPECT_EQ(messages, QStringList{"此记录已移交给他人！"}); });
    EXPECT_EQ(OtherValue("select UserID from hb_CustomerInfo where ID=?", {id}).toInt(), receiver);
}

TEST_F(SavesTest, APaymentOrOrderForARecordDeletedMeanwhileIsRefusedWhole)
{
    Sql("insert into hb_OrderInfo(OrderID,htMoney,yfMoney) values('D1',100,0)");
    OtherRun("delete from hb_OrderInfo where OrderID='D1'");
    try {
        TDueForm::StorePayment({"P1", "D1", QVariant(), "", "现金", 10.0, "系统管理员", "", "2026-12-12"}, "D1", 10.0);
        ADD_FAILURE() << "a payment for a deleted order was stored";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Gone);
        EXPECT_EQ(e.Sentence(), "此订单已被其他用户删除，回款没有保存！");
    }
    EXPECT_EQ(Count("select count(*) from hb_Due"), 0);

    const int customer = Sql("insert into hb_CustomerInfo(CusCode,Customer) values('C9','将被删除')").lastInsertId().toInt();
    OtherRun("delete from hb_CustomerInfo where ID=?", {customer});
    const QVariantList header{"N1", customer, "将被删除", "", "", "", "2026-12-12", 30, 0, 1, "系统管理员", 1, "",
                              "2026-12-12 09:00:00"};
    const QList<QVariantList> lines{{"产品", "", "", 10, 3, "个", 30, QVariant(QMetaType::fromType<QString>()), ""}};
    EXPECT_THROW(TOrderForm::StoreNewOrder(header, lines), DbError);
    EXPECT_EQ(Count("select count(*) from hb_OrderInfo"), 0);
    EXPECT_EQ(Count("select count(*) from hb_OrderDetail"), 0) << "no line of the refused order is kept";
}

TEST_F(SavesTest, ACommitThatFailsIsRolledBackAndTheNextSaveIsStoredForGood)
{
    // A check that only the commit makes: a deferred reference to a row that does not exist,
    // added by every new customer while the guard trigger is there.
    if (testdb::OnServer()) {
        Sql("create table commit_guard(cid bigint references hb_CustomerInfo(ID) deferrable initially deferred)");
        Sql("create function guard_insert() returns trigger language plpgsql as "
            "$$ begin insert into commit_guard values(-1); return new; end $$");
        Sql("create trigger guard after insert on hb_CustomerInfo for each row execute function guard_insert()");
    } else {
        Sql("PRAGMA foreign_keys=ON");
        Sql("create table commit_guard(cid integer references hb_CustomerInfo(ID) deferrable initially deferred)");
        Sql("create trigger guard after insert on hb_CustomerInfo begin insert into commit_guard values(-1); end");
    }
    SaveNewCustomer("F1");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("无法保存记录：")) << errors[0].toStdString();
    EXPECT_TRUE(messages.isEmpty()) << "no success is reported";
    EXPECT_FALSE(dm().InTransaction());

    Sql(testdb::OnServer() ? "drop trigger guard on hb_CustomerInfo" : "drop trigger guard");
    SaveNewCustomer("F2");
    EXPECT_EQ(messages, QStringList{"记录保存成功！"});
    // Stored for good: the other user sees it now, and can write at once (nothing is held open).
    EXPECT_EQ(OtherValue("select count(*) from hb_CustomerInfo where CusCode='F2'").toInt(), 1);
    EXPECT_EQ(OtherValue("select count(*) from hb_CustomerInfo where CusCode='F1'").toInt(), 0);
    OtherRun("update hb_CustomerInfo set CusPhone='9' where CusCode='F2'");
    dm().Close();   // a window that closes keeps what it was told was saved
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where CusCode='F2'"), 1);
}

TEST_F(SavesTest, AWaitForAnotherUsersLockEndsInTheBusyMessageWithinTheLimit)
{
    // The other user holds the customers: a write transaction on the file, an exclusive lock
    // (what ALTER TABLE or VACUUM FULL take) on the server.
    QSqlDatabase other = Other();
    ASSERT_TRUE(other.transaction());
    if (testdb::OnServer())
        OtherRun("lock table hb_CustomerInfo in access exclusive mode");
    else
        OtherRun("insert into hb_CustomerInfo(CusCode,Customer) values('X1','他的客户')");
    dm().SetWaitLimit(400);
    QElapsedTimer timer;
    timer.start();
    SaveNewCustomer("B1");
    EXPECT_LT(timer.elapsed(), 4000);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("无法保存记录：数据库正忙，请稍后再试。")) << errors[0].toStdString();
    if (testdb::OnServer()) {   // a read waits no longer than a write
        errors.clear();
        timer.restart();
        ui::RunGuarded([] { dm().Run("select count(*) from hb_CustomerInfo"); });
        EXPECT_LT(timer.elapsed(), 4000);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith("数据库正忙，请稍后再试。")) << errors[0].toStdString();
    }
    ASSERT_TRUE(other.commit());
    SaveNewCustomer("B1");
    EXPECT_EQ(messages, QStringList{"记录保存成功！"});
    EXPECT_EQ(OtherValue("select count(*) from hb_CustomerInfo where CusCode='B1'").toInt(), 1);
}

TEST_F(SavesTest, AFullDiskOrAReadOnlyFileIsNamedInTheMessage)
{
    if (testdb::OnServer())
        GTEST_SKIP() << "the database file's own conditions";
    struct {
        const char* setup;
        const char* undo;
        const char* sentence;
    } cases[] = {
        // The file may not grow by another page: what a full disk does to a write.
        {"PRAGMA max_page_count=1", "PRAGMA max_page_count=1073741823", "无法保存记录：磁盘空间不足"},
        // Refused as a file opened read-only is (root, who runs the tests, can write any file).
        {"PRAGMA query_only=1", "PRAGMA query_only=0", "无法保存记录：数据库文件是只读的"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        errors.clear();
        messages.clear();
        Sql(QString::fromLatin1(c.setup));
        if (QString(c.setup).contains("max_page_count")) {
            // The file may not grow, and what room its pages had left is taken.
            QSqlQuery fill(dm().SysConn());
            int filler = 0;
            for (const int bytes : {1000, 100, 10, 1}) {
                while (filler < 100000 && fill.exec(QString("insert into hb_CustomerInfo(CusCode,CusMemo) values('Z%1',hex(zeroblob(%2)))")
                                                        .arg(++filler)
                                                        .arg(bytes))) {
                }
                ASSERT_TRUE(fill.lastError().text().contains("full")) << fill.lastError().text().toStdString();
            }
        }
        SaveNewCustomer(QString("R%1").arg(++n));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(QString::fromUtf8(c.sentence))) << errors[0].toStdString();
        EXPECT_TRUE(messages.isEmpty());
        Sql(QString::fromLatin1(c.undo));
    }
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where CusCode like 'R%'"), 0);
}

TEST_F(SavesTest, ErrorsOfTheEnginesAreSortedIntoSentences)
{
    struct {
        const char* code;
        const char* text;
        DbError::Kind kind;
    } cases[] = {
        {"5", "database is locked", DbError::Kind::Busy},
        {"13", "database or disk is full", DbError::Kind::DiskFull},
        {"8", "attempt to write a readonly database", DbError::Kind::ReadOnly},
        {"11", "database disk image is malformed", DbError::Kind::Corrupt},
        {"2067", "UNIQUE constraint failed: hb_CustomerInfo.CusCode", DbError::Kind::Duplicate},
        {"55P03", "canceling statement due to lock timeout", DbError::Kind::Busy},
        {"57014", "canceling statement due to statement timeout", DbError::Kind::Busy},
        {"57P01", "terminating connection due to administrator command", DbError::Kind::ConnectionLost},
        {"53100", "could not extend file: No space left on device", DbError::Kind::DiskFull},
        {"", "server closed the connection unexpectedly", DbError::Kind::ConnectionLost},
        {"", "connection to server at \"db\" failed: FATAL:  password authentication failed for user \"crm\"",
         DbError::Kind::LoginRefused},
        {"", "connection to server at \"db\" failed: Connection refused", DbError::Kind::Unreachable},
        {"1", "no such table: hb_Nothing", DbError::Kind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const DbError e(QSqlError(QString(), QString::fromUtf8(c.text), QSqlError::StatementError, QString::fromLatin1(c.code)));
        EXPECT_EQ(e.kind(), c.kind);
        EXPECT_EQ(e.Detail(), QString::fromUtf8(c.text)) << "the engine's text goes with the sentence";
        EXPECT_FALSE(e.Sentence().isEmpty());
    }
    EXPECT_EQ(DbError(DbError::Kind::Busy, "x").Sentence(), "数据库正忙，请稍后再试。");
}
}
