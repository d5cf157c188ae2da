/*
 * Carries out the pool's moves on either back end. On the server each move is one call to a
 * database function, and this code only parses that function's answer. On the file each move is a
 * series of statements: a TTransaction opened here (HandToPool relies on the caller's) and an
 * hb_PoolLog row copied by insert-select from the customer's row. Times come from Clock on both
 * paths, so a fixed test moment reaches the server as well.
 */
#include "data/CustomerPool.h"

#include "data/Clock.h"
#include "data/DbError.h"
#include "data/dmUnit.h"
#include "files/Texts.h"

#include <QSqlQuery>

#include <algorithm>

namespace pool {

// Empty outside tests; only ClaimOnFile calls it.
std::function<void()> InsideClaimForTests;

namespace {

bool OnServer() { return dm().IsServer(); }

// A UserID that is not a number gives 0.
qlonglong UserKey(const TCurrentUser& user) { return user.UserID.toLongLong(); }

QString NowText() { return ui::DateTimeText(Clock::now()); }

// The customers whose return period has passed on today: their type's own period where it has
// one, else the pool's; a period of 0 keeps them. The file's dates are ISO texts.
const QString DueOnFile = QStringLiteral(
    "from hb_CustomerInfo c left join hb_PoolRule r on r.CusType=c.CusType, hb_PoolSetting s "
    "where s.ID=1 and c.UserID is not null and coalesce(r.Days, s.ReturnDays)>0 "
    "and c.Date1<date(?, printf('-%d days', coalesce(r.Days, s.ReturnDays))) "
    "and not exists (select 1 from hb_VisitInfo v where v.CusID=c.ID "
    "and v.VisDate>=date(?, printf('-%d days', coalesce(r.Days, s.ReturnDays))))");

// Takes the customer's name from its row in the same statement, so a customer that no longer
// exists writes no log row. ownerId and ownerName are the owner being replaced, null for a claim.
void Log(qlonglong customer, const QString& action, const TCurrentUser& user, const QVariant& ownerId,
         const QVariant& ownerName, const QString& reason)
{
    dm().Run(QStringLiteral("insert into hb_PoolLog (CusID,CusName,Action,UserID,UserName,OwnerID,OwnerName,LogTime,Reason) "
                            "select ID,Customer,?,?,?,?,?,?,? from hb_CustomerInfo where ID=?"),
             {action, UserKey(user), user.UserName, ownerId, ownerName, NowText(), reason, customer});
}

TClaim ClaimOnFile(const TCurrentUser& user, qlonglong customer)
{
    // Starts as Gone, the answer when no customer row matches.
    TClaim result;
    TTransaction transaction;   // the file's write lock: a second claim waits here
    QSqlQuery row = dm().Run(QStringLiteral("select UserID from hb_CustomerInfo where ID=?"), {customer});
    if (!row.next())
        return result;
    if (!row.value(0).isNull()) {
        result.outcome = TClaimOutcome::Taken;
        return result;
    }
    // Frees the read's result before the next statements run on the same connection.
    row.finish();
    if (InsideClaimForTests)
        InsideClaimForTests();
    const TSettings settings = LoadSettings();
    if (settings.maxOwned > 0) {
        QSqlQuery owned = dm().Run(QStringLiteral("select count(*) from hb_CustomerInfo where UserID=?"), {UserKey(user)});
        // With maxOwned 50, holding 50 answers OverLimit with owned 50 and limit 50, while holding
        // 49 lets the claim go on.
        result.owned = owned.next() ? owned.value(0).toLongLong() : 0;
        if (result.owned >= settings.maxOwned) {
            result.outcome = TClaimOutcome::OverLimit;
            result.limit = settings.maxOwned;
            return result;
        }
    }
    // His department as stored now.
    QSqlQuery me = dm().Run(QStringLiteral("select UseName,DeptID,DeptName from hb_SysUser where ID=?"), {UserKey(user)});
    // A user deleted since login raises an error instead of giving a claim outcome.
    if (!me.next())
        throw DbError(DbError::Kind::Gone, QStringLiteral("hb_SysUser ID=%1").arg(user.UserID));
    const QVariantList owner{me.value(0), me.value(1), me.value(2)};
    me.finish();
    // The 'UserID is null' condition repeats the earlier check, so if the row gained an owner it
    // changes 0 rows and the answer is Taken.
    if (dm().Change(QStringLiteral("update hb_CustomerInfo set UserID=?,UserName=?,DeptID=?,DeptName=? where ID=? and UserID is null"),
                    {UserKey(user), owner[0], owner[1], owner[2], customer}) != 1) {
        result.outcome = TClaimOutcome::Taken;
        return result;
    }
    // For a claim the previous owner is null, and the reason is the action's own word.
    Log(customer, ClaimAction, user, QVariant(), QVariant(), ClaimAction);
    transaction.commit();
    result.outcome = TClaimOutcome::Claimed;
    return result;
}

// The server's function answers "ok", "gone", "taken" or "limit:<owned>:<limit>".
TClaim ClaimOnServer(const TCurrentUser& user, qlonglong customer)
{
    // The time is sent as text and cast on the server, so the stamp is Clock's moment and not the
    // server's.
    QSqlQuery q = dm().Run(QStringLiteral("select crm_pool_claim(?, ?, cast(? as timestamp))"), {customer, UserKey(user), NowText()});
    // No row gives an empty answer that matches no branch and leaves Gone, which is also where
    // 'gone' ends.
    const QString answer = q.next() ? q.value(0).toString() : QString();
    TClaim result;
    if (answer == QLatin1String("ok"))
        result.outcome = TClaimOutcome::Claimed;
    else if (answer == QLatin1String("taken"))
        result.outcome = TClaimOutcome::Taken;
    else if (answer.startsWith(QLatin1String("limit:"))) {
        result.outcome = TClaimOutcome::OverLimit;
        // For example, 'limit:12:10' gives owned 12 and limit 10.
        result.owned = answer.section(QLatin1Char(':'), 1, 1).toLongLong();
        result.limit = answer.section(QLatin1Char(':'), 2, 2).toInt();
    }
    return result;
}
}

// Gone falls through to the last line, so its sentence also covers any value outside the enum.
QString TClaim::Sentence() const
{
    switch (outcome) {
    case TClaimOutcome::Claimed:
        return QStringLiteral("领取成功！");
    case TClaimOutcome::Taken:
        return QStringLiteral("此客户已被其他人领取，请选择其他客户！");
    case TClaimOutcome::OverLimit:
        return QStringLiteral("您已拥有 %1 个客户，达到每人 %2 个的上限，不能再领取！").arg(owned).arg(limit);
    case TClaimOutcome::Gone:
        break;
    }
    return QStringLiteral("此客户已被其他用户删除！");
}

TSettings LoadSettings()
{
    TSettings settings;
    // With no row, both stay 0: no return and no limit.
    QSqlQuery q = dm().Run(QStringLiteral("select ReturnDays,MaxOwned from hb_PoolSetting where ID=1"));
    if (q.next()) {
        settings.returnDays = q.value(0).toInt();
        settings.maxOwned = q.value(1).toInt();
    }
    QSqlQuery rules = dm().Run(QStringLiteral("select CusType,Days from hb_PoolRule"));
    while (rules.next())
        settings.typeDays.insert(rules.value(0).toString(), rules.value(1).toInt());
    return settings;
}

void SaveSettings(const TSettings& settings)
{
    TTransaction transaction;
    // Update first, then insert when no row was changed; after the first save row 1 exists.
    if (dm().Change(QStringLiteral("update hb_PoolSetting set ReturnDays=?,MaxOwned=? where ID=1"),
                    {settings.returnDays, settings.maxOwned}) == 0)
        dm().Run(QStringLiteral("insert into hb_PoolSetting (ID,ReturnDays,MaxOwned) values (1,?,?)"),
                 {settings.returnDays, settings.maxOwned});
    // The rules are replaced as a whole, so a type missing from typeDays loses its own period.
    dm().Run(QStringLiteral("delete from hb_PoolRule"));
    for (auto it = settings.typeDays.cbegin(); it != settings.typeDays.cend(); ++it)
        dm().Run(QStringLiteral("insert into hb_PoolRule (CusType,Days) values (?,?)"), {it.key(), it.value()});
    transaction.commit();
}

TClaim Claim(const TCurrentUser& user, qlonglong customer)
{
    return OnServer() ? ClaimOnServer(user, customer) : ClaimOnFile(user, customer);
}

bool Release(const TCurrentUser& user, qlonglong customer, const QString& reason)
{
    if (OnServer()) {
        QSqlQuery q = dm().Run(QStringLiteral("select crm_pool_release(?, ?, ?, cast(? as timestamp))"),
                               {customer, UserKey(user), reason, NowText()});
        // No row reads as false.
        return q.next() && q.value(0).toBool();
    }
    TTransaction transaction;
    // Matches only the user's own customer, so another owner's customer or a deleted one answers
    // false.
    QSqlQuery row = dm().Run(QStringLiteral("select UserID,UserName from hb_CustomerInfo where ID=? and UserID=?"), {customer, UserKey(user)});
    if (!row.next())
        return false;
    const QVariant ownerId = row.value(0), ownerName = row.value(1);
    row.finish();
    // Logged before the update so that the log still copies the owner being released.
    Log(customer, ReleaseAction, user, ownerId, ownerName, reason);
    dm().Run(QStringLiteral("update hb_CustomerInfo set UserID=null,UserName=null,DeptID=null,DeptName=null where ID=?"), {customer});
    // The commit's result is the answer, so a failed commit answers false.
    return transaction.commit();
}

int ReturnDue(const TCurrentUser& user, const QDate& today, bool onceADay)
{
    const QString day = ui::DateText(today);
    if (OnServer()) {
        QSqlQuery q = dm().Run(QStringLiteral("select crm_pool_return(cast(? as date), ?, ?, cast(? as timestamp))"),
                               {day, onceADay, UserKey(user), NowText()});
        return q.next() ? q.value(0).toInt() : 0;
    }
    TTransaction transaction;
    if (onceADay) {
        QSqlQuery last = dm().Run(QStringLiteral("select LastReturn from hb_PoolSetting where ID=1"));
        // ISO date texts sort like the dates, so a LastReturn of today or later stops the run.
        if (last.next() && !last.value(0).isNull() && last.value(0).toString() >= day)
            return -1;
    }
    // The rules' row is written by the first save of the settings: without it nothing returns.
    dm().Run(QStringLiteral("update hb_PoolSetting set LastReturn=? where ID=1"), {day});
    // No period set: nothing to look for among the customers.
    const TSettings settings = LoadSettings();
    // Something can be due only if the pool's period or some type's period is positive: returnDays
    // 0 with every typeDays value 0 commits the stamp and returns 0.
    if (settings.returnDays <= 0 && std::none_of(settings.typeDays.cbegin(), settings.typeDays.cend(), [](int days) { return days > 0; })) {
        transaction.commit();
        return 0;
    }
    // Uses the same DueOnFile conditions and day as the update, inside the same transaction, so
    // the log lists the customers the update then frees along with their last owners. A period of
    // 30 writes '超过 30 天未拜访'.
    dm().Run(QStringLiteral("insert into hb_PoolLog (CusID,CusName,Action,UserID,UserName,OwnerID,OwnerName,LogTime,Reason) "
                            "select c.ID,c.Customer,?,?,?,c.UserID,c.UserName,?,"
                            "printf('超过 %d 天未拜访', coalesce(r.Days, s.ReturnDays)) ") +
                 DueOnFile,
             {ReturnAction, UserKey(user), user.UserName, NowText(), day, day});
    // The rows changed are the answer.
    const int moved = dm().Change(QStringLiteral("update hb_CustomerInfo set UserID=null,UserName=null,DeptID=null,DeptName=null "
                                                 "where ID in (select c.ID ") +
                                      DueOnFile + QStringLiteral(")"),
                                  {day, day});
    transaction.commit();
    return moved;
}

int HandToPool(const TCurrentUser& user, qlonglong fromUser, qlonglong customer, const QString& reason)
{
    if (OnServer()) {
        QSqlQuery q = dm().Run(QStringLiteral("select crm_pool_hand_over(?, ?, ?, ?, cast(? as timestamp))"),
                               {fromUser, customer, UserKey(user), reason, NowText()});
        return q.next() ? q.value(0).toInt() : 0;
    }
    // customer 0 selects every customer of fromUser; otherwise it selects that one customer
    // whatever its owner, and fromUser is not used.
    const QString which = customer == 0 ? QStringLiteral("UserID=?") : QStringLiteral("ID=? and UserID is not null");
    const QVariant key = customer == 0 ? QVariant(fromUser) : QVariant(customer);
    // Logged before the update, so OwnerID and OwnerName are still the owner being removed.
    dm().Run(QStringLiteral("insert into hb_PoolLog (CusID,CusName,Action,UserID,UserName,OwnerID,OwnerName,LogTime,Reason) "
                            "select ID,Customer,?,?,?,UserID,UserName,?,? from hb_CustomerInfo where ") +
                 which,
             {HandOverAction, UserKey(user), user.UserName, NowText(), reason, key});
    // The count of freed customers is the answer.
    return dm().Change(QStringLiteral("update hb_CustomerInfo set UserID=null,UserName=null,DeptID=null,DeptName=null where ") + which,
                       {key});
}

}
