#include "print/OrderPrint.h"

#include "data/Clock.h"
#include "data/DbError.h"
#include "ui/FormParts.h"
#include "data/dmUnit.h"
#include "print/AmountInWords.h"
#include "ui/PrintPreview.h"
#include "files/Texts.h"

#include <QSqlQuery>

namespace print {
namespace {
QString Text(const QSqlQuery& q, int column) { return ui::StoredText(q.value(column)).trimmed(); }
QString DatePart(const QString& stored) { return stored.left(10); }
QString Yuan(double amount) { return QStringLiteral("¥") + MoneyText(amount); }
}

TOrderPrintData LoadOrderPrint(int id)
{
    TOrderPrintData order;
    QSqlQuery head = dm().Run(QStringLiteral("select OrderID,CusId,CusName,OrderType,PayType,OrderState,TumoverDate,htMoney,"
                                             "yfMoney,UserName,DeptName,Date1 from hb_OrderInfo where ID=?"),
                              {id});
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
    const QString number = head.value(0).toString();
    head.finish();

    if (!cusId.isNull()) {
        QSqlQuery customer = dm().Run(
            QStringLiteral("select CusPerson,CusPhone,CusMovePhone,CusAddress from hb_CustomerInfo where ID=?"), {cusId});
        if (customer.next()) {
            order.contact = Text(customer, 0);
            const QString phone = Text(customer, 1), mobile = Text(customer, 2);
            order.phone = phone.isEmpty() ? mobile : (mobile.isEmpty() ? phone : phone + QStringLiteral("，") + mobile);
            order.address = Text(customer, 3);
        }
    }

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
        line.amount = lines.value(6).toDouble();
        line.memo = Text(lines, 7);
        order.lines << line;
    }
    return order;
}

TPrintDocument OrderConfirmation(const TOrderPrintData& order, const QString& letterhead, const QString& printed)
{
    TPrintDocument doc;
    doc.letterhead = letterhead;
    doc.title = QStringLiteral("订单确认单");
    doc.fileName = order.orderId;

    auto field = [](const char* label, const QString& value) { return QString::fromUtf8(label) + value; };
    doc.info << QStringList{field("订单编号：", order.orderId), field("促成日期：", order.dealDate),
                            field("录入日期：", order.entered)};
    doc.info << QStringList{field("客户名称：", order.cusName)};
    if (!order.contact.isEmpty() || !order.phone.isEmpty())
        doc.info << QStringList{field("联  系  人：", order.contact), field("电话：", order.phone)};
    if (!order.address.isEmpty())
        doc.info << QStringList{field("地　　址：", order.address)};
    doc.info << QStringList{field("订单来源：", order.orderType), field("支付方式：", order.payType),
                            field("订单状态：", order.orderState)};
    const QString salesperson = order.deptName.isEmpty() ? order.userName
                                                         : QStringLiteral("%1（%2）").arg(order.userName, order.deptName);
    doc.info << QStringList{field("业  务  员：", salesperson), field("打印日期：", printed)};

    doc.columns = {{QStringLiteral("序号"), true, 0.55},     {QStringLiteral("产品名称"), false, 2.4},
                   {QStringLiteral("产品型号"), false, 1.4}, {QStringLiteral("产品颜色"), false, 1.0},
                   {QStringLiteral("数量"), true, 0.9},      {QStringLiteral("单位"), false, 0.7},
                   {QStringLiteral("单价"), true, 1.25},     {QStringLiteral("金额"), true, 1.45}};
    QStringList remarks;
    for (int i = 0; i < order.lines.size(); ++i) {
        const TOrderPrintLine& line = order.lines[i];
        doc.rows << QStringList{QString::number(i + 1), line.product,    line.model,
                                line.colour,            ui::NumberText(line.qty), line.units,
                                MoneyText(line.price),  MoneyText(line.amount)};
        if (!line.memo.isEmpty())
            remarks << QStringLiteral("%1. %2：%3").arg(i + 1).arg(line.product, line.memo);
    }
    doc.totalRow = QStringList{QStringLiteral("合计"), QString(), QString(), QString(), QString(), QString(), QString(),
                               MoneyText(order.total)};

    const std::optional<QString> words = AmountInWords(order.total);
    doc.notes << QStringLiteral("合计金额（大写）：%1　　（小写）：%2")
                     .arg(words.value_or(QStringLiteral("—")), Yuan(order.total));
    doc.notes << QStringLiteral("已付金额：%1　　未付金额：%2").arg(Yuan(order.paid), Yuan(order.total - order.paid));
    doc.notes << QStringLiteral("备注：%1").arg(remarks.join(QStringLiteral("；")));
    doc.notes << QString();
    doc.notes << QStringLiteral("客户确认（签字/盖章）：________________________　　日期：____________");
    return doc;
}

QString Letterhead() { return ui::VendorLine().trimmed(); }

void PrintOrder(QWidget* parent, int id)
{
    const TOrderPrintData order = LoadOrderPrint(id);
    ShowPrintPreview(parent, OrderConfirmation(order, Letterhead(), Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
}
}
