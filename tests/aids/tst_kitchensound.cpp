// The board's sounds heard through a sound server: a private PulseAudio server with a null sink,
// whose monitor is recorded while the board plays. Without a server the board rings the bell and
// logs it once; a chime chosen with NYLJUDFIL that cannot be played gives the board's own.
#include "BoardFixture.h"
#include "PulseSink.h"
#include "aids/KitchenSound.h"
#include "pos/InstallDir.h"
#include "settings/NewTicketSettings.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

using PulseSink::rate;
using PulseServer = PulseSink::Server;
using Recorder = PulseSink::Recorder;
// The board's own sounds, made by the build.
const QString buildSounds = QStringLiteral(TAVLIX_BUILD_SOUND_DIR);

bool have(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// The lines of the board's log that hold text.
int logLines(const QString &text)
{
    const QByteArray log = readBytes(InstallDir() + u"tavlix.log"_s);
    int n = 0;
    for (const QByteArray &line : log.split('\n'))
        n += line.contains(text.toLatin1()) ? 1 : 0;
    return n;
}

// A short tone of the test's own, as a kitchen might choose for its chime.
QByteArray toneWav()
{
    QByteArray data;
    for (int i = 0; i < rate / 2; ++i) {
        const auto s = qint16(std::lround(12000 * std::sin(2 * std::numbers::pi * 440 * i / rate)));
        data.append(char(s & 0xFF));
        data.append(char((s >> 8) & 0xFF));
    }
    return PulseSink::wavBytes(data);
}

} // namespace

class TestKitchenSound : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    int m_servers = 0;

    // A directory for one more server.
    QString serverDir() { return m_home.filePath(u"server%1"_s.arg(++m_servers)); }

    // True when the sound was played and heard; the failure is reported inside.
    bool playedAndHeard(KitchenSound &player, Recorder &recorder, bool alarm, double minSeconds,
                        const QString &keepAs = {})
    {
        check(player, recorder, alarm, minSeconds, keepAs);
        return !QTest::currentTestFailed();
    }

    void check(KitchenSound &player, Recorder &recorder, bool alarm, double minSeconds,
               const QString &keepAs)
    {
        QSignalSpy played(&player, &KitchenSound::played);
        const qsizetype mark = recorder.mark();
        alarm ? player.playAlarm() : player.playChime();
        QTRY_COMPARE_WITH_TIMEOUT(played.count(), 1, 15000);
        QCOMPARE(played[0][1].toBool(), true);
        // The sink has played all of it once paplay ends; the monitor follows shortly.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.since(mark).seconds >= minSeconds, 5000);
        QVERIFY2(recorder.since(mark).rms > 0.02,
                 qPrintable(QString::number(recorder.since(mark).rms)));
        if (!keepAs.isEmpty())
            recorder.keep(mark, keepAs);
    }

private slots:
    void initTestCase()
    {
        // paplay and parec keep their cookie and settings here, not in the user's home.
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_s).toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", m_home.path().toLocal8Bit());
        writeBytes(m_home.filePath(u"client.conf"_s), "autospawn = no\n");
        qputenv("PULSE_CLIENTCONFIG", m_home.filePath(u"client.conf"_s).toLocal8Bit());
        QVERIFY(QFileInfo::exists(buildSounds + u"/ny-bong.wav"_s));
        QVERIFY(QFileInfo::exists(buildSounds + u"/larm.wav"_s));
    }

    void init() { setInstallDirOverride(m_home.path()); }

    void cleanup()
    {
        QFile::remove(m_home.filePath(u"tavlix.log"_s));
        setInstallDirOverride({});
        qunsetenv("PULSE_SERVER");
    }

    void soundDirectory()
    {
        QCOMPARE(KitchenSound::soundDirFor(u"/usr/lib/tavlix/Tavlix"_s),
                 u"/usr/share/tavlix/sounds/"_s);
        QCOMPARE(KitchenSound::soundDirFor(u"/home/kock/demo/Tavlix"_s),
                 u"/home/kock/demo/sounds/"_s);
    }

    void chosenChimeIsRead()
    {
        writeBytes(m_home.filePath(u"SPISKO.INI"_s),
                   "[SKARM]\r\nNYLJUD=J\r\nNYLJUDFIL=ljud/ding.wav\r\n");
        QCOMPARE(readNewTicketSignal(m_home.filePath(u"SPISKO.INI"_s)).soundFile,
                 u"ljud/ding.wav"_s);
        writeBytes(m_home.filePath(u"SPISKO.INI"_s), "[SKARM]\r\nNYLJUD=J\r\n");
        QCOMPARE(readNewTicketSignal(m_home.filePath(u"SPISKO.INI"_s)).soundFile, QString());
        QFile::remove(m_home.filePath(u"SPISKO.INI"_s));
    }

    // The chime and the alarm reach the default output, and sound as long as they are made.
    void chimeAndAlarmAreHeard()
    {
        if (!PulseServer::available())
            QSKIP("pulseaudio and parec are not installed (scripts/setup.sh)");
        PulseServer server(serverDir());
        QVERIFY(server.start());
        qputenv("PULSE_SERVER", server.address().toLocal8Bit());
        Recorder recorder;
        QVERIFY(recorder.start(server));
        KitchenSound player;
        player.setSoundDir(buildSounds);
        int bells = 0;
        player.bell = [&bells] {
            ++bells;
        };

        QVERIFY(playedAndHeard(player, recorder, false, 1.2, u"ny-bong-inspelad.wav"_s));
        QVERIFY(playedAndHeard(player, recorder, true, 2.3, u"larm-inspelat.wav"_s));
        QCOMPARE(bells, 0);
        QCOMPARE(logLines(u"Inget ljudsystem"_s), 0);
    }

    // A server that starts after the board, and one that restarts while it runs: the next sound
    // is heard; while none answers, the bell rings and the log says so once each time.
    void serverStartedLateAndRestarted()
    {
        if (!PulseServer::available())
            QSKIP("pulseaudio and parec are not installed (scripts/setup.sh)");
        const QString dir = serverDir();
        KitchenSound player;
        player.setSoundDir(buildSounds);
        int bells = 0;
        player.bell = [&bells] {
            ++bells;
        };
        qputenv("PULSE_SERVER", (u"unix:"_s + dir + u"/native"_s).toLocal8Bit());
        QSignalSpy played(&player, &KitchenSound::played);
        player.playChime();
        QTRY_COMPARE_WITH_TIMEOUT(played.count(), 1, 15000);
        QCOMPARE(played[0][1].toBool(), false);
        QCOMPARE(bells, 1);
        QCOMPARE(logLines(u"Inget ljudsystem svarar"_s), 1);

        {
            PulseServer server(dir);
            QVERIFY(server.start());
            Recorder recorder;
            QVERIFY(recorder.start(server));
            QVERIFY(playedAndHeard(player, recorder, false, 1.2));
            QCOMPARE(bells, 1);
        }
        // Gone: the bell again, and the log says so again, once.
        played.clear();
        player.playChime();
        player.playAlarm();
        QTRY_COMPARE_WITH_TIMEOUT(played.count(), 2, 15000);
        QCOMPARE(bells, 3);
        QCOMPARE(logLines(u"Inget ljudsystem svarar"_s), 2);

        PulseServer again(dir);
        QVERIFY(again.start());
        Recorder recorder;
        QVERIFY(recorder.start(again));
        QVERIFY(playedAndHeard(player, recorder, true, 2.3));
        QCOMPARE(bells, 3);
        QCOMPARE(logLines(u"Inget ljudsystem svarar"_s), 2);
    }

    void noSoundSystemRingsTheBellAndLogsOnce_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("no server") << u"paplay"_s;
        QTest::newRow("no paplay") << u"tavlix-no-such-player"_s;
    }

    void noSoundSystemRingsTheBellAndLogsOnce()
    {
        QFETCH(QString, program);
        if (!have(u"paplay"_s))
            QSKIP("paplay is not installed (scripts/setup.sh)");
        qputenv("PULSE_SERVER", m_home.filePath(u"nothing"_s).prepend(u"unix:"_s).toLocal8Bit());
        KitchenSound player;
        player.setSoundDir(buildSounds);
        player.program = program;
        int bells = 0;
        player.bell = [&bells] {
            ++bells;
        };
        QSignalSpy played(&player, &KitchenSound::played);
        player.playChime();
        player.playChime();
        player.playAlarm();
        player.playChime();
        QTRY_COMPARE_WITH_TIMEOUT(played.count(), 4, 15000);
        for (const auto &args : played)
            QCOMPARE(args[1].toBool(), false);
        QCOMPARE(bells, 4);
        QCOMPARE(logLines(u"Inget ljudsystem svarar"_s), 1);
        QCOMPARE(logLines(u"tavlan ringer med klockan"_s), 1);
    }

    // The chime of NYLJUDFIL on the board: a refresh that adds tickets plays it; a file that
    // cannot be played gives the board's own chime and one log line.
    void chosenChimeOnTheBoard_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("usable");
        QTest::newRow("a sound") << QByteArray("eget.wav") << true;
        QTest::newRow("missing") << QByteArray("saknas.wav") << false;
        QTest::newRow("not a sound") << QByteArray("text.wav") << false;
        QTest::newRow("a folder") << QByteArray("mapp") << false;
    }

    void chosenChimeOnTheBoard()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, usable);
        if (!PulseServer::available())
            QSKIP("pulseaudio and parec are not installed (scripts/setup.sh)");
        PulseServer server(serverDir());
        QVERIFY(server.start());
        qputenv("PULSE_SERVER", server.address().toLocal8Bit());
        Recorder recorder;
        QVERIFY(recorder.start(server));

        BoardFixture f("[SKARM]\r\nNYLJUD=J\r\nNYLJUDFIL=" + file + "\r\n");
        writeBytes(f.install.filePath(u"eget.wav"_s), toneWav());
        writeBytes(f.install.filePath(u"text.wav"_s), "inget ljud\r\n");
        QDir(f.install.path()).mkdir(u"mapp"_s);
        TF_Mainform &b = f.start();
        auto *player = b.findChild<KitchenSound *>();
        QVERIFY(player);
        player->setSoundDir(buildSounds);
        int bells = 0;
        player->bell = [&bells] {
            ++bells;
        };
        const QString chosen = f.install.filePath(QString::fromLatin1(file));
        QCOMPARE(player->chimeFile(), chosen);

        for (int round = 0; round < 2; ++round) {
            QSignalSpy played(player, &KitchenSound::played);
            const qsizetype mark = recorder.mark();
            f.add();
            cycle(b);
            const QString heard = usable ? chosen : player->ownChime();
            QTRY_VERIFY_WITH_TIMEOUT(!played.isEmpty() && played.last()[0].toString() == heard,
                                     15000);
            QCOMPARE(played.last()[1].toBool(), true);
            QTRY_VERIFY_WITH_TIMEOUT(recorder.since(mark).seconds >= (usable ? 0.4 : 1.2), 5000);
            QVERIFY(recorder.since(mark).rms > 0.02);
            QCOMPARE(logLines(u"NYLJUDFIL"_s), usable ? 0 : 1);
        }
        QCOMPARE(bells, 0);
        QCOMPARE(logLines(u"Inget ljudsystem"_s), 0);
    }
};

QTEST_MAIN(TestKitchenSound)
#include "tst_kitchensound.moc"
