// What every grid offers: amounts shown as amounts, several rows copied as tab-separated text with
// their titles, the right-click menu with the entries a screen adds, tool tips for cut-off text,
// sorting of a grouped statistics grid, and column widths remembered per screen and user.
#include "TestSupport.h"

#include "data/Clock.h"
#include "stats/RDueUnit.h"
#include "ui/GridView.h"
#include "ui/ListScreen.h"
#include "ui/QueryModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTableView>
#include <QToolTip>

namespace {
class GridTest : public TCrmTest {
protected:
    // A small list of dictionary rows: a name (with a tab, a line break, a quote) and an amount.
    void SetUp() override
    {
        TCrmTest::SetUp();
        const QVariantList rows{"甲\t乙", 1234.5, "普通", -80, "多行\n内容", 0, "引\"号", 1234567.891};
        for (int i = 0; i < rows.size(); i += 2)
            Sql("insert into hb_ProductInfo(ProductCode,ProductName,SalePrice) values('G',?,?)", {rows[i], rows[i + 1].toDouble()});
    }

    static TListConfig AmountList()
    {
        TListConfig c;
        c.table = "hb_ProductInfo";
        c.columns = {{"ProductName", "名称"}, {"SalePrice", "回款金额"}};
        c.orderBy = {"ID"};
        c.countFormat = "共:%1条记录";
        return c;
    }

    // A list of the rows above, shown; the caller owns it.
    std::unique_ptr<TListScreen> ShowList(const QString& screenName = "GridTestForm")
    {
        auto list = std::make_unique<TListScreen>(AmountList());
        list->setObjectName(screenName);
        list->FilterText = "ProductCode=?";
        list->FilterParams = {"G"};
        list->RefreshList();
        list->resize(600, 300);
        list->show();
        QCoreApplication::processEvents();
        return list;
    }

    static QAction* Entry(QTableView* grid, const QString& name)
    {
        for (QAction* entry : ui::GridMenuEntries(grid))
            if (entry->objectName() == name)
                return entry;
        ADD_FAILURE() << "no menu entry " << name.toStdString();
        return nullptr;
    }
};
}

TEST_F(GridTest, AmountsAreRightAlignedWithSeparatorsAndTwoDecimals)
{
    const struct {
        QVariant value;
        QString text;   // empty: not an amount
    } values[] = {{1234.5, "1,234.50"},     {qlonglong(-80), "-80.00"},     {0.0, "0.00"},  {1234567.891, "1,234,567.89"},
                  {QString("12.5"), "12.50"}, {QString("100万以下"), ""}, {QVariant(), ""}, {-0.001, "0.00"}};
    for (const auto& v : values) {
        const auto amount = ui::AmountValue(v.value);
        EXPECT_EQ(amount.has_value(), !v.text.isEmpty()) << v.value.toString().toStdString();
        if (amount) {
            EXPECT_EQ(ui::AmountText(*amount), v.text);
        }
    }
    const struct {
        const char* title;
        bool amount;
    } titles[] = {{"合同金额", true}, {"已付金额", true},  {"回款金额", true},  {"总金额", true},   {"产品单价", true},
                  {"销售价格", true}, {"成本价格", true},  {"本月回款额", true}, {"本月合同额", true}, {"注册资金", false},
                  {"年营业额", false}, {"数量", false},    {"签单数量", false}, {"回款日期", false}};
    for (const auto& t : titles)
        EXPECT_EQ(ui::IsAmountTitle(t.title), t.amount) << t.title;

    const auto list = ShowList();
    const TQueryModel* model = list->Model();
    const auto cell = [&](int row, int column, int role) { return model->data(model->index(row, column), role); };
    EXPECT_EQ(cell(0, 2, Qt::DisplayRole).toString(), "1,234.50");
    EXPECT_EQ(cell(1, 2, Qt::DisplayRole).toString(), "-80.00");
    EXPECT_EQ(cell(3, 2, Qt::DisplayRole).toString(), "1,234,567.89");
    EXPECT_EQ(cell(0, 2, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(cell(0, 1, Qt::DisplayRole).toString(), "甲\t乙");
    EXPECT_NE(cell(0, 1, Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight)) << "text stays left";
}

// Two rows (not next to each other) selected and Ctrl+C: the titles, then the rows from top to
// bottom, tab-separated; cells with a tab, line break or quote quoted; amounts as plain numbers.
TEST_F(GridTest, CtrlCCopiesTheSelectedRowsWithTheirTitles)
{
    const auto list = ShowList();
    QTableView* grid = list->Grid();
    grid->setFocus();
    SelectRow(grid, 3);
    const QModelIndex first = grid->model()->index(0, 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, grid->visualRect(first).center());
    ASSERT_EQ(grid->selectionModel()->selectedRows().size(), 2);

    QApplication::clipboard()->clear();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "名称\t回款金额\n\"甲\t乙\"\t1234.50\n\"引\"\"号\"\t1234567.89\n");

    // The menu: 复制 takes the current cell as shown, 复制整行 the rows as Ctrl+C does; every list
    // prints its rows with 打印.
    const QList<QAction*> entries = ui::GridMenuEntries(grid);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0]->text(), "复制");
    EXPECT_EQ(entries[1]->text(), "复制整行");
    EXPECT_EQ(entries[2]->text(), "打印");
    SelectRow(grid, 2);
    grid->setCurrentIndex(grid->model()->index(2, 1));
    Entry(grid, "GridCopyCell")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "多行\n内容");
    Entry(grid, "GridCopyRows")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "名称\t回款金额\n\"多行\n内容\"\t0.00\n");
}

// A screen adds 导出 to its grid's menu; the statistics screens do, and it runs their export.
TEST_F(GridTest, AScreensExportIsOfferedInItsGridsMenu)
{
    LoginAsAdmin();
    Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(12, 0)));
    TRDueForm ranking;
    ranking.resize(900, 500);
    ranking.show();
    QAction* exportEntry = Entry(ranking.Grid(), "GridExport");
    ASSERT_NE(exportEntry, nullptr);
    EXPECT_EQ(exportEntry->text(), "导出");
    EXPECT_EQ(ui::GridMenuEntries(ranking.Grid()).indexOf(exportEntry), 2) << "after 复制 and 复制整行";
    const QString file = QDir(QDir::tempPath()).filePath("GridTestExport.xls");
    QFile::remove(file);
    ChooseFile(file);
    exportEntry->trigger();
    EXPECT_EQ(fileDialogs, QStringList{"本月回款排行榜.xls"});
    EXPECT_TRUE(QFile::exists(file));
    QFile::remove(file);
    Clock::reset();
}

// A grouped statement with its own order (the ranking) sorts by any of its columns as a whole.
TEST_F(GridTest, AGroupedStatisticsGridSortsByAClickedColumn)
{
    LoginAsAdmin();
    Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(12, 0)));
    const struct {
        const char* user;
        double amount;
    } dues[] = {{"乙", 500}, {"甲", 300}, {"丙", 100}, {"甲", 900}};
    int number = 0;   // payment numbers are unique
    for (const auto& d : dues)
        Sql("insert into hb_Due(DueNum,CusName,Amount,DueDate,DueUser,IsDel,UserID) values(?,'客户',?,'2026-03-02',?,0,1)",
            {QStringLiteral("D%1").arg(++number), d.amount, d.user});
    TRDueForm ranking;
    ranking.resize(900, 500);
    ranking.show();
    EXPECT_EQ(Column(ranking.Grid(), StoredNames({"DueUser"}).first()), (QStringList{"甲", "乙", "丙"}));
    ranking.Grid()->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    EXPECT_EQ(Column(ranking.Grid(), StoredNames({"DueUser"}).first()), (QStringList{"丙", "乙", "甲"}));
    EXPECT_EQ(ranking.Model()->data(ranking.Model()->index(2, 1)).toString(), "1,200.00");
    ranking.Grid()->horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
    EXPECT_EQ(Column(ranking.Grid(), StoredNames({"DueUser"}).first()), (QStringList{"甲", "乙", "丙"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    Clock::reset();
}

// A cell whose text runs over lines or is cut off shows it whole in a tool tip; a short one none.
TEST_F(GridTest, CutOffTextShowsWholeInAToolTip)
{
    const auto list = ShowList();
    QTableView* grid = list->Grid();
    const auto tipAt = [&](int row) {
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000)) << "the tip shown before hides";
        const QPoint pos = grid->visualRect(grid->model()->index(row, 1)).center();
        QHelpEvent help(QEvent::ToolTip, pos, grid->viewport()->mapToGlobal(pos));
        QCoreApplication::sendEvent(grid->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_TRUE(tipAt(2).contains("多行\n内容")) << tipAt(2).toStdString();
    EXPECT_EQ(tipAt(1), "");
    grid->setColumnWidth(1, 20);
    EXPECT_TRUE(tipAt(1).contains("普通"));
}

// A column the user dragged wider keeps that width in the next showing of the screen, for that
// user; another user gets the fitted width.
TEST_F(GridTest, ADraggedColumnWidthIsRememberedPerScreenAndUser)
{
    LoginAsAdmin();
    int fitted = 0;
    {
        const auto list = ShowList();
        QHeaderView* header = list->Grid()->horizontalHeader();
        fitted = header->sectionSize(1);
        const int edge = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
        const int y = header->height() / 2;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
        QTest::mouseMove(header->viewport(), QPoint(edge + 60, y));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 60, y));
        ASSERT_EQ(header->sectionSize(1), fitted + 60);
        list->RefreshList();   // a reload keeps it
        QCoreApplication::processEvents();
        EXPECT_EQ(header->sectionSize(1), fitted + 60);
    }
    {
        const auto again = ShowList();
        EXPECT_EQ(again->Grid()->horizontalHeader()->sectionSize(1), fitted + 60);
        EXPECT_EQ(again->Grid()->horizontalHeader()->sectionSize(2), ShowList("OtherForm")->Grid()->horizontalHeader()->sectionSize(2))
            << "only the dragged column";
    }
    {
        const auto otherScreen = ShowList("OtherForm");
        EXPECT_EQ(otherScreen->Grid()->horizontalHeader()->sectionSize(1), fitted);
    }
    LoginAs(AddUser("u2", "另一人", "1"));
    const auto otherUser = ShowList();
    EXPECT_EQ(otherUser->Grid()->horizontalHeader()->sectionSize(1), fitted);
}
