// The real program in a real X server on a PostgreSQL server that the test stops and cuts off:
// the board shows its tickets, recovers by itself, shows each ticket once and never freezes; cut
// off for minutes it raises its alarm, band and sound, without a box, and lowers it once back.
#include "BoardScreen.h"
#include "FileHelpers.h"
#include "KitchenTickets.h"
#include "PgFixture.h"
#include "PosDatabase.h"
#include "PulseSink.h"
#include "TcpProxy.h"
#include "XSession.h"
#include "pos/Scramble.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;
using namespace BoardScreen;

namespace {

// One "second" of the retry waits: the first wait lasts 3 s, the second 9 s.
const int secondMs = 300;

bool isCard(QColor c)
{
    return near(c, green) || near(c, yellow) || near(c, red);
}

// The alarm band's colour, which no card and nothing else on the board uses.
const QColor purple(0x6A, 0x1B, 0x9A);

// Points along the band's top and bottom edges, above and below its text, from the screen's left
// edge to just short of the settings button (which starts at 1920 - 344 + 259).
QList<QPoint> bandPoints()
{
    QList<QPoint> points;
    for (int x = 4; x <= 1828; x += 76)
        points << QPoint(x, 2) << QPoint(x, 33);
    return points;
}

bool bandStands(const QImage &shot)
{
    const QList<QPoint> points = bandPoints();
    return std::all_of(points.begin(), points.end(),
                       [&shot](QPoint p) { return near(shot.pixelColor(p), purple); });
}

bool bandGone(const QImage &shot)
{
    const QList<QPoint> points = bandPoints();
    return std::none_of(points.begin(), points.end(),
                        [&shot](QPoint p) { return near(shot.pixelColor(p), purple); });
}

// The buttons at the right end of the top bar stay as they are under an alarm.
bool buttonsFree(const QImage &shot)
{
    for (int x = 1920 - 344 + 259 + 4; x < 1920; x += 8)
        if (near(shot.pixelColor(x, 17), purple))
            return false;
    return true;
}

using PulseServer = PulseSink::Server;
using PulseSink::Recorder;

} // namespace

class TestPgEndToEnd : public QObject
{
    Q_OBJECT

private:
    XSession m_x;
    std::unique_ptr<PgFixture> m_pg;
    std::unique_ptr<TcpProxy> m_proxy;
    std::unique_ptr<QTemporaryDir> m_install;
    std::unique_ptr<BlockingDatabase> m_db;
    std::unique_ptr<PosDatabase> m_pos;
    QProcess m_board;
    QRandomGenerator m_random {7};
    // The sound server's folder; the server itself only where pulseaudio is installed.
    QTemporaryDir m_soundDir;
    // Started when pulseaudio is there; its directory holds the board's sound settings either way.
    PulseServer m_pulse {m_soundDir.path()};
    bool m_pulseUp = false;

    QString path(const QString &name) const { return m_install->filePath(name); }

    // An installation whose connection settings lead through the proxy to the server, with the
    // password scrambled as the settings program stores it; refreshes every second, and raises
    // its alarm after 30 s without news from the server. The board's own sounds lie beside it.
    void install()
    {
        m_proxy = std::make_unique<TcpProxy>(m_pg->port());
        const QString dsn = m_pg->addDataSource(u"PgE2E"_s, m_proxy->port());
        m_install = std::make_unique<QTemporaryDir>();
        QFile::copy(QStringLiteral(TAVLIX_EXE), path(u"Tavlix"_s));
        QFile::setPermissions(path(u"Tavlix"_s), QFile::Permissions(0x7755));
        const QString losen =
            Scramble(u"E"_s, QString::fromLatin1(PgFixture::password), u"VarkoAB"_s);
        writeBytes(path(u"krumel.ini"_s),
                   "[DATABAS]\r\nALIAS=" + dsn.toLatin1() + "\r\nANVNAMN="
                       + QByteArray(PgFixture::user) + "\r\nLOSEN=" + losen.toLatin1() + "\r\n");
        writeBytes(path(u"SPISKO.INI"_s), "[SKARM]\r\nUPDATE=1\r\nLARMSEK=30\r\n");
        QDir(m_install->path()).mkdir(u"sounds"_s);
        for (const QString &sound : {u"ny-bong.wav"_s, u"larm.wav"_s})
            QFile::copy(QStringLiteral(TAVLIX_BUILD_SOUND_DIR "/") + sound,
                        path(u"sounds/"_s + sound));
        m_db = std::make_unique<BlockingDatabase>();
        m_pg->connect(*m_db);
        m_pos = std::make_unique<PosDatabase>(*m_db);
    }

    int ticket(int ageSeconds) { return insertKitchenTicket(*m_pos, m_random, ageSeconds); }

    void startBoard()
    {
        QProcessEnvironment env = m_x.environment();
        env.insert(u"TAVLIX_TEST_SECOND_MS"_s, QString::number(secondMs));
        // Without a server of the test's own this leads nowhere, and the board rings its bell.
        m_pulse.addClientEnvironment(env);
        m_board.setProcessEnvironment(env);
        m_board.setWorkingDirectory(m_install->path());
        m_board.setProcessChannelMode(QProcess::MergedChannels);
        m_board.start(path(u"Tavlix"_s), {});
        QVERIFY2(m_board.waitForStarted(10000), "the board did not start");
    }

    // The cards of the first column, top down, by their age colours; the second column's
    // first place must stay empty, so a doubled ticket shows as a fourth card.
    bool showsExactly(const QList<QColor> &colours) const
    {
        const QImage shot = m_x.screenshot();
        for (int row = 1; row <= 3; ++row) {
            const QColor seen = shot.pixelColor(footer(0, row));
            if (row <= colours.size() ? !near(seen, colours[row - 1]) : isCard(seen))
                return false;
        }
        return !isCard(shot.pixelColor(footer(1, 1)));
    }

    bool statusIs(const QString &text, int ms) const
    {
        return XSession::waitFor([&] { return statusShows(m_x.screenshot(), text); }, ms);
    }

    // The third card's footer, where its clock counts the ticket's age in minutes.
    QImage cardClock() const { return m_x.screenshot().copy(0, footer(0, 3).y() - 15, 180, 30); }

    // The status line shows one of the texts of the reconnect sequence.
    static bool reconnecting(const QImage &shot)
    {
        QStringList texts {u"Ansluter till databas"_s, u"Ej kontakt med databasen"_s,
                           u"Försöker igen om 30 sekunder"_s};
        for (int n = 30; n >= 1; --n)
            texts.append(u"Ansluter igen om %1 sek"_s.arg(n));
        return std::any_of(texts.begin(), texts.end(),
                           [&shot](const QString &t) { return statusShows(shot, t); });
    }

private slots:
    void initTestCase()
    {
        if (const QString why = PgFixture::missing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        m_pg = std::make_unique<PgFixture>();
        QVERIFY2(m_pg->setUp(), qPrintable(m_pg->error()));
        QVERIFY2(m_x.start(), "Xvfb or openbox did not start");
        if (PulseServer::available() && !QStandardPaths::findExecutable(u"paplay"_s).isEmpty()) {
            m_pulseUp = m_pulse.start();
            QVERIFY2(m_pulseUp, "pulseaudio did not start");
        }
    }

    void init()
    {
        QVERIFY(m_pg->isRunning() || m_pg->start());
        m_pg->resetTables();
        install();
        ticket(1200); // red
        ticket(700); // yellow
        startBoard();
        QVERIFY2(statusIs(u"Databas kontakt OK"_s, 15000), "the board did not connect");
        const QList<QColor> two {red, yellow};
        QVERIFY2(XSession::waitFor([&] { return showsExactly(two); }, 5000),
                 "the tickets are not shown");
    }

    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            m_x.saveFailureScreenshot();
            qWarning("board output: %s", m_board.readAll().constData());
            qWarning("server log: %s", qPrintable(m_pg->serverLog()));
        }
        if (m_board.state() != QProcess::NotRunning) {
            m_board.kill();
            m_board.waitForFinished(5000);
        }
        m_pos.reset();
        m_db.reset();
        m_proxy.reset();
        m_install.reset();
    }

    // A fast shutdown, and the server back within the first wait: the board says it connects,
    // recovers by itself and shows each ticket once, the one inserted meanwhile included.
    void serverRestarts()
    {
        m_pos.reset();
        m_db.reset();
        m_pg->stopFast();
        QVERIFY2(XSession::waitFor([&] { return reconnecting(m_x.screenshot()); }, 8000),
                 "the board did not notice the server going away");
        QVERIFY2(m_pg->start(), qPrintable(m_pg->error()));
        m_db = std::make_unique<BlockingDatabase>();
        m_pg->connect(*m_db);
        m_pos = std::make_unique<PosDatabase>(*m_db);
        ticket(0); // green
        QVERIFY2(statusIs(u"Databas kontakt OK"_s, 20000), "the board did not recover");
        const QList<QColor> three {red, yellow, green};
        QVERIFY2(XSession::waitFor([&] { return showsExactly(three); }, 5000),
                 "not each ticket once after the restart");
        // A few more refresh cycles change nothing.
        QTest::qWait(2500);
        QVERIFY(showsExactly(three));
        QCOMPARE(m_board.state(), QProcess::Running);
    }

    // The network hangs: the window goes on repainting, its card clocks tick, and after the
    // network returns the board shows the ticket inserted meanwhile, once.
    void hungNetwork()
    {
        // A ticket whose clock turns from 00:00 to 00:01 a few seconds from now.
        ticket(55);
        const QList<QColor> three {red, yellow, green};
        QVERIFY(XSession::waitFor([&] { return showsExactly(three); }, 5000));
        const QImage before = cardClock();
        m_proxy->hold(true);
        QTest::qWait(1200); // the next refresh cycle now waits for its answer
        QVERIFY2(XSession::waitFor([&] { return cardClock() != before; }, 8000),
                 "the window did not repaint while the network hung");
        QVERIFY(showsExactly(three));
        QVERIFY(m_proxy->connections() > 0);
        m_proxy->hold(false);
        ticket(0); // the fourth place: the second column's first
        QVERIFY2(XSession::waitFor(
                     [&] { return isCard(m_x.screenshot().pixelColor(footer(1, 1))); }, 15000),
                 "the board did not recover after the network returned");
        QVERIFY(statusIs(u"Databas kontakt OK"_s, 5000));
        QTest::qWait(2500); // a few more cycles change nothing
        const QImage shot = m_x.screenshot();
        QVERIFY(near(shot.pixelColor(footer(0, 1)), red));
        QVERIFY(near(shot.pixelColor(footer(0, 2)), yellow));
        QVERIFY(near(shot.pixelColor(footer(0, 3)), green));
        QVERIFY(near(shot.pixelColor(footer(1, 1)), green));
        QVERIFY(!isCard(shot.pixelColor(footer(1, 2))));
        QCOMPARE(m_board.state(), QProcess::Running);
    }

    // The link held for three minutes, as when a cable is pulled: past LARMSEK the alarm band
    // stands across the top bar and the alarm sounds, and the board asks no one to close a box;
    // once the link is back the band goes and the ticket written meanwhile is shown, once.
    void alarmWhileLinkHeld()
    {
        std::unique_ptr<Recorder> recorder;
        if (m_pulseUp) {
            recorder = std::make_unique<Recorder>();
            QVERIFY2(recorder->start(m_pulse), "parec did not record");
        } else {
            qInfo("pulseaudio, parec or paplay missing (scripts/setup.sh): the alarm's sound is "
                  "not checked");
        }
        qsizetype heardUpTo = recorder ? recorder->mark() : 0;
        const QList<QColor> three {red, yellow, green};

        m_proxy->hold(true);
        QElapsedTimer held;
        held.start();
        ticket(0); // green, the third place; written past the proxy, as the till would
        constexpr qint64 holdMs = 3 * 60 * 1000;
        // The last refresh before the hold may be up to a second old, and screenshots are slow.
        constexpr qint64 bandEarliestMs = 25 * 1000, bandLatestMs = 45 * 1000;
        qint64 bandAt = -1;
        double loudest = 0;
        QImage lastBand;
        while (held.elapsed() < holdMs) {
            const QImage shot = m_x.screenshot();
            const qint64 at = held.elapsed();
            if (bandStands(shot)) {
                if (bandAt < 0)
                    bandAt = at;
                lastBand = shot;
                QVERIFY2(buttonsFree(shot), "the band covers the buttons");
            } else {
                QVERIFY2(bandAt < 0,
                         qPrintable(u"the band went while the link was still held, "
                                    u"%1 s into the hold"_s.arg(at / 1000)));
                QVERIFY2(at < bandLatestMs, "no alarm band while the link is held");
            }
            QVERIFY2(m_x.xdotool({u"search"_s, u"--name"_s, u"Varning"_s}).isEmpty(),
                     "a box titled Varning stands on the board");
            QCOMPARE(m_board.state(), QProcess::Running);
            // Only what came since the last look, and only until the alarm has been heard.
            if (recorder && loudest <= 0.02) {
                loudest = std::max(loudest, recorder->loudest(heardUpTo));
                heardUpTo = recorder->mark();
            }
            // Polling: screenshots are taken as fast as they come, with the events handled.
            QTest::qWait(200);
        }
        QVERIFY2(bandAt >= bandEarliestMs,
                 qPrintable(u"the band came %1 ms into the hold, before LARMSEK"_s.arg(bandAt)));
        const QString saved = QStringLiteral(QT_TESTCASE_BUILDDIR "/alarmband.png");
        lastBand.save(saved);
        qInfo("the band as it stood: %s", qPrintable(saved));
        if (recorder)
            QVERIFY2(loudest > 0.02,
                     qPrintable(u"the alarm was not heard: loudest RMS %1"_s.arg(loudest)));
        // Still held: nothing of the new ticket can have reached the board.
        QVERIFY(!isCard(m_x.screenshot().pixelColor(footer(0, 3))));

        m_proxy->hold(false);
        QVERIFY2(XSession::waitFor([&] { return bandGone(m_x.screenshot()); }, 60000),
                 "the band stayed after the link came back");
        QVERIFY2(XSession::waitFor([&] { return showsExactly(three); }, 30000),
                 "the ticket written during the hold is not shown once");
        QVERIFY(statusIs(u"Databas kontakt OK"_s, 10000));
        QVERIFY(m_x.xdotool({u"search"_s, u"--name"_s, u"Varning"_s}).isEmpty());
        QCOMPARE(m_board.state(), QProcess::Running);
    }
};

QTEST_MAIN(TestPgEndToEnd)
#include "tst_pgendtoend.moc"
