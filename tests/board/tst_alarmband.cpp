#include "BoardFixture.h"
#include "aids/AlarmSound.h"
#include "board/AlarmBand.h"

#include <QDir>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QSize boardSize(1200, 800);

// The board's monotonic clock, moved by the test alone.
struct FakeClock
{
    qint64 ms = 5000000;

    void install(TF_Mainform &b)
    {
        b.model().serverClock().setOwnClocks([this] { return ms; }, {});
        b.findChild<AlarmSound *>()->clock = [this] {
            return ms;
        };
    }
};

} // namespace

// The alarm across the board: when the board has not been brought up to date for
// max(LARMSEK, 2 × UPDATE) seconds, for whatever cause, a band in the top bar's row says since
// when, and a sound calls the kitchen; both go when the board is current again.
class TestAlarmBand : public QObject
{
    Q_OBJECT

private slots:
    void notCurrentAfterTheDelay_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("text");
        QTest::newRow("link held") << u"link"_s << u"Ingen kontakt med databasen sedan "_s;
        QTest::newRow("builds failing") << u"build"_s << u"Tavlan har inte uppdaterats sedan "_s;
    }

    void notCurrentAfterTheDelay()
    {
        QFETCH(QString, cause);
        QFETCH(QString, text);
        BoardFixture f("[SKARM]\r\nLARMSEK=30\r\nUPDATE=10\r\n");
        f.add();
        TF_Mainform &b = f.start(boardSize);
        FakeClock clock;
        clock.install(b);
        cycle(b); // the last update, on the test's clock
        int sounds = 0;
        auto *sound = b.findChild<AlarmSound *>();
        sound->play = [&sounds] {
            ++sounds;
        };
        auto *band = part<AlarmBand>(b, "alarmBand");
        QSignalSpy alarms(&b, &BoardView::alarmChanged);

        if (cause == u"link") {
            b.refresh().link().secondMs = 1; // its attempts go on, failing, in quick succession
            f.odbc.setAway(f.dsn, true);
            b.refresh().link().database().close();
            b.refresh().ti_UpdateBongsTimer();
            QTRY_VERIFY(b.refresh().link().connecting());
        } else {
            QSqlQuery sql(f.posDb.handle());
            QVERIFY(sql.exec(u"ALTER TABLE Tavlix RENAME TO TavlixData"_s));
            cycle(b);
        }
        clock.ms += 29000;
        b.refresh().checkCurrent();
        QVERIFY(!band->isVisible());
        QCOMPARE(alarms.count(), 0);
        clock.ms += 2000;
        b.refresh().checkCurrent();
        QVERIFY(band->isVisible());
        QCOMPARE(alarms.count(), 1);
        QVERIFY2(band->text().startsWith(text), qPrintable(band->text()));
        QVERIFY(band->text().endsWith(u" – nya bongar kan saknas"_s));
        QCOMPARE(sounds, 1);
        // For a person to look at.
        const QString dir = QStringLiteral(QT_TESTCASE_BUILDDIR "/boardshots");
        QDir().mkpath(dir);
        QVERIFY(b.grab().save(dir + u"/board-alarm-"_s + cause + u".png"_s));
        // It stands in the top bar's row and leaves the buttons free.
        const QRect bandRect(band->mapTo(&b, QPoint(0, 0)), band->size());
        auto *settings = part<TXiButton>(b, "bu_Installningar");
        QVERIFY(bandRect.right() < settings->mapTo(&b, QPoint(0, 0)).x());
        QVERIFY(bandRect.bottom() < part<PageColumn>(b, "PageControl1")->y());
        // The log has one line when it starts.
        QVERIFY(readBytes(f.install.filePath(u"tavlix.log"_s)).contains("Larm: tavlan har inte"));

        // Back: the band goes within one cycle.
        if (cause == u"link") {
            f.odbc.setAway(f.dsn, false);
            QTRY_VERIFY_WITH_TIMEOUT(!band->isVisible(), 20000);
        } else {
            QSqlQuery sql(f.posDb.handle());
            QVERIFY(sql.exec(u"ALTER TABLE TavlixData RENAME TO Tavlix"_s));
            cycle(b);
            QVERIFY(!band->isVisible());
        }
        QCOMPARE(alarms.count(), 2);
        QVERIFY(QString::fromLatin1(readBytes(f.install.filePath(u"tavlix.log"_s)))
                    .contains(u"Larmet är över"_s));
    }

    // The sound repeats while open tickets wait; a press on the band or the bump bar's key
    // silences it until the next loss, the band staying; with no open tickets it stops after two
    // minutes. LARMSEK 0 turns band and sound off.
    void soundAndSilence_data()
    {
        QTest::addColumn<QString>("silence");
        QTest::newRow("press on the band") << u"press"_s;
        QTest::newRow("bump bar key") << u"key"_s;
    }

    void soundAndSilence()
    {
        QFETCH(QString, silence);
        BoardFixture f("[SKARM]\r\nLARMSEK=30\r\nUPDATE=10\r\n");
        f.add();
        TF_Mainform &b = f.start(boardSize);
        FakeClock clock;
        clock.install(b);
        cycle(b);
        int sounds = 0;
        auto *sound = b.findChild<AlarmSound *>();
        sound->play = [&sounds] {
            ++sounds;
        };
        auto *band = part<AlarmBand>(b, "alarmBand");

        clock.ms += 31000;
        b.refresh().checkCurrent();
        QCOMPARE(sounds, 1);
        sound->repeat(); // ten seconds later
        sound->repeat();
        QCOMPARE(sounds, 3);
        if (silence == u"press")
            QTest::mouseClick(band, Qt::LeftButton);
        else
            QTest::keyClick(&b, Qt::Key_L);
        QVERIFY(!sound->sounding());
        QVERIFY(band->isVisible());

        // The next loss sounds again; with no open ticket it stops after two minutes.
        cycle(b);
        QVERIFY(!band->isVisible());
        QSqlQuery sql(f.posDb.handle());
        QVERIFY(sql.exec(u"UPDATE Tavlix SET Status = 1"_s));
        cycle(b);
        QCOMPARE(b.mainCards().size(), size_t(0));
        clock.ms += 31000;
        b.refresh().checkCurrent();
        QCOMPARE(sounds, 4);
        clock.ms += 60000;
        sound->repeat();
        QCOMPARE(sounds, 5);
        clock.ms += 61000;
        sound->repeat();
        QCOMPARE(sounds, 5);
        QVERIFY(!sound->sounding());
        QVERIFY(band->isVisible());
    }

    void zeroTurnsTheAlarmOff()
    {
        BoardFixture f("[SKARM]\r\nLARMSEK=0\r\n");
        f.add();
        TF_Mainform &b = f.start(boardSize);
        FakeClock clock;
        clock.install(b);
        cycle(b);
        clock.ms += 3600000;
        b.refresh().checkCurrent();
        QVERIFY(b.refresh().current());
        QVERIFY(!part<AlarmBand>(b, "alarmBand")->isVisible());
    }
};

QTEST_MAIN(TestAlarmBand)
#include "tst_alarmband.moc"
