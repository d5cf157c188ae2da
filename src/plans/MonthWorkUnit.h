#pragma once
#include "plans/PlanWorkUnit.h"

// The month plan editor (caption "月计划"): the shared plan editor on hb_MonthWork.
class TMonthWorkForm : public TPlanWorkForm {
    Q_OBJECT
public:
    explicit TMonthWorkForm(QWidget* parent = nullptr);
};
