/*
 * Edits the area tree. LoadTree rebuilds it under a root keyed with the province TopID; a click on
 * a node loads that area's row and makes it the parent of the next new area; 保存 inserts or updates
 * depending on EditMode. ParentID and SelectedID are the state the methods share: a new area is
 * inserted under ParentID, 删除 acts on SelectedID, and after a delete ParentID passes to the
 * deleted area's parent.
 */
#include "admin/SysAreaUnit.h"

#include "data/DbError.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"

#include <QLineEdit>
#include <QSqlQuery>
#include <QTreeWidget>

namespace {
const QString Provinces = QStringLiteral("0");   // TopID of a province
}

TSysAreaForm::TSysAreaForm(QWidget* parent)
    : TTreeEditorForm({QStringLiteral("AreaTreeView"), QStringLiteral("AreaName"), QStringLiteral("地区名称："),
                       QStringLiteral("bsSkinSpeedButton1"), QStringLiteral("bsSkinSpeedButton2"),
                       QStringLiteral("bsSkinSpeedButton3"), QStringLiteral("bsSkinSpeedButton4")},
                      parent)
{
    setObjectName(QStringLiteral("SysAreaForm"));
    // Until a node is clicked, a new area is stored with TopID 0, which is a province.
    ParentID = Provinces;
}

void TSysAreaForm::FormShow()
{
    ClearInputs();
    // Reset on every showing, so a parent chosen during an earlier visit does not carry over.
    ParentID = Provinces;
    LoadTree();
}

void TSysAreaForm::LoadTree()
{
    // The root stands for no row; its key is the TopID of the provinces.
    QTreeWidgetItem* root = tree::ResetTree(Tree, QStringLiteral("省份"), Provinces);
    tree::AddChildNodes(root, QStringLiteral("hb_SysArea"), QStringLiteral("AreaName"), 0);
    Tree->expandAll();
    // The loaded area is highlighted if there is one; otherwise the parent that will receive the
    // next new area is highlighted.
    HighlightNode(SelectedID.isEmpty() ? ParentID : SelectedID);
}

void TSysAreaForm::NodeClick()
{
    QTreeWidgetItem* node = CurrentNode();
    if (!node)
        return;
    if (!node->parent()) {
        // The root: the next new area is a province; what the boxes show stays.
        ParentID = Provinces;
        return;
    }
    EditMode = QStringLiteral("edit");
    // EditMode becomes "edit" before the row is loaded, so 保存 updates this area.
    SelectNode();
}

void TSysAreaForm::SelectNode()
{
    // ParentID follows the clicked area only when its row loads; if the load fails, the previous
    // parent stays.
    if (LoadNodeRow(QStringLiteral("hb_SysArea"), QStringLiteral("AreaName"), tree::NodeKey(CurrentNode()).toLongLong()))
        ParentID = SelectedID;
}

void TSysAreaForm::SaveClick()
{
    if (TypedName(QStringLiteral("地区名称不能为空！")).isEmpty())
        return;
    // Any EditMode other than "add" or "edit" makes 保存 do nothing.
    if (EditMode == QLatin1String("add"))
        SaveRecord();
    else if (EditMode == QLatin1String("edit"))
        EditRecord();
}

void TSysAreaForm::SaveRecord()
{
    // Names are unique among siblings: the customer editor finds a province's cities, and a
    // city's counties, by the parent's name.
    const QString name = NameBox->text().trimmed();
    const auto order = OrderValue();
    // With no usable display order, nothing is stored.
    if (!order)
        return;
    // The duplicate check is made against this table's AreaName among the rows with the same TopID
    // as the new area.
    if (!StoreNew(QStringLiteral("insert into hb_SysArea(AreaName,TopID,xh) values(?,?,?)"),
                  {name, ParentID.toLongLong(), *order}, QStringLiteral("hb_SysArea"), QStringLiteral("AreaName"), name,
                  ParentID.toLongLong(), QStringLiteral("此地区名称已存在！")))
        return;
    ui::ShowMessage(QStringLiteral("记录保存成功！"));
    LoadTree();
    ReadyForNext();
}

void TSysAreaForm::EditRecord()
{
    const QString name = NameBox->text().trimmed();
    const auto order = OrderValue();
    if (!order)
        return;
    if (!UpdateLoadedRow(QStringLiteral("hb_SysArea"), QStringLiteral("AreaName"), name, *order,
                         QStringLiteral("此地区名称已存在！")))
        return;
    LoadTree();
    ui::ShowMessage(QStringLiteral("记录修改成功！"));
}

void TSysAreaForm::DeleteClick()
{
    if (SelectedID.isEmpty())
        return;
    // Only a leaf area can be deleted; an area whose ID is the TopID of any row is refused.
    if (GetSqlCount(QStringLiteral("select count(1) from hb_SysArea where TopID=?"), {SelectedID.toLongLong()}) != 0) {
        ui::ShowMessage(QStringLiteral("请先删除下级地区！"));
        return;
    }
    if (!ui::AskQuestion(QStringLiteral("是否删除当前记录？")))
        return;
    DeleteArea();
}

void TSysAreaForm::DeleteArea()
{
    // The parent of the deleted area receives the next new area.
    QSqlQuery parent = dm().Run(QStringLiteral("select TopID from hb_SysArea where ID=?"), {SelectedID.toLongLong()});
    // TopID is read before the delete because the row is gone afterwards. If the row is already
    // missing, the parent falls back to the provinces.
    const QString topId = parent.next() ? parent.value(0).toString() : Provinces;
    try {
        dm().DeleteRow(QStringLiteral("hb_SysArea"), SelectedID.toLongLong());
    } catch (const DbError& e) {
        ui::ShowFailure(QStringLiteral("无法删除记录"), e);
        return;
    }
    ClearInputs();
    EditMode = QStringLiteral("add");
    // Example: deleting a county makes its city the parent of the next new area.
    ParentID = topId;
    LoadTree();
}
