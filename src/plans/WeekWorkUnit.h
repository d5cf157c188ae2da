#pragma once
#include "plans/PlanWorkUnit.h"

// The 周计划 editor (caption "周计划").
class TWeekWorkForm : public TPlanWorkForm {
    Q_OBJECT
public:
    explicit TWeekWorkForm(QWidget* parent = nullptr);
};
