#pragma once
// The gateway: every screen's shared statement runners and helpers (the choice-list fillers are
// ui/Fillers).
// All values are bound; no typed text ever becomes part of the SQL text.
#include <QString>
#include <QStringList>
#include <QVariantList>

struct TCurrentUser;

// Runs a statement that returns no rows. False on any error; nothing is shown.
bool ExecSql(const QString& sql, const QVariantList& params = {});

// First column of the first row as text; "-1" when there is no row; "未取得值" on error or Null.
QString GetSqlValue(const QString& sql, const QVariantList& params = {});

// First column of the first row as a 32-bit integer (fractions rounded half to even);
// 0 for no row, Null, text that is not a number or a value out of range. Raises DbError when the
// statement fails: a guard that asks "are there any?" must not hear "none" from an error.
int GetSqlCount(const QString& sql, const QVariantList& params = {});

// How many rows of table hold value in column, whoever owns them: on the server, where the user's
// own statements see only his data scope, through a function of the database owner's that counts
// every row (a guard before a delete must see the rows of others too); on the file the plain
// count. Only the pairs such guards ask about are allowed there. Raises DbError.
qlonglong CountEveryRow(const QString& table, const QString& column, const QVariant& value);

// The first column of every row of sql as text (nulls as empty texts). Raises DbError.
QStringList GetSqlColumn(const QString& sql, const QVariantList& params = {});

// The pieces of text between occurrences of separator; empty pieces are skipped.
QStringList SplitString(const QString& text, const QString& separator);

// Reversible scrambling of stored passwords, on the GBK bytes of the text.
QString EncodePassword(const QString& text);
// Raises std::invalid_argument when a pair of characters is not hexadecimal.
QString DecodePassword(const QString& text);

// The record-visibility rule of the user's role. FindRole "1" limits to the user's department,
// "2" to the user's own rows, anything else to nothing.
struct TSqlCondition {
    QString sql;            // empty when the role sees everything
    QVariantList params;    // the values its placeholders take
    bool isEmpty() const { return sql.isEmpty(); }
};
// " and DeptID=?" / " and UserID=?" (prefix is put before the column, e.g. "a.")
TSqlCondition DataScopeAnd(const TCurrentUser& user, const QString& prefix = {});
// "DeptID=?" / "UserID=?" as a condition of its own
TSqlCondition DataScopeCondition(const TCurrentUser& user, const QString& prefix = {});
