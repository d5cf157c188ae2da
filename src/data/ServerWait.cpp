/*
 * Gives each statement on a PostgreSQL connection a client-side deadline. The constructor
 * registers a TWatch with one process-wide watcher thread and records it in a thread-local list,
 * and a nested wait on the same connection reuses that watch. The watcher sleeps until the
 * earliest deadline, then marks the watch expired, shuts its socket and sends a cancel request
 * from a detached thread. The owning object's destructor removes the watch, and Failure turns the
 * statement's error into the no-answer error once the watch has expired.
 */
#include "data/ServerWait.h"

#include "data/DbError.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/socket.h>

#include <libpq-fe.h>

using Clock = std::chrono::steady_clock;

// Shared between the waiting thread and the watcher, so expired is atomic: the watcher writes it
// and Expired reads it. The other fields are set before Add takes the lock, so the watcher sees
// them.
struct TServerWait::TWatch {
    PGconn* connection = nullptr;
    int socket = -1;
    Clock::time_point deadline;
    std::shared_ptr<PGcancel> cancel;
    std::atomic<bool> expired{false};
};

namespace {
// One thread watches every statement of the program that waits for the server.
class TWatcher {
public:
    static TWatcher& Instance()
    {
        static TWatcher watcher;
        return watcher;
    }

    void Add(const std::shared_ptr<TServerWait::TWatch>& watch)
    {
        std::lock_guard lock(mutex);
        // The thread starts on the first Add, under the lock, so only one is ever made.
        if (!thread.joinable())
            thread = std::thread([this] { Run(); });
        watches.push_back(watch);
        changed.notify_one();
    }

    // Under the same lock as the expiry: once this returns the socket is not touched again, and
    // the connection may close it.
    void Remove(const std::shared_ptr<TServerWait::TWatch>& watch)
    {
        std::lock_guard lock(mutex);
        watches.erase(std::remove(watches.begin(), watches.end(), watch), watches.end());
    }

    ~TWatcher()
    {
        {
            std::lock_guard lock(mutex);
            // Set under the lock so that Run, woken by the notify, sees it when it checks its loop
            // condition.
            stopping = true;
        }
        changed.notify_one();
        if (thread.joinable())
            thread.join();
    }

private:
    void Run()
    {
        std::unique_lock lock(mutex);
        while (!stopping) {
            const Clock::time_point now = Clock::now();
            Clock::time_point next = Clock::time_point::max();
            for (auto it = watches.begin(); it != watches.end();) {
                if ((*it)->deadline <= now) {
                    Expire(**it);
                    // An expired watch leaves the list, so it expires only once and the owner's
                    // later Remove finds nothing.
                    it = watches.erase(it);
                } else {
                    next = std::min(next, (*it)->deadline);
                    ++it;
                }
            }
            // With no deadline pending it sleeps until Add notifies; a nearer deadline from Add
            // wakes it early, and the next pass works out the new earliest deadline.
            if (next == Clock::time_point::max())
                changed.wait(lock);
            else
                changed.wait_until(lock, next);
        }
    }

    static void Expire(TServerWait::TWatch& watch)
    {
        watch.expired = true;
        // The waiting thread's poll returns at once, and libpq marks the connection bad.
        ::shutdown(watch.socket, SHUT_RDWR);
        // The cancel request opens a connection of its own, which may wait for a server out of
        // reach: on a thread of its own, never the watcher's.
        if (watch.cancel)
            std::thread([cancel = watch.cancel] {
                // PQcancel writes any error text here, and nothing reads it; the captured
                // shared_ptr keeps the PGcancel alive after the TServerWait has ended.
                char error[256];
                PQcancel(cancel.get(), error, sizeof error);
            }).detach();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::shared_ptr<TServerWait::TWatch>> watches;
    std::thread thread;
    bool stopping = false;
};

// The watches open on this thread, innermost last.
thread_local std::vector<std::shared_ptr<TServerWait::TWatch>> openWatches;

PGconn* ConnectionOf(const QSqlDriver* driver)
{
    if (!driver || driver->dbmsType() != QSqlDriver::PostgreSQL)
        return nullptr;
    const QVariant handle = driver->handle();
    if (!handle.isValid())
        return nullptr;
    // The driver's handle holds the connection's PGconn pointer, read out of the variant's
    // storage.
    return *static_cast<PGconn* const*>(handle.data());
}
}

TServerWait::TServerWait(const QSqlDriver* driver, int waitMilliseconds)
{
    PGconn* connection = ConnectionOf(driver);
    // Without a watch, Expired stays false and Failure returns the error as it is.
    if (!connection || PQstatus(connection) != CONNECTION_OK || waitMilliseconds <= 0)
        return;
    for (const auto& open : openWatches)
        if (open->connection == connection) {
            watch = open;
            return;
        }
    watch = std::make_shared<TWatch>();
    watch->connection = connection;
    watch->socket = PQsocket(connection);
    // At waitMilliseconds 10000, Deadline gives 15000, so the watch fires 15 s from now.
    watch->deadline = Clock::now() + std::chrono::milliseconds(Deadline(waitMilliseconds));
    // PQgetCancel may return null, so the deleter checks before it frees.
    watch->cancel = std::shared_ptr<PGcancel>(PQgetCancel(connection), [](PGcancel* c) {
        if (c)
            PQfreeCancel(c);
    });
    owner = true;
    openWatches.push_back(watch);
    TWatcher::Instance().Add(watch);
}

TServerWait::~TServerWait()
{
    if (!owner)
        return;
    // Removed from the watcher first, under its lock, so the socket is no longer touched once this
    // returns.
    TWatcher::Instance().Remove(watch);
    openWatches.erase(std::remove(openWatches.begin(), openWatches.end(), watch), openWatches.end());
}

bool TServerWait::Expired() const { return watch && watch->expired; }

DbError TServerWait::Failure(const QSqlError& error, bool commit) const
{
    if (!Expired())
        return DbError(error);
    const QString detail = error.text().trimmed();
    return DbError(DbError::Kind::ConnectionLost, commit ? CommitUnknown() : NoAnswer(), detail);
}

QString TServerWait::NoAnswer()
{
    return QStringLiteral("数据库服务器没有应答，这次操作已取消，请稍后再试。");
}

QString TServerWait::CommitUnknown()
{
    return QStringLiteral("数据库服务器没有应答，无法确认这次保存是否完成，请稍后重新打开记录查看。");
}

bool TServerWait::IsNoAnswer(const DbError& error)
{
    // Both the kind and the sentence must match, so other ConnectionLost errors do not count.
    return error.kind() == DbError::Kind::ConnectionLost &&
           (error.Sentence() == NoAnswer() || error.Sentence() == CommitUnknown());
}
