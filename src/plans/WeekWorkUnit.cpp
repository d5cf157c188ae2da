/*
 * Builds the week plan editor from the shared plan editor.
 */
#include "plans/WeekWorkUnit.h"

// The shared editor, set up with the week plan's table, caption and labels.
TWeekWorkForm::TWeekWorkForm(QWidget* parent) : TPlanWorkForm(WeekPlan(), parent) {}
