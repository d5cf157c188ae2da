// The desk: five panels for the logged-in user, each window tested at its edges on fixed dates,
// each loader on its own, reloaded at every showing, and hosted by the main window.
#include "PlansFixture.h"

#include "app/MainUnit.h"
#include "app/WarnUnit.h"
#include "data/dmUnit.h"
#include "ui/EditorDialog.h"
#include "ui/QueryModel.h"

#include <QAction>
#include <QGroupBox>
#include <QSqlDriver>

namespace {
// Fixture for the desk tests: one desk kept across the showings of a test, with helpers that add
// payments, orders with their lines, contacts and schedule items for the logged-in user or
// another.
class WarnTest : public PlansTest {
protected:
    // The desk is destroyed before the base's teardown, so none of its query models outlives what
    // the base takes down.
    void TearDown() override
    {
        desk.reset();
        PlansTest::TearDown();
    }
    // Only the date changes by default; the time stays at the fixture's 10:20:30.
    void SetToday(const QDate& date, const QTime& time = QTime(10, 20, 30)) { Clock::setFixed(QDateTime(date, time)); }
    // Every call makes a new showing, so the panels load again from the current rows; a test adds
    // rows and calls this again to see them.
    void Show()
    {
        // The desk is built once per test at 1200 by 700, the size the layout proportions are
        // measured against.
        if (!desk) {
            desk = std::make_unique<TWarnForm>();
            desk->resize(1200, 700);
        }
        // Qt's show() does nothing to a widget that is already visible, so hiding it first is what
        // lets a second call reload the panels.
        desk->hide();
        desk->show();
    }
    QTableView* Grid(const char* name) { return Child<QTableView>(desk.get(), name); }
    // Joins the given fields' columns into rows of "a|b|c". The row count comes from the first
    // field's column, so with no fields the result is empty.
    QStringList Rows(const char* grid, const QStringList& fields)
    {
        QList<QStringList> columns;
        for (const QString& field : fields)
            columns << Column(Grid(grid), field);
        QStringList rows;
        for (int r = 0; !columns.isEmpty() && r < columns[0].size(); ++r) {
            QStringList cells;
            for (const QStringList& column : columns)
                cells << column[r];
            rows << cells.join('|');
        }
        return rows;
    }

    // Counter behind the payment numbers D1, D2, …, so that every added payment gets a number of
    // its own.
    int dues = 0;
    // Every payment is stored with UserID of the logged-in user; only the collector's name in
    // DueUser varies. The latest-payments test leans on this.
    void AddDue(const QString& cusName, double amount, const QString& dueDate, const QString& dueUser, int isDel = 0)
    {
        // Payment numbers are unique.
        Sql("insert into hb_Due(DueNum,CusName,Amount,DueDate,DueUser,IsDel,UserID) values(?,?,?,?,?,?,?)",
            {QStringLiteral("D%1").arg(++dues), cusName, amount, dueDate, dueUser, isDel, me});
    }
    // UserName is stored as given, apart from the user id, so two salespeople can share a name.
    void AddOrder(const QString& orderId, int userId, const QString& userName, const QString& date, double money,
                  const QString& cusName = "客户")
    {
        Sql("insert into hb_OrderInfo(OrderID,CusName,TumoverDate,htMoney,UserID,UserName) values(?,?,?,?,?,?)",
            {orderId, cusName, date, money, userId, userName});
    }
    // A null warnDate stores a line with no due date.
    void AddLine(const QString& orderId, const QString& product, double qty, const QVariant& warnDate)
    {
        Sql("insert into hb_OrderDetail(OrderID,ProductName,Qty,WarnDate) values(?,?,?,?)", {orderId, product, qty, warnDate});
    }
    // Order lines of the user's and another's, on 15 March 2026 (today), within a week either side
    // and beyond; the rows 产品到期提醒 shows of them, in order.
    QStringList AddFortnightLines()
    {
        // Today is 15 March, so the week either side runs from 8 to 22 March inclusive. The lines
        // of the 7th and the 23rd fall just outside it. The undated line and the other user's line
        // never show.
        SetToday({2026, 3, 15});
        AddOrder("O1", me, "张三", "2025-01-01", 100, "甲公司");
        AddOrder("O2", other, "李四", "2025-01-01", 100, "他人公司");
        AddLine("O1", "八天后", 1, "2026-03-23");
        AddLine("O1", "七天后", 2.5, "2026-03-22");
        AddLine("O1", "今天", 3, "2026-03-15");
        AddLine("O1", "七天前", 4, "2026-03-08");
        AddLine("O1", "八天前", 5, "2026-03-07");
        AddLine("O1", "无到期日", 6, QVariant());
        AddLine("O2", "他人的", 7, "2026-03-15");
        // Ordered by due date ascending, and in the formatting the grid uses: 2.5 stays 2.5.
        return {"甲公司|七天前|4|2026-03-08", "甲公司|今天|3|2026-03-15", "甲公司|七天后|2.5|2026-03-22"};
    }
    // A userId of 0 stands for the logged-in user. The customer name is "公司" followed by the
    // person's name.
    void AddContact(const QString& person, const QVariant& birthday, int userId = 0, const QString& sex = "男")
    {
        Sql("insert into hb_CustomerPerson(CusName,PersonName,Sex,Birthday,UserID) values(?,?,?,?,?)",
            {"公司" + person, person, sex, birthday, userId ? userId : me});
    }
    // Memo1 is always "内容", since these tests read only titles, dates and times.
    void AddItem(const QString& title, int userId, const QString& date, const QString& time)
    {
        Sql("insert into hb_DayWork(Title,Memo1,PlantDate,PlantTime,UserID) values(?,?,?,?,?)",
            {title, "内容", date, time, userId});
    }

    std::unique_ptr<TWarnForm> desk;
};

TEST_F(WarnTest, NothingIsQueriedBeforeLogin)
{
    // No user logged in.
    CurrentUser = TCurrentUser();
    // With the path pointing at a file that does not exist, any query the desk ran would report an
    // error. An empty error list therefore shows that none ran.
    dm().SetDatabasePath(DatabasePath() + ".missing");   // any query would now fail with an error box
    Show();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    for (const char* grid : {"MoneyGrid", "saleGrid", "DayGrid", "BirthDayGrid", "GoodsGrid"})
        EXPECT_EQ(Grid(grid)->model()->rowCount(), 0) << grid;
}

TEST_F(WarnTest, FivePanelsWithTheirColumnsInTwoColumns)
{
    Show();
    EXPECT_EQ(desk->objectName(), "WarnForm");
    struct Panel {
        const char* grid;
        QString caption;
        QStringList fields, titles;
    };
    const Panel panels[] = {
        {"MoneyGrid", "最新回款", {"CusName", "Amount", "DueDate"}, {"客户名称", "回款金额", "回款日期"}},
        {"saleGrid", "本月销售精英排行榜(前10名)", {"UserName", "sumMoney", "coun"}, {"业务员", "合同金额", "签单数量"}},
        {"DayGrid", "日程提醒", {"Title", "Memo1", "PlantDate", "PlantTime"}, {"主题", "内容", "日期时间", "时间"}},
        {"BirthDayGrid", "客户生日提醒", {"CusName", "PersonName", "Sex", "Birthday"}, {"客户名称", "联系人", "性别", "生日"}},
        {"GoodsGrid", "产品到期提醒", {"CusName", "ProductName", "Qty", "WarnDate"}, {"客户名称", "产品名称", "数量", "到期日期"}},
    };
    QList<QRect> places;
    for (const Panel& p : panels) {
        QTableView* grid = Grid(p.grid);
        auto* box = qobject_cast<QGroupBox*>(grid->parentWidget());
        ASSERT_NE(box, nullptr) << p.grid;
        // No rows were added, so each caption ends with a count of zero.
        EXPECT_EQ(box->title(), p.caption + "（0）") << "the caption with the panel's row count";
        // Fields lists only the visible columns, so hidden key columns do not take part in the
        // comparison.
        EXPECT_EQ(Fields(grid), StoredNames(p.fields)) << p.grid;
        EXPECT_EQ(Titles(grid), p.titles) << p.grid;
        EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        // The box's top-left corner is mapped into desk coordinates, so all the panels are
        // compared in one frame.
        places << QRect(box->mapTo(desk.get(), QPoint(0, 0)), box->size());
    }
    // Left: payments above the ranking, about two fifths of the width; right: the other three stacked.
    EXPECT_EQ(places[0].x(), places[1].x());
    EXPECT_LT(places[0].y(), places[1].y());
    // On the 1200-pixel desk this allows a left column of 420 to 540 pixels.
    EXPECT_NEAR(places[0].width() / double(desk->width()), 0.4, 0.05);
    for (int i : {2, 3, 4})
        EXPECT_GT(places[i].x(), places[0].right());
    EXPECT_LT(places[2].y(), places[3].y());
    EXPECT_LT(places[3].y(), places[4].y());
}

TEST_F(WarnTest, LatestPaymentsAreTheUsersTenNewest)
{
    for (int day = 1; day <= 12; ++day)
        AddDue(QString("客户%1").arg(day), day * 100, QString("2026-02-%1").arg(day, 2, 10, QChar('0')), "张三");
    // IsDel -1 marks a reversal, and the grid still shows it. It is dated the same day as 客户12 and
    // inserted later, yet it comes first.
    AddDue("冲账", -300, "2026-02-12", "张三", -1);   // a reversal row of the same day, entered later
    // Stored under the logged-in user's UserID but collected by 李四, and it does not appear. So the
    // panel selects by DueUser and not by UserID, although this row is the newest by date.
    AddDue("别人收的", 999, "2026-03-01", "李四");
    AddDue("旧的", 50, "2025-12-31", "张三");
    Show();
    // The user has 14 payments: the reversal, twelve in February and one from December. Only the
    // ten newest show, so 客户3 to 客户1 and 旧的 drop out. Amounts have thousands separators and two
    // decimals.
    EXPECT_EQ(Rows("MoneyGrid", {"CusName", "Amount", "DueDate"}),
              (QStringList{"冲账|-300.00|2026-02-12", "客户12|1,200.00|2026-02-12", "客户11|1,100.00|2026-02-11",
                           "客户10|1,000.00|2026-02-10", "客户9|900.00|2026-02-09", "客户8|800.00|2026-02-08",
                           "客户7|700.00|2026-02-07", "客户6|600.00|2026-02-06", "客户5|500.00|2026-02-05",
                           "客户4|400.00|2026-02-04"}));
}

TEST_F(WarnTest, SaleTopIsCompanyWideFromTheFirstOfTheMonthGroupedBySalesperson)
{
    const int wang1 = AddUser("wang1", "王五", "1", 1, 1);
    // A second user with the same display name. The two stay apart in the ranking, so the grouping
    // is by user and not by name.
    const int wang2 = AddUser("wang2", "王五", "1", 1, 2);
    AddOrder("O1", wang1, "王五", "2026-03-01", 1000);   // the first of the month counts
    AddOrder("O2", wang1, "王五", "2026-03-09", 500);
    AddOrder("O3", wang2, "王五", "2026-03-05", 1200);   // another salesperson of the same name
    AddOrder("O4", other, "李四", "2026-03-15", 300);    // today
    AddOrder("O5", other, "李四", "2026-02-28", 9000);   // last month
    AddOrder("O6", other, "李四", "2026-03-16", 9000);   // after today
    AddOrder("O7", me, "张三", "2026-03-10", 100.5);
    Show();
    // Sums run from the 1st of the month to today. 王五 (wang1) gets 1000 + 500 over 2 orders. O5
    // falls in last month and O6 after today, so both are left out. Rows are ordered by sum,
    // descending.
    EXPECT_EQ(Rows("saleGrid", {"UserName", "sumMoney", "coun"}),
              (QStringList{"王五|1,500.00|2", "王五|1,200.00|1", "李四|300.00|1", "张三|100.50|1"}));

    // Eleven more salespeople: only the ten best are shown.
    for (int i = 1; i <= 11; ++i) {
        // 员工1 to 员工11 sell 2001 to 2011. All of them beat 1500, so the top ten are 员工11 down to
        // 员工2. 员工1 comes eleventh and is cut, together with every earlier row.
        const int user = AddUser(QString("s%1").arg(i), QString("员工%1").arg(i), "1");
        AddOrder(QString("S%1").arg(i), user, QString("员工%1").arg(i), "2026-03-02", 2000 + i);
    }
    Show();
    const QStringList names = Column(Grid("saleGrid"), "UserName");
    EXPECT_EQ(names.size(), 10);
    EXPECT_EQ(names.first(), "员工11");
    EXPECT_EQ(names.last(), "员工2");
}

TEST_F(WarnTest, OnTheFirstOfTheMonthTheRankingHoldsThatDayOnly)
{
    // On 1 April the month window covers 1 April only; the order of 31 March lies outside it.
    SetToday(QDate(2026, 4, 1), QTime(9, 0, 0));
    AddOrder("O1", other, "李四", "2026-04-01", 700);
    AddOrder("O2", other, "李四", "2026-04-01", 300);
    AddOrder("O3", me, "张三", "2026-03-31", 5000);
    Show();
    // The two orders of the day add up to 1000 over 2 orders.
    EXPECT_EQ(Rows("saleGrid", {"UserName", "sumMoney", "coun"}), QStringList{"李四|1,000.00|2"});
}

TEST_F(WarnTest, TodaysScheduleOfTheUserByTime)
{
    AddItem("下午", me, "2026-03-15", "15:00:00");
    AddItem("清早", me, "2026-03-15", "00:00:01");
    AddItem("晚上", me, "2026-03-15", "23:59:59");
    AddItem("明天", me, "2026-03-16", "08:00:00");
    AddItem("昨天", me, "2026-03-14", "08:00:00");
    AddItem("别人的", other, "2026-03-15", "08:00:00");
    Show();
    // Only the user's items of today show, ordered by time from 00:00:01 to 23:59:59.
    EXPECT_EQ(Rows("DayGrid", {"Title", "PlantDate", "PlantTime"}),
              (QStringList{"清早|2026-03-15|00:00:01", "下午|2026-03-15|15:00:00", "晚上|2026-03-15|23:59:59"}));
}

TEST_F(WarnTest, ProductsExpiringWithinAWeekEitherSide)
{
    const QStringList shown = AddFortnightLines();
    Show();
    EXPECT_EQ(Rows("GoodsGrid", {"CusName", "ProductName", "Qty", "WarnDate"}), shown);
}

// The engine's plan of every statement the desk runs: a salesperson's desk must not walk whole
// tables, nor all of the user's orders for each line about to expire.
TEST_F(WarnTest, EveryPanelsQueryIsAnIndexSearch)
{
    // The table is filled for the plan checks below. The desk has six query models, and every one
    // of them is checked.
    FillForPlans("hb_CustomerPerson", {"Birthday"});
    Show();
    const QList<TQueryModel*> panels = desk->findChildren<TQueryModel*>();
    ASSERT_EQ(panels.size(), 6);
    for (TQueryModel* panel : panels) {
        const QString sql = panel->query().lastQuery();
        const TQueryPlan plan = TQueryPlan::Of(sql, panel->query().boundValues());
        EXPECT_FALSE(plan.ReadsAWholeTable()) << plan.text.toStdString() << " in " << sql.toStdString();
        // Only the birthday statement reads ViewCusBirthday, which picks it out for the index
        // check.
        if (sql.contains("ViewCusBirthday")) {
            // Birthdays: the user's contacts of the nine days, by owner and month-day, never all
            // of the user's contacts. The server's planner, on this small table, may take the
            // owner's other index (by name) as cheap; the whole-table check above holds it there.
            if (!testdb::OnServer()) {
                EXPECT_TRUE(plan.UsesIndex("ix_CustomerPerson_User_MonthDay")) << plan.text.toStdString();
            }
        }
    }
}

// 产品到期提醒 reads its rows a page at a time, by date. A user with few orders has his orders
// read first and then their lines; one with many has the fortnight's lines read first, in date
// order from their index, and then their orders. Either way the rows are the same.
TEST_F(WarnTest, ExpiringProductsWalkTheFewerOfOrdersAndLines)
{
    const QStringList shown = AddFortnightLines();
    const auto goodsPlan = [this] {
        // The plan is read from the statement and bound values the goods model ran last. It is
        // taken after each showing, because the plan changes with the data.
        const QSqlQuery query = Child<TQueryModel>(desk.get(), "GoodsQuery")->query();
        return TQueryPlan::Of(query.lastQuery(), query.boundValues());
    };

    Show();
    EXPECT_EQ(Rows("GoodsGrid", {"CusName", "ProductName", "Qty", "WarnDate"}), shown);
    EXPECT_EQ(Grid("GoodsGrid")->parentWidget()->property("title").toString(), "产品到期提醒（3）");
    TQueryPlan plan = goodsPlan();
    EXPECT_FALSE(plan.ReadsAWholeTable()) << plan.text.toStdString();
    if (!testdb::OnServer()) {
        // The user's order index has to show up in the plan text ahead of the order-lines index,
        // which means orders are read first.
        EXPECT_TRUE(plan.UsesIndex("ix_OrderInfo_UserID") && plan.UsesIndex("ix_OrderDetail_OrderID") &&
                    plan.text.indexOf("ix_OrderInfo_UserID") < plan.text.indexOf("ix_OrderDetail_OrderID"))
            << "few orders: the user's orders, then their lines: " << plan.text.toStdString();
    }

    // Ten thousand more orders of his without lines in the fortnight.
    Sql("insert into hb_OrderInfo(OrderID,CusName,TumoverDate,htMoney,UserID,UserName) "
        "with recursive n(i) as (select 1 union all select i+1 from n where i<10000) "
        "select 'M' || i,'客户','2020-01-01',1,?,'张三' from n",
        {me});
    Show();
    EXPECT_EQ(Rows("GoodsGrid", {"CusName", "ProductName", "Qty", "WarnDate"}), shown);
    plan = goodsPlan();
    EXPECT_FALSE(plan.ReadsAWholeTable()) << plan.text.toStdString();
    // Sorts() is false, so no sort step is needed: the date order comes straight from the WarnDate
    // index.
    EXPECT_FALSE(plan.Sorts()) << "the lines come in date order from their index: " << plan.text.toStdString();
    if (!testdb::OnServer()) {
        EXPECT_TRUE(plan.UsesIndex("ix_OrderDetail_WarnDate") && plan.text.indexOf("ix_OrderDetail_WarnDate") < plan.text.indexOf("ix_OrderInfo"))
            << "many orders: the fortnight's lines, then their orders: " << plan.text.toStdString();
    }
}

TEST_F(WarnTest, BirthdaysFromYesterdayToAWeekAheadAcrossTheYearEnd)
{
    struct Case {
        QDate today;
        QStringList birthdays;   // of contacts named after them
        QStringList shown;       // in the order shown
    };
    const Case cases[] = {
        {{2026, 3, 15}, {"1980-03-13", "1980-03-14", "1990-03-15", "1990-03-22", "1990-03-23"},
         {"1980-03-14", "1990-03-15", "1990-03-22"}},
        {{2026, 12, 28}, {"1985-01-02", "1985-12-27", "1985-12-26", "1985-01-04", "1985-01-05", "1985-12-30"},
         {"1985-12-27", "1985-12-30", "1985-01-02", "1985-01-04"}},
        {{2027, 1, 1}, {"1970-01-08", "1970-12-31", "1970-01-09", "1970-12-30"}, {"1970-12-31", "1970-01-08"}},
        {{2026, 2, 28}, {"1988-02-29", "1988-02-28", "1988-03-01"}, {"1988-02-28", "1988-02-29", "1988-03-01"}},
        {{2026, 3, 1}, {"1988-02-29"}, {"1988-02-29"}},   // the 28th, yesterday
        {{2026, 3, 2}, {"1988-02-29"}, {}},
        {{2028, 2, 28}, {"1988-02-29", "1988-03-07"}, {"1988-02-29"}},   // a leap year has its own 29th
        {{2028, 3, 1}, {"1988-02-29", "1988-02-28"}, {"1988-02-29"}},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty contact table, so no earlier case's birthdays leak into
        // the next one.
        Sql("delete from hb_CustomerPerson");
        SetToday(c.today);
        for (const QString& birthday : c.birthdays)
            AddContact(birthday, birthday);
        Show();
        EXPECT_EQ(Column(Grid("BirthDayGrid"), "Birthday"), c.shown) << c.today.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(WarnTest, BirthdayPanelShowsOnlyTheUsersContactsThatHaveABirthday)
{
    AddContact("甲", "1990-03-16", me, "女");
    AddContact("无生日", QVariant());
    // An empty birthday is added only off the server, where the column can hold an empty text.
    // Like a null birthday, it never shows.
    if (!testdb::OnServer())
        AddContact("空生日", "");   // only a text column can hold an empty text for a date
    AddContact("他人的", "1990-03-16", other);
    Show();
    EXPECT_EQ(Rows("BirthDayGrid", {"CusName", "PersonName", "Sex", "Birthday"}), QStringList{"公司甲|甲|女|1990-03-16"});
}

TEST_F(WarnTest, AFailingPanelIsEmptiedAndTheOthersStillLoad)
{
    AddContact("甲", "1990-03-16");
    AddOrder("O1", other, "李四", "2026-03-10", 300);
    AddItem("会议", me, "2026-03-15", "09:00:00");
    Show();
    EXPECT_EQ(Grid("BirthDayGrid")->model()->rowCount(), 1);
    // Dropping the view makes the birthday loader fail. Changing the sums checks that the later
    // loaders ran again during that same showing.
    Sql("drop view ViewCusBirthday");
    Sql("update hb_OrderInfo set htMoney=400");
    Show();
    // Exactly one error comes from the failing panel. The other panels report none.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.value(0).contains(StoredNames({"ViewCusBirthday"}).first())) << errors.value(0).toStdString();
    EXPECT_EQ(Grid("BirthDayGrid")->model()->rowCount(), 0) << "no rows of the last showing pass for current ones";
    EXPECT_EQ(Rows("saleGrid", {"UserName", "sumMoney"}), QStringList{"李四|400.00"}) << "the loader after it still ran";
    EXPECT_EQ(Column(Grid("DayGrid"), "Title"), QStringList{"会议"});
}

TEST_F(WarnTest, MainWindowHostsTheDeskAfterLoginAndOnReturn)
{
    AddDue("第一笔", 100, "2026-03-01", "张三");
    TMainForm form;
    form.show();
    // After login the main window shows the desk as its current screen.
    auto* shown = qobject_cast<TWarnForm*>(form.CurrentScreen());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    auto* money = Child<QTableView>(shown, "MoneyGrid");
    EXPECT_EQ(Column(money, "CusName"), QStringList{"第一笔"});

    // Switching to the schedule list hides the desk but does not destroy it.
    form.MenuAction("DayLMenu")->trigger();
    EXPECT_EQ(form.CurrentScreen()->objectName(), "DayWorkListForm");
    EXPECT_FALSE(shown->isVisible());
    AddDue("第二笔", 200, "2026-03-02", "张三");
    Click(Child<QToolButton>(&form, "SpeedButton1"));
    // The same desk instance comes back, and the new showing reloads it, so the payment added in
    // the meantime shows first.
    EXPECT_EQ(form.CurrentScreen(), shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(form.windowTitle(), "Vorlin客户关系管理V1.10--【桌面】");
    EXPECT_EQ(Column(money, "CusName"), (QStringList{"第二笔", "第一笔"}));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(WarnTest, MainWindowOpensThePlanScreens)
{
    LoginAsAdmin();
    TMainForm form;
    form.show();
    struct Hosted {
        const char* action;
        QString screen, title;
    };
    const Hosted lists[] = {{"DayLMenu", "DayWorkListForm", "Vorlin客户关系管理V1.10--【日程安排】"},
                            {"WeekLMenu", "WeekWorkListForm", "Vorlin客户关系管理V1.10--【周计划】"},
                            {"MonthLMenu", "MonthWorkListForm", "Vorlin客户关系管理V1.10--【月计划】"}};
    for (const Hosted& h : lists) {
        form.MenuAction(h.action)->trigger();
        ASSERT_NE(form.CurrentScreen(), nullptr) << h.action;
        EXPECT_EQ(form.CurrentScreen()->objectName(), h.screen);
        EXPECT_EQ(form.windowTitle(), h.title);
    }
    QStringList opened;
    // Four handlers are queued in advance, one for each editor opened below, and each records the
    // dialog's name and its mode.
    for (int i = 0; i < 4; ++i)
        OnModal([&](QDialog* dlg) {
            opened << dlg->objectName() + ":" + static_cast<TEditorDialog*>(dlg)->EditMode;
        });
    form.MenuAction("DayMenu")->trigger();
    // The speed button opens the same new-schedule editor as the 日程 menu entry.
    Click(Child<QToolButton>(&form, "SpeedButton4"));
    form.MenuAction("WeekMenu")->trigger();
    form.MenuAction("MonthMenu")->trigger();
    EXPECT_EQ(opened, (QStringList{"DayWorkForm:add", "DayWorkForm:add", "WeekWorkForm:add", "MonthWorkForm:add"}));
}
}
