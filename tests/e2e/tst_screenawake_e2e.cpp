// The real board in a real X server whose screen saver comes on after three seconds without input
// ("xset s 3 0"): it stays off while tickets are open, comes on after the quiet time once the
// last one left, goes off for a new ticket, and works again once the board has crashed.
#include "BoardScreen.h"
#include "FileHelpers.h"
#include "KitchenTickets.h"
#include "OdbcFixture.h"
#include "PosDatabase.h"
#include "XSession.h"
#include "db/Database.h"
#include "db/Query.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Xlib's macros clash with Qt's names: its headers come after Qt's.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

using namespace Qt::StringLiterals;
using namespace BoardScreen;

namespace {

constexpr int saverSeconds = 3;
constexpr int quietMs = 7000; // the board's quiet time, shortened, well above the saver's time

} // namespace

class TestScreenAwakeEndToEnd : public QObject
{
    Q_OBJECT

private:
    XSession m_x;
    // The test's own client: it reads the saver's state, and keeps Xvfb from forgetting the
    // saver's settings (it resets them when its last client leaves).
    Display *m_display = nullptr;
    std::unique_ptr<QTemporaryDir> m_install;
    QString m_dsn;
    std::unique_ptr<BlockingDatabase> m_db;
    std::unique_ptr<PosDatabase> m_pos;
    QProcess m_board;
    QRandomGenerator m_random {7};

    QString path(const QString &name) const { return m_install->filePath(name); }

    void install()
    {
        OdbcFixture &odbc = OdbcFixture::instance();
        m_install = std::make_unique<QTemporaryDir>();
        m_dsn = odbc.addDataSource(odbc.uniqueName(u"Awake"_s), false);
        QFile::copy(QStringLiteral(TAVLIX_EXE), path(u"Tavlix"_s));
        QFile::setPermissions(path(u"Tavlix"_s), QFile::Permissions(0x7755));
        writeBytes(path(u"krumel.ini"_s), "[DATABAS]\r\nALIAS=" + m_dsn.toLatin1() + "\r\n");
        m_db = std::make_unique<BlockingDatabase>();
        m_db->setAliasName(m_dsn);
        m_db->open();
        m_pos = std::make_unique<PosDatabase>(*m_db);
        m_pos->createSchema();
    }

    void startBoard()
    {
        QProcessEnvironment env = m_x.environment();
        env.insert(u"TAVLIX_TEST_QUIET_MS"_s, QString::number(quietMs));
        // No desktop here: the board must not find (or start) a session bus of the test's.
        env.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
        m_board.setProcessEnvironment(env);
        m_board.setWorkingDirectory(m_install->path());
        m_board.setProcessChannelMode(QProcess::MergedChannels);
        m_board.start(path(u"Tavlix"_s), {});
        QVERIFY2(m_board.waitForStarted(10000), "the board did not start");
    }

    int status(int id)
    {
        QSqlQuery q(m_db->handle());
        q.exec(u"SELECT Status FROM Tavlix WHERE ID = %1"_s.arg(id));
        q.next();
        return q.value(0).toInt();
    }

    bool saverOn() const
    {
        XScreenSaverInfo *info = XScreenSaverAllocInfo();
        XScreenSaverQueryInfo(m_display, DefaultRootWindow(m_display), info);
        const bool on = info->state == ScreenSaverOn;
        XFree(info);
        return on;
    }

    // Off all the time, polled, for ms.
    bool staysOff(int ms) const
    {
        QElapsedTimer spell;
        spell.start();
        while (spell.elapsed() < ms) {
            if (saverOn()) {
                qWarning("the saver came on after %lld ms", spell.elapsed());
                return false;
            }
            QTest::qWait(100);
        }
        return !saverOn();
    }

    // As if someone touched the screen: the server's idle time starts anew.
    void resetSaver() const
    {
        XResetScreenSaver(m_display);
        XSync(m_display, False);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_x.start(), "Xvfb or openbox did not start");
        m_display = XOpenDisplay(m_x.display().toLatin1().constData());
        QVERIFY(m_display);
        int event = 0;
        int error = 0;
        QVERIFY2(XScreenSaverQueryExtension(m_display, &event, &error),
                 "the X server has no MIT-SCREEN-SAVER");
        // xset s 3 0: blank after three seconds without input, no cycling.
        int timeout = 0;
        int interval = 0;
        int blanking = 0;
        int exposures = 0;
        XGetScreenSaver(m_display, &timeout, &interval, &blanking, &exposures);
        XSetScreenSaver(m_display, saverSeconds, 0, blanking, exposures);
        XSync(m_display, False);
        // The server's own saver works here, before any board.
        resetSaver();
        QVERIFY(!saverOn());
        QVERIFY2(XSession::waitFor([this] { return saverOn(); }, saverSeconds * 1000 + 5000),
                 "the server's saver does not come on by itself");
    }

    void cleanupTestCase()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            m_x.saveFailureScreenshot();
            qWarning("board output: %s", m_board.readAll().constData());
        }
        if (m_board.state() != QProcess::NotRunning) {
            m_board.kill();
            m_board.waitForFinished(5000);
        }
        m_pos.reset();
        m_db.reset();
        m_install.reset();
    }

    void awakeWhileTicketsWait()
    {
        install();
        const int first = insertKitchenTicket(*m_pos, m_random, 0);
        startBoard();
        QVERIFY2(XSession::waitFor(
                     [&] { return near(m_x.screenshot().pixelColor(footer(0, 1)), green); }, 15000),
                 "the ticket's card did not appear");

        // An open ticket: no blanking for want of input, for well over the saver's time.
        resetSaver();
        QVERIFY2(staysOff(saverSeconds * 1000 * 3), "the saver came on over an open ticket");

        // The cook finishes it; the quiet time holds the screen on, then the saver may come.
        m_x.click(okButton(0, 1));
        QElapsedTimer sinceClick;
        sinceClick.start();
        QVERIFY(XSession::waitFor([&] { return status(first) == 1; }, 5000));
        QVERIFY2(staysOff(quietMs - 1500 - int(sinceClick.elapsed())),
                 "the saver came on within the quiet time");
        QVERIFY2(XSession::waitFor([this] { return saverOn(); }, quietMs + saverSeconds * 1000),
                 "the saver did not come on after the quiet time");
        QVERIFY(sinceClick.elapsed() >= quietMs - 1500);

        // A new ticket wakes the screen (the next refresh cycle, within ten seconds).
        insertKitchenTicket(*m_pos, m_random, 0);
        QVERIFY2(XSession::waitFor([this] { return !saverOn(); }, 25000),
                 "the new ticket did not wake the screen");
        QVERIFY2(staysOff(saverSeconds * 1000 * 2), "the saver came on over the new ticket");

        // The board crashes: the server lifts its suspension, and blanks after its own time.
        resetSaver();
        ::kill(pid_t(m_board.processId()), SIGKILL);
        QVERIFY(m_board.waitForFinished(5000));
        QVERIFY2(XSession::waitFor([this] { return saverOn(); }, saverSeconds * 1000 + 5000),
                 "the saver stays off after the board ended");
    }
};

QTEST_MAIN(TestScreenAwakeEndToEnd)
#include "tst_screenawake_e2e.moc"
