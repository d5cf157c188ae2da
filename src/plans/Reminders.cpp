#include "plans/Reminders.h"

#include "data/CurrentUser.h"
#include "data/dmUnit.h"
#include "files/Texts.h"

#include <QSqlQuery>
#include <algorithm>

namespace plans {

namespace {
// A date-time read back from either engine: a QDateTime on the server, an ISO text on the file.
QDateTime StoredMoment(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    const QDate date = ui::StoredDate(value);
    const QTime time = ui::StoredTime(value);
    return date.isValid() ? QDateTime(date, time.isValid() ? time : QTime(0, 0)) : QDateTime();
}

// An item's own time: its date at its time, the start of the day when it has no time.
QDateTime Moment(const QVariant& date, const QVariant& time)
{
    const QTime t = ui::StoredTime(time);
    return QDateTime(ui::StoredDate(date), t.isValid() ? t : QTime(0, 0));
}

// The conditions both kinds share: the user's rows of the look-back days whose own time has come
// (an earlier day, no time, or a time not after now's) or that were put off, not done, and not
// put off beyond now. The state is joined by the user's own key, so on the server the policy on
// the states and this condition agree.
QString DueCondition(const QString& dateColumn, const QString& timeColumn)
{
    return QStringLiteral(" and %1>=? and %1<=? and (%1<? or %2 is null or %2<=? or s.LaterTime is not null)"
                          " and s.DoneTime is null and (s.LaterTime is null or s.LaterTime<=?)")
        .arg(dateColumn, timeColumn);
}

QVariantList DueParams(const QDateTime& now)
{
    const QString today = ui::DateText(now.date());
    return {ui::DateText(now.date().addDays(-ReminderLookBackDays)), today, today, ui::TimeText(now.time()),
            ui::DateTimeText(now)};
}
}

QString TReminder::Key() const { return QStringLiteral("%1:%2@%3").arg(kind).arg(id).arg(ui::DateTimeText(due)); }

namespace {
// The columns each kind's statements give (as Read below takes them) and its table.
const QString DaySelect = QStringLiteral("select d.ID,d.PlantDate,d.PlantTime,d.Title,d.Memo1,s.LaterTime ");
const QString VisitSelect = QStringLiteral("select v.ID,v.NextDate,v.NextTime,v.GTMB,v.VisType,v.CusName,v.CusID,s.LaterTime ");
// A follow-up is no longer due once the customer was visited again on or after its date.
const QString NotVisitedSince =
    QStringLiteral(" and not exists (select 1 from hb_VisitInfo w where w.CusID=v.CusID and w.VisDate>=v.NextDate and w.ID<>v.ID)");

// Items whose own time falls after since and not after now, never put off (the put-off ones come
// at their new time): a date range on the user's index, the times checked at its ends.
QString OwnTimeBetween(const QString& dateColumn, const QString& timeColumn)
{
    return QStringLiteral(" and %1>=? and %1<=? and (%1>? or %2>?) and (%1<? or %2 is null or %2<=?)"
                          " and s.DoneTime is null and s.LaterTime is null")
        .arg(dateColumn, timeColumn);
}

QVariantList BetweenParams(const QDateTime& since, const QDateTime& now)
{
    const QString from = ui::DateText(since.date()), to = ui::DateText(now.date());
    return {from, to, from, ui::TimeText(since.time()), to, ui::TimeText(now.time())};
}
}

QList<TReminderStatement> DueStatements(const QDateTime& now, const QDateTime& since)
{
    const qlonglong user = CurrentUser.UserID.toLongLong();
    if (!since.isValid() || since >= now)
        return {{DayWorkKind,
                 DaySelect + "from hb_DayWork d left join hb_ReminderState s on s.UserID=? and s.ItemKind=? and s.ItemID=d.ID "
                             "where d.UserID=?" + DueCondition("d.PlantDate", "d.PlantTime"),
                 QVariantList{user, DayWorkKind, user} + DueParams(now)},
                {VisitKind,
                 VisitSelect + "from hb_VisitInfo v left join hb_ReminderState s on s.UserID=? and s.ItemKind=? and s.ItemID=v.ID "
                               "where v.UserID=?" + DueCondition("v.NextDate", "v.NextTime") + NotVisitedSince,
                 QVariantList{user, VisitKind, user} + DueParams(now)}};
    // What came due since the last check: items at their own time, and items put off to a moment
    // in between (found by the user's states in order of that moment).
    const QVariantList later{user, ui::DateTimeText(since), ui::DateTimeText(now)};
    return {{DayWorkKind,
             DaySelect + "from hb_DayWork d left join hb_ReminderState s on s.UserID=? and s.ItemKind=? and s.ItemID=d.ID "
                         "where d.UserID=?" + OwnTimeBetween("d.PlantDate", "d.PlantTime"),
             QVariantList{user, DayWorkKind, user} + BetweenParams(since, now)},
            {VisitKind,
             VisitSelect + "from hb_VisitInfo v left join hb_ReminderState s on s.UserID=? and s.ItemKind=? and s.ItemID=v.ID "
                           "where v.UserID=?" + OwnTimeBetween("v.NextDate", "v.NextTime") + NotVisitedSince,
             QVariantList{user, VisitKind, user} + BetweenParams(since, now)},
            {DayWorkKind,
             DaySelect + "from hb_ReminderState s cross join hb_DayWork d where s.UserID=? and s.LaterTime>? and s.LaterTime<=? "
                         "and s.DoneTime is null and s.ItemKind=? and d.ID=s.ItemID",
             later + QVariantList{DayWorkKind}},
            {VisitKind,
             VisitSelect + "from hb_ReminderState s cross join hb_VisitInfo v where s.UserID=? and s.LaterTime>? and s.LaterTime<=? "
                           "and s.DoneTime is null and s.ItemKind=? and v.ID=s.ItemID" + NotVisitedSince,
             later + QVariantList{VisitKind}}};
}

namespace {
TReminder Read(const QString& kind, const QSqlQuery& q)
{
    TReminder r;
    r.kind = kind;
    r.id = q.value(0).toLongLong();
    if (kind == DayWorkKind) {
        const QDateTime later = StoredMoment(q.value(5));
        r.due = later.isValid() ? later : Moment(q.value(1), q.value(2));
        r.category = QStringLiteral("日程");
        const QString title = q.value(3).toString().trimmed(), memo = q.value(4).toString().trimmed();
        r.content = memo.isEmpty() || memo == title ? title : title.isEmpty() ? memo : title + QStringLiteral("：") + memo;
    } else {
        const QDateTime later = StoredMoment(q.value(7));
        r.due = later.isValid() ? later : Moment(q.value(1), q.value(2));
        r.category = QStringLiteral("回访");
        const QString aim = q.value(3).toString().trimmed();
        r.content = aim.isEmpty() ? QStringLiteral("下次回访") : QStringLiteral("下次回访：") + aim;
        r.customer = q.value(5).toString();
        r.customerId = q.value(6).toLongLong();
    }
    return r;
}

bool Earlier(const TReminder& a, const TReminder& b)
{
    return a.due != b.due ? a.due < b.due : a.kind != b.kind ? a.kind < b.kind : a.id < b.id;
}
}

QList<TReminder> DueReminders(const QDateTime& now, const QDateTime& since)
{
    QList<TReminder> items;
    if (CurrentUser.UserID.isEmpty())
        return items;
    for (const TReminderStatement& statement : DueStatements(now, since)) {
        QSqlQuery q = dm().Run(statement.sql, statement.params);
        while (q.next()) {
            const TReminder r = Read(statement.kind, q);
            if (r.due <= now)
                items << r;
        }
    }
    std::stable_sort(items.begin(), items.end(), Earlier);
    return items;
}

namespace {
// Writes the item's state: the row of the user's item changed, or added when it has none.
void StoreState(const TReminder& item, const QVariant& doneTime, const QVariant& laterTime)
{
    const qlonglong user = CurrentUser.UserID.toLongLong();
    TTransaction transaction;
    if (dm().Change("update hb_ReminderState set DoneTime=?,LaterTime=? where UserID=? and ItemKind=? and ItemID=?",
                    {doneTime, laterTime, user, item.kind, item.id}) == 0)
        dm().Change("insert into hb_ReminderState (ItemKind,ItemID,UserID,DoneTime,LaterTime) values (?,?,?,?,?)",
                    {item.kind, item.id, user, doneTime, laterTime});
    transaction.commit();
}
}

void MarkReminderDone(const TReminder& item, const QDateTime& now)
{
    StoreState(item, ui::DateTimeText(now), QVariant(QMetaType(QMetaType::QString)));
}

void PutReminderOff(const TReminder& item, const QDateTime& until)
{
    StoreState(item, QVariant(QMetaType(QMetaType::QString)), ui::DateTimeText(until));
}

QList<TReminder> TReminderWatch::Check(const QDateTime& now, QList<TReminder>* fresh, bool wholeAsked)
{
    // The first check (and one after the clock went back) reads the week; later ones only what
    // came due since the one before, added to what is still shown.
    const bool whole = wholeAsked || !last.isValid() || now < last;
    const QList<TReminder> found = DueReminders(now, whole ? QDateTime() : last);
    if (whole)
        due.clear();
    for (const TReminder& item : found) {
        due.removeIf([&](const TReminder& d) { return d.kind == item.kind && d.id == item.id; });
        due << item;
        if (!announced.contains(item.Key())) {
            announced.insert(item.Key());
            if (fresh)
                *fresh << item;
        }
    }
    std::stable_sort(due.begin(), due.end(), Earlier);
    last = now;
    return due;
}

void TReminderWatch::Forget(const TReminder& item)
{
    due.removeIf([&](const TReminder& d) { return d.kind == item.kind && d.id == item.id; });
}
}
