#pragma once
// What falls due for the logged-in user: the items of his day schedule at their date and time and
// the next follow-ups (下次回访) of his visits, less what he marked done, with what he put off at
// its new time. The states are kept per user and item in hb_ReminderState, so that a done item
// stays done after a restart and on another machine. Times come from the program's clock.
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>

namespace plans {

struct TReminder {
    QString kind;           // ReminderKinds: DayWorkKind or VisitKind
    qlonglong id = 0;       // the row's key in hb_DayWork or hb_VisitInfo
    QDateTime due;          // when it falls due: its own time, or the time it was put off to
    QString category;       // 日程 / 回访
    QString content;        // the item's title (and text) or the visit's aim
    QString customer;       // the visit's customer; empty for a schedule item
    qlonglong customerId = 0;
    // The item at this due time: a put-off item is a new announcement at its new time.
    QString Key() const;
};

inline const QString DayWorkKind = QStringLiteral("DayWork");
inline const QString VisitKind = QStringLiteral("Visit");

// How many days back an item not done is still reminded (at login, after a holiday).
constexpr int ReminderLookBackDays = 7;
// How long 稍后提醒 puts an item off unless another time is chosen.
constexpr int ReminderLaterMinutes = 10;

// The statements DueReminders runs, each of one kind, with their values.
struct TReminderStatement {
    QString kind;
    QString sql;
    QVariantList params;
};
QList<TReminderStatement> DueStatements(const QDateTime& now, const QDateTime& since = {});
// The logged-in user's items due at now, not done and not put off beyond now, oldest first; with
// since, only those that came due after it (at their own time or the time they were put off to).
// Raises DbError.
QList<TReminder> DueReminders(const QDateTime& now, const QDateTime& since = {});
// Marks the item done at now: it never comes again. Raises DbError.
void MarkReminderDone(const TReminder& item, const QDateTime& now);
// Puts the item off until until: it comes again then. Raises DbError.
void PutReminderOff(const TReminder& item, const QDateTime& until);

// Which due items are new to this session: each item at each due time is announced once (the
// reminder window and the tray say so), however often the check runs while it stays due. The
// first check reads what fell due within the look-back days, each later one only what came due
// since the one before, so that the check every 30 seconds reads a few rows.
class TReminderWatch {
public:
    // The items due at now, and in fresh those among them not announced before (now announced).
    // whole reads the look-back days again (an item may have been moved meanwhile).
    QList<TReminder> Check(const QDateTime& now, QList<TReminder>* fresh, bool whole = false);
    // The items due at the last check, less those forgotten since.
    const QList<TReminder>& Due() const { return due; }
    // An item done or put off leaves the list (put off, it comes again at its new time).
    void Forget(const TReminder& item);
    // Starts again: the next check reads the look-back days (another user logged in).
    void Reset()
    {
        announced.clear();
        due.clear();
        last = QDateTime();
    }

private:
    QSet<QString> announced;
    QList<TReminder> due;
    QDateTime last;
};
}
