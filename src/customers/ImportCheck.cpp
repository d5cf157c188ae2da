// The check of a file's rows against the stored rows and the rows above them: new, duplicate or
// error, the notes the preview shows, the codes generated for customers without one and what 更新
// would change.
#include "customers/CustomerImport.h"
#include "customers/ImportParts.h"

#include "data/Clock.h"
#include "data/CurrentUser.h"
#include "data/SqlDialect.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "files/Texts.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <optional>
#include <tuple>

std::optional<QDate> ImportDate(const QString& text)
{
    // A date, then an optional time of day: 9:15, 09:15:00, 09:15:00.123, with AM/PM or 上午/下午
    // before or after it; ISO's "T" and a zone ("Z", "+08:00") too. The time is checked and left
    // out (the fields are dates).
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([^\\sT]+?)(?:(?:\\s+|T)(?:(上午|下午|AM|PM)\\s*)?(\\d{1,2})[:：](\\d{2})(?:[:：](\\d{2})(?:\\.\\d+)?)?"
                       "(?:\\s*(AM|PM|上午|下午))?(?:\\s*(?:Z|[+-]\\d{2}:?\\d{2}))?)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    if (!m.captured(3).isEmpty()) {
        const QString half = (m.captured(2) + m.captured(6)).toUpper();
        const int hour = m.captured(3).toInt();
        if (half.size() > 2 && half != u"AM" && half != u"PM" && half != u"上午" && half != u"下午")
            return std::nullopt;   // two marks
        if (!half.isEmpty() ? hour < 1 || hour > 12 : hour > 23)
            return std::nullopt;
        if (m.captured(4).toInt() > 59 || m.captured(5).toInt() > 59)
            return std::nullopt;
    }
    const QString day = m.captured(1);
    if (const std::optional<QDate> date = ui::ParseUserDate(day))
        return date;
    // The year last. With slashes it is month/day/year: exports that put the year last with
    // slashes (and write AM/PM) come from English-language programs (Salesforce, HubSpot, Excel
    // set to the United States), which write the month first, while Chinese programs write the
    // year first; so 05/08/2023 is 8 May 2023. A first number over 12 can only be the day
    // (25/08/2023). With dots (08.05.2023) it is day.month.year, as German and Russian programs
    // write it.
    static const QRegularExpression yearLast(QStringLiteral("^(\\d{1,2})([/.-])(\\d{1,2})\\2(\\d{4})$"));
    const QRegularExpressionMatch y = yearLast.match(day);
    if (!y.hasMatch())
        return std::nullopt;
    int first = y.captured(1).toInt();
    int second = y.captured(3).toInt();
    const bool dayFirst = y.captured(2) == u"." || first > 12;
    const QDate date = dayFirst ? QDate(y.captured(4).toInt(), second, first) : QDate(y.captured(4).toInt(), first, second);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

namespace {
// The stored text of a date cell, empty when it is no date.
QString dateValue(const QString& text)
{
    const std::optional<QDate> date = ImportDate(text);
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

namespace {
// Cells such as "合计", "总计：35", "小计 12" or "共120家": a row of sums under the data.
bool totalCell(const QString& cell)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*((合计|总计|小计)(\\s*[:：]?\\s*[-0-9.,，]*\\s*[家个条户位人]?)?|共\\s*[0-9]+\\s*[家个条户位人].*)\\s*$"));
    // Most cells hold neither 计 nor 共: those are passed over without the costly normalisation.
    if (!cell.contains(u'计') && !cell.contains(u'共'))
        return false;
    return !cell.trimmed().isEmpty() && pattern.match(cell.normalized(QString::NormalizationForm_KC)).hasMatch();
}

bool totalRow(const ui::TSheetRows& rows, qsizetype row, qsizetype columns)
{
    for (qsizetype c = 0; c < columns; ++c)
        if (totalCell(rows.Cell(row, c)))
            return true;
    return false;
}

// The user's data scope as a column of a query: 1 for rows inside it.
QString inScopeColumn(QVariantList& params)
{
    const TSqlCondition scope = DataScopeCondition(CurrentUser);
    if (scope.isEmpty())
        return QStringLiteral("1");
    params << scope.params;
    return QStringLiteral("case when %1 then 1 else 0 end").arg(scope.sql);
}
}

TImportPlan::TImportPlan(const TImportKind& kind, ui::TSheet sheet)
    : kind(kind), sheet(std::move(sheet)), everyone(DataScopeCondition(CurrentUser).isEmpty())
{
    mapping = QList<int>(this->sheet.titles.size(), -1);
    totals.reserve(this->sheet.rows.size());
    for (qsizetype r = 0; r < this->sheet.rows.size(); ++r)
        totals.append(totalRow(this->sheet.rows, r, this->sheet.titles.size()));
    included.reserve(totals.size());
    for (bool total : totals)
        included.append(!total);
}

QString TImportPlan::Value(int row, const QString& column) const
{
    const int c = columnOfField.value(column, -1);
    return c < 0 ? QString() : sheet.rows.Cell(row, c).trimmed();
}

QString TImportPlan::StoredValue(int row, const QString& column) const
{
    const QString text = Value(row, column);
    const int field = kind.FieldIndex(column);
    if (field < 0 || !kind.fields[field].date)
        return text;
    return text.isEmpty() ? QString() : dateValue(text);   // no date is NULL, never an empty text
}

int TImportPlan::Count(TRowState state) const
{
    int n = 0;
    for (size_t r = 0; r < checks.size(); ++r)
        n += checks[r].state == state && included[qsizetype(r)];
    return n;
}

QString TImportPlan::GeneratedCodeText(int number) const
{
    return codePrefix + QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

QString TImportPlan::GeneratedCodeNote(const QString& code) { return QStringLiteral("客户编号自动生成为%1").arg(code); }

void TImportPlan::Store(int row, const TRowCheck& check)
{
    TStoredCheck& kept = checks[size_t(row)];
    kept.state = check.state;
    kept.codeDuplicate = check.codeDuplicate;
    kept.othersCustomer = check.othersCustomer;
    kept.codeGenerated = check.codeGenerated;
    kept.owner = check.owner;
    kept.earlierRow = check.earlierRow;
    kept.codeNumber = check.codeNumber;
    kept.existingId = check.existingId;
    kept.customerId = check.customerId;
    kept.generatedNoteOnly = check.codeGenerated && check.note == GeneratedCodeNote(check.code);
    if (!check.note.isEmpty() && !kept.generatedNoteOnly)
        notes.insert(row, check.note);
    if (!check.changes.isEmpty())
        changes.insert(row, check.changes);
    if (check.customerId && !customerNames.contains(check.customerId))
        customerNames.insert(check.customerId, check.customerName);
}

TRowCheck TImportPlan::RowCheck(int row) const
{
    const TStoredCheck& kept = checks[size_t(row)];
    TRowCheck check;
    check.state = kept.state;
    check.codeDuplicate = kept.codeDuplicate;
    check.othersCustomer = kept.othersCustomer;
    check.codeGenerated = kept.codeGenerated;
    check.owner = kept.owner;
    check.earlierRow = kept.earlierRow;
    check.codeNumber = kept.codeNumber;
    check.existingId = kept.existingId;
    check.customerId = kept.customerId;
    check.customerName = customerNames.value(kept.customerId);
    if (kind.target == TImportTarget::Customers)
        check.code = kept.codeGenerated ? GeneratedCodeText(kept.codeNumber) : Value(row, QStringLiteral("CusCode"));
    check.note = kept.generatedNoteOnly ? GeneratedCodeNote(check.code) : notes.value(row);
    check.changes = changes.value(row);
    return check;
}

bool TImportPlan::HasNote(int row) const { return checks[size_t(row)].generatedNoteOnly || notes.contains(row); }

QString TImportPlan::StateText(int row) const
{
    const TRowCheck check = RowCheck(row);
    if (check.othersCustomer)
        return QStringLiteral("重复（其他人的客户）");   // nothing of the other customer is shown
    const QString state = check.state == TRowState::New         ? QStringLiteral("新增")
                          : check.state == TRowState::Duplicate ? QStringLiteral("重复")
                                                                : QStringLiteral("错误");
    QStringList notes;
    if (totals[row])
        notes << QStringLiteral("像是合计行");
    if (!check.note.isEmpty())
        notes << check.note;
    if (previewMode == TDuplicateMode::Update && check.state == TRowState::Duplicate && check.existingId)
        notes << (check.changes.isEmpty() ? QStringLiteral("更新后没有变化") : QStringLiteral("将更新") + check.changes);
    return notes.isEmpty() ? state : state + QStringLiteral("：") + notes.join(QStringLiteral("；"));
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

// The mapped owner and record date of a row: the owner's index into check, or the reason the row
// cannot be imported.
QString TImportPlan::OwnerAndDate(int row, TRowCheck& check)
{
    const QString owner = Value(row, QStringLiteral("@Owner"));
    if (!owner.isEmpty()) {
        check.owner = ownerByName.value(ImportKey(owner), -1);
        if (check.owner < 0)
            return QStringLiteral("拥有人%1不是在职的用户").arg(quoted(owner));
    }
    const QString date = Value(row, QStringLiteral("Date1"));
    if (!date.isEmpty() && dateValue(date).isEmpty())
        return QStringLiteral("添加日期%1不是日期").arg(quoted(date));
    return {};
}

bool TImportPlan::Check(const Progress& progress)
{
    // What a cancelled check leaves in place (the lists are shared, not copied).
    auto before = std::make_tuple(std::move(checks), notes, changes, customerNames, lists, owners, ownerByName, columnOfField);
    const auto cancelled = [&] {
        std::tie(checks, notes, changes, customerNames, lists, owners, ownerByName, columnOfField) = std::move(before);
        return false;
    };
    columnOfField.clear();
    for (int c = 0; c < mapping.size(); ++c)
        if (Offered(mapping[c]))
            columnOfField.insert(kind.fields[mapping[c]].column, c);
    checks.assign(size_t(sheet.rows.size()), TStoredCheck());
    notes.clear();
    changes.clear();
    customerNames.clear();
    codePrefix = Clock::today().toString(QStringLiteral("yyyyMMdd")) + u'-';
    // The dictionary, read once per check.
    lists.clear();
    QSqlQuery q = readOnce(QStringLiteral("select CodeNum, Datum from hb_SysCodeChild"));
    while (q.next())
        lists[q.value(0).toString()].insert(q.value(1).toString());
    // The users a row can be given to, by display name first, then by login name.
    owners.clear();
    ownerByName.clear();
    if (columnOfField.contains(QStringLiteral("@Owner"))) {
        QSqlQuery users = dm().Run(QStringLiteral("select ID, UseName, LogName, DeptID, DeptName from hb_SysUser where State=? order by ID"),
                                   {QStringLiteral("在职")});
        QHash<QString, int> byLogin;
        while (users.next()) {
            owners.append({users.value(0).toLongLong(), users.value(1).toString(), users.value(3).toLongLong(), users.value(4).toString()});
            if (!ownerByName.contains(ImportKey(users.value(1).toString())))
                ownerByName.insert(ImportKey(users.value(1).toString()), int(owners.size() - 1));
            if (!byLogin.contains(ImportKey(users.value(2).toString())))
                byLogin.insert(ImportKey(users.value(2).toString()), int(owners.size() - 1));
        }
        for (auto it = byLogin.cbegin(); it != byLogin.cend(); ++it)
            if (!ownerByName.contains(it.key()))
                ownerByName.insert(it.key(), it.value());
    }
    if (!(kind.target == TImportTarget::Customers ? CheckCustomers(progress) : CheckContacts(progress)))
        return cancelled();
    FindChanges();
    return true;
}

namespace importcheck {
struct TStoredCustomer {
    qlonglong id;
    QString code;
    QString name;
    bool inScope;   // inside the user's data scope
};

// Every stored customer by code and by compared name, in one query.
struct TStoredCustomers {
    QHash<QString, TStoredCustomer> byCode;
    QHash<QString, QList<TStoredCustomer>> byName;

    TStoredCustomers()
    {
        QVariantList params;
        const QString scope = inScopeColumn(params);
        // On the server the customers beyond the scope are read through the view of every
        // customer's code and name.
        const QString table = SqlDialect::IsServer() ? QStringLiteral("crm_customer_names") : QStringLiteral("hb_CustomerInfo");
        QSqlQuery q = dm().Run(QStringLiteral("select ID, CusCode, Customer, %1 from %2 order by ID").arg(scope, table), params);
        while (q.next()) {
            const TStoredCustomer customer{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                                           q.value(3).toInt() == 1};
            const QString code = customer.code.trimmed();
            if (!code.isEmpty() && !byCode.contains(code))
                byCode.insert(code, customer);
            byName[ImportKey(customer.name)].append(customer);
        }
    }
};

QString customerText(const TStoredCustomer& c) { return QStringLiteral("%1（%2）").arg(quoted(c.name), c.code); }

TRowCheck othersRow()
{
    TRowCheck check;
    check.state = TRowState::Duplicate;
    check.othersCustomer = true;
    return check;
}

// The first row of the file with each key, found by the keys' hashes in an open-addressed table
// of 8 bytes a slot: the keys are read again from the file's rows when a hash matches, never
// copied (a million names as strings in a hash would take more memory than the file).
class TFirstRows {
public:
    TFirstRows(std::function<QString(int)> keyOf, qsizetype expected) : keyOf(std::move(keyOf))
    {
        size_t capacity = 16;
        while (capacity < size_t(expected) * 2)
            capacity *= 2;
        table.assign(capacity, TSlot());
    }
    int Find(const QString& key) const
    {
        const quint32 hash = quint32(qHash(key));
        for (size_t i = hash & (table.size() - 1); table[i].row >= 0; i = (i + 1) & (table.size() - 1))
            if (table[i].hash == hash && keyOf(table[i].row) == key)
                return table[i].row;
        return -1;
    }
    // Keeps the row unless an earlier row has the key.
    void Add(const QString& key, int row)
    {
        if (Find(key) >= 0)
            return;
        if ((used + 1) * 2 > table.size())
            Grow();
        Place(quint32(qHash(key)), row);
    }

private:
    struct TSlot {
        quint32 hash = 0;
        int row = -1;
    };
    void Place(quint32 hash, int row)
    {
        size_t i = hash & (table.size() - 1);
        while (table[i].row >= 0)
            i = (i + 1) & (table.size() - 1);
        table[i] = {hash, row};
        ++used;
    }
    void Grow()
    {
        std::vector<TSlot> old(table.size() * 2);
        old.swap(table);
        used = 0;
        for (const TSlot& slot : old)
            if (slot.row >= 0)
                Place(slot.hash, slot.row);
    }

    std::function<QString(int)> keyOf;
    std::vector<TSlot> table;
    size_t used = 0;
};

// Codes for customers the file gives none: the import's date and a running number, past every
// code stored and every code the file types.
class TCodeMaker {
public:
    TCodeMaker(const TImportPlan& plan, const QHash<QString, TStoredCustomer>& stored, const TFirstRows& typed)
        : plan(plan), stored(stored), typed(typed)
    {
    }
    int Next()
    {
        QString code;
        do
            code = plan.GeneratedCodeText(++number);
        while (stored.contains(code) || typed.Find(code) >= 0);
        return number;
    }

private:
    const TImportPlan& plan;
    const QHash<QString, TStoredCustomer>& stored;
    const TFirstRows& typed;
    int number = 0;
};
}
using namespace importcheck;

bool TImportPlan::CheckCustomers(const Progress& progress)
{
    const TStoredCustomers stored;
    const int rows = int(sheet.rows.size());
    const auto codeOf = [this](int r) { return Value(r, QStringLiteral("CusCode")); };
    const auto nameOf = [this](int r) { return ImportKey(Value(r, QStringLiteral("Customer"))); };
    TFirstRows typedCodes(codeOf, rows);
    for (int r = 0; r < rows; ++r)
        if (const QString code = codeOf(r); !code.isEmpty())
            typedCodes.Add(code, r);
    TCodeMaker codes(*this, stored.byCode, typedCodes);
    TFirstRows codesAbove(codeOf, rows);
    TFirstRows namesAbove(nameOf, rows);
    for (int r = 0; r < rows; ++r) {
        if (progress && r % CheckProgressStep == 0 && !progress(r, rows))
            return false;
        Store(r, CheckCustomer(r, stored, codes, codesAbove, namesAbove));
    }
    return true;
}

TRowCheck TImportPlan::CheckCustomer(int r, const TStoredCustomers& stored, TCodeMaker& codes, TFirstRows& codesAbove,
                                     TFirstRows& namesAbove)
{
    TRowCheck check;
    const QString code = Value(r, QStringLiteral("CusCode"));
    const QString name = Value(r, QStringLiteral("Customer"));
    const QString key = ImportKey(name);
    if (sheet.rows.Faulty(r))
        return errorRow(sheet.rows.Fault(r));
    if (name.isEmpty())
        return errorRow(QStringLiteral("客户名称不能为空"));
    TRowCheck owned;
    if (const QString fault = OwnerAndDate(r, owned); !fault.isEmpty())
        return errorRow(fault);
    const QList<TStoredCustomer> named = stored.byName.value(key);
    const auto namedInScope = std::find_if(named.cbegin(), named.cend(), [](const TStoredCustomer& c) { return c.inScope; });
    if (!code.isEmpty() && stored.byCode.contains(code)) {
        const TStoredCustomer c = stored.byCode.value(code);
        check = c.inScope ? duplicateRow(QStringLiteral("客户编号与已有客户%1相同").arg(customerText(c)), c.id, -1, true) : othersRow();
        check.codeDuplicate = true;
    } else if (const int above = code.isEmpty() ? -1 : codesAbove.Find(code); above >= 0) {
        check = duplicateRow(QStringLiteral("客户编号与第%1行相同").arg(sheet.rows.Line(above)), 0, above, true);
    } else if (namedInScope != named.cend()) {
        check = duplicateRow(QStringLiteral("客户名称与已有客户%1相同").arg(customerText(*namedInScope)), namedInScope->id, -1);
    } else if (!named.isEmpty()) {
        check = othersRow();
    } else if (const int above = namesAbove.Find(key); above >= 0) {
        check = duplicateRow(QStringLiteral("客户名称与第%1行相同").arg(sheet.rows.Line(above)), 0, above);
    }
    check.owner = owned.owner;
    if (code.isEmpty()) {
        check.codeNumber = codes.Next();
        check.code = GeneratedCodeText(check.codeNumber);
        check.codeGenerated = true;
    } else {
        check.code = code;
        codesAbove.Add(code, r);
    }
    namesAbove.Add(key, r);
    if (check.othersCustomer)
        return check;
    QStringList notes;
    if (!check.note.isEmpty())
        notes << check.note;
    if (check.codeGenerated && check.state == TRowState::New)
        notes << GeneratedCodeNote(check.code);
    if (const QString listNotes = ListNotes(r); !listNotes.isEmpty())
        notes << listNotes;
    check.note = notes.join(QStringLiteral("；"));
    return check;
}

bool TImportPlan::CheckContacts(const Progress& progress)
{
    const TStoredCustomers stored;
    // Every stored contact by its customer and compared name, in one query.
    QHash<QString, qlonglong> storedContacts;
    {
        // On the server through the view of every contact: the policies would hide the contacts
        // other users wrote for the user's own customers.
        const QString table = SqlDialect::IsServer() ? QStringLiteral("crm_contact_names") : QStringLiteral("hb_CustomerPerson");
        QSqlQuery q = readOnce(QStringLiteral("select ID, CusID, PersonName from %1 order by ID").arg(table));
        while (q.next()) {
            const QString key = q.value(1).toString() + u'\n' + ImportKey(q.value(2).toString());
            if (!storedContacts.contains(key))
                storedContacts.insert(key, q.value(0).toLongLong());
        }
    }
    // A contact of the file by its customer and compared name (the rows above are stored already).
    TFirstRows contactsAbove(
        [this](int r) { return QString::number(checks[size_t(r)].customerId) + u'\n' + ImportKey(Value(r, QStringLiteral("PersonName"))); },
        sheet.rows.size());
    for (int r = 0; r < sheet.rows.size(); ++r) {
        if (progress && r % CheckProgressStep == 0 && !progress(r, int(sheet.rows.size())))
            return false;
        TRowCheck check;
        // Kept however the row's check ends.
        const struct TKeep {
            TImportPlan* plan;
            int row;
            const TRowCheck& check;
            ~TKeep() { plan->Store(row, check); }
        } keep{this, r, check};
        if (sheet.rows.Faulty(r)) {
            check = errorRow(sheet.rows.Fault(r));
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
        TRowCheck owned;
        if (const QString fault = OwnerAndDate(r, owned); !fault.isEmpty()) {
            check = errorRow(fault);
            continue;
        }
        // The customer: by its code, else by its full name, which must be unique among the
        // customers the user sees. One the user does not see is never named.
        std::optional<TStoredCustomer> customer;
        bool others = false;
        if (!code.isEmpty() && stored.byCode.contains(code)) {
            customer = stored.byCode.value(code);
            others = !customer->inScope;
        }
        if (!customer && !name.isEmpty()) {
            QList<TStoredCustomer> named;
            for (const TStoredCustomer& c : stored.byName.value(ImportKey(name)))
                if (c.inScope)
                    named.append(c);
            if (named.size() > 1) {
                check = errorRow(QStringLiteral("有%1个客户名为%2，请填写客户编号").arg(named.size()).arg(quoted(name)));
                continue;
            }
            if (named.size() == 1)
                customer = named.first();
            else
                others = stored.byName.contains(ImportKey(name));
        }
        if (others) {
            check = othersRow();
            continue;
        }
        if (!customer) {
            check = errorRow(QStringLiteral("找不到客户%1").arg(quoted(name.isEmpty() ? code : name)));
            continue;
        }
        check.customerId = customer->id;
        check.customerName = customer->name;
        check.owner = owned.owner;
        const QString key = QString::number(customer->id) + u'\n' + ImportKey(person);
        if (storedContacts.contains(key)) {
            check.state = TRowState::Duplicate;
            check.existingId = storedContacts[key];
            check.note = QStringLiteral("客户%1已有联系人%2").arg(customerText(*customer), quoted(person));
        } else if (const int above = contactsAbove.Find(key); above >= 0) {
            check.state = TRowState::Duplicate;
            check.earlierRow = above;
            check.note = QStringLiteral("与第%1行相同").arg(sheet.rows.Line(check.earlierRow));
        } else {
            contactsAbove.Add(key, r);
        }
        QStringList notes;
        if (!check.note.isEmpty())
            notes << check.note;
        // A birthday that is no date leaves the contact without one.
        if (!birthday.isEmpty() && dateValue(birthday).isEmpty())
            notes << QStringLiteral("出生日期%1无法识别，生日留空").arg(quoted(birthday));
        if (const QString listNotes = ListNotes(r); !listNotes.isEmpty())
            notes << listNotes;
        check.note = notes.join(QStringLiteral("；"));
    }
    return true;
}

namespace {
// A digit string the update would store without the leading zeros the stored value has.
bool losesLeadingZero(const QString& stored, const QString& value)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!stored.startsWith(u'0') || value.startsWith(u'0') || !digits.match(value).hasMatch())
        return false;
    QString trimmed = stored;
    while (trimmed.startsWith(u'0'))
        trimmed.remove(0, 1);
    return trimmed == value;
}
}

// For each duplicate of a stored row, what 更新 would change: the stored rows read in a few
// queries of many keys.
void TImportPlan::FindChanges()
{
    QList<qlonglong> ids;
    for (const TStoredCheck& check : checks)
        if (check.state == TRowState::Duplicate && check.existingId && !check.othersCustomer)
            ids << check.existingId;
    QHash<qlonglong, QSqlRecord> rows;
    constexpr int Chunk = 500;
    for (qsizetype i = 0; i < ids.size(); i += Chunk) {
        const QVariantList keys(ids.begin() + i, ids.begin() + std::min(ids.size(), i + Chunk));
        QSqlQuery q = dm().Run(QStringLiteral("select * from %1 where ID in (%2)")
                                   .arg(kind.table, QStringList(keys.size(), QStringLiteral("?")).join(u',')),
                               keys);
        while (q.next())
            rows.insert(q.value(QStringLiteral("ID")).toLongLong(), q.record());
    }
    for (int r = 0; r < int(checks.size()); ++r) {
        const TStoredCheck& check = checks[size_t(r)];
        if (!rows.contains(check.existingId) || check.state != TRowState::Duplicate)
            continue;
        const QSqlRecord& stored = rows[check.existingId];
        QStringList changes;
        for (const TImportField& field : kind.fields) {
            if (!UpdatedColumn(kind.target, field.column))
                continue;
            const QString value = StoredValue(r, field.column);
            const QString old = ui::StoredText(stored.value(field.column));
            if (value.isEmpty() || value == old)
                continue;
            QString change = QStringLiteral("%1%2→%3").arg(field.titles.first(), quoted(old), quoted(value));
            if (losesLeadingZero(old, value))
                change += QStringLiteral("（会丢失开头的0）");
            changes << change;
        }
        if (!changes.isEmpty())
            this->changes.insert(r, changes.join(QStringLiteral("，")));
    }
}
