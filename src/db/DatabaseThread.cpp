#include "DatabaseThread.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

struct DatabaseThread::Call
{
    Job job;
    std::exception_ptr error;
    bool done = false;
};

namespace {

// The connection's thread passes every picture through in pieces: the driver's text of a piece,
// the piece, the whole picture and its decoding each take a block of hundreds of KiB to a few
// MiB, and the compact pictures it decodes stay in the same arena between them. glibc raises its
// mmap threshold (and with it the trim threshold) to the largest block freed, so after the first
// 32-bit picture these blocks came from the thread's arena, and its heap kept several MiB of
// freed top resident for good (malloc_trim does not shrink a thread's heap). A fixed threshold
// keeps large blocks in mappings of their own, given back to the system when freed.
void keepLargeBlocksMapped()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 128 * 1024); });
#endif
}

} // namespace

std::shared_ptr<DatabaseThread> DatabaseThread::start()
{
    keepLargeBlocksMapped();
    std::shared_ptr<DatabaseThread> self(new DatabaseThread);
    self->m_connectionName = QStringLiteral("tavlix-") + QUuid::createUuid().toString(QUuid::Id128);
    self->progressed();
    QThread *thread = QThread::create([self]() mutable {
        self->loop();
        self.reset();
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // The connection is made on the thread before the first job runs.
    auto ready = std::make_shared<bool>(false);
    self->post([ready](DatabaseThread &) { *ready = true; });
    thread->start();
    std::unique_lock lock(self->m_mutex);
    self->m_answered.wait(lock, [&] { return *ready; });
    return self;
}

DatabaseThread::~DatabaseThread() = default;

qint64 DatabaseThread::clockMs()
{
    return QDeadlineTimer::current().deadline();
}

void DatabaseThread::progressed()
{
    m_lastActivity = clockMs();
}

qint64 DatabaseThread::silentMs(qint64 since) const
{
    return clockMs() - std::max(since, m_lastActivity.load());
}

void DatabaseThread::loop()
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connectionName);
    for (;;) {
        std::shared_ptr<Call> call;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_abandoned || m_finishing || !m_queue.empty(); });
            if (m_abandoned || m_queue.empty())
                break;
            call = m_queue.front();
            m_queue.pop_front();
        }
        progressed();
        try {
            call->job(*this);
        } catch (...) {
            call->error = std::current_exception();
        }
        progressed();
        std::lock_guard lock(m_mutex);
        call->done = true;
        m_answered.notify_all();
    }
    queries.clear();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    std::lock_guard lock(m_mutex);
    m_queue.clear();
    m_ended = true;
    m_answered.notify_all();
}

std::shared_ptr<DatabaseThread::Call> DatabaseThread::enqueue(Job job)
{
    auto call = std::make_shared<Call>();
    call->job = std::move(job);
    std::lock_guard lock(m_mutex);
    m_queue.push_back(call);
    m_wake.notify_one();
    return call;
}

void DatabaseThread::post(Job job)
{
    enqueue(std::move(job));
}

bool DatabaseThread::run(Job job, int deadlineMs)
{
    const qint64 queuedAt = clockMs();
    const std::shared_ptr<Call> call = enqueue(std::move(job));
    std::unique_lock lock(m_mutex);
    // Waits as long as the thread keeps moving, on this call or on the ones ahead of it; an
    // answer that has come is taken, however long the silence before it.
    while (!call->done) {
        const qint64 silent = silentMs(queuedAt);
        if (silent >= deadlineMs) {
            m_abandoned = true;
            m_wake.notify_all();
            return false;
        }
        m_answered.wait_for(lock, std::chrono::milliseconds(deadlineMs - silent));
    }
    if (call->error)
        std::rethrow_exception(call->error);
    return true;
}

void DatabaseThread::abandon()
{
    std::lock_guard lock(m_mutex);
    m_abandoned = true;
    m_wake.notify_all();
}

void DatabaseThread::finish(int waitMs)
{
    std::unique_lock lock(m_mutex);
    m_finishing = true;
    m_wake.notify_all();
    m_answered.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return m_ended; });
}

bool DatabaseThread::waitEnded(int waitMs)
{
    std::unique_lock lock(m_mutex);
    return m_answered.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return m_ended; });
}
