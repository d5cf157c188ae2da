/*
 * Binds each of the eight detail list screens and seven condition dialogs to its kind's
 * configuration in the shared table. Each screen's NewConditionDialog creates its own dialog class
 * with the screen as Qt parent, so a dialog not deleted earlier goes with its screen. The
 * month-plan list has no dialog class of its own and reuses the week-plan dialog.
 */
#include "lists/DetailLists.h"

TLCustomerCForm::TLCustomerCForm(QWidget* parent) : TDetailConditionForm(DetailListConfig(TDetailKind::Customer), parent) {}

TLCusPersonCForm::TLCusPersonCForm(QWidget* parent) : TDetailConditionForm(DetailListConfig(TDetailKind::CusPerson), parent) {}

TLVisitCForm::TLVisitCForm(QWidget* parent) : TDetailConditionForm(DetailListConfig(TDetailKind::Visit), parent) {}

TLOrderCForm::TLOrderCForm(QWidget* parent) : TDetailConditionForm(DetailListConfig(TDetailKind::Order), parent) {}

TLDueCForm::TLDueCForm(QWidget* parent) : TDetailConditionForm(DetailListConfig(TDetailKind::Due), parent) {}

TLDayWorkCForm::TLDayWorkCForm(QWidget* parent) : TDetailConditionForm(DetailListConfig(TDetailKind::DayWork), parent) {}

// Always built on the week plans' configuration, whichever list opens it, so its dialog name, date
// column and filters are those of the week list.
TLWeekWorkCForm::TLWeekWorkCForm(QWidget* parent) : TDetailConditionForm(DetailListConfig(TDetailKind::WeekWork), parent) {}

TLCustomerForm::TLCustomerForm(QWidget* parent) : TDetailListForm(DetailListConfig(TDetailKind::Customer), parent) {}
TDetailConditionForm* TLCustomerForm::NewConditionDialog()
{
    return new TLCustomerCForm(this);
}

TLCusPersonForm::TLCusPersonForm(QWidget* parent) : TDetailListForm(DetailListConfig(TDetailKind::CusPerson), parent) {}
TDetailConditionForm* TLCusPersonForm::NewConditionDialog()
{
    return new TLCusPersonCForm(this);
}

TLVisitForm::TLVisitForm(QWidget* parent) : TDetailListForm(DetailListConfig(TDetailKind::Visit), parent) {}
TDetailConditionForm* TLVisitForm::NewConditionDialog()
{
    return new TLVisitCForm(this);
}

TLOrderForm::TLOrderForm(QWidget* parent) : TDetailListForm(DetailListConfig(TDetailKind::Order), parent) {}
TDetailConditionForm* TLOrderForm::NewConditionDialog()
{
    return new TLOrderCForm(this);
}

TLDueForm::TLDueForm(QWidget* parent) : TDetailListForm(DetailListConfig(TDetailKind::Due), parent) {}
TDetailConditionForm* TLDueForm::NewConditionDialog()
{
    return new TLDueCForm(this);
}

TLDayWorkForm::TLDayWorkForm(QWidget* parent) : TDetailListForm(DetailListConfig(TDetailKind::DayWork), parent) {}
TDetailConditionForm* TLDayWorkForm::NewConditionDialog()
{
    return new TLDayWorkCForm(this);
}

TLWeekWorkForm::TLWeekWorkForm(QWidget* parent) : TDetailListForm(DetailListConfig(TDetailKind::WeekWork), parent) {}
TDetailConditionForm* TLWeekWorkForm::NewConditionDialog()
{
    return new TLWeekWorkCForm(this);
}

TLMonthWorkForm::TLMonthWorkForm(QWidget* parent) : TDetailListForm(DetailListConfig(TDetailKind::MonthWork), parent) {}
TDetailConditionForm* TLMonthWorkForm::NewConditionDialog()
{
    // Same dialog and configuration as the week list; ListKind "0" is what tells it apart, so it
    // must be set here before AskCondition shows it. The week list leaves ListKind empty.
    auto* dialog = new TLWeekWorkCForm(this);
    dialog->ListKind = QStringLiteral("0");
    return dialog;
}
