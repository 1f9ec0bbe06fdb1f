#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class BoardView;

// The alarm's sound while the board cannot vouch for what it shows: at once, then every ten
// seconds while open tickets are on the board; with none, only for the first two minutes of the
// loss, so that a kitchen closed for the night with its server switched off stays quiet. A press
// on the band or the bump bar's key silences it until the next loss. LARMLJUD "N" keeps it quiet.
class AlarmSound : public QObject
{
    Q_OBJECT

public:
    AlarmSound(BoardView &board, bool enabled);

    static constexpr int repeatMs = 10 * 1000;
    static constexpr int withoutTicketsMs = 2 * 60 * 1000;

    // The sound itself: the bell unless a sound system plays it; tests listen here.
    std::function<void()> play;
    // The monotonic clock, in milliseconds; only tests set it.
    std::function<qint64()> clock;

    bool sounding() const { return m_timer.isActive(); }
    // The ten seconds are up: sound again, or stop.
    void repeat();

private:
    void start();
    void stop();

    BoardView &m_board;
    bool m_enabled;
    QTimer m_timer;
    qint64 m_since = 0;
};
