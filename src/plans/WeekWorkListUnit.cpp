/*
 * Gives the week plan list its kind and makes its editor a week plan editor.
 */
#include "plans/WeekWorkListUnit.h"

#include "plans/WeekWorkUnit.h"

// The shared plan list, set up with the week plan's table, names and columns.
TWeekWorkListForm::TWeekWorkListForm(QWidget* parent) : TPlanWorkListForm(WeekPlan(), parent) {}

// The editor opened from this list is the week plan editor, created with this list as its parent.
std::unique_ptr<TEditorDialog> TWeekWorkListForm::NewEditor() { return std::make_unique<TWeekWorkForm>(this); }
