/*
 * Drives the database connection sequence of a DatabaseLink inside a RefreshCycle, against a
 * throwaway ODBC data source that a test can make disappear and return. LinkFixture builds the
 * data source and schema and points the installation folder at a temporary directory. It also
 * writes the krumel.ini the link reads, shortens the link's second, and wraps the load, reload and
 * end hooks and the error report sink so that each call is counted or recorded. Each test starts
 * the sequence and waits with settle until the link is done. It then compares the status texts,
 * reports, counters, timers, log file and data source settings left behind.
 */
#include "FileHelpers.h"
#include "OdbcFixture.h"
#include "PosDatabase.h"
#include "Unprivileged.h"
#include "db/DataSourceRepair.h"
#include "db/Query.h"
#include "pos/ErrorReport.h"
#include "pos/InstallDir.h"
#include "pos/Scramble.h"
#include "tickets/DatabaseLink.h"
#include "tickets/RefreshCycle.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Produces a LOSEN value in the form the link turns back into the plain password, as
// passwordIsReadAtEveryConnect confirms.
QString scrambled(const QString &password)
{
    return Scramble(u"E"_s, password, u"VarkoAB"_s);
}

} // namespace

// A link in an installation folder of its own, on a data source whose database can be taken away
// and brought back. Its "second" lasts a few milliseconds.
struct LinkFixture
{
    OdbcFixture &odbc = OdbcFixture::instance();
    const QString dsn = odbc.uniqueName(u"Kassa"_s);
    QTemporaryDir install;
    // The cycle owns the link and the update timer; the references below are bound in declaration
    // order, after the cycle exists.
    RefreshCycle cycle;
    DatabaseLink &link = cycle.link();
    QTimer &updateTimer = cycle.updateTimer();
    // Every status text, in order, as statusChanged sent it.
    QStringList statuses;
    // Reports stored as kind|title|text by the sink set in the constructor.
    QStringList reports;
    // Counters bumped by the hooks wrapped in the constructor.
    int loads = 0;
    int reloads = 0;
    int ends = 0;
    std::function<void(const QString &)> atStatus; // runs at each status text

    LinkFixture()
    {
        // This must come before anything reads or writes the install folder, so that the settings
        // file and tavlix.log land in the temporary directory.
        setInstallDirOverride(install.path());
        odbc.addDataSource(dsn);
        writeBytes(odbc.databaseFile(dsn), {}); // an empty file is an empty database
        {
            BlockingDatabase db;
            db.setAliasName(dsn);
            db.open();
            PosDatabase(db).createSchema();
        }
        // A long interval keeps the update timer from firing during a test; tests only check
        // whether it is active.
        updateTimer.setInterval(10000);
        // Every wait the link counts in seconds runs at 10 ms per second, so the 30-second
        // countdown passes in about 300 ms.
        link.secondMs = 10;
        QObject::connect(&cycle, &RefreshCycle::statusChanged, &cycle, [this](const QString &s) {
            statuses.append(s);
            if (atStatus)
                atStatus(s);
        });
        // The cycle's own builds, counted.
        link.hooks.loadBongs = [this, load = link.hooks.loadBongs](DatabaseLink::Then then) {
            ++loads;
            load(std::move(then));
        };
        link.hooks.reloadBongs = [this, reload = link.hooks.reloadBongs](DatabaseLink::Then then) {
            ++reloads;
            reload(std::move(then));
        };
        // endApplication only counts, so the test process survives a sequence that would end the
        // board.
        link.hooks.endApplication = [this] {
            ++ends;
        };
        // The sink replaces the message boxes for the whole test; the destructor clears it again.
        ErrorReport::setSink(
            [this](ErrorReport::Kind kind, const QString &title, const QString &text) {
                reports.append((kind == ErrorReport::Kind::Error ? u"error|"_s : u"warning|"_s)
                               + title + u'|' + text);
            });
        // This minimal settings file holds only the data source alias, so the user and password
        // fall back to their defaults.
        krumel(u"[DATABAS]\r\nALIAS=%1\r\n"_s.arg(dsn));
    }

    // Until the sequence under way, and every call it made, has ended.
    bool settle()
    {
        // Waits up to 20 s while the event loop runs, so the link's timers can fire; false means
        // the sequence did not finish in time.
        return QTest::qWaitFor([this] { return !link.connecting() && cycle.idle(); }, 20000);
    }

    ~LinkFixture()
    {
        // Restores the global sink and folder so that the next test's fixture starts from the
        // defaults.
        ErrorReport::setSink({});
        setInstallDirOverride({});
    }

    void krumel(const QString &content, const QString &name = u"krumel.ini"_s)
    {
        // Written as Latin-1, so non-ASCII characters such as those in scrambled passwords take
        // one byte each.
        writeBytes(install.filePath(name), content.toLatin1());
    }

    QStringList log() const
    {
        // The log is read as Latin-1 and split on CRLF, dropping empty pieces.
        return QString::fromLatin1(readBytes(install.filePath(u"tavlix.log"_s)))
            .split(u"\r\n"_s, Qt::SkipEmptyParts);
    }
    int logLines() const { return int(readBytes(install.filePath(u"tavlix.log"_s)).count("\r\n")); }

    bool hasColumn()
    {
        BlockingDatabase db;
        db.setAliasName(dsn);
        db.open();
        TQuery q(db);
        // Where 1 = 0 returns no rows, so the query only checks that the column exists; a missing
        // column or table makes open throw.
        q.setLines({u"Select BongChanged from Tavlix"_s, u"Where 1 = 0"_s});
        try {
            q.open();
            return true;
        } catch (const TavlixError &) {
            return false;
        }
    }
};

class TestDatabaseLink : public QObject
{
    Q_OBJECT

private slots:
    void connectsAtFirstAttempt()
    {
        LinkFixture f;
        // The timer is started first so the test can see that its handler, called directly here,
        // stops it once the connection holds.
        f.link.ti_InitieraDB.start();
        f.link.ti_InitieraDBTimer();
        QVERIFY(f.settle());
        QVERIFY(!f.link.ti_InitieraDB.isActive());
        QCOMPARE(f.statuses, QStringList {u"Databas kontakt OK"_s});
        QVERIFY(f.updateTimer.isActive());
        QCOMPARE(f.loads, 1);
        QVERIFY(f.reports.isEmpty());
        QCOMPARE(f.link.database().userName(), u"SA"_s); // no ANVNAMN
        QCOMPARE(f.link.database().password(), QString()); // empty LOSEN, nothing unscrambled
        QVERIFY(f.hasColumn());
        QCOMPARE(f.logLines(), 0);
        QCOMPARE(dataSourceSetting(f.dsn, u"UID"_s), QString()); // no repair needed
    }

    void upgradeRunsOnlyWhenColumnIsMissing()
    {
        LinkFixture f;
        f.link.ConnectAtStart();
        QVERIFY(f.settle());
        QVERIFY(f.hasColumn());
        const int sent = f.link.database().statementsSent();
        f.link.UpgradeTicketTable(); // the probe finds the column; no ALTER
        QVERIFY(f.settle());
        // Exactly one statement more: the probe, with no ALTER after it.
        QCOMPARE(f.link.database().statementsSent(), sent + 1);
        QVERIFY(f.reports.isEmpty());
    }

    void connectsAtThirdAttempt()
    {
        LinkFixture f;
        f.odbc.setAway(f.dsn, true);
        // The data source comes back at the first failure status, so the wait that follows ends in
        // a working connection.
        f.atStatus = [&f](const QString &s) {
            if (s == u"Ej kontakt med databasen"_s) // during the ten-second wait
                f.odbc.setAway(f.dsn, false);
        };
        QElapsedTimer waited;
        waited.start();
        f.link.ConnectAtStart();
        QVERIFY(f.settle());
        QCOMPARE(f.statuses,
                 (QStringList {u"Ej kontakt med databasen"_s, u"Databas kontakt OK"_s}));
        QVERIFY(waited.elapsed() >= 10 * f.link.secondMs); // the ten-second wait
        QCOMPARE(f.logLines(), 1);
        // After a failure the data source gets UID=SA written, unlike the first-attempt test where
        // it stays empty.
        QCOMPARE(dataSourceSetting(f.dsn, u"UID"_s), u"SA"_s);
        QCOMPARE(f.loads, 1);
        QCOMPARE(f.ends, 0);
    }

    void connectsAtFourthAttempt()
    {
        LinkFixture f;
        f.odbc.setAway(f.dsn, true);
        // Here the data source returns only once the countdown reaches 10 seconds.
        f.atStatus = [&f](const QString &s) {
            if (s == u"Ansluter igen om 10 sek"_s)
                f.odbc.setAway(f.dsn, false);
        };
        f.link.ConnectAtStart();
        QVERIFY(f.settle());
        QStringList expected {u"Ej kontakt med databasen"_s, u"Försöker igen om 30 sekunder"_s};
        // The countdown still runs down to 1 before the next attempt, so all 30 texts appear even
        // though the database returned at 10.
        for (int n = 30; n >= 1; --n)
            expected.append(u"Ansluter igen om %1 sek"_s.arg(n));
        expected.append(u"Databas kontakt OK"_s);
        QCOMPARE(f.statuses, expected);
        QVERIFY(!f.link.ti_SQLForsok.isActive());
        QVERIFY(f.updateTimer.isActive());
        QCOMPARE(f.ends, 0);
    }

    void neverConnects()
    {
        LinkFixture f;
        f.odbc.setAway(f.dsn, true);
        f.link.ConnectAtStart();
        QVERIFY(f.settle());
        // The last status is the final countdown step; the warning follows, and ending the board
        // stops both timers and loads nothing.
        QCOMPARE(f.statuses.last(), u"Ansluter igen om 1 sek"_s);
        QCOMPARE(f.reports,
                 QStringList {u"warning|Varning|"_s + DatabaseLink::connectionFailureText()});
        QCOMPARE(f.ends, 1);
        QVERIFY(f.link.isEnding());
        QCOMPARE(f.loads, 0);
        QVERIFY(!f.updateTimer.isActive());
        QVERIFY(!f.link.ti_SQLForsok.isActive());
        QCOMPARE(f.logLines(), 1);
    }

    // At start without a database the warning stands, and the board keeps trying behind it: once
    // the database answers the box goes by itself and the board starts; its "OK" still ends the
    // board.
    void keepsTryingBehindTheWarning_data()
    {
        QTest::addColumn<bool>("pressOk");
        QTest::newRow("the database comes") << false;
        QTest::newRow("the cook presses OK") << true;
    }

    void keepsTryingBehindTheWarning()
    {
        QFETCH(bool, pressOk);
        LinkFixture f;
        // Each box's close callback is kept so the test can press OK later by calling it.
        QList<std::function<void()>> boxes;
        int withdrawn = 0;
        ErrorReport::setBoxSink([&](ErrorReport::Kind, const QString &, const QString &text,
                                    std::function<void()> closed) {
            f.reports.append(text);
            boxes.append(closed);
        });
        // Counts how often an open box is taken away without a press.
        ErrorReport::setWithdrawSink([&] { ++withdrawn; });
        int countdowns = 0;
        f.atStatus = [&](const QString &text) {
            // A bool adds as 0 or 1, so this counts each start of the 30-second wait.
            countdowns += text == u"Försöker igen om 30 sekunder"_s;
        };
        f.odbc.setAway(f.dsn, true);
        f.link.ConnectAtStart();
        QTRY_VERIFY_WITH_TIMEOUT(countdowns >= 3, 20000); // two more after the warning
        QCOMPARE(f.reports, QStringList {DatabaseLink::connectionFailureText()});
        QCOMPARE(f.ends, 0);
        QVERIFY(!f.link.isEnding());
        if (pressOk) {
            // Calling the close callback is the OK press: it ends the board at once and the retry
            // timer stops.
            boxes.first()();
            QCOMPARE(f.ends, 1);
            QVERIFY(f.link.isEnding());
            QVERIFY(f.settle());
            QVERIFY(!f.link.ti_SQLForsok.isActive());
            QCOMPARE(f.loads, 0);
        } else {
            f.odbc.setAway(f.dsn, false);
            // The tickets load on their own once the database returns, and the box is withdrawn
            // exactly once.
            QTRY_COMPARE_WITH_TIMEOUT(f.loads, 1, 20000);
            QVERIFY(f.settle());
            QCOMPARE(withdrawn, 1);
            QCOMPARE(f.ends, 0);
            QCOMPARE(f.statuses.last(), u"Databas kontakt OK"_s);
            QVERIFY(f.updateTimer.isActive());
        }
        ErrorReport::setWithdrawSink({});
    }

    void failureText()
    {
        const QString text = DatabaseLink::connectionFailureText();
        // Lines are separated by a bare CR, twelve in all, with empty lines marked by two CRs in a
        // row.
        QCOMPARE(text.count(u'\r'), 12);
        QVERIFY(!text.contains(u'\n'));
        QVERIFY(text.startsWith(
            u"Kunde inte ansluta till databasen - SQL Server!\rFelet kan bero på följande:\r"_s));
        QVERIFY(text.contains(u"ok\r\rIngen av"_s));
        QVERIFY(text.endsWith(u"har ändrats\r\rKontakta support!"_s));
    }

    void missingSettingsFile()
    {
        LinkFixture f;
        QFile::remove(f.install.filePath(u"krumel.ini"_s));
        // Started first so the test can see the missing file stop it.
        f.updateTimer.start();
        f.link.ConnectAtStart();
        QVERIFY(f.settle());
        QCOMPARE(f.reports,
                 QStringList {u"warning|Varning|"_s + DatabaseLink::missingSettingsText()});
        QCOMPARE(f.ends, 1);
        // No status text at all: the sequence stops before any connect attempt.
        QVERIFY(f.statuses.isEmpty());
        QVERIFY(!f.updateTimer.isActive());
    }

    void settingsFileFoundWithoutRegardToCase()
    {
        LinkFixture f;
        QFile::remove(f.install.filePath(u"krumel.ini"_s));
        // The section, key and file name are all in the other case and the settings are still
        // found.
        f.krumel(u"[databas]\r\nalias=%1\r\n"_s.arg(f.dsn), u"KRUMEL.INI"_s);
        f.link.ConnectAtStart();
        QVERIFY(f.settle());
        QCOMPARE(f.statuses, QStringList {u"Databas kontakt OK"_s});
    }

    void passwordIsReadAtEveryConnect()
    {
        LinkFixture f;
        // The second write changes only the scrambled password, so the reconnect must read the
        // file again to pick it up.
        f.krumel(u"[DATABAS]\r\nALIAS=%1\r\nANVNAMN=kock\r\nLOSEN=%2\r\n"_s.arg(
            f.dsn, scrambled(u"första"_s)));
        f.link.ConnectAtStart();
        QVERIFY(f.settle());
        QCOMPARE(f.link.database().userName(), u"kock"_s);
        QCOMPARE(f.link.database().password(), u"första"_s);
        f.krumel(u"[DATABAS]\r\nALIAS=%1\r\nANVNAMN=kock\r\nLOSEN=%2\r\n"_s.arg(
            f.dsn, scrambled(u"andra"_s)));
        f.link.Reconnect();
        QVERIFY(f.settle());
        QCOMPARE(f.link.database().password(), u"andra"_s);
        // mid(1) drops the first OK; Reconnect announces itself and uses the reload hook, not the
        // load hook.
        QCOMPARE(f.statuses.mid(1),
                 (QStringList {u"Ansluter till databas"_s, u"Databas kontakt OK"_s}));
        QCOMPARE(f.reloads, 1);
        QCOMPARE(f.loads, 1);
    }

    void failedHealthCheckReconnects()
    {
        LinkFixture f;
        f.link.ConnectAtStart();
        QVERIFY(f.settle());
        bool goOn = false;
        // With the connection alive the check reports true and rebuilds nothing.
        f.link.CheckConnection([&goOn](bool ok) { goOn = ok; });
        QVERIFY(f.settle());
        QVERIFY(goOn);
        QCOMPARE(f.reloads, 0);
        f.link.database().close(); // the connection is lost
        // Started so the test can see the failed check stop it.
        f.updateTimer.start();
        goOn = false;
        f.link.CheckConnection([&goOn](bool ok) { goOn = ok; });
        QVERIFY(f.settle());
        QVERIFY(goOn);
        QCOMPARE(f.statuses.mid(1),
                 (QStringList {u"Ansluter till databas"_s, u"Databas kontakt OK"_s}));
        QCOMPARE(f.reloads, 1);
        QVERIFY(!f.updateTimer.isActive()); // the refresh cycle starts it again
    }

    // A system-wide definition the board's user may not write, the normal case on a kitchen PC:
    // the repair is noted in the log and the retries go on.
    void unsaveableRepairIsLoggedAndRetriesGoOn()
    {
        LinkFixture f;
        const OdbcFixture::UserFile userFile({}); // the user's own file defines nothing
        const QString system = f.odbc.iniPath();
        const QByteArray before = readBytes(system);
        const QFile::Permissions writable = QFile::permissions(system);
        // The system-wide file is made read-only so that saving UID=SA there fails.
        QFile::setPermissions(system, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        // The guard gives the permissions back even when a check below returns early.
        const auto restore = qScopeGuard([&] { QFile::setPermissions(system, writable); });
        f.odbc.setAway(f.dsn, true);
        f.atStatus = [&f](const QString &s) {
            if (s == u"Ej kontakt med databasen"_s)
                f.odbc.setAway(f.dsn, false);
        };
        {
            FilePermissionsApply asAnyUser;
            f.link.ConnectAtStart();
            QVERIFY(f.settle());
        }
        QCOMPARE(f.reports, QStringList());
        QCOMPARE(f.statuses,
                 (QStringList {u"Ej kontakt med databasen"_s, u"Databas kontakt OK"_s}));
        QCOMPARE(f.loads, 1);
        QVERIFY(f.updateTimer.isActive());
        const QStringList log = f.log();
        QCOMPARE(log.size(), 2); // the repair, then the second attempt
        QVERIFY2(
            log.first().endsWith(
                u" Fel: Could not save UID=SA in the data source '%1' of %2"_s.arg(f.dsn, system)),
            qPrintable(log.first()));
        // Neither file changes: the failed save writes nothing into the user's file either.
        QCOMPARE(readBytes(system), before);
        QCOMPARE(readBytes(userFile.path()), QByteArray());
    }

    // These failures stop the sequence and go to the general error report; the refresh timer
    // stays stopped and the board does not end.
    void failuresStopTheSequence_data()
    {
        QTest::addColumn<QString>("krumel");
        QTest::addColumn<bool>("blockLog");
        QTest::addColumn<QString>("report");
        // Each krumel text takes the data source name as %1; the expected report is matched only
        // as a prefix.
        QTest::newRow("non-hex password") << u"[DATABAS]\r\nALIAS=%1\r\nLOSEN=12XY\r\n"_s << false
                                          << u"error|Tavlix|'$XY' is not a valid integer value."_s;
        QTest::newRow("repair of an unknown data source")
            << u"[DATABAS]\r\nALIAS=Saknas%1\r\n"_s << false
            << u"error|Tavlix|Unknown data source 'Saknas"_s;
        // With the data source away the link must log the failure, and a directory named
        // tavlix.log makes that write fail.
        QTest::newRow("log cannot be written")
            << u"[DATABAS]\r\nALIAS=%1\r\n"_s << true << u"error|Tavlix|I/O error writing"_s;
    }

    void failuresStopTheSequence()
    {
        QFETCH(QString, krumel);
        QFETCH(bool, blockLog);
        QFETCH(QString, report);
        LinkFixture f;
        f.krumel(krumel.arg(f.dsn));
        if (blockLog) {
            f.odbc.setAway(f.dsn, true);
            QDir(f.install.path()).mkdir(u"tavlix.log"_s);
        }
        // Calling the handler directly runs one start of the sequence without waiting for the
        // timer.
        f.link.ti_InitieraDBTimer();
        QVERIFY(f.settle());
        QCOMPARE(f.reports.size(), 1);
        QVERIFY2(f.reports.first().startsWith(report), qPrintable(f.reports.first()));
        QVERIFY(!f.updateTimer.isActive());
        QCOMPARE(f.ends, 0);
        QCOMPARE(f.loads, 0);
        QVERIFY(!f.link.ti_SQLForsok.isActive());
    }

    // A login that may not alter the table: the log says why the column is missing, no box
    // waits for a press, and the tickets load.
    void failingAlterIsLoggedAndTheTicketsLoad()
    {
        LinkFixture f;
        {
            BlockingDatabase db;
            db.setAliasName(f.dsn);
            db.open();
            TQuery drop(db);
            // With the table gone, both the column probe and the ALTER fail.
            drop.setLines({u"DROP TABLE Tavlix"_s});
            drop.execSql();
        }
        f.link.ti_InitieraDBTimer();
        QVERIFY(f.settle());
        QCOMPARE(f.reports, QStringList());
        QCOMPARE(f.loads, 1);
        QVERIFY(f.updateTimer.isActive());
        // The build that follows finds no table either, and says so once.
        QCOMPARE(f.logLines(), 2);
        QVERIFY2(
            f.log().first().contains(u"Kolumnen BongChanged kunde inte läggas till i Tavlix: "_s)
                && f.log().first().contains(u"no such table"_s),
            qPrintable(f.log().first()));
    }

    // The repair writes SA only for a board that logs in as SA; another login's data source stays
    // as it is.
    void repairOnlyForTheSaLogin_data()
    {
        QTest::addColumn<QString>("anvnamn");
        QTest::addColumn<QString>("uid");
        QTest::newRow("no ANVNAMN") << QString() << u"SA"_s;
        // Lower-case sa counts as the SA login.
        QTest::newRow("SA") << u"sa"_s << u"SA"_s;
        QTest::newRow("another login") << u"kds"_s << QString();
    }

    void repairOnlyForTheSaLogin()
    {
        QFETCH(QString, anvnamn);
        QFETCH(QString, uid);
        LinkFixture f;
        if (!anvnamn.isEmpty())
            f.krumel(u"[DATABAS]\r\nALIAS=%1\r\nANVNAMN=%2\r\n"_s.arg(f.dsn, anvnamn));
        f.odbc.setAway(f.dsn, true);
        f.atStatus = [&f](const QString &s) {
            if (s == u"Ej kontakt med databasen"_s)
                f.odbc.setAway(f.dsn, false);
        };
        f.link.ConnectAtStart();
        QVERIFY(f.settle());
        QCOMPARE(f.statuses.last(), u"Databas kontakt OK"_s);
        // An empty QString means UID was never written.
        QCOMPARE(dataSourceSetting(f.dsn, u"UID"_s), uid);
    }
};

QTEST_GUILESS_MAIN(TestDatabaseLink)
#include "tst_databaselink.moc"
