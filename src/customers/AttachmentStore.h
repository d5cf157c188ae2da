#pragma once
// Documents kept in the database with a customer, one of its orders or one of its visits
// (hb_Attachment): added from files, listed without their bytes, read back whole or into a file,
// deleted. Every function raises DbError with one sentence when it cannot do its work; nothing is
// half stored.
#include "data/Select.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace attachments {

// The largest document kept, and the piece a document is read in on the server.
constexpr qint64 MaxSize = 20 * 1024 * 1024;
constexpr qint64 PieceSize = 1024 * 1024;

// What documents belong to: a customer, or an order or a visit of that customer (order or visit
// is 0 for the customer's own). The customer is stored with every document, so that its list on
// the customer's overview holds them all and the scopes follow the customer.
struct TOwner {
    qlonglong customer = 0;
    qlonglong order = 0;   // hb_OrderInfo.ID
    qlonglong visit = 0;   // hb_VisitInfo.ID
};

// The owner's documents for a grid, newest first: ID, FileName, FileSize, UserName, AddTime (never
// the bytes), read by the index of the owner's column. A customer's list holds the documents of
// its orders and visits too.
TSelect List(const TOwner& owner);
// The titles of the list's columns after ID.
QStringList ListTitles();

// Why the file at path cannot be added (too large, empty, unreadable), or empty when it can;
// its bytes go into *bytes when they were read.
QString CheckFile(const QString& path, QByteArray* bytes);
// Adds the file at path to owner, named by the file's own name: checked first (CheckFile's
// sentence raised as DbError), then stored in one transaction that holds the owner rows. The new
// document's key.
qlonglong AddFile(const TOwner& owner, const QString& path);
// Adds bytes under fileName (checked for size as a file is).
qlonglong AddBytes(const TOwner& owner, const QString& fileName, const QByteArray& bytes);

// The document's file name (DbError Gone when it was deleted meanwhile).
QString FileName(qlonglong id);
// The document's bytes: on the server read in pieces of PieceSize, each a statement of its own
// inside one read-only transaction; piece, when given, is called with the bytes read so far.
QByteArray Read(qlonglong id, const std::function<void(qint64 done, qint64 total)>& piece = {});
// Writes the document into the file at path, replacing it only once every byte is written (a
// failure leaves the file at path as it was and raises DbError with the reason).
void SaveToFile(qlonglong id, const QString& path);
// Writes the document into a new private folder of this run of the program (0700, removed when
// the program ends), under its own name; the file's path.
QString WriteTemporaryCopy(qlonglong id);
// Deletes the document (DbError Gone when another user deleted it first).
void Remove(qlonglong id);

// The number of documents of a customer (its orders' and visits' included).
int CountForCustomer(qlonglong customer);
// "12 字节", "3.4 KB", "1.2 MB": a size as the list shows it.
QString SizeText(qint64 bytes);
}
