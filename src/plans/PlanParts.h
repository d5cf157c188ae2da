#pragma once
// What the three plan lists (day schedule, week plans, month plans) share: the list screen with
// its bottom tool bar of five buttons, and the storing of their items.
#include "ui/ListScreen.h"

#include <memory>

class TEditorDialog;

namespace plans {
// The owner's columns and the entry date, as a new row stores them.
QStringList OwnerColumns();
QVariantList OwnerValues();

}

// A list of the user's own plan items, newest entry first, with the tool bar 新增, 修改, 查找,
// 删除, 关闭 along the bottom edge. Every user sees only his own items, whatever his role.
class TPlanListScreen : public TListScreen {
    Q_OBJECT
public:
    explicit TPlanListScreen(const TListConfig& config, QWidget* parent = nullptr);

    void AddClick();   // 新增
    void EditClick();   // 修改
    virtual void SearchClick() = 0;   // 查找
    void DeleteClick();   // 删除
    void CloseClick();   // 关闭

protected:
    void FormShow() override;
    // A new editor of this list's items.
    virtual std::unique_ptr<TEditorDialog> NewEditor() = 0;
    // The search panel on the left; Enter in its text box searches.
    void SetSearchPanel(class QComboBox* typeName, class QLineEdit* typeText);
};
