/*
 * Keeps the server's time as an anchor plus the monotonic milliseconds elapsed since it, so after
 * anchor() now() moves only with the monotonic clock. Before any anchor, now() returns the wall
 * clock.
 */
#include "ServerClock.h"

#include <QDeadlineTimer>

ServerClock::ServerClock()
{
    setOwnClocks({}, {});
}

void ServerClock::setOwnClocks(Monotonic monotonic, Wall wall)
{
    m_monotonic = monotonic ? std::move(monotonic)
                            : Monotonic([] { return QDeadlineTimer::current().deadline(); });
    m_wall = wall ? std::move(wall) : Wall([] { return QDateTime::currentDateTimeUtc(); });
}

void ServerClock::anchor(const QDateTime &serverUtc)
{
    m_serverAtAnchor = serverUtc.toUTC();
    m_monotonicAtAnchor = m_monotonic();
    // Positive when the board's wall clock is ahead of the server's.
    m_ownAheadMs = m_serverAtAnchor.msecsTo(m_wall());
    m_anchored = true;
}

QDateTime ServerClock::now() const
{
    if (!m_anchored)
        return m_wall();
    return m_serverAtAnchor.addMSecs(m_monotonic() - m_monotonicAtAnchor);
}
