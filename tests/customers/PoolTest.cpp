// The shared customer pool: its screen, claims (the limit, two salespeople at once), releases from
// the customer list, the automatic return by the return periods, and the record of every move.
#include "CustomersFixture.h"

#include "customers/CustomerListUnit.h"
#include "customers/PoolUnit.h"
#include "data/CustomerPool.h"
#include "data/Schema.h"
#include "data/dmUnit.h"

#include <QLabel>
#include <QTabWidget>

#include <chrono>
#include <future>
#include <thread>

namespace {
class PoolTest : public CustomersTest {
protected:
    // A row inserted without a UserID has no owner, and that is what places it in the pool.
    int AddPoolCustomer(const QString& code, const QString& customer, const QString& date1 = "2026-01-01",
                        const QString& type = {})
    {
        return Sql("insert into hb_CustomerInfo(CusCode,Customer,CusType,Date1) values(?,?,?,?)", {code, customer, type, date1})
            .lastInsertId()
            .toInt();
    }
    // The rules as 公海设置 stores them (a salesperson may not change them himself).
    void SetRules(int returnDays, int maxOwned, const QMap<QString, int>& typeDays = {})
    {
        Sql("delete from hb_PoolSetting");
        Sql("delete from hb_PoolRule");
        Sql("insert into hb_PoolSetting(ID,ReturnDays,MaxOwned) values(1,?,?)", {returnDays, maxOwned});
        for (auto it = typeDays.cbegin(); it != typeDays.cend(); ++it)
            Sql("insert into hb_PoolRule(CusType,Days) values(?,?)", {it.key(), it.value()});
    }
    QVariant OwnerOf(int customer) { return Value("select UserID from hb_CustomerInfo where ID=?", {customer}); }
    // Each move reads as Action/UserName/OwnerName, with empty text for nulls, in insertion order.
    // A customer that never moved gives an empty list.
    QStringList LogOf(int customer)
    {
        return Values("select Action || '/' || coalesce(UserName,'') || '/' || coalesce(OwnerName,'') from hb_PoolLog where CusID=? order by ID",
                      {customer});
    }
    void Show()
    {
        // The form is kept in the fixture so that Grid, Find and ClaimRow can find its children,
        // and TearDown releases it.
        form = std::make_unique<TPoolForm>();
        form->resize(1100, 600);
        form->show();
    }
    QTableView* Grid() { return Child<QTableView>(form.get(), "PoolGrid"); }
    void Find(const QString& type, const QString& text)
    {
        Child<QComboBox>(form.get(), "TypeName")->setCurrentText(type);
        Child<QLineEdit>(form.get(), "TypeText")->setText(text);
        Click(Child<QToolButton>(form.get(), "bsSkinSpeedButton3"));
    }
    void ClaimRow(int row)
    {
        SelectRow(Grid(), row);
        Click(Child<QToolButton>(form.get(), "ClaimButton"));
    }
    void TearDown() override
    {
        form.reset();
        CustomersTest::TearDown();
    }
    std::unique_ptr<TPoolForm> form;
};

// FindRole '2' narrows the role to its own records, yet the pool still lists both ownerless
// customers. They come in Date1 order, not in insertion order.
TEST_F(PoolTest, ListsEveryOwnerlessCustomerWithTheCustomerListsColumnsWhateverTheScope)
{
    // zhang's role sees only his own records; the pool is everyone's all the same.
    Sql("update hb_SysRole set FindRole='2' where ID=1");
    LoginAs(me);
    AddPoolCustomer("P2", "上海公海二", "2025-05-01");
    AddPoolCustomer("P1", "北京公海一", "2024-01-01");
    AddCustomer("M1", "我的客户", me);
    AddCustomer("O1", "别人的客户", other);
    Show();
    EXPECT_EQ(Column(Grid(), "Customer"), (QStringList{"北京公海一", "上海公海二"}));
    EXPECT_EQ(Child<QLabel>(form.get(), "SumCount")->text(), "共：2 条记录 ");
    TCustomerListForm list;
    list.show();
    // The pool grid must show the same column titles as the customer list.
    EXPECT_EQ(Titles(Grid(), 1), Titles(Child<QTableView>(&list, "bsSkinDBGrid1"), 1));
    EXPECT_TRUE(Titles(Grid(), 1).contains("客户名称"));
    EXPECT_EQ(Items(form.get(), "TypeName"), (QStringList{"客户名称", "客户简称", "客户编号", "电话", "邮箱"}));

    Find("客户名称", "上海");
    EXPECT_EQ(Column(Grid(), "Customer"), QStringList{"上海公海二"});
    Find("客户编号", "M1");   // an owned customer is never found here
    EXPECT_TRUE(Column(Grid(), "Customer").isEmpty());
    // The screenshot goes to the temporary directory, and no assertion depends on it.
    form->grab().save(QDir::temp().filePath("PoolForm.png"));
}

TEST_F(PoolTest, ClaimMakesTheCustomerHisWithHisDepartmentAndRecordsIt)
{
    Sql("update hb_SysUser set DeptID=7, DeptName='华东部' where ID=?", {me});
    LoginAs(me);
    const int id = AddPoolCustomer("P1", "北京公海一");
    AddContact(id, "北京公海一", "王经理", other);
    Show();
    ClaimRow(0);
    EXPECT_EQ(LastMessage(), "领取成功！");
    // The concatenated fields check that the claim copies the logged-in user's ID and name and his
    // department's ID and name.
    EXPECT_EQ(Values("select UserID || '/' || UserName || '/' || DeptID || '/' || DeptName from hb_CustomerInfo where ID=?", {id}),
              QStringList{QString("%1/张三/7/华东部").arg(me)});
    EXPECT_TRUE(Column(Grid(), "Customer").isEmpty());
    // The owner part of the entry is empty because the customer had no owner before the claim.
    EXPECT_EQ(LogOf(id), QStringList{"领取/张三/"});
    // The contact keeps its owner.
    EXPECT_EQ(Value("select UserID from hb_CustomerPerson where CusID=?", {id}).toInt(), other);
    // The record tab lists the claim.
    auto* tabs = Child<QTabWidget>(form.get(), "PoolTabs");
    tabs->setCurrentIndex(1);
    auto* log = Child<QTableView>(form.get(), "PoolLogGrid");
    EXPECT_EQ(Column(log, "Action"), QStringList{"领取"});
    EXPECT_EQ(Column(log, "CusName"), QStringList{"北京公海一"});
    EXPECT_EQ(Column(log, "LogTime"), QStringList{"2026-03-15 10:20:30"});
}

// The user already owns one customer and the limit is 2. The first claim brings him to 2, so the
// second claim is refused with a message naming the limit and the number.
TEST_F(PoolTest, ClaimOverTheLimitIsRefusedWithTheNumbers)
{
    SetRules(0, 2);
    AddCustomer("M1", "我的一", me);
    const int id = AddPoolCustomer("P1", "北京公海一");
    Show();
    ClaimRow(0);
    EXPECT_EQ(LastMessage(), "领取成功！");
    EXPECT_EQ(OwnerOf(id).toInt(), me);

    AddPoolCustomer("P2", "北京公海二");
    // The grid is reloaded so that the customer inserted after Show appears.
    form->List()->FindCustomers();
    ClaimRow(0);
    EXPECT_TRUE(LastMessage().contains("上限")) << LastMessage().toStdString();
    EXPECT_TRUE(LastMessage().contains("2")) << LastMessage().toStdString();
    EXPECT_EQ(Column(Grid(), "Customer"), QStringList{"北京公海二"});
    // Another salesperson holding nothing may still claim it; no limit, no refusal.
    SetRules(0, 0);
    ClaimRow(0);
    EXPECT_EQ(LastMessage(), "领取成功！");
}

TEST_F(PoolTest, OfTwoClaimsAtOnceOneGetsTheCustomerTheOtherHearsItIsTaken)
{
    const int id = AddPoolCustomer("P1", "北京公海一");
    // The other salesperson's program claims it first, in a transaction it has not finished.
    QSqlQuery first(Other());
    // On a file database "begin immediate" takes the write lock at once. The other connection
    // holds it until the commit, so the second claim's write has to wait.
    ASSERT_TRUE(first.exec(testdb::OnServer() ? "begin" : "begin immediate"));
    // The update only matches while UserID is null, in the same way a claim only takes an
    // ownerless customer.
    ASSERT_TRUE(first.exec(QString("update hb_CustomerInfo set UserID=%1,UserName='李四' where ID=%2 and UserID is null").arg(other).arg(id)));
    // This salesperson's claim runs on a connection of its own meanwhile and must wait for it.
    const Tdm::Place place = dm().Where();
    const TCurrentUser user = CurrentUser;
    auto second = std::async(std::launch::async, [place, user, id] {
        dm().Use(place);
        pool::TClaim claim;
        try {
            claim = pool::Claim(user, id);
        } catch (...) {
            dm().Close();
            throw;
        }
        dm().Close();
        return claim;
    });
    // The claim still running after 400 ms shows that it is blocked behind the open transaction.
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(400)), std::future_status::timeout) << "the second claim did not wait";
    ASSERT_TRUE(first.exec("commit"));
    const pool::TClaim claim = second.get();
    // Once the commit is done, the waiting claim finds the customer owned and reports Taken
    // instead of overwriting the owner.
    EXPECT_EQ(claim.outcome, pool::TClaimOutcome::Taken);
    EXPECT_TRUE(claim.Sentence().contains("已被其他人领取")) << claim.Sentence().toStdString();
    EXPECT_EQ(OwnerOf(id).toInt(), other);
    EXPECT_TRUE(LogOf(id).isEmpty());   // no claim of this salesperson's recorded
}

TEST_F(PoolTest, ReleaseFromTheCustomerListAfterAQuestionNamingThePool)
{
    const int id = AddCustomer("M1", "我的客户", me);
    const int contact = AddContact(id, "我的客户", "王经理", me);
    AddVisit(id, "我的客户", "V1", me, "2026-02-01", "09:00:00");
    TCustomerListForm list;
    list.resize(1000, 600);
    list.show();
    auto* grid = Child<QTableView>(&list, "bsSkinDBGrid1");
    SelectRow(grid, 0);
    Answer({false});
    Click(Child<QToolButton>(&list, "ReleaseButton"));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("公海")) << questions[0].toStdString();
    EXPECT_EQ(OwnerOf(id).toInt(), me);

    Answer({true});
    Click(Child<QToolButton>(&list, "ReleaseButton"));
    EXPECT_TRUE(OwnerOf(id).isNull());
    EXPECT_TRUE(Value("select DeptID from hb_CustomerInfo where ID=?", {id}).isNull());
    EXPECT_TRUE(Column(grid, "Customer").isEmpty());
    EXPECT_EQ(LogOf(id), QStringList{QString("放回/张三/u%1").arg(me)});
    // The contact and the visit stay as they were.
    EXPECT_EQ(Value("select UserID from hb_CustomerPerson where ID=?", {contact}).toInt(), me);
    EXPECT_EQ(Value("select count(*) from hb_VisitInfo where CusID=? and UserID=?", {id, me}).toInt(), 1);
    // Someone else's customer is not his to release.
    const int others = AddCustomer("O1", "别人的", other);
    // Release refuses a customer owned by someone else and leaves its owner as it was.
    EXPECT_FALSE(pool::Release(CurrentUser, others, "放回公海"));
    EXPECT_EQ(OwnerOf(others).toInt(), other);
}

// Exactly three cases return. The first is past the pool's 30 days since its visit (33 > 30). The
// second was never visited and counts from its added date (42 > 30). The third uses its type's own
// 10 days (14 > 10). A type rule of 0 keeps its customer for good.
TEST_F(PoolTest, AutomaticReturnFollowsTheTypesPeriodElseThePools)
{
    // Today is 2026-03-15; the pool's period is 30 days, 重要客户 never return, 普通客户 after 10.
    SetRules(30, 0, {{"重要客户", 0}, {"普通客户", 10}});
    struct Case {
        const char* name;
        const char* type;
        const char* added;
        const char* visited;   // empty: never
        bool returns;
    };
    const Case cases[] = {
        {"久未拜访", "", "2025-01-01", "2026-02-10", true},     // 33 days since the visit
        {"刚拜访", "", "2025-01-01", "2026-02-20", false},      // 23 days
        {"从未拜访老", "", "2026-02-01", "", true},             // added 42 days ago
        {"从未拜访新", "", "2026-03-01", "", false},            // added 14 days ago
        {"重要不退", "重要客户", "2020-01-01", "", false},
        {"普通十天", "普通客户", "2025-01-01", "2026-03-01", true},   // 14 days > 10
        {"普通五天", "普通客户", "2025-01-01", "2026-03-10", false},
    };
    QMap<QString, int> ids;
    int n = 0;
    // Each case is owned by the other user with department 1. A visit is added only when the case
    // has a visit date.
    for (const Case& c : cases) {
        const int id = Sql("insert into hb_CustomerInfo(CusCode,Customer,CusType,UserID,UserName,DeptID,Date1) values(?,?,?,?,?,1,?)",
                           {QString("C%1").arg(++n), c.name, c.type, other, "李四", c.added})
                           .lastInsertId()
                           .toInt();
        ids.insert(c.name, id);
        if (*c.visited)
            AddVisit(id, c.name, QString("V%1").arg(n), other, c.visited, "09:00:00");
    }
    // The customer already in the pool has no owner, so it is not counted among the returns.
    AddPoolCustomer("P1", "已在公海", "2020-01-01");

    // With false as the last argument, the run does not depend on the once-a-day check and returns
    // the number of customers it returned.
    EXPECT_EQ(pool::ReturnDue(CurrentUser, Clock::today(), false), 3);
    for (const Case& c : cases) {
        EXPECT_EQ(OwnerOf(ids[c.name]).isNull(), c.returns) << c.name;
        EXPECT_EQ(LogOf(ids[c.name]), c.returns ? QStringList{"自动退回/张三/李四"} : QStringList{}) << c.name;
    }
    EXPECT_EQ(Value("select Reason from hb_PoolLog where CusID=?", {ids["普通十天"]}).toString(), "超过 10 天未拜访");

    // Once a day: the same day again does nothing, the next day runs (and finds 刚拜访 due by then
    // only after 30 days: not yet).
    Sql("update hb_CustomerInfo set UserID=?, UserName='李四' where ID=?", {other, ids["久未拜访"]});
    // The same day with the check on returns -1 and changes nothing, so the owner set back just
    // above stays.
    EXPECT_EQ(pool::ReturnDue(CurrentUser, Clock::today(), true), -1);
    EXPECT_EQ(OwnerOf(ids["久未拜访"]).toInt(), other);
    // The next day only the customer set back above is due again (34 days). The recently visited
    // one is at 24 days and stays under 30.
    EXPECT_EQ(pool::ReturnDue(CurrentUser, Clock::today().addDays(1), true), 1);
    EXPECT_TRUE(OwnerOf(ids["久未拜访"]).isNull());
    EXPECT_EQ(OwnerOf(ids["刚拜访"]).toInt(), other);
}

TEST_F(PoolTest, NoRulesSavedKeepsEveryCustomerWithItsOwner)
{
    const int id = AddCustomer("O1", "很久以前", other, "2000-01-01");
    // Without any saved rules nothing is returned, and the loaded settings report no limit on
    // owned customers.
    EXPECT_EQ(pool::ReturnDue(CurrentUser, Clock::today(), false), 0);
    EXPECT_EQ(OwnerOf(id).toInt(), other);
    EXPECT_EQ(pool::LoadSettings().maxOwned, 0);
}

TEST_F(PoolTest, PoolListIsReadByAnIndexInItsOrder)
{
    FillForPlans("hb_CustomerInfo", {"Date1"});
    TPoolListScreen list;
    list.FindCustomers();
    // The plan is taken for the first 256-row page of the pool list's statement. It must neither
    // scan the whole table nor sort, so the Date1 index gives the order.
    const TStatement page = list.Statement().Page(0, 256);
    const TQueryPlan plan = TQueryPlan::Of(page.sql, page.params);
    EXPECT_FALSE(plan.ReadsAWholeTable()) << plan.text.toStdString();
    EXPECT_FALSE(plan.Sorts()) << plan.text.toStdString();
}

TEST_F(PoolTest, TheMenuRightsGoToEveryRoleWithTheCustomerListNewOrUpgraded)
{
    // The delivered database: the salespeople have the pool, not its rules.
    EXPECT_EQ(Values("select t.MenuCode || '/' || m.MenuName from hb_SysMenu m, hb_SysMenu t where m.TopID=t.ID "
                     "and m.MenuCode in ('PoolMenu','PoolSettingsMenu') order by m.MenuCode"),
              (QStringList{"N1/公海客户", "N22/公海设置"}));
    EXPECT_EQ(Values("select MenuName from hb_SysPower where RoleName='业务员' and MenuName like 'Pool%'"), QStringList{"PoolMenu"});

    // The upgrade step on a database without them: every role with the customer list gets the
    // pool, every role that hands over work its rules; run twice, nothing doubles.
    Sql("delete from hb_SysPower where MenuName in ('PoolMenu','PoolSettingsMenu')");
    Sql("delete from hb_SysMenu where MenuCode in ('PoolMenu','PoolSettingsMenu')");
    Sql("insert into hb_SysPower(RoleName,MenuName) values('客服','CustomerLMenu'),('主管','MoveWorkMenu'),('出纳','DueLMenu')");
    // The upgrade step is found by its label, and if several steps had that label the last one
    // would be used.
    const Schema::TStep* step = nullptr;
    for (const Schema::TStep& s : Schema::Steps())
        if (s.what == "公海客户")
            step = &s;
    ASSERT_NE(step, nullptr);
    QSqlDatabase db = Fixture();
    // The step runs twice on the backend in use, to show that the second run adds no duplicate
    // rows.
    for (int run = 0; run < 2; ++run)
        (testdb::OnServer() ? step->onServer : step->onFile)(db);
    // The role holding CustomerLMenu gains the pool and the role holding MoveWorkMenu gains the
    // rules. The role holding only DueLMenu gains neither.
    EXPECT_EQ(Values("select RoleName || ':' || MenuName from hb_SysPower where MenuName like 'Pool%' order by RoleName, MenuName"),
              (QStringList{"业务员:PoolMenu", "主管:PoolSettingsMenu", "客服:PoolMenu"}));
    EXPECT_EQ(Values("select MenuCode from hb_SysMenu where MenuCode like 'Pool%' order by MenuCode"),
              (QStringList{"PoolMenu", "PoolSettingsMenu"}));
}
}
