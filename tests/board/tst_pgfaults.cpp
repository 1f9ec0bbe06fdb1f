#include "BoardFixture.h"
#include "PgFixture.h"
#include "TcpProxy.h"
#include "board/PageColumn.h"
#include "controls/XiButton.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>

#include <atomic>
#include <map>
#include <memory>
#include <signal.h>

using namespace Qt::StringLiterals;

namespace {

enum class Fault { Cut, FastStop, Kill };
enum class Action { Refresh, Build, DoneBuild, Ok, X };

struct Row
{
    int status = 0;
    int sekunder = 0;
    bool operator==(const Row &) const = default;
};

void press(const TBoxInfo &record)
{
    QTest::mouseClick(record.FootPanel->findChild<TXiButton *>(), Qt::LeftButton, {},
                      QPoint(17, 15));
}

QString describe(const QList<QString> &ids)
{
    return ids.join(u',');
}

} // namespace

// The server is stopped, killed and cut off at random points of the refresh cycle, of the
// builds, of "OK" and of "X", and comes back within the retry window. After each recovery the
// board shows every open ticket once and no done one, and every action it carried out is in the
// table exactly as it left it.
class TestPgFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (const QString why = PgFixture::missing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        m_pg = std::make_unique<PgFixture>();
        QVERIFY2(m_pg->setUp(), qPrintable(m_pg->error()));
    }

    void randomFaults()
    {
        bool seeded = false;
        const quint32 seed = qEnvironmentVariableIntValue("TAVLIX_FAULT_SEED", &seeded);
        QRandomGenerator rng(seeded ? seed : 20240612u);
        qInfo("fault seed %u (TAVLIX_FAULT_SEED sets another)", seeded ? seed : 20240612u);
        const int wanted = qEnvironmentVariableIsSet("TAVLIX_FAULTS")
            ? qEnvironmentVariableIntValue("TAVLIX_FAULTS")
            : 100;

        TcpProxy proxy(m_pg->port());
        m_pg->resetTables();
        BoardFixture f(m_pg->addDataSource(u"PgFaults"_s, proxy.port()),
                       QString::fromLatin1(PgFixture::user),
                       QString::fromLatin1(PgFixture::password));
        // The tills and the checks reach the server straight, not through the faults.
        BlockingDatabase till;
        m_pg->connect(till);
        std::map<QString, Row> expected;
        int inserted = 0;
        const auto insert = [&] {
            const int id = PosDatabase(till).insertTicket(f.kitchen, 0, std::nullopt,
                                                          QDateTime::currentDateTime(),
                                                          BoardFixture::picture(300));
            expected[QString::number(id)] = Row {};
            ++inserted;
        };
        for (int i = 0; i < 4; ++i)
            insert();
        TF_Mainform &b = f.start(QSize(1200, 800));
        b.refresh().link().secondMs = 50;
        b.refresh().link().database().setDeadlineMs(3000);
        b.refresh().updateTimer().setInterval(3600000); // the test runs every cycle itself
        bool ended = false;
        b.refresh().link().hooks.endApplication = [&ended] {
            ended = true;
        };

        // The server comes back as soon as the thread handles its timers: within the board's
        // retry waits at the latest.
        std::atomic<int> serverDown {0}; // the signal sent, 0 for none
        QTimer restarter;
        restarter.setInterval(20);
        connect(&restarter, &QTimer::timeout, this, [&] {
            const int signal = serverDown.exchange(0);
            if (!signal)
                return;
            signal == SIGKILL ? m_pg->killPostmaster() : m_pg->stopFast();
            QVERIFY2(m_pg->start(), qPrintable(m_pg->error()));
        });
        restarter.start();

        QMap<Fault, int> injected;
        QMap<Action, int> hit;
        int markedDone = 0, reopened = 0, retriedOk = 0, lost = 0, doubled = 0, shownDone = 0;
        QSet<QString> shown;
        std::map<QString, Row> uncertain; // actions whose answer was lost: applied or not
        QSet<QString> okToRetry;
        QElapsedTimer clock;
        clock.start();

        int rounds = 0;
        while (injected.value(Fault::Cut) + injected.value(Fault::FastStop)
                   + injected.value(Fault::Kill)
               < wanted) {
            QVERIFY2(++rounds < wanted * 20, "faults do not fire");
            // The action, and the fault: what it is and where it strikes (an "OK" sends one
            // statement).
            Action action = Action(rng.bounded(5));
            if (action == Action::Ok && b.mainCards().empty())
                action = Action::Refresh;
            const Fault fault = Fault(rng.bounded(3));
            const qint64 pid = m_pg->serverPid();
            proxy.armFault(action == Action::Ok ? 0 : int(rng.bounded(6)), rng.bounded(2) == 1,
                           [fault, pid, &serverDown](TcpProxy &p) {
                               if (fault == Fault::Cut) {
                                   p.reset();
                                   return;
                               }
                               const int signal = fault == Fault::Kill ? SIGKILL : SIGINT;
                               ::kill(pid_t(pid), signal);
                               serverDown = signal;
                           });

            const qsizetype reportsBefore = f.reports.size();
            switch (action) {
            case Action::Refresh:
                for (int n = int(rng.bounded(3)); n > 0 && b.mainCards().size() < 12; --n)
                    insert();
                cycle(b);
                break;
            case Action::Build:
                b.refresh().ReloadBongs();
                settle(b);
                break;
            case Action::DoneBuild:
                showTab(b, 1);
                showTab(b, 0);
                break;
            case Action::Ok: {
                const TBoxInfo &card = *b.mainCards()[rng.bounded(int(b.mainCards().size()))];
                const QString id = card.Id;
                const int seconds = int(rng.bounded(2000));
                // The card's clock stands still, so that the age the board sends is known.
                setAge(b, size_t(b.FindCard(b.mainCards(), card.Number)), seconds);
                press(card);
                QTRY_VERIFY(!part<QTimer>(b, "ti_ReArrange")->isActive());
                settle(b);
                if (f.reports.size() == reportsBefore) {
                    QVERIFY(b.FindCard(b.mainCards(), id.toInt()) < 0);
                    expected[id] = Row {1, seconds};
                    ++markedDone;
                } else {
                    // Not lost: the card stays and the cook is told.
                    QVERIFY(b.FindCard(b.mainCards(), id.toInt()) >= 0);
                    uncertain[id] = Row {1, seconds};
                    okToRetry.insert(id);
                }
                break;
            }
            case Action::X: {
                showTab(b, 1);
                if (!b.readyCards().empty() && f.reports.size() == reportsBefore) {
                    const TBoxInfo &card = *b.readyCards()[rng.bounded(int(b.readyCards().size()))];
                    const QString id = card.Id;
                    const int seconds = card.Seconds;
                    if (expected[id].sekunder != 0) // without one the card shows the age
                        QCOMPARE(seconds, expected[id].sekunder);
                    press(card);
                    QTRY_VERIFY(!part<QTimer>(b, "ti_ReArrangeReady")->isActive());
                    settle(b);
                    if (b.FindCard(b.readyCards(), id.toInt()) < 0) {
                        expected[id] = Row {0, seconds};
                        ++reopened;
                    } else {
                        uncertain[id] = Row {0, seconds};
                    }
                }
                showTab(b, 0);
                break;
            }
            }
            const bool missed = proxy.disarm();
            if (qEnvironmentVariableIsSet("TAVLIX_FAULT_TRACE"))
                qInfo("round %d: action %d, fault %d%s", rounds, int(action), int(fault),
                      missed ? " (not reached)" : "");
            if (missed)
                continue; // the action ended before the fault's point
            ++injected[fault];
            ++hit[action];

            // Recovery: the next cycle finds the connection gone and reconnects, waiting for the
            // server that the restarter brings back meanwhile. A session whose postmaster was
            // killed may serve a few more statements first; the server is back at the latest
            // once the test handles its events, and cycles run until one runs as usual.
            qsizetype settled = 0;
            for (int round = 0;; ++round) {
                QVERIFY2(round < 5, qPrintable(f.reports.join(u'\n')));
                settled = f.reports.size();
                cycle(b);
                QVERIFY(!ended);
                QTRY_COMPARE(serverDown.load(), 0);
                if (round > 0 && f.reports.size() == settled
                    && part<TPanel>(b, "pa_Status")->caption() == u"Databas kontakt OK"_s)
                    break;
            }

            // The table: each action as the board left it, an uncertain one either way.
            m_pg->connect(till); // anew: the server may have restarted
            std::map<QString, Row> table;
            QSqlQuery q(till.handle());
            QVERIFY(q.exec(u"SELECT ID, Status, Sekunder FROM Tavlix"_s));
            while (q.next())
                table[q.value(0).toString()] = Row {q.value(1).toInt(), q.value(2).toInt()};
            q = QSqlQuery();
            for (const auto &[id, row] : uncertain) {
                if (table[id] == row)
                    expected[id] = row;
            }
            uncertain.clear();
            QCOMPARE(table.size(), expected.size());
            for (const auto &[id, row] : expected) {
                QVERIFY2(
                    table[id] == row,
                    qPrintable(u"ticket %1: %2/%3, expected %4/%5"_s.arg(
                        id, QString::number(table[id].status), QString::number(table[id].sekunder),
                        QString::number(row.status), QString::number(row.sekunder))));
            }

            // The board: every open ticket once, no done one.
            QList<QString> open;
            for (const auto &[id, row] : table) {
                if (row.status == 0)
                    open.append(id);
            }
            QList<QString> onBoard = f.ids(b.mainCards());
            for (const QString &id : std::as_const(onBoard)) {
                shown.insert(id);
                if (onBoard.count(id) > 1)
                    ++doubled;
                if (table[id].status != 0)
                    ++shownDone;
            }
            for (const QString &id : std::as_const(open)) {
                if (!onBoard.contains(id)) {
                    ++lost;
                    qWarning("ticket %s not shown; board %s", qPrintable(id),
                             qPrintable(describe(onBoard)));
                }
            }

            // An "OK" that was not carried out is pressed again, and marks the ticket done once.
            for (const QString &id : std::exchange(okToRetry, {})) {
                const int found = b.FindCard(b.mainCards(), id.toInt());
                if (found < 0)
                    continue; // its update reached the table before the answer was lost
                b.model().clock().stop();
                const int seconds = b.mainCards()[size_t(found)]->Seconds;
                press(*b.mainCards()[size_t(found)]);
                QTRY_VERIFY(!part<QTimer>(b, "ti_ReArrange")->isActive());
                settle(b);
                QVERIFY(b.FindCard(b.mainCards(), id.toInt()) < 0);
                expected[id] = Row {1, seconds};
                ++retriedOk;
                ++markedDone;
            }
            QVERIFY2(f.reports.size() == settled, qPrintable(f.reports.join(u'\n')));
        }

        qInfo("faults injected %d (cut %d, fast stop %d, kill %d) in %d rounds, %.1f s",
              injected.value(Fault::Cut) + injected.value(Fault::FastStop)
                  + injected.value(Fault::Kill),
              injected.value(Fault::Cut), injected.value(Fault::FastStop),
              injected.value(Fault::Kill), rounds, clock.elapsed() / 1000.0);
        qInfo("struck: refresh %d, build %d, done build %d, OK %d, X %d",
              hit.value(Action::Refresh), hit.value(Action::Build), hit.value(Action::DoneBuild),
              hit.value(Action::Ok), hit.value(Action::X));
        qInfo("tickets inserted %d, shown %lld, marked done %d (again after a fault %d), "
              "reopened %d, lost %d, doubled %d, done shown open %d",
              inserted, shown.size(), markedDone, retriedOk, reopened, lost, doubled, shownDone);
        QCOMPARE(lost, 0);
        QCOMPARE(doubled, 0);
        QCOMPARE(shownDone, 0);
    }

private:
    std::unique_ptr<PgFixture> m_pg;
};

QTEST_MAIN(TestPgFaults)
#include "tst_pgfaults.moc"
