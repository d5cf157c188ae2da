#pragma once
// Names as Chinese users search for them: the search keys stored beside a customer's, a contact's,
// an order's and a payment's names, and the typed text folded the same way.
//
// A name's search key holds, separated by blanks (which a folded search never contains, so that
// no match runs across two parts): the name folded (simplified characters, half-width forms, no
// blanks, lower case), its pinyin initials and its full pinyin without tones, for each reading
// the name may have (bounded). A search matches when its folded text is part of the key:
// "bjkj", "BJKJ" and "beijing" all find 北京科技发展有限公司, 張記 finds 张记 and 华中 信息 finds
// 华中信息. A phone key holds the digits of each number (its last digits find it). The sort key is
// the name's pinyin, syllable by syllable, so that names order as a Chinese reader expects
// (阿 北 广 上 张 中) on both engines, served by an ordinary index.
//
// The transliterations are ICU's (Hant-Hans, Han-Latin, Han-Latin/Names), made once per thread.
#include <QString>
#include <QStringList>
#include <QVariantList>

class QSqlDatabase;

namespace SearchKeys {

// How a name is read: a company's name, or a person's, whose first character is read as a surname
// (单 shàn, 曾 zēng, 沈 shěn) besides its common reading.
enum class TNameKind { Company, Person };

// The text as a search compares it with the keys: compatibility forms (full-width letters and
// digits) as plain ones, traditional characters as simplified ones, every blank removed, lower case.
QString Folded(const QString& text);
// The stored key of a name (empty for a name without any character to search by).
QString NameKey(const QString& name, TNameKind kind = TNameKind::Company);
// The stored key of telephone numbers: the digits of each number (full-width ones too), blank-separated.
QString PhoneKey(const QStringList& numbers);
// The stored sort key of a name: its first reading in pinyin, each syllable followed by a blank,
// other characters folded.
QString SortKey(const QString& name, TNameKind kind = TNameKind::Company);

// The key column that serves a search of column of table (the name columns of customers,
// contacts, orders and payments), empty when the column has none.
QString KeyColumn(const QString& table, const QString& column);
// The stored sort key of column of table, empty when it has none.
QString SortColumn(const QString& table, const QString& column);

// True for the name of a column that holds keys made by the program (SearchName, SortName, ...):
// derived from the row, so never a sign that another user changed it.
bool IsKeyColumn(const QString& column);

// The search of a key column for text (folded; empty when nothing is left of it): the condition
// and its values. On the file a text of three characters or more takes the candidate rows from the
// table's trigram index over its keys first; shorter texts are matched row by row.
struct TKeyMatch {
    QString sql;
    QVariantList params;
};
TKeyMatch KeyContains(const QString& table, const QString& keyColumn, const QString& text);
// The digits of a typed telephone number (full-width too), empty when it holds fewer than three.
QString TypedDigits(const QString& text);

// The keys of the rows queued since their names, numbers or mail were written (hb_SearchKeyQueue),
// made and stored, up to batch rows per transaction, on the program's connection: the rows of the
// user's scope on the server. Returns the number of queue entries taken.
qlonglong CatchUp(int batch = 2000);
// CatchUp before a search or a sorted list, for a few small batches (about 40 ms) at most: a
// failure (a read-only file, a busy database) leaves the keys as they are, and the search finds
// what they give. False then, or when rows are left queued. A server that does not answer
// (TServerWait) is raised, as the search's own statement would raise it.
bool CatchUpQuietly();
// True when table (or the view that shows its rows to everyone) has search keys.
bool HasKeys(const QString& table);
// The keys of every row of the four tables made and stored on db, inside its open transaction,
// batch rows at a time (an upgrade, before the keys' indexes and queue exist). Raises DbError.
void FillAll(QSqlDatabase& db, int batch = 2000);
}
