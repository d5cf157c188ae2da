#pragma once
// The server edition's set-up commands, run without a window:
//   CRMProject --init-server URI      the schema, views, indexes and starting rows on an empty
//                                     PostgreSQL database
//   CRMProject --copy-to-server URI   the schema and every row of the database file beside the
//                                     program, keys included, on an empty PostgreSQL database
//                                     (the file brought up to this version first)
//   CRMProject --upgrade-server URI   the schema of a database made by an earlier version
//                                     brought up to this one, a step per transaction
// The first two run in one transaction, refuse a database that already holds the schema, print what they
// did and return the process's exit code (0 on success). Both also make the users' group role,
// the rights and row-level security of db/postgresql/20_security.sql, and login roles: the
// delivered administrator's (password admin) or every copied login name's (no password).
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

bool IsServerCommand(int argc, char** argv);
int RunServerCommand(const QStringList& arguments);

namespace server {
// The statements of a script, split at the semicolons that end them (not those inside quotes or
// comments).
QStringList SplitStatements(const QString& script);
// The PostgreSQL scripts: schema, views, indexes, and the starting rows when seed is true.
QStringList Scripts(bool seed);
// Runs the statements of one of the scripts compiled into the program on db; raises DbError.
void RunScript(const QSqlDatabase& db, const QString& script);
// The script of the scopes' rules and the logins' limits, run by the set-up after the rights and
// again by the upgrade step that brought them (every statement in it replaces what it defines).
QString ScopeRulesScript();
// True when db already holds the program's tables.
bool HoldsSchema(const QSqlDatabase& db);
// Creates the schema (and the starting rows when seed is true) on db inside the caller's
// transaction; raises DbError.
void CreateSchema(const QSqlDatabase& db, bool seed);
// Moves every table's key sequence past its highest key.
void MoveSequences(const QSqlDatabase& db);
// Copies every row of every table of the file's connection into the server's; returns the number
// of rows per table ("table rows" lines).
QStringList CopyRows(const QSqlDatabase& file, const QSqlDatabase& server);
// The file's tables that a copy leaves out, as the server makes them anew from the copied rows:
// the monthly counts, the customers' keys, their counts and their queue.
const QStringList& TablesMadeAnew();
// The two commands, on an open server connection and (for the copy) the database file's path.
// Return the lines they print; raise DbError with the message for a refusal or a failure.
QStringList InitServer(const QSqlDatabase& db);
// The roles of the copied users' login names (members of the users' group, no password), inside
// the copy's transaction; the names, one per role.
QStringList CreateCopiedRoles(const QSqlDatabase& db);

// The login role of a login name: the name in lower case.
QString RoleName(const QString& login);
// A password as the server stores it (a SCRAM-SHA-256 verifier), made on this machine by libpq,
// so that the clear password never reaches the server or its log. Raises DbError.
QString PasswordVerifier(const QSqlDatabase& db, const QString& role, const QString& password);
// After a user row was added, changed or deleted in the caller's transaction: brings the login
// role of login in line with the rows (created, renamed from previous, allowed or refused to log
// in, dropped) and sets its password when password is not null. Raises DbError, in which case
// the caller's transaction must not be committed.
void SyncUserRole(const QSqlDatabase& db, const QString& previous, const QString& login, const QString& password);
QStringList CopyToServer(const QString& filePath, const QSqlDatabase& db);
}
