/*
 * Both functions go through EncodePassword, so checking compares encoded forms.
 */
#include "admin/PasswordStore.h"

#include "core/SunUnit.h"

QString StoredPassword(const QString& plain) { return EncodePassword(plain); }

bool PasswordMatches(const QString& typed, const QString& stored) { return EncodePassword(typed) == stored; }
