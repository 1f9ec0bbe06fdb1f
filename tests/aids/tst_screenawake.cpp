// The screen kept awake: held while open tickets are on the board and for the quiet time after the
// last one left, the last input or the start of an alarm; woken by a new ticket and an alarm; the
// desktop's inhibition asked for over D-Bus where there is one. Without X (offscreen) the X11 part
// stays out of it.
#include "BoardFixture.h"
#include "aids/ScreenAwake.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QSize boardSize(1200, 800);

ScreenAwake &awake(TF_Mainform &b)
{
    return *b.findChild<ScreenAwake *>();
}

void markDone(BoardFixture &f, int number)
{
    f.board->model().markDone(number);
    settle(*f.board);
}

// A key no control of the board uses, as from the keyboard.
void input(TF_Mainform &b)
{
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F24, Qt::NoModifier);
    QCoreApplication::sendEvent(&b, &key);
}

} // namespace

// The desktop's side of the freedesktop idle inhibition, on a bus of the test's own.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QSet<uint> inhibited;
    QStringList calls;

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        calls.append(u"Inhibit "_s + application + u": "_s + reason);
        inhibited.insert(++m_last);
        return m_last;
    }
    void UnInhibit(uint cookie)
    {
        calls.append(u"UnInhibit "_s + QString::number(cookie));
        inhibited.remove(cookie);
    }

private:
    uint m_last = 40;
};

class TestScreenAwake : public QObject
{
    Q_OBJECT

private:
    QProcess m_bus;
    QString m_busAddress;

private slots:
    void initTestCase()
    {
        QCOMPARE(ScreenAwake::defaultQuietMs, 10 * 60 * 1000);
        // A session bus of the test's own, before the board first asks for one.
        const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
        if (daemon.isEmpty())
            return;
        m_bus.start(daemon, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
        if (!m_bus.waitForStarted(5000) || !m_bus.waitForReadyRead(5000))
            return;
        m_busAddress = QString::fromLatin1(m_bus.readLine().trimmed());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toLatin1());
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(u"desktop"_s);
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.terminate();
            m_bus.waitForFinished(5000);
        }
    }

    void heldWhileTicketsAreOpen()
    {
        BoardFixture f;
        const int first = f.add();
        const int second = f.add();
        TF_Mainform &b = f.start(boardSize);
        ScreenAwake &aid = awake(b);
        QVERIFY(!aid.usesX11()); // offscreen: no X server to ask
        QVERIFY(aid.holding());
        aid.setQuietTime(800);

        markDone(f, first);
        QVERIFY(aid.holding());
        // The last one leaves: the quiet time begins, and the screen may sleep after it.
        QElapsedTimer sinceLast;
        markDone(f, second);
        sinceLast.start();
        QVERIFY(b.model().tickets(CardLayout::Tab::Main).empty());
        QVERIFY(aid.holding());
        QTRY_VERIFY(!aid.holding());
        QVERIFY2(sinceLast.elapsed() >= 700, "let go before the quiet time was over");
    }

    void emptyBoardLetsTheScreenSleep()
    {
        BoardFixture f;
        TF_Mainform &b = f.start(boardSize);
        QVERIFY(!awake(b).holding());
        f.add();
        cycle(b);
        QVERIFY(awake(b).holding());
    }

    void inputExtendsTheQuietTime()
    {
        BoardFixture f;
        TF_Mainform &b = f.start(boardSize);
        ScreenAwake &aid = awake(b);
        aid.setQuietTime(1000);
        QSignalSpy changes(&aid, &ScreenAwake::holdingChanged);
        input(b);
        QVERIFY(aid.holding());
        // Input every tenth of the quiet time keeps it held past several quiet times.
        QElapsedTimer spell;
        spell.start();
        while (spell.elapsed() < 3000) {
            QTest::qWait(100);
            input(b);
            QVERIFY(aid.holding());
        }
        // A touch counts as well as a key.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QElapsedTimer sinceInput;
        QCoreApplication::sendEvent(&b, &press);
        sinceInput.start();
        QTRY_VERIFY(!aid.holding());
        QVERIFY2(sinceInput.elapsed() >= 900, "let go before the quiet time after the input");
        QCOMPARE(changes.count(), 2); // held once, let go once
    }

    void alarmStartWakesAndExtends()
    {
        BoardFixture f;
        TF_Mainform &b = f.start(boardSize);
        ScreenAwake &aid = awake(b);
        aid.setQuietTime(800);
        QSignalSpy woke(&aid, &ScreenAwake::woke);
        QVERIFY(!aid.holding());
        emit b.alarmChanged(true);
        QVERIFY(aid.holding());
        QCOMPARE(woke.count(), 1);
        // Its end neither wakes nor lets go early.
        emit b.alarmChanged(false);
        QCOMPARE(woke.count(), 1);
        QVERIFY(aid.holding());
        QTRY_VERIFY(!aid.holding());
    }

    void newTicketWakes()
    {
        BoardFixture f;
        f.add();
        TF_Mainform &b = f.start(boardSize);
        ScreenAwake &aid = awake(b);
        QSignalSpy woke(&aid, &ScreenAwake::woke);
        cycle(b);
        QCOMPARE(woke.count(), 0); // nothing new
        f.add();
        cycle(b);
        QCOMPARE(woke.count(), 1);

        // After a quiet time without tickets, the next ticket wakes the screen and holds it.
        aid.setQuietTime(300);
        for (const Ticket &t : std::vector<Ticket>(b.model().tickets(CardLayout::Tab::Main)))
            markDone(f, t.number);
        QTRY_VERIFY(!aid.holding());
        f.add();
        cycle(b);
        QCOMPARE(woke.count(), 2);
        QVERIFY(aid.holding());
    }

    // The desktop is asked while the screen is held, and given its cookie back after.
    void desktopInhibition()
    {
        if (m_busAddress.isEmpty())
            QSKIP("no dbus-daemon (scripts/setup.sh installs it)");
        QDBusConnection desktop = QDBusConnection::connectToBus(m_busAddress, u"desktop"_s);
        QVERIFY(desktop.isConnected());
        FakeScreenSaver saver;
        QVERIFY(desktop.registerObject(u"/org/freedesktop/ScreenSaver"_s, &saver,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(desktop.registerService(u"org.freedesktop.ScreenSaver"_s));

        BoardFixture f;
        f.add();
        TF_Mainform &b = f.start(boardSize);
        ScreenAwake &aid = awake(b);
        QVERIFY(aid.holding());
        QTRY_COMPARE(saver.inhibited, QSet<uint> {41});
        QCOMPARE(aid.inhibitCookie(), std::optional<uint>(41));
        QVERIFY(saver.calls.first().startsWith(u"Inhibit tst_screenawake: "_s));

        aid.setQuietTime(300);
        markDone(f, b.model().tickets(CardLayout::Tab::Main).front().number);
        QTRY_VERIFY(!aid.holding());
        QTRY_VERIFY(saver.inhibited.isEmpty());
        QCOMPARE(saver.calls, (QStringList {saver.calls.first(), u"UnInhibit 41"_s}));

        // Without the service the board holds the screen as before, and nothing complains.
        QVERIFY(desktop.unregisterService(u"org.freedesktop.ScreenSaver"_s));
        QSignalSpy answered(&aid, &ScreenAwake::inhibitionChanged);
        input(b);
        QVERIFY(aid.holding());
        QTRY_COMPARE(answered.count(), 1);
        QCOMPARE(aid.inhibitCookie(), std::nullopt);
        QTRY_VERIFY(!aid.holding());
        QCOMPARE(saver.calls.size(), 2);
        desktop.unregisterObject(u"/org/freedesktop/ScreenSaver"_s);
    }
};

QTEST_MAIN(TestScreenAwake)
#include "tst_screenawake.moc"
