#include "OdbcFixture.h"
#include "db/Database.h"
#include "db/SqlWork.h"
#include "pos/TavlixError.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr int deadlineMs = 300;
const QString timeoutText = u"Databasen svarade inte inom 0.3 sekunder"_s;
const QString endText = u"Anslutningen till databasen stängdes"_s;

// Holds a job on the connection's thread, as a driver call the server never answers, until the
// test opens it (at the latest when the gate goes).
class Gate
{
public:
    ~Gate() { open(); }
    void open()
    {
        std::call_once(m_once, [this] { m_promise.set_value(); });
    }
    // A job that waits at the gate, reporting no progress; started turns true when it begins.
    DatabaseThread::Job job(std::shared_ptr<std::atomic<bool>> started = {})
    {
        return [future = m_future, started](DatabaseThread &) {
            if (started)
                *started = true;
            future.wait();
        };
    }

private:
    std::promise<void> m_promise;
    std::shared_future<void> m_future = m_promise.get_future().share();
    std::once_flag m_once;
};

// What came back to a done, and on which thread.
struct Answer
{
    std::atomic<bool> came {false};
    QString error; // empty for success; written before came
    QThread *thread = nullptr;
};

TDatabase::Done record(const std::shared_ptr<Answer> &answer)
{
    return [answer](std::exception_ptr error) {
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (const TavlixError &e) {
                answer->error = e.message();
            }
        }
        answer->thread = QThread::currentThread();
        answer->came = true;
    };
}

// Quick statements, one after another, for longer than three deadlines.
void manyStatements(DatabaseThread &t)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 4 * deadlineMs)
        SqlWork::select(t, u"SELECT 1"_s, 1);
}

// One result whose rows take a third of the deadline each to take over (as pictures being
// decoded do), four deadlines in all.
void slowRows(DatabaseThread &t)
{
    const QString twelve =
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12) "
        "SELECT i FROM n"_s;
    int rows = 0;
    SqlWork::selectEach(t, twelve, 1, [&rows](const SqlWork::Rows &) {
        ++rows;
        std::this_thread::sleep_for(std::chrono::milliseconds(deadlineMs / 3));
    });
    if (rows != 12)
        throw TavlixError(u"%1 rows"_s.arg(rows));
}

} // namespace

class TestDatabaseDeadline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_odbc.addDataSource(m_dsn, false); }

    // The deadline counts silence, not length: work that keeps moving is waited for however long
    // it takes, a call that shows no sign of life is given up after the deadline. The same for
    // the window's queued calls and the waiting calls of tools.
    void deadlineCountsSilence_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<bool>("waiting"); // call() instead of submit()
        for (const bool waiting : {false, true}) {
            const QString how = waiting ? u"waited for"_s : u"submitted"_s;
            QTest::addRow("%s: many quick statements", qPrintable(how))
                << u"statements"_s << waiting;
            QTest::addRow("%s: rows taken over slowly", qPrintable(how)) << u"rows"_s << waiting;
            QTest::addRow("%s: silent", qPrintable(how)) << u"silent"_s << waiting;
        }
    }

    void deadlineCountsSilence()
    {
        QFETCH(QString, work);
        QFETCH(bool, waiting);
        BlockingDatabase db;
        db.setAliasName(m_dsn);
        db.open();
        db.setDeadlineMs(deadlineMs);
        Gate gate;
        const DatabaseThread::Job job = work == u"statements" ? DatabaseThread::Job(manyStatements)
            : work == u"rows"                                 ? DatabaseThread::Job(slowRows)
                                                              : gate.job();
        QElapsedTimer clock;
        clock.start();
        QString error;
        if (waiting) {
            try {
                db.call(job);
            } catch (const TavlixError &e) {
                error = e.message();
            }
        } else {
            QObject context;
            const auto answer = std::make_shared<Answer>();
            db.submit(job, &context, record(answer));
            QTRY_VERIFY_WITH_TIMEOUT(answer->came, 10000);
            error = answer->error;
        }
        const qint64 took = clock.elapsed();
        gate.open();
        if (work == u"silent") {
            QCOMPARE(error, timeoutText);
            QVERIFY2(took >= deadlineMs && took < 2000, qPrintable(QString::number(took)));
            QVERIFY(!db.isOpen());
        } else {
            QCOMPARE(error, QString());
            QVERIFY2(took >= 3 * deadlineMs, qPrintable(QString::number(took)));
            QVERIFY(db.isOpen());
        }
    }

    // close() hangs, its thread stuck in a driver call, and a job waits behind it: the job fails
    // once the thread has been silent for the deadline, and the link is not stopped for good: a
    // new open, on a fresh thread, and a job after it work.
    void jobBehindAHungCloseFails()
    {
        BlockingDatabase db;
        db.setAliasName(m_dsn);
        db.open();
        db.setDeadlineMs(deadlineMs);
        Gate gate;
        const auto started = std::make_shared<std::atomic<bool>>(false);
        db.post(gate.job(started));
        QTRY_VERIFY(*started);
        db.close();
        QVERIFY(!db.isOpen());

        QObject context;
        const auto behind = std::make_shared<Answer>();
        QElapsedTimer clock;
        clock.start();
        db.submit([](DatabaseThread &t) { SqlWork::select(t, u"SELECT 1"_s, 1); }, &context,
                  record(behind));
        QTRY_VERIFY_WITH_TIMEOUT(behind->came, 5000);
        const qint64 took = clock.elapsed();
        QCOMPARE(behind->error, timeoutText);
        QVERIFY2(took >= deadlineMs && took < 2000, qPrintable(QString::number(took)));
        QTRY_VERIFY(!db.busy());

        gate.open();
        const auto opened = std::make_shared<Answer>();
        db.openAsync(&context, record(opened));
        QTRY_VERIFY_WITH_TIMEOUT(opened->came, 5000);
        QCOMPARE(opened->error, QString());
        const auto after = std::make_shared<Answer>();
        db.submit(
            [](DatabaseThread &t) {
                if (!t.database().isOpen())
                    throw TavlixError(u"not open"_s);
                SqlWork::select(t, u"SELECT 1"_s, 1);
            },
            &context, record(after));
        QTRY_VERIFY(after->came);
        QCOMPARE(after->error, QString());
    }

    // Every answer comes on the thread of the context it was asked with, whatever it says.
    void answersOnTheContextsThread_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("error"); // a part of it; empty for success
        QTest::newRow("success") << u"success"_s << QString();
        QTest::newRow("failure") << u"failure"_s << u"no such table"_s;
        QTest::newRow("deadline") << u"deadline"_s << timeoutText;
        QTest::newRow("end of the connection") << u"end"_s << endText;
        QTest::newRow("open") << u"open"_s << QString();
    }

    void answersOnTheContextsThread()
    {
        QFETCH(QString, outcome);
        QFETCH(QString, error);
        QThread worker;
        worker.start();
        QObject context;
        context.moveToThread(&worker);
        const auto stop = qScopeGuard([&worker] {
            worker.quit();
            worker.wait();
        });
        Gate gate;
        auto db = std::make_unique<BlockingDatabase>();
        db->setAliasName(m_dsn);
        db->open();
        db->setDeadlineMs(deadlineMs);

        const auto answer = std::make_shared<Answer>();
        const auto started = std::make_shared<std::atomic<bool>>(false);
        if (outcome == u"open") {
            db->close();
            db->openAsync(&context, record(answer));
        } else if (outcome == u"success" || outcome == u"failure") {
            const QString sql = outcome == u"success" ? u"SELECT 1"_s : u"SELECT * FROM Saknas"_s;
            db->submit([sql](DatabaseThread &t) { SqlWork::select(t, sql, 1); }, &context,
                       record(answer));
        } else {
            db->submit(gate.job(started), &context, record(answer));
        }
        if (outcome == u"end") {
            QTRY_VERIFY(*started);
            db.reset();
        }
        QTRY_VERIFY_WITH_TIMEOUT(answer->came, 5000);
        QCOMPARE(answer->thread, &worker);
        if (error.isEmpty())
            QCOMPARE(answer->error, QString());
        else
            QVERIFY2(answer->error.contains(error), qPrintable(answer->error));
    }

    // Nothing is left unanswered when the connection object ends: the call running and the one
    // waiting behind it both hear of it, as queued answers, and the one waiting never begins.
    void endAnswersWhatIsPending()
    {
        auto db = std::make_unique<BlockingDatabase>();
        db->setAliasName(m_dsn);
        db->open();
        db->setDeadlineMs(deadlineMs);
        Gate gate;
        const auto started = std::make_shared<std::atomic<bool>>(false);
        const auto begun = std::make_shared<std::atomic<bool>>(false);
        auto connection = std::make_shared<QString>();
        QObject context;
        const auto running = std::make_shared<Answer>();
        const auto waiting = std::make_shared<Answer>();
        db->submit(
            [job = gate.job(started), connection](DatabaseThread &t) {
                *connection = t.database().connectionName();
                job(t);
            },
            &context, record(running));
        db->submit([begun](DatabaseThread &) { *begun = true; }, &context, record(waiting));
        QTRY_VERIFY(*started);

        db.reset();
        QVERIFY(!running->came); // delivered like any answer, not inside the destructor
        QTRY_VERIFY(running->came && waiting->came);
        QCOMPARE(running->error, endText);
        QCOMPARE(waiting->error, endText);

        gate.open();
        // The thread removes its connection as it ends.
        QTRY_VERIFY(!QSqlDatabase::connectionNames().contains(*connection));
        QVERIFY(!*begun);
    }

    // isOpen() is what the answers said: set by a successful open's answer, cleared by close()
    // and by a call given up on. What a job does to the connection on its thread is for the next
    // job there to find, not read from the caller's thread.
    void isOpenFollowsAnswers()
    {
        BlockingDatabase db;
        db.setAliasName(m_dsn);
        db.setDeadlineMs(deadlineMs);
        QObject context;
        bool openInAnswer = false;
        bool answered = false;
        db.openAsync(&context, [&](std::exception_ptr error) {
            answered = !error;
            openInAnswer = db.isOpen();
        });
        QVERIFY(!db.isOpen());
        QTRY_VERIFY(answered);
        QVERIFY(openInAnswer);

        const auto dropped = std::make_shared<Answer>();
        db.submit([](DatabaseThread &t) { t.database().close(); }, &context, record(dropped));
        QTRY_VERIFY(dropped->came);
        QVERIFY(db.isOpen());

        db.close();
        QVERIFY(!db.isOpen());

        const auto reopened = std::make_shared<Answer>();
        db.openAsync(&context, record(reopened));
        QTRY_VERIFY(reopened->came);
        QVERIFY(db.isOpen());
        Gate gate;
        const auto lost = std::make_shared<Answer>();
        db.submit(gate.job(), &context, record(lost));
        QVERIFY(db.isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(lost->came, 5000);
        QCOMPARE(lost->error, timeoutText);
        QVERIFY(!db.isOpen());
    }

private:
    OdbcFixture &m_odbc = OdbcFixture::instance();
    const QString m_dsn = m_odbc.uniqueName(u"Tavla"_s);
};

QTEST_GUILESS_MAIN(TestDatabaseDeadline)
#include "tst_databasedeadline.moc"
