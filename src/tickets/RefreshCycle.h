#pragma once

#include "DatabaseLink.h"
#include "TicketModel.h"

#include <QObject>
#include <QTimer>

#include <functional>

// The board's refresh cycle, without any window: it owns the refresh timer, the link to the
// database and the ticket model. Every UPDATE seconds it checks the connection and brings
// "Pågående" up to date (the new tickets, or with REPAINT all of them anew); the next cycle begins
// a full interval after this one has ended. It alone says what the status line shows:
// "Databas kontakt OK" only once the tab shows every ticket the last cycle read, with its picture;
// the connect sequence's texts while it reconnects; the pictures on their way when they take
// longer than a second; and a build that keeps failing. The log gets one line when builds start
// failing and one when they read again.
class RefreshCycle : public QObject
{
    Q_OBJECT

public:
    explicit RefreshCycle(QObject *parent = nullptr);

    enum class State {
        Stopped, // before the first connect, or once the board ends
        Waiting, // for the next tick of the refresh timer
        Running, // a cycle: its health check, a reconnect, or its build
    };
    State state() const { return m_state; }

    DatabaseLink &link() { return m_link; }
    const DatabaseLink &link() const { return m_link; }
    TicketModel &model() { return m_model; }
    const TicketModel &model() const { return m_model; }
    QTimer &updateTimer() { return ti_UpdateBongs; }

    // UPDATE, in milliseconds between the end of one cycle and the start of the next.
    void setInterval(int milliseconds) { ti_UpdateBongs.setInterval(milliseconds); }
    // REPAINT: every cycle builds the tab anew.
    void setRepaint(bool repaint) { m_repaint = repaint; }
    bool repaint() const { return m_repaint; }

    QString status() const { return m_status; }

    // Whether the board can vouch for what it shows: its last completed cycle ended less than
    // max(LARMSEK, 2 × UPDATE) seconds ago, or a build is still receiving pictures. LARMSEK 0
    // keeps it current whatever happens.
    void setAlarmAfter(int seconds) { m_alarmAfterS = seconds; }
    bool current() const { return m_current; }
    // Since when the board is not current: the end of its last completed cycle, or its start, on
    // the server's clock; and whether the cause is a lost connection.
    QDateTime lastCurrentAt() const { return m_lastCurrentAt; }
    bool contact() const;
    // Looks again whether the board is current; a timer does it every second.
    void checkCurrent();
    // Nothing waits for the database: no cycle, build, change of status or connect sequence.
    bool idle() const;

    // One cycle; a tick while one runs does nothing.
    void ti_UpdateBongsTimer();
    using Then = std::function<void()>;
    void LoadBongs(Then then = {});
    // The tickets above LastId, and open tickets at or below it that are not on the tab: a lower
    // number committed after a higher one was read, or a ticket reopened elsewhere.
    void LoadNewBongs(Then then = {});
    void ReloadBongs(Then then = {});
    void LoadReadyBongs(Then then = {});

    // How long pictures may be on their way before the status line says so.
    static constexpr int progressDelayMs = 1000;
    // How often the server's time is read again.
    static constexpr int serverTimeIntervalMs = 10 * 60 * 1000;
    void readServerTime();
    static QString readingText(int read, int wanted);
    static QString failingText(int failures);

signals:
    void statusChanged(const QString &text);
    void currentChanged(bool current);

private:
    void setStatus(const QString &text);
    void build(Then then, const std::function<void(TicketModel::Then)> &start);
    void buildEnded();
    void buildFailed(const QString &message);
    void showProgress();
    void endCycle(bool restart);

    QTimer ti_UpdateBongs;
    DatabaseLink m_link;
    TicketModel m_model;
    QTimer m_progressDelay;
    QTimer m_serverTime;
    QTimer m_currentCheck;
    int m_alarmAfterS = 30;
    bool m_current = true;
    qint64 m_lastCurrentMs = 0; // monotonic: the last completed cycle, or a piece received
    QDateTime m_lastCurrentAt;
    void noteCurrent(bool completed);
    bool m_ownClockLogged = false; // that the board's own clock counts, once a run
    bool m_offsetLogged = false; // that the clocks differ, once a run
    State m_state = State::Stopped;
    bool m_repaint = false;
    QString m_status;
    bool m_buildFailed = false; // a build since the last one that read whole failed
    bool m_cycleFailed = false; // a build of the current cycle failed
    int m_failures = 0; // cycles failed in a row
    QString m_failure; // the first failure of the row, as logged
};
