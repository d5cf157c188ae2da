/*
 * Registers the sales folder's four screens with the screen catalog under their class names, each
 * with a factory that builds the form on the parent widget it is given.
 */
#include "sales/SalesScreens.h"
#include "ui/ScreenCatalog.h"

#include "sales/DueListUnit.h"
#include "sales/DueUnit.h"
#include "sales/OrderListUnit.h"
#include "sales/OrderUnit.h"

// The screens of this folder that the main window's commands open.
void RegisterSalesScreens(TScreenCatalog& catalog)
{
    catalog.AddHosted(QStringLiteral("TOrderListForm"), [](QWidget* p) { return new TOrderListForm(p); });
    catalog.AddHosted(QStringLiteral("TDueListForm"), [](QWidget* p) { return new TDueListForm(p); });
    // The order and payment forms go in as editors and the two lists as hosted screens.
    catalog.AddEditor(QStringLiteral("TOrderForm"), [](QWidget* p) { return new TOrderForm(p); });
    catalog.AddEditor(QStringLiteral("TDueForm"), [](QWidget* p) { return new TDueForm(p); });
}
