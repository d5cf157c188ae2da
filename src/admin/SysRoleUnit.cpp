/*
 * Edits roles and the menu commands granted to them. Each entry of the Groups table becomes a
 * group box of checkboxes named with the command's component name, and that name is what
 * hb_SysPower stores as MenuName. Clicking a role in the grid loads its name, its viewing scope
 * and its ticks. 保存 either inserts the role with its permission rows or, for a loaded role,
 * replaces the rows of the offered commands inside one transaction. Roles are matched by name in
 * hb_SysPower and by ID or name in hb_SysUser, so a loaded name is read-only.
 */
#include "admin/SysRoleUnit.h"

#include "admin/EditorKeys.h"
#include "data/DbError.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"
#include "ui/QueryModel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// One checkbox; name becomes its object name and is matched against MenuName.
struct Command {
    const char* name;      // the main window's component name
    const char* caption;   // as the role screen offers it
};
// One titled group box; items are shown top to bottom in the order listed.
struct CommandGroup {
    const char* name;
    const char* caption;
    std::initializer_list<Command> items;
};

// The commands a role can be granted, grouped as the main menu groups them (without 修改密码 and
// 退出系统, which every user has, and without the top-level menus and separators, which the main
// window shows with their commands).
// The commands every role has, whatever is ticked: 修改密码 and 退出系统.
const char* const EveryRole[] = {"N23", "N35"};

// The table has 46 commands in seven groups. Their order is the order of the commands list, and so
// the order in which powers are inserted.
const CommandGroup Groups[] = {
    {"bsSkinCheckGroup1", "工作计划",
     {{"DayMenu", "新增日程"}, {"DayLMenu", "日程管理"}, {"WeekMenu", "新增周计划"}, {"WeekLMenu", "周计划管理"},
      {"MonthMenu", "新增月计划"}, {"MonthLMenu", "月计划管理"}}},
    {"bsSkinCheckGroup2", "客户管理",
     {{"CustomerMenu", "新增客户"}, {"CustomerLMenu", "客户管理"}, {"CusPersonMenu", "新增联系人"},
      {"CusPersonLMenu", "联系人管理"}, {"VisitMenu", "新增拜访记录"}, {"VisitLMenu", "拜访记录管理"},
      {"PoolMenu", "公海客户"}}},
    {"bsSkinCheckGroup3", "销售管理",
     {{"OrderMenu", "新增订单"}, {"OrderLMenu", "订单管理"}, {"DueMenu", "新增回款"}, {"DueLMenu", "回款管理"}}},
    {"bsSkinCheckGroup4", "列表明细",
     {{"CustomerRMenu", "客户明细"}, {"CusPersonRMenu", "联系人明细"}, {"VisitRMenu", "拜访记录明细"},
      {"OrderRMenu", "订单明细"}, {"DueRMenu", "回款明细"}, {"DayRMenu", "日程明细"}, {"WeekRMenu", "周计划明细"},
      {"MonthRMenu", "月计划明细胞"}}},
    {"bsSkinCheckGroup5", "邮件管理",
     {{"eMailMenu", "发送邮件"}, {"eMailLMenu", "邮件管理"}, {"eMailServerMenu", "邮件服务器"}}},
    {"bsSkinCheckGroup6", "统计报表",
     {{"CustomerTMenu", "客户增长统计"}, {"VisitTMenu", "拜访情况统计"}, {"VisitFMenu", "拜访情况分析"},
      {"CurReDueMenu", "本月回款排行榜"}, {"CurSaleMenu", "本月销售排行榜(按合同额)"},
      {"CurSaleCountMenu", "本月销售排行榜(按订单数)"}}},
    {"bsSkinCheckGroup7", "系统管理",
     {{"UserMenu", "新增用户"}, {"UserLMenu", "用户管理"}, {"GoodsMenu", "产品管理"}, {"RoleMenu", "权限管理"},
      {"DeptMenu", "部门管理"}, {"DatumMenu", "数据字典"}, {"AreaMenu", "地区管理"},
      {"NeglectSettingsMenu", "久未跟进设置"}, {"MoveWorkMenu", "移交工作"}, {"CompanyMenu", "公司信息"},
      {"PoolSettingsMenu", "公海设置"},
      {"AuditLogMenu", "操作日志"}}},
};
}

TSysRoleForm::TSysRoleForm(QWidget* parent)
    : THostedScreen(parent), bsSkinDBGrid1(new QTableView(this)), xxQuery(new TQueryModel(this)),
      RoleName(ui::Text(this, QStringLiteral("RoleName"))), FindRole(new QGroupBox(QStringLiteral("查看权限"), this)),
      findRoleButtons(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("SysRoleForm"));
    bsSkinDBGrid1->setObjectName(QStringLiteral("bsSkinDBGrid1"));
    ui::SetupGrid(bsSkinDBGrid1);
    bsSkinDBGrid1->setModel(xxQuery);
    bsSkinDBGrid1->setFixedWidth(220);
    bsSkinDBGrid1->horizontalHeader()->setStretchLastSection(true);

    FindRole->setObjectName(QStringLiteral("FindRole"));
    auto* findRow = new QHBoxLayout(FindRole);
    const char* scopes[] = {"全部", "本部门", "个人"};
    // Button ids 0 to 2 are the scope values stored in FindRole: 0 for 全部, 1 for 本部门, 2 for 个人.
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(scopes[i]), FindRole);
        radio->setObjectName(QStringLiteral("FindRole%1").arg(i));
        findRoleButtons->addButton(radio, i);
        findRow->addWidget(radio);
    }
    findRow->addStretch(1);
    // A new role starts with 个人 (id 2) selected.
    findRoleButtons->button(2)->setChecked(true);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(ui::Caption(this, QStringLiteral("角色名称："), true));
    nameRow->addWidget(RoleName, 1);

    auto* groups = new QGridLayout;
    int index = 0;
    for (const CommandGroup& group : Groups) {
        auto* box = new QGroupBox(QString::fromUtf8(group.caption), this);
        box->setObjectName(QString::fromUtf8(group.name));
        auto* column = new QVBoxLayout(box);
        for (const Command& command : group.items) {
            auto* check = new QCheckBox(QString::fromUtf8(command.caption), box);
            check->setObjectName(QString::fromUtf8(command.name));
            column->addWidget(check);
            commands << check;
        }
        column->addStretch(1);
        // Four groups per row. Example: the fifth group (index 4) goes to row 1, column 0, so the
        // seven groups fill four cells, then three.
        groups->addWidget(box, index / 4, index % 4);
        ++index;
    }

    auto* editor = new QVBoxLayout;
    editor->addLayout(nameRow);
    editor->addWidget(FindRole);
    editor->addLayout(groups, 1);

    QWidget* bar = ui::ToolBar(this);
    auto* add = ui::AddToolButton(bar, QStringLiteral("bsSkinSpeedButton1"), QStringLiteral("新增"), QStyle::SP_FileIcon);
    auto* save = ui::AddToolButton(bar, QStringLiteral("bsSkinSpeedButton2"), QStringLiteral("保存"),
                                   QStyle::SP_DialogSaveButton);
    auto* del = ui::AddToolButton(bar, QStringLiteral("bsSkinSpeedButton3"), QStringLiteral("删除"), QStyle::SP_TrashIcon);
    auto* close = ui::AddToolButton(bar, QStringLiteral("bsSkinSpeedButton4"), QStringLiteral("关闭"),
                                    QStyle::SP_DialogCloseButton);
    ui::EndToolBar(bar);

    auto* top = new QHBoxLayout;
    top->addWidget(bsSkinDBGrid1);
    top->addLayout(editor, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(bar);

    connect(add, &QToolButton::clicked, this, ui::guarded([this] { AddClick(); }));
    connect(save, &QToolButton::clicked, this, ui::guarded([this] { SaveClick(); }));
    connect(del, &QToolButton::clicked, this, ui::guarded([this] { DeleteClick(); }));
    // Only the close handler is not wrapped in ui::guarded.
    connect(close, &QToolButton::clicked, this, [this] { CloseClick(); });
    connect(bsSkinDBGrid1, &QTableView::clicked, this, ui::guarded([this] { LoadRoleClick(); }));
    connect(bsSkinDBGrid1, &QTableView::activated, this, ui::guarded([this] { LoadRoleClick(); }));
    keys::OnDelete(bsSkinDBGrid1, [this] { DeleteClick(); });
    bsSkinDBGrid1->setTabKeyNavigation(false);   // arrows move in the grid, Tab moves on
    // The editor starts in add mode with an editable name.
    SetRoleMode(QStringLiteral("add"));
}

void TSysRoleForm::SetRoleMode(const QString& mode)
{
    RoleMode = mode;
    // A loaded role keeps its name: its permission rows and its users refer to it by name.
    RoleName->setReadOnly(mode == QLatin1String("edit"));
}

void TSysRoleForm::FormShow()
{
    SetRoleMode(QStringLiteral("add"));
    LoadRoles();
}

void TSysRoleForm::LoadRoles()
{
    xxQuery->SetTitles({QStringLiteral("角色名称")}, 1);
    // Only roles with Vis=1 are listed. ID and FindRole are fetched for loading, then hidden, so
    // only the name shows.
    xxQuery->Open(QStringLiteral("select ID,RoleName,FindRole from hb_SysRole where Vis=1 order by ID"));
    bsSkinDBGrid1->setColumnHidden(0, true);
    bsSkinDBGrid1->setColumnHidden(2, true);
}

void TSysRoleForm::ClearRoleEditor()
{
    // Only the name and the ticks are cleared; the scope buttons keep their choice.
    RoleName->clear();
    for (QCheckBox* check : commands)
        check->setChecked(false);
}

void TSysRoleForm::AddClick()
{
    SetRoleMode(QStringLiteral("add"));
    ClearRoleEditor();
}

void TSysRoleForm::LoadRoleClick()
{
    const int row = ui::CurrentRow(bsSkinDBGrid1);
    if (row < 0)
        return;
    // Ticks from the role shown before are cleared before this role's rows are applied.
    ClearRoleEditor();
    SetRoleMode(QStringLiteral("edit"));
    loadedRoleID = xxQuery->FieldValue(row, QStringLiteral("ID")).toLongLong();
    RoleName->setText(xxQuery->FieldValue(row, QStringLiteral("RoleName")).toString());
    // Any value other than 1 and 2 limits nothing, as 全部 does.
    const QString scope = xxQuery->FieldValue(row, QStringLiteral("FindRole")).toString().trimmed();
    // Example: "1" selects 本部门, "2" selects 个人, and "", "0" or "3" select 全部.
    findRoleButtons->button(scope == QLatin1String("1") ? 1 : scope == QLatin1String("2") ? 2 : 0)->setChecked(true);
    LoadRolePowers();
}

void TSysRoleForm::LoadRolePowers()
{
    // Powers are found by the name in the box, which LoadRoleClick has just filled.
    QSqlQuery FindQuery =
        dm().Run(QStringLiteral("select MenuName from hb_SysPower where RoleName=?"), {RoleName->text()});
    while (FindQuery.next()) {
        // Rows for codes that have no checkbox, such as the ones every role gets, tick nothing and
        // are skipped.
        const QString code = FindQuery.value(0).toString();
        for (QCheckBox* check : commands)
            if (check->objectName() == code)
                check->setChecked(true);
    }
}

// checkedId() is -1 when no button is checked; qMax turns that into 0, 全部.
int TSysRoleForm::FindRolePosition() const { return qMax(0, findRoleButtons->checkedId()); }

QStringList TSysRoleForm::GrantedCommands() const
{
    QStringList names;
    for (QCheckBox* check : commands)
        if (check->isChecked())
            names << check->objectName();
    return names;
}

void TSysRoleForm::InsertPowers(const QString& roleName)
{
    // Granted codes are inserted without a check; SaveRole deletes their old rows first, so a
    // re-save does not double them.
    for (const QString& code : GrantedCommands())
        dm().Run(QStringLiteral("insert into hb_SysPower(RoleName,MenuName) values(?,?)"), {roleName, code});
    // The codes every role has are inserted only if missing. DeleteOfferedPowers never removes
    // them, so without this check each edit would add another copy.
    for (const char* code : EveryRole)
        if (GetSqlCount(QStringLiteral("select count(1) from hb_SysPower where RoleName=? and MenuName=?"),
                        {roleName, QLatin1String(code)}) == 0)
            dm().Run(QStringLiteral("insert into hb_SysPower(RoleName,MenuName) values(?,?)"),
                     {roleName, QLatin1String(code)});
}

void TSysRoleForm::DeleteOfferedPowers(const QString& roleName)
{
    // Only the rows of the commands this screen offers: the rows of 修改密码 and 退出系统, of the
    // menus themselves and of their separators are not the screen's to take away.
    QStringList marks;
    // The first bound value is the role name; one value per checkbox follows, giving 47 values for
    // the 46 placeholders plus RoleName.
    QVariantList values{roleName};
    for (QCheckBox* check : commands) {
        marks << QStringLiteral("?");
        values << check->objectName();
    }
    // Only the placeholder marks are put into the SQL text; every command name goes as a bound
    // value.
    dm().Run(QStringLiteral("delete from hb_SysPower where RoleName=? and MenuName in (%1)").arg(marks.join(QLatin1Char(','))),
             values);
}

void TSysRoleForm::SaveClick()
{
    const QString name = RoleName->text();
    // A name that fails the check skips both branches, but the grid is still reloaded.
    const bool named = keys::Required(RoleName, name, QStringLiteral("角色名称不能为空！"));
    if (named && RoleMode == QLatin1String("add")) {
        // In add mode, a name already present in hb_SysRole, visible or not, is refused.
        if (GetSqlCount(QStringLiteral("select count(1) from hb_SysRole where RoleName=?"), {name}) <= 0)
            SaveNewRole();
        else
            ui::ShowMessage(QStringLiteral("此角色已存在！"));
    } else if (named && RoleMode == QLatin1String("edit")) {
        SaveRole();
    }
    // Reloaded after every 保存, whatever the outcome, which drops the grid's current row.
    LoadRoles();
}

void TSysRoleForm::SaveNewRole()
{
    const QString name = RoleName->text();
    try {
        // commit is reached only when the role insert and every power insert ran without throwing.
        TTransaction transaction;
        dm().Run(QStringLiteral("insert into hb_SysRole(RoleName,FindRole,Vis) values(?,?,1)"),
                 {name, QString::number(FindRolePosition())});
        InsertPowers(name);
        transaction.commit();
    } catch (const DbError& e) {
        ui::ShowFailure(QStringLiteral("无法保存记录"), e);
        return;
    }
    ui::ShowMessage(QStringLiteral("权限保存成功！"));
    // The mode stays "add", so the next 保存 creates another role.
    ClearRoleEditor();
}

void TSysRoleForm::SaveRole()
{
    // The offered commands are replaced as a whole.
    const QString name = RoleName->text();
    try {
        TTransaction transaction;
        // Matching on both ID and name means a role deleted elsewhere since it was loaded updates
        // no row.
        QSqlQuery q = dm().Run(QStringLiteral("update hb_SysRole set FindRole=? where ID=? and RoleName=?"),
                               {QString::number(FindRolePosition()), loadedRoleID, name});
        // The Gone error is thrown before any power row is touched, so the failure path reports it
        // and the transaction is not committed.
        if (q.numRowsAffected() < 1)
            throw DbError(DbError::Kind::Gone, QStringLiteral("role"));
        // The old rows are deleted before the new ones are inserted; the order matters because
        // InsertPowers does not check the granted codes.
        DeleteOfferedPowers(name);
        InsertPowers(name);
        transaction.commit();
    } catch (const DbError& e) {
        ui::ShowFailure(QStringLiteral("无法保存记录"), e);
        return;
    }
    ui::ShowMessage(QStringLiteral("权限保存成功！"));
}

void TSysRoleForm::DeleteClick()
{
    // The delete acts on the grid's current row, which can differ from the role loaded in the
    // editor.
    const int row = ui::CurrentRow(bsSkinDBGrid1);
    if (row < 0)
        return;
    const qlonglong id = xxQuery->FieldValue(row, QStringLiteral("ID")).toLongLong();
    const QString name = xxQuery->FieldValue(row, QStringLiteral("RoleName")).toString();
    // Users hold a role by key (the login's join) and by name (the copy beside it).
    if (GetSqlCount(QStringLiteral("select count(1) from hb_SysUser where RoleID=? or RoleName=?"), {id, name}) != 0) {
        ui::ShowMessage(QStringLiteral("此角色已被用，请先删除拥有此角色的员工，再删除此角色！"));
        return;
    }
    if (!ui::AskQuestion(QStringLiteral("是否删除当前记录？")))
        return;
    try {
        TTransaction transaction;
        QSqlQuery q = dm().Run(QStringLiteral("delete from hb_SysRole where ID=?"), {id});
        // A role that is already gone raises Gone, so the shared powers are left alone.
        if (q.numRowsAffected() < 1)
            throw DbError(DbError::Kind::Gone, QStringLiteral("role"));
        // The permission rows go with the last role of that name.
        if (GetSqlCount(QStringLiteral("select count(1) from hb_SysRole where RoleName=?"), {name}) == 0)
            dm().Run(QStringLiteral("delete from hb_SysPower where RoleName=?"), {name});
        // The commit comes before the success message, so the message is shown only for a
        // committed delete.
        transaction.commit();
        ui::ShowMessage(QStringLiteral("记录删除成功！"));
    } catch (const DbError& e) {
        ui::ShowFailure(QStringLiteral("无法删除记录"), e);
    }
    // These run whether or not the delete succeeded, leaving an empty editor in add mode.
    LoadRoles();
    ClearRoleEditor();
    SetRoleMode(QStringLiteral("add"));
}

// Closing goes through QWidget::close, so the normal close handling applies.
void TSysRoleForm::CloseClick() { close(); }
