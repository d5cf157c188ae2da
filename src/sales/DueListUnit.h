#pragma once
#include "ui/ListScreen.h"

class QComboBox;
class QLineEdit;

// Every payment of every user, newest first, coloured by state; new payments, search by customer
// name or payer, and the reversal of a payment.
class TDueListForm : public TListScreen {
    Q_OBJECT
public:
    explicit TDueListForm(QWidget* parent = nullptr);

    void AddClick();   // 新增
    void SearchClick();   // 查找
    void ReverseClick();   // 冲账
    void CloseClick();   // 关闭
    void ViewDblClick();
    // False when the payment is no longer an original one (reversed meanwhile): nothing changed.
    static bool ReversePayment(int id);

protected:
    void FormShow() override;
    void RowDoubleClicked() override { ViewDblClick(); }

private:
    QComboBox* TypeName;
    QLineEdit* TypeText;
};
