#pragma once
#include "plans/PlanWorkUnit.h"

// The week plan list: the shared plan list on hb_WeekWork, newest entry first.
class TWeekWorkListForm : public TPlanWorkListForm {
    Q_OBJECT
public:
    explicit TWeekWorkListForm(QWidget* parent = nullptr);

protected:
    std::unique_ptr<TEditorDialog> NewEditor() override;
};
