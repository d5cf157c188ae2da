#pragma once
#include "ui/EditorDialog.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

// 公海设置: after how many days without a visit a customer goes back to the pool (for every type,
// and for a customer type of the dictionary where it differs), and how many customers a
// salesperson may hold.
class TPoolSettingsForm : public TEditorDialog {
    Q_OBJECT
public:
    explicit TPoolSettingsForm(QWidget* parent = nullptr);

    void SaveClick();   // 保存: the rules, in one transaction

protected:
    void FormShow() override;

private:
    QLineEdit* ReturnDays;
    QLineEdit* MaxOwned;
    QTableWidget* TypeDaysGrid;
    QPushButton* btnSave;
    QPushButton* btnClose;
};
