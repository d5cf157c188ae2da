#pragma once
#include "plans/PlanParts.h"

class QComboBox;
class QLineEdit;

// The user's day schedule, newest entry first: search by subject (a part of it) or by date.
class TDayWorkListForm : public TPlanListScreen {
    Q_OBJECT
public:
    explicit TDayWorkListForm(QWidget* parent = nullptr);

    void SearchClick() override;   // 查找

protected:
    std::unique_ptr<TEditorDialog> NewEditor() override;

private:
    QComboBox* TypeName;
    QLineEdit* TypeText;
};
