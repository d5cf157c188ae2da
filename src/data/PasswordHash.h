#pragma once
// Login passwords are kept as salted Argon2id hashes in libsodium's encoded form
// ("$argon2id$v=19$m=...,t=...,p=...$salt$hash"); the clear text is never stored and never
// needed back. Rows written before hashing hold the reversible hex scramble of EncodePassword;
// they are still accepted, and the login rewrites them as hashes.
#include <QString>

// A new hash of plain (its UTF-8 bytes) with a fresh random salt: two calls never give the same
// text. Takes about a tenth of a second by design. Raises std::runtime_error when the hash cannot
// be made (memory exhausted); it never returns an empty or partial value.
QString HashLoginPassword(const QString& plain);

// Whether typed is the password that stored holds: a hash is verified by libsodium, a legacy
// scramble is compared with EncodePassword(typed), exactly. Any other stored text matches nothing.
bool CheckLoginPassword(const QString& typed, const QString& stored);

// Whether stored is the legacy scramble: hexadecimal digits only (the empty text is the
// scramble of the empty password).
bool IsLegacyLoginPassword(const QString& stored);
