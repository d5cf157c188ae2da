// Grids on the server read their rows from a cursor, page by page: what they show, the values
// bound into the cursor's statement, and the read transaction that holds the cursors, which must
// neither block others' writes nor outlive the grids that need it.
#include "TestSupport.h"

#include "core/DbError.h"
#include "core/ServerCursor.h"
#include "core/dmUnit.h"
#include "ui/QueryModel.h"

#include <QSqlError>

#include <memory>

namespace {
class ServerCursorTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        if (!testdb::OnServer())
            GTEST_SKIP() << "grids read through a cursor only on the PostgreSQL server";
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

TEST_F(ServerCursorTest, AGridShowsTheFirstPageAndTheRestInOrderAsItScrolls)
{
    TQueryModel model;
    model.Open(Codes(), {"T"});
    EXPECT_GE(model.rowCount(), 1);
    EXPECT_LE(model.rowCount(), ServerCursor::PageRows);
    EXPECT_TRUE(model.canFetchMore());
    EXPECT_EQ(model.FieldValue(0, "xh").toInt(), 1);
    EXPECT_EQ(model.FieldValue(0, "CodeName").toString(), "条目1");
    EXPECT_EQ(IdleInTransaction(), 1);   // the cursor's read transaction, until the end is read

    while (model.canFetchMore())
        model.fetchMore();
    ASSERT_EQ(model.rowCount(), 1000);
    for (int row = 0; row < 1000; ++row)
        ASSERT_EQ(model.FieldValue(row, "xh").toInt(), row + 1) << "row " << row;
    // Read to its end, the cursor is closed and its transaction over.
    EXPECT_EQ(IdleInTransaction(), 0);
    // The statement and its values stay the model's (exports run them again for every row).
    EXPECT_EQ(model.query().lastQuery(), Codes());
    EXPECT_EQ(model.query().boundValues(), QVariantList{"T"});
}

TEST_F(ServerCursorTest, BoundValuesOfEveryKindReachTheCursorsStatement)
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

TEST_F(ServerCursorTest, AnOpenGridBlocksNoWriteAndSeesCommittedRowsWhenReloaded)
{
    TQueryModel model;
    model.Open(Codes(), {"T"});
    ASSERT_TRUE(model.canFetchMore());   // its cursor is open
    // Another machine changes rows the grid has not read yet, and adds one; nothing waits.
    QSqlQuery other(Watcher());
    other.exec("set lock_timeout = '2s'");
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

TEST_F(ServerCursorTest, ClosingOrReloadingGridsEndsTheirCursors)
{
    auto first = std::make_unique<TQueryModel>();
    auto second = std::make_unique<TQueryModel>();
    first->Open(Codes(), {"T"});
    second->Open(Codes(), {"T"});
    second->Open(Codes(), {"T"});   // reloaded: its former cursor is closed, not left behind
    EXPECT_EQ(IdleInTransaction(), 1);
    first.reset();
    EXPECT_EQ(IdleInTransaction(), 1);   // the second grid still reads
    second.reset();
    EXPECT_EQ(IdleInTransaction(), 0);
    // A grid over the connection that the data module closed fetches nothing more, and fails nothing.
    TQueryModel orphan;
    orphan.Open(Codes(), {"T"});
    dm().Close();
    orphan.fetchMore();
    EXPECT_FALSE(orphan.canFetchMore());
    TQueryModel again;
    again.Open(Codes(), {"T"});
    EXPECT_EQ(again.FieldValue(0, "xh").toInt(), 1);
}

TEST_F(ServerCursorTest, AStatementTheServerRefusesRaisesTheErrorAndTheNextGridWorks)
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

// One grid's failure must not end the others, which share the reader's read transaction: neither a
// statement the server refuses at once nor one that fails only when its rows are fetched.
TEST_F(ServerCursorTest, AFailingGridLeavesTheOthersReading)
{
    TQueryModel reading;
    reading.Open(Codes(), {"T"});
    ASSERT_TRUE(reading.canFetchMore());

    TQueryModel refused;
    EXPECT_THROW(refused.Open("select NoSuchColumn from hb_SysCode where CodeNum=?", {"T"}), DbError);
    // Fails at its 300th row, after a first page has been shown.
    TQueryModel failing;
    ASSERT_NO_THROW(failing.Open("select i, 1/(300-i) as q from generate_series(1,?) i", {1000}));
    EXPECT_EQ(failing.rowCount(), ServerCursor::PageRows);
    while (failing.canFetchMore())
        failing.fetchMore();
    EXPECT_LT(failing.rowCount(), 300);

    while (reading.canFetchMore())
        reading.fetchMore();
    EXPECT_EQ(reading.rowCount(), 1000);
    TQueryModel next;
    next.Open(Codes(), {"T"});
    EXPECT_EQ(next.FieldValue(0, "xh").toInt(), 1);
}

TEST_F(ServerCursorTest, InsideATransactionAGridSeesItsOwnUncommittedRows)
{
    TTransaction transaction;
    dm().Run("insert into hb_SysCode(CodeNum,CodeName,xh) values('U','未提交',1)");
    TQueryModel model;
    model.Open(Codes(), {"U"});
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.FieldValue(0, "CodeName").toString(), "未提交");
}

// The reader's connection ends as when the network drops; the program's own connection stays.
TEST_F(ServerCursorTest, ALostReaderEndsItsGridsAndTheNextGridConnectsAgain)
{
    const auto dropReader = [this] {
        QSqlQuery q(Watcher());
        ASSERT_TRUE(q.exec("select pg_terminate_backend(pid) from pg_stat_activity where datname = current_database() "
                           "and state like 'idle in transaction%' and pid <> pg_backend_pid()"));
        ASSERT_TRUE(q.next());
    };
    // Dropped under a grid that is still reading: the grid stops, the next one reads.
    {
        TQueryModel model;
        model.Open(Codes(), {"T"});
        dropReader();
        model.fetchMore();
        EXPECT_FALSE(model.canFetchMore());
        EXPECT_LE(model.rowCount(), ServerCursor::PageRows);
        TQueryModel next;
        ASSERT_NO_THROW(next.Open(Codes(), {"T"}));
        EXPECT_EQ(next.FieldValue(0, "xh").toInt(), 1);
    }
    // Dropped while no grid asked for more: the next grid does not even notice.
    TQueryModel model;
    model.Open(Codes(), {"T"});
    dropReader();
    TQueryModel next;
    ASSERT_NO_THROW(next.Open(Codes(), {"T"}));
    while (next.canFetchMore())
        next.fetchMore();
    EXPECT_EQ(next.rowCount(), 1000);
}
