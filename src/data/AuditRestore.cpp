/*
 * Brings rows back from the audit log hb_AuditLog. RestoreDeleted re-inserts a deleted row
 * together with the rows deleted with it, and UndoOperation reverses a whole logged operation of
 * deletes and changes. Log rows are read into TLogRow, whose before and after images come from the
 * OldValues and NewValues JSON. Refusal checks every row before anything is written, Insert writes
 * a before image back as a new row, and undone changes are written as updates of the before
 * values. Both entry points work inside one TTransaction and open an AuditTrail::TOperation before
 * their writes.
 */
#include "data/AuditRestore.h"

#include "data/AuditText.h"
#include "data/AuditTrail.h"
#include "data/DbError.h"
#include "data/PasswordHash.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>

namespace AuditRestore {

namespace {
const QString Deleted = QStringLiteral("删除");
const QString Changed = QStringLiteral("修改");

// A table that AuditText::TableOf returns empty marks a row that can neither be restored nor
// undone.
struct TLogRow {
    qlonglong id = 0;
    QString table;   // as AuditText spells it
    QString action;
    qlonglong rowId = 0;
    QString rowName;
    QVariant userId;
    QString logTime;
    QVariant opId;
    QJsonObject before;
    QJsonObject after;
};

// A date-time is formatted as text because DeletedWith binds this text to find the rows logged at
// the same moment.
QString TimeText(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return value.toString();
}

const QString LogColumns = QStringLiteral("ID, TableName, Action, RowID, RowName, UserID, LogTime, OpID, OldValues, NewValues");

TLogRow ReadRow(const QSqlQuery& q)
{
    TLogRow row;
    row.id = q.value(0).toLongLong();
    row.table = AuditText::TableOf(q.value(1).toString());
    row.action = q.value(2).toString();
    row.rowId = q.value(3).toLongLong();
    row.rowName = q.value(4).toString();
    row.userId = q.value(5);
    row.logTime = TimeText(q.value(6));
    row.opId = q.value(7);
    row.before = AuditText::Values(q.value(8).toString());
    row.after = AuditText::Values(q.value(9).toString());
    return row;
}

QList<TLogRow> ReadRows(const QString& condition, const QVariantList& params)
{
    QList<TLogRow> rows;
    // Ordering by ID keeps the rows in logging order, which UndoOperation relies on to undo
    // changes from the last one back.
    QSqlQuery q = dm().Run(QStringLiteral("select %1 from hb_AuditLog where %2 order by ID").arg(LogColumns, condition), params);
    while (q.next())
        rows << ReadRow(q);
    return rows;
}

// The row's key column as the table names it.
QString KeyOf(const QString& table) { return table == QStringLiteral("hb_Due") ? QStringLiteral("id") : QStringLiteral("ID"); }

// A value of the log as the column takes it.
QVariant Bindable(const QJsonValue& value, const QSqlField& field)
{
    // A missing or null value becomes a null typed like the column.
    if (value.isNull() || value.isUndefined())
        return QVariant(field.metaType());
    if (value.isDouble()) {
        const double d = value.toDouble();
        // A whole-number double becomes an integer unless the column is Double: 42.0 binds as 42,
        // while 2.5 stays a double.
        if (field.metaType().id() != QMetaType::Double && d == double(qlonglong(d)))
            return qlonglong(d);
        return d;
    }
    if (value.isBool())
        return value.toBool();
    QString text = value.toString();
    // Text of 19 or more characters with '-' at position 4 and 'T' at position 10 gets a space at
    // 10, turning an ISO date-time into the SQL form.
    if (text.size() >= 19 && text.at(10) == QLatin1Char('T') && text.at(4) == QLatin1Char('-'))
        text[10] = QLatin1Char(' ');
    return text;
}

// A stored value and a logged one hold the same.
bool Same(const QVariant& stored, const QJsonValue& logged)
{
    // When either side is null they match only if both are null, so a stored null and a logged ""
    // differ.
    if (stored.isNull() || logged.isNull() || logged.isUndefined())
        return stored.isNull() == (logged.isNull() || logged.isUndefined());
    QString text;
    switch (stored.metaType().id()) {
    case QMetaType::QDate:
        text = stored.toDate().toString(Qt::ISODate);
        break;
    case QMetaType::QTime:
        text = stored.toTime().toString(QStringLiteral("HH:mm:ss"));
        break;
    case QMetaType::QDateTime:
        text = stored.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        break;
    default:
        text = stored.toString();
    }
    // Logged numbers are compared numerically, so a stored "5" matches a logged 5.0.
    if (logged.isDouble()) {
        bool ok = false;
        const double d = text.toDouble(&ok);
        return ok && d == logged.toDouble();
    }
    QString other = logged.toString();
    if (other.size() >= 19 && other.at(10) == QLatin1Char('T') && other.at(4) == QLatin1Char('-'))
        other[10] = QLatin1Char(' ');
    return text == other;
}

QString Text(const QJsonObject& row, const char* column)
{
    // The column name is matched case-insensitively, and the display text 空 is read as no value.
    for (auto it = row.begin(); it != row.end(); ++it)
        if (it.key().compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
            return AuditText::ValueText(it.value()) == QStringLiteral("空") ? QString() : AuditText::ValueText(it.value());
    return {};
}

bool Exists(const QString& table, const QString& column, const QVariant& value)
{
    return GetSqlCount(QStringLiteral("select count(*) from %1 where %2=?").arg(table, column), {value}) > 0;
}

// The codes that must stay unique, per table.
struct TUnique {
    const char* table;
    const char* column;
    const char* what;
};
// Four tables each have one code column that a restored row must not duplicate.
const QList<TUnique> UniqueCodes{{"hb_CustomerInfo", "CusCode", "客户编号"},
                                 {"hb_OrderInfo", "OrderID", "订单编号"},
                                 {"hb_Due", "DueNum", "回款编号"},
                                 {"hb_SysUser", "LogName", "登录名称"}};

// Children deleted with a parent, and the columns that join them.
struct TChild {
    const char* parent;
    const char* child;
    const char* parentColumn;
    const char* childColumn;
};
// Each entry joins a child table to its parent, for example hb_OrderDetail to hb_OrderInfo by
// OrderID. Refusal uses the list to require a parent, and DeletedWith uses it to collect children.
const QList<TChild> Children{{"hb_CustomerInfo", "hb_CustomerPerson", "ID", "CusID"},
                             {"hb_CustomerInfo", "hb_VisitInfo", "ID", "CusID"},
                             {"hb_CustomerInfo", "hb_OrderInfo", "ID", "CusId"},
                             {"hb_CustomerInfo", "hb_Due", "ID", "CusID"},
                             {"hb_OrderInfo", "hb_OrderDetail", "OrderID", "OrderID"},
                             {"hb_SysCode", "hb_SysCodeChild", "CodeNum", "CodeNum"}};

QJsonValue Field(const QJsonObject& row, const QString& column)
{
    for (auto it = row.begin(); it != row.end(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.value();
    // Undefined, unlike a logged null, means the column is absent from the log, and Insert skips
    // such columns.
    return QJsonValue(QJsonValue::Undefined);
}

// Why row cannot come back, with restored the rows coming back with it; empty when it can.
QString Refusal(const TLogRow& row, const QList<TLogRow>& restored)
{
    // The checks run in this order: restorable table, row already back, unique codes, parent
    // present.
    if (row.table.isEmpty())
        return QStringLiteral("这条记录不能恢复。");
    if (Exists(row.table, KeyOf(row.table), row.rowId))
        return QStringLiteral("%1已经存在（已恢复过），无需恢复。").arg(AuditText::ObjectText(row.table, row.rowName));
    for (const TUnique& u : UniqueCodes) {
        if (row.table != QLatin1String(u.table))
            continue;
        const QString code = Text(row.before, u.column);
        if (!code.isEmpty() && Exists(row.table, QLatin1String(u.column), code))
            return QStringLiteral("%1“%2”已被其他记录使用，%3无法恢复。")
                .arg(QString::fromUtf8(u.what), code, AuditText::ObjectText(row.table, row.rowName));
    }
    // A parent missing from the database still counts if it is among the rows restored together.
    const auto comesBack = [&](const QString& table, const QString& column, const QJsonValue& value) {
        for (const TLogRow& r : restored)
            if (r.table == table && Field(r.before, column) == value)
                return true;
        return false;
    };
    for (const TChild& c : Children) {
        if (row.table != QLatin1String(c.child))
            continue;
        const QJsonValue parent = Field(row.before, QLatin1String(c.childColumn));
        // A child that names no parent has nothing to check.
        if (parent.isNull() || parent.isUndefined() || (parent.isString() && parent.toString().isEmpty()))
            continue;
        if (comesBack(QLatin1String(c.parent), QLatin1String(c.parentColumn), parent))
            continue;
        // An empty QSqlField has no Double type, so a whole-number parent key binds as an integer.
        if (!Exists(QLatin1String(c.parent), QLatin1String(c.parentColumn), Bindable(parent, QSqlField())))
            return QStringLiteral("%1所属的%2“%3”已不存在，无法恢复。")
                .arg(AuditText::ObjectText(row.table, row.rowName), AuditText::KindName(QLatin1String(c.parent)),
                     c.parent == QLatin1String("hb_OrderInfo") ? AuditText::ValueText(parent) : Text(row.before, "CusName"));
    }
    return {};
}

void Insert(const TLogRow& row)
{
    // On the server the table's columns are looked up under the lowercase name.
    const QSqlRecord columns = dm().SysConn().record(dm().IsServer() ? row.table.toLower() : row.table);
    QStringList names;
    QVariantList values;
    for (int i = 0; i < columns.count(); ++i) {
        const QSqlField field = columns.field(i);
        const QJsonValue value = Field(row.before, field.name());
        // Columns the log does not hold are left out of the insert.
        if (value.isUndefined())
            continue;
        names << field.name();
        values << Bindable(value, field);
    }
    // A user comes back without a password: the empty one, which he is asked to change.
    if (row.table == QStringLiteral("hb_SysUser")) {
        names << QStringLiteral("Pwd");
        values << HashLoginPassword(QString());
    }
    // Three names give "?,?,?".
    const QString marks = QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(','));
    // On the server, the SQL clause OVERRIDING SYSTEM VALUE lets the logged key be written into a
    // column the database would otherwise generate.
    const QString overriding = dm().IsServer() ? QStringLiteral(" overriding system value") : QString();
    dm().Change(QStringLiteral("insert into %1(%2)%3 values (%4)").arg(row.table, names.join(QLatin1Char(',')), overriding, marks),
                values);
}

TLogRow LogRow(qlonglong logId)
{
    const QList<TLogRow> rows = ReadRows(QStringLiteral("ID=?"), {logId});
    // A log row that no longer exists raises a Gone error rather than returning an empty row.
    if (rows.isEmpty())
        throw DbError(DbError::Kind::Gone, QStringLiteral("此记录已被其他用户删除！"));
    return rows.first();
}

// The rows deleted with row: its operation's, else its children's deleted at the same moment by
// the same user.
QList<TLogRow> DeletedWith(const TLogRow& row)
{
    QList<TLogRow> with;
    // With an operation id, the companions are every deletion logged under the same operation
    // except this row itself.
    if (!row.opId.isNull()) {
        for (const TLogRow& r : ReadRows(QStringLiteral("OpID=? and Action=?"), {row.opId, Deleted}))
            if (r.id != row.id)
                with << r;
        return with;
    }
    // Without an operation id, the search widens level by level: each matched child is appended to
    // parents, so a customer's orders bring their order details too. A child must have been logged
    // at the same time, by the same user, under the parent's key, and must still be absent.
    QList<TLogRow> moment = ReadRows(QStringLiteral("LogTime=? and Action=?"), {row.logTime, Deleted});
    QList<TLogRow> parents{row};
    for (int i = 0; i < parents.size(); ++i)
        for (const TChild& c : Children) {
            if (parents.at(i).table != QLatin1String(c.parent))
                continue;
            // A parent joined by ID uses the logged RowID; any other join column is read from the
            // parent's before image.
            const QJsonValue key = QLatin1String(c.parentColumn) == QLatin1String("ID") ? QJsonValue(parents.at(i).rowId)
                                                                                       : Field(parents.at(i).before, QLatin1String(c.parentColumn));
            for (const TLogRow& r : std::as_const(moment))
                if (r.table == QLatin1String(c.child) && r.userId == row.userId
                    && Field(r.before, QLatin1String(c.childColumn)).toVariant().toString() == key.toVariant().toString()
                    && !Exists(r.table, KeyOf(r.table), r.rowId)) {
                    with << r;
                    parents << r;
                }
        }
    return with;
}
}

QString RestoreDeleted(qlonglong logId)
{
    // All refusals return before the first insert.
    TTransaction transaction;
    const TLogRow row = LogRow(logId);
    if (row.action != Deleted)
        return QStringLiteral("只能恢复已删除的记录。");
    QList<TLogRow> rows{row};
    rows << DeletedWith(row);
    // Each row is checked against the whole set, so a child whose parent is also being restored
    // passes.
    for (const TLogRow& r : std::as_const(rows))
        if (const QString refusal = Refusal(r, rows); !refusal.isEmpty())
            return refusal;
    AuditTrail::TOperation operation;
    for (const TLogRow& r : std::as_const(rows))
        Insert(r);
    transaction.commit();
    return {};
}

bool IsMerge(qlonglong opId)
{
    // A merge is an operation that deleted a customer and changed at least one row. On the server
    // the table name is matched in lowercase.
    return GetSqlCount(QStringLiteral("select count(*) from hb_AuditLog where OpID=? and TableName=? and Action=?"),
                       {opId, dm().IsServer() ? QStringLiteral("hb_customerinfo") : QStringLiteral("hb_CustomerInfo"), Deleted}) > 0
        && GetSqlCount(QStringLiteral("select count(*) from hb_AuditLog where OpID=? and Action=?"), {opId, Changed}) > 0;
}

QString UndoOperation(qlonglong opId)
{
    TTransaction transaction;
    const QList<TLogRow> rows = ReadRows(QStringLiteral("OpID=?"), {opId});
    if (rows.isEmpty())
        return QStringLiteral("没有找到这次操作的记录。");
    QList<TLogRow> deleted;
    QStringList changedSince;
    for (const TLogRow& r : rows) {
        if (r.table.isEmpty())
            return QStringLiteral("这次操作不能撤销。");
        if (r.action == Deleted) {
            deleted << r;
            continue;
        }
        // Only deletions and changes can be undone; any other action refuses the whole operation.
        if (r.action != Changed)
            return QStringLiteral("这次操作不能撤销。");
        // Changed since: logged again by anything but this operation, or (a change the log
        // missed) not holding what the operation wrote.
        const int later = GetSqlCount(QStringLiteral("select count(*) from hb_AuditLog where TableName=? and RowID=? and ID>? "
                                                     "and (OpID is null or OpID<>?)"),
                                      {dm().IsServer() ? r.table.toLower() : r.table, r.rowId, r.id, opId});
        // An empty record means the row has since been deleted, which also counts as changed.
        const QSqlRecord now = dm().LoadRow(r.table, r.rowId, KeyOf(r.table));
        bool same = later == 0 && !now.isEmpty();
        // Every column the operation wrote must still hold the written value.
        for (auto it = r.after.begin(); same && it != r.after.end(); ++it) {
            const int at = now.indexOf(it.key());
            same = at >= 0 && Same(now.value(at), it.value());
        }
        const QString name = AuditText::ObjectText(r.table, r.rowName);
        if (!same && !changedSince.contains(name))
            changedSince << name;
    }
    // All changed rows are listed, joined by 、, before anything is written.
    if (!changedSince.isEmpty())
        return QStringLiteral("合并后以下记录已被修改或删除，无法撤销合并：%1").arg(changedSince.join(QStringLiteral("、")));
    // Deleted rows are checked only against each other.
    for (const TLogRow& r : std::as_const(deleted))
        if (const QString refusal = Refusal(r, deleted); !refusal.isEmpty())
            return refusal;
    AuditTrail::TOperation operation;
    for (const TLogRow& r : std::as_const(deleted))
        Insert(r);
    // The changes back, the last first.
    for (auto r = rows.crbegin(); r != rows.crend(); ++r) {
        if (r->action != Changed)
            continue;
        const QSqlRecord columns = dm().SysConn().record(dm().IsServer() ? r->table.toLower() : r->table);
        QStringList sets;
        QVariantList values;
        // Only before-values whose column still exists are set, and a row with none left is
        // skipped.
        for (auto it = r->before.begin(); it != r->before.end(); ++it) {
            const int at = columns.indexOf(it.key());
            if (at < 0)
                continue;
            sets << columns.fieldName(at) + QStringLiteral("=?");
            values << Bindable(it.value(), columns.field(at));
        }
        if (sets.isEmpty())
            continue;
        // The key is bound last, for the where clause.
        values << r->rowId;
        dm().Change(QStringLiteral("update %1 set %2 where %3=?").arg(r->table, sets.join(QLatin1Char(',')), KeyOf(r->table)), values);
    }
    transaction.commit();
    return {};
}
}
