#pragma once
// What the parts of the import (its check and its writing) share beyond the public face.
#include "customers/CustomerImport.h"

#include <QString>

// The columns 更新 writes from a row: the fields the row fills, without the keys, the owner and
// the record date. The preview's changes and the update itself both follow it.
bool UpdatedColumn(TImportTarget target, const QString& column);
