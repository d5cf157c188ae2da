/*
 * The month plan list: the shared plan list on MonthPlan(), opening TMonthWorkForm.
 */
#include "plans/MonthWorkListUnit.h"

#include "plans/MonthWorkUnit.h"

TMonthWorkListForm::TMonthWorkListForm(QWidget* parent) : TPlanWorkListForm(MonthPlan(), parent) {}

std::unique_ptr<TEditorDialog> TMonthWorkListForm::NewEditor() { return std::make_unique<TMonthWorkForm>(this); }
