/*
 * Registers the six plan screens under their class names. The three lists are added as hosted
 * screens and their three editors as editor dialogs, each with a factory that creates the screen
 * on the given parent.
 */
#include "plans/PlanScreens.h"
#include "ui/ScreenCatalog.h"

#include "plans/DayWorkListUnit.h"
#include "plans/DayWorkUnit.h"
#include "plans/MonthWorkListUnit.h"
#include "plans/MonthWorkUnit.h"
#include "plans/WeekWorkListUnit.h"
#include "plans/WeekWorkUnit.h"

// The screens of this folder that the main window's commands open.
void RegisterPlanScreens(TScreenCatalog& catalog)
{
    // The registered names are the class names, not the object names the constructors set, such as
    // "DayWorkListForm".
    catalog.AddHosted("TDayWorkListForm", [](QWidget* p) { return new TDayWorkListForm(p); });
    catalog.AddEditor("TDayWorkForm", [](QWidget* p) { return new TDayWorkForm(p); });
    catalog.AddHosted("TWeekWorkListForm", [](QWidget* p) { return new TWeekWorkListForm(p); });
    catalog.AddEditor("TWeekWorkForm", [](QWidget* p) { return new TWeekWorkForm(p); });
    catalog.AddHosted("TMonthWorkListForm", [](QWidget* p) { return new TMonthWorkListForm(p); });
    catalog.AddEditor("TMonthWorkForm", [](QWidget* p) { return new TMonthWorkForm(p); });
}
