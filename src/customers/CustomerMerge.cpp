#include "customers/CustomerMerge.h"

#include "data/AuditTrail.h"
#include "data/DbError.h"
#include "data/SqlDialect.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "customers/CustomerKeys.h"
#include "files/Texts.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {
const QString CustomerTable = QStringLiteral("hb_CustomerInfo");

// The rows that refer to a customer by its key, with the copy of its full name beside the key.
struct TReferringTable {
    const char* table;
    const char* keyColumn;
    int TMergeCounts::*count;
};
const TReferringTable ReferringTables[] = {
    {"hb_CustomerPerson", "CusID", &TMergeCounts::contacts},
    {"hb_VisitInfo", "CusID", &TMergeCounts::visits},
    {"hb_OrderInfo", "CusId", &TMergeCounts::orders},
    {"hb_Due", "CusID", &TMergeCounts::payments},
};

// Columns a merge never fills from the duplicate: the key, what identifies the kept customer, its
// owner and record date, and the latest visit, which goes by date (see latestVisit).
const QSet<QString>& KeptColumns()
{
    static const QSet<QString> columns{QStringLiteral("id"),       QStringLiteral("cuscode"),  QStringLiteral("customer"),
                                       QStringLiteral("userid"),   QStringLiteral("username"), QStringLiteral("deptid"),
                                       QStringLiteral("deptname"), QStringLiteral("date1"),    QStringLiteral("visstate"),
                                       QStringLiteral("lastvisdate")};
    return columns;
}

QVariant field(const QSqlRecord& row, const char* name)
{
    // The server reports column names folded to lower case.
    const int i = row.indexOf(QString::fromLatin1(name));
    return i >= 0 ? row.value(i) : row.value(QString::fromLatin1(name).toLower());
}

bool isEmpty(const QVariant& value) { return value.isNull() || ui::StoredText(value).trimmed().isEmpty(); }

bool sameRow(const QSqlRecord& a, const QSqlRecord& b)
{
    if (a.count() != b.count())
        return false;
    for (int i = 0; i < a.count(); ++i)
        if (a.value(i).isNull() != b.value(i).isNull() || ui::StoredText(a.value(i)) != ui::StoredText(b.value(i)))
            return false;
    return true;
}

QString detailOf(qlonglong id) { return QStringLiteral("hb_CustomerInfo ID=%1").arg(id); }

// A customer the user does not find that is still stored: on the server, one handed to someone
// beyond his scope (the file's user sees every row).
bool storedBeyondScope(qlonglong id)
{
    if (!SqlDialect::IsServer())
        return false;
    try {
        return CountEveryRow(QStringLiteral("hb_CustomerInfo"), QStringLiteral("ID"), id) > 0;
    } catch (const DbError&) {
        return false;
    }
}

// The customer's row as it is now, or the reason it cannot be merged: deleted, or handed to
// someone beyond the user's scope.
QSqlRecord loadCustomer(qlonglong id, const QString& gone, const QString& handedOver)
{
    try {
        return dm().LoadRow(QStringLiteral("hb_CustomerInfo"), id);
    } catch (const DbError& e) {
        if (e.kind() != DbError::Kind::Gone)
            throw;
        if (storedBeyondScope(id))
            throw DbError(DbError::Kind::Changed, handedOver, detailOf(id));
        throw DbError(DbError::Kind::Gone, gone, detailOf(id));
    }
}

bool sameOwner(const QSqlRecord& a, const QSqlRecord& b)
{
    return ui::StoredText(a.value(QStringLiteral("UserID"))) == ui::StoredText(b.value(QStringLiteral("UserID")));
}

// How many queued customers' keys are made in one transaction (a cancelled catch-up keeps the
// batches before).
const int KeyBatch = 2000;
// Rows of one statement that stores keys (four values each).
const int KeyRowsPerInsert = 500;

// The keys of one batch of queued customers made and stored, in one transaction; the number of
// customers done, 0 when the queue (as far as the user sees it) is empty.
qlonglong storeQueuedKeys()
{
    // Most looks find nothing queued: no write transaction (the file's write lock) for them.
    if (!dm().Run(QStringLiteral("select Seq from hb_CustomerKeyQueue") + SqlDialect::Limit(1)).next())
        return 0;
    TTransaction transaction;
    QSqlQuery q = dm().Run(QStringLiteral("select q.Seq, q.CusID, c.ID, c.Customer, c.CusPhone, c.CusMovePhone, c.CusMail, "
                                          "c.UserID, c.DeptID "
                                          "from hb_CustomerKeyQueue q left join hb_CustomerInfo c on c.ID=q.CusID order by q.Seq") +
                           SqlDialect::Limit(KeyBatch));
    QList<qlonglong> seqs, customers;
    QSet<qlonglong> seen;
    struct TKey {
        qint64 hash;
        qlonglong customer;
        QVariant owner, dept;
    };
    std::vector<TKey> keys;
    while (q.next()) {
        seqs << q.value(0).toLongLong();
        const qlonglong id = q.value(1).toLongLong();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        customers << id;
        if (q.value(2).isNull())
            continue;   // deleted since it was queued: its keys go
        for (const qint64 h : CustomerKeyHashes(q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                                                q.value(6).toString()))
            keys.push_back({h, id, q.value(7), q.value(8)});
    }
    if (seqs.isEmpty())
        return 0;
    dm().Change(QStringLiteral("delete from hb_CustomerKey where ") + SqlDialect::InKeys(QStringLiteral("CusID")),
                {SqlDialect::KeyList(customers)});
    // In hash order, so that two users storing the same keys at once on the server take their
    // counts in one order; a key another user stored meanwhile is kept as it is.
    std::sort(keys.begin(), keys.end(),
              [](const TKey& a, const TKey& b) { return std::tie(a.hash, a.customer) < std::tie(b.hash, b.customer); });
    for (size_t from = 0; from < keys.size(); from += KeyRowsPerInsert) {
        const size_t rows = std::min(keys.size() - from, size_t(KeyRowsPerInsert));
        QVariantList values;
        for (size_t i = from; i < from + rows; ++i)
            values << keys[i].customer << keys[i].hash << keys[i].owner << keys[i].dept;
        dm().Change(QStringLiteral("insert into hb_CustomerKey (CusID, KeyHash, UserID, DeptID) values ") +
                        QStringList(qsizetype(rows), QStringLiteral("(?,?,?,?)")).join(QLatin1Char(',')) +
                        QStringLiteral(" on conflict do nothing"),
                    values);
    }
    dm().Change(QStringLiteral("delete from hb_CustomerKeyQueue where ") + SqlDialect::InKeys(QStringLiteral("Seq")),
                {SqlDialect::KeyList(seqs)});
    transaction.commit();
    return customers.size();
}

// The user's own customers that share a key with another customer of the scope, from the keys
// stored.
QList<qlonglong> storedDuplicates(const TCurrentUser& user)
{
    const TSqlCondition statement = DuplicatesStatement(user);
    QSqlQuery q = dm().Run(statement.sql, statement.params);
    QList<qlonglong> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    std::sort(ids.begin(), ids.end());
    return ids;
}
}

QString TMergeCounts::Text() const
{
    return QStringLiteral("合并完成！\n已转入联系人 %1 个、拜访记录 %2 条、订单 %3 个、回款 %4 条，补充空白资料 %5 项。")
        .arg(contacts)
        .arg(visits)
        .arg(orders)
        .arg(payments)
        .arg(filled);
}

TCustomerMerge::TCustomerMerge(const TCurrentUser& user, qlonglong keptId, qlonglong duplicateId)
    : user(user), keptId(keptId), duplicateId(duplicateId)
{
}

QString TCustomerMerge::KeptName() const { return field(kept, "Customer").toString(); }
QString TCustomerMerge::DuplicateName() const { return field(duplicate, "Customer").toString(); }

QString TCustomerMerge::RefusalOf(const QSqlRecord& keptRow, const QSqlRecord& duplicateRow) const
{
    if (keptId == duplicateId)
        return QStringLiteral("不能将客户与其自身合并！");
    const TSqlCondition scope = DataScopeCondition(user);
    if (scope.isEmpty())
        return {};
    const char* column = scope.sql.startsWith(QLatin1String("DeptID")) ? "DeptID" : "UserID";
    const QString own = scope.params.value(0).toString();
    for (const QSqlRecord* row : {&keptRow, &duplicateRow})
        if (field(*row, column).toString() != own)
            return QStringLiteral("客户“%1”不在您的数据范围内，不能合并！").arg(field(*row, "Customer").toString());
    return {};
}

QString TCustomerMerge::Refusal()
{
    if (keptId == duplicateId)
        return RefusalOf(kept, duplicate);
    // On the server a customer beyond the user's scope is not read at all: it is refused as such.
    for (auto [id, row, which] : {std::tuple{keptId, &kept, "当前客户"}, std::tuple{duplicateId, &duplicate, "所选客户"}}) {
        try {
            *row = dm().LoadRow(CustomerTable, id);
        } catch (const DbError& e) {
            if (e.kind() == DbError::Kind::Gone && storedBeyondScope(id))
                return QStringLiteral("%1不在您的数据范围内，不能合并！").arg(QString::fromUtf8(which));
            throw;
        }
    }
    return RefusalOf(kept, duplicate);
}

TMergeCounts TCustomerMerge::Run()
{
    if (keptId == duplicateId)
        throw DbError(RefusalOf(kept, duplicate));
    TMergeCounts counts;
    TTransaction transaction;
    // The merge's rows in the operations log are one operation, which 撤销合并 undoes.
    AuditTrail::TOperation operation;
    // Both rows held against other users' edits and deletes until the commit, the lower key first
    // so that two merges of the same pair wait for each other instead of locking each other out.
    // A customer the user no longer finds was deleted, or (on the server) handed to someone beyond
    // his scope; one that changed owner within his scope was handed over as well.
    const QString keptGone = QStringLiteral("当前客户已被其他用户删除，无法合并！");
    const QString duplicateGone = QStringLiteral("所选客户已被其他用户删除，无法合并！");
    const QString keptHandedOver = QStringLiteral("当前客户已移交给他人，无法合并！");
    const QString duplicateHandedOver = QStringLiteral("所选客户已移交给他人，无法合并！");
    const auto hold = [](qlonglong id, const QString& gone, const QString& handedOver) {
        try {
            dm().HoldRows(CustomerTable, QStringLiteral("ID"), id, gone, true);
        } catch (const DbError& e) {
            if (e.kind() == DbError::Kind::Gone && storedBeyondScope(id))
                throw DbError(DbError::Kind::Changed, handedOver, detailOf(id));
            throw;
        }
    };
    if (keptId < duplicateId) {
        hold(keptId, keptGone, keptHandedOver);
        hold(duplicateId, duplicateGone, duplicateHandedOver);
    } else {
        hold(duplicateId, duplicateGone, duplicateHandedOver);
        hold(keptId, keptGone, keptHandedOver);
    }
    const QSqlRecord keptNow = loadCustomer(keptId, keptGone, keptHandedOver);
    const QSqlRecord duplicateNow = loadCustomer(duplicateId, duplicateGone, duplicateHandedOver);
    if (!kept.isEmpty() && !sameOwner(kept, keptNow))
        throw DbError(DbError::Kind::Changed, keptHandedOver, detailOf(keptId));
    if (!duplicate.isEmpty() && !sameOwner(duplicate, duplicateNow))
        throw DbError(DbError::Kind::Changed, duplicateHandedOver, detailOf(duplicateId));
    if (!kept.isEmpty() && !sameRow(kept, keptNow))
        throw DbError(DbError::Kind::Changed, QStringLiteral("当前客户已被其他用户修改，请重新合并！"), detailOf(keptId));
    if (!duplicate.isEmpty() && !sameRow(duplicate, duplicateNow))
        throw DbError(DbError::Kind::Changed, QStringLiteral("所选客户已被其他用户修改，请重新合并！"), detailOf(duplicateId));
    const QString refusal = RefusalOf(keptNow, duplicateNow);
    if (!refusal.isEmpty())
        throw DbError(refusal);

    // The kept customer's empty fields take the duplicate's values.
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < keptNow.count(); ++i) {
        const QString column = keptNow.fieldName(i);
        if (KeptColumns().contains(column.toLower()))
            continue;
        const QVariant value = duplicateNow.value(column);
        if (isEmpty(keptNow.value(i)) && !isEmpty(value)) {
            columns << column;
            values << SqlDialect::Bindable(value);
        }
    }
    counts.filled = int(columns.size());
    // The latest visit is the later of the two customers' (the visits of both now belong to it).
    const QString keptVisit = ui::StoredText(field(keptNow, "LastVisDate"));
    const QString duplicateVisit = ui::StoredText(field(duplicateNow, "LastVisDate"));
    if (duplicateVisit > keptVisit) {
        columns << QStringLiteral("LastVisDate") << QStringLiteral("VisState");
        values << SqlDialect::Bindable(field(duplicateNow, "LastVisDate")) << field(duplicateNow, "VisState");
    } else if (duplicateVisit == keptVisit && isEmpty(field(keptNow, "VisState")) && !isEmpty(field(duplicateNow, "VisState"))) {
        columns << QStringLiteral("VisState");
        values << field(duplicateNow, "VisState");
        ++counts.filled;
    }
    if (!columns.isEmpty())
        dm().UpdateRow(CustomerTable, columns, values, keptId);

    const QString name = field(keptNow, "Customer").toString();
    for (const TReferringTable& t : ReferringTables)
        counts.*t.count = dm().Change(QStringLiteral("update %1 set %2=?, CusName=? where %2=?")
                                          .arg(QLatin1String(t.table), QLatin1String(t.keyColumn)),
                                      {keptId, name, duplicateId});
    // The duplicate's documents, its orders' and visits' among them (which those rows' triggers
    // have moved already).
    dm().Change(QStringLiteral("update hb_Attachment set CusID=? where CusID=?"), {keptId, duplicateId});
    // On the server the moves reach only the rows of the user's scope: a duplicate that other
    // users' rows still name is not deleted from under them.
    for (const TReferringTable& t : ReferringTables) {
        QSqlQuery left = dm().Run(SqlDialect::CountCustomerRows(QLatin1String(t.table), QLatin1String(t.keyColumn)), {duplicateId});
        if (left.next() && left.value(0).toLongLong() > 0)
            throw DbError(QStringLiteral("所选客户还有不在您数据范围内的记录（联系人、拜访、订单或回款），无法合并，请由能看到全部记录的用户合并！"));
    }
    // A merge changes the kept customer, even when it moved and filled nothing: an undo of the
    // import that added or updated it keeps it (else it would delete what was merged into it).
    dm().Run(QStringLiteral("update hb_ImportRow set Action=? where RowID=? and TableName=? and Action<>?"),
             {QStringLiteral("changed"), keptId, CustomerTable, QStringLiteral("changed")});
    dm().DeleteRow(CustomerTable, duplicateId);
    transaction.commit();
    kept = QSqlRecord();
    duplicate = QSqlRecord();
    return counts;
}

QList<qlonglong> ComparedDuplicates(const TCurrentUser& user)
{
    const qlonglong me = user.UserID.toLongLong();
    const TSqlCondition scope = DataScopeCondition(user);
    const QString where = scope.isEmpty() ? QString() : QStringLiteral(" where ") + scope.sql;
    QSqlQuery q(dm().SysConn());
    q.setForwardOnly(true);
    Tdm::Exec(q, QStringLiteral("select ID,UserID,Customer,CusPhone,CusMovePhone,CusMail from hb_CustomerInfo") + where,
              scope.params);
    // Every key of the scope's customers, and the own customers' keys to look up afterwards.
    std::vector<qint64> all;
    std::vector<std::pair<qlonglong, qint64>> own;
    while (q.next()) {
        const std::vector<qint64> hashes =
            CustomerKeyHashes(q.value(2).toString(), q.value(3).toString(), q.value(4).toString(), q.value(5).toString());
        all.insert(all.end(), hashes.begin(), hashes.end());
        if (q.value(1).toLongLong() == me)
            for (const qint64 h : hashes)
                own.emplace_back(q.value(0).toLongLong(), h);
    }
    // A key held by two customers of the scope appears twice among all keys (a customer's own keys
    // are distinct).
    std::sort(all.begin(), all.end());
    QList<qlonglong> ids;
    for (const auto& [id, h] : own) {
        const auto first = std::lower_bound(all.begin(), all.end(), h);
        if (first + 1 < all.end() && first[1] == h && (ids.isEmpty() || ids.last() != id))
            ids << id;
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

TSqlCondition DuplicatesStatement(const TCurrentUser& user)
{
    // From the keys held more than once to the user's own customers holding them, all in the key
    // index (the file's planner, which knows no counts, would rather walk the user's keys; a cross
    // join keeps its order there, the server plans it as any join). A key held more than once is
    // shared with another customer; within a narrower scope that other customer must be in it.
    const TSqlCondition scope = DataScopeAnd(user, QStringLiteral("o."));
    QString sql = QStringLiteral("select distinct k.CusID from hb_CustomerKeyCount n cross join hb_CustomerKey k "
                                 "where n.Tally>1 and k.KeyHash=n.KeyHash and k.UserID=?");
    QVariantList params{user.UserID.toLongLong()};
    if (!scope.isEmpty()) {
        sql += QStringLiteral(" and exists (select 1 from hb_CustomerKey o where o.KeyHash=k.KeyHash and o.CusID<>k.CusID") +
               scope.sql + QLatin1Char(')');
        params += scope.params;
    }
    return {sql, params};
}

qlonglong QueuedCustomerKeys()
{
    QSqlQuery q = dm().Run(QStringLiteral("select count(*) from hb_CustomerKeyQueue"));
    return q.next() ? q.value(0).toLongLong() : 0;
}

bool CatchUpCustomerKeys(const std::function<bool(qlonglong done)>& progress)
{
    qlonglong done = 0;
    while (const qlonglong batch = storeQueuedKeys()) {
        done += batch;
        if (progress && !progress(done))
            return false;
    }
    return true;
}

QList<qlonglong> PossibleDuplicates(const TCurrentUser& user)
{
    // A user who owns no customer (the administrator, as a rule) has nothing to look for.
    if (!dm().Run(QStringLiteral("select ID from hb_CustomerInfo where UserID=?") + SqlDialect::Limit(1), {user.UserID.toLongLong()})
             .next())
        return {};
    CatchUpCustomerKeys({});
    return storedDuplicates(user);
}
