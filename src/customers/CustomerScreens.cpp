/*
 * Registers each customer screen with the catalog under its class name, together with a factory
 * that builds it on a given parent widget. The list, search and pool screens are added as hosted
 * screens, and the single-record forms for a customer, a contact and a visit are added as editors.
 * No form is built here: a lambda runs only when it is called.
 */
#include "customers/CustomerScreens.h"
#include "ui/ScreenCatalog.h"
#include "customers/CusPersonListUnit.h"
#include "customers/CusPersonUnit.h"
#include "customers/CustomerInfoUnit.h"
#include "customers/CustomerListUnit.h"
#include "customers/GlobalSearchUnit.h"
#include "customers/PoolUnit.h"
#include "customers/VisitInfoUnit.h"
#include "customers/VisitListUnit.h"

// The screens of this folder that the main window's commands open.
void RegisterCustomerScreens(TScreenCatalog& catalog)
{
    catalog.AddHosted("TCustomerListForm", [](QWidget* p) { return new TCustomerListForm(p); });
    catalog.AddEditor("TCustomerInfoForm", [](QWidget* p) { return new TCustomerInfoForm(p); });
    catalog.AddHosted("TCusPersonListForm", [](QWidget* p) { return new TCusPersonListForm(p); });
    catalog.AddEditor("TCusPersonForm", [](QWidget* p) { return new TCusPersonForm(p); });
    catalog.AddHosted("TVisitListForm", [](QWidget* p) { return new TVisitListForm(p); });
    catalog.AddEditor("TVisitInfoForm", [](QWidget* p) { return new TVisitInfoForm(p); });
    catalog.AddHosted("TGlobalSearchForm", [](QWidget* p) { return new TGlobalSearchForm(p); });
    catalog.AddHosted("TPoolForm", [](QWidget* p) { return new TPoolForm(p); });
}
