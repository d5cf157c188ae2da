#pragma once
#include "ui/ListScreen.h"

class QTreeWidget;

// The users: the department tree on the left filters the grid of users (all of them under the
// company root); users are added, changed, shown and deleted through the user editor.
class TSysUserForm : public TListScreen {
    Q_OBJECT
public:
    explicit TSysUserForm(QWidget* parent = nullptr);

    void LoadTree();
    void DeptTreeViewClick();
    void AddClick();   // 新增
    void EditClick();   // 修改
    void DeleteClick();   // 删除
    void CloseClick();   // 关闭
    void ViewDblClick();

    QTreeWidget* TreeView() const { return DeptTreeView; }

protected:
    void FormShow() override;
    void RowDoubleClicked() override { ViewDblClick(); }

private:
    QTreeWidget* DeptTreeView;
};
