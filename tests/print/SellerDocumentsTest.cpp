// What a salesperson hands a customer: the order confirmation and the quotation under the selling
// company's own letterhead, paginated alike in the preview, the PDF and on the printer, the
// signature block on the page of the totals, the order's number and customer on every page.
#include "PrintFixture.h"

#include "data/CompanyDetails.h"
#include "print/OrderPrint.h"
#include "sales/OrderListUnit.h"
#include "ui/DateInput.h"

#include <QAction>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTableView>

#include <memory>

namespace {
// Fixture for the seller's documents: SetUp adds the one buying customer, each test calls
// SetSeller for the letterhead and Show to open the order list with its first row selected, and
// the commands found by Command then act on that row. The list is held in a unique_ptr so TearDown
// can destroy it at a chosen point.
class SellerDocumentsTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        // Kept as the CusId of every order the tests add, so the list and the printed documents
        // name this customer.
        customer = AddCustomer("广州华信科技有限公司", "陈经理", "020-12345678", "广州市天河区体育西路1号");
    }
    void TearDown() override
    {
        // Destroys the order list before the base fixture's teardown runs, instead of leaving it
        // to the member's destructor afterwards.
        list.reset();
        PrintTest::TearDown();
    }
    // The seller's details as 公司信息 stores them, with a logo.
    void SetSeller()
    {
        // A white 300x100 picture with a dark blue square, so the logo is a real, non-blank image
        // that pdfimages can find in the PDF.
        QImage logo(300, 100, QImage::Format_RGB32);
        logo.fill(Qt::white);
        {
            QPainter painter(&logo);
            painter.fillRect(20, 20, 60, 60, Qt::darkBlue);
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "PNG");
        // The seller's name is taken from the department row with ID 0, not from hb_Company; the
        // confirmation must show it after 供方.
        Sql("update hb_SysDept set DeptName='广州佩姆软件有限公司' where ID=0");
        Sql("insert into hb_Company(ID,Address,Phone,Fax,TaxNumber,BankAccount,Website,Logo) values(1,?,?,?,?,?,?,?)",
            {"广州市天河区天河路100号", "020-38880000", "020-38880001", "91440101MA5XXXXXX1",
             "中国工商银行天河支行 3602000109000012345", "www.pemsoft.example", QString::fromLatin1(png.toBase64())});
    }
    // An order of lines lines of 100 each.
    void AddLongOrder(const QString& number, int lines)
    {
        // The total is 100 per line and nothing is paid, so 60 lines give 6,000.00.
        AddOrder(number, customer, "广州华信科技有限公司", 100.0 * lines, 0);
        for (int i = 1; i <= lines; ++i)
            AddLine(number, QStringLiteral("产品%1号").arg(i, 3, 10, QChar('0')), "M", "红", 100, 1);
    }
    void Show()
    {
        list = std::make_unique<TOrderListForm>();
        list->resize(1000, 600);
        list->show();
        // The window must be exposed before a row is selected; the print commands act on the
        // selected order.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        Child<QTableView>(list.get(), "bsSkinDBGrid1")->selectRow(0);
    }
    // Finds a list command by its object name, e.g. PrintConfirmation or PrintQuotation.
    QAction* Command(const char* name) { return Child<QAction>(list.get(), name); }
    // Pages of a PDF and each page's text.
    QStringList Pages(const QString& path)
    {
        QStringList pages;
        // The count is read once through pdfinfo, and each page's text is taken on its own so that
        // tests can check page by page; if pdfinfo finds no page count, it returns -1 and the list
        // stays empty.
        for (int page = 1, count = PdfPages(path); page <= count; ++page)
            pages << PdfText(path, page, page);
        return pages;
    }

    int customer = 0;
    std::unique_ptr<TOrderListForm> list;
};

// A two-line order, 1000 + 78.1 x 3, exported from the preview: every field of the seller, both
// parties and their signature block, and the foot with the order and the customer.
TEST_F(SellerDocumentsTest, TheConfirmationCarriesTheSellersLetterheadAndBothPartiesSignatures)
{
    SetSeller();
    AddOrder("SO-2024-001", customer, "广州华信科技有限公司", 1234.5, 234.5);
    AddLine("SO-2024-001", "激光打印机", "LP-200", "白色", 1000, 1);
    AddLine("SO-2024-001", "硒鼓", "TN-12", "黑色", 78.1, 3);
    Show();
    const QString path = OutPath("confirmation.pdf");
    // The handler is queued before the command runs, because the preview opens modally inside
    // trigger().
    ExportFromPreview(path);
    Command("PrintConfirmation")->trigger();
    // On failure, the errors collected during the export are printed.
    ASSERT_TRUE(QFileInfo::exists(path)) << errors.join('\n').toStdString();

    const QString text = PdfText(path);
    for (const QString& expected :
         {QString("广州佩姆软件有限公司"), QString("广州市天河区天河路100号"), QString("020-38880000"), QString("020-38880001"),
          QString("91440101MA5XXXXXX1"), QString("中国工商银行天河支行 3602000109000012345"), QString("www.pemsoft.example"),
          QString("供方：广州佩姆软件有限公司"), QString("需方：广州华信科技有限公司"), QString("签字"), QString("盖章"),
          QString("日期")})
        EXPECT_TRUE(text.contains(expected)) << "missing " << expected.toStdString() << " in\n" << text.toStdString();
    // The foot names the order and the customer.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("订单编号：SO-2024-001\\s+客户：广州华信科技有限公司\\s+第1页/共1页"))));
    EXPECT_FALSE(text.contains("Pemrox软件工作室"));
    // The logo is in the file as an image.
    const QString images = Poppler("pdfimages", {"-list", path});
    EXPECT_GE(images.split('\n', Qt::SkipEmptyParts).size(), 3) << images.toStdString();   // two title lines, one image
}

// Sixty lines of 100 each: the preview, the exported PDF and a print into a PDF file must all have
// two pages, each carrying the order number, the customer and its page number.
TEST_F(SellerDocumentsTest, ASixtyLineOrderHasTheSamePagesInPreviewPdfAndPrinterWithItsNumberOnEach)
{
    SetSeller();
    AddLongOrder("SO-60", 60);
    Show();
    const QString exported = OutPath("export.pdf");
    int previewPages = 0;
    // The preview handler writes the preview's own page count here before it exports.
    ExportFromPreview(exported, &previewPages);
    Command("PrintConfirmation")->trigger();
    ASSERT_TRUE(QFileInfo::exists(exported));

    // The printer, as a person who chose to print into a file.
    const QString printed = OutPath("printed.pdf");
    // The outer handler runs on the preview and queues the inner one before it clicks the print
    // button, because the print dialog opens modally from inside the preview.
    OnModal([&](QDialog* preview) {
        OnModal([&](QDialog* dialog) {
            auto* printDialog = qobject_cast<QPrintDialog*>(dialog);
            ASSERT_NE(printDialog, nullptr);
            // The printer writes a PDF to a file so that the printed pages can be read back with
            // poppler like the exported ones.
            printDialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            printDialog->printer()->setOutputFileName(printed);
            // Accepting the print dialog lets the preview go on and print.
            dialog->setResult(QDialog::Accepted);
        });
        Click(Child<QToolButton>(preview, "PreviewPrintButton"));
    });
    // A second trigger opens a fresh preview, which the outer handler above receives.
    Command("PrintConfirmation")->trigger();
    ASSERT_TRUE(QFileInfo::exists(printed));

    EXPECT_EQ(PdfPages(exported), 2);
    EXPECT_EQ(previewPages, 2);
    EXPECT_EQ(PdfPages(printed), 2);
    for (const QString& path : {exported, printed}) {
        const QStringList pages = Pages(path);
        ASSERT_EQ(pages.size(), 2);
        for (int page = 0; page < pages.size(); ++page) {
            EXPECT_TRUE(pages[page].contains(QRegularExpression(QStringLiteral("订单编号：SO-60\\s+客户：广州华信科技有限公司"))))
                << "page " << page + 1;
            // e.g. the second page must contain 第2页/共2页.
            EXPECT_TRUE(pages[page].contains(QStringLiteral("第%1页/共2页").arg(page + 1))) << "page " << page + 1;
        }
        // The totals and both parties' block on the last page.
        for (const QString& closing : {QString("6,000.00"), QString("陆仟元整"), QString("供方"), QString("需方"), QString("盖章")})
            EXPECT_TRUE(pages.last().contains(closing)) << closing.toStdString();
        EXPECT_TRUE(pages.last().contains("产品060号"));
    }
}

// Each order is written directly with WritePdf rather than through the preview, so that many line
// counts can be tried quickly.
TEST_F(SellerDocumentsTest, TheSignatureBlockStaysOnThePageOfTheTotalsWhereverTheLinesEnd)
{
    // Orders whose last line falls at every place of the first and second page: the total row, the
    // amount in words and the signatures always share the last page, whole.
    SetSeller();
    // The lambda runs at once, so that base can be const: a one-line order is stored, then read
    // back as print data and used as a template.
    const print::TOrderPrintData base = [&] {
        AddLongOrder("SO-X", 1);
        return print::LoadOrderPrint(Value("select ID from hb_OrderInfo where OrderID='SO-X'").toInt());
    }();
    // The seller's details are loaded once from the rows SetSeller wrote and reused for every
    // order.
    const company::TCompanyInfo seller = company::Load();
    QSet<int> pageCounts;
    // 20, 23, ..., 80: twenty-one line counts, a step of 3 so that the last line ends at many
    // places on the page.
    for (int lines = 20; lines <= 80; lines += 3) {
        SCOPED_TRACE(lines);
        print::TOrderPrintData order = base;
        // Every line is a copy of the single stored line, and the total is set to match it, 100
        // per line.
        order.lines = QList<print::TOrderPrintLine>(lines, base.lines.first());
        order.total = 100.0 * lines;
        const QString path = OutPath(QStringLiteral("lines-%1.pdf").arg(lines));
        QString error;
        // WritePdf returns the number of pages written; a value of 0 or less means failure, with
        // the reason put in error.
        const int written = print::WritePdf(path, print::OrderConfirmation(order, seller, "2024-05-20 09:30"), &error);
        ASSERT_GT(written, 0) << error.toStdString();
        const QStringList pages = Pages(path);
        // The count from poppler must agree with what WritePdf reported.
        ASSERT_EQ(pages.size(), written);
        pageCounts << written;
        const QString last = pages.last();
        EXPECT_TRUE(last.contains("合计")) << last.toStdString();
        EXPECT_TRUE(last.contains("合计金额（大写）"));
        for (const QString& part : {QString("供方"), QString("需方"), QString("签字"), QString("盖章"), QString("日期")})
            EXPECT_TRUE(last.contains(part)) << part.toStdString();
        // 需方 appears only in the signature block, so finding it before the last page would mean
        // the block was split or repeated.
        for (int page = 0; page + 1 < pages.size(); ++page)
            EXPECT_FALSE(pages[page].contains("需方")) << "page " << page + 1;
        // Every line printed once.
        EXPECT_EQ(pages.join('\n').count(QStringLiteral("产品001号")), lines);
    }
    // At least two different page counts show that the tried range crossed a page break.
    EXPECT_GE(pageCounts.size(), 2);   // the range crossed a page break
}

// The quotation: its menu entry, the validity date the dialog proposes and a changed one, the
// salesperson's phones, the amounts in figures and words, and none of the confirmation's content.
TEST_F(SellerDocumentsTest, TheQuotationCarriesItsDatesTheSalespersonAndTheSellerAndItsValidityCanBeChanged)
{
    SetSeller();
    // User 1's office and mobile phone numbers; the quotation prints them joined as
    // 020-38880002，13800000000.
    Sql("update hb_SysUser set Phone='020-38880002',MovePhone='13800000000' where ID=1");
    AddOrder("SO-2024-009", customer, "广州华信科技有限公司", 2156.2, 0);
    AddLine("SO-2024-009", "激光打印机", "LP-200", "白色", 1000, 2, "含安装");
    AddLine("SO-2024-009", "硒鼓", "TN-12", "黑色", 78.1, 2);
    Show();
    // The button's menu offers both documents.
    QMenu* menu = Child<QToolButton>(list.get(), "PrintButton")->menu();
    ASSERT_NE(menu, nullptr);
    QStringList offered;
    for (const QAction* action : menu->actions())
        offered << action->text();
    // The print button's menu lists the confirmation first, then the quotation.
    EXPECT_EQ(offered, (QStringList{"订单确认单", "报价单"}));

    const QString path = OutPath("quotation.pdf");
    OnModal([&](QDialog* dialog) {
        auto* validUntil = Child<TDateEdit>(dialog, "ValidUntil");
        // The fixed today, 2024-05-20, plus 30 days gives 2024-06-19.
        EXPECT_EQ(validUntil->date(), QDate(2024, 6, 19));   // 30 days from today
        validUntil->setDate(QDate(2024, 7, 1));
        // The signal is emitted as if a person had left the field, so that the dialog takes the
        // new date.
        emit validUntil->editingFinished();
        ChooseFile(path);
        Click(Child<QToolButton>(dialog, "PdfButton"));
    });
    Command("PrintQuotation")->trigger();
    ASSERT_TRUE(QFileInfo::exists(path)) << errors.join('\n').toStdString();
    // The save dialog proposed one name, made from the document's name and the order number.
    EXPECT_EQ(fileDialogs, QStringList{"报价单-SO-2024-009.pdf"});
    const QString text = PdfText(path);
    for (const QString& expected :
         {QString("报价单"), QString("报价日期：2024-05-20"), QString("有效期至：2024-07-01"), QString("王小明"),
          QString("020-38880002，13800000000"), QString("激光打印机"), QString("2,000.00"), QString("2,156.20"),
          QString("贰仟壹佰伍拾陆元贰角整"), QString("广州佩姆软件有限公司"), QString("中国工商银行天河支行 3602000109000012345"),
          QString("91440101MA5XXXXXX1"), QString("含安装")})
        EXPECT_TRUE(text.contains(expected)) << "missing " << expected.toStdString() << " in\n" << text.toStdString();
    // The proposed date must not be printed once it has been changed.
    EXPECT_FALSE(text.contains("2024-06-19"));
    // The confirmation's title and the paid amount belong to the confirmation only.
    EXPECT_FALSE(text.contains("订单确认单"));
    EXPECT_FALSE(text.contains("已付金额"));
}
}
