#pragma once
// The tree-editing screens (departments, areas, dictionary) and the department tree of the user
// list share this: a tree built from a self-referencing table whose nodes carry their rows' keys,
// and a screen with the tree on the left, a name and a display order on the right and the tool
// bar 新增 / 保存 / 删除 / 关闭 along the bottom edge.
#include "ui/HostedScreen.h"

#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace tree {
// The key a node carries: the ID of its row (the root carries the key given to LoadTree).
QVariant NodeKey(const QTreeWidgetItem* node);
QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& text, const QVariant& key);
// Adds under node, depth first, the rows of table whose TopID chain leads to id; siblings in
// ascending xh. One query reads the whole table. A row already placed is never placed again, so
// a cycle in TopID cannot make the walk endless.
void AddChildNodes(QTreeWidgetItem* node, const QString& table, const QString& nameColumn, qlonglong id);
// Empties tree and makes the single root node; the caller adds the rows under it.
QTreeWidgetItem* ResetTree(QTreeWidget* tree, const QString& rootText, const QVariant& rootKey);
// The department tree: the company row (ID 0) as the root, the departments under it.
void LoadDeptTree(QTreeWidget* tree);
// The node carrying key (compared as text), or nullptr.
QTreeWidgetItem* FindNode(QTreeWidget* tree, const QVariant& key);
// Emits handler for a node chosen by a click, by Enter or by moving with the keyboard.
void OnNodeChosen(QTreeWidget* tree, QObject* context, std::function<void()> handler);
}

// Object names of one tree screen's controls and the caption of its name box.
struct TTreeEditorNames {
    QString tree;         // DeptTreeView
    QString nameBox;      // DeptName
    QString nameCaption;  // 部门名称：
    QString addButton, saveButton, deleteButton, closeButton;
};

class TTreeEditorForm : public THostedScreen {
    Q_OBJECT
public:
    // The key (as text) of the row loaded into the boxes by a click; empty when none is loaded.
    QString SelectedID;
    // Where the next new row goes (TopID of a new department or area).
    QString ParentID;

    QTreeWidget* TreeView() const { return Tree; }

protected:
    TTreeEditorForm(const TTreeEditorNames& names, QWidget* parent);

    // The screen's answers to a chosen node and to its tool buttons.
    virtual void NodeClick() = 0;
    virtual void AddClick();   // 新增: add mode, both boxes empty, no row loaded
    virtual void SaveClick() = 0;
    virtual void DeleteClick() = 0;

    // Puts a widget under the inputs (the dictionary's grid).
    void SetBody(QWidget* body);

    // The display order typed into xh: empty counts as 0; a text that is not a whole number shows
    // a message naming 显示顺序 and gives nothing.
    std::optional<qlonglong> OrderValue() const;
    // The name typed, without blanks around it; empty (after "<caption>不能为空！", the cursor in
    // the box) when nothing but blanks was typed.
    QString TypedName(const QString& emptyMessage);
    // Reads the row of table whose key is id into Loaded and the two boxes; false (boxes empty,
    // nothing loaded) when there is no such row any more.
    bool LoadNodeRow(const QString& table, const QString& nameColumn, const QVariant& id);
    // Writes name and order into the loaded row of table, together with alongside in one
    // transaction; the row is written only while it still holds what was loaded, so a row changed
    // or deleted meanwhile is told and nothing is written. False when nothing is loaded, when
    // another row under the same parent (TopID) already has the name ("<duplicate>") or when the
    // database refuses (told).
    bool UpdateLoadedRow(const QString& table, const QString& nameColumn, const QString& name, qlonglong order,
                         const QString& duplicate, const std::function<void()>& alongside = {});
    // Runs the insert of a new row; false when another row under parentId already has the name
    // ("<duplicate>", checked when duplicate is not empty) or the database refuses it (told).
    bool StoreNew(const QString& sql, const QVariantList& params, const QString& table = {},
                  const QString& nameColumn = {}, const QString& name = {}, const QVariant& parentId = {},
                  const QString& duplicate = {});
    void ClearInputs();      // both boxes empty, no row loaded
    void ReadyForNext();     // after an add: name empty, xh "0"
    // Marks the node carrying key as the current one without loading it.
    void HighlightNode(const QVariant& key);
    QTreeWidgetItem* CurrentNode() const;

    QTreeWidget* Tree;
    QLineEdit* NameBox;
    QLineEdit* xh;
    QToolButton* AddButton;
    QToolButton* SaveButton;
    QToolButton* DeleteButton;
    QToolButton* CloseButton;
    // The row loaded by the last click, as it was read: an edit is written only while it still
    // holds these values.
    QSqlRecord Loaded;

private:
    // True when another row of table under parentId (other than exceptId) is called name; tells
    // the user (message, cursor in the name box).
    bool NameTaken(const QString& table, const QString& nameColumn, const QString& name, const QVariant& parentId,
                   const QVariant& exceptId, const QString& duplicate);
    QVBoxLayout* right;
};
