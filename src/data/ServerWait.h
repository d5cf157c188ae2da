#pragma once
#include <QString>

#include <memory>

class DbError;
class QSqlDriver;
class QSqlError;

// How long the program waits for the server, and what it does when the server does not answer.
//
// The server ends a statement itself at the wait limit (statement_timeout, lock_timeout), with an
// error the user reads as "数据库正忙". A server that does not answer at all (its machine stopped,
// the backend process frozen, a network that swallows packets while the connection stays up) sends
// no such error, and libpq would wait for it for ever with the window frozen. While a statement
// runs, a watch gives the server its wait limit and half as much again (15 s at the default 10 s);
// after that the watch sends the server a cancel request for the statement (PQcancel, on a
// connection of its own, from a thread of its own, so that a server out of reach holds nobody)
// and shuts the connection's socket, which ends libpq's wait at once. The statement then fails with
// the sentence of NoAnswer(); the connection is gone and the next statement opens a new one.
//
// Why not the cancel request alone: a backend that is stopped or a host that is gone never acts on
// it, so the wait would go on. The socket closed under the statement ends it on the client whatever
// the server does, and the cancel ends it on the server once the server runs again.
class TServerWait {
public:
    // Watches what runs on driver's connection from now until this object ends (the server's
    // connections only; nothing on the file). A watch of the same connection inside another one
    // on the same thread shares the outer watch and its deadline.
    TServerWait(const QSqlDriver* driver, int waitMilliseconds);
    ~TServerWait();
    TServerWait(const TServerWait&) = delete;
    TServerWait& operator=(const TServerWait&) = delete;

    // True when the server did not answer within the deadline and the connection was ended.
    bool Expired() const;
    // The error to raise for a statement that failed with error: the server's silence when the
    // watch expired (for a commit, that its outcome is unknown), else error itself.
    DbError Failure(const QSqlError& error, bool commit = false) const;

    // The deadline of a statement on a connection whose server-side wait limit is waitMilliseconds.
    static int Deadline(int waitMilliseconds) { return waitMilliseconds + waitMilliseconds / 2; }
    // "数据库服务器没有应答…": the statement was given up.
    static QString NoAnswer();
    // A commit given up: whether it was stored is not known.
    static QString CommitUnknown();
    // True for an error raised because the server did not answer: never read again on a new
    // connection at once (the server that did not answer would be asked again).
    static bool IsNoAnswer(const DbError& error);

    struct TWatch;

private:
    std::shared_ptr<TWatch> watch;
    bool owner = false;
};
