#pragma once
#include "ui/EditorDialog.h"

class QTableWidget;
class QPushButton;

// 久未跟进设置: after how many days without a visit a customer of each type (客户类型 of the
// dictionary) counts as neglected on the desk; a type left at the default has no rule.
class TNeglectSettingsForm : public TEditorDialog {
    Q_OBJECT
public:
    explicit TNeglectSettingsForm(QWidget* parent = nullptr);

    void SaveClick();   // 保存: every type's days, in one transaction

protected:
    void FormShow() override;

private:
    QTableWidget* TypeDaysGrid;
    QPushButton* btnSave;
    QPushButton* btnClose;
};
