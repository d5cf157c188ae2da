#pragma once
#include <QString>
#include <stdexcept>

// A database or file error that a screen does not handle itself. It travels up to the nearest
// event boundary (ui::guarded, the hosted screens' show event, the application's notify), which
// shows the standard error box and leaves the screen as it was.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, bool duplicateKey = false)
        : std::runtime_error(message.toStdString()), duplicateKey(duplicateKey)
    {
    }
    QString message() const { return QString::fromStdString(what()); }
    // The statement was refused by a unique index (another user saved the same code or number
    // first): screens turn this into their "already exists" message.
    bool IsDuplicateKey() const { return duplicateKey; }

private:
    bool duplicateKey = false;
};
