#include "RefreshCycle.h"

#include "ErrorLog.h"
#include "TicketStatements.h"
#include "db/SqlWork.h"
#include "pos/TavlixError.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

void logLine(const QString &text)
{
    try {
        LogError(text);
    } catch (const TavlixError &) {
        // A log that cannot be written must not stop the board.
    }
}

} // namespace

RefreshCycle::RefreshCycle(QObject *parent)
    : QObject(parent)
    , m_link(this)
    , m_model(m_link.database())
{
    ti_UpdateBongs.setInterval(10000);
    ti_UpdateBongs.setSingleShot(true);
    connect(&ti_UpdateBongs, &QTimer::timeout, this, &RefreshCycle::ti_UpdateBongsTimer);
    m_progressDelay.setSingleShot(true);
    m_progressDelay.setInterval(progressDelayMs);
    connect(&m_progressDelay, &QTimer::timeout, this, &RefreshCycle::showProgress);

    m_link.hooks.setStatus = [this](const QString &text) {
        setStatus(text);
    };
    // The builds that follow a connect. At start the refresh timer starts once the tab stands;
    // later the end of the cycle that reconnected starts it.
    const auto thenWait = [this](Then then) {
        return [this, then] {
            if (m_state == State::Stopped && !m_link.isEnding()) {
                m_state = State::Waiting;
                ti_UpdateBongs.start();
            }
            if (then)
                then();
        };
    };
    m_link.hooks.loadBongs = [this, thenWait](Then then) {
        LoadBongs(thenWait(std::move(then)));
    };
    m_link.hooks.reloadBongs = [this, thenWait](Then then) {
        ReloadBongs(thenWait(std::move(then)));
    };
    connect(&m_link, &DatabaseLink::sequenceStarted, &ti_UpdateBongs, &QTimer::stop);
    // The server's time at each connect, before the build that follows it takes any age.
    m_serverTime.setInterval(serverTimeIntervalMs);
    connect(&m_serverTime, &QTimer::timeout, this, &RefreshCycle::readServerTime);
    connect(&m_link, &DatabaseLink::sequenceEnded, this, [this](bool connected) {
        if (connected) {
            readServerTime();
            m_serverTime.start();
        }
        if (!connected && m_link.isEnding()) {
            ti_UpdateBongs.stop();
            m_state = State::Stopped;
        }
    });
    connect(&m_model, &TicketModel::buildFailed, this, &RefreshCycle::buildFailed);
    // A build that keeps receiving pictures is current, however long the whole takes.
    connect(&m_model, &TicketModel::pieceArrived, this, [this] { noteCurrent(false); });
    noteCurrent(true); // the board's start counts as its last update until the first cycle
    m_currentCheck.setInterval(1000);
    connect(&m_currentCheck, &QTimer::timeout, this, &RefreshCycle::checkCurrent);
    m_currentCheck.start();
    connect(&m_model, &TicketModel::progress, this, [this] {
        if (!m_progressDelay.isActive())
            showProgress();
    });
}

void RefreshCycle::readServerTime()
{
    TDatabase &db = m_link.database();
    const QString sql = db.sqlText(TicketStatements::serverTime(db.dbmsName()));
    db.noteStatement(sql);
    auto read = std::make_shared<QDateTime>();
    db.submit(
        [sql, read, timeout = db.driverTimeoutSeconds()](DatabaseThread &t) {
            *read = SqlWork::select(t, sql, timeout).wallClock(0, QStringLiteral("Nu"));
        },
        this,
        [this, read](std::exception_ptr error) {
            ServerClock &clock = m_model.serverClock();
            if (error || !read->isValid()) {
                if (!clock.anchored() && !std::exchange(m_ownClockLogged, true))
                    logLine(QStringLiteral("Databasserverns tid kunde inte läsas: tavlans egen "
                                           "klocka räknar bongarnas ålder"));
                return;
            }
            clock.anchor(*read);
            const qint64 ahead = clock.ownAheadSeconds();
            if (std::abs(ahead) > 60 && !std::exchange(m_offsetLogged, true))
                logLine(QStringLiteral("Tavlans klocka går %1 sekunder %2 databasserverns; "
                                       "bongarnas ålder räknas efter serverns")
                            .arg(std::abs(ahead))
                            .arg(ahead > 0 ? QStringLiteral("före") : QStringLiteral("efter")));
        });
}

QString RefreshCycle::readingText(int read, int wanted)
{
    return QStringLiteral("Hämtar bongar %1 av %2").arg(std::min(read + 1, wanted)).arg(wanted);
}

QString RefreshCycle::failingText(int failures)
{
    return failures < 2 ? QStringLiteral("Fel vid läsning av bongar")
                        : QStringLiteral("Bongarna kan inte läsas (%1 försök i rad)").arg(failures);
}

void RefreshCycle::setStatus(const QString &text)
{
    if (m_status == text)
        return;
    m_status = text;
    emit statusChanged(text);
}

bool RefreshCycle::idle() const
{
    return m_state != State::Running && !m_model.busy() && !m_model.sending()
        && !m_link.connecting() && !m_link.database().busy();
}

void RefreshCycle::ti_UpdateBongsTimer()
{
    if (m_state == State::Running || m_link.isEnding())
        return;
    ti_UpdateBongs.stop();
    m_state = State::Running;
    m_cycleFailed = false;
    m_link.CheckConnection([this](bool goOn) {
        if (!goOn)
            return endCycle(false);
        const Then then = [this] {
            endCycle(true);
        };
        if (m_repaint)
            ReloadBongs(then);
        else if (m_model.lastId() == 0)
            LoadBongs(then);
        else
            LoadNewBongs(then);
    });
}

void RefreshCycle::endCycle(bool restart)
{
    m_state = State::Waiting;
    // The next cycle begins a full interval after this one; a connect sequence that failed on
    // its own leaves the board without database work.
    if (restart && !m_link.isEnding() && !m_link.connecting())
        ti_UpdateBongs.start();
    else if (m_link.isEnding())
        m_state = State::Stopped;
}

void RefreshCycle::build(Then then, const std::function<void(TicketModel::Then)> &start)
{
    start([this, then] {
        buildEnded();
        if (then)
            then();
    });
    // Pictures on their way for longer than a second are said on the status line.
    if (m_model.picturesWanted() > 0 || m_model.busy())
        m_progressDelay.start();
}

void RefreshCycle::buildEnded()
{
    m_progressDelay.stop();
    if (std::exchange(m_buildFailed, false))
        return;
    // The tab shows what the table held: every ticket read, with its picture.
    if (m_failures > 0)
        logLine(QStringLiteral("Bongarna läses igen efter %1 misslyckade försök").arg(m_failures));
    m_failure.clear();
    m_failures = 0;
    m_cycleFailed = false;
    setStatus(QStringLiteral("Databas kontakt OK"));
    noteCurrent(true);
}

void RefreshCycle::buildFailed(const QString &message)
{
    // The cards stay as they are and the next cycle tries again; nobody has to press anything.
    m_progressDelay.stop();
    m_buildFailed = true;
    // A cycle counts once, however many of its builds fail.
    if (!std::exchange(m_cycleFailed, true))
        ++m_failures;
    if (m_failures == 1 && m_failure.isEmpty()) {
        m_failure = message;
        logLine(message);
    }
    // A call given up on closes the connection; an error of the server leaves it open.
    setStatus(m_link.database().isOpen() ? failingText(m_failures)
                                         : QStringLiteral("Ej kontakt med databasen"));
}

void RefreshCycle::noteCurrent(bool completed)
{
    m_lastCurrentMs = m_model.serverClock().monotonicMs();
    if (completed)
        m_lastCurrentAt = m_model.serverClock().now();
    checkCurrent();
}

bool RefreshCycle::contact() const
{
    return m_link.state() == DatabaseLink::State::Connected && m_link.database().isOpen();
}

void RefreshCycle::checkCurrent()
{
    const qint64 delayMs =
        std::max<qint64>(m_alarmAfterS, 2 * qint64(ti_UpdateBongs.interval()) / 1000) * 1000;
    const bool current = m_alarmAfterS <= 0 || m_link.isEnding()
        || m_model.serverClock().monotonicMs() - m_lastCurrentMs < delayMs;
    if (current == m_current)
        return;
    m_current = current;
    const QString since = m_lastCurrentAt.toTimeZone(m_model.serverClock().zone())
                              .toString(QStringLiteral("HH:mm"));
    logLine(current ? QStringLiteral("Larmet är över: tavlan visar åter vad databasen har")
                    : QStringLiteral("Larm: tavlan har inte uppdaterats sedan %1").arg(since));
    emit currentChanged(current);
}

void RefreshCycle::showProgress()
{
    if (m_model.picturesWanted() > m_model.picturesRead())
        setStatus(readingText(m_model.picturesRead(), m_model.picturesWanted()));
}

void RefreshCycle::LoadBongs(Then then)
{
    build(std::move(then), [this](TicketModel::Then done) { m_model.loadOpen(std::move(done)); });
}

void RefreshCycle::ReloadBongs(Then then)
{
    build(std::move(then), [this](TicketModel::Then done) { m_model.loadOpen(std::move(done)); });
}

void RefreshCycle::LoadNewBongs(Then then)
{
    build(std::move(then), [this](TicketModel::Then done) { m_model.loadNew(std::move(done)); });
}

void RefreshCycle::LoadReadyBongs(Then then)
{
    build(std::move(then), [this](TicketModel::Then done) { m_model.loadDone(std::move(done)); });
}
