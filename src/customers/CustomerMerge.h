#pragma once
// Two records of one company made one: the duplicate's contacts, visits, orders and payments are
// given to the kept customer, the duplicate's values fill the kept customer's empty fields, and the
// duplicate is deleted, all in one transaction. And the search for customers that may be such
// duplicates (the customer list's filter 可能重复).
#include "data/CurrentUser.h"
#include "data/SunUnit.h"

#include <QList>
#include <QSqlRecord>
#include <QString>

#include <functional>

// What a merge moved and filled.
struct TMergeCounts {
    int contacts = 0;
    int visits = 0;
    int orders = 0;
    int payments = 0;
    int filled = 0;   // empty fields of the kept customer that took the duplicate's value
    // "合并完成！" with the counts, for the message box.
    QString Text() const;
};

// One merge of the customer duplicateId into keptId, for user. Refusal() reads both rows before
// the user is asked; Run() holds them, checks that nobody deleted or changed either of them since
// (a changed owner included), and merges.
class TCustomerMerge {
public:
    TCustomerMerge(const TCurrentUser& user, qlonglong keptId, qlonglong duplicateId);

    // Why these two cannot be merged by the user ("不能将客户与其自身合并！", a customer outside the
    // user's data scope), empty when they can. Reads both rows; raises DbError(Gone) when one of
    // them no longer exists.
    QString Refusal();
    // The merge, in one transaction. Raises DbError: Gone or Changed when another user deleted or
    // changed either customer after Refusal() read them, a refusal of Refusal() found on the rows
    // as they are now, or the database's own failure; nothing is changed then.
    TMergeCounts Run();

    // The customer's full name, as the kept and duplicate rows were read (empty before).
    QString KeptName() const;
    QString DuplicateName() const;

private:
    TCurrentUser user;
    qlonglong keptId;
    qlonglong duplicateId;
    QSqlRecord kept;        // the rows as Refusal() read them
    QSqlRecord duplicate;
    QString RefusalOf(const QSqlRecord& keptRow, const QSqlRecord& duplicateRow) const;
};

// The user's own customers (the customer list's rows) that share a key with another customer
// within the user's data scope, in key order: the full name as the import compares names
// (ImportKey), the digits of the telephone or mobile number (at least 7 of them; the two numbers
// are compared across) or the mail address trimmed and case folded (CustomerKeyHashes). Customers
// outside the scope are neither shown nor compared. The queued customers' keys are made first
// (CatchUpCustomerKeys, without progress).
QList<qlonglong> PossibleDuplicates(const TCurrentUser& user);

// The statement that finds them from the stored keys: only the keys that more than one customer
// holds are read.
TSqlCondition DuplicatesStatement(const TCurrentUser& user);
// The same found by reading every customer of the scope and comparing their keys in the program,
// without the stored keys: the measure the stored keys are checked against.
QList<qlonglong> ComparedDuplicates(const TCurrentUser& user);

// How many customers the user sees wait for their keys to be made (written since the last look,
// or all of them after a restore or a copy to the server).
qlonglong QueuedCustomerKeys();
// Makes the keys of the queued customers the user sees, a batch per transaction; progress, when
// given, gets the number done after each batch and stops the work by returning false (the batches
// done stay). Returns false when stopped so.
bool CatchUpCustomerKeys(const std::function<bool(qlonglong done)>& progress);
