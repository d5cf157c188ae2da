// Printing a list's rows: the detail lists' 打印, every row the condition gives under the list's
// title, condition, date and count; the grid's columns as shown; landscape for wide lists.
#include "PrintFixture.h"

#include "data/dmUnit.h"
#include "lists/DetailList.h"
#include "ui/ListPrint.h"
#include "ui/DateInput.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>

#include <memory>

namespace {
class ListPrintTest : public PrintTest {
protected:
    void TearDown() override
    {
        // The list is destroyed before the base fixture's TearDown, so the form is gone before the
        // fixture's own cleanup runs.
        list.reset();
        PrintTest::TearDown();
    }

    // The detail list of kind, shown, with its first condition confirmed: a range and filter texts.
    TDetailListForm* ShowList(TDetailKind kind, const QDate& start, const QDate& end,
                              const QList<QPair<QString, QString>>& texts = {})
    {
        // Assigning here deletes any list an earlier ShowList left, so one test can show several
        // lists in turn.
        list = std::make_unique<TDetailListForm>(DetailListConfig(kind));
        list->resize(1100, 600);
        const TDetailListConfig& config = DetailListConfig(kind);
        // Showing the list opens its condition dialog modally, so the handler that fills and
        // confirms it is queued before show(); Click on bsSkinButton1 confirms, while
        // bsSkinButton2 cancels.
        OnModal([=](QDialog* dialog) {
            Child<TDateEdit>(dialog, config.startDateName)->setDate(start);
            Child<TDateEdit>(dialog, config.endDateName)->setDate(end);
            for (const auto& [edit, text] : texts)
                Child<QLineEdit>(dialog, edit)->setText(text);
            Click(Child<QPushButton>(dialog, "bsSkinButton1"));
        });
        list->show();
        // A zero wait lets the pending events run, so the confirmed condition has been applied
        // before the list is handed back.
        QTest::qWait(0);
        return list.get();
    }
    void PrintToPdf(const QString& path, int* previewPages = nullptr)
    {
        // The preview's export handler is queued first because the click below opens the preview
        // as a modal dialog; previewPages, when given, is passed on to receive the preview's page
        // count.
        ExportFromPreview(path, previewPages);
        Click(Child<QToolButton>(list.get(), "PrintButton"));
    }
    void AddOrderRow(const QString& orderId, const QString& cusName, const QString& day)
    {
        // Every order gets htMoney 1500.5, which the tests expect printed as "1,500.50" the way
        // the grid shows it.
        Sql(QStringLiteral("insert into hb_OrderInfo(OrderID,CusName,TumoverDate,htMoney,yfMoney,UserID,UserName,DeptID) "
                           "values(?,?,?,1500.5,0,1,'王小明',1)"),
            {orderId, cusName, day});
    }
    // count rows of the day schedule on one day, in one statement. The title and the day are the
    // test's own constants, written as literals: the server gives the target columns' types to
    // literals of an insert's select, not to values bound there.
    void AddDayWork(int count, const char* title, const char* day)
    {
        // The recursive CTE yields i from 1 up to the bound count, one inserted row per i: a count
        // of 3 gives rows for i = 1, 2 and 3, all with the same title and day.
        Sql(QStringLiteral("insert into hb_DayWork(Title,Memo1,PlantDate,PlantTime,State,UserID,UserName,DeptID) "
                           "with recursive n(i) as (select 1 union all select i+1 from n where i<?) "
                           "select '%1','','%2','09:00:00','一般',1,'王小明',1 from n")
                .arg(QString::fromUtf8(title), QString::fromUtf8(day)),
            {count});
    }

    std::unique_ptr<TDetailListForm> list;
};

// Positions are mapped into the list's own coordinates, so the order holds whatever containers the
// buttons sit in: export, then print, then bsSkinSpeedButton3.
TEST_F(ListPrintTest, PrintButtonFollowsExport)
{
    ShowList(TDetailKind::DayWork, QDate(2024, 5, 20), QDate(2024, 5, 20));
    const auto x = [&](const char* name) { return Child<QToolButton>(list.get(), name)->mapTo(list.get(), QPoint()).x(); };
    EXPECT_LT(x("bsSkinSpeedButton2"), x("PrintButton"));
    EXPECT_LT(x("PrintButton"), x("bsSkinSpeedButton3"));
}

TEST_F(ListPrintTest, EveryRowOfTheConditionIsPrintedUnderTitleConditionDateAndCount)
{
    // More rows than the grid reads in its first page, some outside the condition.
    for (int i = 1; i <= 300; ++i)
        AddOrderRow(QStringLiteral("SO-%1").arg(i, 4, 10, QChar('0')), "广州华信科技", "2024-05-10");
    AddOrderRow("OUT-NAME", "东方电子", "2024-05-10");
    AddOrderRow("OUT-DATE", "广州华信科技", "2024-06-01");
    // Each extra order fails just one part of the condition: OUT-NAME fails the 华信 name filter and
    // OUT-DATE the May date range.
    ShowList(TDetailKind::Order, QDate(2024, 5, 1), QDate(2024, 5, 31), {{"CusName", "华信"}});
    // With fewer than 300 rows in the model, finding all 300 on paper shows that printing reads
    // every row the condition gives, not just the rows the grid has loaded.
    ASSERT_LT(list->Model()->rowCount(), 300) << "the grid should not hold every row yet";

    const QString path = OutPath("orders.pdf");
    int previewPages = 0;
    PrintToPdf(path, &previewPages);
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(fileDialogs, QStringList{"订单明细.pdf"});

    const int pages = PdfPages(path);
    ASSERT_GT(pages, 1);
    // The preview's page count must match the file's, so the page numbering shown in the preview
    // is the one printed.
    EXPECT_EQ(previewPages, pages);
    const QString first = PdfText(path, 1, 1);
    for (const QString& expected : {QString("订单明细"), QString("条件：促成日期 2024-05-01 至 2024-05-31，客户名称包含“华信”"),
                                    QString("打印日期：2024-05-20 09:30"), QString("共有：300条记录")})
        EXPECT_TRUE(first.contains(expected)) << "missing " << expected.toStdString() << " in\n" << first.toStdString();

    // The numbers go into a set, so a row printed on two pages counts once; a size of 300 means no
    // row is missing.
    QSet<QString> printed;
    for (int page = 1; page <= pages; ++page) {
        const QString text = PdfText(path, page, page);
        EXPECT_TRUE(text.contains("订单编号") && text.contains("合同金额")) << "no header on page " << page;
        EXPECT_TRUE(text.contains(QStringLiteral("第%1页/共%2页").arg(page).arg(pages))) << "page " << page;
        for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("SO-\\d{4}")).globalMatch(text))
            printed << m.captured(0);
    }
    EXPECT_EQ(printed.size(), 300);
    const QString all = PdfText(path);
    EXPECT_FALSE(all.contains("OUT-NAME"));
    EXPECT_FALSE(all.contains("OUT-DATE"));
    EXPECT_TRUE(all.contains("1,500.50"));   // the amount as the grid shows it
}

TEST_F(ListPrintTest, WideListsArePrintedInLandscapeNarrowOnesInPortrait)
{
    Sql("insert into hb_CustomerInfo(CusCode,Customer,CusName,CusAddress,UserID,UserName,Date1) "
        "values('C-1','广州华信科技有限公司','华信','广州市天河区体育西路1号',1,'王小明','2024-05-20')");
    ShowList(TDetailKind::Customer, QDate(2024, 5, 20), QDate(2024, 5, 20));
    const QString wide = OutPath("customers.pdf");
    PrintToPdf(wide);
    ASSERT_TRUE(QFileInfo::exists(wide));
    // 842x595 points is A4 in landscape; the narrow schedule list below stays 595x842, A4
    // portrait.
    for (const QString& size : PdfPageSizes(wide))
        EXPECT_EQ(size, "842x595");
    // The 22 columns take the smallest text; a long value may still wrap within its cell.
    EXPECT_TRUE(PdfText(wide).remove('\n').contains("广州市天河区体育西路1号"));
    // The customer list is destroyed before the schedule list is shown, so each print reads a
    // single form.
    list.reset();

    AddDayWork(3, "拜访华信", "2024-05-20");
    ShowList(TDetailKind::DayWork, QDate(2024, 5, 20), QDate(2024, 5, 20));
    const QString narrow = OutPath("schedule.pdf");
    PrintToPdf(narrow);
    ASSERT_TRUE(QFileInfo::exists(narrow));
    EXPECT_EQ(PdfPageSizes(narrow), QStringList{"595x842"});
    EXPECT_TRUE(PdfText(narrow).contains("共有：3条记录"));
}

TEST_F(ListPrintTest, TheConditionSaysWhichRowsTheRoleSees)
{
    struct TCase {
        const char* findRole;
        const char* scope;
    };
    // FindRole 0 adds nothing to the condition, 1 adds the department scope and 2 the user's own
    // records; each case shows and resets a fresh list.
    for (const TCase& c : {TCase{"0", ""}, TCase{"1", "，本部门的记录"}, TCase{"2", "，本人的记录"}}) {
        CurrentUser.FindRole = QString::fromUtf8(c.findRole);
        ShowList(TDetailKind::Due, QDate(2024, 5, 1), QDate(2024, 5, 2), {{"DueUser", "张"}});
        EXPECT_EQ(list->ConditionText(), QStringLiteral("回款日期 2024-05-01 至 2024-05-02，回款人包含“张”") + QString::fromUtf8(c.scope));
        list.reset();
    }
}

TEST_F(ListPrintTest, BeforeAnyConditionTheListPrintsWithoutOne)
{
    list = std::make_unique<TDetailListForm>(DetailListConfig(TDetailKind::DayWork));
    // Cancelling leaves the list shown with no condition, so the printout has no 条件 line but still
    // a count of 0 and one page.
    OnModal([](QDialog* dialog) { Click(Child<QPushButton>(dialog, "bsSkinButton2")); });   // cancelled
    list->show();
    QTest::qWait(0);
    EXPECT_TRUE(list->ConditionText().isEmpty());
    const QString path = OutPath("empty.pdf");
    PrintToPdf(path);
    const QString text = PdfText(path);
    EXPECT_TRUE(text.contains("共有：0条记录"));
    EXPECT_FALSE(text.contains("条件："));
    EXPECT_TRUE(text.contains("第1页/共1页"));
}

TEST_F(ListPrintTest, ALongListAsksBeforeItIsPrinted)
{
    // Exactly ListPrintAskFrom rows already brings the question, so the limit is inclusive.
    AddDayWork(print::ListPrintAskFrom, "回访", "2024-05-20");
    ShowList(TDetailKind::DayWork, QDate(2024, 5, 20), QDate(2024, 5, 20));
    Answer({false});
    Click(Child<QToolButton>(list.get(), "PrintButton"));   // declined: no preview
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("提示|列表共有%1条记录，打印需要较长时间和较多纸张，是否继续？").arg(print::ListPrintAskFrom));
}

TEST_F(ListPrintTest, GridRowsFollowTheGridsVisibleColumnsOfAnyModel)
{
    // A model that is no query: its rows as they are, columns in the order shown, hidden ones out.
    QStandardItemModel items(3, 3);
    items.setHorizontalHeaderLabels({"名称", "内部", "数量"});
    const QList<QVariantList> values{{"甲", "x", 3}, {"乙", "y", 12.5}, {"丙", "z", QVariant()}};
    for (int r = 0; r < values.size(); ++r)
        for (int c = 0; c < 3; ++c)
            items.setData(items.index(r, c), values[r][c]);
    QTableView grid;
    grid.setModel(&items);
    grid.setColumnHidden(1, true);
    // moveSection moves the logical column 2, 数量, to visual position 0, so the printed order is
    // the shown order, not the model's.
    grid.horizontalHeader()->moveSection(2, 0);   // 数量 shown first

    const print::TGridRows rows = print::ReadGridRows(&grid);
    ASSERT_EQ(rows.columns.size(), 2);
    EXPECT_EQ(rows.columns[0].title, "数量");
    EXPECT_TRUE(rows.columns[0].right);    // numbers
    EXPECT_EQ(rows.columns[1].title, "名称");
    EXPECT_FALSE(rows.columns[1].right);
    // The null value in the third row prints as an empty cell.
    EXPECT_EQ(rows.rows.toList(), (QList<QStringList>{{"3", "甲"}, {"12.5", "乙"}, {"", "丙"}}));
    // 3 + 12.5 + nothing gives 15.5; 合计 goes under 名称, the first column that is not summed.
    EXPECT_EQ(rows.totalRow, (QStringList{"15.5", "合计"}));   // 数量 summed, the label beside it
    EXPECT_EQ(print::GridRowCount(&grid), 3);

    // A grid over a query: the statement run again, its bound values kept.
    AddDayWork(2, "甲事", "2024-05-20");
    AddDayWork(1, "乙事", "2024-05-21");
    QSqlQueryModel query;
    QSqlQuery statement(dm().SysConn());
    statement.prepare("select ID,Title,PlantDate from hb_DayWork where PlantDate>=? order by ID");
    statement.addBindValue("2024-05-20");
    ASSERT_TRUE(statement.exec());
    // The model takes the prepared statement with its bound date, so ReadGridRows must rerun it
    // with that value: two rows on 2024-05-20 and one on 2024-05-21.
    query.setQuery(std::move(statement));
    query.setHeaderData(1, Qt::Horizontal, "主题");
    query.setHeaderData(2, Qt::Horizontal, "安排日期");
    QTableView sqlGrid;
    sqlGrid.setModel(&query);
    sqlGrid.setColumnHidden(0, true);
    const print::TGridRows stored = print::ReadGridRows(&sqlGrid);
    ASSERT_EQ(stored.columns.size(), 2);
    EXPECT_EQ(stored.columns[0].title, "主题");
    EXPECT_EQ(stored.rows.toList(), (QList<QStringList>{{"甲事", "2024-05-20"}, {"甲事", "2024-05-20"}, {"乙事", "2024-05-21"}}));
    // ID is hidden and the shown columns are a title and a date, so no column is summed and no 合计
    // row is made.
    EXPECT_TRUE(stored.totalRow.isEmpty());   // nothing to sum
}
}
