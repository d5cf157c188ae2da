/*
 * Helpers that build and search QTreeWidget trees from tables whose rows carry ID, TopID and xh,
 * and the base screen for editing such a table: a tree on the left, name and display-order inputs
 * on the right, and a toolbar. Each node keeps its row key in column 0 under Qt::UserRole. The
 * screen keeps the chosen row in Loaded and SelectedID: LoadNodeRow fills them, ClearInputs
 * empties them, and UpdateLoadedRow needs them; UpdateLoadedRow and StoreNew run the sibling-name
 * check and the write in one transaction.
 */
#include "admin/TreeEditor.h"

#include "admin/EditorKeys.h"
#include "data/DbError.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QSet>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tree {
// A null node gives an invalid QVariant, so callers need not test the node first.
QVariant NodeKey(const QTreeWidgetItem* node) { return node ? node->data(0, Qt::UserRole) : QVariant(); }

QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& text, const QVariant& key)
{
    auto* node = new QTreeWidgetItem(parent, QStringList{text});
    node->setData(0, Qt::UserRole, key);
    return node;
}

void AddChildNodes(QTreeWidgetItem* node, const QString& table, const QString& nameColumn, qlonglong id)
{
    struct Row {
        qlonglong id;
        QString name;
    };
    // Children of each parent, in display order (the (TopID, xh) index delivers them sorted).
    QHash<qlonglong, QList<Row>> children;
    // The whole table is read once; rows with a null TopID are never placed under any node.
    QSqlQuery q = dm().Run(QStringLiteral("select ID,%1,TopID from %2 order by TopID,xh,ID").arg(nameColumn, table));
    while (q.next())
        if (!q.value(2).isNull())
            children[q.value(2).toLongLong()].append({q.value(0).toLongLong(), q.value(1).toString()});

    // Starting with id, the set keeps any row from being placed twice: a row whose TopID equals
    // its own ID, or a loop of TopIDs, stops there instead of recursing forever. Rows not
    // reachable from id never appear.
    QSet<qlonglong> placed{id};
    std::function<void(QTreeWidgetItem*, qlonglong)> walk = [&](QTreeWidgetItem* parent, qlonglong parentId) {
        for (const Row& row : children.value(parentId)) {
            if (placed.contains(row.id))
                continue;
            placed.insert(row.id);
            walk(AddNode(parent, row.name, row.id), row.id);
        }
    };
    walk(node, id);
}

QTreeWidgetItem* ResetTree(QTreeWidget* tree, const QString& rootText, const QVariant& rootKey)
{
    // Signals stay blocked while the tree is cleared and the root added, so OnNodeChosen's handler
    // does not run for items being removed.
    const QSignalBlocker quiet(tree);
    tree->clear();
    auto* root = new QTreeWidgetItem(tree, QStringList{rootText});
    root->setData(0, Qt::UserRole, rootKey);
    return root;
}

void LoadDeptTree(QTreeWidget* tree)
{
    QTreeWidgetItem* root =
        ResetTree(tree, GetSqlValue(QStringLiteral("select DeptName from hb_SysDept where ID=0")), qlonglong(0));
    AddChildNodes(root, QStringLiteral("hb_SysDept"), QStringLiteral("DeptName"), 0);
    tree->expandAll();
}

QTreeWidgetItem* FindNode(QTreeWidget* tree, const QVariant& key)
{
    // Keys are compared as text, so a qlonglong key finds a node keyed with the same number as a
    // string; an invalid or empty key finds nothing.
    if (!key.isValid() || key.toString().isEmpty())
        return nullptr;
    const QString wanted = key.toString();
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (NodeKey(*it).toString() == wanted)
            return *it;
    return nullptr;
}

void OnNodeChosen(QTreeWidget* tree, QObject* context, std::function<void()> handler)
{
    auto run = ui::guarded(std::move(handler));
    // Every handler runs through ui::guarded, made once and shared by the three connections.
    QObject::connect(tree, &QTreeWidget::itemClicked, context, [run] { run(); });
    QObject::connect(tree, &QTreeWidget::itemActivated, context, [run] { run(); });
    // Moving with the arrow keys loads the node too; a mouse press is answered by itemClicked.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, context, [run](QTreeWidgetItem* current) {
        // A mouse press also changes the current item; the button check leaves that case to
        // itemClicked, so one click runs the handler once.
        if (current && QApplication::mouseButtons() == Qt::NoButton)
            run();
    });
}
}

TTreeEditorForm::TTreeEditorForm(const TTreeEditorNames& names, QWidget* parent)
    : THostedScreen(parent), Tree(new QTreeWidget(this)), NameBox(ui::Text(this, names.nameBox)),
      xh(ui::Text(this, QStringLiteral("xh")))
{
    Tree->setObjectName(names.tree);
    Tree->setHeaderHidden(true);
    Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree->setMinimumWidth(240);
    Tree->setMaximumWidth(320);

    auto* inputs = new QFormLayout;
    inputs->addRow(ui::Caption(this, names.nameCaption), NameBox);
    inputs->addRow(ui::Caption(this, QStringLiteral("显示顺序：")), xh);
    right = new QVBoxLayout;
    right->addLayout(inputs);
    right->addStretch(1);

    QWidget* bar = ui::ToolBar(this);
    AddButton = ui::AddToolButton(bar, names.addButton, QStringLiteral("新增"), QStyle::SP_FileIcon);
    SaveButton = ui::AddToolButton(bar, names.saveButton, QStringLiteral("保存"), QStyle::SP_DialogSaveButton);
    DeleteButton = ui::AddToolButton(bar, names.deleteButton, QStringLiteral("删除"), QStyle::SP_TrashIcon);
    CloseButton = ui::AddToolButton(bar, names.closeButton, QStringLiteral("关闭"), QStyle::SP_DialogCloseButton);
    ui::EndToolBar(bar);

    auto* top = new QHBoxLayout;
    top->addWidget(Tree, 1);
    top->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(bar);

    tree::OnNodeChosen(Tree, this, [this] { NodeClick(); });
    connect(AddButton, &QToolButton::clicked, this, ui::guarded([this] { AddClick(); }));
    connect(SaveButton, &QToolButton::clicked, this, ui::guarded([this] { SaveClick(); }));
    connect(DeleteButton, &QToolButton::clicked, this, ui::guarded([this] { DeleteClick(); }));
    connect(CloseButton, &QToolButton::clicked, this, [this] { close(); });
    // Enter in either box saves; Delete on the tree deletes as 删除 does.
    keys::OnEnter({NameBox, xh}, [this] { SaveClick(); });
    keys::OnDelete(Tree, [this] { DeleteClick(); });
    keys::TabChain({Tree, NameBox, xh});
    // The screen starts ready to add a new node.
    EditMode = QStringLiteral("add");
}

void TTreeEditorForm::SetBody(QWidget* body)
{
    // In place of the stretch under the inputs.
    delete right->takeAt(right->count() - 1);
    right->addWidget(body, 1);
}

void TTreeEditorForm::AddClick()
{
    EditMode = QStringLiteral("add");
    ClearInputs();
}

QString TTreeEditorForm::TypedName(const QString& emptyMessage)
{
    const QString name = NameBox->text().trimmed();
    // Whether the check passed is not returned: a caller tells an empty name by the empty string
    // it gets back.
    keys::Required(NameBox, name, emptyMessage);
    return name;
}

bool TTreeEditorForm::LoadNodeRow(const QString& table, const QString& nameColumn, const QVariant& id)
{
    try {
        Loaded = dm().LoadRow(table, id);
    } catch (const DbError& e) {
        // Only a row that is gone is handled here: the inputs are cleared and false is returned.
        // Any other error goes on to the caller.
        if (e.kind() != DbError::Kind::Gone)
            throw;
        ClearInputs();
        return false;
    }
    SelectedID = Loaded.value(QStringLiteral("ID")).toString();
    NameBox->setText(Loaded.value(nameColumn).toString());
    xh->setText(Loaded.value(QStringLiteral("xh")).toString());
    return true;
}

bool TTreeEditorForm::NameTaken(const QString& table, const QString& nameColumn, const QString& name,
                                const QVariant& parentId, const QVariant& exceptId, const QString& duplicate)
{
    // Counts siblings under the same TopID with the same name, leaving out exceptId. Example:
    // renaming row 7 under parent 2 to a name row 9 under parent 2 already has gives 1, and the
    // save is refused.
    const int same = GetSqlCount(QStringLiteral("select count(1) from %1 where TopID=? and %2=? and ID<>?").arg(table, nameColumn),
                                 {parentId, name, exceptId});
    if (same == 0)
        return false;
    ui::ShowMessage(duplicate);
    NameBox->setFocus(Qt::OtherFocusReason);
    NameBox->selectAll();
    return true;
}

bool TTreeEditorForm::UpdateLoadedRow(const QString& table, const QString& nameColumn, const QString& name,
                                      qlonglong order, const QString& duplicate, const std::function<void()>& alongside)
{
    // Only a row loaded by LoadNodeRow can be updated; after ClearInputs this returns false
    // without touching the table.
    if (SelectedID.isEmpty() || Loaded.isEmpty())
        return false;
    const QVariant id = Loaded.value(QStringLiteral("ID"));
    try {
        TTransaction transaction;
        if (!duplicate.isEmpty() &&
            NameTaken(table, nameColumn, name, Loaded.value(QStringLiteral("TopID")), id, duplicate))
            return false;
        dm().UpdateLoaded(table, {nameColumn, QStringLiteral("xh")}, {name, order}, Loaded);
        // Any extra write a screen needs runs in the same transaction, before the commit.
        if (alongside)
            alongside();
        transaction.commit();
    } catch (const DbError& e) {
        ui::ShowFailure(QStringLiteral("无法修改记录"), e);
        return false;
    }
    // The next save of the same row compares with what is stored now.
    Loaded = dm().LoadRow(table, id);
    NameBox->setText(name);
    return true;
}

bool TTreeEditorForm::StoreNew(const QString& sql, const QVariantList& params, const QString& table,
                               const QString& nameColumn, const QString& name, const QVariant& parentId,
                               const QString& duplicate)
{
    try {
        TTransaction transaction;
        // exceptId -1 makes every sibling with the name count, as for a row not yet stored.
        if (!duplicate.isEmpty() && NameTaken(table, nameColumn, name, parentId, qlonglong(-1), duplicate))
            return false;
        dm().Run(sql, params);
        transaction.commit();
    } catch (const DbError& e) {
        ui::ShowFailure(QStringLiteral("无法保存记录"), e);
        return false;
    }
    return true;
}

std::optional<qlonglong> TTreeEditorForm::OrderValue() const
{
    const QString text = xh->text().trimmed();
    // An empty box means order 0. Example: "12" gives 12, " " gives 0, and "1.5" shows the message
    // and gives no value.
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok) {
        ui::ShowMessage(QStringLiteral("显示顺序必须是整数！"));
        xh->setFocus(Qt::OtherFocusReason);
        xh->selectAll();
        return std::nullopt;
    }
    return value;
}

void TTreeEditorForm::ClearInputs()
{
    NameBox->clear();
    xh->clear();
    SelectedID.clear();
    // Without a loaded row, UpdateLoadedRow refuses until another node is loaded.
    Loaded = QSqlRecord();
}

void TTreeEditorForm::ReadyForNext()
{
    NameBox->clear();
    // Unlike ClearInputs, SelectedID and Loaded are kept, and the order is reset to 0 rather than
    // emptied.
    xh->setText(QStringLiteral("0"));
}

void TTreeEditorForm::HighlightNode(const QVariant& key)
{
    // Signals are blocked so choosing the node here does not run NodeClick; a key not in the tree
    // leaves no current node.
    const QSignalBlocker quiet(Tree);
    QTreeWidgetItem* node = tree::FindNode(Tree, key);
    Tree->setCurrentItem(node);
    if (node)
        Tree->scrollToItem(node);
}

QTreeWidgetItem* TTreeEditorForm::CurrentNode() const
{
    QTreeWidgetItem* node = Tree->currentItem();
    // A current item that is not selected counts as no node.
    return node && node->isSelected() ? node : nullptr;
}
