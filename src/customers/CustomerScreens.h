#pragma once
class TScreenCatalog;

// Registers the screens of this folder that the main window's commands open.
void RegisterCustomerScreens(TScreenCatalog& catalog);
