/*
 * Loads one order from the database and turns it into a printable document, either an order
 * confirmation or a quotation. LoadOrderPrint reads the order head, the customer's contact data,
 * the salesperson's numbers and the detail lines into a TOrderPrintData. OrderConfirmation and
 * Quotation each build a TPrintDocument from that data and the seller's company info: a
 * letterhead, info rows, the lines table with a total row, the total in capitals and figures, and
 * a signature block for both parties. PrintOrder runs all of this and shows the preview. For a
 * quotation it adds a 有效期至 date field to the preview and rebuilds the document from the same
 * loaded data whenever that date changes.
 */
#include "print/OrderPrint.h"

#include "data/Clock.h"
#include "data/DbError.h"
#include "data/dmUnit.h"
#include "print/AmountInWords.h"
#include "ui/DateInput.h"
#include "ui/Dialogs.h"
#include "ui/PrintPreview.h"
#include "files/Texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSqlQuery>

namespace print {
namespace {
QString Text(const QSqlQuery& q, int column) { return ui::StoredText(q.value(column)).trimmed(); }
// Keeps the first ten characters, which is the date when a date-time text starts with a
// ten-character date; a shorter text comes back whole.
QString DatePart(const QString& stored) { return stored.left(10); }
// For example, 1234.5 gives "¥1,234.50".
QString Yuan(double amount) { return QStringLiteral("¥") + MoneyText(amount); }
QString Field(const char* label, const QString& value) { return QString::fromUtf8(label) + value; }

// Two numbers as one text: either alone, or both.
QString Numbers(const QString& phone, const QString& mobile)
{
    // Both numbers are joined with "，"; when both are empty, the result is empty.
    return phone.isEmpty() ? mobile : (mobile.isEmpty() ? phone : phone + QStringLiteral("，") + mobile);
}

// The lines in the table, with the total row; the remarks of the lines as one text.
QString SetLines(TPrintDocument& doc, const TOrderPrintData& order)
{
    // Eight columns, each with a heading, a flag that is set only on the number columns, and a
    // relative width; every row and the total row below have exactly eight cells in this order.
    doc.columns = {{QStringLiteral("序号"), true, 0.55},     {QStringLiteral("产品名称"), false, 2.4},
                   {QStringLiteral("产品型号"), false, 1.4}, {QStringLiteral("产品颜色"), false, 1.0},
                   {QStringLiteral("数量"), true, 0.9},      {QStringLiteral("单位"), false, 0.7},
                   {QStringLiteral("单价"), true, 1.25},     {QStringLiteral("金额"), true, 1.45}};
    QStringList remarks;
    // Rows are numbered from 1, and each remark carries the same number, so a memo "急" on the
    // second line reads "2. <product>：急".
    for (int i = 0; i < order.lines.size(); ++i) {
        const TOrderPrintLine& line = order.lines[i];
        doc.rows << QStringList{QString::number(i + 1), line.product,    line.model,
                                line.colour,            ui::NumberText(line.qty), line.units,
                                MoneyText(line.price),  MoneyText(line.amount)};
        if (!line.memo.isEmpty())
            remarks << QStringLiteral("%1. %2：%3").arg(i + 1).arg(line.product, line.memo);
    }
    // 合计 sits in the first cell and the total in the last (金额) cell, with six empty cells between
    // to keep the eight-column shape.
    doc.totalRow = QStringList{QStringLiteral("合计"), QString(), QString(), QString(), QString(), QString(), QString(),
                               MoneyText(order.total)};
    // The result is empty when no line has a memo.
    return remarks.join(QStringLiteral("；"));
}

QString TotalInWords(double total)
{
    const std::optional<QString> words = AmountInWords(total);
    // AmountInWords gives nothing for a total that is not a number or is 10^12 or more; "—" then
    // stands for the capitals, while the figures are still written.
    return QStringLiteral("合计金额（大写）：%1　　（小写）：%2").arg(words.value_or(QStringLiteral("—")), Yuan(total));
}

// Both parties' names, signatures, seals and dates, side by side.
QList<QStringList> SignatureBlock(const QString& seller, const QString& customer)
{
    const QString sign = QStringLiteral("签字：____________________");
    const QString seal = QStringLiteral("盖章：");
    const QString date = QStringLiteral("日期：________年____月____日");
    // Four rows of two cells: the seller on the left and the customer on the right.
    return {{QStringLiteral("供方：") + seller, QStringLiteral("需方：") + customer}, {sign, sign}, {seal, seal}, {date, date}};
}

QString Salesperson(const TOrderPrintData& order)
{
    return order.deptName.isEmpty() ? order.userName : QStringLiteral("%1（%2）").arg(order.userName, order.deptName);
}

void CustomerLines(TPrintDocument& doc, const TOrderPrintData& order)
{
    // The customer name is always written; the contact and phone row is written only when either
    // of them is set, and the address row only when the address is set.
    doc.info << QStringList{Field("客户名称：", order.cusName)};
    if (!order.contact.isEmpty() || !order.phone.isEmpty())
        doc.info << QStringList{Field("联  系  人：", order.contact), Field("电话：", order.phone)};
    if (!order.address.isEmpty())
        doc.info << QStringList{Field("地　　址：", order.address)};
}
}

TOrderPrintData LoadOrderPrint(int id)
{
    TOrderPrintData order;
    // The values below are read by their position in this select, so a change to the column list
    // must also change the indexes.
    QSqlQuery head = dm().Run(QStringLiteral("select OrderID,CusId,CusName,OrderType,PayType,OrderState,TumoverDate,htMoney,"
                                             "yfMoney,UserName,DeptName,Date1,UserID from hb_OrderInfo where ID=?"),
                              {id});
    // An order that no longer exists raises DbError of kind Gone, naming the table and the ID.
    if (!head.next())
        throw DbError(DbError::Kind::Gone, QStringLiteral("hb_OrderInfo ID=%1").arg(id));
    order.orderId = Text(head, 0);
    const QVariant cusId = head.value(1);
    order.cusName = Text(head, 2);
    order.orderType = Text(head, 3);
    order.payType = Text(head, 4);
    order.orderState = Text(head, 5);
    order.dealDate = DatePart(Text(head, 6));
    order.total = head.value(7).toDouble();
    order.paid = head.value(8).toDouble();
    order.userName = Text(head, 9);
    order.deptName = Text(head, 10);
    order.entered = DatePart(Text(head, 11));
    const QVariant userId = head.value(12);
    // The detail lines are looked up by the order number as stored, not by the trimmed orderId
    // that is shown.
    const QString number = head.value(0).toString();
    // Releases the head's result before the next queries run on the same connection.
    head.finish();

    // With no customer key, or no matching customer row, the contact, phone and address stay
    // empty, and CustomerLines then writes only the name.
    if (!cusId.isNull()) {
        QSqlQuery customer = dm().Run(
            QStringLiteral("select CusPerson,CusPhone,CusMovePhone,CusAddress from hb_CustomerInfo where ID=?"), {cusId});
        if (customer.next()) {
            order.contact = Text(customer, 0);
            order.phone = Numbers(Text(customer, 1), Text(customer, 2));
            order.address = Text(customer, 3);
        }
    }
    if (!userId.isNull()) {
        QSqlQuery user = dm().Run(QStringLiteral("select Phone,MovePhone from hb_SysUser where ID=?"), {userId});
        if (user.next())
            order.userPhone = Numbers(Text(user, 0), Text(user, 1));
    }

    // Ordered by ID, so the lines print in the order they were entered.
    QSqlQuery lines = dm().Run(QStringLiteral("select ProductName,cpxh,Colors,Qty,Units,Price,SumMoney,Memo1 "
                                              "from hb_OrderDetail where OrderID=? order by ID"),
                               {number});
    while (lines.next()) {
        TOrderPrintLine line;
        line.product = Text(lines, 0);
        line.model = Text(lines, 1);
        line.colour = Text(lines, 2);
        line.qty = lines.value(3).toDouble();
        line.units = Text(lines, 4);
        line.price = lines.value(5).toDouble();
        // The line amount is taken as stored (SumMoney) and is not recomputed from qty and price.
        line.amount = lines.value(6).toDouble();
        line.memo = Text(lines, 7);
        order.lines << line;
    }
    return order;
}

void SetLetterhead(TPrintDocument& doc, const company::TCompanyInfo& seller)
{
    doc.letterhead = seller.name;
    // Joins the non-empty labelled fields of one line with wide spaces; a line whose fields are
    // all empty comes back empty and is skipped below.
    const auto join = [](const QList<QPair<const char*, QString>>& fields) {
        QStringList parts;
        for (const auto& [label, value] : fields)
            if (!value.isEmpty())
                parts << QString::fromUtf8(label) + value;
        return parts.join(QStringLiteral("　　"));
    };
    // Cleared first, so that setting the letterhead again replaces its lines instead of adding to
    // them.
    doc.letterheadLines.clear();
    for (const QString& line : {join({{"地址：", seller.address}, {"网址：", seller.website}}),
                                join({{"电话：", seller.phone}, {"传真：", seller.fax}}),
                                join({{"纳税人识别号：", seller.taxNumber}}), join({{"开户行及账号：", seller.bankAccount}})})
        if (!line.isEmpty())
            doc.letterheadLines << line;
    doc.logo = seller.logo;
}

TPrintDocument OrderConfirmation(const TOrderPrintData& order, const company::TCompanyInfo& seller, const QString& printed)
{
    TPrintDocument doc;
    SetLetterhead(doc, seller);
    doc.title = QStringLiteral("订单确认单");
    doc.fileName = order.orderId;
    doc.footText = QStringLiteral("订单编号：%1　客户：%2").arg(order.orderId, order.cusName);

    doc.info << QStringList{Field("订单编号：", order.orderId), Field("促成日期：", order.dealDate),
                            Field("录入日期：", order.entered)};
    CustomerLines(doc, order);
    doc.info << QStringList{Field("订单来源：", order.orderType), Field("支付方式：", order.payType),
                            Field("订单状态：", order.orderState)};
    doc.info << QStringList{Field("业  务  员：", Salesperson(order)), Field("打印日期：", printed)};

    // Also fills the columns, rows and total row; the remarks it returns go into the notes below.
    const QString remarks = SetLines(doc, order);
    doc.notes << TotalInWords(order.total);
    // The unpaid amount is total minus paid: a total of 100 with 30 paid shows "¥70.00".
    doc.notes << QStringLiteral("已付金额：%1　　未付金额：%2").arg(Yuan(order.paid), Yuan(order.total - order.paid));
    // The confirmation always has a 备注 line, even an empty one; the quotation adds it only when
    // there are remarks.
    doc.notes << QStringLiteral("备注：%1").arg(remarks);
    doc.signature = SignatureBlock(seller.name, order.cusName);
    return doc;
}

TPrintDocument Quotation(const TOrderPrintData& order, const company::TCompanyInfo& seller, const QDate& quoted,
                         const QDate& validUntil)
{
    TPrintDocument doc;
    SetLetterhead(doc, seller);
    doc.title = QStringLiteral("报价单");
    doc.fileName = QStringLiteral("报价单-") + order.orderId;
    doc.footText = QStringLiteral("报价单号：%1　客户：%2").arg(order.orderId, order.cusName);

    const QString format = QStringLiteral("yyyy-MM-dd");
    doc.info << QStringList{Field("报价单号：", order.orderId), Field("报价日期：", quoted.toString(format)),
                            Field("有效期至：", validUntil.toString(format))};
    CustomerLines(doc, order);
    doc.info << QStringList{Field("业  务  员：", Salesperson(order)), Field("联系电话：", order.userPhone)};

    const QString remarks = SetLines(doc, order);
    doc.notes << TotalInWords(order.total);
    // Uses validUntil, so rebuilding the document with a new date also updates this sentence.
    doc.notes << QStringLiteral("本报价有效期至%1，逾期请重新询价。").arg(validUntil.toString(format));
    if (!remarks.isEmpty())
        doc.notes << QStringLiteral("备注：%1").arg(remarks);
    doc.signature = SignatureBlock(seller.name, order.cusName);
    return doc;
}

void PrintOrder(QWidget* parent, int id, TOrderDocument kind)
{
    // A missing order raises DbError here, before any preview is shown.
    const TOrderPrintData order = LoadOrderPrint(id);
    const company::TCompanyInfo seller = company::Load();
    if (kind == TOrderDocument::Confirmation) {
        ShowPrintPreview(parent, OrderConfirmation(order, seller, Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
        return;
    }
    const QDate quoted = Clock::today();
    // The preview lives on the stack, and RunModal below blocks until it closes.
    TPrintPreviewForm preview(Quotation(order, seller, quoted, quoted.addDays(QuotationValidDays)), parent);
    // 有效期至 can be changed before printing: the document follows each whole date typed.
    auto* validUntil = new TDateEdit(&preview);
    validUntil->setObjectName(QStringLiteral("ValidUntil"));
    validUntil->setDate(quoted.addDays(QuotationValidDays));
    auto* label = new QLabel(QStringLiteral("有效期至："), &preview);
    label->setBuddy(validUntil);
    preview.AddToBar(label);
    preview.AddToBar(validUntil);
    // The order, seller and quoted date are captured by value, so each rebuild uses the data
    // loaded once; the preview is the connection's context, so the connection ends with the
    // preview. An incomplete or invalid date leaves the shown document as it is.
    QObject::connect(validUntil, &QLineEdit::editingFinished, &preview, ui::guarded([&preview, validUntil, order, seller, quoted] {
        const QDate until = validUntil->date();
        if (until.isValid())
            preview.SetDocument(Quotation(order, seller, quoted, until));
    }));
    ui::RunModal(&preview);
}
}
