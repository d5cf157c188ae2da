#pragma once
#include "plans/PlanWorkUnit.h"

// The 月计划 editor (caption "月计划").
class TMonthWorkForm : public TPlanWorkForm {
    Q_OBJECT
public:
    explicit TMonthWorkForm(QWidget* parent = nullptr);
};
