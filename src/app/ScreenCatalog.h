#pragma once
#include "ui/ScreenCatalog.h"

// The catalogue of the whole program, filled on first use by every subsystem's registration
// (tests may add screens of their own).
TScreenCatalog& ScreenCatalog();
