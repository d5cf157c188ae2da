#pragma once
// Counts that can take long (a frequent character searched among a million rows, the server's
// count of a wide range) run in a worker thread on a connection of its own, so that a list shows
// its first page at once and its count when the count arrives. One worker serves the program; it
// takes the counts in the order they were asked for and skips those no longer wanted.
#include <QString>
#include <QVariantList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QElapsedTimer;
class QObject;

class TBackgroundCount {
public:
    // How long a screen may take, from the start of its loading, before it shows its first rows
    // without their count (which then follows when it arrives), in milliseconds.
    static inline int ScreenWait = 30;

    // Waits up to milliseconds for the count; true when it is there (done or failed).
    bool Wait(int milliseconds);
    // Waits for the count until ScreenWait has passed since started. True when it is there: the
    // screen shows it now, and its queued arrival is dropped. False: it follows, through the
    // callback given to Start.
    bool ArrivedWithin(const QElapsedTimer& started);
    bool Done() const;
    // The count; valid when Done() and Error() is empty.
    qlonglong Rows() const;
    // The database's message when the count failed (DbError::message()).
    QString Error() const;
    // No longer wanted (a newer count of the same list, the list closed): a count still waiting is
    // never run, one running is interrupted, and the callback given to Start is never called.
    void Drop();

    // Counts with sql, a statement that returns one number, and its bound values, on the calling
    // thread's database (dm().Where()). arrived runs on context's thread once the count is there,
    // unless it was dropped first; dropping it before context is destroyed is the caller's part.
    // Inside a transaction (whose rows another connection does not see) the count runs here and
    // now, and is there on return.
    static std::shared_ptr<TBackgroundCount> Start(const QString& sql, const QVariantList& params, QObject* context,
                                                   std::function<void(const TBackgroundCount&)> arrived);

    // While a THold lives the worker stays off the database: a count running is interrupted and
    // the worker's connection closed before the constructor returns, and counts asked meanwhile
    // wait for its end (a restore replaces the file under every connection of the program).
    class THold {
    public:
        THold();
        ~THold();
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;
    };
    // True while the worker has a connection open (for tests).
    static bool WorkerConnected();

private:
    friend class TCountWorker;
    mutable std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool dropped = false;
    qlonglong rows = 0;
    QString error;
    void Finish(qlonglong count, const QString& message);
};
