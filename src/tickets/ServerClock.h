#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <functional>

// The kitchen's clock: the database server's, the one clock that every till, board and the ticket
// table share. Its time (UTC) is read at each connect and every ten minutes after, and anchored to
// the board's monotonic clock, so that a step of the PC's own clock (a time service putting a flat
// battery right) changes no age. Until the server's time has been read, or when it cannot be, the
// board's own clock counts.
class ServerClock
{
public:
    ServerClock();

    // The server's time as read just now.
    void anchor(const QDateTime &serverUtc);
    bool anchored() const { return m_anchored; }
    // The current time on the server's clock, as an instant.
    QDateTime now() const;
    // The board's monotonic clock, in milliseconds.
    qint64 monotonicMs() const { return m_monotonic(); }
    // How far the board's own clock is ahead of the server's, in seconds, at the last anchor.
    qint64 ownAheadSeconds() const { return m_ownAheadMs / 1000; }

    // The restaurant's time zone, in which Skapad is written: the board's own.
    QTimeZone zone() const { return m_zone; }
    void setZone(const QTimeZone &zone) { m_zone = zone; }

    // The board's own clocks; only tests set them.
    using Monotonic = std::function<qint64()>; // milliseconds
    using Wall = std::function<QDateTime()>; // UTC
    void setOwnClocks(Monotonic monotonic, Wall wall);

private:
    Monotonic m_monotonic;
    Wall m_wall;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    bool m_anchored = false;
    QDateTime m_serverAtAnchor;
    qint64 m_monotonicAtAnchor = 0;
    qint64 m_ownAheadMs = 0;
};
