#pragma once
// The keys by which customers are compared for possible duplicates (the customer list's filter
// 可能重复) and by which the import matches names. The database keeps each customer's keys as
// 64-bit hashes (hb_CustomerKey); this unit needs nothing but Qt Core, so that the data generator
// can store them too.
#include <QString>

#include <vector>

// A title or a name as compared: trimmed, full-width forms as half-width, case folded.
QString ImportKey(const QString& text);

// A customer's keys as stored: the full name as the import compares names, the digits of the
// telephone and the mobile number (one kind, so that the two are compared across) and the mail
// address trimmed and case folded; each key a hash of its kind and text that is the same on every
// machine. Sorted, each once; empty values give no key.
std::vector<qint64> CustomerKeyHashes(const QString& customer, const QString& phone, const QString& movePhone,
                                      const QString& mail);
