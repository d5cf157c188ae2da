#pragma once
// Shared ground of the print tests: a fixed clock, orders inserted directly, and a PDF read back
// with poppler's tools (its text, its pages, their sizes and its fonts).
#include "TestSupport.h"

#include "data/Clock.h"
#include "ui/PrintPreview.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QToolButton>

class PrintTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        ASSERT_TRUE(out.isValid());
        Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(9, 30, 0)));
        LoginAsAdmin();
    }

    QString OutPath(const QString& name) const { return out.filePath(name); }

    int AddCustomer(const QString& customer, const QString& person = {}, const QString& phone = {},
                    const QString& address = {})
    {
        return Sql(QStringLiteral("insert into hb_CustomerInfo(CusCode,Customer,CusName,CusPerson,CusPhone,CusAddress,UserID) "
                                  "values('C-1',?,?,?,?,?,1)"),
                   {customer, customer.left(2), person, phone, address})
            .lastInsertId()
            .toInt();
    }

    int AddOrder(const QString& orderId, int cusId, const QString& cusName, double total, double paid,
                 const QString& date1 = QStringLiteral("2024-05-01 10:00:00"))
    {
        return Sql(QStringLiteral("insert into hb_OrderInfo(OrderID,CusId,CusName,OrderType,PayType,OrderState,TumoverDate,"
                                  "htMoney,yfMoney,MoneyState,UserID,UserName,DeptID,DeptName,Date1) "
                                  "values(?,?,?,'网站','银行转账','已发货','2024-05-06',?,?,0,1,'王小明',1,'销售一部',?)"),
                   {orderId, cusId, cusName, total, paid, date1})
            .lastInsertId()
            .toInt();
    }

    void AddLine(const QString& orderId, const QString& product, const QString& model, const QString& colour, double price,
                 double qty, const QString& memo = {})
    {
        Sql(QStringLiteral("insert into hb_OrderDetail(OrderID,ProductName,Colors,cpxh,Price,Qty,Units,SumMoney,WarnDate,Memo1) "
                           "values(?,?,?,?,?,?,'台',?,null,?)"),
            {orderId, product, colour, model, price, qty, price * qty, memo});
    }

    // The text of a PDF (of pages first to last, all when 0), as pdftotext gives it in reading order.
    static QString PdfText(const QString& path, int first = 0, int last = 0, bool layout = false)
    {
        QStringList args;
        if (first > 0)
            args << "-f" << QString::number(first);
        if (last > 0)
            args << "-l" << QString::number(last);
        if (layout)
            args << "-layout";
        args << "-enc" << "UTF-8" << path << "-";
        return Poppler("pdftotext", args);
    }
    // pdfinfo of every page: the page count and each page's size in points.
    static int PdfPages(const QString& path)
    {
        const QString info = Poppler("pdfinfo", {path});
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    // The size of each page, as "595x842" (points, rounded).
    static QStringList PdfPageSizes(const QString& path)
    {
        const int pages = PdfPages(path);
        const QString info = Poppler("pdfinfo", {"-f", "1", "-l", QString::number(pages), path});
        QStringList sizes;
        const QRegularExpression size(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"));
        for (auto it = size.globalMatch(info); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            sizes << QStringLiteral("%1x%2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()));
        }
        return sizes;
    }
    // pdffonts' table: one line per font, its "emb" column saying whether it is embedded.
    static QString PdfFonts(const QString& path) { return Poppler("pdffonts", {path}); }

    // Runs one of poppler's tools; fails the test when it is missing or fails.
    static QString Poppler(const QString& tool, const QStringList& args)
    {
        const QString program = QStandardPaths::findExecutable(tool);
        EXPECT_FALSE(program.isEmpty()) << tool.toStdString() << " is missing (poppler-utils, scripts/setup.sh)";
        if (program.isEmpty())
            return {};
        QProcess process;
        process.start(program, args);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << tool.toStdString() << ": " << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // Queues the print preview: checks it, then exports its PDF to path through 导出PDF.
    void ExportFromPreview(const QString& path, int* pages = nullptr)
    {
        OnModal([this, path, pages](QDialog* dialog) {
            ASSERT_EQ(dialog->objectName(), "PrintPreview");
            auto* preview = qobject_cast<print::TPrintPreviewForm*>(dialog);
            ASSERT_NE(preview, nullptr);
            if (pages)
                *pages = preview->PageCount();
            ChooseFile(path);
            Click(Child<QToolButton>(dialog, "PdfButton"));
        });
    }

    QTemporaryDir out;
};
