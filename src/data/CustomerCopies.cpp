/*
 * Picks its statements by back end: on the server a single call to a database function, on the
 * file plain statements run from here.
 */
#include "data/CustomerCopies.h"

#include "data/SqlDialect.h"
#include "data/dmUnit.h"

#include <QSqlQuery>

void CopyCustomerName(qlonglong customerId)
{
    if (SqlDialect::IsServer()) {
        dm().Run(QStringLiteral("select crm_copy_customer_name(?)"), {customerId});
        return;
    }
    // The 'is not' comparison also catches a NULL copy, and it skips rows that already hold the
    // current name.
    for (const char* table : {"hb_CustomerPerson", "hb_VisitInfo", "hb_OrderInfo", "hb_Due"})
        dm().Run(QStringLiteral("update %1 set CusName=(select Customer from hb_CustomerInfo where ID=?) where CusID=? "
                                "and CusName is not (select Customer from hb_CustomerInfo where ID=?)")
                     .arg(QLatin1String(table)),
                 {customerId, customerId, customerId});
}

std::optional<TOrderMoney> HoldOrder(const QString& orderId)
{
    // Both queries give the total first and the paid amount second, which are read by position
    // below.
    QSqlQuery q = dm().Run(SqlDialect::IsServer() ? QStringLiteral("select total,paid from crm_hold_order(?)")
                                                  : QStringLiteral("select htMoney,yfMoney from hb_OrderInfo where OrderID=?"),
                           {orderId});
    if (!q.next())
        return std::nullopt;
    return TOrderMoney{q.value(0).toDouble(), q.value(1).toDouble()};
}
