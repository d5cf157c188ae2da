/*
 * Answers now() from setFixed's moment while it is valid, else from the system clock, with
 * milliseconds dropped: 10:15:30.742 gives 10:15:30.
 */
#include "data/Clock.h"

namespace {
QDateTime fixedMoment;
}

namespace Clock {
QDateTime now()
{
    const QDateTime moment = fixedMoment.isValid() ? fixedMoment : QDateTime::currentDateTime();
    return moment.addMSecs(-moment.time().msec());
}
QDate today() { return now().date(); }
void setFixed(const QDateTime& moment) { fixedMoment = moment; }
void reset() { fixedMoment = QDateTime(); }
}
