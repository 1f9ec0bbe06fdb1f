#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class BoardView;
class QDBusPendingCallWatcher;

// Keeps the kitchen screen from blanking or powering down for want of input while it matters:
// while open tickets are on the board, and for a quiet time (10 minutes) after the last one left,
// after the last input and after the start of an alarm. A new ticket and the start of an alarm
// also wake a screen that is already blank or off. Outside that time the screen sleeps as the
// session has set it up, so a kitchen can still let it sleep at night.
//
// On X11 it suspends the server's screen saver (MIT-SCREEN-SAVER) on the board's own connection:
// the server lifts the suspension itself when that connection ends, even when the board crashes,
// so the board never changes the server's settings. Where a desktop offers the freedesktop idle
// inhibition on the session bus, it asks for that too; it is the only way under Wayland.
class ScreenAwake : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultQuietMs = 10 * 60 * 1000;

    explicit ScreenAwake(BoardView &board);
    ~ScreenAwake() override;

    // Tests shorten the quiet time; a quiet time under way keeps running with its old length.
    void setQuietTime(int ms) { m_quietMs = ms; }
    int quietTime() const { return m_quietMs; }

    // The screen is held awake now.
    bool holding() const { return m_holding; }
    // The X11 part is at work: the platform is xcb and the server has MIT-SCREEN-SAVER.
    bool usesX11() const { return m_display != nullptr; }
    // The desktop's inhibition is granted; its cookie.
    std::optional<uint> inhibitCookie() const { return m_cookie; }

signals:
    void holdingChanged(bool holding);
    // The screen was told to wake: a new ticket or the start of an alarm.
    void woke();
    // The desktop answered a request for inhibition (granted or not), or took one back.
    void inhibitionChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ticketsChanged();
    void alarmChanged(bool on);
    void startQuietTime();
    void update();
    void setHolding(bool on);
    void wake();

    void openX11();
    void suspendX11(bool on);
    void wakeX11();

    void inhibit();
    void sendInhibit(const QString &path);
    void uninhibit();
    void inhibitAnswered(QDBusPendingCallWatcher *watcher, const QString &path);

    BoardView &m_board;
    int m_quietMs = defaultQuietMs;
    QTimer m_quiet; // runs through the quiet time
    bool m_open = false; // open tickets are on the board
    bool m_holding = false;

    struct _XDisplay *m_display = nullptr;
    bool m_dpms = false; // the server has DPMS

    bool m_inhibitPending = false;
    std::optional<uint> m_cookie;
    QString m_cookiePath; // where the cookie was granted, and is given back
};
