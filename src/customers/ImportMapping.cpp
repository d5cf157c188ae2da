// The columns of a file and the fields they fill: the fields of each import with the titles they are
// known by, and the mapping of a file's titles to them, remembered for the next file with the same
// titles.
#include "customers/CustomerImport.h"

#include "data/Clock.h"
#include "data/CurrentUser.h"
#include "data/CustomerFields.h"
#include "data/dmUnit.h"
#include "files/Texts.h"

#include <algorithm>

#include <QSet>
#include <QSqlQuery>

// --- what each import fills --------------------------------------------------------------------------

int TImportKind::FieldIndex(const QString& column) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].column == column)
            return i;
    return -1;
}

namespace {
// What a company moving in from another program calls the owner and the date a record was made
// (other CRMs' and hand-kept sheets' titles), beside the titles the catalogue gives.
const QStringList OwnerTitles{QStringLiteral("负责人"),      QStringLiteral("归属人"),     QStringLiteral("所属人"),
                              QStringLiteral("客户负责人"),  QStringLiteral("跟进人"),     QStringLiteral("Assigned User"),
                              QStringLiteral("Assigned To"), QStringLiteral("Owner Name"), QStringLiteral("Owner")};
const QStringList CreatedTitles{QStringLiteral("建档日期"),    QStringLiteral("创建日期"),  QStringLiteral("创建时间"),
                                QStringLiteral("建档时间"),    QStringLiteral("录入日期"),  QStringLiteral("录入时间"),
                                QStringLiteral("Date Created"), QStringLiteral("Created Date"), QStringLiteral("Created Time"),
                                QStringLiteral("Created On"),   QStringLiteral("Create Date")};

QStringList withTitles(QStringList titles, const QStringList& more)
{
    titles << more;
    titles.removeDuplicates();
    return titles;
}

// The customer fields an import fills, in the catalogue's order, each known by the titles the
// program shows it under and those other programs write (spreadsheets kept by hand, other CRMs'
// exports in Chinese and English). The owner is found by name and stored with his key and
// department; the stamped fields are taken from a file only by a user who sees every record.
QList<TImportField> CustomerImportFields()
{
    QList<TImportField> fields;
    for (const TField& field : CustomerFields().Fields())
        if (field.In(TFieldUse::Import)) {
            QStringList titles = field.ImportTitles();
            if (field.type == TFieldType::Owner)
                titles = withTitles(titles, OwnerTitles);
            else if (field.column == u"Date1")
                titles = withTitles(titles, CreatedTitles);
            fields.append(TImportField(field.type == TFieldType::Owner ? QStringLiteral("@Owner") : field.column, titles,
                                       field.datum, {}, field.type == TFieldType::Date, field.stamped));
        }
    return fields;
}
}

const TImportKind& CustomerImport()
{
    static TImportKind kind{TImportTarget::Customers, QStringLiteral("导入客户"), CustomerFields().Table(), {}};
    // Made again when the catalogue changed (a test adds a field to it).
    static int revision = -1;
    if (revision != CustomerFields().Revision()) {
        kind.fields = CustomerImportFields();
        revision = CustomerFields().Revision();
    }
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
                                      {"@Owner", withTitles({"拥有人", "所属业务员", "业务员", "Contact Owner"}, OwnerTitles), {}, {}, false, true},
                                      {"Date1", withTitles({"添加日期"}, CreatedTitles), {}, {}, true, true},
                                  }};
    return kind;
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
}

QStringList TImportPlan::UnmappedNotes() const
{
    static const QStringList ownerWords{QStringLiteral("负责人"), QStringLiteral("拥有人"), QStringLiteral("业务员"),
                                        QStringLiteral("归属"),   QStringLiteral("所属人"), QStringLiteral("跟进人"),
                                        QStringLiteral("销售员"), QStringLiteral("owner"),  QStringLiteral("assigned")};
    static const QStringList dateWords{QStringLiteral("日期"), QStringLiteral("时间"), QStringLiteral("date"),
                                       QStringLiteral("time"), QStringLiteral("created"), QStringLiteral("建档")};
    const auto mapped = [this](const QString& column) {
        const int field = kind.FieldIndex(column);
        return field >= 0 && mapping.contains(field);
    };
    const auto looksLike = [](const QString& title, const QStringList& words) {
        const QString key = titleKey(title).toLower();
        return std::any_of(words.begin(), words.end(), [&](const QString& word) { return key.contains(word); });
    };
    const QString rights = everyone ? QString() : QStringLiteral("（只有能看到全部记录的用户可以从文件导入拥有人和添加日期）");
    QStringList notes;
    for (int c = 0; c < mapping.size(); ++c) {
        if (mapping[c] >= 0)
            continue;
        const QString& title = sheet.titles[c];
        if (!mapped(QStringLiteral("@Owner")) && looksLike(title, ownerWords))
            notes << QStringLiteral("“%1”列像是拥有人，但未导入：新增的记录都将归您（%2）所有%3").arg(title, CurrentUser.UserName, rights);
        else if (!mapped(QStringLiteral("Date1")) && looksLike(title, dateWords))
            notes << QStringLiteral("“%1”列像是日期，但未导入：新增的记录的添加日期都将是今天（%2）%3")
                         .arg(title, ui::DateText(Clock::today()), rights);
    }
    return notes;
}

bool TImportPlan::Offered(int field) const { return field >= 0 && field < kind.fields.size() && (everyone || !kind.fields[field].everyone); }

QString TImportPlan::TitlesKey() const
{
    QStringList keys;
    for (const QString& title : sheet.titles)
        keys << titleKey(title);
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
