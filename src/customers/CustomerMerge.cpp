#include "customers/CustomerMerge.h"

#include "core/DbError.h"
#include "core/SqlDialect.h"
#include "core/SunUnit.h"
#include "core/dmUnit.h"
#include "customers/CustomerImport.h"
#include "ui/Texts.h"

#include <QHash>
#include <QSet>
#include <QSqlField>
#include <QSqlQuery>

#include <algorithm>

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

QString phoneKey(const QString& phone)
{
    QString digits;
    for (const QChar c : phone.normalized(QString::NormalizationForm_KC))
        if (c.isDigit())
            digits += c;
    return digits.size() >= 7 ? digits : QString();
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
    kept = dm().LoadRow(CustomerTable, keptId);
    duplicate = dm().LoadRow(CustomerTable, duplicateId);
    return RefusalOf(kept, duplicate);
}

TMergeCounts TCustomerMerge::Run()
{
    if (keptId == duplicateId)
        throw DbError(RefusalOf(kept, duplicate));
    TMergeCounts counts;
    TTransaction transaction;
    // Both rows held against other users' edits and deletes until the commit, the lower key first
    // so that two merges of the same pair wait for each other instead of locking each other out.
    const QString keptGone = QStringLiteral("当前客户已被其他用户删除，无法合并！");
    const QString duplicateGone = QStringLiteral("所选客户已被其他用户删除，无法合并！");
    if (keptId < duplicateId) {
        dm().HoldRows(CustomerTable, QStringLiteral("ID"), keptId, keptGone, true);
        dm().HoldRows(CustomerTable, QStringLiteral("ID"), duplicateId, duplicateGone, true);
    } else {
        dm().HoldRows(CustomerTable, QStringLiteral("ID"), duplicateId, duplicateGone, true);
        dm().HoldRows(CustomerTable, QStringLiteral("ID"), keptId, keptGone, true);
    }
    const QSqlRecord keptNow = dm().LoadRow(CustomerTable, keptId);
    const QSqlRecord duplicateNow = dm().LoadRow(CustomerTable, duplicateId);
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
    dm().DeleteRow(CustomerTable, duplicateId);
    transaction.commit();
    kept = QSqlRecord();
    duplicate = QSqlRecord();
    return counts;
}

QStringList DuplicateKeys(const QString& customer, const QString& phone, const QString& movePhone, const QString& mail)
{
    QStringList keys;
    const QString name = ImportKey(customer);
    if (!name.isEmpty())
        keys << QStringLiteral("n:") + name;
    for (const QString& number : {phone, movePhone}) {
        const QString digits = phoneKey(number);
        if (!digits.isEmpty() && !keys.contains(QStringLiteral("p:") + digits))
            keys << QStringLiteral("p:") + digits;
    }
    const QString address = ImportKey(mail);
    if (!address.isEmpty())
        keys << QStringLiteral("m:") + address;
    return keys;
}

QList<qlonglong> PossibleDuplicates(const TCurrentUser& user)
{
    const qlonglong me = user.UserID.toLongLong();
    // A user who owns no customer (the administrator, as a rule) has nothing to look for.
    if (!dm().Run(QStringLiteral("select ID from hb_CustomerInfo where UserID=?") + SqlDialect::Limit(1), {me}).next())
        return {};
    const TSqlCondition scope = DataScopeCondition(user);
    QSqlQuery q(dm().SysConn());
    q.setForwardOnly(true);
    Tdm::Exec(q,
              QStringLiteral("select ID,UserID,Customer,CusPhone,CusMovePhone,CusMail from hb_CustomerInfo") +
                  (scope.isEmpty() ? QString() : QStringLiteral(" where ") + scope.sql),
              scope.params);
    // How many customers of the scope hold each key; the own ones' keys kept to look them up.
    QHash<QString, int> holders;
    QList<std::pair<qlonglong, QStringList>> own;
    while (q.next()) {
        const QStringList keys =
            DuplicateKeys(q.value(2).toString(), q.value(3).toString(), q.value(4).toString(), q.value(5).toString());
        for (const QString& key : keys)
            ++holders[key];
        if (q.value(1).toLongLong() == me && !keys.isEmpty())
            own.append({q.value(0).toLongLong(), keys});
    }
    QList<qlonglong> ids;
    for (const auto& [id, keys] : own)
        if (std::any_of(keys.begin(), keys.end(), [&](const QString& key) { return holders.value(key) > 1; }))
            ids << id;
    std::sort(ids.begin(), ids.end());
    return ids;
}
