/*
 * Edits the department tree, whose root is the company row with key 0. A click loads the clicked
 * department, including the company, for editing. ParentID is held at the company, so every new
 * department is inserted directly under it. A rename also rewrites the copies of the name stored
 * with users, and a delete is refused for the company, for a department with users and for a
 * department with sub-departments.
 */
#include "admin/SysDeptUnit.h"

#include "data/Clock.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "ui/FormParts.h"
#include "ui/Dialogs.h"
#include "files/Texts.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTreeWidget>

namespace {
// Departments always go directly under the company.
const QString CompanyID = QStringLiteral("0");
}

TSysDeptForm::TSysDeptForm(QWidget* parent)
    : TTreeEditorForm({QStringLiteral("DeptTreeView"), QStringLiteral("DeptName"), QStringLiteral("部门名称："),
                       QStringLiteral("bsSkinSpeedButton1"), QStringLiteral("bsSkinSpeedButton2"),
                       QStringLiteral("bsSkinSpeedButton4"), QStringLiteral("bsSkinSpeedButton3")},
                      parent)
{
    setObjectName(QStringLiteral("SysDeptForm"));
    ParentID = CompanyID;
}

void TSysDeptForm::FormShow()
{
    // Each showing starts afresh: nothing loaded, so 删除 has nothing to act on until a click.
    ClearInputs();
    // ParentID is set after the tree is loaded; LoadTree does not read it.
    LoadTree();
    ParentID = CompanyID;
}

void TSysDeptForm::LoadTree()
{
    tree::LoadDeptTree(Tree);
    // After ClearInputs this highlights whatever SelectedID then holds.
    HighlightNode(SelectedID);
}

void TSysDeptForm::NodeClick()
{
    if (!CurrentNode())
        return;
    // The row is loaded first and EditMode is set afterwards, so the mode is "edit" even when the
    // load failed.
    SelectNode();
    EditMode = QStringLiteral("edit");
}

void TSysDeptForm::SelectNode()
{
    // The load result is ignored. Clicking a department never makes it a parent; ParentID returns
    // to the company.
    LoadNodeRow(QStringLiteral("hb_SysDept"), QStringLiteral("DeptName"), tree::NodeKey(CurrentNode()).toLongLong());
    ParentID = CompanyID;
}

void TSysDeptForm::SaveClick()
{
    if (TypedName(QStringLiteral("部门名称不能为空！")).isEmpty())
        return;
    if (EditMode == QLatin1String("add"))
        SaveRecord();
    else if (EditMode == QLatin1String("edit"))
        EditRecord();
}

void TSysDeptForm::SaveRecord()
{
    const QString name = NameBox->text().trimmed();
    const auto order = OrderValue();
    if (!order)
        return;
    // Date1 receives today's date as text.
    if (!StoreNew(QStringLiteral("insert into hb_SysDept(DeptName,TopID,Date1,xh) values(?,?,?,?)"),
                  {name, ParentID.toLongLong(), ui::DateText(Clock::today()), *order}, QStringLiteral("hb_SysDept"),
                  QStringLiteral("DeptName"), name, ParentID.toLongLong(), QStringLiteral("此部门名称已存在！")))
        return;
    ui::ShowMessage(QStringLiteral("记录保存成功！"));
    LoadTree();
    ReadyForNext();
}

void TSysDeptForm::EditRecord()
{
    const QString name = NameBox->text().trimmed();
    const auto order = OrderValue();
    if (!order)
        return;
    // The users of the department (or of the company itself) carry its name beside its key: a
    // rename rewrites their copies with it, so lists, the status bar and the records they save
    // from now on show the new name.
    const qlonglong id = SelectedID.toLongLong();
    if (!UpdateLoadedRow(QStringLiteral("hb_SysDept"), QStringLiteral("DeptName"), name, *order,
                         QStringLiteral("此部门名称已存在！"), [&] {
                             dm().Run(QStringLiteral("update hb_SysUser set DeptName=? where DeptID=?"), {name, id});
                         }))
        return;
    // When the signed-in user belongs to the renamed department, the in-memory copy is updated and
    // the change is announced, so the screens that listen refresh the name.
    if (CurrentUser.DeptID == SelectedID) {
        CurrentUser.DeptName = name;
        emit ui::TCurrentUserNotice::Instance().Changed();
    }
    LoadTree();
    ui::ShowMessage(QStringLiteral("记录保存成功！"));
}

void TSysDeptForm::DeleteClick()
{
    if (SelectedID.isEmpty())
        return;
    // The company row is refused by its key "0" before any count is run.
    if (SelectedID == CompanyID) {
        ui::ShowMessage(QStringLiteral("无法删除公司名称！"));
        return;
    }
    const qlonglong id = SelectedID.toLongLong();
    // Users are checked before sub-departments, so a department with both reports its users first.
    if (GetSqlCount(QStringLiteral("select count(1) from hb_SysUser where DeptID=?"), {id}) != 0) {
        ui::ShowMessage(QStringLiteral("此部门已用，请先删除此部门所属系统用户！"));
        return;
    }
    if (GetSqlCount(QStringLiteral("select count(1) from hb_SysDept where TopID=?"), {id}) != 0) {
        ui::ShowMessage(QStringLiteral("请先删除下级部门！"));
        return;
    }
    if (!ui::AskQuestion(QStringLiteral("是否删除当前记录？")))
        return;
    try {
        dm().DeleteRow(QStringLiteral("hb_SysDept"), id);
    } catch (const DbError& e) {
        ui::ShowFailure(QStringLiteral("无法删除记录"), e);
        return;
    }
    // The editor returns to add mode under the company, as after FormShow.
    ClearInputs();
    EditMode = QStringLiteral("add");
    ParentID = CompanyID;
    LoadTree();
    ui::ShowMessage(QStringLiteral("记录删除成功！"));
}
