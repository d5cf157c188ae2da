/*
 * Turns operations-log rows into readable text. A static list of the logged tables, each with a
 * kind name and column captions, is searched by table name without regard to case. The customer
 * table takes its order and captions from the field catalogue first. ContentText orders a row's
 * keys by those captions, hides key and id columns, and renders each value through ValueText.
 * ObjectCell and ContentCell split the '|'-joined texts that ObjectColumn and ContentColumn build
 * in SQL, so each pair must keep the same layout.
 */
#include "data/AuditText.h"

#include "data/CustomerFields.h"
#include "data/FieldCatalog.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace AuditText {

namespace {
// One logged table: its name as LoggedTables() spells it, the kind word shown before a record's
// name, and column captions in the order Ordered shows them.
struct TLogged {
    const char* table;
    const char* kind;
    QList<QPair<const char*, const char*>> captions;   // beside the field catalogue's
};

const QList<TLogged>& Logged()
{
    // Built once on first call and kept for the program's life, so the pointers Find returns never
    // dangle.
    static const QList<TLogged> tables{
        {"hb_CustomerInfo", "客户", {{"UserName", "业务员"}, {"DeptName", "所属部门"}, {"Date1", "添加日期"},
                                     {"LastVisDate", "最后拜访日期"}, {"VisState", "拜访情况"}}},
        {"hb_CustomerPerson", "联系人", {{"CusName", "所属客户"}, {"PersonName", "联系人"}, {"CusDept", "所属部门"},
                                         {"Birthday", "出生日期"}, {"Sex", "性别"}, {"ZW", "职务"}, {"MovePhone", "手机"},
                                         {"Phone", "电话"}, {"eMail", "邮箱"}, {"QQ", "QQ"}, {"MSN", "MSN"},
                                         {"Address", "地址"}, {"PersonLike", "爱好"}, {"Memo1", "备注"}, {"JG", "籍贯"},
                                         {"UserName", "业务员"}, {"DeptName", "部门"}, {"Date1", "添加日期"}}},
        {"hb_VisitInfo", "拜访记录", {{"VisCode", "编号"}, {"CusName", "客户名称"}, {"VisPerson", "接待人"},
                                       {"VisType", "接触方式"}, {"VisState", "拜访情况"}, {"VisDate", "拜访日期"},
                                       {"VisTime", "拜访时间"}, {"NextDate", "下次拜访日期"}, {"NextTime", "下次拜访时间"},
                                       {"GTMB", "沟通目标"}, {"GTNR", "沟通内容"}, {"Product", "针对产品"},
                                       {"UserName", "业务员"}, {"DeptName", "部门"}, {"Date1", "添加日期"}}},
        {"hb_OrderInfo", "订单", {{"OrderID", "订单编号"}, {"CusName", "客户名称"}, {"OrderType", "订单来源"},
                                   {"PayType", "支付方式"}, {"OrderState", "订单状态"}, {"TumoverDate", "促成日期"},
                                   {"htMoney", "合同金额"}, {"yfMoney", "已付金额"}, {"MoneyState", "付款状态"},
                                   {"UserName", "业务员"}, {"DeptName", "部门"}, {"Date1", "添加日期"}}},
        {"hb_OrderDetail", "订单明细", {{"OrderID", "订单编号"}, {"ProductName", "产品名称"}, {"Colors", "颜色"},
                                         {"cpxh", "型号"}, {"Price", "单价"}, {"Qty", "数量"}, {"Units", "单位"},
                                         {"SumMoney", "金额"}, {"WarnDate", "到期提醒日期"}, {"Memo1", "备注"}}},
        {"hb_Due", "回款", {{"DueNum", "编号"}, {"OrderID", "订单编号"}, {"CusName", "客户名称"}, {"Amount", "回款金额"},
                             {"DueDate", "回款日期"}, {"DueUser", "回款人"}, {"MethordName", "汇款方式"},
                             {"Remarks", "备注"}, {"IsDel", "冲销"}, {"UserName", "业务员"}, {"DeptName", "部门"},
                             {"Date1", "添加日期"}}},
        {"hb_DayWork", "日程", {{"Title", "主题"}, {"Memo1", "详细描述"}, {"PlantDate", "安排日期"},
                                 {"PlantTime", "安排时间"}, {"State", "紧急程度"}, {"UserName", "安排人"},
                                 {"Date1", "添加日期"}}},
        {"hb_WeekWork", "周计划", {{"PlanCode", "编号"}, {"PlanTitle", "期号"}, {"PlanMemo", "计划内容"},
                                   {"PlanFlag", "完成情况"}, {"PlanReason", "未完成原因"}, {"PlanJY", "意见或建议"},
                                   {"StartDate", "开始日期"}, {"EndDate", "结束日期"}, {"UserName", "制定人"},
                                   {"Date1", "制定日期"}}},
        {"hb_MonthWork", "月计划", {{"PlanCode", "编号"}, {"PlanTitle", "期号"}, {"PlanMemo", "计划内容"},
                                    {"PlanFlag", "完成情况"}, {"PlanReason", "未完成原因"}, {"PlanJY", "意见或建议"},
                                    {"StartDate", "开始日期"}, {"EndDate", "结束日期"}, {"UserName", "制定人"},
                                    {"Date1", "制定日期"}}},
        {"hb_ProductInfo", "产品", {{"ProductCode", "产品编号"}, {"ProductName", "产品名称"}, {"Type1", "产品类别"},
                                    {"Colors", "颜色"}, {"cpxh", "型号"}, {"BuyPrice", "成本价格"},
                                    {"SalePrice", "销售价格"}, {"Units", "单位"}}},
        {"hb_SysUser", "用户", {{"LogName", "登录名称"}, {"UseName", "用户名称"}, {"DeptName", "部门"},
                                 {"RoleName", "角色"}, {"Birthday", "出生日期"}, {"Phone", "电话"},
                                 {"MovePhone", "手机"}, {"eMail", "邮箱"}, {"QQ", "QQ"}, {"Address", "地址"},
                                 {"State", "状态"}}},
        {"hb_SysRole", "角色", {{"RoleName", "角色名称"}, {"FindRole", "数据范围"}, {"Vis", "显示"}}},
        {"hb_SysPower", "权限", {{"RoleName", "角色名称"}, {"MenuName", "功能"}}},
        {"hb_SysDept", "部门", {{"DeptName", "部门名称"}, {"TopID", "上级部门"}, {"Date1", "添加日期"}, {"xh", "显示顺序"}}},
        {"hb_SysArea", "地区", {{"AreaName", "地区名称"}, {"TopID", "上级地区"}, {"xh", "显示顺序"}}},
        {"hb_SysCode", "字典类别", {{"CodeNum", "类别编号"}, {"CodeName", "类别名称"}, {"xh", "显示顺序"}}},
        {"hb_SysCodeChild", "数据字典", {{"Datum", "名称"}, {"CodeNum", "类别编号"}, {"xh", "显示顺序"}}},
    };
    return tables;
}

const TLogged* Find(const QString& table)
{
    // Linear and case-insensitive, so the server's lower-case names match; the first entry that
    // matches is returned.
    for (const TLogged& t : Logged())
        if (table.compare(QLatin1String(t.table), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Keys, owners' ids and the parents' ids say nothing a reader can use; the names beside them do.
bool Shown(const QString& column)
{
    // Compared without case, so "id" or "CusId" are hidden as well.
    static const QStringList hidden{QStringLiteral("ID"), QStringLiteral("UserID"), QStringLiteral("DeptID"),
                                    QStringLiteral("RoleID"), QStringLiteral("CusID")};
    return !hidden.contains(column, Qt::CaseInsensitive);
}

// The keys of row in the order the table's screens show its fields, then any others.
QStringList Ordered(const QString& table, const QJsonObject& row)
{
    // For customers the catalogue's order comes first, then the list's own captions; a column
    // named in both is taken once by the contains check below.
    QStringList order;
    if (table.compare(QLatin1String("hb_CustomerInfo"), Qt::CaseInsensitive) == 0)
        for (const TField& f : CustomerFields().Fields())
            order << f.column;
    if (const TLogged* t = Find(table))
        for (const auto& caption : t->captions)
            order << QString::fromLatin1(caption.first);
    QStringList keys;
    // Each listed column picks the row's key with its own spelling, so row.value(key) still finds
    // it. Example for hb_SysRole with row {"extra", "rolename", "vis"}: the result is rolename,
    // vis, extra.
    for (const QString& column : std::as_const(order))
        for (const QString& key : row.keys())
            if (key.compare(column, Qt::CaseInsensitive) == 0 && !keys.contains(key))
                keys << key;
    // Columns without a caption follow in QJsonObject's key order, which is alphabetical.
    for (const QString& key : row.keys())
        if (!keys.contains(key))
            keys << key;
    return keys;
}

// Example: "hb_Due|修改|[{"a":"x|y"},null]" with parts 3 gives hb_Due, 修改, and the rejoined rest
// [{"a":"x|y"},null]. The leading parts must hold no '|' of their own. With fewer pieces than
// parts the result is empty.
QString Packed(const QString& packed, int part, int parts)
{
    // "table|action|rest": the last part keeps any '|' of its own
    QStringList pieces = packed.split(QLatin1Char('|'));
    if (pieces.size() < parts)
        return {};
    if (part < parts - 1)
        return pieces.at(part);
    return pieces.mid(parts - 1).join(QLatin1Char('|'));
}
}

const QStringList& LoggedTables()
{
    // Filled once, in the order of the list.
    static const QStringList names = [] {
        QStringList list;
        for (const TLogged& t : Logged())
            list << QString::fromLatin1(t.table);
        return list;
    }();
    return names;
}

QString TableOf(const QString& name)
{
    const TLogged* t = Find(name);
    // Returns the list's spelling, so "hb_customerinfo" becomes "hb_CustomerInfo".
    return t ? QString::fromLatin1(t->table) : QString();
}

QString KindName(const QString& table)
{
    const TLogged* t = Find(table);
    return t ? QString::fromUtf8(t->kind) : table;
}

QString Caption(const QString& table, const QString& column)
{
    const TLogged* t = Find(table);
    if (!t)
        return column;
    // Find has already settled the spelling, so an exact comparison is enough here.
    if (QLatin1String(t->table) == QLatin1String("hb_CustomerInfo"))
        for (const TField& f : CustomerFields().Fields())
            if (f.column.compare(column, Qt::CaseInsensitive) == 0)
                return f.caption;
    // Used for every table, and for customer columns the catalogue does not caption.
    for (const auto& [name, caption] : t->captions)
        if (column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(caption);
    return column;
}

QString ObjectText(const QString& table, const QString& rowName)
{
    return QStringLiteral("%1“%2”").arg(KindName(table), rowName);
}

QString ValueText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("空");
    // Fifteen significant digits without trailing zeros: 3.0 gives "3" and 12.50 gives "12.5".
    // Larger magnitudes switch to exponent form.
    case QJsonValue::Double: {
        const double d = value.toDouble();
        return QString::number(d, 'g', 15);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case QJsonValue::String: {
        QString text = value.toString();
        // the server's timestamps: 2024-05-01T09:30:00
        if (text.size() >= 19 && text.at(10) == QLatin1Char('T') && text.at(4) == QLatin1Char('-'))
            text[10] = QLatin1Char(' ');
        return text.isEmpty() ? QStringLiteral("空") : text;
    }
    default:
        // Arrays and objects are shown as compact JSON.
        return QString::fromUtf8(QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact));
    }
}

QString ContentText(const QString& table, const QString& action, const QJsonObject& before, const QJsonObject& after)
{
    QStringList parts;
    // Walks the after row's keys, so a column present only in before is not listed, and a key
    // missing from before reads 空.
    if (action == QStringLiteral("修改")) {
        for (const QString& key : Ordered(table, after))
            if (Shown(key))
                parts << QStringLiteral("%1：%2 → %3").arg(Caption(table, key), ValueText(before.value(key)), ValueText(after.value(key)));
    } else {
        // 删除 shows the old values and every other action the new. Nulls and empty strings are
        // skipped, but false and 0 are still shown.
        const QJsonObject& row = action == QStringLiteral("删除") ? before : after;
        for (const QString& key : Ordered(table, row)) {
            const QJsonValue value = row.value(key);
            if (Shown(key) && !value.isNull() && !(value.isString() && value.toString().isEmpty()))
                parts << QStringLiteral("%1：%2").arg(Caption(table, key), ValueText(value));
        }
    }
    return parts.join(QStringLiteral("；"));
}

QJsonObject Values(const QString& json)
{
    // Malformed text, or JSON that is not an object, also gives an empty object.
    return json.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(json.toUtf8()).object();
}

// In SQL, || with NULL gives NULL, so the coalesce keeps the table name when RowName is NULL. A
// RowName holding '|' survives because the last part is rejoined.
QString ObjectColumn() { return QStringLiteral("TableName || '|' || coalesce(RowName, '')"); }

QString ContentColumn()
{
    // Gives "table|action|[old,new]", so ContentCell can read the rest as a two-element JSON
    // array. A NULL side becomes the literal null, which toObject turns into an empty object.
    return QStringLiteral("TableName || '|' || Action || '|[' || coalesce(cast(OldValues as text), 'null') || ',' || "
                          "coalesce(cast(NewValues as text), 'null') || ']'");
}

QString ObjectCell(const QString& packed)
{
    // A NULL cell arrives here as an empty text.
    if (packed.isEmpty())
        return {};
    return ObjectText(Packed(packed, 0, 2), Packed(packed, 1, 2));
}

QString ContentCell(const QString& packed)
{
    // Empty when the text has fewer than three '|'-separated parts.
    const QString rest = Packed(packed, 2, 3);
    if (rest.isEmpty())
        return {};
    // A missing or non-object element reads as an empty object, so ContentText then lists nothing
    // for that side.
    const QJsonArray both = QJsonDocument::fromJson(rest.toUtf8()).array();
    return ContentText(Packed(packed, 0, 3), Packed(packed, 1, 3), both.at(0).toObject(), both.at(1).toObject());
}
}
