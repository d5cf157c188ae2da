#pragma once
// The shared customer pool (公海): a customer without an owner (UserID null) is in it. Claims,
// releases, the automatic return and hand-overs to the pool are decided here, each in one
// transaction with the rows it moves held, and each move is recorded in hb_PoolLog. On the server
// they run through the owner's functions (postgresql/25_pool.sql), which a salesperson cannot get
// around; on the file through the same statements here.
#include "data/CurrentUser.h"

#include <QDate>
#include <QMap>
#include <QString>

#include <functional>

namespace pool {

// The pool's rules (公海设置).
struct TSettings {
    int returnDays = 0;          // days without a visit before a customer returns; 0 never
    int maxOwned = 0;            // customers a salesperson may hold; 0 no limit
    QMap<QString, int> typeDays; // a customer type's own return period (0: never)
};
TSettings LoadSettings();
// Stores the rules in one transaction.
void SaveSettings(const TSettings& settings);

enum class TClaimOutcome { Claimed, Taken, Gone, OverLimit };
struct TClaim {
    TClaimOutcome outcome = TClaimOutcome::Gone;
    qlonglong owned = 0;   // customers the user held (OverLimit)
    int limit = 0;         // the limit (OverLimit)
    // The sentence shown for the outcome ("领取成功！", the limit's, the taken customer's).
    QString Sentence() const;
};
// The logged-in user takes a pool customer, with his department, unless someone else took it
// first or he holds as many customers as the pool allows.
TClaim Claim(const TCurrentUser& user, qlonglong customer);

// The user's own customer goes back to the pool (its contacts, visits, orders and payments stay
// as they are). False when it is no longer his (or gone).
bool Release(const TCurrentUser& user, qlonglong customer, const QString& reason);

// Customers whose last visit (or add date, never visited) is older than their return period go
// back to the pool, recorded as done by user. With onceADay, nothing happens when the return ran
// on today already (the server's rule: whichever program starts first that day). Returns the
// customers returned, -1 when it had run today.
int ReturnDue(const TCurrentUser& user, const QDate& today, bool onceADay);

// 移交工作 to the pool: the customers of fromUser (every one when customer is 0, else that one of
// any owner) go to the pool. Runs inside the caller's transaction. Returns the customers moved.
int HandToPool(const TCurrentUser& user, qlonglong fromUser, qlonglong customer, const QString& reason);

// The actions as the log records them.
inline const QString ClaimAction = QStringLiteral("领取");
inline const QString ReleaseAction = QStringLiteral("放回");
inline const QString ReturnAction = QStringLiteral("自动退回");
inline const QString HandOverAction = QStringLiteral("移交");

// Tests: runs inside a claim's transaction on the file, after the customer was read and before it
// is written (another claim started here must wait for this one).
extern std::function<void()> InsideClaimForTests;

}
