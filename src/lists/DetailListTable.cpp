// The eight detail lists: table, date column, dialog, filters, grid columns and export file name.
#include "lists/DetailList.h"

#include "data/CustomerFields.h"

#include <array>

namespace {
// The only list whose columns come from a catalogue instead of a fixed list: the grid takes the
// fields for detail use, the export those for export use, each in catalogue order. It is also the
// only list with its own export columns (the others export the grid's columns) and the only one
// confirming with 确定 rather than 保存.
TDetailListConfig customerList()
{
    TDetailListConfig c;
    c.screenName = QStringLiteral("LCustomerForm");
    c.dialogName = QStringLiteral("LCustomerCForm");
    c.table = CustomerFields().Table();
    c.dateColumn = QStringLiteral("Date1");
    c.dateLabel = QStringLiteral("添加日期：");
    c.filters = {{"客户名称：", "CusName", "CusName"}, {"拥有人：", "UserName", "UserName"}};
    for (const auto& [column, title] : CustomerFields().ColumnsIn(TFieldUse::Detail))
        c.columns << TGridColumn{column, title};
    for (const auto& [column, title] : CustomerFields().ColumnsIn(TFieldUse::Export))
        c.exportColumns << TGridColumn{column, title};
    c.confirmCaption = QStringLiteral("确定");
    c.exportFileName = QStringLiteral("客户明细表.xls");
    c.title = QStringLiteral("客户明细");
    return c;
}

TDetailListConfig cusPersonList()
{
    TDetailListConfig c;
    c.screenName = QStringLiteral("LCusPersonForm");
    c.dialogName = QStringLiteral("LCusPersonCForm");
    c.table = QStringLiteral("hb_CustomerPerson");
    c.dateColumn = QStringLiteral("Date1");
    c.dateLabel = QStringLiteral("添加日期：");
    // Only the start-date edit is renamed; the end-date edit keeps the default name endDate.
    c.startDateName = QStringLiteral("startdate");
    c.filters = {{"客户名称：", "CusName", "CusName"},
                 {"联系人名：", "PersonName", "PersonName"},
                 {"拥  有  人：", "UserName", "UserName"}};
    c.columns = {{"PersonName", "联系人"}, {"Birthday", "出生日期"}, {"CusName", "所属客户"}, {"CusDept", "所属部门"},
                 {"Sex", "性别"},          {"ZW", "职务"},           {"MovePhone", "手机"},   {"Phone", "电话"},
                 {"eMail", "邮箱"},        {"Address", "地址"},      {"PersonLike", "爱好"},  {"Memo1", "详细描述"},
                 {"UserName", "拥有人"},   {"Date1", "添加日期"}};
    c.exportFileName = QStringLiteral("联系人明细表.xls");
    c.title = QStringLiteral("联系人明细");
    return c;
}

TDetailListConfig visitList()
{
    TDetailListConfig c;
    c.screenName = QStringLiteral("LVisitForm");
    c.dialogName = QStringLiteral("LVisitCForm");
    c.table = QStringLiteral("hb_VisitInfo");
    c.dateColumn = QStringLiteral("VisDate");
    c.dateLabel = QStringLiteral("拜访日期：");
    c.filters = {{"客户名称：", "CusName", "CusName"}, {"拥  有  人：", "UserName", "UserName"}};
    c.columns = {{"VisCode", "编号"},         {"CusName", "客户名称"},      {"VisPerson", "接待人"},
                 {"VisType", "接触方式"},     {"Product", "针对产品"},      {"VisState", "拜访情况"},
                 {"VisDate", "拜访日期"},     {"VisTime", "拜访时间"},      {"NextDate", "下次拜访日期"},
                 {"NextTime", "下次拜访时间"}, {"GTMB", "沟通目标"},        {"GTNR", "沟通内容"},
                 {"UserName", "拥有人"}};
    c.dialogCaption = QString(93, QLatin1Char('\\'));
    c.exportFileName = QStringLiteral("拜访记录取明细表.xls");
    c.title = QStringLiteral("拜访记录明细");
    return c;
}

TDetailListConfig orderList()
{
    TDetailListConfig c;
    c.screenName = QStringLiteral("LOrderForm");
    c.dialogName = QStringLiteral("LOrderCForm");
    c.table = QStringLiteral("hb_OrderInfo");
    // TumoverDate is the column as the table spells it; the date range is built on this exact
    // name.
    c.dateColumn = QStringLiteral("TumoverDate");
    c.dateLabel = QStringLiteral("促成日期：");
    c.filters = {{"客户名称：", "CusName", "CusName"}, {"业  务  员：", "UserName", "UserName"}};
    c.columns = {{"OrderID", "订单编号"},   {"CusName", "客户名称"},     {"OrderType", "订单来源"},
                 {"PayType", "支付方式"},   {"OrderState", "订单状态"},  {"TumoverDate", "促成日期"},
                 {"htMoney", "合同金额"},   {"yfMoney", "已付金额"},     {"UserName", "业务员"}};
    c.exportFileName = QStringLiteral("订单明细表.xls");
    c.title = QStringLiteral("订单明细");
    return c;
}

TDetailListConfig dueList()
{
    TDetailListConfig c;
    c.screenName = QStringLiteral("LDueForm");
    c.dialogName = QStringLiteral("LDueCForm");
    c.table = QStringLiteral("hb_Due");
    // The only list whose key is not "ID"; the key-ordered ways of reading rows, newest first, use
    // this name.
    c.key = QStringLiteral("id");
    c.dateColumn = QStringLiteral("DueDate");
    c.dateLabel = QStringLiteral("回款日期：");
    c.filters = {{"客户名称：", "CusName", "CusName"}, {"回  款  人：", "DueUser", "DueUser"}};
    c.columns = {{"DueNum", "编号"},         {"OrderID", "订单编号"},     {"CusName", "客户名称"},
                 {"Amount", "回款金额"},     {"DueDate", "回款日期"},     {"DueUser", "回款人"},
                 {"MethordName", "汇款方式"}, {"Remarks", "备注"}};
    c.dialogCaption = QStringLiteral(" 条件 ");
    c.exportFileName = QStringLiteral("回款明细表.xls");
    c.title = QStringLiteral("回款明细");
    // The only list with rows coloured by the payment state IsDel.
    c.stateColours = true;
    return c;
}

TDetailListConfig dayWorkList()
{
    TDetailListConfig c;
    c.screenName = QStringLiteral("LDayWorkForm");
    c.dialogName = QStringLiteral("LDayWorkCForm");
    c.table = QStringLiteral("hb_DayWork");
    c.dateColumn = QStringLiteral("PlantDate");
    c.dateLabel = QStringLiteral("安排日期：");
    // The day, week and month plans have one filter each, on their owner.
    c.filters = {{"制  定  人：", "UserName", "UserName"}};
    c.columns = {{"State", "紧急程度"},   {"Title", "主题"},          {"Memo1", "内容"},
                 {"PlantDate", "安排日期"}, {"PlantTime", "安排时间"}, {"UserName", "安排人"}};
    c.exportFileName = QStringLiteral("日程安排.xls");
    c.title = QStringLiteral("日程明细");
    return c;
}

// Week and month plans: the same columns and the same dialog.
TDetailListConfig planList(const QString& screen, const QString& table, const QString& fileName, const QString& title)
{
    TDetailListConfig c;
    c.screenName = screen;
    c.dialogName = QStringLiteral("LWeekWorkCForm");
    c.table = table;
    c.dateColumn = QStringLiteral("Date1");
    c.dateLabel = QStringLiteral("制定日期：");
    c.filters = {{"制  定  人：", "UserName", "UserName"}};
    c.columns = {{"PlanCode", "编号"},      {"PlanTitle", "期号"},     {"PlanMemo", "计划内容"},
                 {"PlanFlag", "完成情况"},  {"PlanReason", "未完成原因"}, {"PlanJY", "意见或建议"},
                 {"StartDate", "开始日期"}, {"EndDate", "结束日期"},   {"UserName", "制定人"},
                 {"Date1", "制定日期"}};
    c.exportFileName = fileName;
    c.title = title;
    return c;
}
}

// Builds the eight configurations once, on first call, and hands out references into that static
// array for the rest of the run. Screens and dialogs keep those references as members. The kind is
// cast to an index, so the entries must stay in TDetailKind's order: Due, the fifth kind, is index
// 4 and gets dueList.
const TDetailListConfig& DetailListConfig(TDetailKind kind)
{
    static std::array<TDetailListConfig, 8> lists{
        customerList(),
        cusPersonList(),
        visitList(),
        orderList(),
        dueList(),
        dayWorkList(),
        planList(QStringLiteral("LWeekWorkForm"), QStringLiteral("hb_WeekWork"), QStringLiteral("周计划.xls"),
                 QStringLiteral("周计划明细")),
        planList(QStringLiteral("LMonthWorkForm"), QStringLiteral("hb_MonthWork"), QStringLiteral("月计划.xls"),
                 QStringLiteral("月计划明细")),
    };
    // The customers' columns follow their catalogue, which a test may add a field to.
    static int customerFields = CustomerFields().Revision();
    // Only a Customer request checks the catalogue. If its revision has moved since the last check
    // (say 3 at first call, 4 after a field is added), lists[0] is rebuilt in place and 4 is
    // recorded. The slot is reassigned rather than replaced, so customer screens and dialogs
    // already holding the reference see the new columns.
    if (kind == TDetailKind::Customer && customerFields != CustomerFields().Revision()) {
        lists[0] = customerList();
        customerFields = CustomerFields().Revision();
    }
    return lists[static_cast<size_t>(kind)];
}
