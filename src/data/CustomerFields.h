#pragma once
// The fields of the customers' table hb_CustomerInfo (see FieldCatalog.h).
#include "data/FieldCatalog.h"

const TFieldCatalog& CustomerFields();
