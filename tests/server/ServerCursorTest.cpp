// Grids on the server read their rows page by page, each page a statement of its own on the
// program's connection: what they show, the values bound into the pages' statements, and what
// they leave on the server between pages, which is nothing: no open transaction, no lock.
#include "TestSupport.h"

#include "data/DbError.h"
#include "data/PagedQuery.h"
#include "data/dmUnit.h"
#include "ui/QueryModel.h"

#include <QCoreApplication>
#include <QSqlError>

#include <memory>

namespace {
class ServerPagesTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        if (!testdb::OnServer())
            GTEST_SKIP() << "the server's sessions are watched only on the PostgreSQL server";
        // The engine's paging and locking on the dictionary's rows, which only the owner (and the
        // administration's screens) write: the program connects as the owner here.
        WorkAsOwner();
        // 1,000 dictionary rows of one category, numbered 1..1000 in xh.
        Sql("insert into hb_SysCode(CodeNum,CodeName,xh) select 'T', '条目'||i, i from generate_series(1,1000) i");
    }
    void TearDown() override
    {
        if (QSqlDatabase::contains("Watcher")) {
            QSqlDatabase::database("Watcher", false).close();
            QSqlDatabase::removeDatabase("Watcher");
        }
        TCrmTest::TearDown();
    }

    // Another session on the test database, as another user's machine would have.
    QSqlDatabase Watcher() { return Tdm::OpenServer(testdb::ServerUri(serverDatabase), "Watcher"); }

    // Sessions of this database (other than the watcher) that sit in an open transaction.
    int IdleInTransaction()
    {
        QSqlQuery q(Watcher());
        EXPECT_TRUE(q.exec("select count(*) from pg_stat_activity where datname = current_database() "
                           "and state like 'idle in transaction%' and pid <> pg_backend_pid()"))
            << q.lastError().text().toStdString();
        return q.next() ? q.value(0).toInt() : -1;
    }

    static QString Codes() { return "select ID, CodeName, xh from hb_SysCode where CodeNum=? order by xh"; }
};
}

TEST_F(ServerPagesTest, AGridShowsTheFirstPageAndTheRestInOrderAsItScrolls)
{
    TQueryModel model;
    model.Open(Codes(), {"T"});
    EXPECT_GE(model.rowCount(), 1);
    EXPECT_LE(model.rowCount(), PagedQuery::PageRows);
    EXPECT_TRUE(model.canFetchMore());
    EXPECT_EQ(model.FieldValue(0, "xh").toInt(), 1);
    EXPECT_EQ(model.FieldValue(0, "CodeName").toString(), "条目1");
    EXPECT_EQ(IdleInTransaction(), 0);   // half read, the grid holds no transaction

    while (model.canFetchMore())
        model.fetchMore();
    ASSERT_EQ(model.rowCount(), 1000);
    for (int row = 0; row < 1000; ++row)
        ASSERT_EQ(model.FieldValue(row, "xh").toInt(), row + 1) << "row " << row;
    EXPECT_EQ(IdleInTransaction(), 0);
    // The statement and its values stay the model's (exports run them again for every row).
    EXPECT_EQ(model.query().lastQuery(), Codes());
    EXPECT_EQ(model.query().boundValues(), QVariantList{"T"});
}

TEST_F(ServerPagesTest, BoundValuesOfEveryKindReachThePagesStatements)
{
    Sql("insert into hb_SysCode(CodeNum,CodeName,xh) values('Q', 'O''Brien ? 100%', 7)");
    Sql("insert into hb_SysCode(CodeNum,CodeName,xh) values('Q', null, 8)");
    struct Case {
        const char* name;
        QString sql;
        QVariantList params;
        QStringList expected;   // CodeName of the rows, in order
    };
    const QList<Case> cases = {
        {"quote, mark and percent in a text", "select CodeName from hb_SysCode where CodeName=?", {"O'Brien ? 100%"}, {"O'Brien ? 100%"}},
        {"a mark inside a quoted text is not a value",
         "select CodeName from hb_SysCode where CodeNum='Q' and coalesce(CodeName,'?')<>'?' and xh=?", {7}, {"O'Brien ? 100%"}},
        {"integer", "select CodeName from hb_SysCode where CodeNum='T' and xh between ? and ? order by xh", {3, 4}, {"条目3", "条目4"}},
        {"decimal", "select CodeName from hb_SysCode where CodeNum='T' and xh < ? order by xh", {2.5}, {"条目1", "条目2"}},
        {"null", "select CodeName from hb_SysCode where CodeNum='Q' and (CodeName is null) = (? is null) order by xh",
         {QVariant()}, {""}},
        {"null before a value", "select CodeName from hb_SysCode where CodeNum='Q' and (CodeName is null) = (? is null) and xh=?",
         {QVariant(), 8}, {""}},
        {"like with escapes", "select CodeName from hb_SysCode where CodeName like ? escape '\\'", {"%\\?%"}, {"O'Brien ? 100%"}},
    };
    for (const Case& c : cases) {
        TQueryModel model;
        ASSERT_NO_THROW(model.Open(c.sql, c.params)) << c.name;
        while (model.canFetchMore())
            model.fetchMore();
        QStringList names;
        for (int row = 0; row < model.rowCount(); ++row)
            names << model.FieldValue(row, "CodeName").toString();
        EXPECT_EQ(names, c.expected) << c.name;
    }
}

TEST_F(ServerPagesTest, AnOpenGridBlocksNoWriteAndSeesCommittedRowsWhenReloaded)
{
    TQueryModel model;
    model.Open(Codes(), {"T"});
    ASSERT_TRUE(model.canFetchMore());   // half read
    // Another machine changes rows the grid has not read yet, and adds one; nothing waits, not
    // even an administrator's exclusive lock of the table.
    QSqlQuery other(Watcher());
    other.exec("set lock_timeout = '2s'");
    ASSERT_TRUE(other.exec("begin"));
    ASSERT_TRUE(other.exec("lock table hb_SysCode in access exclusive mode")) << other.lastError().text().toStdString();
    ASSERT_TRUE(other.exec("commit"));
    ASSERT_TRUE(other.exec("update hb_SysCode set CodeName='改过' where CodeNum='T' and xh=1000")) << other.lastError().text().toStdString();
    ASSERT_TRUE(other.exec("insert into hb_SysCode(CodeNum,CodeName,xh) values('T','新条目',1001)")) << other.lastError().text().toStdString();
    // So does this program's own connection.
    dm().Run("update hb_SysCode set CodeName='本机改过' where CodeNum='T' and xh=999");

    model.Open(Codes(), {"T"});
    while (model.canFetchMore())
        model.fetchMore();
    ASSERT_EQ(model.rowCount(), 1001);
    EXPECT_EQ(model.FieldValue(998, "CodeName").toString(), "本机改过");
    EXPECT_EQ(model.FieldValue(999, "CodeName").toString(), "改过");
    EXPECT_EQ(model.FieldValue(1000, "CodeName").toString(), "新条目");
}

TEST_F(ServerPagesTest, AStatementTheServerRefusesRaisesTheErrorAndTheNextGridWorks)
{
    TQueryModel model;
    try {
        model.Open("select NoSuchColumn from hb_SysCode where CodeNum=?", {"T"});
        ADD_FAILURE() << "no error raised";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("nosuchcolumn")) << e.message().toStdString();
    }
    EXPECT_EQ(IdleInTransaction(), 0);
    model.Open(Codes(), {"T"});
    EXPECT_EQ(model.FieldValue(0, "xh").toInt(), 1);
}

// One grid's failure must not end the others: neither a statement the server refuses at once nor
// one that fails only on a later page, which stops where it is and offers to reload.
TEST_F(ServerPagesTest, AFailingGridLeavesTheOthersReading)
{
    TQueryModel reading;
    reading.Open(Codes(), {"T"});
    ASSERT_TRUE(reading.canFetchMore());

    TQueryModel refused;
    EXPECT_THROW(refused.Open("select NoSuchColumn from hb_SysCode where CodeNum=?", {"T"}), DbError);
    // Fails at its 300th row, after a first page has been shown.
    TQueryModel failing;
    ASSERT_NO_THROW(failing.Open("select i, 1/(300-i) as q from generate_series(1,?) i", {1000}));
    EXPECT_EQ(failing.rowCount(), PagedQuery::PageRows);
    while (failing.canFetchMore())
        failing.fetchMore();
    EXPECT_EQ(failing.rowCount(), PagedQuery::PageRows);
    EXPECT_TRUE(failing.PageFailed());
    Answer({false});
    QCoreApplication::processEvents();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("division by zero")) << questions[0].toStdString();

    while (reading.canFetchMore())
        reading.fetchMore();
    EXPECT_EQ(reading.rowCount(), 1000);
    TQueryModel next;
    next.Open(Codes(), {"T"});
    EXPECT_EQ(next.FieldValue(0, "xh").toInt(), 1);
}

// Inside a transaction a grid reads the transaction's own rows, and a page that fails there does
// not abort the transaction (it has a savepoint of its own).
TEST_F(ServerPagesTest, InsideATransactionAGridSeesItsOwnUncommittedRows)
{
    {
        TTransaction transaction;
        dm().Run("insert into hb_SysCode(CodeNum,CodeName,xh) values('U','未提交',1)");
        TQueryModel model;
        model.Open(Codes(), {"U"});
        ASSERT_EQ(model.rowCount(), 1);
        EXPECT_EQ(model.FieldValue(0, "CodeName").toString(), "未提交");

        TQueryModel failing;
        failing.Open("select i, 1/(300-i) as q from generate_series(1,?) i", {1000});
        failing.fetchMore();
        EXPECT_TRUE(failing.PageFailed());
        Answer({false});
        QCoreApplication::processEvents();
        dm().Run("insert into hb_SysCode(CodeNum,CodeName,xh) values('U','之后',2)");
        transaction.commit();
    }
    EXPECT_EQ(Values("select CodeName from hb_SysCode where CodeNum='U' order by xh"), QStringList({"未提交", "之后"}));
}

// The program's connection ends between two pages, as when the server restarts: the next page
// connects again once and the grid reads on, without a message.
TEST_F(ServerPagesTest, ALostConnectionBetweenPagesIsOpenedAgainForTheNextPage)
{
    TQueryModel model;
    model.Open(Codes(), {"T"});
    ASSERT_EQ(model.rowCount(), PagedQuery::PageRows);
    QSqlQuery drop = dm().Run("select pg_backend_pid()");
    ASSERT_TRUE(drop.next());
    QSqlQuery q(Watcher());
    ASSERT_TRUE(q.prepare("select pg_terminate_backend(?)"));
    q.addBindValue(drop.value(0));
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.next());
    ASSERT_TRUE(q.value(0).toBool());
    while (model.canFetchMore())
        model.fetchMore();
    EXPECT_FALSE(model.PageFailed());
    ASSERT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(model.FieldValue(999, "xh").toInt(), 1000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(questions.isEmpty());
}
