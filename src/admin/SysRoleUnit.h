#pragma once
#include "ui/HostedScreen.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QTableView;
class QToolButton;
class TQueryModel;

// The roles: the grid of roles on the left, on the right the role's name, its record visibility
// ("查看权限") and the seven groups of menu commands it is granted.
class TSysRoleForm : public THostedScreen {
    Q_OBJECT
public:
    explicit TSysRoleForm(QWidget* parent = nullptr);

    // "add" or "edit": what 保存 does.
    QString RoleMode;

    void LoadRoles();
    void ClearRoleEditor();
    void LoadRolePowers();
    void SaveNewRole();
    void SaveRole();
    void AddClick();   // 新增
    void SaveClick();   // 保存
    void DeleteClick();   // 删除
    void CloseClick();   // 关闭
    void LoadRoleClick();

    // The check box of every command, in the order of the groups.
    const QList<QCheckBox*>& Commands() const { return commands; }

protected:
    void FormShow() override;

private:
    void SetRoleMode(const QString& mode);
    int FindRolePosition() const;
    // The component names of the ticked commands.
    QStringList GrantedCommands() const;
    // The ticked commands' rows, and those of the commands every role has where missing.
    void InsertPowers(const QString& roleName);
    void DeleteOfferedPowers(const QString& roleName);

    QTableView* bsSkinDBGrid1;
    TQueryModel* xxQuery;
    QLineEdit* RoleName;
    QGroupBox* FindRole;
    QButtonGroup* findRoleButtons;
    QList<QCheckBox*> commands;
    qlonglong loadedRoleID = 0;
};
