// A printed list as the screen shows it: amounts formatted, a 合计 row under the amount and
// quantity columns, only the selected rows when several are selected; a list of tens of thousands
// of rows read behind a bar with 取消 and laid out in bounded memory, the preview's first page
// shown before the whole layout is done.
#include "PrintFixture.h"

#include "lists/DetailList.h"
#include "ui/DateInput.h"
#include "ui/ListPrint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include <iostream>
#include <memory>

namespace {
class ListPrintTotalsTest : public PrintTest {
protected:
    void TearDown() override
    {
        list.reset();
        PrintTest::TearDown();
    }
    // The order detail list of May 2024, shown.
    void ShowOrders()
    {
        list = std::make_unique<TDetailListForm>(DetailListConfig(TDetailKind::Order));
        list->resize(1100, 600);
        const TDetailListConfig& config = DetailListConfig(TDetailKind::Order);
        OnModal([=](QDialog* dialog) {
            Child<TDateEdit>(dialog, config.startDateName)->setDate(QDate(2024, 5, 1));
            Child<TDateEdit>(dialog, config.endDateName)->setDate(QDate(2024, 5, 31));
            Click(Child<QPushButton>(dialog, "bsSkinButton1"));
        });
        list->show();
        QTest::qWait(0);
    }
    QTableView* Grid() { return Child<QTableView>(list.get(), "DBGridEh1"); }
    void AddOrderRow(const QString& orderId, double total, double paid, const QString& day = QStringLiteral("2024-05-10"))
    {
        Sql(QStringLiteral("insert into hb_OrderInfo(OrderID,CusName,TumoverDate,htMoney,yfMoney,UserID,UserName,DeptID) "
                           "values(?,'广州华信科技',?,?,?,1,'王小明',1)"),
            {orderId, day, total, paid});
    }
    // count orders of one day in one statement, numbered from N-100001, each of 1,234.56 with
    // 0.01 paid. The values are the test's own constants, written as literals (the server types
    // an insert's select by its literals, not by values bound there).
    void AddManyOrders(int count)
    {
        Sql(QStringLiteral("insert into hb_OrderInfo(OrderID,CusName,TumoverDate,htMoney,yfMoney,UserID,UserName,DeptID) "
                           "with recursive n(i) as (select 1 union all select i+1 from n where i<?) "
                           "select 'N-' || cast(100000 + i as text),'广州华信科技有限公司','2024-05-10',1234.56,0.01,1,'王小明',1 from n"),
            {count});
    }
    static qint64 StatusMb(const char* key)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(key))
                return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong() / 1024;
        return -1;
    }
    // Linux resets the peak to the current size when 5 is written to clear_refs.
    static bool ResetPeak()
    {
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
    }

    std::unique_ptr<TDetailListForm> list;
};

TEST_F(ListPrintTotalsTest, AmountsAreFormattedAsOnScreenAndSummedExactlyUnderTheList)
{
    // Sums that a running double would miss by a cent.
    AddOrderRow("SO-1", 1500.5, 0.1);
    AddOrderRow("SO-2", 2000, 0.2);
    AddOrderRow("SO-3", 1234567.8, 0.7);
    ShowOrders();
    const QString path = OutPath("orders.pdf");
    ExportFromPreview(path);
    Click(Child<QToolButton>(list.get(), "PrintButton"));
    ASSERT_TRUE(QFileInfo::exists(path));
    const QString text = PdfText(path, 0, 0, true);
    for (const QString& expected : {QString("1,500.50"), QString("2,000.00"), QString("1,234,567.80"), QString("0.10")})
        EXPECT_TRUE(text.contains(expected)) << "missing " << expected.toStdString() << " in\n" << text.toStdString();
    // The 合计 row: 合同金额 and 已付金额 summed, nothing under the texts.
    const QRegularExpressionMatch total = QRegularExpression(QStringLiteral("合计[^\\n]*")).match(text);
    ASSERT_TRUE(total.hasMatch()) << text.toStdString();
    EXPECT_TRUE(total.captured(0).contains("1,238,068.30")) << total.captured(0).toStdString();
    EXPECT_TRUE(total.captured(0).contains("1.00")) << total.captured(0).toStdString();
    EXPECT_FALSE(total.captured(0).contains("王小明"));
}

TEST_F(ListPrintTotalsTest, QuantitiesAreSummedAndALabelStandsBesideTheSums)
{
    struct TCase {
        QStringList titles;
        QList<QVariantList> rows;
        QStringList total;   // empty: no 合计 row
    };
    const QList<TCase> cases{
        {{"业务员", "订单数量", "订单总金额"}, {{"甲", 3, 1000}, {"乙", 4, 234.5}}, {"合计", "7", "1,234.50"}},
        // The summed columns first: the label goes to the first one that is not summed.
        {{"回款金额", "回款人"}, {{80, "张"}, {QVariant(), "李"}}, {"80.00", "合计"}},
        {{"名称", "备注"}, {{"甲", "x"}}, {}},
        // Nothing to sum under an empty list.
        {{"业务员", "合同金额"}, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.titles.join(',').toStdString());
        QStandardItemModel items(int(c.rows.size()), int(c.titles.size()));
        items.setHorizontalHeaderLabels(c.titles);
        for (int r = 0; r < c.rows.size(); ++r)
            for (int col = 0; col < c.titles.size(); ++col)
                items.setData(items.index(r, col), c.rows[r][col]);
        QTableView grid;
        grid.setModel(&items);
        const print::TGridRows rows = print::ReadGridRows(&grid);
        EXPECT_EQ(rows.totalRow, c.total);
        const print::TPrintDocument doc = print::ListDocument(rows, "列表", {}, "2024-05-20 09:30");
        EXPECT_EQ(doc.totalRow, c.total);
    }
}

TEST_F(ListPrintTotalsTest, SeveralSelectedRowsArePrintedAloneAndTheTitleSaysSo)
{
    AddOrderRow("SO-1", 100, 0, "2024-05-03");
    AddOrderRow("SO-2", 200, 0, "2024-05-02");
    AddOrderRow("SO-3", 400, 0, "2024-05-01");
    ShowOrders();
    QTableView* grid = Grid();
    ASSERT_EQ(grid->model()->rowCount(), 3);
    grid->selectionModel()->select(grid->model()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->selectionModel()->select(grid->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QStringList selected{grid->model()->index(0, 1).data().toString(), grid->model()->index(2, 1).data().toString()};
    const QString path = OutPath("selected.pdf");
    ExportFromPreview(path);
    Click(Child<QToolButton>(list.get(), "PrintButton"));
    ASSERT_TRUE(QFileInfo::exists(path));
    const QString text = PdfText(path);
    EXPECT_TRUE(text.contains("订单明细（选中的2条记录）")) << text.toStdString();
    EXPECT_TRUE(text.contains("共有：2条记录"));
    EXPECT_FALSE(text.contains("SO-2"));
    EXPECT_TRUE(text.contains("SO-1") && text.contains("SO-3"));
    EXPECT_TRUE(text.contains("500.00"));   // their total only

    // One row selected (the current one): the whole list, as before.
    grid->clearSelection();
    grid->selectRow(1);
    const QString whole = OutPath("whole.pdf");
    ExportFromPreview(whole);
    Click(Child<QToolButton>(list.get(), "PrintButton"));
    const QString all = PdfText(whole);
    EXPECT_TRUE(all.contains("共有：3条记录"));
    EXPECT_FALSE(all.contains("选中"));
    EXPECT_TRUE(all.contains("700.00"));
}

TEST_F(ListPrintTotalsTest, ReadingALongListCanBeCancelledOnItsBar)
{
    AddManyOrders(3000);   // a bar, no question
    ShowOrders();
    int maximum = 0;
    CancelProgressWhenShown("ListPrintProgress", &maximum);
    Click(Child<QToolButton>(list.get(), "PrintButton"));   // no preview queued: one would fail the test
    EXPECT_EQ(maximum, 3000);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ListPrintTotalsTest, ALongPdfGoesBehindABarWhoseCancelLeavesNoFile)
{
    print::TPrintDocument doc;
    doc.title = "长列表";
    doc.columns = {{"编号", false, 1}, {"名称", false, 3}};
    for (int i = 0; i < 1500; ++i)
        doc.rows << QStringList{QString::number(i), QStringLiteral("名称%1").arg(i)};
    const QString path = OutPath("cancelled.pdf");
    int maximum = 0;
    OnModal([&](QDialog* dialog) {
        auto* preview = qobject_cast<print::TPrintPreviewForm*>(dialog);
        ASSERT_NE(preview, nullptr);
        preview->FinishLayout();
        ASSERT_GE(preview->PageCount(), print::PageProgressFrom);
        CancelProgressWhenShown("PageProgress", &maximum);
        ChooseFile(path);
        Click(Child<QToolButton>(dialog, "PdfButton"));
    });
    print::ShowPrintPreview(nullptr, doc);
    EXPECT_GE(maximum, print::PageProgressFrom);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());   // no temporary file left
}

TEST_F(ListPrintTotalsTest, FiftyThousandRowsArePrintedInBoundedMemoryAndThePreviewOpensOnItsFirstPage)
{
    const int rows = 49917;
    AddManyOrders(rows);
    ShowOrders();
    ASSERT_TRUE(ResetPeak());
    const qint64 before = StatusMb("VmRSS:");

    bool barSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* bar = qobject_cast<QProgressDialog*>(w); bar && bar->isVisible() && bar->objectName() == "ListPrintProgress")
                barSeen = true;
    });
    watch.start(20);
    QElapsedTimer clock;
    clock.start();
    qint64 readMs = 0, laidOutMs = 0;
    int pagesAtOnce = -1, pages = 0;
    bool doneAtOnce = true;
    const QString path = OutPath("long.pdf");
    Answer({true});
    OnModal([&](QDialog* dialog) {
        auto* preview = qobject_cast<print::TPrintPreviewForm*>(dialog);
        ASSERT_NE(preview, nullptr);
        readMs = clock.elapsed();
        pagesAtOnce = preview->PageCount();
        doneAtOnce = preview->LayoutDone();
        dialog->grab();   // the first page painted while the rest is laid out
        EXPECT_TRUE(Child<QWidget>(dialog, "LayoutProgress")->isVisibleTo(dialog));
        EXPECT_FALSE(Child<QToolButton>(dialog, "PdfButton")->isEnabled());
        preview->FinishLayout();
        pages = preview->PageCount();
        laidOutMs = clock.elapsed();
        EXPECT_TRUE(Child<QToolButton>(dialog, "PdfButton")->isEnabled());
        ChooseFile(path);
        Click(Child<QToolButton>(dialog, "PdfButton"));
    });
    Click(Child<QToolButton>(list.get(), "PrintButton"));
    const qint64 peak = StatusMb("VmHWM:");
    std::cout << "read in " << readMs << " ms, laid out at " << laidOutMs << " ms, all in " << clock.elapsed() << " ms; " << pages << " pages; " << before
              << " MB before, peak " << peak << " MB\n";
    EXPECT_TRUE(barSeen);
    EXPECT_GE(pagesAtOnce, 1);
    EXPECT_FALSE(doneAtOnce);
    EXPECT_LT(peak - before, 200);
    ASSERT_TRUE(QFileInfo::exists(path)) << errors.join('\n').toStdString();
    EXPECT_EQ(PdfPages(path), pages);
    // The last page ends with the sums of every row, exact to the cent.
    const QString last = PdfText(path, pages, pages);
    EXPECT_TRUE(last.contains("N-100001")) << last.toStdString();   // the oldest row, the list's last
    EXPECT_TRUE(last.contains("61,625,531.52")) << last.toStdString();   // 49,917 x 1,234.56
    EXPECT_TRUE(last.contains("499.17")) << last.toStdString();          // 49,917 x 0.01
    EXPECT_TRUE(PdfText(path, 1, 1).contains(QStringLiteral("共有：%1条记录").arg(rows)));
}
}
