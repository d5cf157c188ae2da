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

QList<TReminderStatement> DueStatements(const QDateTime& now)
{
    const qlonglong user = CurrentUser.UserID.toLongLong();
    return {{"select d.ID,d.PlantDate,d.PlantTime,d.Title,d.Memo1,s.LaterTime from hb_DayWork d left join hb_ReminderState s "
             "on s.UserID=? and s.ItemKind=? and s.ItemID=d.ID where d.UserID=?" +
                 DueCondition("d.PlantDate", "d.PlantTime"),
             QVariantList{user, DayWorkKind, user} + DueParams(now)},
            // A follow-up is no longer due once the customer was visited again on or after its date.
            {"select v.ID,v.NextDate,v.NextTime,v.GTMB,v.VisType,v.CusName,v.CusID,s.LaterTime from hb_VisitInfo v "
             "left join hb_ReminderState s on s.UserID=? and s.ItemKind=? and s.ItemID=v.ID where v.UserID=?" +
                 DueCondition("v.NextDate", "v.NextTime") +
                 " and not exists (select 1 from hb_VisitInfo w where w.CusID=v.CusID and w.VisDate>=v.NextDate and w.ID<>v.ID)",
             QVariantList{user, VisitKind, user} + DueParams(now)}};
}

QList<TReminder> DueReminders(const QDateTime& now)
{
    QList<TReminder> items;
    if (CurrentUser.UserID.isEmpty())
        return items;
    const QList<TReminderStatement> statements = DueStatements(now);
    {
        QSqlQuery q = dm().Run(statements[0].sql, statements[0].params);
        while (q.next()) {
            TReminder r;
            r.kind = DayWorkKind;
            r.id = q.value(0).toLongLong();
            const QDateTime later = StoredMoment(q.value(5));
            r.due = later.isValid() ? later : Moment(q.value(1), q.value(2));
            r.category = QStringLiteral("日程");
            const QString title = q.value(3).toString().trimmed(), memo = q.value(4).toString().trimmed();
            r.content = memo.isEmpty() || memo == title ? title : title.isEmpty() ? memo : title + QStringLiteral("：") + memo;
            if (r.due <= now)
                items << r;
        }
    }
    {
        QSqlQuery q = dm().Run(statements[1].sql, statements[1].params);
        while (q.next()) {
            TReminder r;
            r.kind = VisitKind;
            r.id = q.value(0).toLongLong();
            const QDateTime later = StoredMoment(q.value(7));
            r.due = later.isValid() ? later : Moment(q.value(1), q.value(2));
            r.category = QStringLiteral("回访");
            const QString aim = q.value(3).toString().trimmed();
            r.content = aim.isEmpty() ? QStringLiteral("下次回访") : QStringLiteral("下次回访：") + aim;
            r.customer = q.value(5).toString();
            r.customerId = q.value(6).toLongLong();
            if (r.due <= now)
                items << r;
        }
    }
    std::stable_sort(items.begin(), items.end(), [](const TReminder& a, const TReminder& b) {
        return a.due != b.due ? a.due < b.due : a.kind != b.kind ? a.kind < b.kind : a.id < b.id;
    });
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

QList<TReminder> TReminderWatch::Check(const QDateTime& now, QList<TReminder>* fresh)
{
    const QList<TReminder> due = DueReminders(now);
    for (const TReminder& item : due)
        if (!announced.contains(item.Key())) {
            announced.insert(item.Key());
            if (fresh)
                *fresh << item;
        }
    return due;
}
}
