/*
 * Edits the data dictionary. The tree lists the categories from hb_SysCode, and the grid lists
 * hb_SysCodeChild entries filtered by EntryFilter and EntryParams. A category click narrows the
 * grid and sets CurrentCode, which every new entry receives. A grid double-click or Enter loads an
 * entry for editing. A delete removes the current grid row and keeps that row's category for the
 * next new entry.
 */
#include "admin/SysDatumUnit.h"

#include "admin/EditorKeys.h"
#include "data/DbError.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"
#include "ui/QueryModel.h"

#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTreeWidget>

namespace {
// A condition that matches every row, so the WHERE clause can always be completed with
// EntryFilter.
const QString AllEntries = QStringLiteral("1=1");
}

TSysDatumForm::TSysDatumForm(QWidget* parent)
    : TTreeEditorForm({QStringLiteral("CodeTreeView"), QStringLiteral("Datum"), QStringLiteral("名称："),
                       QStringLiteral("bsSkinSpeedButton1"), QStringLiteral("bsSkinSpeedButton2"),
                       QStringLiteral("bsSkinSpeedButton3"), QStringLiteral("bsSkinSpeedButton4")},
                      parent),
      bsSkinDBGrid1(new QTableView(this)), xxQuery(new TQueryModel(this))
{
    setObjectName(QStringLiteral("SysDatumForm"));
    bsSkinDBGrid1->setObjectName(QStringLiteral("bsSkinDBGrid1"));
    ui::SetupGrid(bsSkinDBGrid1);
    bsSkinDBGrid1->setModel(xxQuery);
    SetBody(bsSkinDBGrid1);
    EntryFilter = AllEntries;
    // doubleClicked covers the mouse and activated covers Enter; both go through the same guarded
    // edit path.
    connect(bsSkinDBGrid1, &QTableView::doubleClicked, this, ui::guarded([this] { EditDblClick(); }));
    connect(bsSkinDBGrid1, &QTableView::activated, this, ui::guarded([this] { EditDblClick(); }));
    keys::OnDelete(bsSkinDBGrid1, [this] { DeleteClick(); });
    bsSkinDBGrid1->setTabKeyNavigation(false);   // arrows move in the grid, Tab moves on
    // Tab order runs from the tree through the name and order inputs to the grid.
    keys::TabChain({Tree, NameBox, xh, bsSkinDBGrid1});
}

void TSysDatumForm::FormShow()
{
    EntryFilter = AllEntries;
    // The parameters are cleared together with the filter; "1=1" has no placeholder, so no values
    // should be bound to it.
    EntryParams.clear();
    ClearInputs();
    LoadTree();
    LoadEntries();
}

void TSysDatumForm::LoadTree()
{
    // The root has a null key and stands for no category. Each child is keyed with its CodeNum and
    // labelled with its CodeName, in xh order and then ID order.
    QTreeWidgetItem* root = tree::ResetTree(Tree, QStringLiteral("数据字典"), QVariant());
    QSqlQuery q = dm().Run(QStringLiteral("select CodeNum,CodeName from hb_SysCode order by xh,ID"));
    while (q.next())
        tree::AddNode(root, q.value(1).toString(), q.value(0).toString());
    Tree->expandAll();
}

void TSysDatumForm::LoadEntries()
{
    xxQuery->SetTitles({QStringLiteral("所属类别"), QStringLiteral("名称"), QStringLiteral("显示顺序")}, 2);
    // Only the fixed conditions are put into the SQL text; the category value itself goes as a
    // bound parameter in EntryParams.
    xxQuery->Open(QStringLiteral("select a.ID,a.CodeNum,b.CodeName,a.Datum,a.xh from hb_SysCodeChild a "
                                 "left join hb_SysCode b on a.CodeNum=b.CodeNum where ") +
                      EntryFilter + QStringLiteral(" order by a.xh,a.ID"),
                  EntryParams);
    // ID and CodeNum are hidden, so the three visible columns, CodeName, Datum and xh, match the
    // three titles.
    bsSkinDBGrid1->setColumnHidden(0, true);
    bsSkinDBGrid1->setColumnHidden(1, true);
}

void TSysDatumForm::NodeClick()
{
    QTreeWidgetItem* node = CurrentNode();
    if (!node)
        return;
    if (node->parent()) {
        // Another category starts a new entry there: the entry loaded before keeps what it holds.
        if (EditMode == QLatin1String("edit") || !SelectedID.isEmpty()) {
            EditMode = QStringLiteral("add");
            ClearInputs();
        }
        // The key of a child node is its CodeNum, which SaveRecord writes into every new entry.
        CurrentCode = tree::NodeKey(node).toString();
        EntryFilter = QStringLiteral("a.CodeNum=?");
        EntryParams = {CurrentCode};
        LoadEntries();
    } else {
        // The root: all entries again at the next reload.
        EntryFilter = AllEntries;
        // CurrentCode is not cleared, so after a root click new entries still go to the category
        // chosen last.
        EntryParams.clear();
    }
}

void TSysDatumForm::EditDblClick()
{
    // A negative row means the grid has no current row.
    if (ui::CurrentRow(bsSkinDBGrid1) < 0)
        return;
    EditMode = QStringLiteral("edit");
    SelectEntry();
}

void TSysDatumForm::SelectEntry()
{
    const int row = ui::CurrentRow(bsSkinDBGrid1);
    // The entry is loaded again by its ID, not taken from the grid, so an entry deleted meanwhile
    // is noticed here.
    if (!LoadNodeRow(QStringLiteral("hb_SysCodeChild"), QStringLiteral("Datum"),
                     xxQuery->FieldValue(row, QStringLiteral("ID")).toLongLong())) {
        // The editor goes back to add mode and the grid is reloaded, so the vanished row
        // disappears from the grid.
        EditMode = QStringLiteral("add");
        ui::ShowMessage(DbError::SentenceOf(DbError::Kind::Gone));
        LoadEntries();
        return;
    }
    // A new entry added after this one goes to the same category as the loaded entry.
    CurrentCode = Loaded.value(QStringLiteral("CodeNum")).toString();
}

void TSysDatumForm::SaveClick()
{
    if (TypedName(QStringLiteral("名称不能为空！")).isEmpty())
        return;
    if (EditMode == QLatin1String("add"))
        SaveRecord();
    else if (EditMode == QLatin1String("edit"))
        EditRecord();
}

void TSysDatumForm::SaveRecord()
{
    // Fails until a category node or an entry has been chosen, because CurrentCode is still empty.
    if (CurrentCode.isEmpty()) {
        ui::ShowMessage(QStringLiteral("请先选择所属类别！"));
        return;
    }
    const auto order = OrderValue();
    if (!order)
        return;
    // Unlike the area and department screens, no table, name field or duplicate message is passed,
    // so entry names may repeat.
    if (!StoreNew(QStringLiteral("insert into hb_SysCodeChild(Datum,CodeNum,xh) values(?,?,?)"),
                  {NameBox->text().trimmed(), CurrentCode, *order}))
        return;
    LoadEntries();
    // EditMode stays "add" and CurrentCode is kept, so further entries can be typed into the same
    // category one after another.
    ClearInputs();
    ui::ShowMessage(QStringLiteral("记录保存成功！"));
}

void TSysDatumForm::EditRecord()
{
    const auto order = OrderValue();
    if (!order)
        return;
    // Only the entry loaded, as it was loaded: its category (CodeNum) is part of what must still
    // hold, and the update never sets it.
    if (!UpdateLoadedRow(QStringLiteral("hb_SysCodeChild"), QStringLiteral("Datum"), NameBox->text().trimmed(), *order, {}))
        return;
    LoadEntries();
    ui::ShowMessage(QStringLiteral("记录修改成功！"));
}

void TSysDatumForm::DeleteClick()
{
    // The row is checked before asking; DeleteEntry reads the current row again.
    if (ui::CurrentRow(bsSkinDBGrid1) < 0)
        return;
    if (!ui::AskQuestion(QStringLiteral("是否删除当前记录？")))
        return;
    DeleteEntry();
}

void TSysDatumForm::DeleteEntry()
{
    const int row = ui::CurrentRow(bsSkinDBGrid1);
    // ID and CodeNum are taken before the delete, while the row is still in the model.
    const qlonglong id = xxQuery->FieldValue(row, QStringLiteral("ID")).toLongLong();
    const QString code = xxQuery->FieldValue(row, QStringLiteral("CodeNum")).toString();
    try {
        dm().DeleteRow(QStringLiteral("hb_SysCodeChild"), id);
    } catch (const DbError& e) {
        ui::ShowFailure(QStringLiteral("无法删除记录"), e);
        return;
    }
    ClearInputs();
    EditMode = QStringLiteral("add");
    // The deleted entry's category receives the next new entry, even if the tree showed another
    // category or the root.
    CurrentCode = code;
    LoadEntries();
}
