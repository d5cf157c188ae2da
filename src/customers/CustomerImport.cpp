/*
 * Imports customers or contacts from a sheet in three steps. TImportKind lists each target's
 * fields with the titles it accepts, a dictionary code or fixed choices, and flags. TImportPlan
 * maps sheet columns to fields, by title and then by a mapping remembered for the same titles; its
 * Check marks each row as new, duplicate or error against stored rows and rows above, and works
 * out what an update would change. RunImport writes the included rows in one transaction,
 * according to the duplicate mode, and logs each written row and the mapping. UndoLastImport reads
 * that log backwards and deletes or restores rows that nobody changed after the import.
 */
#include "customers/CustomerImport.h"

#include "data/Clock.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "data/SqlDialect.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "files/Texts.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <tuple>
#include <optional>

// --- what each import fills --------------------------------------------------------------------------

int TImportKind::FieldIndex(const QString& column) const
{
    // Gives -1 for an unknown column, and Offered rejects -1, so a column that matches no field is
    // never imported.
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].column == column)
            return i;
    return -1;
}

const TImportKind& CustomerImport()
{
    // The titles of the customer list, the editor and the customer detail list, then those other
    // programs write (spreadsheets kept by hand, other CRMs' exports in Chinese and English).
    static const TImportKind kind{TImportTarget::Customers,
                                  QStringLiteral("导入客户"),
                                  QStringLiteral("hb_CustomerInfo"),
                                  {
                                      {"CusCode", {"客户编号", "编号", "客户代码", "Account Number"}},
                                      {"Customer", {"客户名称", "客户全称", "公司名称", "单位名称", "企业名称", "Account Name", "Name"}},
                                      {"CusName", {"客户简称", "简称"}},
                                      {"CusDept", {"担任职务", "职务", "担务职务"}},
                                      {"CusPerson", {"主联系人", "联系人"}},
                                      {"CusType", {"客户类型", "Type"}, "A010"},
                                      {"CusSource", {"客户来源", "Account Source"}, "A009"},
                                      {"CusBind", {"客户关系"}, "A008"},
                                      {"CusBuyType", {"经营模式"}, "A007"},
                                      {"CusSumPerson", {"人员规模", "员工人数"}, "A012"},
                                      {"CusSumMoney", {"注册资金"}, "A015"},
                                      {"CusBusiness", {"所属行业", "行业", "Industry"}, "A013"},
                                      {"CusYearMoney", {"年营业额"}, "A011"},
                                      {"CusCountry", {"省份", "省", "所在省份", "Billing State", "Billing State/Province"}},
                                      {"CusArea", {"地市", "城市", "市", "所在城市", "Billing City"}},
                                      {"CusChildArea", {"县区", "区县"}},
                                      {"CusZip", {"邮政编码", "邮编", "Billing Postal Code", "Billing Zip/Postal Code"}},
                                      {"CusAreaNum", {"区号"}},
                                      {"CusPhone", {"电话", "联系电话", "座机", "固定电话", "Phone", "Phone Office", "Office Phone"}},
                                      {"CusFax", {"传真", "Fax"}},
                                      {"CusMovePhone", {"手机", "手机号", "手机号码", "Mobile", "Mobile Phone"}},
                                      {"CusMail", {"邮箱", "电子邮箱", "Email", "E-mail", "邮件"}},
                                      {"CusInter", {"网站", "网址", "Website"}},
                                      {"CusAddress", {"地址", "联系地址", "详细地址", "Billing Street", "Billing Address"}},
                                      {"CusMemo", {"客户描述", "描述", "备注", "说明", "Description"}},
                                      {"ThreeYearInfo", {"三年目标"}},
                                      {"QZTZ", {"潜在挑战"}},
                                      {"@Owner", {"拥有人", "所属业务员", "业务员", "负责人", "Account Owner", "Owner"}, {}, {}, false, true},
                                      {"Date1", {"添加日期", "创建日期", "Created Date"}, {}, {}, true, true},
                                  }};
    return kind;
}

const TImportKind& ContactImport()
{
    // The titles of the contact list, the editor and the contact detail list, then those of other
    // programs; the customer is found by its code or its full name.
    static const TImportKind kind{TImportTarget::Contacts,
                                  QStringLiteral("导入联系人"),
                                  QStringLiteral("hb_CustomerPerson"),
                                  {
                                      {"PersonName", {"联系人", "联系人名", "姓名", "Name", "Full Name", "Contact Name"}},
                                      {"@CusCode", {"客户编号", "客户代码", "Account Number"}},
                                      {"CusName", {"客户名称", "所属客户", "公司名称", "单位名称", "企业名称", "Account Name"}},
                                      {"Birthday", {"出生日期", "生日", "Birthdate"}, {}, {}, true},
                                      {"CusDept", {"部门", "所属部门", "Department"}},
                                      {"Sex", {"性别"}, {}, {"男", "女"}},
                                      {"JG", {"籍贯"}},
                                      {"JSR", {"介绍人"}},
                                      {"XQ", {"需求"}, {}, {"个人需求", "企业需求"}},
                                      {"JSRGX", {"介绍人关系"}},
                                      {"ZW", {"职位称呼", "职务", "职位", "Title"}},
                                      {"MovePhone", {"手机", "手机号", "手机号码", "Mobile", "Mobile Phone"}},
                                      {"Phone", {"电话", "联系电话", "座机", "固定电话", "Phone", "Phone Office", "Office Phone"}},
                                      {"eMail", {"邮箱", "电子邮箱", "Email", "E-mail", "邮件"}},
                                      {"QQ", {"QQ"}},
                                      {"MSN", {"MSN"}},
                                      {"Address", {"地址", "详细地址", "联系地址", "Mailing Street"}},
                                      {"PersonLike", {"爱好"}},
                                      {"Likes", {"爱学习"}, {}, {"是", "否", "很少学习"}},
                                      {"LW", {"礼物"}},
                                      {"StudentMemo", {"上过的课"}},
                                      {"LikeClass", {"感兴趣的课"}},
                                      {"TD", {"态度"}, {}, {"认同", "不认同", "未表态"}},
                                      {"Memo1", {"详细介绍", "详细描述", "备注", "说明", "Description"}},
                                      {"@Owner", {"拥有人", "所属业务员", "业务员", "负责人", "Contact Owner", "Owner"}, {}, {}, false, true},
                                      {"Date1", {"添加日期", "创建日期", "Created Date"}, {}, {}, true, true},
                                  }};
    return kind;
}

namespace {
// A title as matched: also without a trailing colon or a mandatory mark.
QString titleKey(const QString& title)
{
    // Trailing colons and asterisks come off in any order, and leading asterisks too. For example,
    // "Phone*:" and "*Phone" both end as ImportKey's form of "Phone".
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
    // Only the text before the first space is parsed, so a date followed by a time still counts as
    // a date.
    const QString day = text.section(u' ', 0, 0);
    const std::optional<QDate> date = ui::ParseUserDate(day);
    return date ? ui::DateText(*date) : QString();
}

// A statement whose rows are read once, front to back, without being kept.
QSqlQuery readOnce(const QString& sql)
{
    // The rows are read forward only, so the query does not keep them as they go by.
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

namespace {
// Cells such as "合计", "总计：35", "小计 12" or "共120家": a row of sums under the data.
bool totalCell(const QString& cell)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*((合计|总计|小计)(\\s*[:：]?\\s*[-0-9.,，]*\\s*[家个条户位人]?)?|共\\s*[0-9]+\\s*[家个条户位人].*)\\s*$"));
    // Most cells hold neither 计 nor 共: those are passed over without the costly normalisation.
    if (!cell.contains(u'计') && !cell.contains(u'共'))
        return false;
    // NFKC normalisation turns full-width digits and letters into plain ones before matching.
    return !cell.trimmed().isEmpty() && pattern.match(cell.normalized(QString::NormalizationForm_KC)).hasMatch();
}

bool totalRow(const ui::TSheetRows& rows, qsizetype row, qsizetype columns)
{
    // One total-like cell anywhere in the row marks the whole row.
    for (qsizetype c = 0; c < columns; ++c)
        if (totalCell(rows.Cell(row, c)))
            return true;
    return false;
}

// The user's data scope as a column of a query: 1 for rows inside it.
QString inScopeColumn(QVariantList& params)
{
    const TSqlCondition scope = DataScopeCondition(CurrentUser);
    // With no scope, every row counts as inside it. Otherwise the scope's parameters are appended,
    // so this column's placeholders must come before any other placeholders in the query.
    if (scope.isEmpty())
        return QStringLiteral("1");
    params << scope.params;
    return QStringLiteral("case when %1 then 1 else 0 end").arg(scope.sql);
}

QString importTable(TImportTarget target)
{
    return target == TImportTarget::Customers ? QStringLiteral("hb_CustomerInfo") : QStringLiteral("hb_CustomerPerson");
}
}

TImportPlan::TImportPlan(const TImportKind& kind, ui::TSheet sheet)
    : kind(kind), sheet(std::move(sheet)), everyone(DataScopeCondition(CurrentUser).isEmpty())
{
    // Every sheet column starts unmapped.
    mapping = QList<int>(this->sheet.titles.size(), -1);
    totals.reserve(this->sheet.rows.size());
    for (qsizetype r = 0; r < this->sheet.rows.size(); ++r)
        totals.append(totalRow(this->sheet.rows, r, this->sheet.titles.size()));
    included.reserve(totals.size());
    for (bool total : totals)
        included.append(!total);
}

// Fields flagged for everyone are offered only when the user's data scope is empty.
bool TImportPlan::Offered(int field) const { return field >= 0 && field < kind.fields.size() && (everyone || !kind.fields[field].everyone); }

QString TImportPlan::TitlesKey() const
{
    QStringList keys;
    for (const QString& title : sheet.titles)
        keys << titleKey(title);
    // The keys are sorted, so the same titles in a different column order find the same remembered
    // mapping.
    keys.sort();
    return keys.join(u'\n');
}

QString TImportPlan::MappingText() const
{
    QStringList lines;
    for (int c = 0; c < mapping.size(); ++c)
        lines << titleKey(sheet.titles[c]) + u'\t' + (mapping[c] >= 0 ? kind.fields[mapping[c]].column : QString());
    return lines.join(u'\n');
}

void TImportPlan::MapByTitles()
{
    QHash<QString, int> fieldOfTitle;
    for (int f = 0; f < kind.fields.size(); ++f)
        if (Offered(f))
            for (const QString& title : kind.fields[f].titles)
                if (!fieldOfTitle.contains(titleKey(title)))
                    fieldOfTitle.insert(titleKey(title), f);
    QSet<int> taken;
    for (int c = 0; c < sheet.titles.size(); ++c) {
        const int field = fieldOfTitle.value(titleKey(sheet.titles[c]), -1);
        // When several columns share a title, only the first of them gets the field.
        mapping[c] = field >= 0 && !taken.contains(field) ? field : -1;
        if (field >= 0)
            taken.insert(field);
    }
    // A mapping chosen for the same titles before: title -> field column ("" for 不导入).
    QSqlQuery q = dm().Run(QStringLiteral("select Mapping from hb_ImportMapping where Target=? and Titles=?"), {kind.table, TitlesKey()});
    if (!q.next())
        return;
    QHash<QString, QString> columnOfTitle;
    for (const QString& line : q.value(0).toString().split(u'\n'))
        columnOfTitle.insert(line.section(u'\t', 0, 0), line.section(u'\t', 1));
    taken.clear();
    // The remembered mapping replaces the title match only for columns it names; any other column
    // keeps its title match.
    for (int c = 0; c < sheet.titles.size(); ++c) {
        const QString key = titleKey(sheet.titles[c]);
        if (!columnOfTitle.contains(key))
            continue;
        const int field = kind.FieldIndex(columnOfTitle.value(key));
        mapping[c] = Offered(field) && !taken.contains(field) ? field : -1;
        if (mapping[c] >= 0)
            taken.insert(field);
    }
}

QString TImportPlan::Value(int row, const QString& column) const
{
    // A field that no column maps to reads as empty on every row.
    const int c = columnOfField.value(column, -1);
    return c < 0 ? QString() : sheet.rows.Cell(row, c).trimmed();
}

QString TImportPlan::StoredValue(int row, const QString& column) const
{
    const QString text = Value(row, column);
    const int field = kind.FieldIndex(column);
    if (field < 0 || !kind.fields[field].date)
        return text;
    // A date field's text that is no date also gives an empty value, so it is stored as NULL.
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
    // The number is padded to at least four digits: 7 gives the prefix followed by "0007", and
    // 12345 keeps all five digits.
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
    // When the only note is the generated-code note, it is not stored; RowCheck rebuilds it from
    // codeNumber, which saves a string for each row.
    kept.generatedNoteOnly = check.codeGenerated && check.note == GeneratedCodeNote(check.code);
    if (!check.note.isEmpty() && !kept.generatedNoteOnly)
        notes.insert(row, check.note);
    if (!check.changes.isEmpty())
        changes.insert(row, check.changes);
    // A customer's name is stored once, however many rows point to it.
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
    // No note goes with another user's customer, so nothing about it reaches the preview.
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
    // Changes are listed only for duplicates of stored rows; a duplicate of a row above has
    // nothing stored yet to compare with.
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
        // The dictionary is checked before the fixed choices; both only add notes and never stop a
        // row.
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
        // An owner cell left empty leaves check.owner as it was, so the row goes to the importing
        // user.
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
    // One slot per sheet row, so Store and RowCheck can index by row number.
    checks.assign(size_t(sheet.rows.size()), TStoredCheck());
    notes.clear();
    changes.clear();
    customerNames.clear();
    // The prefix of generated codes is the day the check ran.
    codePrefix = Clock::today().toString(QStringLiteral("yyyyMMdd")) + u'-';
    // The dictionary, read once per check.
    lists.clear();
    // The dictionary maps each code number to the set of its allowed texts.
    QSqlQuery q = readOnce(QStringLiteral("select CodeNum, Datum from hb_SysCodeChild"));
    while (q.next())
        lists[q.value(0).toString()].insert(q.value(1).toString());
    // The users a row can be given to, by display name first, then by login name.
    owners.clear();
    ownerByName.clear();
    // Users are read only when the owner column is mapped. Display names are matched first, and
    // login names are used only where no display name already takes that key. Because users come
    // in ID order, the lowest ID wins a name shared by several users.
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
    // A progress callback that returns false cancels the check and undoes it.
    if (!(kind.target == TImportTarget::Customers ? CheckCustomers(progress) : CheckContacts(progress)))
        return cancelled();
    // Changes are worked out only after every row is checked, so the stored rows can be read in a
    // few queries.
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
        QSqlQuery q = dm().Run(QStringLiteral("select ID, CusCode, Customer, %1 from hb_CustomerInfo order by ID").arg(scope), params);
        while (q.next()) {
            const TStoredCustomer customer{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                                           q.value(3).toInt() == 1};
            const QString code = customer.code.trimmed();
            // The code is the key after trimming, and the lowest ID holds a code that several
            // customers share. A name keeps all of its customers, because the in-scope test
            // chooses among them later.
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
        // The capacity is the smallest power of two of at least 16 that is twice the expected
        // count: 1000 rows give 2048 slots.
        size_t capacity = 16;
        while (capacity < size_t(expected) * 2)
            capacity *= 2;
        table.assign(capacity, TSlot());
    }
    int Find(const QString& key) const
    {
        const quint32 hash = quint32(qHash(key));
        // Linear probing stops at an empty slot (row -1). A matching hash is confirmed by reading
        // the key again through keyOf. The table is never full, because the load stays at most
        // half.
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
        // Growing happens only when more keys come than expected, because the initial capacity
        // already holds twice that number.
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
        // The stored hashes are placed again, so no key is read back from the sheet while growing.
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
        // Numbers already stored or typed in the sheet are skipped. number carries over between
        // calls, so each new row gets a higher number than the one before.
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
    // Every code typed anywhere in the sheet is gathered first, so a generated code never repeats
    // a code typed further down.
    TFirstRows typedCodes(codeOf, rows);
    for (int r = 0; r < rows; ++r)
        if (const QString code = codeOf(r); !code.isEmpty())
            typedCodes.Add(code, r);
    TCodeMaker codes(*this, stored.byCode, typedCodes);
    // These two tables fill up as rows are checked, so they only ever hold rows above the current
    // one.
    TFirstRows codesAbove(codeOf, rows);
    TFirstRows namesAbove(nameOf, rows);
    for (int r = 0; r < rows; ++r) {
        // Progress is reported every CheckProgressStep rows, and a false reply stops the check.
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
    // Rows that end here as errors are never added to codesAbove or namesAbove, so a later row
    // with the same code or name is not a duplicate of them.
    if (sheet.rows.Faulty(r))
        return errorRow(sheet.rows.Fault(r));
    if (name.isEmpty())
        return errorRow(QStringLiteral("客户名称不能为空"));
    TRowCheck owned;
    if (const QString fault = OwnerAndDate(r, owned); !fault.isEmpty())
        return errorRow(fault);
    const QList<TStoredCustomer> named = stored.byName.value(key);
    const auto namedInScope = std::find_if(named.cbegin(), named.cend(), [](const TStoredCustomer& c) { return c.inScope; });
    // The order of the tests: stored code, code above, stored name within scope, stored name only
    // outside scope, then name above. A code held by another user's customer makes an others row,
    // and that row is still marked as a code duplicate.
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
    // Every row without a code takes a number, duplicates and others rows too, so the numbers
    // follow the order of the sheet.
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
    // The generated-code note is added only for rows that will be inserted as new.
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
        QSqlQuery q = readOnce(QStringLiteral("select ID, CusID, PersonName from hb_CustomerPerson order by ID"));
        while (q.next()) {
            // The key is the customer's ID, a newline, then the compared name; the lowest contact
            // ID holds a key that several contacts share.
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
        // A code that finds another user's customer settles the matter, and the name is not tried.
        // When the code finds nothing, the name decides: two or more customers in scope are an
        // error, one is the match, and a name held only outside the user's scope makes an others
        // row.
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
        // A stored contact is checked before the rows above. Only rows that are not duplicates are
        // added, so earlierRow always points to the first row with that key.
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
// The columns 更新 writes from a row: the fields the row fills, without the keys, the owner and
// the record date.
bool updatedColumn(TImportTarget target, const QString& column)
{
    // The customer name is left out for contacts, because it always follows the customer that was
    // found.
    return !column.startsWith(u'@') && column != u"CusCode" && column != u"Date1" &&
           !(column == u"CusName" && target == TImportTarget::Contacts);
}

// A digit string the update would store without the leading zeros the stored value has.
bool losesLeadingZero(const QString& stored, const QString& value)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // With stored "007" and value "7" the result is true; with "0123" and "12" it is false.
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
    // IDs are read in groups of 500, which keeps each statement's placeholder count bounded.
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
        // A duplicate whose stored row has since gone gets no change text.
        if (!rows.contains(check.existingId) || check.state != TRowState::Duplicate)
            continue;
        const QSqlRecord& stored = rows[check.existingId];
        QStringList changes;
        for (const TImportField& field : kind.fields) {
            if (!updatedColumn(kind.target, field.column))
                continue;
            const QString value = StoredValue(r, field.column);
            const QString old = ui::StoredText(stored.value(field.column));
            // An empty cell never overwrites a stored value, just as Update skips empty values.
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

// --- writing -----------------------------------------------------------------------------------------

QString TImportSummary::Text() const
{
    return QStringLiteral("导入%1条，更新%2条，跳过%3条，错误%4条").arg(added).arg(updated).arg(skipped).arg(errors);
}

namespace {
// A record of what one row of the import wrote, for taking it back.
struct TWrittenRow {
    QString table;
    qlonglong id = 0;
    bool added = true;
    QJsonObject oldValues;   // an update: the values it replaced
    QJsonObject newValues;   // the values written
};

QJsonValue jsonText(const QVariant& value)
{
    return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(ui::StoredText(value));
}

// The prepared statements of one import, each prepared once.
class TImportWriter {
public:
    explicit TImportWriter(const TImportPlan& plan) : plan(plan)
    {
        // The order of columns is the order of the placeholders. Date1 and the owner columns come
        // last, and CusID is added for contacts.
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
        const TRowCheck check = plan.RowCheck(row);
        // A row without a mapped owner goes to the importing user and that user's department.
        const TImportOwner owner = check.owner >= 0 ? plan.Owners()[check.owner]
                                                    : TImportOwner{CurrentUser.UserID.toLongLong(), CurrentUser.UserName,
                                                                   CurrentUser.DeptID.toLongLong(), CurrentUser.DeptName};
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
            // A NULL is logged as JSON null; on undo, unchanged reads it back as empty text, which
            // matches an empty stored value.
            record.newValues.insert(column, jsonText(value));
        }
        run(insert);
        const qlonglong id = Tdm::NewKey(insert);
        record.id = id;
        written << record;
        // A first contact is made only when the main contact cell is filled.
        if (plan.kind.target == TImportTarget::Customers && !plan.Value(row, QStringLiteral("CusPerson")).isEmpty()) {
            firstContact.bindValue(0, id);
            run(firstContact);
            const std::pair<const char*, const char*> copied[] = {
                {"PersonName", "CusPerson"}, {"CusDept", "CusDept"},   {"CusID", "ID"},          {"CusName", "Customer"},
                {"MovePhone", "CusMovePhone"}, {"Phone", "CusPhone"}, {"eMail", "CusMail"},      {"UserID", "UserID"},
                {"UserName", "UserName"},   {"DeptID", "DeptID"},     {"DeptName", "DeptName"}, {"Date1", "Date1"}};
            TWrittenRow contact{QStringLiteral("hb_CustomerPerson"), Tdm::NewKey(firstContact)};
            // The contact's logged values are taken from the customer's logged values through the
            // column pairs; CusID is logged as the new customer ID in text form.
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
        QStringList filled;
        QVariantList values;
        for (const QString& column : columns) {
            // Besides the columns updatedColumn leaves out, the customer and the owner columns
            // never change on an update.
            if (!updatedColumn(plan.kind.target, column) || column == u"CusID" || column == u"UserID" || column == u"UserName" ||
                column == u"DeptID" || column == u"DeptName")
                continue;
            const QString value = plan.StoredValue(row, column);
            if (value.isEmpty())
                continue;
            filled << column;
            values << value;
        }
        // When the row fills none of the columns, nothing is written and nothing is logged.
        if (filled.isEmpty())
            return;
        TWrittenRow record{plan.kind.table, id, false};
        // The old values are read before the update, so undo can put them back.
        QSqlQuery old = dm().Run(QStringLiteral("select %1 from %2 where ID=?").arg(filled.join(u','), plan.kind.table), {id});
        if (old.next())
            for (int i = 0; i < filled.size(); ++i)
                record.oldValues.insert(filled[i], jsonText(old.value(i)));
        const QString key = filled.join(u',');
        // Statements are kept by their exact list of columns, so rows that fill the same columns
        // reuse one prepared statement.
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
        // The ID is bound last, to the placeholder of the where clause.
        update.bindValue(values.size(), id);
        run(update);
        written << record;
    }

private:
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
    // The remembered mapping for these titles is replaced, even when the import wrote no row.
    dm().Run(QStringLiteral("delete from hb_ImportMapping where Target=? and Titles=?"), {plan.kind.table, plan.TitlesKey()});
    dm().Run(QStringLiteral("insert into hb_ImportMapping(Target,Titles,Mapping) values(?,?,?)"),
             {plan.kind.table, plan.TitlesKey(), plan.MappingText()});
    if (written.isEmpty())
        return;
    QSqlQuery last = dm().Run(QStringLiteral("select max(ID) from hb_ImportLog"));
    // The next log ID is one more than the largest, read inside the import's transaction.
    const qlonglong importId = (last.next() ? last.value(0).toLongLong() : 0) + 1;
    dm().Run(QStringLiteral("insert into hb_ImportLog(ID,Target,FileName,UserID,UserName,ImportTime,Added,Updated,Skipped,Errors) "
                            "values(?,?,?,?,?,?,?,?,?,?)"),
             {importId, plan.kind.table, fileName, CurrentUser.UserID.toLongLong(), CurrentUser.UserName,
              ui::DateTimeText(Clock::now()), summary.added, summary.updated, summary.skipped, summary.errors});
    QSqlQuery row(dm().SysConn());
    if (!row.prepare(QStringLiteral("insert into hb_ImportRow(ImportID,Seq,TableName,RowID,Action,OldValues,NewValues) "
                                    "values(?,?,?,?,?,?,?)")))
        throw DbError(row.lastError());
    for (int i = 0; i < written.size(); ++i) {
        const TWrittenRow& w = written[i];
        // Seq numbers rows from 1 in the order they were written; added rows have NULL old values.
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
        // Excluded rows are skipped before their state is looked at.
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
            const qlonglong target = check.existingId ? check.existingId : stored.value(check.earlierRow);
            stored[r] = target;
            // Update needs a target: a duplicate of a row above that was never written cannot be
            // updated.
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
        if (progress && (r + 1) % ImportProgressStep == 0 && !progress(r + 1, total)) {
            summary = TImportSummary();
            summary.cancelled = true;
            return summary;   // rolled back as the transaction ends
        }
    }
    // The final call to progress can still cancel, and then nothing is kept.
    if (progress && !progress(total, total)) {
        summary = TImportSummary();
        summary.cancelled = true;
        return summary;
    }
    // The log and the mapping go into the same transaction as the rows they describe.
    recordImport(plan, summary, written, fileName);
    transaction.commit();
    return summary;
}

// --- taking an import back ---------------------------------------------------------------------------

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
    // Only the latest import of this target by this user that is not yet undone is chosen.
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
    // Grouped by the CusID logged for each row, which is the new customer's ID.
    if (target == TImportTarget::Customers)
        for (const TRecordedRow& row : rows)
            if (row.added && row.table == u"hb_CustomerPerson")
                firstContacts[row.newValues.value(QStringLiteral("CusID")).toString().toLongLong()].append(row);
    for (const TRecordedRow& row : rows) {
        // The first contacts of a customer import match no branch of their own; they are deleted
        // together with their customer. The customer is kept when it or any of its first contacts
        // has changed, or when it has visits, orders or more contacts than the import made: one
        // first contact and a count of 2 mean it is kept.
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
            // The contacts are deleted before their customer.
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
                // A logged JSON null is restored as a NULL string value.
                values << (it.value().isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(it.value().toString()));
            }
            values << row.id;
            dm().Run(QStringLiteral("update %1 set %2 where ID=?").arg(row.table, sets.join(u',')), values);
            ++summary.restored;
        }
    }
    // The import is marked as undone even when every row was kept, so the next undo goes back to
    // the import before it.
    dm().Run(QStringLiteral("update hb_ImportLog set UndoneTime=? where ID=?"), {ui::DateTimeText(Clock::now()), importId});
    transaction.commit();
    return summary;
}
