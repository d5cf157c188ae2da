// 撤销导入: an import taken back from its record, a batch of recorded rows at a time.
#include "customers/CustomerImport.h"

#include "data/Clock.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "files/Texts.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <limits>

namespace {
QString importTable(TImportTarget target)
{
    return target == TImportTarget::Customers ? QStringLiteral("hb_CustomerInfo") : QStringLiteral("hb_CustomerPerson");
}

// The column that names a row of the table in the undo's result.
QString nameColumn(const QString& table)
{
    return table == u"hb_CustomerInfo" ? QStringLiteral("Customer") : QStringLiteral("PersonName");
}

constexpr int NamesShown = 5;
}

QString TImportRecord::Text() const
{
    QString text = QStringLiteral("“%1”（%2导入，新增%3条").arg(fileName, time).arg(added);
    if (updated > 0)
        text += QStringLiteral("，更新%1条").arg(updated);
    return text + QStringLiteral("）");
}

QString TUndoSummary::Text() const
{
    QString text = QStringLiteral("已撤销导入%1：删除%2条，恢复%3条").arg(import.Text()).arg(deleted).arg(restored);
    if (kept > 0) {
        text += QStringLiteral("；%1条在导入后已被修改或使用，予以保留").arg(kept);
        if (!keptNames.isEmpty())
            text += QStringLiteral("：%1%2").arg(keptNames.join(u'、'), kept > keptNames.size() ? QStringLiteral("等") : QString());
    }
    return text + QStringLiteral("。");
}

TImportRecord LastImport(TImportTarget target)
{
    TImportRecord record;
    QSqlQuery q = dm().Run(QStringLiteral("select ID, FileName, ImportTime, Added, Updated from hb_ImportLog "
                                          "where Target=? and UserID=? and UndoneTime is null order by ID desc%1")
                               .arg(SqlDialect::Limit(1)),
                           {importTable(target), CurrentUser.UserID.toLongLong()});
    if (q.next())
        record = {q.value(0).toLongLong(), q.value(1).toString(), ui::StoredText(q.value(2)), q.value(3).toInt(), q.value(4).toInt()};
    return record;
}

namespace {
struct TRecordedRow {
    qlonglong seq = 0;
    QString table;
    qlonglong id = 0;
    QString action;   // add, update, or changed (a merge into the row since)
    QJsonObject oldValues;
    QJsonObject newValues;

    bool Added() const { return action == u"add"; }
};

// A row as it is stored now: its columns' texts (no value reads as the empty text, as the record
// writes it).
using TStoredRow = QHash<QString, QString>;

// One batch of the undo: its recorded rows, last written first, and the stored rows they name,
// held until the commit.
class TUndoBatch {
public:
    TUndoBatch(TImportTarget target, QList<TRecordedRow> rows) : target(target), rows(std::move(rows)) {}

    void Run(TUndoSummary& summary)
    {
        ReadStored();
        if (target == TImportTarget::Customers)
            ReadUse();
        // The first contacts a customer import made, by their customer.
        QHash<qlonglong, QList<const TRecordedRow*>> firstContacts;
        if (target == TImportTarget::Customers)
            for (const TRecordedRow& row : rows)
                if (row.Added() && row.table == u"hb_CustomerPerson")
                    firstContacts[row.newValues.value(QStringLiteral("CusID")).toString().toLongLong()].append(&row);
        for (const TRecordedRow& row : rows) {
            if (row.action == u"changed") {
                Keep(summary, row);
            } else if (row.Added() && row.table == u"hb_CustomerInfo") {
                const QList<const TRecordedRow*> contacts = firstContacts.value(row.id);
                bool keep = !Unchanged(row);
                for (const TRecordedRow* contact : contacts)
                    keep = keep || !Unchanged(*contact);
                // Used since, by anyone: a visit, an order, a payment or a contact other than its first.
                const TUse use = uses.value(row.id);
                keep = keep || use.visits > 0 || use.orders > 0 || use.payments > 0 || use.contacts > contacts.size();
                if (keep) {
                    Keep(summary, row);
                    continue;
                }
                for (const TRecordedRow* contact : contacts)
                    Delete(*contact);
                Delete(row);
                ++summary.deleted;
            } else if (row.Added() && target == TImportTarget::Contacts) {
                if (!Unchanged(row)) {
                    Keep(summary, row);
                    continue;
                }
                Delete(row);
                ++summary.deleted;
            } else if (row.action == u"update") {
                if (!Unchanged(row)) {
                    Keep(summary, row);
                    continue;
                }
                Restore(row);
                ++summary.restored;
            }
        }
        // Contacts before their customers.
        for (const QString& table : {QStringLiteral("hb_CustomerPerson"), QStringLiteral("hb_CustomerInfo")}) {
            const QList<qlonglong> keys = deleted.value(table);
            if (keys.isEmpty())
                continue;
            const int gone = dm().Change(QStringLiteral("delete from %1 where %2").arg(table, SqlDialect::InKeys(QStringLiteral("ID"))),
                                         {SqlDialect::KeyList(keys)});
            if (gone != keys.size())
                throw DbError(DbError::Kind::Changed, QStringLiteral("导入的记录已被其他用户修改，请重新撤销！"),
                              QStringLiteral("%1: %2 of %3 rows deleted").arg(table).arg(gone).arg(keys.size()));
        }
    }

private:
    struct TUse {
        qlonglong visits = 0, orders = 0, payments = 0, contacts = 0;
    };

    // The stored rows of the batch in one statement per table, held against other users' changes
    // until the commit.
    void ReadStored()
    {
        QHash<QString, QSet<QString>> columns;
        QHash<QString, QList<qlonglong>> keys;
        for (const TRecordedRow& row : rows) {
            QSet<QString>& list = columns[row.table];
            for (auto it = row.newValues.constBegin(); it != row.newValues.constEnd(); ++it)
                list.insert(it.key());
            list.insert(nameColumn(row.table));
            keys[row.table].append(row.id);
        }
        for (auto it = columns.constBegin(); it != columns.constEnd(); ++it) {
            const QStringList names(it.value().constBegin(), it.value().constEnd());
            QSqlQuery q = dm().Run(QStringLiteral("select ID,%1 from %2 where %3%4")
                                       .arg(names.join(u','), it.key(), SqlDialect::InKeys(QStringLiteral("ID")), SqlDialect::ForShare(true)),
                                   {SqlDialect::KeyList(keys.value(it.key()))});
            QHash<qlonglong, TStoredRow>& table = stored[it.key()];
            while (q.next()) {
                TStoredRow& row = table[q.value(0).toLongLong()];
                for (int i = 0; i < names.size(); ++i)
                    row.insert(names[i], ui::StoredText(q.value(i + 1)));
            }
        }
    }

    // What refers to the batch's added customers, every user's rows counted.
    void ReadUse()
    {
        QList<qlonglong> customers;
        for (const TRecordedRow& row : rows)
            if (row.Added() && row.table == u"hb_CustomerInfo")
                customers << row.id;
        if (customers.isEmpty())
            return;
        QSqlQuery q = dm().Run(SqlDialect::CustomersInUse(), {SqlDialect::KeyList(customers)});
        while (q.next())
            uses.insert(q.value(0).toLongLong(),
                        {q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toLongLong(), q.value(4).toLongLong()});
    }

    // The row still holds what the import wrote into it; false when it is gone.
    bool Unchanged(const TRecordedRow& row) const
    {
        const auto table = stored.constFind(row.table);
        if (table == stored.constEnd())
            return false;
        const auto found = table->constFind(row.id);
        if (found == table->constEnd())
            return false;
        for (auto it = row.newValues.constBegin(); it != row.newValues.constEnd(); ++it)
            if (found->value(it.key()) != it.value().toString())
                return false;
        return true;
    }

    void Keep(TUndoSummary& summary, const TRecordedRow& row)
    {
        ++summary.kept;
        if (summary.keptNames.size() >= NamesShown)
            return;
        const QString name = stored.value(row.table).value(row.id).value(nameColumn(row.table));
        if (!name.isEmpty() && !summary.keptNames.contains(name))
            summary.keptNames << name;
    }

    void Delete(const TRecordedRow& row)
    {
        deleted[row.table].append(row.id);
        stored[row.table].remove(row.id);
    }

    // The values the update replaced, back; a later record of the same row (taken back before this
    // one) compares with them.
    void Restore(const TRecordedRow& row)
    {
        QStringList sets;
        QVariantList values;
        TStoredRow& now = stored[row.table][row.id];
        for (auto it = row.oldValues.constBegin(); it != row.oldValues.constEnd(); ++it) {
            sets << it.key() + QStringLiteral("=?");
            values << (it.value().isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(it.value().toString()));
            now.insert(it.key(), it.value().toString());
        }
        if (sets.isEmpty())
            return;
        values << row.id;
        dm().Run(QStringLiteral("update %1 set %2 where ID=?").arg(row.table, sets.join(u',')), values);
    }

    const TImportTarget target;
    const QList<TRecordedRow> rows;
    QHash<QString, QHash<qlonglong, TStoredRow>> stored;
    QHash<qlonglong, TUse> uses;
    QHash<QString, QList<qlonglong>> deleted;
};

// Up to limit recorded rows of the import before seq, last written first.
QList<TRecordedRow> readRecorded(qlonglong importId, qlonglong before, int limit)
{
    QList<TRecordedRow> rows;
    QSqlQuery q = dm().Run(QStringLiteral("select Seq, TableName, RowID, Action, OldValues, NewValues from hb_ImportRow "
                                          "where ImportID=? and Seq<? order by Seq desc%1")
                               .arg(SqlDialect::Limit(limit)),
                           {importId, before});
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toString(),
                     QJsonDocument::fromJson(q.value(4).toString().toUtf8()).object(),
                     QJsonDocument::fromJson(q.value(5).toString().toUtf8()).object()});
    return rows;
}
}

TUndoSummary UndoImport(const TImportRecord& import, const UndoProgress& progress)
{
    TUndoSummary summary;
    summary.import = import;
    if (import.id == 0)
        return summary;
    TTransaction transaction;
    // Held, so that a second undo of the same import (another window) waits and then finds it done.
    QSqlQuery held = dm().Run(QStringLiteral("select Target from hb_ImportLog where ID=? and UndoneTime is null%1").arg(SqlDialect::ForShare(true)),
                              {import.id});
    if (!held.next())
        return summary;
    const TImportTarget target = held.value(0).toString() == importTable(TImportTarget::Customers) ? TImportTarget::Customers
                                                                                                    : TImportTarget::Contacts;
    summary.found = true;
    QSqlQuery count = dm().Run(QStringLiteral("select count(*) from hb_ImportRow where ImportID=?"), {import.id});
    const qlonglong total = count.next() ? count.value(0).toLongLong() : 0;
    qlonglong before = std::numeric_limits<int>::max();   // Seq is a 32-bit integer on the server
    qlonglong done = 0;
    for (;;) {
        QList<TRecordedRow> rows = readRecorded(import.id, before, UndoBatch);
        if (rows.isEmpty())
            break;
        // A customer's first contact is recorded right after it: a batch that ends at a first
        // contact takes its customer along.
        if (target == TImportTarget::Customers && rows.last().Added() && rows.last().table == u"hb_CustomerPerson")
            rows += readRecorded(import.id, rows.last().seq, 1);
        before = rows.last().seq;
        done += rows.size();
        TUndoBatch(target, std::move(rows)).Run(summary);
        if (progress && !progress(done, total)) {
            TUndoSummary cancelled;
            cancelled.found = true;
            cancelled.cancelled = true;
            cancelled.import = import;
            return cancelled;   // rolled back as the transaction ends
        }
    }
    // Nothing heavy is left of a taken-back import: its record of rows goes, its line stays.
    dm().Run(QStringLiteral("delete from hb_ImportRow where ImportID=?"), {import.id});
    dm().Run(QStringLiteral("update hb_ImportLog set UndoneTime=? where ID=?"), {ui::DateTimeText(Clock::now()), import.id});
    transaction.commit();
    return summary;
}

TUndoSummary UndoLastImport(TImportTarget target, const UndoProgress& progress)
{
    return UndoImport(LastImport(target), progress);
}
