/*
 * Registers four statistics screens with the screen catalog, each under its class name, with a
 * factory that builds the screen as a child of the widget the catalog passes in.
 */
#include "stats/StatScreens.h"
#include "ui/ScreenCatalog.h"

#include "stats/RCustomerRatioUnit.h"
#include "stats/RDueUnit.h"
#include "stats/ROrderInfoUnit.h"
#include "stats/RVisitUnit.h"

// The screens of this folder that the main window's commands open.
void RegisterStatScreens(TScreenCatalog& catalog)
{
    catalog.AddHosted(QStringLiteral("TRCustomerRatioForm"), [](QWidget* p) { return new TRCustomerRatioForm(p); });
    catalog.AddHosted(QStringLiteral("TRVisitForm"), [](QWidget* p) { return new TRVisitForm(p); });
    catalog.AddHosted(QStringLiteral("TROrderInfoForm"), [](QWidget* p) { return new TROrderInfoForm(p); });
    catalog.AddHosted(QStringLiteral("TRDueForm"), [](QWidget* p) { return new TRDueForm(p); });
}
