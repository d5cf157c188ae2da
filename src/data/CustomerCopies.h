#pragma once
// Rows that keep a copy of a customer's name (contacts, visits, orders, payments) and a payment's
// order held while the payment is decided. Both reach rows of other users: on the server through
// the owner's functions, on the file with plain statements.
#include <QString>
#include <QtGlobal>

#include <optional>

// Inside the transaction that renamed the customer: every copy of its name takes the new one.
// Raises DbError.
void CopyCustomerName(qlonglong customerId);

// Inside a transaction: holds the order with this number against other writers until the commit
// (the file's transaction holds the write lock already; the server locks the row) and gives its
// total and what was paid so far; nothing when there is no such order. Raises DbError.
struct TOrderMoney {
    double total = 0;
    double paid = 0;
};
std::optional<TOrderMoney> HoldOrder(const QString& orderId);
