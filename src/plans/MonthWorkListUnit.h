#pragma once
#include "plans/PlanWorkUnit.h"

// The month plan list: the shared plan list on hb_MonthWork, newest entry first.
class TMonthWorkListForm : public TPlanWorkListForm {
    Q_OBJECT
public:
    explicit TMonthWorkListForm(QWidget* parent = nullptr);

protected:
    std::unique_ptr<TEditorDialog> NewEditor() override;
};
