/*
 * The user list screen: a department tree on the left filters a grid of users, and a toolbar opens
 * the user editor to add, change or view users or deletes one. Each tree choice sets FilterText
 * and FilterParams before RefreshList rebuilds the grid. Deleting refuses the logged-in user and
 * any user who still owns records; ownership is counted again inside the delete's transaction
 * before the row and, on the server, its login role are removed.
 */
#include "admin/SysUserUnit.h"

#include "admin/EditorKeys.h"
#include "admin/SysUserInfoUnit.h"
#include "admin/TreeEditor.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "data/ServerUnit.h"
#include "data/SqlDialect.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"

#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

namespace {
TListConfig UserListConfig()
{
    TListConfig c;
    c.table = QStringLiteral("hb_SysUser");
    // Each pair is a column of hb_SysUser and the caption the grid shows for it.
    c.columns = {{"LogName", "登录名称"},  {"UseName", "用户名称"}, {"DeptName", "所属部门"}, {"RoleName", "所属角色"},
                 {"Birthday", "出生日期"}, {"MovePhone", "移动电话"}, {"Phone", "办公电话"},  {"eMail", "电子邮箱"},
                 {"Address", "联系地址"},  {"QQ", "QQ"},              {"State", "状态"}};
    c.orderBy = {QStringLiteral("ID")};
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
    // Buttons are made in the order 新增, 删除, 关闭, 修改, and the bar shows them in that order.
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
    connect(add, &QToolButton::clicked, this, ui::guarded([this] { AddClick(); }));
    connect(edit, &QToolButton::clicked, this, ui::guarded([this] { EditClick(); }));
    connect(del, &QToolButton::clicked, this, ui::guarded([this] { DeleteClick(); }));
    connect(close, &QToolButton::clicked, this, [this] { CloseClick(); });
    // The Delete key on the grid runs the same checks as 删除.
    keys::OnDelete(Grid(), [this] { DeleteClick(); });
}

namespace {
// What a user still owns, as "3个客户、1个订单" (empty when nothing): his records would belong to
// nobody once he is gone, and he could no longer be chosen to hand them over.
QString OwnedWork(qlonglong id)
{
    struct Kind {
        const char* table;
        const char* counted;   // "%1个客户"
    };
    // The eight tables counted, each with its UserID column; a user found in none of them gives an
    // empty string.
    static const Kind kinds[] = {
        {"hb_CustomerInfo", "%1个客户"},  {"hb_CustomerPerson", "%1个联系人"}, {"hb_VisitInfo", "%1条拜访记录"},
        {"hb_OrderInfo", "%1个订单"},     {"hb_Due", "%1条回款记录"},          {"hb_DayWork", "%1条日程"},
        {"hb_WeekWork", "%1个周计划"},    {"hb_MonthWork", "%1个月计划"},
    };
    QStringList parts;
    for (const Kind& kind : kinds) {
        // Every row counts, also those beyond the administrator's own data scope.
        const qlonglong n = CountEveryRow(QString::fromLatin1(kind.table), QStringLiteral("UserID"), id);
        if (n > 0)
            parts << QString::fromUtf8(kind.counted).arg(n);
    }
    return parts.join(QStringLiteral("、"));
}

QString StillOwns(const QString& work) { return QStringLiteral("此用户还有%1，请先移交工作或设为离职！").arg(work); }
}

void TSysUserForm::FormShow()
{
    LoadTree();
    // Each showing starts from every user, whatever node was chosen before; the tree is rebuilt
    // first.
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
    // The root node has no parent and key 0; both lead to the unfiltered list.
    if (node->parent() && id != 0) {
        FilterText = QStringLiteral("DeptID=?");
        FilterParams = {id};
    } else {
        FilterText = QStringLiteral("1=1");
        FilterParams.clear();
    }
    RefreshList();
}

void TSysUserForm::AddClick()
{
    TSysUserInfoForm dlg(this);
    dlg.EditMode = QStringLiteral("add");
    dlg.Open();
    // Refreshed whatever the dialog's outcome, since it can add several users before it is closed.
    RefreshList();
}

void TSysUserForm::EditClick()
{
    // Nothing happens on an empty grid or when no row is selected (SelectedID 0).
    if (RowCount() == 0 || SelectedID() == 0)
        return;
    TSysUserInfoForm dlg(this);
    dlg.EditMode = QStringLiteral("edit");
    dlg.RecordID = SelectedID();
    dlg.Open();
    RefreshList();
}

void TSysUserForm::DeleteClick()
{
    const int id = SelectedID();
    if (RowCount() == 0 || id == 0)
        return;
    // Compared as text because CurrentUser.UserID holds the ID as a string.
    if (QString::number(id) == CurrentUser.UserID) {
        ui::ShowMessage(QStringLiteral("不能删除当前登录用户！"));
        return;
    }
    // Checked before the question, so a user who still owns work is refused without being asked to
    // confirm.
    if (const QString work = OwnedWork(id); !work.isEmpty()) {
        ui::ShowMessage(StillOwns(work));
        return;
    }
    if (!ui::AskQuestion(QStringLiteral("是否删除当前记录？")))
        return;
    ui::RunGuarded([&] {
        // Asked again where the delete holds the write lock: work given to him meanwhile keeps him.
        TTransaction transaction;
        if (const QString work = OwnedWork(id); !work.isEmpty())
            throw DbError(StillOwns(work));
        QSqlQuery row = dm().Run(QStringLiteral("select LogName from hb_SysUser where ID=?"), {id});
        // Read before the row is deleted; if the row is already gone the login stays empty and no
        // role is synced.
        const QString login = row.next() ? row.value(0).toString() : QString();
        dm().DeleteRow(QStringLiteral("hb_SysUser"), id);
        // On the server his login role goes with the row (kept while another row has his name).
        if (SqlDialect::IsServer() && !login.isEmpty())
            server::SyncUserRole(dm().SysConn(), login, login, QString());
        transaction.commit();
    });
    RefreshList();
}

void TSysUserForm::CloseClick() { close(); }

void TSysUserForm::ViewDblClick()
{
    if (RowCount() == 0 || SelectedID() == 0)
        return;
    TSysUserInfoForm dlg(this);
    dlg.EditMode = QStringLiteral("see");
    dlg.RecordID = SelectedID();
    // No refresh afterwards: the "see" mode cannot change the row.
    dlg.Open();
}
