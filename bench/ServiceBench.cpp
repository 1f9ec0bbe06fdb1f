// A whole service on the real board: the Tavlix program runs as a process of its own in an X
// server of its own (Xvfb with openbox) against a private PostgreSQL cluster. The point-of-sale
// side writes two new tickets a second, a cook finishes the first card with the bump bar ("1",
// then Enter, through xdotool) as fast as they come, and a second board on the same table follows
// without finishing anything. What a board that runs for weeks must not do is measured: grow in
// memory, threads, open files or server sessions, lose a ticket, finish one twice or one nobody
// pressed for, or keep working when nothing happens.
//
//     tavlix_service_bench [--minutes 10] [--idle 30] [--board PATH]
//
// The board measured is the process that owns the window, so that PATH may be a script that runs
// the board under a memory profiler, from the same folder (where its settings are).
#include "BmpWriter.h"
#include "FileHelpers.h"
#include "KrumelFile.h"
#include "PgFixture.h"
#include "PosDatabase.h"
#include "TicketRenderer.h"
#include "XSession.h"
#include "db/Database.h"
#include "pos/TavlixError.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The two boards log in as logins of their own, so that the server tells their sessions and
// their writes apart; both are members of the point-of-sale login and may do what it may.
const char *const boardLogin[2] = {"kok1", "kok2"};

// A card is on the board once a refresh (one a second) has read it; the cook sees it then.
constexpr qint64 visibleAfterMs = 1500;
// The cook's pace: a press of "1" and Enter at most this often, faster than tickets come.
constexpr qint64 pressGapMs = 300;
// A finish belongs to a press only when it reaches the table this soon after it.
constexpr qint64 pressAnswerMs = 10000;

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString procFile(qint64 pid, const char *leaf)
{
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(leaf));
}

double residentMiB(qint64 pid)
{
    const QByteArray status = readBytes(procFile(pid, "status"));
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

int entries(const QString &dir)
{
    return int(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

// CPU seconds of the process, every thread: utime + stime.
double cpuSecondsOf(qint64 pid)
{
    const QByteArray line = readBytes(procFile(pid, "stat"));
    // The fields after the command name, which stands in parentheses.
    const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return f.size() < 13 ? 0 : (f[11].toDouble() + f[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

struct Reading
{
    double residentMiB = 0;
    double secondMiB = 0; // the second board's, which follows the same tickets
    int threads = 0;
    int files = 0;
    int sessions = 0;
};

struct Press
{
    qint64 at = 0;
    int oldestOpen = 0; // the ticket the cook saw first on the board
    bool answered = false;
};

class ServiceBench
{
public:
    ServiceBench(QString board, double minutes, int idleSeconds)
        : m_program(std::move(board))
        , m_serviceMs(qint64(minutes * 60000))
        , m_idleMs(idleSeconds * 1000)
    {
    }

    ~ServiceBench()
    {
        // A board under a profiler is a child of the script that was started.
        for (int i = 0; i < 2; ++i)
            if (m_pid[i] > 0 && m_pid[i] != m_board[i].processId())
                ::kill(pid_t(m_pid[i]), SIGTERM);
        for (QProcess &p : m_board) {
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished(5000);
            }
        }
        if (m_keys.state() != QProcess::NotRunning) {
            m_keys.kill();
            m_keys.waitForFinished(3000);
        }
    }

    int run();

private:
    bool setUpServer();
    bool startBoard(int which);
    QString sql1(const QString &statement);
    Reading read();
    void trace(const char *when);
    void writeTicket();
    void cook();
    void evaluate();

    QString m_program;
    qint64 m_serviceMs;
    int m_idleMs;
    XSession m_x;
    std::unique_ptr<PgFixture> m_pg;
    BlockingDatabase m_db; // the point-of-sale side and the observer
    std::unique_ptr<PosDatabase> m_pos;
    int m_device = 0;
    QTemporaryDir m_install[2];
    QProcess m_board[2];
    QString m_window;
    qint64 m_pid[2] = {0, 0}; // the boards' processes: the owners of their windows
    QList<QByteArray> m_pictures;
    int m_nextId = 1;
    QHash<int, qint64> m_writtenAt;
    int m_writeErrors = 0;
    QList<Press> m_presses;
    QProcess m_keys;
    QElapsedTimer m_keysRunning;
    QElapsedTimer m_clock;
    Reading m_at[4]; // start, middle, end, and after the idle that follows
    double m_idleCpu[2] = {0, 0};
};

QString ServiceBench::sql1(const QString &statement)
{
    QSqlQuery q(m_db.handle());
    if (!q.exec(statement)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(statement), qPrintable(q.lastError().text()));
        return {};
    }
    return q.next() ? q.value(0).toString() : QString();
}

bool ServiceBench::setUpServer()
{
    if (const QString why = PgFixture::missing(); !why.isEmpty()) {
        std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(why));
        return false;
    }
    m_pg = std::make_unique<PgFixture>();
    if (!m_pg->setUp()) {
        std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(m_pg->error()));
        return false;
    }
    m_pg->connect(m_db);
    m_pos = std::make_unique<PosDatabase>(m_db);
    m_device = m_pos->deviceNumber(QStringLiteral("Kök"));
    QSqlQuery q(m_db.handle());
    // Every write of Status or Sekunder by anyone, with who wrote it and when (milliseconds of
    // this machine's clock, as the cook notes its presses): a ticket finished twice or by the
    // wrong board shows here whatever the board believes.
    const QStringList setUp {
        QStringLiteral("CREATE ROLE kok1 LOGIN PASSWORD '%1' IN ROLE \"%2\"")
            .arg(QLatin1String(PgFixture::password), QLatin1String(PgFixture::user)),
        QStringLiteral("CREATE ROLE kok2 LOGIN PASSWORD '%1' IN ROLE \"%2\"")
            .arg(QLatin1String(PgFixture::password), QLatin1String(PgFixture::user)),
        QStringLiteral("CREATE TABLE TavlixLogg (N BIGSERIAL PRIMARY KEY, ID INTEGER, "
                       "Fran INTEGER, Till INTEGER, Sekunder INTEGER, Vem TEXT, Tid BIGINT)"),
        QStringLiteral("CREATE FUNCTION tavlix_logg() RETURNS trigger AS $$ BEGIN "
                       "INSERT INTO TavlixLogg (ID, Fran, Till, Sekunder, Vem, Tid) VALUES "
                       "(NEW.ID, OLD.Status, NEW.Status, NEW.Sekunder, current_user, "
                       "(extract(epoch from clock_timestamp()) * 1000)::bigint); "
                       "RETURN NEW; END $$ LANGUAGE plpgsql"),
        QStringLiteral("CREATE TRIGGER tavlix_logg AFTER UPDATE OF Status, Sekunder ON Tavlix "
                       "FOR EACH ROW EXECUTE FUNCTION tavlix_logg()"),
    };
    for (const QString &statement : setUp) {
        if (!q.exec(statement)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(statement),
                         qPrintable(q.lastError().text()));
            return false;
        }
    }
    return true;
}

bool ServiceBench::startBoard(int which)
{
    const QTemporaryDir &dir = m_install[which];
    const QString exe = dir.filePath(QStringLiteral("Tavlix"));
    // The installation folder is the program's own: krumel.ini and SPISKO.INI stand beside it.
    if (!QFile::copy(m_program, exe)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(m_program));
        return false;
    }
    QFile::setPermissions(exe, QFile::Permissions(0x7755));
    writeBytes(dir.filePath(QStringLiteral("krumel.ini")),
               krumelBytes(m_pg->dataSource(), QString::fromLatin1(boardLogin[which]),
                           QString::fromLatin1(PgFixture::password)));
    writeBytes(dir.filePath(QStringLiteral("SPISKO.INI")), "[SKARM]\r\nUPDATE=1\r\n");
    QProcess &p = m_board[which];
    p.setProcessEnvironment(m_x.environment());
    p.setWorkingDirectory(dir.path());
    p.setStandardOutputFile(dir.filePath(QStringLiteral("output.log")));
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A board never outlives the benchmark, even one killed.
    p.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    p.start(exe, {});
    if (!p.waitForStarted(10000))
        return false;
    QString window;
    XSession::waitFor(
        [&] {
            const QStringList windows =
                m_x.xdotool({QStringLiteral("search"), QStringLiteral("--all"),
                             QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                             QStringLiteral("^Tavlix$")})
                    .split(u'\n', Qt::SkipEmptyParts);
            for (const QString &w : windows)
                if (w != m_window)
                    window = w;
            return !window.isEmpty();
        },
        60000);
    if (window.isEmpty()) {
        std::fprintf(stderr, "board %d shows no window\n", which + 1);
        return false;
    }
    m_pid[which] = m_x.xdotool({QStringLiteral("getwindowpid"), window}).toLongLong();
    if (m_pid[which] <= 0)
        return false;
    if (which == 0)
        m_window = window;
    return true;
}

Reading ServiceBench::read()
{
    const qint64 pid = m_pid[0];
    Reading r;
    r.residentMiB = residentMiB(pid);
    r.secondMiB = residentMiB(m_pid[1]);
    r.threads = entries(procFile(pid, "task"));
    r.files = entries(procFile(pid, "fd"));
    r.sessions = sql1(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE usename = '%1'")
                          .arg(QLatin1String(boardLogin[0])))
                     .toInt();
    return r;
}

void ServiceBench::trace(const char *when)
{
    const Reading r = read();
    std::fprintf(stderr,
                 "%6.0f s %-8s resident %.2f MiB (second board %.2f MiB), %d threads, %d files, "
                 "%d sessions; %lld written, %s open\n",
                 double(m_clock.elapsed()) / 1000, when, r.residentMiB, r.secondMiB, r.threads,
                 r.files, r.sessions, qint64(m_writtenAt.size()),
                 qPrintable(sql1(QStringLiteral("SELECT COUNT(*) FROM Tavlix WHERE Status = 0"))));
}

void ServiceBench::writeTicket()
{
    const int id = m_nextId++;
    try {
        m_pos->insertTicket(m_device, 0, std::nullopt, QDateTime::currentDateTime(),
                            m_pictures[id % m_pictures.size()], id);
        m_writtenAt.insert(id, nowMs());
    } catch (const TavlixError &e) {
        ++m_writeErrors;
        std::fprintf(stderr, "ticket %d not written: %s\n", id, qPrintable(e.message()));
    }
}

void ServiceBench::cook()
{
    if (m_keys.state() != QProcess::NotRunning) {
        if (m_keysRunning.elapsed() > 5000)
            m_keys.kill(); // xdotool waiting for an activation that does not come
        return;
    }
    if (!m_presses.isEmpty() && nowMs() - m_presses.last().at < pressGapMs)
        return;
    const int oldest =
        sql1(QStringLiteral("SELECT ID FROM Tavlix WHERE Status = 0 ORDER BY ID LIMIT 1")).toInt();
    if (oldest == 0 || nowMs() - m_writtenAt.value(oldest, nowMs()) < visibleAfterMs)
        return;
    // The board's window is made the active one each time, so that no key reaches the second.
    m_presses.append({nowMs(), oldest, false});
    m_keysRunning.start();
    m_keys.setProcessEnvironment(m_x.environment());
    m_keys.start(QStringLiteral(TAVLIX_XDOTOOL),
                 {QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window,
                  QStringLiteral("key"), QStringLiteral("1"), QStringLiteral("Return")});
}

int ServiceBench::run()
{
    const QDeadlineTimer bound(m_serviceMs + 4 * qint64(m_idleMs) + 10 * 60000);
    m_clock.start();
    QRandomGenerator random(11);
    for (int i = 0; i < 32; ++i)
        m_pictures.append(
            bmpBytes(renderTicket(randomTicket(i + 1, QStringLiteral("Kök"), random)), 1));
    if (!setUpServer())
        return 1;
    if (!m_x.start()) {
        std::fprintf(stderr, "Xvfb or openbox did not start\n");
        return 1;
    }
    if (!startBoard(0) || !startBoard(1))
        return 1;
    // Both boards connected and their first cycles over.
    QTest::qWait(10000);
    trace("started");

    const qint64 pid = m_pid[0];
    double cpu = cpuSecondsOf(pid);
    QTest::qWait(m_idleMs);
    m_idleCpu[0] = cpuSecondsOf(pid) - cpu;
    m_at[0] = read();
    trace("start");

    QTimer writer, cook, tracer;
    QObject::connect(&writer, &QTimer::timeout, &writer, [this] { writeTicket(); });
    QObject::connect(&cook, &QTimer::timeout, &cook, [this] { this->cook(); });
    QObject::connect(&tracer, &QTimer::timeout, &tracer, [this] { trace("service"); });
    writer.start(500);
    cook.start(100);
    tracer.start(60000);
    QTest::qWait(int(m_serviceMs / 2));
    m_at[1] = read();
    trace("middle");
    QTest::qWait(int(m_serviceMs - m_serviceMs / 2));
    writer.stop();
    m_at[2] = read();
    trace("end");

    // The cook finishes what is left; a ticket the board no longer offers stays open.
    XSession::waitFor(
        [this] {
            return sql1(QStringLiteral("SELECT COUNT(*) FROM Tavlix WHERE Status = 0")).toInt()
                == 0;
        },
        60000);
    cook.stop();
    tracer.stop();
    XSession::waitFor([this] { return m_keys.state() == QProcess::NotRunning; }, 6000);
    QTest::qWait(5000);
    cpu = cpuSecondsOf(pid);
    QTest::qWait(m_idleMs);
    m_idleCpu[1] = cpuSecondsOf(pid) - cpu;
    m_at[3] = read();
    trace("after");
    if (bound.hasExpired())
        std::fprintf(stderr, "the run took longer than planned\n");
    evaluate();
    return 0;
}

void ServiceBench::evaluate()
{
    const int written = int(m_writtenAt.size());
    const int finished =
        sql1(QStringLiteral("SELECT COUNT(*) FROM Tavlix WHERE Status = 1")).toInt();
    const int open = sql1(QStringLiteral("SELECT COUNT(*) FROM Tavlix WHERE Status = 0")).toInt();
    // Open after the drain: the cook pressed for a minute and the board did not offer them.
    const int lost = written - finished;
    const int doubled = sql1(QStringLiteral("SELECT COUNT(*) FROM (SELECT ID FROM TavlixLogg "
                                            "GROUP BY ID HAVING COUNT(*) > 1) d"))
                            .toInt();

    // Each write must answer a press of the cook on the first board: the latest press before it
    // that no other write answered.
    int mistaken = 0, outOfTurn = 0, writes = 0;
    QSqlQuery q(m_db.handle());
    q.exec(QStringLiteral("SELECT ID, Till, Vem, Tid FROM TavlixLogg ORDER BY Tid, N"));
    while (q.next()) {
        ++writes;
        const int id = q.value(0).toInt();
        const qint64 at = q.value(3).toLongLong();
        if (q.value(1).toInt() != 1 || q.value(2).toString() != QLatin1String(boardLogin[0])) {
            ++mistaken;
            continue;
        }
        Press *press = nullptr;
        for (qsizetype i = m_presses.size() - 1; i >= 0; --i) {
            if (m_presses[i].at <= at) {
                press = &m_presses[i];
                break;
            }
        }
        if (!press || press->answered || at - press->at > pressAnswerMs) {
            ++mistaken;
            continue;
        }
        press->answered = true;
        outOfTurn += press->oldestOpen != id;
    }
    const bool alive[2] = {m_board[0].state() == QProcess::Running,
                           m_board[1].state() == QProcess::Running};

    // Qt's shared thread pool lets a thread go after 30 s without work, each with its own
    // eventfd: "after" is read when that has happened, as "start" is.
    const auto row = [](const char *what, const auto &value, const char *goal) {
        std::printf("| %s | %s | %s | %s | %s | %s |\n", what, qPrintable(value(0)),
                    qPrintable(value(1)), qPrintable(value(2)), qPrintable(value(3)), goal);
    };
    const auto mib = [](double v) {
        return QString::number(v, 'f', 1) + QStringLiteral(" MiB");
    };
    std::printf("\n| first board | start | middle | end | after the idle | goal |\n"
                "|---|---|---|---|---|---|\n");
    row(
        "resident memory (VmRSS)",
        [&](int i) {
            if (i != 2)
                return mib(m_at[i].residentMiB);
            // Kibibytes, so that a slow growth shows before it reaches a tenth of a MiB.
            const double grown = m_at[2].residentMiB - m_at[1].residentMiB;
            return mib(m_at[2].residentMiB)
                + QStringLiteral(" (%1%2 KiB, %3 % of the middle)")
                      .arg(grown >= 0 ? QStringLiteral("+") : QString())
                      .arg(grown * 1024, 0, 'f', 0)
                      .arg(grown / m_at[1].residentMiB * 100, 0, 'f', 2);
        },
        "end within 10 % of the middle");
    row(
        "second board's resident memory", [&](int i) { return mib(m_at[i].secondMiB); }, "");
    row(
        "threads", [&](int i) { return QString::number(m_at[i].threads); }, "unchanged");
    row(
        "open files", [&](int i) { return QString::number(m_at[i].files); }, "unchanged");
    row(
        "server sessions", [&](int i) { return QString::number(m_at[i].sessions); }, "unchanged");

    const double idle = double(m_idleMs) / 1000;
    std::printf("\n| the service | result | goal |\n|---|---|---|\n");
    std::printf("| tickets written, finished | %d (%d not written), %d | |\n", written,
                m_writeErrors, finished);
    std::printf("| cook's presses, writes of Status or Sekunder | %lld, %d | |\n",
                qint64(m_presses.size()), writes);
    std::printf("| tickets lost (never finished; %d still open after the drain) | %d | 0 |\n", open,
                lost);
    std::printf("| tickets doubled (more than one write) | %d | 0 |\n", doubled);
    std::printf("| tickets finished by mistake (no press of the cook for it, or by the second "
                "board) | %d | 0 |\n",
                mistaken);
    std::printf("| finished out of turn (not the oldest open ticket when the cook pressed) | %d | "
                "|\n",
                outOfTurn);
    std::printf("| idle CPU of the first board before the service, %.0f s | %.2f s (%.2f %% of a "
                "core) | |\n",
                idle, m_idleCpu[0], m_idleCpu[0] / idle * 100);
    std::printf("| idle CPU of the first board after the service, %.0f s | %.2f s (%.2f %% of a "
                "core) | no more than before |\n",
                idle, m_idleCpu[1], m_idleCpu[1] / idle * 100);
    std::printf("| boards still running at the end | %s, %s | both |\n",
                alive[0] ? "first" : "first exited", alive[1] ? "second" : "second exited");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    // This program draws its tickets off screen; the boards get the X server.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A service on the real board against PostgreSQL: two tickets a second, a cook on the "
        "bump bar, a second board following; prints a Markdown table."));
    parser.addHelpOption();
    const QCommandLineOption minutes(QStringLiteral("minutes"),
                                     QStringLiteral("Length of the service (default 10)."),
                                     QStringLiteral("minutes"), QStringLiteral("10"));
    const QCommandLineOption idle(
        QStringLiteral("idle"),
        QStringLiteral("Seconds without tickets before and after, for the idle CPU (default 30)."),
        QStringLiteral("seconds"), QStringLiteral("30"));
    const QCommandLineOption board(
        QStringLiteral("board"),
        QStringLiteral("The Tavlix executable to run (default: this build's)."),
        QStringLiteral("path"), QStringLiteral(TAVLIX_EXE));
    parser.addOptions({minutes, idle, board});
    parser.process(app);
    const double length = parser.value(minutes).toDouble();
    if (length <= 0 || parser.value(idle).toInt() <= 0) {
        std::fprintf(stderr, "--minutes and --idle take positive numbers\n");
        return 2;
    }
    std::fprintf(stderr, "board %s, %.1f minutes\n", qPrintable(parser.value(board)), length);
    ServiceBench bench(parser.value(board), length, parser.value(idle).toInt());
    return bench.run();
}
