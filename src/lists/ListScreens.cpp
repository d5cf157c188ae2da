/*
 * Registers the eight detail list screens with the catalog as hosted screens, each under its class
 * name. Each factory makes a fresh screen with the parent widget the catalog passes.
 */
#include "lists/ListScreens.h"
#include "ui/ScreenCatalog.h"

#include "lists/DetailLists.h"

// The screens of this folder that the main window's commands open.
void RegisterListScreens(TScreenCatalog& catalog)
{
    catalog.AddHosted(QStringLiteral("TLCustomerForm"), [](QWidget* p) { return new TLCustomerForm(p); });
    catalog.AddHosted(QStringLiteral("TLCusPersonForm"), [](QWidget* p) { return new TLCusPersonForm(p); });
    catalog.AddHosted(QStringLiteral("TLVisitForm"), [](QWidget* p) { return new TLVisitForm(p); });
    catalog.AddHosted(QStringLiteral("TLOrderForm"), [](QWidget* p) { return new TLOrderForm(p); });
    catalog.AddHosted(QStringLiteral("TLDueForm"), [](QWidget* p) { return new TLDueForm(p); });
    catalog.AddHosted(QStringLiteral("TLDayWorkForm"), [](QWidget* p) { return new TLDayWorkForm(p); });
    catalog.AddHosted(QStringLiteral("TLWeekWorkForm"), [](QWidget* p) { return new TLWeekWorkForm(p); });
    catalog.AddHosted(QStringLiteral("TLMonthWorkForm"), [](QWidget* p) { return new TLMonthWorkForm(p); });
}
