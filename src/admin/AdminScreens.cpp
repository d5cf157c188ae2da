/*
 * Registers each admin screen with the catalog under a string key equal to its class name,
 * together with a lambda that builds the form on the parent widget it is given. No form is created
 * here; a form exists only once the catalog calls its lambda. AddHosted takes list and hosted
 * screens such as TChangeWorkForm and TAuditLogForm, and AddEditor takes dialogs built on
 * TEditorDialog such as TChangPwdForm.
 */
#include "admin/AdminScreens.h"
#include "ui/ScreenCatalog.h"

#include "admin/AuditLogUnit.h"
#include "admin/ChangPwdUnit.h"
#include "admin/ChangeWorkUnit.h"
#include "admin/NeglectSettingsUnit.h"
#include "admin/PoolSettingsUnit.h"
#include "admin/CompanyUnit.h"
#include "admin/ProductUnit.h"
#include "admin/SysAreaUnit.h"
#include "admin/SysDatumUnit.h"
#include "admin/SysDeptUnit.h"
#include "admin/SysRoleUnit.h"
#include "admin/SysUserInfoUnit.h"
#include "admin/SysUserUnit.h"

// The screens of this folder that the main window's commands open.
void RegisterAdminScreens(TScreenCatalog& catalog)
{
    // The keys are plain strings, and nothing here checks them against the class they build. A
    // renamed form class therefore needs its key changed by hand.
    catalog.AddHosted(QStringLiteral("TProductForm"), [](QWidget* p) { return new TProductForm(p); });
    catalog.AddHosted(QStringLiteral("TSysDeptForm"), [](QWidget* p) { return new TSysDeptForm(p); });
    catalog.AddHosted(QStringLiteral("TSysAreaForm"), [](QWidget* p) { return new TSysAreaForm(p); });
    catalog.AddHosted(QStringLiteral("TSysDatumForm"), [](QWidget* p) { return new TSysDatumForm(p); });
    catalog.AddHosted(QStringLiteral("TSysUserForm"), [](QWidget* p) { return new TSysUserForm(p); });
    catalog.AddEditor(QStringLiteral("TSysUserInfoForm"), [](QWidget* p) { return new TSysUserInfoForm(p); });
    catalog.AddHosted(QStringLiteral("TSysRoleForm"), [](QWidget* p) { return new TSysRoleForm(p); });
    catalog.AddEditor(QStringLiteral("TChangPwdForm"), [](QWidget* p) { return new TChangPwdForm(p); });
    catalog.AddHosted(QStringLiteral("TChangeWorkForm"), [](QWidget* p) { return new TChangeWorkForm(p); });
    catalog.AddEditor(QStringLiteral("TNeglectSettingsForm"), [](QWidget* p) { return new TNeglectSettingsForm(p); });
    catalog.AddEditor(QStringLiteral("TCompanyForm"), [](QWidget* p) { return new TCompanyForm(p); });
    catalog.AddEditor(QStringLiteral("TPoolSettingsForm"), [](QWidget* p) { return new TPoolSettingsForm(p); });
    catalog.AddHosted(QStringLiteral("TAuditLogForm"), [](QWidget* p) { return new TAuditLogForm(p); });
}
