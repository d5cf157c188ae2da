#include "app/PoolReturn.h"

#include "data/Clock.h"
#include "data/CurrentUser.h"
#include "data/CustomerPool.h"
#include "data/DbError.h"
#include "data/dmUnit.h"

#include <QDebug>
#include <QTimer>

namespace {
// A return that fails (the database busy) is tried again at the next check; it holds nobody up.
void ReturnNow(bool onceADay)
{
    if (CurrentUser.UserID.isEmpty())
        return;
    try {
        pool::ReturnDue(CurrentUser, Clock::today(), onceADay);
    } catch (const DbError& e) {
        qWarning().noquote() << "公海客户自动退回未完成：" << e.Detail();
    }
}
}

void StartPoolReturn(QObject* owner)
{
    // The file's own program returns at each start; the server's first program of the day does.
    ReturnNow(dm().IsServer());
    auto* timer = owner->findChild<QTimer*>(QStringLiteral("PoolReturnTimer"));
    if (timer)
        return;
    timer = new QTimer(owner);
    timer->setObjectName(QStringLiteral("PoolReturnTimer"));
    timer->setInterval(10 * 60 * 1000);   // the day's return runs within ten minutes of midnight
    QObject::connect(timer, &QTimer::timeout, owner, [] { ReturnNow(true); });
    timer->start();
}
