#pragma once
#include "plans/PlanWorkUnit.h"

// The user's 月计划 list.
class TMonthWorkListForm : public TPlanWorkListForm {
    Q_OBJECT
public:
    explicit TMonthWorkListForm(QWidget* parent = nullptr);

protected:
    std::unique_ptr<TEditorDialog> NewEditor() override;
};
