// The operations log: every change of the logged tables recorded by the database itself with the
// logged-in user, the log screen (newest first, in words, filtered, exported), bringing back a
// deleted record and undoing a merge of customers.
#include "AdminFixture.h"

#include "admin/AuditLogUnit.h"
#include "app/BackupUnit.h"
#include "customers/CustomerInfoUnit.h"
#include "customers/CustomerMerge.h"
#include "data/AuditRestore.h"
#include "data/AuditText.h"
#include "data/AuditTrail.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "data/ServerUnit.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "ui/DateInput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyledItemDelegate>

namespace {
class AuditLogTest : public AdminTest {
protected:
    struct TLogged {
        QString user;
        QString action;
        QString table;
        qlonglong rowId = 0;
        QString rowName;
        QJsonObject before;
        QJsonObject after;
    };

    // The log's rows after the one with key since, oldest first.
    QList<TLogged> LogSince(qlonglong since)
    {
        QList<TLogged> rows;
        QSqlQuery q = Sql("select UserName, Action, TableName, RowID, RowName, OldValues, NewValues from hb_AuditLog "
                          "where ID > ? order by ID",
                          {since});
        while (q.next())
            rows.push_back({q.value(0).toString(), q.value(1).toString(), AuditText::TableOf(q.value(2).toString()),
                            q.value(3).toLongLong(), q.value(4).toString(), AuditText::Values(q.value(5).toString()),
                            AuditText::Values(q.value(6).toString())});
        return rows;
    }
    qlonglong LastLog() { return Value("select coalesce(max(ID), 0) from hb_AuditLog").toLongLong(); }

    int Customer(const QString& code, const QString& name, int userId = 1, const QString& phone = {})
    {
        return Sql("insert into hb_CustomerInfo(CusCode,Customer,CusPhone,UserID,UserName,DeptID,DeptName,Date1) "
                   "values(?,?,?,?,'系统管理员',0,'总公司','2026-01-01')",
                   {code, name, phone.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(phone), userId})
            .lastInsertId()
            .toInt();
    }
    int Contact(int cusId, const QString& cusName, const QString& person)
    {
        return Sql("insert into hb_CustomerPerson(CusID,CusName,PersonName,MovePhone,UserID,UserName,DeptID,Date1) "
                   "values(?,?,?,'13900000000',1,'系统管理员',0,'2026-01-02')",
                   {cusId, cusName, person})
            .lastInsertId()
            .toInt();
    }

    std::unique_ptr<TAuditLogForm> ShowLog()
    {
        auto screen = std::make_unique<TAuditLogForm>();
        screen->resize(1200, 600);
        screen->show();
        QCoreApplication::processEvents();
        return screen;
    }
    // The grid's rows as "用户|操作|对象|内容", in the words the grid shows.
    static QStringList Shown(TAuditLogForm& screen)
    {
        QStringList rows;
        QTableView* grid = screen.Grid();
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 2; c <= 5; ++c) {
                const QModelIndex index = grid->model()->index(r, c);
                auto* delegate = qobject_cast<QStyledItemDelegate*>(grid->itemDelegateForColumn(c));
                const QVariant value = index.data();
                cells << (delegate ? delegate->displayText(value, QLocale()) : value.toString());
            }
            rows << cells.join('|');
        }
        return rows;
    }
};

// Inserts, updates and deletes are logged with the values that matter; an update of the program's
// own search keys alone, and the password's hash, never are.
TEST_F(AuditLogTest, EveryChangeIsLoggedWithItsValuesAndNoPasswordOrSearchKey)
{
    const qlonglong start = LastLog();
    const int id = Customer("HL-1", "华联公司");
    Sql("update hb_CustomerInfo set CusPhone=?, CusMemo=? where ID=?", {"010-1234", "老客户", id});
    Sql("update hb_CustomerInfo set SortName=?, SearchName=? where ID=?", {"hualian", "hl", id});
    Sql("update hb_CustomerInfo set CusPhone=CusPhone where ID=?", {id});   // nothing changes
    Sql("update hb_SysUser set Pwd=? where ID=1", {"new-hash"});
    Sql("update hb_SysUser set Phone=?, Pwd=? where ID=1", {"88886666", "other-hash"});
    Sql("delete from hb_CustomerInfo where ID=?", {id});

    const QList<TLogged> rows = LogSince(start);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].action, "新增");
    EXPECT_EQ(rows[0].table, "hb_CustomerInfo");
    EXPECT_EQ(rows[0].rowId, id);
    EXPECT_EQ(rows[0].rowName, "华联公司");
    EXPECT_TRUE(AuditText::ContentText(rows[0].table, rows[0].action, rows[0].before, rows[0].after)
                    .startsWith("客户编号：HL-1；客户名称：华联公司；"));
    EXPECT_EQ(rows[1].action, "修改");
    EXPECT_EQ(AuditText::ContentText(rows[1].table, rows[1].action, rows[1].before, rows[1].after),
              "电话：空 → 010-1234；客户描述：空 → 老客户");
    EXPECT_EQ(rows[2].table, "hb_SysUser");
    EXPECT_EQ(rows[2].after.keys(), QStringList{dm().IsServer() ? "phone" : "Phone"});
    EXPECT_EQ(rows[3].action, "删除");
    for (const TLogged& row : rows)
        for (const QJsonObject& values : {row.before, row.after})
            for (const QString& key : values.keys())
                EXPECT_FALSE(QStringList({"pwd", "sortname", "searchname", "searchphone"}).contains(key.toLower())) << key.toStdString();
    // The delete keeps the whole row, its key too: what a restore needs.
    EXPECT_EQ(rows[3].before.value(dm().IsServer() ? "cusphone" : "CusPhone").toString(), "010-1234");
    EXPECT_EQ(rows[3].before.value(dm().IsServer() ? "id" : "ID").toInteger(), id);
}

// On the file the program's connection names its logged-in user; a change made with another tool
// (a connection of its own) is logged without one.
TEST_F(AuditLogTest, TheFileLogsTheProgramsUserAndAnOutsideChangeWithout)
{
    if (dm().IsServer())
        GTEST_SKIP() << "the server names its login (see the server's test)";
    const qlonglong start = LastLog();
    const int li = AddUser("li", "李四", "1");
    const int id = Customer("HL-1", "华联公司", li);
    LoginAs(li);
    Sql("update hb_CustomerInfo set CusPhone='1' where ID=?", {id});
    {
        QSqlQuery outside(Other());
        ASSERT_TRUE(outside.exec(QStringLiteral("update hb_CustomerInfo set CusPhone='2' where ID=%1").arg(id)))
            << outside.lastError().text().toStdString();
    }
    QStringList users;
    for (const TLogged& row : LogSince(start))
        users << row.user;
    EXPECT_EQ(users, (QStringList{"系统管理员", "系统管理员", "李四", ""}));   // 李四 added, his customer, his update, outside
    // A connection opened later (after a restore, a reconnect) still names him.
    dm().Close();
    Sql("update hb_CustomerInfo set CusPhone='3' where ID=?", {id});
    EXPECT_EQ(LogSince(start).last().user, "李四");

    auto screen = ShowLog();
    EXPECT_EQ(Shown(*screen).mid(0, 2), (QStringList{"李四|修改|客户“华联公司”|电话：2 → 3", "外部修改|修改|客户“华联公司”|电话：1 → 2"}));
}

// On the server the user is the login; users read the log of their scope and cannot write it.
TEST_F(AuditLogTest, OnTheServerTheLoginIsTheUserAndTheLogIsReadOnly)
{
    if (!dm().IsServer())
        GTEST_SKIP() << "the server's roles and policies";
    const int li = AddUser("audit_li", "李审计", "x", 1, 1);   // 业务员: his own records
    const int mine = Customer("LI-1", "李的客户", li);
    Customer("ZH-1", "别人的客户", 1);
    LoginAs(li);
    dm().Run("update hb_CustomerInfo set CusPhone='5' where ID=?", {mine});
    QStringList seen;
    QSqlQuery q = dm().Run("select UserName, RowName from hb_AuditLog where Action=?", {"修改"});
    while (q.next())
        seen << q.value(0).toString() + "|" + q.value(1).toString();
    EXPECT_EQ(seen, QStringList{"李审计|李的客户"});
    q = dm().Run("select count(*) from hb_AuditLog where RowName=?", {"别人的客户"});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0) << "another's record is beyond his scope";
    for (const char* write : {"delete from hb_AuditLog", "update hb_AuditLog set UserName='x'",
                              "insert into hb_AuditLog(LogTime,Action,TableName) values(localtimestamp,'删除','hb_customerinfo')"})
        EXPECT_THROW(dm().Run(QString::fromUtf8(write)), DbError) << write;
    // The administrator's login reads it all.
    LoginAsAdmin();
    q = dm().Run("select count(*) from hb_AuditLog where RowName=?", {"别人的客户"});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

// The screen: newest first, 对象 and 内容 in words, and each filter narrowing the rows.
TEST_F(AuditLogTest, TheScreenShowsTheNewestFirstAndFilters)
{
    const qlonglong start = LastLog();
    const int id = Customer("HL-1", "华联公司");
    Contact(id, "华联公司", "张三");
    Sql("update hb_ProductInfo set SalePrice=SalePrice where 1=0");
    Sql("insert into hb_ProductInfo(ProductCode,ProductName,SalePrice) values('P1','打印机',100)");
    Sql("update hb_ProductInfo set SalePrice=120 where ProductCode='P1'");
    // Times of their own, to filter by date.
    Sql("update hb_AuditLog set LogTime=? where ID>? and TableName in ('hb_CustomerInfo','hb_customerinfo')", {"2026-01-10 08:00:00", start});
    Sql("update hb_AuditLog set LogTime=? where ID>? and TableName in ('hb_CustomerPerson','hb_customerperson')", {"2026-02-10 08:00:00", start});
    Sql("update hb_AuditLog set LogTime=? where ID>? and TableName in ('hb_ProductInfo','hb_productinfo')", {"2026-03-10 08:00:00", start});

    auto screen = ShowLog();
    const QStringList all = Shown(*screen);
    ASSERT_GE(all.size(), 4);
    const QString user = dm().IsServer() ? "外部修改" : "系统管理员";   // the tests' server login is the owner
    EXPECT_EQ(all.mid(0, 4), (QStringList{user + "|修改|产品“打印机”|销售价格：100 → 120",
                                          user + "|新增|产品“打印机”|产品编号：P1；产品名称：打印机；销售价格：100",
                                          user + "|新增|联系人“张三”|所属客户：华联公司；联系人：张三；手机：13900000000；业务员：系统管理员；添加日期：2026-01-02",
                                          user + "|新增|客户“华联公司”|客户编号：HL-1；客户名称：华联公司；拥有人：系统管理员；添加日期：2026-01-01；所属部门：总公司"}));

    screen->KindBox->setCurrentText("联系人");
    screen->SearchClick();
    EXPECT_EQ(Shown(*screen).size(), 1);
    screen->KindBox->setCurrentIndex(0);
    screen->SearchText->setText("打印");
    screen->SearchClick();
    EXPECT_EQ(Shown(*screen).size(), 2);
    screen->SearchText->setText("120");   // a value in the change
    screen->SearchClick();
    EXPECT_EQ(Shown(*screen).size(), 1);
    screen->SearchText->clear();
    screen->DateFrom->SetDate(QDate(2026, 2, 1));
    screen->DateTo->SetDate(QDate(2026, 2, 28));
    screen->SearchClick();
    EXPECT_EQ(Shown(*screen), QStringList{all.at(2)});
    screen->DateFrom->Clear();
    screen->DateTo->Clear();
    screen->UserBox->setCurrentText("外部修改");
    screen->SearchClick();
    EXPECT_EQ(Shown(*screen).size(), dm().IsServer() ? all.size() : 0);
}

// A salesperson's log screen on the file holds the records of his scope only.
TEST_F(AuditLogTest, ASalespersonSeesTheLogOfHisOwnRecords)
{
    const int li = AddUser("li", "李四", "1");   // 业务员: his own records
    Customer("LI-1", "李的客户", li);
    Customer("ZH-1", "别人的客户", 1);
    if (dm().IsServer())
        GTEST_SKIP() << "on the server the log's policy holds the scope (the server's test)";
    LoginAs(li);
    auto screen = ShowLog();
    const QStringList rows = Shown(*screen);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first().contains("李的客户"));
}

// 恢复: a deleted contact comes back with its key and values; an order with the lines deleted with it.
TEST_F(AuditLogTest, ADeletedRecordComesBackWithItsKeyAndItsChildren)
{
    const int id = Customer("HL-1", "华联公司");
    const int person = Contact(id, "华联公司", "张三");
    Sql("insert into hb_OrderInfo(OrderID,CusId,CusName,htMoney,UserID,UserName,DeptID,Date1) values('D-1',?,'华联公司',300,1,'系统管理员',0,'2026-02-01 10:00:00')", {id});
    Sql("insert into hb_OrderDetail(OrderID,ProductName,Price,Qty,SumMoney) values('D-1','打印机',100,2,200)");
    Sql("insert into hb_OrderDetail(OrderID,ProductName,Price,Qty,SumMoney) values('D-1','墨盒',50,2,100)");
    const QStringList linesBefore = Values("select ID || ProductName || SumMoney from hb_OrderDetail order by ID");
    {
        TTransaction transaction;
        dm().Change("delete from hb_OrderDetail where OrderID='D-1'");
        dm().Change("delete from hb_OrderInfo where OrderID='D-1'");
        transaction.commit();
    }
    dm().DeleteRow("hb_CustomerPerson", person);

    auto screen = ShowLog();
    // The newest row is the contact's deletion.
    ASSERT_TRUE(Shown(*screen).first().contains("删除|联系人“张三”"));
    Answer({true});
    Press(screen.get(), "RestoreButton");
    EXPECT_EQ(questions.last(), "提示|是否恢复此记录？");
    EXPECT_EQ(LastMessage(), "记录已恢复！");
    EXPECT_EQ(Values("select PersonName || MovePhone from hb_CustomerPerson where ID=?", {person}), QStringList{"张三13900000000"});
    // The same row again: nothing to do, said so.
    const int restoredRow = screen->Grid()->currentIndex().row();
    (void)restoredRow;
    const qlonglong orderDeleted = Value("select ID from hb_AuditLog where Action='删除' and RowName='D-1'").toLongLong();
    EXPECT_EQ(AuditRestore::RestoreDeleted(orderDeleted), QString());
    EXPECT_EQ(Values("select ID || ProductName || SumMoney from hb_OrderDetail order by ID"), linesBefore);
    EXPECT_EQ(Value("select htMoney from hb_OrderInfo where OrderID='D-1'").toDouble(), 300.0);
    EXPECT_EQ(AuditRestore::RestoreDeleted(orderDeleted), "订单“D-1”已经存在（已恢复过），无需恢复。");
}

// A restore that would break a rule says which and changes nothing.
TEST_F(AuditLogTest, ARestoreThatWouldBreakARuleIsRefused)
{
    const int id = Customer("HL-1", "华联公司");
    const int person = Contact(id, "华联公司", "张三");
    dm().DeleteRow("hb_CustomerPerson", person);
    dm().DeleteRow("hb_CustomerInfo", id);
    Customer("HL-1", "新华联");   // the code taken meanwhile
    const qlonglong contactLog = Value("select max(ID) from hb_AuditLog where Action='删除' and RowID=? and TableName in ('hb_CustomerPerson','hb_customerperson')", {person}).toLongLong();
    const qlonglong customerLog = Value("select max(ID) from hb_AuditLog where Action='删除' and RowID=? and TableName in ('hb_CustomerInfo','hb_customerinfo')", {id}).toLongLong();
    const struct {
        qlonglong log;
        QString refusal;
    } cases[] = {
        {contactLog, "联系人“张三”所属的客户“华联公司”已不存在，无法恢复。"},
        {customerLog, "客户编号“HL-1”已被其他记录使用，客户“华联公司”无法恢复。"},
    };
    const qlonglong logs = LastLog();
    for (const auto& c : cases) {
        EXPECT_EQ(AuditRestore::RestoreDeleted(c.log), c.refusal);
        EXPECT_EQ(Value("select count(*) from hb_CustomerPerson").toInt(), 0);
        EXPECT_EQ(Value("select count(*) from hb_CustomerInfo where ID=?", {id}).toInt(), 0);
        EXPECT_EQ(LastLog(), logs) << "nothing written";
    }
    // Only a deletion comes back.
    auto screen = ShowLog();
    screen->KindBox->setCurrentText("客户");
    screen->SearchClick();
    Press(screen.get(), "RestoreButton");   // the newest: 新华联 added
    EXPECT_EQ(LastMessage(), "只能恢复已删除的记录。");
}

// 撤销合并: the duplicate back with its key, the rows moved back to it, the kept customer's filled
// fields emptied again; refused, naming them, once a moved row has changed since.
TEST_F(AuditLogTest, AMergeIsOneOperationThatCanBeUndoneUntilItsRowsChange)
{
    const int kept = Customer("K-1", "华联公司");
    const int dup = Customer("K-2", "华联有限公司", 1, "010-5555");
    const int person = Contact(dup, "华联有限公司", "张三");
    const QStringList before = Values("select ID || '|' || CusCode || '|' || coalesce(CusPhone, '-') from hb_CustomerInfo order by ID");
    TCustomerMerge(CurrentUser, kept, dup).Run();
    EXPECT_EQ(Value("select CusID from hb_CustomerPerson where ID=?", {person}).toInt(), kept);
    const QVariant op = Value("select OpID from hb_AuditLog where Action='删除' and RowID=?", {dup});
    ASSERT_FALSE(op.isNull());
    EXPECT_TRUE(AuditRestore::IsMerge(op.toLongLong()));
    EXPECT_EQ(Value("select count(*) from hb_AuditLog where OpID=?", {op}).toInt(), 3) << "the fill, the move, the delete";

    auto screen = ShowLog();
    Answer({true});
    Press(screen.get(), "UndoMergeButton");   // the newest row: the duplicate's deletion
    EXPECT_EQ(LastMessage(), "合并已撤销！");
    EXPECT_EQ(Values("select ID || '|' || CusCode || '|' || coalesce(CusPhone, '-') from hb_CustomerInfo order by ID"), before);
    EXPECT_EQ(Value("select CusID || CusName from hb_CustomerPerson where ID=?", {person}).toString(), QString::number(dup) + "华联有限公司");

    // Merged again, then the contact edited: the undo is refused and changes nothing.
    TCustomerMerge(CurrentUser, kept, dup).Run();
    Sql("update hb_CustomerPerson set MovePhone='13800000000' where ID=?", {person});
    const QVariant again = Value("select max(OpID) from hb_AuditLog where Action='删除' and RowID=?", {dup});
    EXPECT_EQ(AuditRestore::UndoOperation(again.toLongLong()), "合并后以下记录已被修改或删除，无法撤销合并：联系人“张三”");
    EXPECT_EQ(Value("select count(*) from hb_CustomerInfo where ID=?", {dup}).toInt(), 0);
}
}

namespace {
// 修改记录 in an editor: its own record's history, newest first, in words; none for a new record.
TEST_F(AuditLogTest, AnEditorShowsItsOwnRecordsHistory)
{
    const int id = Customer("HL-1", "华联公司", 1, "1");
    const int other = Customer("HL-2", "别家", 1, "7");
    Sql("update hb_CustomerInfo set CusPhone='2' where ID=?", {id});
    Sql("update hb_CustomerInfo set CusPhone='8' where ID=?", {other});
    Sql("update hb_CustomerInfo set CusPhone='3', CusFax='0' where ID=?", {id});

    QStringList history;
    OnModal([&](QDialog* editor) { Press(editor, "HistoryButton"); });
    OnModal([&](QDialog* shown) {
        EXPECT_EQ(shown->objectName(), "RecordHistoryForm");
        auto* grid = Child<QTableView>(shown, "HistoryGrid");
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            auto* delegate = qobject_cast<QStyledItemDelegate*>(grid->itemDelegateForColumn(4));
            history << grid->model()->index(r, 3).data().toString() + "|" +
                           delegate->displayText(grid->model()->index(r, 4).data(), QLocale());
        }
    });
    TCustomerInfoForm editor;
    editor.EditMode = "edit";
    editor.RecordID = id;
    editor.Open();
    EXPECT_EQ(history.size(), 3);
    EXPECT_EQ(history.mid(0, 2), (QStringList{"修改|电话：2 → 3；传真：空 → 0", "修改|电话：1 → 2"}));
    EXPECT_TRUE(history.value(2).startsWith("新增|客户编号：HL-1；")) << history.value(2).toStdString();

    // A new record has no history to show.
    OnModal([&](QDialog* shown) { EXPECT_EQ(shown->findChild<QPushButton*>("HistoryButton"), nullptr); });
    TCustomerInfoForm adding;
    adding.EditMode = "add";
    adding.Open();
}

// The log keeps a year by default, the days set otherwise; on the server only the owner's job
// deletes its rows.
TEST_F(AuditLogTest, OldRowsArePurgedAfterTheDaysKept)
{
    QSettings settings("Pemrox", "PemroxCRM");
    Sql("delete from hb_AuditLog");
    for (const char* time : {"2025-03-01 10:00:00", "2025-03-20 10:00:00", "2026-01-01 10:00:00", "2026-03-14 10:00:00"})
        Sql("insert into hb_AuditLog(LogTime,Action,TableName,RowID) values(?,'修改','hb_CustomerInfo',1)", {QString::fromLatin1(time)});
    const auto times = [this] { return Values("select LogTime from hb_AuditLog order by LogTime").size(); };
    if (dm().IsServer()) {
        EXPECT_EQ(AuditTrail::PurgeOldRows(), 0);
        EXPECT_EQ(times(), 4);
        Sql("select crm_purge_audit(365 + (current_date - date '2026-03-15'))");   // a year before the test's today
        EXPECT_EQ(times(), 3);
        return;
    }
    const struct {
        QVariant keepDays;
        int left;
    } cases[] = {{QVariant(), 3}, {90, 2}, {5, 1}};   // a year; 90 days; never under 30
    for (const auto& c : cases) {
        if (c.keepDays.isValid())
            settings.setValue("AuditLog/KeepDays", c.keepDays);
        AuditTrail::PurgeOldRows();
        EXPECT_EQ(times(), c.left) << c.keepDays.toInt();
    }
    settings.remove("AuditLog");
}
}

namespace {
// A restore brings the backup's log back as it was, writes none for the rows it copies, and the
// restored database logs the changes made after it.
TEST_F(AuditLogTest, ARestoredDatabaseHasTheBackupsLogAndLogsWhatFollows)
{
    if (dm().IsServer())
        GTEST_SKIP() << "backups are the file's";
    const int id = Customer("HL-1", "华联公司");
    Contact(id, "华联公司", "张三");
    const QStringList logged = Values("select ID || Action || RowName from hb_AuditLog order by ID");
    const QString backup = QFileInfo(DatabasePath()).dir().filePath("backup.mdb");
    BackupDatabase(backup);
    Sql("delete from hb_CustomerPerson");
    RestoreDatabase(backup);
    EXPECT_EQ(Values("select ID || Action || RowName from hb_AuditLog order by ID"), logged);
    Sql("update hb_CustomerInfo set CusPhone='9' where ID=?", {id});
    EXPECT_EQ(Values("select Action || RowName || coalesce(UserName, '-') from hb_AuditLog order by ID desc limit 1"),
              QStringList{"修改华联公司系统管理员"});
}
}

namespace {
// A year of changes: the screen's first page and a record's history come from their indexes,
// newest first without a sort, within 100 ms.
TEST_F(AuditLogTest, AYearOfChangesOpensAtOnceThroughItsIndexes)
{
    constexpr int Rows = 300000;
    if (dm().IsServer()) {
        Sql(QStringLiteral("insert into hb_AuditLog(LogTime,UserID,UserName,Action,TableName,RowID,RowName,OwnerID,NewValues) "
                           "select timestamp '2025-03-15 08:00:00' + i * interval '100 seconds', 1, '系统管理员', '修改', "
                           "'hb_customerinfo', mod(i, 5000), '客户' || mod(i, 5000), 1, jsonb_build_object('cusphone', i::text)::text "
                           "from generate_series(1, %1) i").arg(Rows));
        Sql("analyze hb_AuditLog");
    } else {
        Sql(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<%1) "
                           "insert into hb_AuditLog(LogTime,UserID,UserName,Action,TableName,RowID,RowName,OwnerID,NewValues) "
                           "select datetime('2025-03-15 08:00:00', '+' || (i * 100) || ' seconds'), 1, '系统管理员', '修改', "
                           "'hb_CustomerInfo', i % 5000, '客户' || (i % 5000), 1, json_object('CusPhone', cast(i as text)) from n")
                .arg(Rows));
        Sql("analyze");
    }
    auto screen = ShowLog();
    // As the user sees it again after a search: the first page and its count.
    QElapsedTimer clock;
    clock.start();
    screen->SearchClick();
    QCoreApplication::processEvents();
    const qint64 opened = clock.elapsed();
    EXPECT_LT(opened, 100) << "ms to show the log's first page";
    EXPECT_EQ(Shown(*screen).value(0), "系统管理员|修改|客户“客户0”|电话：空 → 300000");

    const TStatement page = screen->Statement().Page(0, 256);
    const TQueryPlan plan = TQueryPlan::Of(page.sql, page.params);
    EXPECT_TRUE(plan.UsesIndex("ix_AuditLog_Time")) << plan.text.toStdString();
    EXPECT_FALSE(plan.Sorts()) << plan.text.toStdString();

    // One record's history through its own index.
    const TQueryPlan history = TQueryPlan::Of("select ID from hb_AuditLog where TableName=? and RowID=? order by ID desc limit 256",
                                              {dm().IsServer() ? "hb_customerinfo" : "hb_CustomerInfo", 42});
    EXPECT_TRUE(history.UsesIndex("ix_AuditLog_Row")) << history.text.toStdString();
    EXPECT_FALSE(history.Sorts()) << history.text.toStdString();
}
}
