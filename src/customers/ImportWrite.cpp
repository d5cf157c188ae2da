// The writing of an import: the chosen rows stored in one transaction, with the record of what
// they added and replaced (for taking the import back) and the mapping they used.
#include "customers/CustomerImport.h"
#include "customers/ImportParts.h"

#include "data/Clock.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "files/Texts.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

// Fills the four counts in a fixed order (added, updated, skipped, errors), so a summary of 3, 1,
// 0 and 2 reads 导入3条，更新1条，跳过0条，错误2条.
QString TImportSummary::Text() const
{
    return QStringLiteral("导入%1条，更新%2条，跳过%3条，错误%4条").arg(added).arg(updated).arg(skipped).arg(errors);
}

// An update may overwrite a column only if the column does not start with '@', is not CusCode or
// Date1, and is not CusName on a contact row; on contacts, Insert fills CusName from the checked
// customer rather than from the file, so an update keeps it.
bool UpdatedColumn(TImportTarget target, const QString& column)
{
    return !column.startsWith(u'@') && column != u"CusCode" && column != u"Date1" &&
           !(column == u"CusName" && target == TImportTarget::Contacts);
}

namespace {
// A record of what one row of the import wrote, for taking it back.
struct TWrittenRow {
    // The defaults fit an insert, whose id is known only after its statement runs; Update passes
    // the existing id and false.
    explicit TWrittenRow(QString table, qlonglong id = 0, bool added = true) : table(std::move(table)), id(id), added(added) {}

    QString table;
    qlonglong id = 0;
    bool added = true;
    QJsonObject oldValues;   // an update: the values it replaced
    QJsonObject newValues;   // the values written
};

// A null value is kept as JSON null rather than as text, so the record can tell a null column
// apart from one holding text.
QJsonValue jsonText(const QVariant& value)
{
    return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(ui::StoredText(value));
}

// The prepared statements of one import, each prepared once.
class TImportWriter {
public:
    // The column order is also the bind order that Insert uses by position: the kind's stored
    // fields (not '@' ones, not Date1), then CusID for contacts, then the owner columns, with
    // Date1 last. The placeholders are generated from the same count, so ten columns give ten "?".
    explicit TImportWriter(const TImportPlan& plan) : plan(plan)
    {
        for (const TImportField& field : plan.kind.fields)
            if (!field.column.startsWith(u'@') && field.column != u"Date1")
                columns << field.column;
        if (plan.kind.target == TImportTarget::Contacts)
            columns << QStringLiteral("CusID");
        columns << QStringLiteral("UserID") << QStringLiteral("UserName") << QStringLiteral("DeptID")
                << QStringLiteral("DeptName") << QStringLiteral("Date1");
        insert = prepare(QStringLiteral("insert into %1(%2) values(%3)%4")
                             .arg(plan.kind.table, columns.join(u','),
                                  QStringList(columns.size(), QStringLiteral("?")).join(u','), SqlDialect::Returning()));
        // Only customer imports prepare this statement; for contacts it stays unprepared, and
        // Insert runs it only under the same target test.
        if (plan.kind.target == TImportTarget::Customers)
            // The main contact's first contact row, copied from the customer as the editor does.
            firstContact = prepare(QStringLiteral(
                "insert into hb_CustomerPerson(PersonName,CusDept,CusID,CusName,MovePhone,Phone,eMail,UserID,UserName,"
                "DeptID,DeptName,Date1)"
                " select CusPerson,CusDept,ID,Customer,CusMovePhone,CusPhone,CusMail,UserID,UserName,DeptID,DeptName,Date1"
                " from hb_CustomerInfo where ID=?%1").arg(SqlDialect::Returning()));
    }

    // Inserts the row; the rows written go to written (the customer, then its first contact).
    qlonglong Insert(int row, QList<TWrittenRow>& written)
    {
        // A negative owner index means the row named no owner, so the current user and department
        // own it.
        const TRowCheck check = plan.RowCheck(row);
        const TImportOwner owner = check.owner >= 0 ? plan.Owners()[check.owner]
                                                    : TImportOwner{CurrentUser.UserID.toLongLong(), CurrentUser.UserName,
                                                                   CurrentUser.DeptID.toLongLong(), CurrentUser.DeptName};
        // An empty Date1 cell falls back to today's date when the columns are bound below.
        const QString date = plan.StoredValue(row, QStringLiteral("Date1"));
        TWrittenRow record{plan.kind.table};
        int i = 0;
        for (const QString& column : columns) {
            QVariant value;
            if (column == u"CusID")
                value = check.customerId;
            else if (column == u"CusName" && plan.kind.target == TImportTarget::Contacts)
                value = check.customerName;
            else if (column == u"CusCode")
                value = check.code;
            else if (column == u"UserID")
                value = owner.id;
            else if (column == u"UserName")
                value = owner.name;
            else if (column == u"DeptID")
                value = owner.deptId;
            else if (column == u"DeptName")
                value = owner.deptName;
            else if (column == u"Date1")
                value = date.isEmpty() ? ui::DateText(Clock::today()) : date;
            else
                value = plan.StoredValue(row, column);
            insert.bindValue(i++, value);
            record.newValues.insert(column, jsonText(value));
        }
        // Returning() is appended to the insert so that NewKey can read the new row's key from
        // this same statement.
        run(insert);
        const qlonglong id = Tdm::NewKey(insert);
        record.id = id;
        written << record;
        // A first contact is written only when the row fills CusPerson. The select copies it from
        // the stored customer, so its key comes from its own statement.
        if (plan.kind.target == TImportTarget::Customers && !plan.Value(row, QStringLiteral("CusPerson")).isEmpty()) {
            firstContact.bindValue(0, id);
            run(firstContact);
            // Each pair is (contact column, customer column), in the same order as the select
            // above. Its record is built from the customer's newValues, except that ID becomes the
            // new customer key.
            const std::pair<const char*, const char*> copied[] = {
                {"PersonName", "CusPerson"}, {"CusDept", "CusDept"},   {"CusID", "ID"},          {"CusName", "Customer"},
                {"MovePhone", "CusMovePhone"}, {"Phone", "CusPhone"}, {"eMail", "CusMail"},      {"UserID", "UserID"},
                {"UserName", "UserName"},   {"DeptID", "DeptID"},     {"DeptName", "DeptName"}, {"Date1", "Date1"}};
            TWrittenRow contact{QStringLiteral("hb_CustomerPerson"), Tdm::NewKey(firstContact)};
            for (const auto& [to, from] : copied)
                contact.newValues.insert(QString::fromLatin1(to), QString::fromLatin1(from) == u"ID"
                                                                       ? QJsonValue(QString::number(id))
                                                                       : record.newValues.value(QString::fromLatin1(from)));
            written << contact;
        }
        return id;
    }

    // Overwrites the fields the row fills; the code, the owner, the date and the customer stay.
    void Update(int row, qlonglong id, QList<TWrittenRow>& written)
    {
        // Only updatable columns that the row fills are collected, so an empty cell never clears a
        // stored value.
        QStringList filled;
        QVariantList values;
        for (const QString& column : columns) {
            if (!UpdatedColumn(plan.kind.target, column) || column == u"CusID" || column == u"UserID" || column == u"UserName" ||
                column == u"DeptID" || column == u"DeptName")
                continue;
            const QString value = plan.StoredValue(row, column);
            if (value.isEmpty())
                continue;
            filled << column;
            values << value;
        }
        // With nothing filled, no statement runs and nothing is recorded, though RunImport still
        // counts the row as updated.
        if (filled.isEmpty())
            return;
        TWrittenRow record{plan.kind.table, id, false};
        // The current values are read before the update so that taking the import back can restore
        // them; if no row matches, oldValues stays empty.
        QSqlQuery old = dm().Run(QStringLiteral("select %1 from %2 where ID=?").arg(filled.join(u','), plan.kind.table), {id});
        if (old.next())
            for (int i = 0; i < filled.size(); ++i)
                record.oldValues.insert(filled[i], jsonText(old.value(i)));
        // Update statements are cached by their joined column list, so every row filling just
        // "Phone,eMail" reuses one prepared statement.
        const QString key = filled.join(u',');
        if (!updates.contains(key)) {
            QStringList sets;
            for (const QString& column : filled)
                sets << column + QStringLiteral("=?");
            updates.insert(key, prepare(QStringLiteral("update %1 set %2 where ID=?").arg(plan.kind.table, sets.join(u','))));
        }
        QSqlQuery& update = updates[key];
        for (int i = 0; i < values.size(); ++i) {
            update.bindValue(i, values[i]);
            record.newValues.insert(filled[i], values[i].toString());
        }
        // The id is bound after the values, at index values.size(), to match the final "?" of
        // "where ID=?".
        update.bindValue(values.size(), id);
        run(update);
        written << record;
    }

private:
    // All statements use SysConn. A failure throws DbError, which leaves RunImport before its
    // commit.
    static QSqlQuery prepare(const QString& sql)
    {
        QSqlQuery query(dm().SysConn());
        if (!query.prepare(sql))
            throw DbError(query.lastError());
        return query;
    }
    static void run(QSqlQuery& query)
    {
        if (!query.exec())
            throw DbError(query.lastError());
    }

    const TImportPlan& plan;
    QStringList columns;
    QSqlQuery insert;
    QSqlQuery firstContact;
    QHash<QString, QSqlQuery> updates;
};

QString jsonString(const QJsonObject& object) { return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)); }

// Stores the record of the import and the mapping it used.
void recordImport(const TImportPlan& plan, const TImportSummary& summary, const QList<TWrittenRow>& written, const QString& fileName)
{
    // One row per set of titles, whoever stored it last: two users importing files with the same
    // titles at once both store theirs.
    dm().Run(QStringLiteral("insert into hb_ImportMapping(Target,Titles,Mapping) values(?,?,?) "
                            "on conflict (Target,Titles) do update set Mapping=excluded.Mapping"),
             {plan.kind.table, plan.TitlesKey(), plan.MappingText()});
    // The mapping is stored even when nothing was written; the log and its rows are stored only
    // when something was.
    if (written.isEmpty())
        return;
    // The record's key is the database's (a sequence on the server, where each user sees only his
    // own imports, so that no largest key read by the program could be trusted).
    QSqlQuery log = dm().Run(
        QStringLiteral("insert into hb_ImportLog(Target,FileName,UserID,UserName,ImportTime,Added,Updated,Skipped,Errors) "
                       "values(?,?,?,?,?,?,?,?,?)%1")
            .arg(SqlDialect::Returning()),
        {plan.kind.table, fileName, CurrentUser.UserID.toLongLong(), CurrentUser.UserName, ui::DateTimeText(Clock::now()),
         summary.added, summary.updated, summary.skipped, summary.errors});
    // The log row's key comes from the insert's Returning clause and ties every hb_ImportRow below
    // to this import.
    const qlonglong importId = Tdm::NewKey(log);
    QSqlQuery row(dm().SysConn());
    if (!row.prepare(QStringLiteral("insert into hb_ImportRow(ImportID,Seq,TableName,RowID,Action,OldValues,NewValues) "
                                    "values(?,?,?,?,?,?,?)")))
        throw DbError(row.lastError());
    for (int i = 0; i < written.size(); ++i) {
        const TWrittenRow& w = written[i];
        // Seq numbers the records from 1 in write order, so a customer comes before its first
        // contact. Adds store a null OldValues; updates store both objects as compact JSON.
        const QVariantList values{importId, i + 1, w.table, w.id, w.added ? QStringLiteral("add") : QStringLiteral("update"),
                                  w.added ? QVariant(QMetaType::fromType<QString>()) : QVariant(jsonString(w.oldValues)),
                                  jsonString(w.newValues)};
        for (int v = 0; v < values.size(); ++v)
            row.bindValue(v, values[v]);
        if (!row.exec())
            throw DbError(row.lastError());
    }
}
}

// Walks every row of the sheet once inside one transaction, writing and counting each row. It
// commits only after the whole loop, the final progress call and the import record have succeeded.
TImportSummary RunImport(const TImportPlan& plan, TDuplicateMode mode, const ImportProgress& progress, const QString& fileName)
{
    TImportSummary summary;
    const int total = int(plan.sheet.rows.size());
    // The stored row each row of the file ended in, for the duplicates of rows above them.
    QList<qlonglong> stored(total, 0);
    QList<TWrittenRow> written;
    TTransaction transaction;
    TImportWriter writer(plan);
    for (int r = 0; r < total; ++r) {
        const TRowCheck check = plan.RowCheck(r);
        // Exclusion is tested first, so an excluded row counts as skipped even when it has errors.
        if (!plan.Included(r)) {
            ++summary.skipped;
        } else if (check.state == TRowState::Error) {
            ++summary.errors;
        } else if (check.state == TRowState::New) {
            stored[r] = writer.Insert(r, written);
            ++summary.added;
        } else if (check.othersCustomer) {
            ++summary.skipped;   // never written, whatever the mode
        } else {
            // A duplicate of an earlier row in the file takes that row's stored id. If the earlier
            // row was skipped or had errors, its id is 0, so in Update mode this row is skipped
            // too. For example, if row 5 repeats row 2, which was inserted as id 88, row 5 updates
            // 88.
            const qlonglong target = check.existingId ? check.existingId : stored.value(check.earlierRow);
            stored[r] = target;
            if (mode == TDuplicateMode::Update && target) {
                writer.Update(r, target, written);
                ++summary.updated;
            } else if (mode == TDuplicateMode::ImportAnyway && !check.codeDuplicate) {
                stored[r] = writer.Insert(r, written);
                ++summary.added;
            } else {
                ++summary.skipped;
            }
        }
        // The progress callback is asked only every ImportProgressStep rows; returning false
        // cancels. The counts are cleared because nothing will be committed.
        if (progress && (r + 1) % ImportProgressStep == 0 && !progress(r + 1, total)) {
            summary = TImportSummary();
            summary.cancelled = true;
            return summary;   // rolled back as the transaction ends
        }
    }
    // The final call lets the bar reach the end and gives one last chance to cancel before
    // anything commits.
    if (progress && !progress(total, total)) {
        summary = TImportSummary();
        summary.cancelled = true;
        return summary;
    }
    // The record is stored in the same transaction, so it commits or rolls back together with the
    // rows.
    recordImport(plan, summary, written, fileName);
    transaction.commit();
    return summary;
}
