#include "core/ScreenCatalog.h"
#include "core/WarnUnit.h"

// The screens of this folder that the main window's commands open.
void RegisterCoreScreens(TScreenCatalog& catalog)
{
    catalog.AddHosted("TWarnForm", [](QWidget* p) { return new TWarnForm(p); });
}
