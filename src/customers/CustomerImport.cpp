#include "customers/CustomerImport.h"

#include "core/Clock.h"
#include "core/CurrentUser.h"
#include "core/DbError.h"
#include "core/dmUnit.h"
#include "ui/Texts.h"

#include <QSet>
#include <optional>
#include <QSqlError>
#include <QSqlQuery>

// --- what each import fills --------------------------------------------------------------------------

int TImportKind::FieldIndex(const QString& column) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].column == column)
            return i;
    return -1;
}

const TImportKind& CustomerImport()
{
    // The titles of the customer list, the editor and the customer detail list.
    static const TImportKind kind{TImportTarget::Customers,
                                  QStringLiteral("导入客户"),
                                  QStringLiteral("hb_CustomerInfo"),
                                  {
                                      {"CusCode", {"客户编号", "编号"}},
                                      {"Customer", {"客户名称", "客户全称"}},
                                      {"CusName", {"客户简称", "简称"}},
                                      {"CusDept", {"担任职务", "职务", "担务职务"}},
                                      {"CusPerson", {"主联系人", "联系人"}},
                                      {"CusType", {"客户类型"}, "A010"},
                                      {"CusSource", {"客户来源"}, "A009"},
                                      {"CusBind", {"客户关系"}, "A008"},
                                      {"CusBuyType", {"经营模式"}, "A007"},
                                      {"CusSumPerson", {"人员规模", "员工人数"}, "A012"},
                                      {"CusSumMoney", {"注册资金"}, "A015"},
                                      {"CusBusiness", {"所属行业", "行业"}, "A013"},
                                      {"CusYearMoney", {"年营业额"}, "A011"},
                                      {"CusCountry", {"省份", "省"}},
                                      {"CusArea", {"地市", "城市", "市"}},
                                      {"CusChildArea", {"县区", "区县"}},
                                      {"CusZip", {"邮政编码", "邮编"}},
                                      {"CusAreaNum", {"区号"}},
                                      {"CusPhone", {"电话", "联系电话"}},
                                      {"CusFax", {"传真"}},
                                      {"CusMovePhone", {"手机"}},
                                      {"CusMail", {"邮箱", "电子邮箱", "Email", "E-mail"}},
                                      {"CusInter", {"网站", "网址"}},
                                      {"CusAddress", {"地址", "联系地址"}},
                                      {"CusMemo", {"客户描述", "描述", "备注"}},
                                      {"ThreeYearInfo", {"三年目标"}},
                                      {"QZTZ", {"潜在挑战"}},
                                  }};
    return kind;
}

const TImportKind& ContactImport()
{
    // The titles of the contact list, the editor and the contact detail list; the customer is
    // found by its code or its full name.
    static const TImportKind kind{TImportTarget::Contacts,
                                  QStringLiteral("导入联系人"),
                                  QStringLiteral("hb_CustomerPerson"),
                                  {
                                      {"PersonName", {"联系人", "联系人名", "姓名"}},
                                      {"@CusCode", {"客户编号"}},
                                      {"CusName", {"客户名称", "所属客户"}},
                                      {"Birthday", {"出生日期", "生日"}, {}, {}, true},
                                      {"CusDept", {"部门", "所属部门"}},
                                      {"Sex", {"性别"}, {}, {"男", "女"}},
                                      {"JG", {"籍贯"}},
                                      {"JSR", {"介绍人"}},
                                      {"XQ", {"需求"}, {}, {"个人需求", "企业需求"}},
                                      {"JSRGX", {"介绍人关系"}},
                                      {"ZW", {"职位称呼", "职务", "职位"}},
                                      {"MovePhone", {"手机"}},
                                      {"Phone", {"电话", "联系电话"}},
                                      {"eMail", {"邮箱", "电子邮箱", "Email", "E-mail"}},
                                      {"QQ", {"QQ"}},
                                      {"MSN", {"MSN"}},
                                      {"Address", {"地址"}},
                                      {"PersonLike", {"爱好"}},
                                      {"Likes", {"爱学习"}, {}, {"是", "否", "很少学习"}},
                                      {"LW", {"礼物"}},
                                      {"StudentMemo", {"上过的课"}},
                                      {"LikeClass", {"感兴趣的课"}},
                                      {"TD", {"态度"}, {}, {"认同", "不认同", "未表态"}},
                                      {"Memo1", {"详细介绍", "详细描述"}},
                                  }};
    return kind;
}

QString ImportKey(const QString& text)
{
    // Compatibility forms fold full-width letters, digits and the ideographic space to plain ones.
    return text.normalized(QString::NormalizationForm_KC).trimmed().toCaseFolded();
}

namespace {
// A title as matched: also without a trailing colon or a mandatory mark.
QString titleKey(const QString& title)
{
    QString key = ImportKey(title);
    while (!key.isEmpty() && (key.endsWith(u':') || key.endsWith(u'*')))
        key.chop(1);
    while (key.startsWith(u'*'))
        key.remove(0, 1);
    return key.trimmed();
}

// The stored text of a date cell, empty when it is no date.
QString dateValue(const QString& text)
{
    const QString day = text.section(u' ', 0, 0);
    const std::optional<QDate> date = ui::ParseUserDate(day);
    return date ? ui::DateText(*date) : QString();
}

// A statement whose rows are read once, front to back, without being kept.
QSqlQuery readOnce(const QString& sql)
{
    QSqlQuery query(dm().SysConn());
    query.setForwardOnly(true);
    Tdm::Exec(query, sql, {});
    return query;
}

QString quoted(const QString& text) { return QStringLiteral("“%1”").arg(text); }

TRowCheck errorRow(const QString& reason)
{
    TRowCheck check;
    check.state = TRowState::Error;
    check.note = reason;
    return check;
}

// A duplicate of a stored row (id) or of a row above it in the file (above).
TRowCheck duplicateRow(const QString& matches, qlonglong id, int above, bool code = false)
{
    TRowCheck check;
    check.state = TRowState::Duplicate;
    check.note = matches;
    check.existingId = id;
    check.earlierRow = above;
    check.codeDuplicate = code;
    return check;
}
}

// --- the plan ----------------------------------------------------------------------------------------

TImportPlan::TImportPlan(const TImportKind& kind, ui::TSheet sheet) : kind(kind), sheet(std::move(sheet))
{
    mapping = QList<int>(this->sheet.titles.size(), -1);
}

void TImportPlan::MapByTitles()
{
    QHash<QString, int> fieldOfTitle;
    for (int f = 0; f < kind.fields.size(); ++f)
        for (const QString& title : kind.fields[f].titles)
            if (!fieldOfTitle.contains(titleKey(title)))
                fieldOfTitle.insert(titleKey(title), f);
    QSet<int> taken;
    for (int c = 0; c < sheet.titles.size(); ++c) {
        const int field = fieldOfTitle.value(titleKey(sheet.titles[c]), -1);
        mapping[c] = field >= 0 && !taken.contains(field) ? field : -1;
        if (field >= 0)
            taken.insert(field);
    }
}

QString TImportPlan::Value(int row, const QString& column) const
{
    const int c = columnOfField.value(column, -1);
    return c < 0 ? QString() : sheet.rows[row].cells.value(c).trimmed();
}

int TImportPlan::Count(TRowState state) const
{
    int n = 0;
    for (const TRowCheck& check : checks)
        n += check.state == state;
    return n;
}

QString TImportPlan::StateText(int row) const
{
    const TRowCheck& check = checks[row];
    const QString state = check.state == TRowState::New         ? QStringLiteral("新增")
                          : check.state == TRowState::Duplicate ? QStringLiteral("重复")
                                                                : QStringLiteral("错误");
    return check.note.isEmpty() ? state : state + QStringLiteral("：") + check.note;
}

// Values of list fields that are not in their list: imported as typed, but said.
QString TImportPlan::ListNotes(int row) const
{
    QStringList notes;
    for (const TImportField& field : kind.fields) {
        if (field.datumCode.isEmpty() && field.choices.isEmpty())
            continue;
        const QString value = Value(row, field.column);
        if (value.isEmpty())
            continue;
        if (!field.datumCode.isEmpty() && !lists.value(field.datumCode).contains(value))
            notes << QStringLiteral("%1%2不在字典中").arg(field.titles.first(), quoted(value));
        else if (!field.choices.isEmpty() && !field.choices.contains(value))
            notes << QStringLiteral("%1%2不在选项中").arg(field.titles.first(), quoted(value));
    }
    return notes.join(QStringLiteral("；"));
}

void TImportPlan::Check()
{
    columnOfField.clear();
    for (int c = 0; c < mapping.size(); ++c)
        if (mapping[c] >= 0)
            columnOfField.insert(kind.fields[mapping[c]].column, c);
    checks = QList<TRowCheck>(sheet.rows.size());
    // The dictionary, read once per check.
    lists.clear();
    QSqlQuery q = readOnce(QStringLiteral("select CodeNum, Datum from hb_SysCodeChild"));
    while (q.next())
        lists[q.value(0).toString()].insert(q.value(1).toString());
    if (kind.target == TImportTarget::Customers)
        CheckCustomers();
    else
        CheckContacts();
}

namespace {
struct TStoredCustomer {
    qlonglong id;
    QString code;
    QString name;
};

// Every stored customer by code and by compared name, in one query.
struct TStoredCustomers {
    QHash<QString, TStoredCustomer> byCode;
    QHash<QString, QList<TStoredCustomer>> byName;

    TStoredCustomers()
    {
        QSqlQuery q = readOnce(QStringLiteral("select ID, CusCode, Customer from hb_CustomerInfo order by ID"));
        while (q.next()) {
            const TStoredCustomer customer{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
            const QString code = customer.code.trimmed();
            if (!code.isEmpty() && !byCode.contains(code))
                byCode.insert(code, customer);
            byName[ImportKey(customer.name)].append(customer);
        }
    }
};

QString customerText(const TStoredCustomer& c) { return QStringLiteral("%1（%2）").arg(quoted(c.name), c.code); }
}

void TImportPlan::CheckCustomers()
{
    const TStoredCustomers stored;
    QHash<QString, int> codesAbove;   // code -> first row of the file with it
    QHash<QString, int> namesAbove;
    for (int r = 0; r < sheet.rows.size(); ++r) {
        TRowCheck& check = checks[r];
        const QString code = Value(r, QStringLiteral("CusCode"));
        const QString name = Value(r, QStringLiteral("Customer"));
        const QString key = ImportKey(name);
        if (!sheet.rows[r].fault.isEmpty()) {
            check = errorRow(sheet.rows[r].fault);
            continue;
        }
        if (code.isEmpty()) {
            check = errorRow(QStringLiteral("客户编号不能为空"));
            continue;
        }
        if (name.isEmpty()) {
            check = errorRow(QStringLiteral("客户名称不能为空"));
            continue;
        }
        if (stored.byCode.contains(code)) {
            const TStoredCustomer c = stored.byCode.value(code);
            check = duplicateRow(QStringLiteral("客户编号与已有客户%1相同").arg(customerText(c)), c.id, -1, true);
        } else if (codesAbove.contains(code)) {
            const int above = codesAbove.value(code);
            check = duplicateRow(QStringLiteral("客户编号与第%1行相同").arg(sheet.rows[above].line), 0, above, true);
        } else if (stored.byName.contains(key)) {
            const TStoredCustomer c = stored.byName.value(key).first();
            check = duplicateRow(QStringLiteral("客户名称与已有客户%1相同").arg(customerText(c)), c.id, -1);
        } else if (namesAbove.contains(key)) {
            const int above = namesAbove.value(key);
            check = duplicateRow(QStringLiteral("客户名称与第%1行相同").arg(sheet.rows[above].line), 0, above);
        }
        codesAbove.insert(code, codesAbove.value(code, r));
        namesAbove.insert(key, namesAbove.value(key, r));
        const QString notes = ListNotes(r);
        if (!notes.isEmpty())
            check.note = check.note.isEmpty() ? notes : check.note + QStringLiteral("；") + notes;
    }
}

void TImportPlan::CheckContacts()
{
    const TStoredCustomers stored;
    // Every stored contact by its customer and compared name, in one query.
    QHash<QString, qlonglong> storedContacts;
    {
        QSqlQuery q = readOnce(QStringLiteral("select ID, CusID, PersonName from hb_CustomerPerson order by ID"));
        while (q.next()) {
            const QString key = q.value(1).toString() + u'\n' + ImportKey(q.value(2).toString());
            if (!storedContacts.contains(key))
                storedContacts.insert(key, q.value(0).toLongLong());
        }
    }
    QHash<QString, int> contactsAbove;
    for (int r = 0; r < sheet.rows.size(); ++r) {
        TRowCheck& check = checks[r];
        if (!sheet.rows[r].fault.isEmpty()) {
            check = errorRow(sheet.rows[r].fault);
            continue;
        }
        const QString person = Value(r, QStringLiteral("PersonName"));
        const QString code = Value(r, QStringLiteral("@CusCode"));
        const QString name = Value(r, QStringLiteral("CusName"));
        const QString birthday = Value(r, QStringLiteral("Birthday"));
        if (person.isEmpty()) {
            check = errorRow(QStringLiteral("联系人不能为空"));
            continue;
        }
        if (code.isEmpty() && name.isEmpty()) {
            check = errorRow(QStringLiteral("客户编号和客户名称都为空"));
            continue;
        }
        // The customer: by its code, else by its full name, which must be unique.
        std::optional<TStoredCustomer> customer;
        if (stored.byCode.contains(code))
            customer = stored.byCode.value(code);
        if (!customer && !name.isEmpty()) {
            const QList<TStoredCustomer> named = stored.byName.value(ImportKey(name));
            if (named.size() > 1) {
                check = errorRow(QStringLiteral("有%1个客户名为%2，请填写客户编号").arg(named.size()).arg(quoted(name)));
                continue;
            }
            if (named.size() == 1)
                customer = named.first();
        }
        if (!customer) {
            check = errorRow(QStringLiteral("找不到客户%1").arg(quoted(name.isEmpty() ? code : name)));
            continue;
        }
        if (!birthday.isEmpty() && dateValue(birthday).isEmpty()) {
            check = errorRow(QStringLiteral("出生日期%1不是日期").arg(quoted(birthday)));
            continue;
        }
        check.customerId = customer->id;
        check.customerName = customer->name;
        const QString key = QString::number(customer->id) + u'\n' + ImportKey(person);
        if (storedContacts.contains(key)) {
            check.state = TRowState::Duplicate;
            check.existingId = storedContacts[key];
            check.note = QStringLiteral("客户%1已有联系人%2").arg(customerText(*customer), quoted(person));
        } else if (contactsAbove.contains(key)) {
            check.state = TRowState::Duplicate;
            check.earlierRow = contactsAbove[key];
            check.note = QStringLiteral("与第%1行相同").arg(sheet.rows[check.earlierRow].line);
        } else {
            contactsAbove.insert(key, r);
        }
        const QString notes = ListNotes(r);
        if (!notes.isEmpty())
            check.note = check.note.isEmpty() ? notes : check.note + QStringLiteral("；") + notes;
    }
}

// --- writing -----------------------------------------------------------------------------------------

QString TImportSummary::Text() const
{
    return QStringLiteral("导入%1条，更新%2条，跳过%3条，错误%4条").arg(added).arg(updated).arg(skipped).arg(errors);
}

namespace {
// The prepared statements of one import, each prepared once.
class TImportWriter {
public:
    explicit TImportWriter(const TImportPlan& plan) : plan(plan)
    {
        for (const TImportField& field : plan.kind.fields)
            if (!field.column.startsWith(u'@'))
                columns << field.column;
        if (plan.kind.target == TImportTarget::Contacts)
            columns << QStringLiteral("CusID");
        columns << QStringLiteral("UserID") << QStringLiteral("UserName") << QStringLiteral("DeptID")
                << QStringLiteral("DeptName") << QStringLiteral("Date1");
        insert = prepare(QStringLiteral("insert into %1(%2) values(%3)")
                             .arg(plan.kind.table, columns.join(u','),
                                  QStringList(columns.size(), QStringLiteral("?")).join(u',')));
        if (plan.kind.target == TImportTarget::Customers)
            // The main contact's first contact row, copied from the customer as the editor does.
            firstContact = prepare(QStringLiteral(
                "insert into hb_CustomerPerson(PersonName,CusDept,CusID,CusName,MovePhone,Phone,eMail,UserID,UserName,"
                "DeptID,DeptName,Date1)"
                " select CusPerson,CusDept,ID,Customer,CusMovePhone,CusPhone,CusMail,UserID,UserName,DeptID,DeptName,Date1"
                " from hb_CustomerInfo where ID=?"));
    }

    qlonglong Insert(int row)
    {
        const TRowCheck& check = plan.Checks()[row];
        const QString today = ui::DateText(Clock::today());
        int i = 0;
        for (const QString& column : columns) {
            QVariant value;
            if (column == u"CusID")
                value = check.customerId;
            else if (column == u"CusName" && plan.kind.target == TImportTarget::Contacts)
                value = check.customerName;
            else if (column == u"UserID")
                value = CurrentUser.UserID.toLongLong();
            else if (column == u"UserName")
                value = CurrentUser.UserName;
            else if (column == u"DeptID")
                value = CurrentUser.DeptID.toLongLong();
            else if (column == u"DeptName")
                value = CurrentUser.DeptName;
            else if (column == u"Date1")
                value = today;
            else
                value = StoredValue(row, column);
            insert.bindValue(i++, value);
        }
        run(insert);
        const qlonglong id = insert.lastInsertId().toLongLong();
        if (plan.kind.target == TImportTarget::Customers && !plan.Value(row, QStringLiteral("CusPerson")).isEmpty()) {
            firstContact.bindValue(0, id);
            run(firstContact);
        }
        return id;
    }

    // Overwrites the fields the row fills; the code, the owner, the date and the customer stay.
    void Update(int row, qlonglong id)
    {
        QStringList filled;
        QVariantList values;
        for (const QString& column : columns) {
            if (column == u"CusCode" || column == u"CusID" || column == u"UserID" || column == u"UserName" || column == u"DeptID" ||
                column == u"DeptName" || column == u"Date1" ||
                (column == u"CusName" && plan.kind.target == TImportTarget::Contacts))
                continue;
            const QString value = StoredValue(row, column);
            if (value.isEmpty())
                continue;
            filled << column;
            values << value;
        }
        if (filled.isEmpty())
            return;
        const QString key = filled.join(u',');
        if (!updates.contains(key)) {
            QStringList sets;
            for (const QString& column : filled)
                sets << column + QStringLiteral("=?");
            updates.insert(key, prepare(QStringLiteral("update %1 set %2 where ID=?").arg(plan.kind.table, sets.join(u','))));
        }
        QSqlQuery& update = updates[key];
        for (int i = 0; i < values.size(); ++i)
            update.bindValue(i, values[i]);
        update.bindValue(values.size(), id);
        run(update);
    }

private:
    QString StoredValue(int row, const QString& column) const
    {
        const QString text = plan.Value(row, column);
        const int field = plan.kind.FieldIndex(column);
        if (field < 0 || !plan.kind.fields[field].date)
            return text;
        return text.isEmpty() ? QString() : dateValue(text);   // no date is NULL, never an empty text
    }
    static QSqlQuery prepare(const QString& sql)
    {
        QSqlQuery query(dm().SysConn());
        if (!query.prepare(sql))
            throw DbError(query.lastError().text());
        return query;
    }
    static void run(QSqlQuery& query)
    {
        if (!query.exec())
            throw DbError(query.lastError().text());
    }

    const TImportPlan& plan;
    QStringList columns;
    QSqlQuery insert;
    QSqlQuery firstContact;
    QHash<QString, QSqlQuery> updates;
};
}

TImportSummary RunImport(const TImportPlan& plan, TDuplicateMode mode, const ImportProgress& progress)
{
    TImportSummary summary;
    const QList<TRowCheck>& checks = plan.Checks();
    const int total = int(checks.size());
    // The stored row each row of the file ended in, for the duplicates of rows above them.
    QList<qlonglong> written(total, 0);
    TTransaction transaction;
    TImportWriter writer(plan);
    for (int r = 0; r < total; ++r) {
        const TRowCheck& check = checks[r];
        if (check.state == TRowState::Error) {
            ++summary.errors;
        } else if (check.state == TRowState::New) {
            written[r] = writer.Insert(r);
            ++summary.added;
        } else {
            const qlonglong target = check.existingId ? check.existingId : written.value(check.earlierRow);
            written[r] = target;
            if (mode == TDuplicateMode::Update && target) {
                writer.Update(r, target);
                ++summary.updated;
            } else if (mode == TDuplicateMode::ImportAnyway && !check.codeDuplicate) {
                written[r] = writer.Insert(r);
                ++summary.added;
            } else {
                ++summary.skipped;
            }
        }
        if (progress && (r + 1) % ImportProgressStep == 0 && !progress(r + 1, total)) {
            summary = TImportSummary();
            summary.cancelled = true;
            return summary;   // rolled back as the transaction ends
        }
    }
    if (progress && !progress(total, total)) {
        summary = TImportSummary();
        summary.cancelled = true;
        return summary;
    }
    transaction.commit();
    return summary;
}
