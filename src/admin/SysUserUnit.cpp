#include "admin/SysUserUnit.h"

#include "admin/SysUserInfoUnit.h"
#include "admin/TreeEditor.h"
#include "core/CurrentUser.h"
#include "core/dmUnit.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"

#include <QToolButton>
#include <QTreeWidget>

namespace {
TListConfig UserListConfig()
{
    TListConfig c;
    c.table = QStringLiteral("hb_SysUser");
    c.columns = {{"LogName", "登录名称"},  {"UseName", "用户名称"}, {"DeptName", "所属部门"}, {"RoleName", "所属角色"},
                 {"Birthday", "出生日期"}, {"MovePhone", "移动电话"}, {"Phone", "办公电话"},  {"eMail", "电子邮箱"},
                 {"Address", "联系地址"},  {"QQ", "QQ"},              {"State", "状态"}};
    c.orderBy = QStringLiteral("ID");
    c.countFormat = QStringLiteral("共：%1 个用户 ");
    return c;
}
}

TSysUserForm::TSysUserForm(QWidget* parent) : TListScreen(UserListConfig(), parent), DeptTreeView(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("SysUserForm"));
    DeptTreeView->setObjectName(QStringLiteral("DeptTreeView"));
    DeptTreeView->setHeaderHidden(true);
    DeptTreeView->setFixedWidth(220);
    SetSidePanel(DeptTreeView);

    QWidget* bar = ui::ToolBar(this);
    auto* add = ui::AddToolButton(bar, QStringLiteral("bsSkinSpeedButton1"), QStringLiteral("新增"), QStyle::SP_FileIcon);
    auto* del = ui::AddToolButton(bar, QStringLiteral("bsSkinSpeedButton3"), QStringLiteral("删除"), QStyle::SP_TrashIcon);
    auto* close = ui::AddToolButton(bar, QStringLiteral("bsSkinSpeedButton4"), QStringLiteral("关闭"),
                                    QStyle::SP_DialogCloseButton);
    auto* edit = ui::AddToolButton(bar, QStringLiteral("bsSkinSpeedButton2"), QStringLiteral("修改"),
                                   QStyle::SP_FileDialogDetailedView);
    ui::EndToolBar(bar);
    SetBottomBar(bar);

    tree::OnNodeChosen(DeptTreeView, this, [this] { DeptTreeViewClick(); });
    connect(add, &QToolButton::clicked, this, ui::guarded([this] { bsSkinSpeedButton1Click(); }));
    connect(edit, &QToolButton::clicked, this, ui::guarded([this] { bsSkinSpeedButton2Click(); }));
    connect(del, &QToolButton::clicked, this, ui::guarded([this] { bsSkinSpeedButton3Click(); }));
    connect(close, &QToolButton::clicked, this, [this] { bsSkinSpeedButton4Click(); });
}

void TSysUserForm::FormShow()
{
    LoadTree();
    FilterText = QStringLiteral("1=1");
    FilterParams.clear();
    RefreshList();
}

void TSysUserForm::LoadTree() { tree::LoadDeptTree(DeptTreeView); }

void TSysUserForm::DeptTreeViewClick()
{
    QTreeWidgetItem* node = DeptTreeView->currentItem();
    if (!node)
        return;
    // The company root lists every user; a department only the users stored with it.
    const qlonglong id = tree::NodeKey(node).toLongLong();
    if (node->parent() && id != 0) {
        FilterText = QStringLiteral("DeptID=?");
        FilterParams = {id};
    } else {
        FilterText = QStringLiteral("1=1");
        FilterParams.clear();
    }
    RefreshList();
}

void TSysUserForm::bsSkinSpeedButton1Click()
{
    TSysUserInfoForm dlg(this);
    dlg.EditMode = QStringLiteral("add");
    dlg.Open();
    RefreshList();
}

void TSysUserForm::bsSkinSpeedButton2Click()
{
    if (RowCount() == 0 || SelectedID() == 0)
        return;
    TSysUserInfoForm dlg(this);
    dlg.EditMode = QStringLiteral("edit");
    dlg.RecordID = SelectedID();
    dlg.Open();
    RefreshList();
}

void TSysUserForm::bsSkinSpeedButton3Click()
{
    const int id = SelectedID();
    if (RowCount() == 0 || id == 0)
        return;
    if (QString::number(id) == CurrentUser.UserID) {
        ui::ShowMessage(QStringLiteral("不能删除当前登录用户！"));
        return;
    }
    if (!ui::AskQuestion(QStringLiteral("是否删除当前记录？")))
        return;
    ui::RunGuarded([&] { dm().DeleteRow(QStringLiteral("hb_SysUser"), id); });
    RefreshList();
}

void TSysUserForm::bsSkinSpeedButton4Click() { close(); }

void TSysUserForm::bsSkinDBGrid1DblClick()
{
    if (RowCount() == 0 || SelectedID() == 0)
        return;
    TSysUserInfoForm dlg(this);
    dlg.EditMode = QStringLiteral("see");
    dlg.RecordID = SelectedID();
    dlg.Open();
}
