#pragma once
#include "plans/PlanWorkUnit.h"

// The user's 周计划 list.
class TWeekWorkListForm : public TPlanWorkListForm {
    Q_OBJECT
public:
    explicit TWeekWorkListForm(QWidget* parent = nullptr);

protected:
    std::unique_ptr<TEditorDialog> NewEditor() override;
};
