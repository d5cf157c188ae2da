// A list whose count takes long shows its first rows at once and its count when it arrives; a
// count no longer wanted never reaches the label; a count inside a transaction sees its rows.
#include "TestSupport.h"

#include "data/dmUnit.h"
#include "data/BackgroundCount.h"
#include "data/Clock.h"
#include "app/WarnUnit.h"
#include "ui/ListScreen.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QThread>

#include <functional>
#include <memory>

namespace {

// crm_sleep(ms) on every SQLite connection opened from now on: waits and returns 1. The counting
// connection is opened anew for each count, so it has the function too.
void Sleep(sqlite3_context* context, int, sqlite3_value** args)
{
    QThread::msleep(unsigned(sqlite3_value_int(args[0])));
    sqlite3_result_int(context, 1);
}

int AddSleep(sqlite3* db, char**, const sqlite3_api_routines*)
{
    return sqlite3_create_function(db, "crm_sleep", 1, SQLITE_UTF8, nullptr, Sleep, nullptr, nullptr);
}

class BackgroundCountTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        static const bool added = sqlite3_auto_extension(reinterpret_cast<void (*)()>(AddSleep)) == SQLITE_OK;
        ASSERT_TRUE(added);
        dm().Close();   // the test's own connection gets it too
        for (int i = 1; i <= 300; ++i)
            Sql("insert into hb_CustomerInfo(CusCode,Customer,UserID,DeptID) values(?,?,1,1)",
                {QStringLiteral("C%1").arg(i), QStringLiteral("客户%1").arg(i)});
        list = std::make_unique<TListScreen>(TListConfig{QStringLiteral("hb_CustomerInfo"),
                                                         QStringLiteral("ID"),
                                                         {{QStringLiteral("Customer"), QStringLiteral("客户名称")}},
                                                         {},
                                                         {TOrderTerm::Desc(QStringLiteral("ID"))},
                                                         QStringLiteral("共：%1 条记录 ")});
        savedWait = TBackgroundCount::ScreenWait;
        TBackgroundCount::ScreenWait = 30;   // as the program waits
    }
    void TearDown() override
    {
        list.reset();
        TBackgroundCount::ScreenWait = savedWait;
        TCrmTest::TearDown();
    }

    // The rows of condition, counted in no less than ms (the sleep runs once per count).
    static QString Slow(const QString& condition, int ms)
    {
        return condition + (testdb::OnServer() ? QStringLiteral(" and (select 1 from pg_sleep(%1)) is not null").arg(ms / 1000.0)
                                               : QStringLiteral(" and (select crm_sleep(%1))=1").arg(ms));
    }
    // Refreshes the list with every row and a count of condition that takes ms; true when the
    // count follows the rows.
    bool RefreshCountingSlowly(const QString& condition, int ms)
    {
        list->FilterText = QStringLiteral("ID>0");
        list->CountFilterText = Slow(condition, ms);
        list->RefreshList();
        return list->Counting();
    }
    // Runs the event loop while waiting holds, for ten seconds at most.
    static void WaitWhile(const std::function<bool()>& waiting)
    {
        QElapsedTimer waited;
        waited.start();
        while (waiting() && waited.elapsed() < 10000)
            QTest::qWait(10);
    }
    // Waits until the label no longer waits for its count.
    QString ArrivedCount()
    {
        WaitWhile([this] { return list->Counting(); });
        return list->CountLabel()->text();
    }

    std::unique_ptr<TListScreen> list;
    int savedWait = 0;
};

TEST_F(BackgroundCountTest, ASlowCountFollowsTheFirstRowsAndAQuickOneComesWithThem)
{
    // Quick: the count is there when the rows are.
    list->RefreshList();
    EXPECT_FALSE(list->Counting());
    EXPECT_EQ(list->CountLabel()->text(), "共：300 条记录 ");
    EXPECT_EQ(list->RowCount(), 300);

    // Slow: the first rows show without it.
    list->FilterText = QStringLiteral("ID>0");
    list->CountFilterText = Slow(QStringLiteral("CusCode in ('C1','C2','C3')"), 400);
    QElapsedTimer shown;
    shown.start();
    list->RefreshList();
    const qint64 firstRows = shown.elapsed();
    EXPECT_LT(firstRows, 400) << "the rows waited for the count";
    EXPECT_TRUE(list->Counting());
    EXPECT_EQ(list->CountLabel()->text(), "共：… 条记录 ");
    EXPECT_GT(list->Model()->rowCount(), 0);
    EXPECT_GT(list->RowCount(), 0) << "a list that is counting is not empty to its buttons";
    EXPECT_EQ(list->Grid()->currentIndex().row(), 0);

    EXPECT_EQ(ArrivedCount(), "共：3 条记录 ");
    EXPECT_EQ(list->RowCount(), 3);
    EXPECT_TRUE(list->CountLabel()->toolTip().isEmpty());
}

TEST_F(BackgroundCountTest, ANewerConditionsCountIsTheOneShownAndAClosedListGetsNone)
{
    ASSERT_TRUE(RefreshCountingSlowly(QStringLiteral("CusCode in ('C1','C2')"), 300));
    // Asked again before the first count arrived: the first is dropped.
    list->CountFilterText = Slow(QStringLiteral("CusCode in ('C1','C2','C3','C4','C5')"), 300);
    list->RefreshList();
    EXPECT_EQ(ArrivedCount(), "共：5 条记录 ");
    QTest::qWait(400);   // time for the first, had it run and been posted
    EXPECT_EQ(list->CountLabel()->text(), "共：5 条记录 ");

    // Closed while counting: the count arrives to nobody.
    list->RefreshList();
    ASSERT_TRUE(list->Counting());
    list.reset();
    QTest::qWait(800);
    SUCCEED() << "no count reached the closed list";
}

TEST_F(BackgroundCountTest, ACountThatFailsSaysSoBesideTheRows)
{
    list->FilterText = QStringLiteral("ID>0");
    list->CountFilterText = QStringLiteral("NoSuchColumn=1");
    list->RefreshList();
    const QString label = ArrivedCount();
    EXPECT_EQ(label, "共：? 条记录 （无法统计记录数，请稍后刷新再试）");
    EXPECT_TRUE(list->CountLabel()->toolTip().contains("NoSuchColumn", Qt::CaseInsensitive)) << list->CountLabel()->toolTip().toStdString();
    EXPECT_EQ(list->Model()->rowCount(), 256);
    EXPECT_GT(list->RowCount(), 0);
}

TEST_F(BackgroundCountTest, InsideATransactionTheCountSeesItsRows)
{
    // Another connection would not see the uncommitted row.
    TTransaction transaction;
    dm().Run("insert into hb_CustomerInfo(CusCode,Customer,UserID,DeptID) values('NEW','新客户',1,1)");
    list->RefreshList();
    EXPECT_FALSE(list->Counting());
    EXPECT_EQ(list->CountLabel()->text(), "共：301 条记录 ");
}

TEST_F(BackgroundCountTest, CountingAsAnotherUserWritesKeepsNeitherWaiting)
{
    // The count reads on a connection of its own while another user's save goes on.
    ASSERT_TRUE(RefreshCountingSlowly(QStringLiteral("CusCode in ('C1','C2','C3','C4')"), 500));
    QElapsedTimer saved;
    saved.start();
    QSqlQuery other(Other());
    ASSERT_TRUE(other.exec("insert into hb_CustomerInfo(CusCode,Customer,UserID,DeptID) values('O1','别人的客户',2,1)"))
        << other.lastError().text().toStdString();
    EXPECT_LT(saved.elapsed(), 400) << "the other user's save waited for the count";
    EXPECT_EQ(ArrivedCount(), "共：4 条记录 ");
}

}

// The desk's long panels show their rows at once and their titles' counts when these arrive: here
// the one counting worker is kept busy by a slow list count first, so the desk's counts wait.
TEST_F(BackgroundCountTest, TheDesksLongPanelsShowTheirRowsBeforeTheirCounts)
{
    Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    LoginAsAdmin();
    Sql("insert into hb_OrderInfo(OrderID,CusName,TumoverDate,htMoney,UserID,UserName) values('O1','甲公司','2026-03-01',100,1,'admin')");
    for (const char* product : {"甲", "乙", "丙"})
        Sql("insert into hb_OrderDetail(OrderID,ProductName,Qty,WarnDate) values('O1',?,1,'2026-03-16')", {QString::fromUtf8(product)});

    ASSERT_TRUE(RefreshCountingSlowly(QStringLiteral("ID>0"), 1500));

    TWarnForm desk;
    desk.show();
    QTableView* goods = Child<QTableView>(&desk, "GoodsGrid");
    auto* box = qobject_cast<QGroupBox*>(goods->parentWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(goods->model()->rowCount(), 3) << "the rows before their count";
    EXPECT_EQ(box->title(), "产品到期提醒（…）");

    WaitWhile([box] { return box->title() == "产品到期提醒（…）"; });
    EXPECT_EQ(box->title(), "产品到期提醒（3）");
    EXPECT_EQ(ArrivedCount(), "共：300 条记录 ");
}
