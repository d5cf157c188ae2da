#pragma once
// How the administration screens store a login password and check a typed one against what is
// stored. The user editor and the password change go through these two functions only.
#include <QString>

// The form in which a typed password is written into hb_SysUser.Pwd.
QString StoredPassword(const QString& plain);
// Whether a typed password is the one whose stored form is stored.
bool PasswordMatches(const QString& typed, const QString& stored);
