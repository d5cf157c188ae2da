#pragma once
#include <QString>
#include <stdexcept>

class QSqlError;

// A database or file error that a screen does not handle itself. It travels up to the nearest
// event boundary (ui::guarded, the hosted screens' show event, the application's notify), which
// shows the standard error box and leaves the screen as it was.
//
// What the user reads is one Chinese sentence (Sentence()); the engine's own text, when there is
// one, goes with it as the detail for whoever supports him (Detail()). Errors made from a refused
// statement are sorted into the kinds a user can act on.
class DbError : public std::runtime_error {
public:
    enum class Kind {
        Other,            // the message says it all (a text of the program), or an unsorted refusal
        Duplicate,        // a unique index refused a second row with the same value
        Busy,             // a lock or statement time limit ran out: someone else holds the data
        DiskFull,
        ReadOnly,
        Corrupt,
        ConnectionLost,   // the server connection dropped (server restarted, network)
        Unreachable,      // the server could not be reached at all
        LoginRefused,     // the server refused the user name or password
        Denied,           // the server holds the user to his rights: a row beyond his scope, a command not granted
        Gone,             // the record was deleted by another user meanwhile
        Changed,          // the record was changed by another user since it was loaded
    };

    // A message of the program's own, shown as it is.
    explicit DbError(const QString& message, bool duplicateKey = false);
    // A refusal of the engine, sorted by its code and text.
    explicit DbError(const QSqlError& error);
    // A kind with its fixed sentence; detail is the engine's text or what was found.
    DbError(Kind kind, const QString& detail);
    // A kind with a sentence of its own.
    DbError(Kind kind, const QString& sentence, const QString& detail);

    Kind kind() const { return errorKind; }
    // The sentence, then the detail on a line of its own: for logs and for texts put together.
    QString message() const { return QString::fromStdString(what()); }
    QString Sentence() const { return sentence; }
    QString Detail() const { return detail; }
    // The statement was refused by a unique index (another user saved the same code or number
    // first): screens turn this into their "already exists" message.
    bool IsDuplicateKey() const { return errorKind == Kind::Duplicate; }
    // The record an editor had loaded is gone or was changed by someone else.
    bool IsConflict() const { return errorKind == Kind::Gone || errorKind == Kind::Changed; }

    // The fixed sentence of a kind (empty for Other).
    static QString SentenceOf(Kind kind);
    // The kind of an engine's refusal.
    static Kind Classify(const QSqlError& error);

private:
    Kind errorKind = Kind::Other;
    QString sentence;
    QString detail;
};
