// The pool's automatic return as the main window runs it: at the session's start, and on the
// server only once a day whichever program starts first.
#include "TestSupport.h"

#include "app/MainUnit.h"
#include "data/Clock.h"

#include <QTimer>

namespace {
class PoolReturnTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(8, 0)));
        owner = AddUser("li", "李四", "1", 1, 1);
        Sql("insert into hb_PoolSetting(ID,ReturnDays,MaxOwned) values(1,30,0)");
        stale = Sql("insert into hb_CustomerInfo(CusCode,Customer,UserID,UserName,DeptID,Date1) values('S1','久未跟进',?,'李四',1,'2025-01-01')",
                    {owner})
                    .lastInsertId()
                    .toInt();
        fresh = Sql("insert into hb_CustomerInfo(CusCode,Customer,UserID,UserName,DeptID,Date1) values('S2','新客户',?,'李四',1,'2026-03-01')",
                    {owner})
                    .lastInsertId()
                    .toInt();
    }
    void TearDown() override
    {
        form.reset();
        TCrmTest::TearDown();
    }
    void Open()
    {
        form = std::make_unique<TMainForm>();
        form->show();
    }
    QVariant OwnerOf(int customer) { return Value("select UserID from hb_CustomerInfo where ID=?", {customer}); }
    std::unique_ptr<TMainForm> form;
    int owner = 0, stale = 0, fresh = 0;
};
}

TEST_F(PoolReturnTest, TheSessionsStartReturnsWhatIsDueAndADailyCheckKeepsRunning)
{
    LoginAs(owner);
    Open();
    EXPECT_TRUE(OwnerOf(stale).isNull());
    EXPECT_EQ(OwnerOf(fresh).toInt(), owner);
    EXPECT_EQ(Values("select Action || ':' || UserName from hb_PoolLog where CusID=?", {stale}), QStringList{"自动退回:李四"});
    auto* timer = form->findChild<QTimer*>("PoolReturnTimer");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());

    // Weeks later the check while the program runs returns the other one, once that day.
    Clock::setFixed(QDateTime(QDate(2026, 4, 20), QTime(0, 5)));
    timer->start(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return OwnerOf(fresh).isNull(); }, 3000));
    timer->stop();
    EXPECT_EQ(Values("select LogTime from hb_PoolLog where CusID=?", {fresh}).size(), 1);
}
