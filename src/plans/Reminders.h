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

// The two statements DueReminders runs (the schedule's, the visits'), with their values.
struct TReminderStatement {
    QString sql;
    QVariantList params;
};
QList<TReminderStatement> DueStatements(const QDateTime& now);
// The logged-in user's items due at now, not done and not put off beyond now, oldest first.
// Raises DbError.
QList<TReminder> DueReminders(const QDateTime& now);
// Marks the item done at now: it never comes again. Raises DbError.
void MarkReminderDone(const TReminder& item, const QDateTime& now);
// Puts the item off until until: it comes again then. Raises DbError.
void PutReminderOff(const TReminder& item, const QDateTime& until);

// Which due items are new to this session: each item at each due time is announced once (the
// reminder window and the tray say so), however often the check runs while it stays due.
class TReminderWatch {
public:
    // The items due at now, and in fresh those among them not announced before (now announced).
    QList<TReminder> Check(const QDateTime& now, QList<TReminder>* fresh);
    // Forgets what was announced (another user logged in).
    void Reset() { announced.clear(); }

private:
    QSet<QString> announced;
};
}
