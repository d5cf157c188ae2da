#pragma once
#include "ui/ListScreen.h"

class QComboBox;
class QLineEdit;
class QToolButton;

// The user's own orders, newest first: search by customer name, open a new order, view or change
// a stored one, delete an order that has received no payment and print one as an order confirmation.
class TOrderListForm : public TListScreen {
    Q_OBJECT
public:
    explicit TOrderListForm(QWidget* parent = nullptr);

    void AddClick();   // 新增
    void EditClick();   // 修改: the selected order in the order editor's "edit" mode
    void SearchClick();   // 查找
    void DeleteClick();   // 删除
    void CloseClick();   // 关闭
    void PrintButtonClick(bool quotation = false);   // 打印: the selected order's confirmation or quotation
    void ViewDblClick();
    void DeleteOrder();

protected:
    void FormShow() override;
    void RowDoubleClicked() override { ViewDblClick(); }

private:
    QComboBox* TypeName;
    QLineEdit* TypeText;
};
