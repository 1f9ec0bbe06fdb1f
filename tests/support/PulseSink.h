#pragma once

#include "FileHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>

// A PulseAudio server of the test's own with a null sink, so that the board's sounds can be
// recorded from the sink's monitor and reach no one's speakers, and the recorder of that monitor.
namespace PulseSink {

constexpr int rate = 44100;
inline const QString sinkName = QStringLiteral("tavlixtest");

// A mono 16-bit PCM WAV file of samples.
inline QByteArray wavBytes(const QByteArray &pcm)
{
    QByteArray wav = "RIFF";
    const auto put = [&wav](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.append(char((v >> (8 * i)) & 0xFF));
    };
    put(36 + pcm.size(), 4);
    wav += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    wav += "data";
    put(pcm.size(), 4);
    return wav + pcm;
}

// Its runtime, configuration and socket in dir.
class Server
{
public:
    explicit Server(const QString &dir)
        : m_dir(dir)
    {
    }
    ~Server() { stop(); }

    static bool available()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()
            && !QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty();
    }

    QString address() const { return QStringLiteral("unix:") + socket(); }

    // The server and its clients (a board's paplay, the test's parec) keep their cookie, settings
    // and runtime files in dir, never in the home of whoever runs the tests.
    void addClientEnvironment(QProcessEnvironment &env) const
    {
        env.insert(QStringLiteral("HOME"), m_dir);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir + QStringLiteral("/config"));
        env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), m_dir + QStringLiteral("/client.conf"));
        env.insert(QStringLiteral("PULSE_SERVER"), address());
    }

    bool start()
    {
        QDir().mkpath(m_dir + QStringLiteral("/config"));
        writeBytes(m_dir + QStringLiteral("/client.conf"), "autospawn = no\n");
        writeBytes(m_dir + QStringLiteral("/server.pa"),
                   "load-module module-null-sink sink_name=" + sinkName.toUtf8()
                       + "\nload-module module-native-protocol-unix auth-anonymous=1 socket="
                       + socket().toUtf8() + "\nset-default-sink " + sinkName.toUtf8() + "\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        addClientEnvironment(env);
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        // --system=false: the tests may run as root, where the server asks for it.
        m_server.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--system=false"),
                        QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
                        QStringLiteral("-F"), m_dir + QStringLiteral("/server.pa")});
        const bool up = QTest::qWaitFor(
            [this] {
                return QFileInfo::exists(socket()) || m_server.state() == QProcess::NotRunning;
            },
            15000);
        if (!up || !QFileInfo::exists(socket())) {
            qWarning("pulseaudio did not start: %s", m_server.readAll().constData());
            return false;
        }
        return true;
    }

    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!QTest::qWaitFor([this] { return m_server.state() == QProcess::NotRunning; }, 10000))
            m_server.kill();
        if (!QTest::qWaitFor([this] { return m_server.state() == QProcess::NotRunning; }, 5000))
            qWarning("pulseaudio did not end");
    }

private:
    QString socket() const { return m_dir + QStringLiteral("/native"); }

    QString m_dir;
    QProcess m_server;
};

// What reaches the null sink, from its monitor: mono 16-bit samples.
class Recorder
{
public:
    bool start(const Server &server)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        server.addClientEnvironment(env);
        m_parec.setProcessEnvironment(env);
        QObject::connect(&m_parec, &QProcess::readyReadStandardOutput, &m_parec,
                         [this] { m_pcm += m_parec.readAllStandardOutput(); });
        // A short latency: by default parec hands over two seconds at a time.
        m_parec.start(QStringLiteral("parec"),
                      {QStringLiteral("-d"), sinkName + QStringLiteral(".monitor"),
                       QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(rate),
                       QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
        // The monitor delivers silence as soon as the recording stands.
        return QTest::qWaitFor([this] { return !m_pcm.isEmpty(); }, 15000);
    }

    ~Recorder()
    {
        m_parec.kill();
        if (!QTest::qWaitFor([this] { return m_parec.state() == QProcess::NotRunning; }, 5000))
            qWarning("parec did not end");
    }

    // From here on.
    qsizetype mark() const { return m_pcm.size() & ~qsizetype(1); }

    struct Heard
    {
        double rms = 0; // of full scale, over the whole stretch
        double seconds = 0; // from the first to the last sample above a whisper
    };

    Heard since(qsizetype mark) const
    {
        const qsizetype count = (m_pcm.size() - mark) / 2;
        Heard h;
        double sum = 0;
        qsizetype first = -1;
        qsizetype last = -1;
        for (qsizetype i = 0; i < count; ++i) {
            const qint16 s = sample(mark, i);
            sum += double(s) * s;
            if (std::abs(s) > 300) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        if (count > 0)
            h.rms = std::sqrt(sum / count) / 32768;
        if (first >= 0)
            h.seconds = double(last - first + 1) / rate;
        return h;
    }

    // The RMS of the loudest tenth of a second since mark, of full scale: a sound that comes
    // only now and then would mostly be silence over the whole stretch.
    double loudest(qsizetype mark) const
    {
        const qsizetype window = rate / 10;
        const qsizetype count = (m_pcm.size() - mark) / 2;
        double best = 0;
        for (qsizetype start = 0; start + window <= count; start += window) {
            double sum = 0;
            for (qsizetype i = start; i < start + window; ++i) {
                const qint16 s = sample(mark, i);
                sum += double(s) * s;
            }
            best = std::max(best, std::sqrt(sum / window) / 32768);
        }
        return best;
    }

    // Kept as a WAV file when TAVLIX_KEEP_RECORDINGS names a folder, to listen to.
    void keep(qsizetype mark, const QString &name) const
    {
        const QString dir = qEnvironmentVariable("TAVLIX_KEEP_RECORDINGS");
        if (!dir.isEmpty())
            writeBytes(dir + u'/' + name,
                       wavBytes(m_pcm.mid(mark, (m_pcm.size() - mark) & ~qsizetype(1))));
    }

private:
    qint16 sample(qsizetype mark, qsizetype i) const
    {
        qint16 s;
        std::memcpy(&s, m_pcm.constData() + mark + 2 * i, 2);
        return s;
    }

    QProcess m_parec;
    QByteArray m_pcm;
};

} // namespace PulseSink
