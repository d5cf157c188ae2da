/*
 * Builds the catalog of hb_CustomerInfo's fields once and hands it out by reference. Each entry
 * names a column, its caption, its type, the uses it takes part in and, for an import, further
 * titles the column may appear under. Variants change a field's caption or place for the uses they
 * name. Area fields point to their parent column, so province, city and county form a chain, and
 * width 2 marks Customer and the three memos.
 */
#include "data/CustomerFields.h"

namespace {
using enum TFieldUse;
using enum TFieldType;

// Shown in the list, the detail list and its export, stored by the editor and shown in the
// overview, filled by an import.
constexpr TFieldUses Everywhere = List | Editor | View | Detail | Export | Import;
// Stored by the editor, shown in the overview, filled by an import.
constexpr TFieldUses Edited = Editor | View | Import;
// Those also shown in the detail list and exported.
constexpr TFieldUses EditedAndDetailed = Edited | Detail | Export;

// Only CusCode and Customer are required, and each Datum field carries its own datum code.
// UserName and Date1 are stamped and leave Editor out of their uses. CusZip, CusAreaNum, CusInter
// and the three memos are Edited only, so they appear in neither list nor the export.
TFieldCatalog Make()
{
    // The order of the editor's stored columns and of the import's fields; the lists take it too
    // unless a variant moves a field.
    return TFieldCatalog(QStringLiteral("hb_CustomerInfo"), {
        {.column = "CusCode", .caption = "客户编号", .uses = Everywhere, .required = true,
         .importTitles = {"编号", "客户代码", "Account Number"}},
        {.column = "Customer", .caption = "客户名称", .uses = Everywhere, .width = 2, .required = true,
         .importTitles = {"客户全称", "公司名称", "单位名称", "企业名称", "Account Name", "Name"}},
        {.column = "CusName", .caption = "客户简称", .uses = Edited | List, .importTitles = {"简称"}},
        {.column = "CusDept", .caption = "担任职务", .uses = Everywhere, .variants = {{List, "职务"}, {View, "担务职务"}}},
        {.column = "CusPerson", .caption = "主联系人", .uses = Everywhere, .importTitles = {"联系人"},
         .variants = {{List, {}, "CusDept"}}},
        {.column = "CusType", .caption = "客户类型", .type = Datum, .uses = Everywhere, .datum = "A010", .importTitles = {"Type"}},
        {.column = "CusSource", .caption = "客户来源", .type = Datum, .uses = Everywhere, .datum = "A009",
         .importTitles = {"Account Source"}},
        {.column = "CusBind", .caption = "客户关系", .type = Datum, .uses = Everywhere, .datum = "A008",
         .variants = {{Detail | Export, {}, "CusSource"}}},
        {.column = "CusBuyType", .caption = "经营模式", .type = Datum, .uses = Everywhere, .datum = "A007"},
        {.column = "CusSumPerson", .caption = "人员规模", .type = Datum, .uses = Everywhere, .datum = "A012",
         .importTitles = {"员工人数"}},
        {.column = "CusSumMoney", .caption = "注册资金", .type = Datum, .uses = Everywhere, .datum = "A015"},
        {.column = "CusBusiness", .caption = "所属行业", .type = Datum, .uses = Everywhere, .datum = "A013",
         .importTitles = {"行业", "Industry"}},
        {.column = "CusYearMoney", .caption = "年营业额", .type = Datum, .uses = Everywhere, .datum = "A011"},
        {.column = "CusCountry", .caption = "省份", .type = Area, .uses = EditedAndDetailed,
         .importTitles = {"省", "所在省份", "Billing State", "Billing State/Province"}},
        {.column = "CusArea", .caption = "地市", .type = Area, .uses = EditedAndDetailed, .parent = "CusCountry",
         .importTitles = {"城市", "市", "所在城市", "Billing City"}},
        {.column = "CusChildArea", .caption = "县区", .type = Area, .uses = EditedAndDetailed, .parent = "CusArea",
         .importTitles = {"区县"}},
        {.column = "CusZip", .caption = "邮政编码", .uses = Edited,
         .importTitles = {"邮编", "Billing Postal Code", "Billing Zip/Postal Code"}},
        {.column = "CusAreaNum", .caption = "区号", .uses = Edited},
        {.column = "CusPhone", .caption = "电话", .uses = Everywhere,
         .importTitles = {"联系电话", "座机", "固定电话", "Phone", "Phone Office", "Office Phone"}},
        {.column = "CusFax", .caption = "传真", .uses = Everywhere, .importTitles = {"Fax"}},
        {.column = "CusMovePhone", .caption = "手机", .uses = Everywhere, .importTitles = {"手机号", "手机号码", "Mobile", "Mobile Phone"}},
        {.column = "CusMail", .caption = "邮箱", .uses = Everywhere, .importTitles = {"Email", "E-mail", "邮件"},
         .variants = {{Detail | Export, "电子邮箱"}}},
        {.column = "CusInter", .caption = "网站", .uses = Edited, .importTitles = {"网址", "Website"}},
        {.column = "CusAddress", .caption = "地址", .uses = Everywhere,
         .importTitles = {"详细地址", "Billing Street", "Billing Address"}, .variants = {{Detail | Export, "联系地址"}}},
        {.column = "CusMemo", .caption = "客户描述", .type = Memo, .uses = Edited, .width = 2,
         .importTitles = {"描述", "备注", "说明", "Description"}},
        {.column = "ThreeYearInfo", .caption = "三年目标", .type = Memo, .uses = Edited, .width = 2},
        {.column = "QZTZ", .caption = "潜在挑战", .type = Memo, .uses = Edited, .width = 2},
        {.column = "UserName", .caption = "拥有人", .type = Owner, .uses = Detail | Export | Import, .stamped = true,
         .importTitles = {"所属业务员", "业务员", "负责人", "Account Owner", "Owner"}},
        {.column = "Date1", .caption = "添加日期", .type = Date, .uses = List | Detail | Export | Import, .stamped = true,
         .importTitles = {"创建日期", "Created Date"}},
    });
}
}

// A function-local static, built once on the first call under the language's rule for such
// statics; every later call returns the same object.
const TFieldCatalog& CustomerFields()
{
    // Callers receive only a const reference through CustomerFields, while the object itself stays
    // modifiable.
    static TFieldCatalog catalog = Make();   // not const: see TAddedField
    return catalog;
}
