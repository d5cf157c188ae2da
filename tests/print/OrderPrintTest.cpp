// The order confirmation: from the order list's 打印 through the preview to a PDF read back as
// text, its pages, its page size and its fonts.
#include "PrintFixture.h"

#include "app/MainUnit.h"
#include "print/AmountInWords.h"
#include "print/OrderPrint.h"
#include "sales/OrderListUnit.h"
#include "ui/GridView.h"

#include <QAction>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTableView>

#include <memory>

namespace {
class OrderPrintTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        customer = AddCustomer("广州华信科技有限公司", "陈经理", "020-12345678", "广州市天河区体育西路1号");
    }
    void TearDown() override
    {
        list.reset();
        PrintTest::TearDown();
    }
    void Show()
    {
        list = std::make_unique<TOrderListForm>();
        list->resize(1000, 600);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }
    QTableView* Grid() { return Child<QTableView>(list.get(), "bsSkinDBGrid1"); }
    void PrintSelected(int row)
    {
        Grid()->selectRow(row);
        Click(Child<QToolButton>(list.get(), "PrintButton"));
    }
    // The usual order of these tests: two lines, one with a remark, partly paid.
    void AddUsualOrder()
    {
        AddOrder("SO-2024-001", customer, "广州华信科技有限公司", 1234.5, 234.5);
        AddLine("SO-2024-001", "激光打印机", "LP-200", "白色", 1000, 1, "含安装");
        AddLine("SO-2024-001", "硒鼓", "TN-12", "黑色", 78.1, 3);
    }

    int customer = 0;
    std::unique_ptr<TOrderListForm> list;
};

TEST_F(OrderPrintTest, PrintButtonComesAfterTheListsOwnButtons)
{
    Show();
    const auto x = [&](const char* name) { return Child<QToolButton>(list.get(), name)->mapTo(list.get(), QPoint()).x(); };
    EXPECT_LT(x("bsSkinSpeedButton5"), x("PrintButton"));   // after 关闭, the last of the list's own
    EXPECT_EQ(Child<QToolButton>(list.get(), "PrintButton")->text(), "打印");
}

TEST_F(OrderPrintTest, ThePdfOfTheSelectedOrderHoldsEveryPartOfTheConfirmation)
{
    AddUsualOrder();
    AddOrder("SO-2024-002", customer, "广州华信科技有限公司", 99, 0, "2024-04-01 10:00:00");
    AddLine("SO-2024-002", "扫描仪", "SC-1", "灰色", 99, 1);
    Show();
    const QString path = OutPath("confirmation.pdf");
    int previewPages = 0;
    ExportFromPreview(path, &previewPages);
    PrintSelected(0);   // the newest order, SO-2024-001
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(fileDialogs, QStringList{"SO-2024-001.pdf"});   // the order number as default name
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(previewPages, 1);

    const QString text = PdfText(path);
    // The seller's own letterhead, not the program's maker.
    EXPECT_FALSE(text.contains("Pemrox软件工作室")) << text.toStdString();
    EXPECT_TRUE(text.contains("总公司")) << text.toStdString();
    for (const QString& expected : {QString("订单确认单"), QString("SO-2024-001"), QString("广州华信科技有限公司"),
                                    QString("2024-05-06"), QString("2024-05-01"), QString("王小明（销售一部）"),
                                    QString("陈经理"), QString("020-12345678"), QString("广州市天河区体育西路1号"),
                                    QString("网站"), QString("银行转账"), QString("已发货"), QString("2024-05-20 09:30"),
                                    QString("激光打印机"), QString("LP-200"), QString("白色"), QString("硒鼓"),
                                    QString("TN-12"), QString("78.10"), QString("234.30"), QString("1,000.00"),
                                    QString("1,234.50"), QString("壹仟贰佰叁拾肆元伍角整"), QString("¥234.50"),
                                    QString("¥1,000.00"), QString("含安装"), QString("第1页/共1页")})
        EXPECT_TRUE(text.contains(expected)) << "missing " << expected.toStdString() << " in\n" << text.toStdString();
    // Only the selected order.
    EXPECT_FALSE(text.contains("SO-2024-002"));
    EXPECT_FALSE(text.contains("扫描仪"));

    // A4 portrait, and the Chinese font embedded (not left to the reader's machine).
    EXPECT_EQ(PdfPageSizes(path), QStringList{"595x842"});
    const QStringList fonts = PdfFonts(path).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& font : fonts)
        EXPECT_TRUE(font.contains(QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"))))
            << "not embedded: " << font.toStdString();
}

TEST_F(OrderPrintTest, LinesContinueOverPagesWithTheTableHeaderOnEachPage)
{
    AddOrder("SO-LONG", customer, "广州华信科技有限公司", 9000, 0);
    const int lines = 90;
    for (int i = 1; i <= lines; ++i)
        AddLine("SO-LONG", QStringLiteral("产品%1号").arg(i, 3, 10, QChar('0')), "M", "红", 100, 1);
    Show();
    const QString path = OutPath("long.pdf");
    int previewPages = 0;
    ExportFromPreview(path, &previewPages);
    PrintSelected(0);
    ASSERT_TRUE(QFileInfo::exists(path));

    const int pages = PdfPages(path);
    ASSERT_GE(pages, 3);
    EXPECT_EQ(previewPages, pages);   // the preview shows the pages the file gets
    QStringList seen;
    for (int page = 1; page <= pages; ++page) {
        const QString text = PdfText(path, page, page);
        EXPECT_TRUE(text.contains("产品名称") && text.contains("金额")) << "no table header on page " << page;
        EXPECT_TRUE(text.contains(QStringLiteral("第%1页/共%2页").arg(page).arg(pages))) << "page " << page;
        for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("产品(\\d{3})号")).globalMatch(text))
            seen << m.captured(1);
        // The letterhead and the title open the document only.
        EXPECT_EQ(text.contains("订单确认单"), page == 1) << "page " << page;
        // The total in capitals follows the last line.
        EXPECT_EQ(text.contains("玖仟元整"), page == pages) << "page " << page;
    }
    // Every line once, in order, none lost at a page break.
    QStringList expected;
    for (int i = 1; i <= lines; ++i)
        expected << QStringLiteral("%1").arg(i, 3, 10, QChar('0'));
    EXPECT_EQ(seen, expected);
}

TEST_F(OrderPrintTest, AnEmptyListHasNothingToPrint)
{
    Show();
    Click(Child<QToolButton>(list.get(), "PrintButton"));   // no preview queued: one would fail the test
    EXPECT_EQ(messages, QStringList{"请先选择要打印的订单！"});
}

TEST_F(OrderPrintTest, AnOrderDeletedMeanwhileIsToldAndNotPrinted)
{
    AddUsualOrder();
    Show();
    Sql("delete from hb_OrderInfo where OrderID='SO-2024-001'");
    PrintSelected(0);
    EXPECT_EQ(messages, QStringList{"此记录已被其他用户删除！"});
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(OrderPrintTest, PrintSendsTheDocumentToThePrinterChosenInThePrintDialog)
{
    AddUsualOrder();
    Show();
    const QString path = OutPath("printed.pdf");
    OnModal([&](QDialog* preview) {
        // The system's print dialog, answered as a person who chose to print into a file.
        OnModal([&](QDialog* dialog) {
            auto* printDialog = qobject_cast<QPrintDialog*>(dialog);
            ASSERT_NE(printDialog, nullptr) << "expected the print dialog";
            printDialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            printDialog->printer()->setOutputFileName(path);
            dialog->setResult(QDialog::Accepted);
        });
        Click(Child<QToolButton>(preview, "PreviewPrintButton"));
    });
    PrintSelected(0);
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(PdfText(path).contains("壹仟贰佰叁拾肆元伍角整"));
    EXPECT_TRUE(fileDialogs.isEmpty());
}

TEST_F(OrderPrintTest, CancelledPrintDialogPrintsNothing)
{
    AddUsualOrder();
    Show();
    const QString path = OutPath("never.pdf");
    OnModal([&](QDialog* preview) {
        OnModal([&](QDialog* dialog) {
            qobject_cast<QPrintDialog*>(dialog)->printer()->setOutputFileName(path);
            dialog->setResult(QDialog::Rejected);
        });
        Click(Child<QToolButton>(preview, "PreviewPrintButton"));
    });
    PrintSelected(0);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(OrderPrintTest, PdfExportNamesAndReplacesFilesAsTheOtherExportsDo)
{
    AddOrder("SO/2024:7", customer, "广州华信科技有限公司", 10, 0);
    AddLine("SO/2024:7", "鼠标", "M1", "黑", 10, 1);
    Show();

    // A name typed without extension gets ".pdf"; an existing file of that name is asked about.
    const QString typed = OutPath("订单");
    QFile old(typed + ".pdf");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    Answer({true});
    ExportFromPreview(typed);
    PrintSelected(0);
    EXPECT_EQ(fileDialogs, QStringList{"SO_2024_7.pdf"});   // no folder separators from the number
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(PdfText(typed + ".pdf").contains("壹拾元整"));

    // Declined: the file stays as it was.
    const QByteArray before = [&] { QFile f(typed + ".pdf"); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    Answer({false});
    ExportFromPreview(typed);
    PrintSelected(0);
    QFile after(typed + ".pdf");
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);

    // Cancelled save dialog: nothing written, nothing said.
    ExportFromPreview(QString());
    PrintSelected(0);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{"订单.pdf"});
}

TEST_F(OrderPrintTest, AFileThatCannotBeWrittenIsToldAndLeavesNothing)
{
    AddUsualOrder();
    Show();
    const QString path = OutPath("no-such-folder/order.pdf");
    ExportFromPreview(path);
    PrintSelected(0);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("无法写入文件")) << errors[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(OrderPrintTest, ConfirmationOfAnOrderWithoutLinesOrCustomerRecordStillAddsUp)
{
    // The customer's record is gone and the order has no line: the header and the amounts remain.
    const int id = AddOrder("SO-EMPTY", 999, "已删除的客户", -50, 20);
    const print::TOrderPrintData order = print::LoadOrderPrint(id);
    EXPECT_TRUE(order.lines.isEmpty());
    EXPECT_TRUE(order.contact.isEmpty() && order.phone.isEmpty() && order.address.isEmpty());
    company::TCompanyInfo seller;
    seller.name = "公司";
    const print::TPrintDocument doc = print::OrderConfirmation(order, seller, "2024-05-20 09:30");
    EXPECT_TRUE(doc.rows.isEmpty());
    const QString notes = doc.notes.join('\n');
    EXPECT_TRUE(notes.contains("负伍拾元整")) << notes.toStdString();        // a negative total is marked
    EXPECT_TRUE(notes.contains("未付金额：¥-70.00")) << notes.toStdString();
    EXPECT_EQ(doc.fileName, "SO-EMPTY");
}
}

namespace {
// Every list's grid menu has 打印 after the screen's own entries: the list's rows, not one order.
TEST_F(OrderPrintTest, TheGridMenuPrintsTheWholeList)
{
    AddUsualOrder();
    AddOrder("SO-2024-002", customer, "广州华信科技有限公司", 80, 0);
    Show();
    QStringList entries;
    for (const QAction* action : ui::GridMenuEntries(Grid()))
        entries << action->objectName();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(entries.last(), "GridPrint") << entries.join(',').toStdString();

    const QString path = OutPath("list.pdf");
    ExportFromPreview(path);
    ui::GridMenuEntries(Grid()).last()->trigger();
    ASSERT_TRUE(QFileInfo::exists(path));
    const QString text = PdfText(path);
    EXPECT_TRUE(text.contains("SO-2024-001") && text.contains("SO-2024-002")) << text.toStdString();
    EXPECT_TRUE(text.contains("共有：2条记录")) << text.toStdString();
    EXPECT_FALSE(text.contains("订单确认单"));
}
}
