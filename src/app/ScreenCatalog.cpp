/*
 * Builds one catalogue for the whole program on first use: a function-local static runs every
 * subsystem's registration once, and each later call returns that same filled catalogue.
 */
#include "app/ScreenCatalog.h"

#include "admin/AdminScreens.h"
#include "app/AppScreens.h"
#include "customers/CustomerScreens.h"
#include "lists/ListScreens.h"
#include "mail/MailScreens.h"
#include "plans/PlanScreens.h"
#include "sales/SalesScreens.h"
#include "stats/StatScreens.h"

TScreenCatalog& ScreenCatalog()
{
    static TScreenCatalog catalog = [] {
        TScreenCatalog c;
        RegisterAppScreens(c);
        RegisterAdminScreens(c);
        RegisterCustomerScreens(c);
        RegisterSalesScreens(c);
        RegisterPlanScreens(c);
        RegisterListScreens(c);
        RegisterStatScreens(c);
        RegisterMailScreens(c);
        return c;
    }();
    return catalog;
}
