#pragma once
class QObject;

// The pool's automatic return: customers past their return period go back to the pool at the
// session's start (on the server only when no program did so today) and once a day while the
// program runs. owner keeps the daily timer.
void StartPoolReturn(QObject* owner);
