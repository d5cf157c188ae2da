#pragma once
#include "ui/ListScreen.h"

class QComboBox;
class QLineEdit;

// The user's own contacts: search by customer or contact name, add, change, delete.
class TCusPersonListForm : public TListScreen {
    Q_OBJECT
public:
    explicit TCusPersonListForm(QWidget* parent = nullptr);

    void AddClick();   // 新增
    void EditClick();   // 修改
    void SearchClick();   // 查找
    void DeleteClick();   // 删除
    void CloseClick();   // 关闭

protected:
    void FormShow() override;

private:
    QComboBox* TypeName;
    QLineEdit* TypeText;
};
