#include "mail/MailScreens.h"
#include "ui/ScreenCatalog.h"
#include "mail/MailListUnit.h"
#include "mail/MailServerUnit.h"
#include "mail/sendMailUnit.h"

// The screens of this folder that the main window's commands open.
void RegisterMailScreens(TScreenCatalog& catalog)
{
    catalog.AddEditor("TMailServerForm", [](QWidget* p) { return new TMailServerForm(p); });
    catalog.AddHosted("TSendMailForm", [](QWidget* p) { return new TSendMailForm(p); });
    catalog.AddHosted("TMailListForm", [](QWidget* p) { return new TMailListForm(p); });
}
