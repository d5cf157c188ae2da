#pragma once
#include "ui/ListScreen.h"

class QComboBox;
class QLineEdit;

// The user's own visit records, newest first: search by customer name, add, change, delete.
class TVisitListForm : public TListScreen {
    Q_OBJECT
public:
    explicit TVisitListForm(QWidget* parent = nullptr);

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
