#include "data/BackgroundCount.h"

#include "data/DbError.h"
#include "data/dmUnit.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlQuery>

#include <chrono>
#include <deque>
#include <thread>

namespace {
struct TCountRequest {
    std::shared_ptr<TBackgroundCount> count;
    QString sql;
    QVariantList params;
    Tdm::Place place;
    QObject* context = nullptr;
    std::function<void(const TBackgroundCount&)> arrived;
};
}

// The worker thread and its queue. Its data module (dm() is per thread) opens a connection of its
// own: on the file for one count at a time, so that nothing stays open on the file between counts
// (a restore needs the file to itself); on the server kept open, as a login there takes longer
// than most counts.
class TCountWorker {
public:
    static TCountWorker& Instance()
    {
        static TCountWorker* worker = [] {
            auto* w = new TCountWorker;
            // Stopped with the application, while Qt's connection registry still exists.
            qAddPostRoutine([] { Instance().Stop(); });
            return w;
        }();
        return *worker;
    }

    void Queue(TCountRequest request)
    {
        std::lock_guard lock(mutex);
        if (!thread.joinable()) {
            stopping = false;
            thread = std::thread([this] { Run(); });
        }
        queue.push_back(std::move(request));
        wake.notify_one();
    }

    // Keeps the worker off the database until Release: interrupts the count running and waits
    // until its connection is closed.
    void Hold()
    {
        std::unique_lock lock(mutex);
        ++holds;
        InterruptRunning();
        idle.wait(lock, [this] { return !busy; });
    }
    void Release()
    {
        std::lock_guard lock(mutex);
        if (holds > 0)
            --holds;
        wake.notify_one();
    }
    bool Connected()
    {
        std::lock_guard lock(mutex);
        return connected;
    }

    // Interrupts the count's statement when it is the one running.
    void Interrupt(const TBackgroundCount* count)
    {
        std::lock_guard lock(mutex);
        if (running == count)
            InterruptRunning();
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;   // busy turned false
    int holds = 0;                  // THold objects alive
    bool busy = false;              // a request taken from the queue is being counted
    bool connected = false;         // the worker's module has a connection open
    std::deque<TCountRequest> queue;
    std::thread thread;
    bool stopping = false;
    const TBackgroundCount* running = nullptr;
    sqlite3* sqliteHandle = nullptr;
    PGcancel* serverCancel = nullptr;

    // Under the lock.
    void InterruptRunning()
    {
        if (!running)
            return;
        if (sqliteHandle)
            sqlite3_interrupt(sqliteHandle);
        if (serverCancel) {
            char message[256];
            PQcancel(serverCancel, message, sizeof message);
        }
    }

    // The program ends: a count still running is not waited for to its end.
    void Stop()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            InterruptRunning();
            wake.notify_one();
        }
        if (thread.joinable())
            thread.join();
    }

    void Run()
    {
        for (;;) {
            TCountRequest request;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || (!queue.empty() && holds == 0); });
                if (stopping)
                    break;
                request = std::move(queue.front());
                queue.pop_front();
                busy = true;
            }
            // Whatever happens below, the worker is idle again (and, on the file, closed) after.
            struct Idle {
                TCountWorker& worker;
                ~Idle()
                {
                    std::lock_guard lock(worker.mutex);
                    worker.busy = false;
                    worker.connected = dm().IsServer();   // the server's is kept, the file's closed
                    worker.idle.notify_all();
                }
            } idleAfter{*this};
            {
                std::lock_guard lock(request.count->mutex);
                if (request.count->dropped)
                    continue;
            }
            qlonglong rows = 0;
            QString error;
            try {
                rows = Count(request);
            } catch (const DbError& e) {
                error = e.message();
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
            Deliver(request, rows, error);
        }
        dm().Close();
    }

    qlonglong Count(const TCountRequest& request)
    {
        Tdm& db = dm();
        db.Use(request.place);
        // After each count, also one that failed: nothing left to interrupt, and the file closed.
        struct Finishing {
            TCountWorker& worker;
            Tdm& db;
            ~Finishing()
            {
                worker.Watch(nullptr, {});
                if (!db.IsServer())
                    db.Close();
            }
        } finishing{*this, db};
        const QSqlDatabase connection = db.SysConn();
        {
            std::lock_guard lock(mutex);
            connected = true;
        }
        if (db.IsServer())   // a count reads its range whole: the server's parallel workers help there
            QSqlQuery(connection).exec(QStringLiteral("reset max_parallel_workers_per_gather"));
        Watch(request.count.get(), connection);
        QSqlQuery query = db.Run(request.sql, request.params);
        return query.next() ? query.value(0).toLongLong() : 0;
    }

    // Makes count the one running on connection (nullptr: none), so that Interrupt can reach it.
    void Watch(const TBackgroundCount* count, const QSqlDatabase& connection)
    {
        std::lock_guard lock(mutex);
        running = count;
        sqliteHandle = nullptr;
        if (serverCancel) {
            PQfreeCancel(serverCancel);
            serverCancel = nullptr;
        }
        if (!count)
            return;
        const QVariant handle = connection.driver()->handle();
        if (!handle.isValid())
            return;
        if (qstrcmp(handle.typeName(), "sqlite3*") == 0)
            sqliteHandle = *static_cast<sqlite3* const*>(handle.data());
        else if (qstrcmp(handle.typeName(), "PGconn*") == 0)
            serverCancel = PQgetCancel(*static_cast<PGconn* const*>(handle.data()));
    }

    static void Deliver(const TCountRequest& request, qlonglong rows, const QString& error)
    {
        const std::shared_ptr<TBackgroundCount>& count = request.count;
        count->Finish(rows, error);
        std::lock_guard lock(count->mutex);
        // Under the count's lock: once Drop has returned nothing more is posted to the context.
        if (count->dropped || !request.context || !request.arrived)
            return;
        QMetaObject::invokeMethod(
            request.context,
            [count, arrived = request.arrived] {
                {
                    std::lock_guard lock(count->mutex);
                    if (count->dropped)
                        return;
                }
                arrived(*count);
            },
            Qt::QueuedConnection);
    }
};

TBackgroundCount::THold::THold() { TCountWorker::Instance().Hold(); }

TBackgroundCount::THold::~THold() { TCountWorker::Instance().Release(); }

bool TBackgroundCount::WorkerConnected() { return TCountWorker::Instance().Connected(); }

bool TBackgroundCount::Wait(int milliseconds)
{
    std::unique_lock lock(mutex);
    return finished.wait_for(lock, std::chrono::milliseconds(std::max(0, milliseconds)), [this] { return done; });
}

bool TBackgroundCount::ArrivedWithin(const QElapsedTimer& started)
{
    if (!Wait(int(ScreenWait - started.elapsed())))
        return false;
    Drop();
    return true;
}

bool TBackgroundCount::Done() const
{
    std::lock_guard lock(mutex);
    return done;
}

qlonglong TBackgroundCount::Rows() const
{
    std::lock_guard lock(mutex);
    return rows;
}

QString TBackgroundCount::Error() const
{
    std::lock_guard lock(mutex);
    return error;
}

void TBackgroundCount::Drop()
{
    {
        std::lock_guard lock(mutex);
        if (dropped)
            return;
        dropped = true;
        if (done)
            return;
    }
    TCountWorker::Instance().Interrupt(this);
}

void TBackgroundCount::Finish(qlonglong count, const QString& message)
{
    std::lock_guard lock(mutex);
    done = true;
    rows = count;
    error = message;
    finished.notify_all();
}

std::shared_ptr<TBackgroundCount> TBackgroundCount::Start(const QString& sql, const QVariantList& params, QObject* context,
                                                          std::function<void(const TBackgroundCount&)> arrived)
{
    auto count = std::make_shared<TBackgroundCount>();
    if (dm().InTransaction()) {
        try {
            QSqlQuery query = dm().Run(sql, params);
            count->Finish(query.next() ? query.value(0).toLongLong() : 0, {});
        } catch (const DbError& e) {
            count->Finish(0, e.message());
        }
        return count;
    }
    TCountWorker::Instance().Queue({count, sql, params, dm().Where(), context, std::move(arrived)});
    return count;
}
