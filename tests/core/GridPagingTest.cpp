// Grids and exports read their rows a page at a time, each page a statement run to its end: a list
// that is shown half read holds nothing that another connection waits for, on the file (with the
// rollback journal and with WAL) and on the server, and still reaches every row, in order.
#include "TestSupport.h"

#include "data/DbError.h"
#include "data/PagedQuery.h"
#include "data/Select.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "ui/ListScreen.h"
#include "ui/QueryModel.h"
#include "files/SheetReader.h"
#include "ui/XlsExport.h"
#include "ui/XlsxExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSet>
#include <QSqlRecord>
#include <QTableView>

#include <thread>

namespace {
class GridPagingTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        Fill("T", 1000);
    }

    // n dictionary rows of category: CodeName 条目1.., xh repeating 0..6 (many rows share one
    // value, so equal values straddle the pages) and NULL in every 50th row.
    void Fill(const QString& category, int n)
    {
        for (int from = 1; from <= n; from += 500) {
            QStringList marks;
            QVariantList values;
            for (int i = from; i < from + 500 && i <= n; ++i) {
                marks << "(?,?,?)";
                values << category << QStringLiteral("条目%1").arg(i)
                       << (i % 50 == 0 ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(qlonglong(i % 7)));
            }
            Sql("insert into hb_SysCode(CodeNum,CodeName,xh) values " + marks.join(','), values);
        }
    }

    // Runs work on another user's connection: a data module of its own on a worker thread, on the
    // same database; returns when it is done. A DbError it raises comes back as its text.
    QString OnOtherConnection(const std::function<void()>& work)
    {
        const QString path = DatabasePath();
        const QString uri = testdb::OnServer() ? testdb::ServerUri(serverDatabase) : QString();
        QString failure;
        std::thread other([&] {
            if (uri.isEmpty())
                dm().SetDatabasePath(path);
            else
                dm().SetServer(uri);
            try {
                work();
            } catch (const DbError& e) {
                failure = e.message();
            }
            dm().Close();
        });
        other.join();
        return failure;
    }

    // What another user saves meanwhile, committed at once; and, on the server, the lock an
    // administrator's ALTER TABLE or VACUUM FULL takes, granted and released. Returns how long it
    // took in ms, and fails the test if it failed.
    qint64 SaveAndLockElsewhere(const QString& codeName)
    {
        QElapsedTimer timer;
        timer.start();
        const QString failure = OnOtherConnection([&] {
            if (dm().IsServer())
                dm().Command("set lock_timeout = '3s'");
            {
                TTransaction transaction;
                dm().Run("insert into hb_SysCode(CodeNum,CodeName,xh) values('X',?,1)", {codeName});
                transaction.commit();
            }
            if (dm().IsServer()) {
                TTransaction transaction;
                dm().Command("lock table hb_SysCode in access exclusive mode");
                transaction.commit();
            }
        });
        EXPECT_EQ(failure, "");
        EXPECT_EQ(Count("select count(*) from hb_SysCode where CodeName=?", {codeName}), 1) << "the other save was not stored";
        return timer.elapsed();
    }

    static QString Codes() { return "select ID, CodeName, xh from hb_SysCode where CodeNum=? order by xh, ID"; }
    // The same statement as a query object, paged by key.
    static TSelect CodesSelect(const QString& category = "T")
    {
        return CodesOf(category).OrderBy({"xh", "ID"});
    }
    // The rows of a category, without an ordering.
    static TSelect CodesOf(const QString& category = "T")
    {
        return TSelect().Columns({"ID", "CodeName", "xh"}).From("hb_SysCode").Where("CodeNum=?", {category}).Key("ID");
    }

    // The CodeName of every row of a model, read to its end as a grid scrolls.
    static QStringList Scrolled(TQueryModel& model)
    {
        while (model.canFetchMore())
            model.fetchMore();
        QStringList names;
        for (int row = 0; row < model.rowCount(); ++row)
            names << model.FieldValue(row, "CodeName").toString();
        return names;
    }

    QStringList AllAtOnce(const TSelect& select)
    {
        const TStatement whole = select.Whole();
        return AllAtOnce(whole.sql, whole.params);
    }
    QStringList AllAtOnce(const QString& sql, const QVariantList& params)
    {
        QSqlQuery q = dm().Run(sql, params);
        QStringList names;
        while (q.next())
            names << q.value(q.record().indexOf("CodeName")).toString();
        return names;
    }

    // The list of the 1,000 rows, loaded and shown.
    static void ShowCodes(TListScreen& list)
    {
        list.FilterText = "CodeNum=?";
        list.FilterParams = {"T"};
        list.RefreshList();
        list.resize(700, 400);
        list.show();
        QCoreApplication::processEvents();   // laid out: the scroll bar has its range
    }

    static TListConfig CodeList()
    {
        TListConfig c;
        c.table = "hb_SysCode";
        c.columns = {{"CodeName", "名称"}, {"xh", "序号"}};
        c.orderBy = {"xh", "ID"};
        c.countFormat = "共:%1条记录";
        return c;
    }
};
}

// Every row once, in the order the statement gives, whichever way it is paged: the page after
// the last row's values when the ordering allows (with equal values and NULLs across the
// pages, in both directions), by position otherwise, whole when it has a limit of its own.
TEST_F(GridPagingTest, PagesGiveEveryRowOnceInTheStatementsOwnOrder)
{
    struct Case {
        TSelect select;
        QString paging;
    };
    const QString grouped = "select xh, max(CodeName) as CodeName from hb_SysCode where CodeNum=? group by xh order by xh";
    const QList<Case> cases = {
        {CodesOf().OrderBy({"xh", "ID"}), "key"},
        {CodesOf().OrderBy({TOrderTerm::Desc("xh"), TOrderTerm::Desc("ID")}), "key"},
        {CodesOf().OrderBy({TOrderTerm::Desc("xh"), "ID"}), "key"},
        {CodesOf().OrderBy({"xh", TOrderTerm::Desc("ID")}), "key"},
        {CodesOf().OrderBy({TOrderTerm::Desc("ID")}), "key"},
        // A piece with an "or" of its own holds beside the others, on every page.
        {CodesOf().Where("xh=1 or xh is null or xh>4").OrderBy({"xh", "ID"}), "key"},
        {TSelect()
             .Column("a.ID")
             .Column("a.xh", "Seq")
             .Column("a.CodeName")
             .From("hb_SysCode a")
             .Where("a.CodeNum=?", {"T"})
             .OrderBy({TOrderTerm::Desc("a.xh"), "a.ID"})
             .Key("a.ID"),
         "key"},
        {CodesOf().OrderBy({"xh", "CodeName"}), "position"},
        {CodesOf().OrderBy({"coalesce(xh,-1)", "ID"}), "position"},
        {TSelect::Opaque(grouped, {"T"}), "position"},
        // A statement given as text, a comment at its end: read as a table of its rows all the same.
        {TSelect::Opaque(Codes() + " -- the dictionary's order", {"T"}), "position"},
        {CodesOf().OrderBy({"ID"}).Limit(600), "whole"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select.Whole().sql.toStdString());
        EXPECT_EQ(PagedQuery::PagingOf(c.select), c.paging);
        const QStringList expected = AllAtOnce(c.select);
        TQueryModel scrolled;
        scrolled.Open(c.select);
        EXPECT_LE(scrolled.rowCount(), c.paging == "whole" ? 600 : PagedQuery::PageRows);
        EXPECT_EQ(Scrolled(scrolled), expected);
        TQueryModel atEnd;   // the first page, then all the rest in one statement
        atEnd.Open(c.select);
        atEnd.FetchAll();
        EXPECT_FALSE(atEnd.canFetchMore());
        EXPECT_EQ(Scrolled(atEnd), expected);
        EXPECT_FALSE(atEnd.PageFailed());
        // Its count, made from the same parts, counts those rows.
        const TStatement count = c.select.Count();
        EXPECT_EQ(Count(count.sql, count.params), expected.size()) << count.sql.toStdString();
    }
}

// A page after a row starts at that row in an index, however deep it is: no read of the rows
// before it and no sort of all of them.
TEST_F(GridPagingTest, APageByKeyStartsAtItsRowInAnIndex)
{
    struct Case {
        TSelect select;
        QVariantList last;   // the row the page follows
    };
    const TSelect all = TSelect().Columns({"ID", "CodeName", "xh"}).From("hb_SysCode").Key("ID");
    const int deep = Value("select ID from hb_SysCode where CodeName='条目900'").toInt();
    const Case cases[] = {
        {TSelect(all).OrderBy({TOrderTerm::Desc("ID")}), {deep, "条目900", 4}},
        {TSelect(all).OrderBy({"CodeName", "ID"}), {deep, "条目900", 4}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(PagedQuery::PagingOf(c.select), "key");
        const std::optional<TStatement> page = c.select.PageAfter(c.last, PagedQuery::PageRows);
        ASSERT_TRUE(page.has_value());
        SCOPED_TRACE(page->sql.toStdString());
        const TQueryPlan plan = TQueryPlan::Of(page->sql, page->params);
        EXPECT_FALSE(plan.ScansFromEndToEnd()) << plan.text.toStdString();
        EXPECT_FALSE(plan.Sorts()) << plan.text.toStdString();
    }
}

// Another user saves while a list is shown half read, and an administrator locks its table: both
// go through at once, and the list still reaches every row.
TEST_F(GridPagingTest, AHalfReadListBlocksNoSaveOrLockOfAnotherConnection)
{
    const QStringList journals = testdb::OnServer() ? QStringList{""} : QStringList{"delete", "wal"};
    for (const QString& journal : journals) {
        SCOPED_TRACE(journal.toStdString());
        if (!journal.isEmpty()) {
            EXPECT_EQ(Value("PRAGMA journal_mode=" + journal).toString(), journal);
        }
        TQueryModel model;
        model.Open(CodesSelect());
        ASSERT_EQ(model.rowCount(), PagedQuery::PageRows);
        ASSERT_TRUE(model.canFetchMore());

        EXPECT_LT(SaveAndLockElsewhere("别人的" + journal), 2000);
        if (testdb::OnServer()) {
            EXPECT_EQ(Count("select count(*) from pg_stat_activity where datname = current_database() "
                            "and state like 'idle in transaction%'"),
                      0);
        }
        if (journal == "wal") {
            // No snapshot is held either: a checkpoint copies the whole WAL back and empties it.
            const QString failure = OnOtherConnection([] {
                QSqlQuery q = dm().Run("PRAGMA wal_checkpoint(TRUNCATE)");
                ASSERT_TRUE(q.next());
                EXPECT_EQ(q.value(0).toInt(), 0) << "the checkpoint was blocked by a reader";
            });
            EXPECT_EQ(failure, "");
        }
        const QStringList names = Scrolled(model);
        EXPECT_EQ(names.size(), 1000);
        EXPECT_EQ(names, AllAtOnce(Codes(), {"T"}));
    }
}

// An export reads page by page too: a save and a lock taken in the middle of a long export go
// through at once, and the file still holds every row.
TEST_F(GridPagingTest, AnExportHoldsNothingBetweenItsPagesAndWritesEveryRow)
{
    Fill("E", 4500);
    ui::TExportSource source;
    source.select = CodesOf("E").OrderBy({"ID"});
    source.sql = source.select->Whole().sql;
    source.params = source.select->Whole().params;
    source.columns = {{"CodeName", "名称"}, {"xh", "序号"}};
    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("grids-export-%1.xlsx").arg(QCoreApplication::applicationPid()));
    qint64 took = -1;
    const ui::TExportOutcome outcome = ui::WriteXlsxFile(path, source, [&](int done, int) {
        if (done == PagedQuery::ExportPageRows + 400)   // inside the second page
            took = SaveAndLockElsewhere("导出时保存");
        return true;
    });
    ASSERT_EQ(outcome.result, ui::TExportResult::Written) << outcome.error.toStdString();
    EXPECT_EQ(outcome.rows, 4500);
    EXPECT_GE(took, 0) << "the export never reached its second page";
    EXPECT_LT(took, 2000);
    const ui::TSheet sheet = ui::ReadSheetFile(path);
    QFile::remove(path);
    ASSERT_TRUE(sheet.ok()) << sheet.error.toStdString();
    ASSERT_EQ(sheet.rows.size(), 4500);
    EXPECT_EQ(sheet.rows.first().cells.value(0), "条目1");
    EXPECT_EQ(sheet.rows.last().cells.value(0), "条目4500");
}

TEST_F(GridPagingTest, CtrlEndReachesTheRealLastRow)
{
    TListScreen list(CodeList());
    ShowCodes(list);
    ASSERT_EQ(list.Model()->rowCount(), PagedQuery::PageRows);
    QTest::keyClick(list.Grid(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(list.Model()->rowCount(), 1000);
    EXPECT_EQ(ui::CurrentRow(list.Grid()), 999);
    const QString lastName = AllAtOnce(Codes(), {"T"}).last();
    EXPECT_EQ(list.SelectedValue("CodeName").toString(), lastName);
}

// The table is renamed between two pages: the list says so, with the engine's text, and reloads
// on 是; on 否 it keeps its rows and its count label says how far it got.
TEST_F(GridPagingTest, APageThatCannotBeReadSaysSoAndOffersToReload)
{
    const auto rename = [this](const QString& from, const QString& to) {
        EXPECT_EQ(OnOtherConnection([&] { dm().Command("alter table " + from + " rename to " + to); }), "");
    };
    TListScreen list(CodeList());
    list.FilterText = "CodeNum=?";
    list.FilterParams = {"T"};
    for (const bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "reloaded" : "left as it is");
        questions.clear();
        list.RefreshList();
        ASSERT_EQ(list.Model()->rowCount(), PagedQuery::PageRows);
        rename("hb_SysCode", "hb_SysCode_away");
        list.Model()->fetchMore();
        EXPECT_EQ(list.Model()->rowCount(), PagedQuery::PageRows);
        EXPECT_FALSE(list.Model()->canFetchMore());
        EXPECT_TRUE(list.Model()->PageFailed());
        rename("hb_SysCode_away", "hb_SysCode");
        Answer({reload});
        QCoreApplication::processEvents();
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions[0].contains("列表的下一页无法读取，是否重新加载？")) << questions[0].toStdString();
        EXPECT_TRUE(questions[0].toLower().contains("hb_syscode")) << "the engine's text: " << questions[0].toStdString();
        if (reload) {
            EXPECT_FALSE(list.Model()->PageFailed());
            EXPECT_EQ(list.CountLabel()->text(), "共:1000条记录");
            EXPECT_EQ(Scrolled(*list.Model()), AllAtOnce(Codes(), {"T"}));
        } else {
            EXPECT_EQ(list.CountLabel()->text(), "共:1000条记录（已显示 256 条，其余无法读取）");
            EXPECT_EQ(list.Model()->rowCount(), PagedQuery::PageRows);
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// A statement that fails on its first page raises the error as before; the next grid reads.
TEST_F(GridPagingTest, AStatementRefusedAtOnceRaisesItsError)
{
    TQueryModel model;
    EXPECT_THROW(model.Open("select NoSuchColumn from hb_SysCode where CodeNum=? order by ID", {"T"}), DbError);
    model.Open(CodesSelect());
    EXPECT_EQ(model.rowCount(), PagedQuery::PageRows);
}

namespace {
void ClickTitle(QTableView* grid, int column)
{
    QHeaderView* header = grid->horizontalHeader();
    const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
}
}

// A click on a column title sorts the whole list in the database, ascending and then descending:
// the first rows are those of all 1,000, not of the page read, the count stays, the pages after
// the first still give every row once (equal values and NULLs told apart by the key), and a reload
// gives the list's own order back.
TEST_F(GridPagingTest, AClickOnAColumnTitleSortsEveryRowInTheDatabase)
{
    TListScreen list(CodeList());
    ShowCodes(list);
    ASSERT_EQ(list.Model()->rowCount(), PagedQuery::PageRows);
    QStringList names = AllAtOnce(Codes(), {"T"});
    std::sort(names.begin(), names.end());

    ClickTitle(list.Grid(), 1);   // 名称
    EXPECT_EQ(list.Model()->SortColumn(), 1);
    EXPECT_EQ(list.Grid()->horizontalHeader()->sortIndicatorSection(), 1);
    EXPECT_EQ(list.Grid()->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(list.Model()->rowCount(), PagedQuery::PageRows) << "still read a page at a time";
    EXPECT_EQ(list.SelectedValue("CodeName").toString(), "条目1");
    EXPECT_EQ(list.CountLabel()->text(), "共:1000条记录");
    EXPECT_EQ(list.RowCount(), 1000);
    EXPECT_EQ(PagedQuery::PagingOf(list.Model()->Statement()), "key");
    EXPECT_EQ(Scrolled(*list.Model()), names);

    ClickTitle(list.Grid(), 1);
    EXPECT_EQ(list.Grid()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(list.SelectedValue("CodeName").toString(), "条目999");
    QStringList reversed = names;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(Scrolled(*list.Model()), reversed);
    EXPECT_EQ(list.CountLabel()->text(), "共:1000条记录");

    // 序号 holds seven values and NULLs: ties come in key order, each row once.
    ClickTitle(list.Grid(), 2);
    Scrolled(*list.Model());
    QList<int> ids;
    for (int row = 0; row < list.Model()->rowCount(); ++row)
        ids << list.Model()->FieldValue(row, StoredNames({"ID"}).first()).toInt();
    ASSERT_EQ(ids.size(), 1000);
    EXPECT_EQ(QSet<int>(ids.cbegin(), ids.cend()).size(), 1000);
    const QString xh = StoredNames({"xh"}).first();
    for (int row = 1; row < ids.size(); ++row) {
        const QVariant before = list.Model()->FieldValue(row - 1, xh), after = list.Model()->FieldValue(row, xh);
        if (before.isNull() == after.isNull() && (before.isNull() || before.toInt() == after.toInt())) {
            EXPECT_LT(ids[row - 1], ids[row]) << "row " << row;
        } else if (!before.isNull() && !after.isNull()) {
            EXPECT_LT(before.toInt(), after.toInt()) << "row " << row;
        }
    }

    list.RefreshList();   // the list's own order again
    EXPECT_EQ(list.Model()->SortColumn(), -1);
    EXPECT_EQ(list.Grid()->horizontalHeader()->sortIndicatorSection(), -1);
    EXPECT_EQ(Scrolled(*list.Model()), AllAtOnce(Codes(), {"T"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The statement a sort runs: a described list keeps its form (paged by key), anything else is read
// as a table of its own rows, its own limit included; the column is given by its place only.
TEST_F(GridPagingTest, ASortedStatementKeepsItsRowsAndOnlyChangesTheirOrder)
{
    struct Case {
        TSelect select;
        int column;
        bool descending;
        int columns;      // of the rows, as the driver reports them
        QString sorted;   // the statement expected
        QString paging;
    };
    const TSelect limited = TSelect().Columns({"CodeName", "xh"}).From("hb_SysCode").Where("CodeNum=?", {"T"}).OrderBy({"ID"}).Limit(5);
    const QString grouped = "select xh, count(*) as n from hb_SysCode where CodeNum=? group by xh";
    const Case cases[] = {
        {CodesSelect(), 1, true, 3, "select ID,CodeName,xh from hb_SysCode where CodeNum=? order by CodeName desc, ID desc", "key"},
        {CodesSelect(), 0, false, 3, "select ID,CodeName,xh from hb_SysCode where CodeNum=? order by ID", "key"},
        {limited, 0, true, 2, "select * from (\n" + limited.Whole().sql + "\n) q order by 1 desc, 2", "position"},
        {TSelect::Opaque(grouped, {"T"}), 1, false, 2, "select * from (\n" + grouped + "\n) q order by 2, 1", "position"},
        // A place outside the select list leaves the statement as it is.
        {CodesSelect(), 3, false, 3, CodesSelect().Whole().sql, "key"},
    };
    for (const Case& c : cases) {
        const TSelect sorted = c.select.OrderedBy(c.column, c.descending, c.columns);
        EXPECT_EQ(sorted.Whole().sql, c.sorted) << c.select.Whole().sql.toStdString();
        EXPECT_EQ(sorted.Whole().params, c.select.Whole().params);
        EXPECT_EQ(PagedQuery::PagingOf(sorted), c.paging) << sorted.Whole().sql.toStdString();
    }

    // The limited statement's own five rows, in the order asked for.
    TQueryModel model;
    model.Open(limited);
    model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(Scrolled(model), (QStringList{"条目5", "条目4", "条目3", "条目2", "条目1"}));
    model.sort(-1);
    EXPECT_EQ(Scrolled(model), (QStringList{"条目1", "条目2", "条目3", "条目4", "条目5"}));
}

// The scroll bar dragged to its end, or sent there from its menu, reaches the real last row; a
// step to the end (wheel, arrow) reads one page more as before.
TEST_F(GridPagingTest, TheScrollBarDraggedToItsEndReachesTheRealLastRow)
{
    TListScreen list(CodeList());
    ShowCodes(list);
    QScrollBar* bar = list.Grid()->verticalScrollBar();
    ASSERT_EQ(list.Model()->rowCount(), PagedQuery::PageRows);

    bar->setValue(bar->maximum());   // a step, not a drag: the model's next block of rows
    EXPECT_GT(list.Model()->rowCount(), PagedQuery::PageRows);
    EXPECT_LE(list.Model()->rowCount(), 2 * PagedQuery::PageRows);
    QCoreApplication::processEvents();

    bar->setSliderDown(true);
    bar->setValue(bar->maximum());
    bar->setSliderDown(false);
    EXPECT_EQ(list.Model()->rowCount(), 1000);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(list.Grid()->rowViewportPosition(999) < list.Grid()->viewport()->height()) << "the last row is in view";

    list.RefreshList();
    QCoreApplication::processEvents();
    list.Grid()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(list.Model()->rowCount(), 1000);
}
