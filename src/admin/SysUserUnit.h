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
    void bsSkinSpeedButton1Click();   // 新增
    void bsSkinSpeedButton2Click();   // 修改
    void bsSkinSpeedButton3Click();   // 删除
    void bsSkinSpeedButton4Click();   // 关闭
    void bsSkinDBGrid1DblClick();

    QTreeWidget* TreeView() const { return DeptTreeView; }

protected:
    void FormShow() override;
    void RowDoubleClicked() override { bsSkinDBGrid1DblClick(); }

private:
    QTreeWidget* DeptTreeView;
};
