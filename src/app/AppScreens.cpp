#include "app/AppScreens.h"
#include "ui/ScreenCatalog.h"
#include "app/WarnUnit.h"

// The screens of this folder that the main window's commands open.
void RegisterAppScreens(TScreenCatalog& catalog)
{
    catalog.AddHosted("TWarnForm", [](QWidget* p) { return new TWarnForm(p); });
}
