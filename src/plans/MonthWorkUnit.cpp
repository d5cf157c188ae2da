/*
 * The month plan editor: the shared plan editor on MonthPlan().
 */
#include "plans/MonthWorkUnit.h"

TMonthWorkForm::TMonthWorkForm(QWidget* parent) : TPlanWorkForm(MonthPlan(), parent) {}
