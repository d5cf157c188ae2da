// A server that stops answering without closing the connection (its backend process stopped, as a
// frozen machine or a network that swallows packets would leave it) holds the window no longer than
// the wait limit and half as much again: the statement gives up with one sentence, the server is
// asked to cancel it, and the next statement opens a new connection. A search that fails so, or
// otherwise, leaves the list's rows as they were and says why.
#include "TestSupport.h"

#include "customers/CustomerListUnit.h"
#include "data/DbError.h"
#include "data/ServerWait.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "ui/QueryModel.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QTableView>
#include <QThread>
#include <QToolButton>

#include <atomic>
#include <functional>
#include <thread>
#include <signal.h>

namespace {
// The wait limit of these tests: the server ends its own statements after it, the program gives
// up on a silent server after ServerWait's deadline of it.
constexpr int WaitLimit = 1000;
// What the machine may add to the deadline before the call returns (a loaded test machine).
constexpr qint64 Margin = 2500;

class ServerWaitTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        me = AddUser("wang", "王", "wang-pass");
        Sql("insert into hb_CustomerInfo(CusCode,Customer,UserID,DeptID) values('W1','王的客户一',?,1)", {me});
        Sql("insert into hb_CustomerInfo(CusCode,Customer,UserID,DeptID) values('W2','王的客户二',?,1)", {me});
        LoginAs(me);
        dm().SetWaitLimit(WaitLimit);
    }

    // The backend process that serves the program's connection.
    qint64 Backend() { return GetSqlValue("select pg_backend_pid()").toLongLong(); }
    // True when that backend is a process of this machine's server (a server elsewhere has
    // process numbers of its own, which must not be signalled here).
    bool BackendIsHere()
    {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(Backend()));
        return command.open(QIODevice::ReadOnly) && command.readAll().startsWith("postgres");
    }

    // True once the server has no session of that process any more (waits up to 10 s).
    bool Ended(qint64 pid)
    {
        for (int i = 0; i < 100; ++i) {
            if (Count("select count(*) from pg_stat_activity where pid=?", {pid}) == 0)
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    // Runs call with the program's backend stopped (SIGSTOP) and resumes it after; the DbError the
    // call raised (an Other error "nothing raised" when it raised none) and how long it took.
    struct TOutcome {
        DbError error{QStringLiteral("nothing raised")};
        qint64 elapsed = 0;
        qint64 backend = 0;
    };
    TOutcome WithBackendStopped(const std::function<void()>& call)
    {
        TOutcome outcome;
        outcome.backend = Backend();
        EXPECT_EQ(::kill(pid_t(outcome.backend), SIGSTOP), 0);
        // Should the call not give up, the backend runs again well after the deadline, so that
        // the call returns late (and fails the test) instead of waiting for ever.
        std::atomic<bool> returned{false};
        std::thread rescue([&] {
            QElapsedTimer waited;
            waited.start();
            while (!returned && waited.elapsed() < TServerWait::Deadline(WaitLimit) + 3 * Margin)
                QThread::msleep(20);
            ::kill(pid_t(outcome.backend), SIGCONT);
        });
        QElapsedTimer timer;
        timer.start();
        try {
            call();
        } catch (const DbError& e) {
            outcome.error = e;
        }
        outcome.elapsed = timer.elapsed();
        returned = true;
        rescue.join();
        return outcome;
    }

    int me = 0;
};

class ServerSilenceTest : public ServerWaitTest {
protected:
    void SetUp() override
    {
        ServerWaitTest::SetUp();
        if (!testdb::OnServer())
            GTEST_SKIP() << "a server's backend process is stopped only on the PostgreSQL server";
        if (!BackendIsHere())
            GTEST_SKIP() << "the server's processes are not on this machine";
    }
};
}

// Reads, a grid's page and saves: each gives up at the deadline with the sentence; the stopped
// backend ends once it runs again (it was asked to cancel and its connection is closed); a save
// given up stored nothing; the next statement works on a new connection.
TEST_F(ServerSilenceTest, EveryKindOfCallGivesUpAtTheDeadlineWithOneSentence)
{
    const qint64 deadline = TServerWait::Deadline(WaitLimit);
    const struct {
        const char* name;
        std::function<void()> call;
        QString sentence;
    } cases[] = {
        {"a statement", [] { dm().Run("select count(*) from hb_CustomerInfo"); }, TServerWait::NoAnswer()},
        {"the gateway's count", [] { GetSqlCount("select count(*) from hb_CustomerInfo"); }, TServerWait::NoAnswer()},
        {"a grid's first page",
         [] {
             TQueryModel model;
             model.Open("select ID, Customer from hb_CustomerInfo order by ID");
         },
         TServerWait::NoAnswer()},
        {"a save's start",
         [this] {
             TTransaction transaction;
             dm().Run("insert into hb_CustomerInfo(CusCode,Customer,UserID,DeptID) values('W9','没有保存',?,1)", {me});
             transaction.commit();
         },
         TServerWait::NoAnswer()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TOutcome outcome = WithBackendStopped(c.call);
        EXPECT_EQ(outcome.error.Sentence(), c.sentence) << outcome.error.what();
        EXPECT_GE(outcome.elapsed, deadline - 50);
        EXPECT_LT(outcome.elapsed, deadline + Margin);
        EXPECT_TRUE(Ended(outcome.backend)) << "the stopped backend still has its session";
        EXPECT_EQ(GetSqlValue("select count(*) from hb_CustomerInfo where UserID=?", {me}).toInt(), 2);
        EXPECT_NE(Backend(), outcome.backend);
    }
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where CusCode='W9'"), 0);
}

// A save given up in the middle stores none of its rows: the server rolls the transaction back
// once it runs again and finds the connection closed.
TEST_F(ServerSilenceTest, ASaveGivenUpHalfWayStoresNothing)
{
    TOutcome outcome;
    {
        TTransaction transaction;
        dm().Run("insert into hb_CustomerInfo(CusCode,Customer,UserID,DeptID) values('W5','第一行',?,1)", {me});
        outcome = WithBackendStopped([&] {
            dm().Run("insert into hb_CustomerInfo(CusCode,Customer,UserID,DeptID) values('W6','第二行',?,1)", {me});
            transaction.commit();
        });
    }
    EXPECT_EQ(outcome.error.Sentence(), TServerWait::NoAnswer()) << outcome.error.what();
    EXPECT_LT(outcome.elapsed, TServerWait::Deadline(WaitLimit) + Margin);
    EXPECT_FALSE(dm().InTransaction());
    EXPECT_TRUE(Ended(outcome.backend));
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where CusCode in ('W5','W6')"), 0);
    EXPECT_EQ(GetSqlValue("select count(*) from hb_CustomerInfo where UserID=?", {me}).toInt(), 2);
}

// A commit given up cannot say whether it was stored: the sentence says so.
TEST_F(ServerSilenceTest, ACommitGivenUpSaysItsOutcomeIsUnknown)
{
    TTransaction transaction;
    dm().Run("insert into hb_CustomerInfo(CusCode,Customer,UserID,DeptID) values('W8','不知道',?,1)", {me});
    const TOutcome outcome = WithBackendStopped([&] { transaction.commit(); });
    EXPECT_EQ(outcome.error.Sentence(), TServerWait::CommitUnknown()) << outcome.error.what();
    EXPECT_LT(outcome.elapsed, TServerWait::Deadline(WaitLimit) + Margin);
    EXPECT_FALSE(dm().InTransaction());
    EXPECT_TRUE(Ended(outcome.backend));
    EXPECT_EQ(GetSqlValue("select count(*) from hb_CustomerInfo where CusCode='W1'").toInt(), 1);
}

// A server that answers, only slowly, ends the statement itself at the wait limit: that is the
// busy database's sentence, and the connection stays.
TEST_F(ServerSilenceTest, AStatementTheServerEndsAtTheLimitIsBusyAndKeepsTheConnection)
{
    const qint64 backend = Backend();
    QElapsedTimer timer;
    timer.start();
    try {
        dm().Run("select pg_sleep(5)");
        ADD_FAILURE() << "the statement was not ended";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Busy) << e.what();
        EXPECT_FALSE(TServerWait::IsNoAnswer(e));
    }
    EXPECT_LT(timer.elapsed(), TServerWait::Deadline(WaitLimit));
    EXPECT_EQ(Backend(), backend);
}

namespace {
class ListSearchTest : public ServerWaitTest {
protected:
    std::unique_ptr<TCustomerListForm> ShowList()
    {
        auto list = std::make_unique<TCustomerListForm>();
        list->resize(1000, 600);
        list->show();
        return list;
    }
    void Find(QWidget* list, const QString& text)
    {
        Child<QComboBox>(list, "TypeName")->setCurrentText("客户名称");
        Child<QLineEdit>(list, "TypeText")->setText(text);
        Click(Child<QToolButton>(list, "bsSkinSpeedButton3"));
    }
};
}

// The table the search reads is gone for a moment: the search fails, the rows found before stay
// with their count, the error box says why, and the same search works once the table is back.
TEST_F(ListSearchTest, AFailedSearchKeepsTheRowsShownAndSaysWhy)
{
    auto list = ShowList();
    Find(list.get(), "客户一");
    const QStringList before = Column(Child<QTableView>(list.get(), "bsSkinDBGrid1"), "Customer");
    ASSERT_EQ(before, QStringList{"王的客户一"});
    const QString counted = Child<QLabel>(list.get(), "SumCount")->text();
    Sql("alter table hb_CustomerInfo rename to hb_CustomerInfoAway");
    errors.clear();
    Find(list.get(), "客户");
    Sql("alter table hb_CustomerInfoAway rename to hb_CustomerInfo");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(DbError::SentenceOf(DbError::Kind::Other))) << errors.first().toStdString();
    EXPECT_EQ(Column(Child<QTableView>(list.get(), "bsSkinDBGrid1"), "Customer"), before);
    EXPECT_EQ(Child<QLabel>(list.get(), "SumCount")->text(), counted);
    Find(list.get(), "客户");
    EXPECT_EQ(Column(Child<QTableView>(list.get(), "bsSkinDBGrid1"), "Customer"), (QStringList{"王的客户一", "王的客户二"}));
}

// The server stops answering under a search: within the deadline the error box says so, the rows
// stay, and the next search, on a new connection, finds.
TEST_F(ListSearchTest, ASearchTheServerDoesNotAnswerKeepsTheRowsAndSaysSo)
{
    if (!testdb::OnServer())
        GTEST_SKIP() << "a server's backend process is stopped only on the PostgreSQL server";
    if (!BackendIsHere())
        GTEST_SKIP() << "the server's processes are not on this machine";
    auto list = ShowList();
    Find(list.get(), "客户二");
    const QStringList before = Column(Child<QTableView>(list.get(), "bsSkinDBGrid1"), "Customer");
    ASSERT_EQ(before, QStringList{"王的客户二"});
    errors.clear();
    const TOutcome outcome = WithBackendStopped([&] { Find(list.get(), "客户"); });
    EXPECT_LT(outcome.elapsed, TServerWait::Deadline(WaitLimit) + Margin);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(TServerWait::NoAnswer())) << errors.first().toStdString();
    EXPECT_EQ(Column(Child<QTableView>(list.get(), "bsSkinDBGrid1"), "Customer"), before);
    Find(list.get(), "客户");
    EXPECT_EQ(Column(Child<QTableView>(list.get(), "bsSkinDBGrid1"), "Customer"), (QStringList{"王的客户一", "王的客户二"}));
    EXPECT_EQ(errors.size(), 1);
}
