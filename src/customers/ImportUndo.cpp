// 撤销导入: the current user's last import of a target taken back from its record.
#include "customers/CustomerImport.h"

#include "data/Clock.h"
#include "data/CurrentUser.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "files/Texts.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

namespace {
QString importTable(TImportTarget target)
{
    return target == TImportTarget::Customers ? QStringLiteral("hb_CustomerInfo") : QStringLiteral("hb_CustomerPerson");
}
}

QString TUndoSummary::Text() const
{
    QString text = QStringLiteral("已撤销最近一次导入：删除%1条，恢复%2条").arg(deleted).arg(restored);
    if (kept > 0)
        text += QStringLiteral("；%1条在导入后已被修改或使用，予以保留").arg(kept);
    return text + QStringLiteral("。");
}

namespace {
struct TRecordedRow {
    QString table;
    qlonglong id = 0;
    bool added = true;
    QJsonObject oldValues;
    QJsonObject newValues;
};

// The row still holds what the import wrote into it (an empty text and no value count as one).
// False when it is gone.
bool unchanged(const TRecordedRow& row)
{
    const QStringList columns = row.newValues.keys();
    QSqlQuery q = dm().Run(QStringLiteral("select %1 from %2 where ID=?").arg(columns.join(u','), row.table), {row.id});
    if (!q.next())
        return false;
    for (int i = 0; i < columns.size(); ++i)
        if (ui::StoredText(q.value(i)) != row.newValues.value(columns[i]).toString())
            return false;
    return true;
}

int countOf(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = dm().Run(sql, params);
    return q.next() ? q.value(0).toInt() : 0;
}
}

TUndoSummary UndoLastImport(TImportTarget target)
{
    TUndoSummary summary;
    TTransaction transaction;
    QSqlQuery last = dm().Run(QStringLiteral("select ID from hb_ImportLog where Target=? and UserID=? and UndoneTime is null "
                                             "order by ID desc%1")
                                  .arg(SqlDialect::Limit(1)),
                              {importTable(target), CurrentUser.UserID.toLongLong()});
    if (!last.next())
        return summary;
    summary.found = true;
    const qlonglong importId = last.value(0).toLongLong();
    QList<TRecordedRow> rows;
    QSqlQuery q = dm().Run(QStringLiteral("select TableName, RowID, Action, OldValues, NewValues from hb_ImportRow "
                                          "where ImportID=? order by Seq desc"),
                           {importId});
    // Last written first: a row the file updated twice gets back what it held before the first.
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toString() == u"add",
                     QJsonDocument::fromJson(q.value(3).toString().toUtf8()).object(),
                     QJsonDocument::fromJson(q.value(4).toString().toUtf8()).object()});
    // The first contacts a customer import made, by their customer.
    QHash<qlonglong, QList<TRecordedRow>> firstContacts;
    if (target == TImportTarget::Customers)
        for (const TRecordedRow& row : rows)
            if (row.added && row.table == u"hb_CustomerPerson")
                firstContacts[row.newValues.value(QStringLiteral("CusID")).toString().toLongLong()].append(row);
    for (const TRecordedRow& row : rows) {
        if (row.added && row.table == u"hb_CustomerInfo") {
            const QList<TRecordedRow> contacts = firstContacts.value(row.id);
            bool keep = !unchanged(row);
            for (const TRecordedRow& contact : contacts)
                keep = keep || !unchanged(contact);
            // Used since: a visit, an order or a contact other than its first.
            keep = keep || countOf(QStringLiteral("select count(*) from hb_VisitInfo where CusID=?"), {row.id}) > 0 ||
                   countOf(QStringLiteral("select count(*) from hb_OrderInfo where CusId=?"), {row.id}) > 0 ||
                   countOf(QStringLiteral("select count(*) from hb_CustomerPerson where CusID=?"), {row.id}) > contacts.size();
            if (keep) {
                ++summary.kept;
                continue;
            }
            for (const TRecordedRow& contact : contacts)
                dm().DeleteRow(contact.table, contact.id);
            dm().DeleteRow(row.table, row.id);
            ++summary.deleted;
        } else if (row.added && target == TImportTarget::Contacts) {
            if (!unchanged(row)) {
                ++summary.kept;
                continue;
            }
            dm().DeleteRow(row.table, row.id);
            ++summary.deleted;
        } else if (!row.added) {
            if (!unchanged(row)) {
                ++summary.kept;
                continue;
            }
            QStringList sets;
            QVariantList values;
            for (auto it = row.oldValues.constBegin(); it != row.oldValues.constEnd(); ++it) {
                sets << it.key() + QStringLiteral("=?");
                values << (it.value().isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(it.value().toString()));
            }
            values << row.id;
            dm().Run(QStringLiteral("update %1 set %2 where ID=?").arg(row.table, sets.join(u',')), values);
            ++summary.restored;
        }
    }
    dm().Run(QStringLiteral("update hb_ImportLog set UndoneTime=? where ID=?"), {ui::DateTimeText(Clock::now()), importId});
    transaction.commit();
    return summary;
}
