#pragma once
#include "plans/PlanWorkUnit.h"

// The week plan editor (caption "周计划"): the shared plan editor on hb_WeekWork.
class TWeekWorkForm : public TPlanWorkForm {
    Q_OBJECT
public:
    explicit TWeekWorkForm(QWidget* parent = nullptr);
};
