// The statistics screens' 导出: the default file names, every row of the statement in the grid's
// visible columns, numbers as number cells and missing figures as blank cells; LibreOffice opens
// what is written.
#include "StatsFixture.h"
#include "XlsCells.h"

#include "stats/RCustomerRatioUnit.h"
#include "stats/RDueUnit.h"
#include "stats/ROrderInfoUnit.h"
#include "stats/RVisitUnit.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

namespace {
using xlscells::Cell;

// Adds a temporary output folder to the statistics fixture, and helpers that export a screen into
// it and read the written sheet back cell by cell.
class ExportTest : public StatsTest {
protected:
    // Presses 导出 on screen, saving to name in the test's folder; returns what the file holds
    // and the default name that the save dialog offered.
    xlscells::Sheet Export(TStatScreen* screen, const QString& name, QString* offered = nullptr)
    {
        // The file goes into the temporary folder, so every export is removed together with the
        // fixture.
        const QString path = out.filePath(name);
        // The responder answers each box the screen raises during the click. The save dialog gets
        // the test's path, and its offered name is recorded when asked for. Errors are collected
        // and accepted so the export can end. Any other box fails the test and is refused.
        ui::SetResponder([&, path](const ui::Prompt& prompt, QString* file) {
            switch (prompt.kind) {
            case ui::Prompt::SaveFile:
                if (offered)
                    *offered = prompt.text;
                *file = path;
                return true;
            case ui::Prompt::Error:
                errors << prompt.text;
                return true;
            default:
                ADD_FAILURE() << "unexpected box: " << prompt.text.toStdString();
                return false;
            }
        });
        // The screen's child button named bsSkinSpeedButton1 is pressed. The file is read right
        // after, so the test relies on the export having finished when Click returns.
        Click(Child<QToolButton>(screen, "bsSkinSpeedButton1"));
        // The error list is not cleared here, so an error from an earlier export in the same test
        // is reported again.
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
        return xlscells::Read(path);
    }
    // Walks the row from column 0 and stops at the first column without a cell. A row with a gap
    // therefore yields only its leading texts, but blank cells still count, since they are present
    // in the sheet.
    static QStringList Texts(const xlscells::Sheet& sheet, int row)
    {
        QStringList texts;
        for (int c = 0; sheet.cells.contains({row, c}); ++c)
            texts << sheet.At(row, c).value.toString();
        return texts;
    }
    QTemporaryDir out;
};
}

// Customers: one in 2025-11 and three in 2026-01, so the sheet has a header plus two data rows.
// Row 2 is 2026, 1, 3. The February order only shows after switching to the order command.
TEST_F(ExportTest, GrowthExportsYearsMonthsAndCountsAsNumbersUnderOneFileName)
{
    AddCustomer("甲", me, "2025-11-03");
    for (int day = 1; day <= 3; ++day)
        AddCustomer("乙", me, QStringLiteral("2026-01-0%1").arg(day));
    AddOrder(me, "2026-02-01 10:00:00", 10);
    auto* form = Run<TRCustomerRatioForm>("CustomerTMenu", "TRCustomerRatioForm");
    ASSERT_NE(form, nullptr);
    QString offered;
    const xlscells::Sheet sheet = Export(form, "growth.xls", &offered);
    EXPECT_EQ(offered, "客户增长统计.xls");
    ASSERT_TRUE(sheet.wellFormed);
    EXPECT_EQ(Texts(sheet, 0), (QStringList{"年份", "月份", "本月增加客户数量"}));
    EXPECT_EQ(sheet.Rows(), 3);
    // Year, month and count are all whole numbers, so each must be an RK cell rather than a text
    // or a floating number.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(sheet.At(2, c).kind, xlscells::Rk) << "column " << c;
    EXPECT_EQ(Texts(sheet, 2), (QStringList{"2026", "1", "3"}));

    // The order command reuses the same screen, so the earlier pointer is exported again; the
    // offered name stays the customer growth one.
    Run<TRCustomerRatioForm>("VisitTMenu", "TRCustomerRatioForm");
    const xlscells::Sheet orders = Export(form, "orders.xls", &offered);
    EXPECT_EQ(offered, "客户增长统计.xls");
    EXPECT_EQ(Texts(orders, 0).last(), "本月增加订单数量");
    EXPECT_EQ(Texts(orders, 1), (QStringList{"2026", "2", "1"}));
}

TEST_F(ExportTest, AnalysisExportsEveryRowWithBlankCellsWhereTheViewsHaveNoRow)
{
    Sql("delete from hb_SysCodeChild where CodeNum='A001'");
    Sql("insert into hb_SysCodeChild(Datum,CodeNum,xh) values('初次接触','A001',1)");
    const int visited = AddCustomer("有往来", me, "2025-01-01", "初次接触");
    AddVisit(visited, me);   // written by the customer's owner, as the scope rules allow
    AddOrder(me, "2025-02-01 10:00:00", 99.5, visited);
    AddCustomer("无往来", me, "2025-06-01", "初次接触");
    // More rows than the grid fetches at first: the file still holds all of them.
    Sql("begin");
    for (int i = 0; i < 300; ++i)
        AddCustomer(QStringLiteral("老客户%1").arg(i), me, "2020-01-01", "初次接触");
    Sql("commit");
    // Every customer here belongs to me, so logging in as me keeps all 302 customers in scope. The
    // sheet holds a header plus 302 rows.
    LoginAs(me);
    auto* form = Run<TRVisitForm>("VisitFMenu", "TRVisitForm");
    ASSERT_NE(form, nullptr);
    QString offered;
    const xlscells::Sheet sheet = Export(form, "analysis.xls", &offered);
    EXPECT_EQ(offered, "拜访情况分析.xls");
    ASSERT_TRUE(sheet.wellFormed);
    EXPECT_EQ(Texts(sheet, 0), (QStringList{"客户名称", "拜访次数", "订单数量", "订单总金额", "最后一次拜访", "业务员"}));
    EXPECT_EQ(sheet.Rows(), 1 + 302);
    EXPECT_FALSE(sheet.cells.contains({1, 6})) << "a hidden column was exported";

    // The expected order puts 无往来 (2025-06-01) before 有往来 (2025-01-01), ahead of the 300 customers
    // dated 2020.
    EXPECT_EQ(sheet.At(1, 0).value.toString(), "无往来");
    // With no visit or order, the visit count, order count and amount are blank cells, not zeros.
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(sheet.At(1, c).kind, xlscells::Blank) << "column " << c;
    EXPECT_EQ(sheet.At(2, 0).value.toString(), "有往来");
    EXPECT_EQ(sheet.At(2, 1).kind, xlscells::Rk);
    EXPECT_EQ(sheet.At(2, 1).value.toLongLong(), 1);
    EXPECT_EQ(sheet.At(2, 2).kind, xlscells::Rk);
    EXPECT_EQ(sheet.At(2, 3).kind, xlscells::Number);
    EXPECT_EQ(sheet.At(2, 3).value.toDouble(), 99.5);
    EXPECT_EQ(sheet.FormatOf(2, 4), "yyyy-mm-dd") << "the last visit is a date cell";
    // 张三 is the name SetUp gave to me.
    EXPECT_EQ(sheet.At(2, 5).value.toString(), "张三");
}

TEST_F(ExportTest, RankingsExportTheirVisibleColumnsUnderTheirOwnNames)
{
    // 120.25 + 80 = 200.25 is not whole, so the amount must be a Number cell while the order count
    // of 2 is RK.
    AddOrder(me, "2026-03-02 10:00:00", 120.25);
    AddOrder(me, "2026-03-03 10:00:00", 80);
    AddPayment("王五", 100, "2026-03-02");
    AddPayment("王五", -150, "2026-03-03");
    QString offered;
    // Both sales commands share one screen and one file name. Each must export a single
    // salesperson row under the same three columns.
    for (const char* menuItem : {"CurSaleMenu", "CurSaleCountMenu"}) {
        SCOPED_TRACE(menuItem);
        auto* sales = Run<TROrderInfoForm>(menuItem, "TROrderInfoForm");
        ASSERT_NE(sales, nullptr);
        const xlscells::Sheet sheet = Export(sales, "sales.xls", &offered);
        EXPECT_EQ(offered, "销售精英排行榜.xls");
        EXPECT_EQ(Texts(sheet, 0), (QStringList{"业务员", "本月合同额", "本月订单数"}));
        EXPECT_EQ(sheet.At(1, 1).kind, xlscells::Number);
        EXPECT_EQ(sheet.At(1, 1).value.toDouble(), 200.25);
        EXPECT_EQ(sheet.At(1, 2).kind, xlscells::Rk);
        EXPECT_EQ(sheet.Rows(), 2);
    }
    auto* dues = Run<TRDueForm>("CurReDueMenu", "TRDueForm");
    ASSERT_NE(dues, nullptr);
    const xlscells::Sheet sheet = Export(dues, "dues.xls", &offered);
    EXPECT_EQ(offered, "本月回款排行榜.xls");
    EXPECT_EQ(Texts(sheet, 0), (QStringList{"业务员", "本月回款额"}));
    // 100 + (−150) = −50: the payment and its reversal are summed, and the whole negative result
    // still goes out as RK.
    EXPECT_EQ(Texts(sheet, 1), (QStringList{"王五", "-50"}));
    EXPECT_EQ(sheet.At(1, 1).kind, xlscells::Rk) << "a whole amount is written as Excel writes it, as RK";
}

TEST_F(ExportTest, LibreOfficeOpensAnExportedRanking)
{
    // 李四's 300.5 outranks 张三's 80, which fixes the expected CSV row order.
    AddOrder(other, "2026-03-02 10:00:00", 300.5);
    AddOrder(me, "2026-03-03 10:00:00", 80);
    auto* sales = Run<TROrderInfoForm>("CurSaleMenu", "TROrderInfoForm");
    ASSERT_NE(sales, nullptr);
    ASSERT_TRUE(Export(sales, "lo.xls").wellFormed);

    // Texts come back quoted, numbers bare: the figures stayed numbers.
    EXPECT_EQ(xls::LibreOfficeCsv(out.filePath("lo.xls")),
              (QStringList{R"("业务员","本月合同额","本月订单数")", R"("李四",300.5,1)", R"("张三",80,1)"}));
}
