#pragma once
// The way back through the operations log: a deleted record brought back with its own values and
// key (and the rows deleted with it), and a merge of customers undone. Each runs in one
// transaction and changes nothing when it cannot be done whole; what stands in the way is said
// in one sentence.
#include <QString>
#include <QVariant>

namespace AuditRestore {

// Brings back the record whose deletion the log row logId records, and the rows deleted in the
// same operation (a merge's) or with it (an order's lines, a customer's contacts, visits, orders
// and payments deleted at the same moment by the same user). Returns the refusal (its code taken
// meanwhile, its customer gone, ...), empty when restored. Raises DbError when the database
// refuses.
QString RestoreDeleted(qlonglong logId);

// Undoes the operation opId (a merge of customers): the duplicate back with its key, every row the
// merge moved or filled back as it was. Refused, naming them, when any of those rows changed since.
QString UndoOperation(qlonglong opId);

// True when opId's rows are a merge of customers (a customer deleted and rows moved to another).
bool IsMerge(qlonglong opId);
}
