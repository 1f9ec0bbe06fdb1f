#include "FileHelpers.h"
#include "KrumelFile.h"
#include "OdbcFixture.h"
#include "PosDatabase.h"
#include "db/Database.h"
#include "pos/InstallDir.h"
#include "tickets/AgeColor.h"
#include "tickets/RefreshCycle.h"
#include "tickets/TicketAge.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>

using namespace Qt::StringLiterals;
using CardLayout::Tab;

namespace {

const QTimeZone stockholm("Europe/Stockholm");

QDateTime wall(const QString &text)
{
    return QDateTime(QDateTime::fromString(text, Qt::ISODate).date(),
                     QDateTime::fromString(text, Qt::ISODate).time(), Qt::UTC);
}

QDateTime utc(const QString &text)
{
    return QDateTime::fromString(text + u'Z', Qt::ISODate);
}

const AgeColors colours {Qt::green, Qt::yellow, Qt::red};

// The board's own clocks, set by the test: a monotonic clock that moves only when told, and a
// wall clock that may be put anywhere.
struct OwnClocks
{
    qint64 monotonicMs = 1000000;
    qint64 wallAheadMs = 0; // of the real time

    void install(ServerClock &clock)
    {
        clock.setOwnClocks(
            [this] { return monotonicMs; },
            [this] { return QDateTime::currentDateTimeUtc().addMSecs(wallAheadMs); });
    }
};

} // namespace

// A ticket's age is the time that really passed on the server's clock since it was made: not the
// board's own clock, and not a difference of wall-clock texts across a change of summer time.
class TestTicketAge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The restaurant's zone: where a wall-clock time may be missing or repeated.
        qputenv("TZ", "Europe/Stockholm");
        tzset();
        QVERIFY(stockholm.isValid());
    }

    void cleanup()
    {
        m_cycle.reset();
        m_pos.reset();
        m_posDb.reset();
        setInstallDirOverride({});
    }

    // In Europe/Stockholm summer time begins on 29 March 2026 at 02:00 (to 03:00) and ends on
    // 25 October at 03:00 (to 02:00).
    void ageAcrossSummerTime_data()
    {
        QTest::addColumn<QString>("made"); // Skapad, the wall-clock time written
        QTest::addColumn<QString>("seen"); // the instant it is seen at, UTC
        QTest::addColumn<int>("age");
        QTest::newRow("winter") << u"2026-02-10T12:00:00"_s << u"2026-02-10T11:05:00"_s << 300;
        QTest::newRow("made before spring, seen after")
            << u"2026-03-29T01:59:30"_s << u"2026-03-29T01:00:20"_s << 50;
        QTest::newRow("inside the skipped hour")
            << u"2026-03-29T02:30:00"_s << u"2026-03-29T01:40:00"_s << 600;
        QTest::newRow("summer") << u"2026-07-01T12:00:00"_s << u"2026-07-01T10:01:00"_s << 60;
        QTest::newRow("autumn, made in summer's 02:52, seen at winter's 02:05")
            << u"2026-10-25T02:52:00"_s << u"2026-10-25T01:05:00"_s << 780;
        QTest::newRow("autumn, both readings past: the younger")
            << u"2026-10-25T02:10:00"_s << u"2026-10-25T01:20:00"_s << 600;
        QTest::newRow("autumn, made and seen in summer's hour")
            << u"2026-10-25T02:30:00"_s << u"2026-10-25T00:40:00"_s << 600;
        QTest::newRow("made after the change, seen after")
            << u"2026-10-25T03:30:00"_s << u"2026-10-25T02:31:00"_s << 60;
        QTest::newRow("ahead of the server: clamped to 0")
            << u"2026-07-01T12:04:00"_s << u"2026-07-01T10:00:00"_s << 0;
    }

    void ageAcrossSummerTime()
    {
        QFETCH(QString, made);
        QFETCH(QString, seen);
        QFETCH(int, age);
        const QDateTime now = utc(seen);
        const QDateTime instant = TicketAge::instantOf(wall(made), stockholm, now);
        QVERIFY(instant.isValid());
        QCOMPARE(TicketAge::ageSeconds(instant, now), age);
    }

    // The board's clock ahead of or behind the server's by ten minutes: ages and colours as the
    // server's clock says, and the difference in the log once. A step of the board's own clock
    // during the run changes no age.
    void agesByTheServersClock_data()
    {
        QTest::addColumn<int>("boardAheadMinutes");
        QTest::newRow("board ahead") << 10;
        QTest::newRow("board behind") << -10;
        QTest::newRow("board right") << 0;
    }

    void agesByTheServersClock()
    {
        QFETCH(int, boardAheadMinutes);
        setUp();
        OwnClocks own;
        own.wallAheadMs = boardAheadMinutes * 60000LL;
        own.install(m_cycle->model().serverClock());
        const QDateTime serverNow = QDateTime::currentDateTime(); // SQLite's clock is the real one
        m_pos->insertTicket(m_kitchen, 0, std::nullopt, serverNow.addSecs(-60), "BM");
        m_pos->insertTicket(m_kitchen, 0, std::nullopt, serverNow.addSecs(-600), "BM");
        connect();
        // Skapad and the server's time are both whole seconds.
        QVERIFY2(near(ages(), {60, 600}), qPrintable(text(ages())));
        QCOMPARE(colourOf(0), QColor(Qt::green));
        QCOMPARE(colourOf(1), QColor(Qt::yellow));
        const QStringList log = logLines();
        QCOMPARE(log.size(), boardAheadMinutes == 0 ? 0 : 1);
        if (boardAheadMinutes != 0) {
            // The server's time comes in whole seconds.
            static const QRegularExpression said(u"går (\\d+) sekunder (före|efter)"_s);
            const QRegularExpressionMatch m = said.match(log.first());
            QVERIFY2(m.hasMatch(), qPrintable(log.first()));
            QVERIFY(qAbs(m.captured(1).toInt() - 600) <= 1);
            QCOMPARE(m.captured(2), boardAheadMinutes > 0 ? u"före"_s : u"efter"_s);
        }

        // The PC's clock is put right by an hour; a second passes on the monotonic clock.
        own.wallAheadMs -= 3600000;
        own.monotonicMs += 1000;
        m_pos->insertTicket(m_kitchen, 0, std::nullopt, serverNow.addSecs(-120), "BM");
        m_cycle->ti_UpdateBongsTimer();
        QVERIFY(QTest::qWaitFor([&] { return m_cycle->idle(); }, 30000));
        QVERIFY2(near(ages(), {60, 600, 121}), qPrintable(text(ages())));
        QCOMPARE(logLines().size(), log.size());
    }

    // Without the server's time the board's own clock counts, and the log says so once.
    void ownClockWhenTheServersCannotBeRead()
    {
        setUp();
        m_cycle->readServerTime(); // no connection yet: it cannot be read
        m_cycle->readServerTime();
        QVERIFY(QTest::qWaitFor([&] { return m_cycle->idle(); }, 30000));
        QVERIFY(!m_cycle->model().serverClock().anchored());
        QCOMPARE(logLines().size(), 1);
        QVERIFY(logLines().first().contains(u"Databasserverns tid kunde inte läsas"_s));
        const QDateTime now = m_cycle->model().serverClock().now();
        QVERIFY(qAbs(now.msecsTo(QDateTime::currentDateTimeUtc())) < 5000);
    }

    // The night summer time ends: a card read before the change keeps its age through a rebuild
    // after it; a new ticket written after the change with the same wall-clock time is read as
    // the later hour. A time inside the skipped spring hour is read without error.
    void rebuildAcrossTheAutumnChange()
    {
        setUp();
        OwnClocks own;
        own.install(m_cycle->model().serverClock());
        m_cycle->model().serverClock().setZone(stockholm);
        connect();
        // 02:40 summer time.
        m_cycle->model().serverClock().anchor(utc(u"2026-10-25T00:40:00"_s));
        m_pos->insertTicket(m_kitchen, 0, std::nullopt, wall(u"2026-10-25T02:30:00"_s), "BM");
        m_pos->insertTicket(m_kitchen, 0, std::nullopt, wall(u"2026-03-29T02:30:00"_s), "BM");
        m_cycle->ReloadBongs();
        QVERIFY(QTest::qWaitFor([&] { return m_cycle->idle(); }, 30000));
        QCOMPARE(ages().first(), 600);
        QCOMPARE(m_cycle->status(), u"Databas kontakt OK"_s);

        // 02:45 winter time, 65 minutes later.
        own.monotonicMs += 65 * 60000;
        m_pos->insertTicket(m_kitchen, 0, std::nullopt, wall(u"2026-10-25T02:30:00"_s), "BM");
        m_cycle->ReloadBongs();
        QVERIFY(QTest::qWaitFor([&] { return m_cycle->idle(); }, 30000));
        QCOMPARE(ages().size(), 3);
        QCOMPARE(ages()[0], 75 * 60);
        QCOMPARE(ages()[2], 15 * 60);
    }

private:
    void setUp()
    {
        OdbcFixture &odbc = OdbcFixture::instance();
        const QString dsn = odbc.addDataSource(odbc.uniqueName(u"Age"_s));
        writeBytes(odbc.databaseFile(dsn), {});
        setInstallDirOverride(m_install.path());
        writeBytes(m_install.filePath(u"krumel.ini"_s), krumelBytes(dsn, {}, {}));
        QFile::remove(m_install.filePath(u"tavlix.log"_s));
        m_posDb = std::make_unique<BlockingDatabase>();
        m_posDb->setAliasName(dsn);
        m_posDb->open();
        m_pos = std::make_unique<PosDatabase>(*m_posDb);
        m_pos->createSchema();
        m_kitchen = m_pos->deviceNumber(u"Kök"_s);
        m_cycle = std::make_unique<RefreshCycle>();
        m_cycle->model().clock().stop(); // ages count only what the test lets pass
    }

    void connect()
    {
        m_cycle->link().ConnectAtStart();
        QVERIFY(QTest::qWaitFor([&] { return m_cycle->idle(); }, 30000));
    }

    QList<int> ages() const
    {
        QList<int> out;
        for (const Ticket &t : m_cycle->model().tickets(Tab::Main))
            out.append(t.seconds);
        return out;
    }

    static bool near(const QList<int> &ages, const QList<int> &expected)
    {
        if (ages.size() != expected.size())
            return false;
        for (qsizetype i = 0; i < ages.size(); ++i) {
            if (qAbs(ages[i] - expected[i]) > 1)
                return false;
        }
        return true;
    }

    static QString text(const QList<int> &ages)
    {
        QStringList out;
        for (const int age : ages)
            out.append(QString::number(age));
        return out.join(u", ");
    }

    QColor colourOf(size_t position) const
    {
        return AgeColor(m_cycle->model().tickets(Tab::Main)[position].seconds, AgeLimits {},
                        colours);
    }

    QStringList logLines() const
    {
        return QString::fromLatin1(readBytes(m_install.filePath(u"tavlix.log"_s)))
            .split(u"\r\n"_s, Qt::SkipEmptyParts);
    }

    QTemporaryDir m_install;
    std::unique_ptr<BlockingDatabase> m_posDb;
    std::unique_ptr<PosDatabase> m_pos;
    int m_kitchen = 0;
    std::unique_ptr<RefreshCycle> m_cycle;
};

QTEST_GUILESS_MAIN(TestTicketAge)
#include "tst_ticketage.moc"
