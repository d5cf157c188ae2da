// Merging duplicate customers from the customer list (合并) and the list's filter 可能重复: every
// row that refers to the duplicate moves to the kept customer, the kept customer's empty fields are
// filled, the duplicate goes; only within the user's data scope; another user who deletes or
// changes one of the two while the question is shown makes the merge a conflict that changes nothing.
#include "CustomersFixture.h"

#include "data/DbError.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "customers/CustomerListUnit.h"
#include "customers/CustomerMerge.h"
#include "customers/CustomerImport.h"
#include "customers/ImportUnit.h"
#include "files/Texts.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>

#include <ctime>
#include <functional>

namespace {
class MergeTest : public CustomersTest {
protected:
    void TearDown() override
    {
        list.reset();
        CustomersTest::TearDown();
    }

    // A customer with the given columns besides its code, name, owner and department.
    int Customer(const QString& code, const QString& name, int userId, int deptId, const QVariantMap& more = {})
    {
        QVariantMap row{{"CusCode", code},  {"Customer", name},     {"UserID", userId},
                        {"UserName", "u" + QString::number(userId)}, {"DeptID", deptId}, {"Date1", "2026-01-01"}};
        row.insert(more);
        const QStringList columns = row.keys();
        const QVariantList values = row.values();
        return Sql("insert into hb_CustomerInfo(" + columns.join(',') + ") values(" +
                       QStringList(columns.size(), "?").join(',') + ")",
                   values)
            .lastInsertId()
            .toInt();
    }
    int AddOrder(int cusId, const QString& cusName, const QString& orderId)
    {
        return Sql("insert into hb_OrderInfo(OrderID,CusId,CusName,TumoverDate,htMoney,yfMoney,UserID,UserName,Date1) "
                   "values(?,?,?,'2026-02-01',100,40,?,'张三','2026-02-01 10:00:00')",
                   {orderId, cusId, cusName, me})
            .lastInsertId()
            .toInt();
    }
    int AddPayment(int cusId, const QString& cusName, const QString& orderId, const QString& dueNum)
    {
        return Sql("insert into hb_Due(DueNum,OrderID,CusID,CusName,Amount,DueDate,DueUser,IsDel,UserID,UserName) "
                   "values(?,?,?,?,40,'2026-02-02','张三',0,?,'张三')",
                   {dueNum, orderId, cusId, cusName, me})
            .lastInsertId()
            .toInt();
    }
    // A role with the given data scope ("0" all, "1" department, "2" own) and a user of it.
    int UserWithScope(const QString& scope, int deptId)
    {
        static int roles = 20;
        const int role = ++roles;
        Sql("insert into hb_SysRole(ID,RoleName,FindRole,Vis) values(?,?,?,1)", {role, "范围" + scope, scope});
        // The salespeople's rights, which the server checks for every write as the menus do.
        Sql("insert into hb_SysPower(RoleName,MenuName) select ?,MenuName from hb_SysPower where RoleName='业务员'", {"范围" + scope});
        return AddUser("scope" + scope, "范围" + scope, "1", role, deptId);
    }

    void Show()
    {
        list = std::make_unique<TCustomerListForm>();
        list->resize(1100, 600);
        list->show();
    }
    QTableView* Grid() { return Child<QTableView>(list.get(), "bsSkinDBGrid1"); }
    QStringList Customers() { return Column(Grid(), "Customer"); }
    QString CountText() { return Child<QLabel>(list.get(), "SumCount")->text(); }
    void Select(const QString& customer)
    {
        const int row = int(Customers().indexOf(customer));
        ASSERT_GE(row, 0) << "not in the list: " << customer.toStdString();
        SelectRow(Grid(), row);
    }
    void ClickMerge() { Click(Child<QToolButton>(list.get(), "MergeButton")); }
    void TickDuplicates(bool on)
    {
        auto* box = Child<QCheckBox>(list.get(), "DuplicateCheck");
        if (box->isChecked() != on)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));   // on its tick
        ASSERT_EQ(box->isChecked(), on);
    }
    // Clicks 可能重复 and leaves the outcome to the caller.
    void TickDuplicatesWithoutCheck()
    {
        auto* box = Child<QCheckBox>(list.get(), "DuplicateCheck");
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    // Queues the picker: an empty search (every customer it offers), the names it offers are kept in
    // *offered, and the row of duplicate is chosen (none when duplicate is empty: closed unchosen).
    void PickDuplicate(const QString& duplicate, QStringList* offered = nullptr)
    {
        OnModal([duplicate, offered](QDialog* picker) {
            EXPECT_EQ(picker->objectName(), "getCustomerForm");
            Child<QLineEdit>(picker, "CusName")->setText("");
            Click(Child<QPushButton>(picker, "bsSkinButton1"));
            auto* grid = Child<QTableView>(picker, "bsSkinDBGrid1");
            const QStringList names = Column(grid, "Customer");
            if (offered)
                *offered = names;
            if (duplicate.isEmpty()) {
                picker->reject();
                return;
            }
            const int row = int(names.indexOf(duplicate));
            ASSERT_GE(row, 0) << "the picker does not offer " << duplicate.toStdString();
            DoubleClickRow(grid, row);
        });
    }
    // The next question is answered 是 after meanwhile ran: another user at work while it is shown.
    void AnswerYesAfter(std::function<void()> meanwhile)
    {
        ui::SetResponder([this, meanwhile](const ui::Prompt& prompt, QString*) {
            switch (prompt.kind) {
            case ui::Prompt::Question:
                questions << prompt.caption + '|' + prompt.text;
                meanwhile();
                return true;
            case ui::Prompt::Information:
                messages << prompt.text;
                return true;
            case ui::Prompt::Error:
                errors << prompt.text;
                return true;
            default:
                ADD_FAILURE() << "unexpected file dialog";
                return false;
            }
        });
    }

    void OtherRun(const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q(Other());
        EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& v : params)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString() << " in " << sql.toStdString();
        EXPECT_EQ(q.numRowsAffected(), 1) << sql.toStdString();
    }

    // Where the rows of each referring table point: "table CusID CusName" per row, sorted.
    QStringList References()
    {
        QStringList rows;
        for (const char* table : {"hb_CustomerPerson", "hb_VisitInfo", "hb_OrderInfo", "hb_Due"}) {
            const QString key = QString(table) == "hb_OrderInfo" ? "CusId" : "CusID";
            QSqlQuery q = Sql(QString("select %1, CusName from %2").arg(key, table));
            while (q.next())
                rows << QString("%1 %2 %3").arg(table, q.value(0).toString(), q.value(1).toString());
        }
        rows.sort();
        return rows;
    }

    std::unique_ptr<TCustomerListForm> list;
};
}

TEST_F(MergeTest, MovesEveryRowOfTheDuplicateAndDeletesIt)
{
    const int kept = Customer("K1", "广州华信科技有限公司", me, 1);
    const int dup = Customer("K2", "华信科技", me, 1);
    const int third = Customer("K3", "别的公司", me, 1);
    AddContact(kept, "广州华信科技有限公司", "老联系人", me);
    AddContact(dup, "华信科技", "王经理", me);
    AddContact(dup, "华信科技", "李会计", me);
    AddVisit(dup, "华信科技", "V1", me, "2026-02-01", "09:00:00");
    AddOrder(dup, "华信科技", "D-001");
    Sql("insert into hb_OrderDetail(OrderID,ProductName,Qty,Price,SumMoney) values('D-001','打印机',1,100,100)");
    AddPayment(dup, "华信科技", "D-001", "R-1");
    AddPayment(dup, "华信科技", "D-001", "R-2");
    AddContact(third, "别的公司", "不动", me);
    AddOrder(third, "别的公司", "D-002");
    Show();
    ASSERT_EQ(Customers(), (QStringList{"广州华信科技有限公司", "华信科技", "别的公司"}));

    Select("广州华信科技有限公司");
    PickDuplicate("华信科技");
    Answer({true});
    ClickMerge();

    EXPECT_EQ(questions, QStringList{"提示|是否将所选客户合并到当前客户？"});
    EXPECT_EQ(messages, QStringList{"合并完成！\n已转入联系人 2 个、拜访记录 1 条、订单 1 个、回款 2 条，补充空白资料 0 项。"});
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    const QString k = QString::number(kept), t = QString::number(third);
    EXPECT_EQ(References(), (QStringList{
                                "hb_CustomerPerson " + k + " 广州华信科技有限公司",
                                "hb_CustomerPerson " + k + " 广州华信科技有限公司",
                                "hb_CustomerPerson " + k + " 广州华信科技有限公司",
                                "hb_CustomerPerson " + t + " 别的公司",
                                "hb_Due " + k + " 广州华信科技有限公司",
                                "hb_Due " + k + " 广州华信科技有限公司",
                                "hb_OrderInfo " + k + " 广州华信科技有限公司",
                                "hb_OrderInfo " + t + " 别的公司",
                                "hb_VisitInfo " + k + " 广州华信科技有限公司",
                            }));
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where ID=?", {dup}), 0);
    EXPECT_EQ(Count("select count(*) from hb_OrderDetail where OrderID='D-001'"), 1) << "order lines go with their order";
    EXPECT_EQ(Customers(), (QStringList{"广州华信科技有限公司", "别的公司"})) << "the list is reloaded";
    EXPECT_EQ(CountText(), "共：2 条记录 ");
}

TEST_F(MergeTest, FillsOnlyTheKeptCustomersEmptyFields)
{
    SeeEveryOwner();   // a merge of two owners' customers, by a user who sees every owner
    const int kept = Customer("K1", "保留公司", me, 1,
                              {{"CusPhone", "020-1111111"}, {"CusMail", ""}, {"CusMemo", "保留的说明"},
                               {"LastVisDate", "2026-01-10"}, {"VisState", "初访"}});
    const int dup = Customer("K2", "重复公司", other, 2,
                             {{"CusName", "重复"}, {"CusPhone", "020-2222222"}, {"CusFax", "020-3333333"},
                              {"CusMail", "info@chongfu.cn"}, {"CusMemo", "重复的说明"}, {"CusAddress", "天河路1号"},
                              {"LastVisDate", "2026-03-01"}, {"VisState", "签约"}, {"Date1", "2025-05-05"}});
    TCurrentUser all = CurrentUser;
    all.FindRole = "0";
    TCustomerMerge merge(all, kept, dup);
    ASSERT_EQ(merge.Refusal(), "");
    const TMergeCounts counts = merge.Run();
    EXPECT_EQ(counts.filled, 4) << "short name, fax, mail and address";

    QSqlQuery q = Sql("select CusCode,Customer,CusName,CusPhone,CusFax,CusMail,CusMemo,CusAddress,LastVisDate,VisState,"
                      "UserID,DeptID,Date1 from hb_CustomerInfo");
    ASSERT_TRUE(q.next());
    QStringList row;
    for (int i = 0; i < 13; ++i)
        row << ui::StoredText(q.value(i));
    EXPECT_EQ(row, (QStringList{"K1", "保留公司", "重复", "020-1111111", "020-3333333", "info@chongfu.cn", "保留的说明",
                                "天河路1号", "2026-03-01", "签约", QString::number(me), "1", "2026-01-01"}))
        << "code, name, owner, date and filled values stay; the later visit wins";
    EXPECT_FALSE(q.next()) << "the duplicate is gone";

    // An earlier visit of the duplicate leaves the kept customer's latest visit as it is.
    const int older = Customer("K3", "更早", me, 1, {{"LastVisDate", "2025-12-01"}, {"VisState", "流失"}});
    TCustomerMerge second(all, kept, older);
    ASSERT_EQ(second.Refusal(), "");
    second.Run();
    EXPECT_EQ(ui::StoredText(Value("select LastVisDate from hb_CustomerInfo where ID=?", {kept})), "2026-03-01");
    EXPECT_EQ(Value("select VisState from hb_CustomerInfo where ID=?", {kept}).toString(), "签约");
}

TEST_F(MergeTest, ACustomerCannotBeMergedWithItself)
{
    const int kept = Customer("K1", "同一家", me, 1);
    AddContact(kept, "同一家", "联系人", me);
    Show();
    PickDuplicate("同一家");
    ClickMerge();
    EXPECT_EQ(messages, QStringList{"不能将客户与其自身合并！"});
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo"), 1);
    EXPECT_EQ(Count("select count(*) from hb_CustomerPerson where CusID=?", {kept}), 1);
    EXPECT_THROW(TCustomerMerge(CurrentUser, kept, kept).Run(), DbError);
}

TEST_F(MergeTest, NoAnswerOrNoChoiceChangesNothing)
{
    const int kept = Customer("K1", "甲公司", me, 1);
    const int dup = Customer("K2", "甲公司分部", me, 1);
    AddContact(dup, "甲公司分部", "联系人", me);
    Show();
    Select("甲公司");
    PickDuplicate("");   // the picker closed without a choice
    ClickMerge();
    PickDuplicate("甲公司分部");
    Answer({false});
    ClickMerge();
    EXPECT_EQ(questions, QStringList{"提示|是否将所选客户合并到当前客户？"});
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo"), 2);
    EXPECT_EQ(Count("select count(*) from hb_CustomerPerson where CusID=?", {dup}), 1);
    EXPECT_EQ(Count("select count(*) from hb_CustomerPerson where CusID=?", {kept}), 0);
}

// Under each data scope the picker offers only the customers the user may see, and the merge itself
// refuses a customer outside the scope.
TEST_F(MergeTest, OnlyCustomersWithinTheDataScopeAreOfferedAndMerged)
{
    struct Case {
        QString scope;
        QStringList offered;
        bool colleagueMergeable;
        bool foreignMergeable;
    };
    const Case cases[] = {
        {"0", {"自己的", "自己的另一家", "同事的", "外部门的"}, true, true},
        {"1", {"自己的", "自己的另一家", "同事的"}, true, false},
        {"2", {"自己的", "自己的另一家"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scope " + c.scope.toStdString());
        Sql("delete from hb_CustomerInfo");
        const int user = UserWithScope(c.scope, 1);
        LoginAs(user);
        const int colleague = AddUser("col" + c.scope, "同事" + c.scope, "1", 1, 1);
        const int stranger = AddUser("str" + c.scope, "外人" + c.scope, "1", 1, 2);
        const int kept = Customer("S1", "自己的", user, 1);
        Customer("S2", "自己的另一家", user, 1);
        const int colleagues = Customer("S3", "同事的", colleague, 1);
        const int foreign = Customer("S4", "外部门的", stranger, 2);
        AddContact(foreign, "外部门的", "外部联系人", stranger);

        Show();
        Select("自己的");
        QStringList offered;
        PickDuplicate("", &offered);
        ClickMerge();
        offered.sort();
        QStringList expected = c.offered;
        expected.sort();
        EXPECT_EQ(offered, expected);

        for (const auto& [id, mergeable] : {std::pair{colleagues, c.colleagueMergeable}, std::pair{foreign, c.foreignMergeable}}) {
            TCustomerMerge merge(CurrentUser, kept, id);
            const QString refusal = merge.Refusal();
            EXPECT_EQ(refusal.isEmpty(), mergeable) << refusal.toStdString();
            if (!mergeable) {
                EXPECT_THROW(TCustomerMerge(CurrentUser, kept, id).Run(), DbError) << "the merge checks the scope itself";
                EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where ID=?", {id}), 1);
            }
        }
        // Through the screen, the widest merge the scope allows.
        const QString widest = c.foreignMergeable ? "外部门的" : c.colleagueMergeable ? "同事的" : "自己的另一家";
        messages.clear();
        PickDuplicate(widest);
        Answer({true});
        ClickMerge();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("合并完成！")) << messages[0].toStdString();
        EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where Customer=?", {widest}), 0);
        if (c.foreignMergeable) {
            EXPECT_EQ(Count("select count(*) from hb_CustomerPerson where CusID=?", {kept}), 1);
        }
        list.reset();
        messages.clear();
        questions.clear();
        Sql("delete from hb_CustomerPerson");
    }
}

// Another user deletes, changes or transfers one of the two customers while the question is shown:
// the merge says so and changes nothing.
TEST_F(MergeTest, ACustomerDeletedOrChangedWhileAskedIsAConflict)
{
    struct Case {
        const char* name;
        const char* sql;      // run by the other user; ? is the customer's key
        bool onKept;
        QString message;
    };
    const Case cases[] = {
        {"kept deleted", "delete from hb_CustomerInfo where ID=?", true, "当前客户已被其他用户删除，无法合并！"},
        {"duplicate deleted", "delete from hb_CustomerInfo where ID=?", false, "所选客户已被其他用户删除，无法合并！"},
        {"kept changed", "update hb_CustomerInfo set CusPhone='020-9999999' where ID=?", true,
         "当前客户已被其他用户修改，请重新合并！"},
        {"duplicate changed", "update hb_CustomerInfo set CusMail='new@dup.cn' where ID=?", false,
         "所选客户已被其他用户修改，请重新合并！"},
        {"duplicate transferred", "update hb_CustomerInfo set UserID=999, UserName='别人' where ID=?", false,
         "所选客户已被其他用户修改，请重新合并！"},
    };
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sql("delete from hb_CustomerInfo");
        Sql("delete from hb_CustomerPerson");
        const int kept = Customer("C1", "保留", me, 1);
        const int dup = Customer("C2", "重复", me, 1, {{"CusFax", "1234567"}});
        AddContact(dup, "重复", "联系人", me);
        list->hide();
        list->show();
        Select("保留");
        PickDuplicate("重复");
        const int target = c.onKept ? kept : dup;
        AnswerYesAfter([&] { OtherRun(c.sql, {target}); });
        messages.clear();
        ClickMerge();
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
        EXPECT_EQ(Count("select count(*) from hb_CustomerPerson where CusID=?", {dup}), 1) << "nothing moved";
        const bool dupLeft = Count("select count(*) from hb_CustomerInfo where ID=?", {dup}) == 1;
        EXPECT_EQ(dupLeft, !(std::string(c.name) == "duplicate deleted"));
        if (std::string(c.name) != "kept deleted") {
            EXPECT_TRUE(Value("select CusFax from hb_CustomerInfo where ID=?", {kept}).toString().isEmpty())
                << "nothing filled";
        }
    }
}

// 可能重复: the user's own customers that share a name as the import compares it, a telephone or
// mobile number by its digits, or a mail address with another customer of the scope.
TEST_F(MergeTest, PossibleDuplicatesShareANameAPhoneOrAMailWithinTheScope)
{
    const int boss = UserWithScope("0", 1);
    struct Row {
        QString code, name;
        int owner;
        QVariantMap more;
    };
    const QList<Row> rows = {
        {"A1", "Acme Trading", boss, {}},
        {"A2", "  ＡＣＭＥ trading ", boss, {}},                                     // full-width, case, spaces
        {"P1", "电话一", boss, {{"CusPhone", "010-6234 5678"}}},
        {"P2", "电话二", boss, {{"CusMovePhone", "01062345678"}}},                   // same digits as a mobile
        {"M1", "邮箱一", boss, {{"CusMail", "Sales@Example.com"}}},
        {"M2", "邮箱二", boss, {{"CusMail", " sales@example.COM"}}},
        {"S1", "短号一", boss, {{"CusPhone", "123"}}},                                // too short to tell a company
        {"S2", "短号二", boss, {{"CusPhone", "123"}}},
        {"E1", "空白一", boss, {{"CusMail", ""}, {"CusPhone", ""}}},                  // empty values match nothing
        {"E2", "空白二", boss, {{"CusMail", ""}, {"CusPhone", ""}}},
        {"X1", "本人两号", boss, {{"CusPhone", "13800000000"}, {"CusMovePhone", "138-0000-0000"}}},   // only itself
        {"O1", "他人同名", boss, {}},
        {"O2", "他人同名", other, {}},                                                   // another owner's customer
    };
    for (const Row& r : rows)
        Customer(r.code, r.name, r.owner, 1, r.more);
    const QStringList sameScope{"Acme Trading", "  ＡＣＭＥ trading ", "电话一", "电话二", "邮箱一", "邮箱二"};

    LoginAs(boss);
    Show();
    TickDuplicates(true);
    EXPECT_EQ(Customers(), sameScope + QStringList{"他人同名"}) << "all records: the other owner's customer counts";
    EXPECT_EQ(CountText(), "共：7 条记录 ");

    // With a search the filter narrows its result.
    Child<QComboBox>(list.get(), "TypeName")->setCurrentText("客户名称");
    Child<QLineEdit>(list.get(), "TypeText")->setText("电话");
    Click(Child<QToolButton>(list.get(), "bsSkinSpeedButton3"));
    EXPECT_EQ(Customers(), (QStringList{"电话一", "电话二"}));
    TickDuplicates(false);
    EXPECT_EQ(Customers(), (QStringList{"电话一", "电话二"})) << "the search alone";
    Child<QLineEdit>(list.get(), "TypeText")->setText("");
    TickDuplicates(true);
    list->hide();
    list->show();
    EXPECT_FALSE(Child<QCheckBox>(list.get(), "DuplicateCheck")->isChecked()) << "showing the screen again drops it";
    EXPECT_EQ(CountText(), QString("共：%1 条记录 ").arg(rows.size() - 1));

    // Own records only: another owner's customer is outside the scope and no duplicate.
    Sql("update hb_SysRole set FindRole='2' where ID=(select RoleID from hb_SysUser where ID=?)", {boss});
    LoginAs(boss);
    EXPECT_EQ(PossibleDuplicates(CurrentUser).size(), sameScope.size());
    list->hide();
    list->show();
    TickDuplicates(true);
    EXPECT_EQ(Customers(), sameScope);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(MergeTest, AMergeTakesTheCustomerOutOfThePossibleDuplicates)
{
    Customer("C1", "天河贸易", me, 1, {{"CusPhone", "020-87654321"}});
    Customer("C2", "天河贸易有限公司", me, 1, {{"CusMovePhone", "02087654321"}});
    Customer("C3", "越秀", me, 1);
    Show();
    TickDuplicates(true);
    ASSERT_EQ(Customers(), (QStringList{"天河贸易", "天河贸易有限公司"}));
    Select("天河贸易");
    PickDuplicate("天河贸易有限公司");
    Answer({true});
    ClickMerge();
    EXPECT_TRUE(Customers().isEmpty()) << "the duplicates are looked for again after the merge";
    EXPECT_EQ(CountText(), "共：0 条记录 ");
}

// The duplicates of a user who sees every record are found on many customers at once, and the
// filtered list and its count read their rows through an index.
TEST_F(MergeTest, PossibleDuplicatesStayQuickOnManyCustomers)
{
    const int boss = UserWithScope("0", 1);
    // 40,000 customers of 40 owners; every 1,000th shares its mobile number with the customer after it.
    Sql("insert into hb_CustomerInfo(CusCode,Customer,CusPhone,CusMovePhone,CusMail,UserID,UserName,DeptID,Date1) "
        "with recursive n(i) as (select 1 union all select i+1 from n where i<40000) "
        "select 'C'||i, '客户'||i, '020-'||(10000000+i), case when i%1000=0 then '139'||(10000000+i) "
        "when i%1000=1 then '139'||(10000000+i-1) end, 'c'||i||'@example.com', "
        "case when i%40=0 then ? else 1000+i%40 end, '用户', 1+i%4, '2020-01-01' from n",
        {boss});
    LoginAs(boss);
    // The new customers' keys are made first (once, as after a restore).
    ASSERT_EQ(QueuedCustomerKeys(), 40000);
    ASSERT_TRUE(CatchUpCustomerKeys({}));
    // Processor time, not the clock's: other work on the machine does not count.
    const std::clock_t start = std::clock();
    const QList<qlonglong> found = PossibleDuplicates(CurrentUser);
    const long elapsed = long((std::clock() - start) * 1000 / CLOCKS_PER_SEC);
    QStringList codes;
    for (const qlonglong id : found)
        codes << Value("select CusCode from hb_CustomerInfo where ID=?", {id}).toString();
    // The boss owns every 40th: those among the pairs (i = 1000k, the first of each pair).
    QStringList expected;
    for (int i = 1000; i < 40000; i += 1000)
        expected << "C" + QString::number(i);
    EXPECT_EQ(codes, expected);
    EXPECT_LT(elapsed, 1000) << "found in " << elapsed << " ms of processor time";

    FillForPlans("hb_CustomerInfo", {"Date1"});
    const QString list = "select ID,Customer from hb_CustomerInfo where UserID=? and " + SqlDialect::InKeys("ID") +
                         " order by Date1, ID";
    const QString count = "select count(*) from hb_CustomerInfo where UserID=? and " + SqlDialect::InKeys("ID");
    for (const QString& sql : {list, count}) {
        const TQueryPlan plan = TQueryPlan::Of(sql, {boss, SqlDialect::KeyList(found)});
        EXPECT_FALSE(plan.ReadsAWholeTable()) << sql.toStdString() << "\n" << plan.text.toStdString();
        EXPECT_FALSE(plan.Sorts()) << sql.toStdString() << "\n" << plan.text.toStdString();
    }
    // The stored keys are read from the keys held more than once, whatever the scope (on the server
    // with the statistics its automatic analysis takes of the new keys).
    FillForPlans("hb_CustomerInfo", {"Date1"});
    if (testdb::OnServer())
        Sql("analyze hb_CustomerKey, hb_CustomerKeyCount");
    for (const QString scope : {"0", "1", "2"}) {
        Sql("update hb_SysRole set FindRole=? where ID=(select RoleID from hb_SysUser where ID=?)", {scope, boss});
        LoginAs(boss);
        const TSqlCondition statement = DuplicatesStatement(CurrentUser);
        const TQueryPlan plan = TQueryPlan::Of(statement.sql, statement.params);
        EXPECT_FALSE(plan.ReadsAWholeTable()) << "scope " << scope.toStdString() << "\n" << plan.text.toStdString();
        EXPECT_TRUE(plan.UsesIndex("ix_CustomerKeyCount_Tally")) << plan.text.toStdString();
    }
    // A department's or one owner's customers are read through their index (a database without
    // the stored keys).
    for (const char* condition : {"DeptID=?", "UserID=?"}) {
        const TQueryPlan plan = TQueryPlan::Of(
            QString("select ID,UserID,Customer,CusPhone,CusMovePhone,CusMail from hb_CustomerInfo where ") + condition, {1});
        EXPECT_FALSE(plan.ReadsAWholeTable()) << condition << "\n" << plan.text.toStdString();
    }
}

// The stored keys follow every way a customer is written, in one statement or many: after each
// step the customers found from the stored keys are the ones found by comparing every customer of
// the scope in the program.
TEST_F(MergeTest, StoredKeysFollowEveryWriteOfACustomer)
{
    const int boss = UserWithScope("1", 1);   // his department's records
    const int a = Customer("A", "甲公司", boss, 1, {{"CusPhone", "0755-1234567"}});
    const int b = Customer("B", "乙公司", boss, 1);
    const int c = Customer("C", "丙公司", other, 1, {{"CusMail", "c@x.cn"}});
    Customer("D", "丁公司", other, 2);
    Q_UNUSED(a);
    LoginAs(boss);
    struct Step {
        const char* what;
        QString sql;
        QVariantList params;
        QStringList found;   // codes of the boss's customers found
    };
    const QList<Step> steps = {
        {"nothing shared", "", {}, {}},
        {"a name changed to another's", "update hb_CustomerInfo set Customer='甲公司' where ID=?", {b}, {"A", "B"}},
        {"and back", "update hb_CustomerInfo set Customer='乙公司' where ID=?", {b}, {}},
        {"a mobile number with another's telephone digits", "update hb_CustomerInfo set CusMovePhone='07551234567' where ID=?", {c}, {"A"}},
        {"the other customer moved out of the department", "update hb_CustomerInfo set DeptID=2 where ID=?", {c}, {}},
        {"and back", "update hb_CustomerInfo set DeptID=1 where ID=?", {c}, {"A"}},
        {"a mail in other case", "update hb_CustomerInfo set CusMail=' C@X.CN' where ID=?", {b}, {"A", "B"}},
        {"the other customer deleted", "delete from hb_CustomerInfo where ID=?", {c}, {}},
        {"a new customer under an existing name",
         "insert into hb_CustomerInfo(CusCode,Customer,UserID,DeptID,Date1) values('E','乙公司',?,1,'2026-01-01')", {other}, {"B"}},
        {"the other's customer given to the boss", "update hb_CustomerInfo set UserID=? where CusCode='E'", {boss}, {"B", "E"}},
        {"several customers in one statement", "update hb_CustomerInfo set CusPhone='0755 1234567', Customer=CusCode where DeptID=1", {},
         {"A", "B", "E"}},
        {"names and numbers emptied", "update hb_CustomerInfo set Customer=null, CusPhone=null where CusCode in ('B','E')", {}, {}},
    };
    const auto codes = [this](const QList<qlonglong>& ids) {
        QStringList list;
        for (const qlonglong id : ids)
            list << Value("select CusCode from hb_CustomerInfo where ID=?", {id}).toString();
        list.sort();
        return list;
    };
    for (const Step& step : steps) {
        if (!step.sql.isEmpty())
            Sql(step.sql, step.params);
        EXPECT_EQ(codes(PossibleDuplicates(CurrentUser)), step.found) << step.what;
        EXPECT_EQ(codes(ComparedDuplicates(CurrentUser)), step.found) << step.what << " (compared in the program)";
        EXPECT_EQ(QueuedCustomerKeys(), 0) << step.what;
        // Every key's count is the number of customers holding it, and no customer keeps a stale key.
        EXPECT_EQ(Count("select count(*) from hb_CustomerKeyCount n where Tally<>(select count(*) from hb_CustomerKey k "
                        "where k.KeyHash=n.KeyHash)"),
                  0)
            << step.what;
        EXPECT_EQ(Count("select count(*) from hb_CustomerKey k where not exists (select 1 from hb_CustomerKeyCount n "
                        "where n.KeyHash=k.KeyHash) or not exists (select 1 from hb_CustomerInfo c where c.ID=k.CusID "
                        "and coalesce(c.UserID,-1)=coalesce(k.UserID,-1) and coalesce(c.DeptID,-1)=coalesce(k.DeptID,-1))"),
                  0)
            << step.what << ": a key of no customer, or with another owner or department than its customer's";
    }
}

// A look that fails says so and leaves the box cleared, not ticked over an unfiltered list.
TEST_F(MergeTest, AFailedLookSaysSoAndClearsTheFilter)
{
    Customer("C1", "天河贸易", me, 1);
    Customer("C2", "天河贸易", me, 1);
    Show();
    Sql("drop table hb_CustomerKeyCount");
    TickDuplicatesWithoutCheck();
    EXPECT_EQ(errors.size(), 1) << errors.join("\n").toStdString();
    EXPECT_FALSE(Child<QCheckBox>(list.get(), "DuplicateCheck")->isChecked());
    EXPECT_EQ(CountText(), "共：2 条记录 ");
}

// Many customers waiting for their keys (after a restore or a copy to the server) are done a batch
// at a time: a stop keeps the batches done, and the list shows a bar with 取消 meanwhile.
TEST_F(MergeTest, ManyQueuedKeysAreMadeInBatchesWithABarThatCancels)
{
    // 9,000 of my customers; every 1,000th shares its mail with the one after it.
    Sql("insert into hb_CustomerInfo(CusCode,Customer,CusMail,UserID,UserName,DeptID,Date1) "
        "with recursive n(i) as (select 1 union all select i+1 from n where i<9000) "
        "select 'C'||i, '客户'||i, case when i%1000=1 then 'c'||(i-1)||'@example.com' else 'c'||i||'@example.com' end, "
        "?, '张三', 1, '2020-01-01' from n",
        {me});
    ASSERT_EQ(QueuedCustomerKeys(), 9000);
    QList<qlonglong> reported;
    EXPECT_FALSE(CatchUpCustomerKeys([&](qlonglong done) {
        reported << done;
        return false;
    }));
    EXPECT_EQ(reported, QList<qlonglong>{2000});
    EXPECT_EQ(QueuedCustomerKeys(), 7000) << "the first batch is kept";

    Show();
    int barMaximum = 0;
    CancelProgressWhenShown("DuplicateKeyProgress", &barMaximum);
    TickDuplicatesWithoutCheck();
    EXPECT_EQ(barMaximum, 7000) << "the bar counts the customers waiting";
    EXPECT_FALSE(Child<QCheckBox>(list.get(), "DuplicateCheck")->isChecked()) << "取消 clears the filter";
    EXPECT_EQ(CountText(), "共：9000 条记录 ") << "the list without the filter";
    // The bar may show only after a batch or two; what was done before 取消 is kept, whole batches.
    const qlonglong left = QueuedCustomerKeys();
    EXPECT_TRUE(left > 0 && left < 7000 && (7000 - left) % 2000 == 0) << left << " left";

    TickDuplicates(true);
    EXPECT_EQ(QueuedCustomerKeys(), 0);
    QStringList expected;
    for (int i = 1000; i <= 8000; i += 1000)
        expected << "客户" + QString::number(i) << "客户" + QString::number(i + 1);
    EXPECT_EQ(Customers(), expected);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// An import taken back after a merge keeps what the merge gave or took: the imported customer that
// was kept has the duplicate's rows, and the imported first contact of a merged duplicate now
// belongs to the kept customer.
TEST_F(MergeTest, UndoingAnImportAfterAMergeLosesNoRow)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("customers.csv");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QString("客户编号,客户名称,主联系人\r\nN1,新导入甲,赵六\r\nN2,新导入乙,钱七\r\n").toUtf8());
    }
    const int oldA = Customer("O1", "旧档甲", me, 1);
    AddContact(oldA, "旧档甲", "旧联系人", me);
    AddOrder(oldA, "旧档甲", "D-1");
    const int oldB = Customer("O2", "旧档乙", me, 1);
    ChooseFile(path);
    OnModal([](QDialog* dialog) { Click(Child<QPushButton>(dialog, "btnImport")); });
    ImportFromFile(nullptr, CustomerImport());
    const int importedA = Value("select ID from hb_CustomerInfo where CusCode='N1'").toInt();
    const int importedB = Value("select ID from hb_CustomerInfo where CusCode='N2'").toInt();
    ASSERT_GT(importedA, 0);
    ASSERT_GT(importedB, 0);

    // The imported 甲 is kept and takes the old record's rows; the imported 乙 goes into the old one.
    TCustomerMerge intoImported(CurrentUser, importedA, oldA);
    ASSERT_EQ(intoImported.Refusal(), "");
    intoImported.Run();
    TCustomerMerge intoOld(CurrentUser, oldB, importedB);
    ASSERT_EQ(intoOld.Refusal(), "");
    intoOld.Run();

    Answer({true});
    messages.clear();
    UndoImport(TImportTarget::Customers);
    EXPECT_EQ(Values("select PersonName from hb_CustomerPerson where CusID=? order by PersonName", {importedA}),
              (QStringList{"旧联系人", "赵六"}));
    EXPECT_EQ(Count("select count(*) from hb_OrderInfo where CusId=?", {importedA}), 1);
    EXPECT_EQ(Values("select PersonName from hb_CustomerPerson where CusID=?", {oldB}), QStringList{"钱七"});
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where ID in (?,?)", {importedA, oldB}), 2);
}

// A merge into an imported customer changes it, even when it moved and filled nothing: the undo of
// the import keeps it (else the older customer merged into it would be gone with the import).
TEST_F(MergeTest, ACustomerMergedIntoAnImportedOneIsKeptByTheImportsUndo)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("move-in.csv");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QString("客户编号,客户名称\r\nN1,新导入甲\r\nN2,新导入乙\r\n").toUtf8());
    }
    const int old = Customer("O1", "旧档甲", me, 1);
    ChooseFile(path);
    OnModal([](QDialog* dialog) { Click(Child<QPushButton>(dialog, "btnImport")); });
    ImportFromFile(nullptr, CustomerImport());
    const int imported = Value("select ID from hb_CustomerInfo where CusCode='N1'").toInt();
    ASSERT_GT(imported, 0);
    TCustomerMerge merge(CurrentUser, imported, old);
    ASSERT_EQ(merge.Refusal(), "");
    const TMergeCounts counts = merge.Run();
    EXPECT_EQ(counts.filled, 0) << "nothing to fill: the case where the row itself stays as imported";

    Answer({true});
    messages.clear();
    UndoImport(TImportTarget::Customers);
    EXPECT_TRUE(LastMessage().endsWith("：删除1条，恢复0条；1条在导入后已被修改或使用，予以保留：新导入甲。"))
        << LastMessage().toStdString();
    EXPECT_EQ(Values("select CusCode from hb_CustomerInfo where CusCode like 'N%'"), QStringList{"N1"});
}
