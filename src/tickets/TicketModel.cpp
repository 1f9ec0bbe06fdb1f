#include "TicketModel.h"

#include "TicketAge.h"
#include "TicketStatements.h"
#include "db/Database.h"
#include "db/SqlWork.h"
#include "pos/TavlixError.h"
#include "pos/TimeUtils.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace S = TicketStatements;

// What a build reads on the connection's thread.
struct TicketModel::Batch
{
    std::vector<Ticket> tickets;
    std::vector<Ticket> late; // open, at or below LastId, not known to the board
    QList<int> left; // shown, and no longer open in the table
};

namespace {

// Runs on the connection's thread, as does everything a job calls.
struct Reader
{
    DatabaseThread &thread;
    std::shared_ptr<TDatabase::SentStatements> sent;
    int timeout;

    // The ticket statements use no type name that differs between engines.
    QString noted(const QStringList &lines) const
    {
        const QString sql = lines.join(QStringLiteral("\r\n"));
        sent->note(sql);
        return sql;
    }

    SqlWork::Rows select(const QStringList &lines) const
    {
        return SqlWork::select(thread, noted(lines), timeout);
    }

    int count(const QStringList &lines) const
    {
        return select(lines).integer(0, QStringLiteral("Antal"));
    }

    // Every row of the select, or its last `last` rows, without their pictures: each ticket's
    // size and age, and why its picture cannot be shown when its first bytes tell already.
    void tickets(const QStringList &lines, bool open, std::vector<Ticket> &out,
                 size_t last = std::numeric_limits<size_t>::max()) const
    {
        if (last == 0)
            return;
        const size_t first = out.size();
        SqlWork::selectEach(thread, noted(lines), timeout, [&](const SqlWork::Rows &rows) {
            const TicketRow row = readTicketRow(rows, 0, open);
            Ticket t;
            t.id = row.id;
            t.number = open ? row.number : row.id.toInt();
            // The age itself is taken when the ticket is handed over, by the server's clock.
            t.stored = std::max(0, row.sekunder);
            t.skapad = row.skapad;
            const TicketPicture::Head head = TicketPicture::head(row.head);
            t.size = head.size;
            if (head.problem == TicketPicture::Problem::None) {
                t.awaiting = true;
            } else {
                t.problem = head.problem;
                t.problemText = TicketPicture::reason({{}, head.problem});
            }
            if (out.size() - first == last)
                out.erase(out.begin() + qsizetype(first));
            out.push_back(std::move(t));
        });
    }
};

void requireOpen(DatabaseThread &thread)
{
    if (!thread.database().isOpen())
        throw TavlixError(QStringLiteral("Ingen kontakt med databasen"));
}

QString messageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TavlixError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Okänt fel");
    }
}

} // namespace

TicketModel::TicketModel(TDatabase &database, QObject *parent)
    : QObject(parent)
    , m_database(database)
{
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &TicketModel::tick);
    m_clock.start();
}

int TicketModel::find(Tab tab, int number) const
{
    const std::vector<Ticket> &list = tickets(tab);
    const auto found = std::find_if(list.begin(), list.end(),
                                    [number](const Ticket &t) { return t.number == number; });
    return found == list.end() ? -1 : int(found - list.begin());
}

void TicketModel::enqueue(std::function<void()> build)
{
    m_queue.push_back(std::move(build));
    if (!m_running)
        runNext();
}

void TicketModel::runNext()
{
    if (m_running || m_queue.empty())
        return;
    m_running = true;
    const std::function<void()> build = std::move(m_queue.front());
    m_queue.pop_front();
    build();
}

void TicketModel::submitBuild(Tab tab, Read read, std::function<void(Batch &)> take, Then then)
{
    auto batch = std::make_shared<Batch>();
    m_database.submit(
        [read = std::move(read), batch](DatabaseThread &t) {
            requireOpen(t);
            read(t, *batch);
        },
        this,
        [this, tab, batch, take = std::move(take),
         then = std::move(then)](std::exception_ptr error) {
            if (error) {
                emit buildFailed(messageOf(error));
                return endBuild(then);
            }
            take(*batch);
            readPictures(tab, then);
        });
}

void TicketModel::endBuild(Then then)
{
    m_running = false;
    if (then)
        then();
    runNext();
}

void TicketModel::loadOpen(Then then)
{
    enqueue([this, then = std::move(then)] {
        const QString namn = m_namn;
        auto sent = m_database.sentStatements();
        const int timeout = m_database.driverTimeoutSeconds();
        submitBuild(
            Tab::Main,
            [=](DatabaseThread &t, Batch &b) {
                const Reader r {t, sent, timeout};
                if (r.count(S::countOpen(namn)) > 0)
                    r.tickets(S::selectOpen(namn), true, b.tickets);
            },
            [this](Batch &b) { takeOver(Tab::Main, std::move(b.tickets), true); }, then);
    });
}

void TicketModel::loadNew(Then then)
{
    enqueue([this, then = std::move(then)] {
        const QString namn = m_namn;
        const int lastId = m_lastId;
        // Only numbers, and only of tickets the board does not know: with nothing missing the
        // cycle reads no row at all.
        QSet<int> known;
        QList<int> shown;
        for (const Ticket &t : m_open) {
            known.insert(t.number);
            shown.append(t.number);
        }
        std::sort(shown.begin(), shown.end());
        const bool follow = m_follow;
        auto sent = m_database.sentStatements();
        const int timeout = m_database.driverTimeoutSeconds();
        submitBuild(
            Tab::Main,
            [=](DatabaseThread &t, Batch &b) mutable {
                const Reader r {t, sent, timeout};
                int last = lastId;
                if (r.count(S::countNewOpen(namn, lastId)) > 0) {
                    r.tickets(S::selectNewOpen(namn, lastId), true, b.tickets);
                    for (const Ticket &ticket : b.tickets) {
                        known.insert(ticket.number);
                        last = std::max(last, ticket.number);
                    }
                }
                // A lower number committed after a higher one was read, a ticket reopened
                // elsewhere, and, when the board follows the others, the shown tickets that are
                // no longer open.
                QList<int> sorted(known.begin(), known.end());
                std::sort(sorted.begin(), sorted.end());
                const SqlWork::Rows changed =
                    r.select(S::selectChanged(namn, last, sorted, follow ? shown : QList<int> {}));
                QList<int> missing;
                for (size_t i = 0; i < changed.rows.size(); ++i) {
                    const int number = changed.integer(i, QStringLiteral("ID"));
                    if (changed.integer(i, QStringLiteral("Status")) != 0)
                        b.left.append(number);
                    else if (!known.contains(number))
                        missing.append(number);
                }
                if (!missing.isEmpty())
                    r.tickets(S::selectOpenAmong(namn, missing), true, b.late);
            },
            [this](Batch &b) {
                // Finished on another board, or changed by other means: the card leaves, unless
                // this board's own change of it is on its way.
                for (const int number : b.left) {
                    const int found = find(Tab::Main, number);
                    if (found < 0 || m_actions.contains(number))
                        continue;
                    m_open.erase(m_open.begin() + found);
                    emit removed(Tab::Main, found, number);
                    noteFinished(number);
                }
                std::vector<Ticket> all = std::move(b.tickets);
                for (Ticket &t : b.late)
                    all.push_back(std::move(t));
                takeOver(Tab::Main, std::move(all), false);
            },
            then);
    });
}

void TicketModel::loadDone(Then then)
{
    enqueue([this, then = std::move(then)] {
        const QString namn = m_namn;
        const auto limit = size_t(m_doneLimit);
        // The most recently finished first.
        QList<int> finished(m_finished.crbegin(), m_finished.crend());
        finished.resize(std::min<qsizetype>(finished.size(), qsizetype(limit)));
        auto sent = m_database.sentStatements();
        const int timeout = m_database.driverTimeoutSeconds();
        submitBuild(
            Tab::Ready,
            [=](DatabaseThread &t, Batch &b) {
                // Only primary-key lookups and bounded number ranges: however long the table's
                // history, the tab opens as fast and holds as much.
                const Reader r {t, sent, timeout};
                if (!finished.isEmpty())
                    r.tickets(S::selectDoneAmong(namn, finished), false, b.tickets);
                QSet<int> shown;
                for (const Ticket &ticket : b.tickets)
                    shown.insert(ticket.number);
                // Then the latest done tickets by number; the numbers first, so that only the
                // tickets shown are read.
                size_t wanted = limit - std::min(limit, b.tickets.size());
                const int highest = r.count(S::highestNumber());
                const int floor = std::max(0, highest - maxSearchBack);
                int below = highest;
                // Each step twice as wide as the one before: a few statements reach the floor.
                for (int to = highest, window = doneWindowPerTicket * int(limit);
                     wanted > 0 && to > floor; window *= 2) {
                    const int from = std::max(floor, to - window);
                    const SqlWork::Rows done =
                        r.select(S::selectDoneNumbersBetween(namn, from, to));
                    for (size_t i = done.rows.size(); i-- > 0 && wanted > 0;) {
                        const int number = done.integer(i, QStringLiteral("ID"));
                        below = number - 1;
                        if (!shown.contains(number))
                            --wanted;
                    }
                    to = from;
                }
                if (below == highest)
                    return;
                // Every done ticket above below is wanted or read already.
                std::vector<Ticket> latest;
                r.tickets(S::selectDoneAbove(namn, below), false, latest);
                for (Ticket &ticket : latest) {
                    if (!shown.contains(ticket.number))
                        b.tickets.push_back(std::move(ticket));
                }
                std::sort(b.tickets.begin(), b.tickets.end(),
                          [](const Ticket &x, const Ticket &y) { return x.number < y.number; });
            },
            [this](Batch &b) { takeOver(Tab::Ready, std::move(b.tickets), true); }, then);
    });
}

void TicketModel::takeOver(Tab tab, std::vector<Ticket> batch, bool replace)
{
    std::vector<Ticket> &list = tab == Tab::Main ? m_open : m_done;
    QHash<int, size_t> before;
    for (size_t i = 0; i < list.size(); ++i)
        before.insert(list[i].number, i);
    if (replace) {
        // A ticket that stays on its tab keeps its picture until the new one is whole; after a
        // build that was cut off, a picture read whole is not read again.
        const bool cutOff = m_cutOff[int(tab)];
        for (Ticket &t : batch) {
            const auto old = before.constFind(t.number);
            if (old == before.constEnd() || !t.awaiting)
                continue;
            const Ticket &shown = list[*old];
            t.picture = shown.picture;
            t.decodedFormat = shown.decodedFormat;
            t.problem = shown.problem;
            t.problemText = shown.problemText;
            if (cutOff && !shown.awaiting)
                t.awaiting = false;
        }
    } else {
        // Never a ticket twice: one already shown keeps its card, and its wait for its picture.
        std::erase_if(batch, [&](const Ticket &t) { return before.contains(t.number); });
    }
    QList<int> arrivals;
    for (Ticket &t : batch) {
        const auto old = before.constFind(t.number);
        startAge(t, old == before.constEnd() ? nullptr : &list[*old]);
        if (m_actions.contains(t.number) && m_actions[t.number].tab == tab)
            t.sending = true;
        // New to the board: neither shown before nor brought back by its cook.
        if (tab == Tab::Main && m_builtOpen && !before.contains(t.number)
            && !m_broughtBack.remove(t.number))
            arrivals.append(t.number);
    }
    if (tab == Tab::Main)
        m_builtOpen = true;
    if (replace) {
        list = batch;
        emit replaced(tab, batch);
    } else if (!batch.empty()) {
        list.insert(list.end(), batch.begin(), batch.end());
        emit appended(tab, batch);
    }
    if (tab == Tab::Main)
        moveLastId();
    if (!arrivals.isEmpty())
        emit arrived(arrivals);
}

void TicketModel::startAge(Ticket &t, const Ticket *known) const
{
    if (t.stored != 0 || !t.skapad.isValid()) {
        t.seconds = t.stored;
        return;
    }
    const QDateTime now = m_serverClock.now();
    // A ticket the board has read before keeps its instant: the repeated autumn hour read anew
    // after the change would make it an hour younger.
    t.made = known && known->skapad == t.skapad && known->made.isValid()
        ? known->made
        : TicketAge::instantOf(t.skapad, m_serverClock.zone(), now);
    t.seconds = TicketAge::ageSeconds(t.made, now);
}

void TicketModel::moveLastId()
{
    // Past every ticket read whole, and never past one whose picture has not arrived: that one is
    // read again by the next cycle.
    int blocked = std::numeric_limits<int>::max();
    for (const Ticket &t : m_open) {
        if (t.awaiting && t.number > m_lastId)
            blocked = std::min(blocked, t.number);
    }
    for (const Ticket &t : m_open) {
        if (!t.awaiting && t.number < blocked)
            m_lastId = std::max(m_lastId, t.number);
    }
}

// One piece of a picture, read on the connection's thread; the pieces of one picture gather in
// bytes until a short one ends it, and the whole is decoded there.
struct TicketModel::Piece
{
    Tab tab;
    int number = 0;
    int length = S::pieceBytes; // asked for each time; a shorter piece is the last
    QByteArray bytes;
    bool whole = false;
    TicketPicture::Result picture;
};

void TicketModel::readPictures(Tab tab, Then then)
{
    m_picturesTab = tab;
    m_picturesThen = std::move(then);
    m_pictureQueue.clear();
    for (const Ticket &t : tickets(tab)) {
        if (t.awaiting)
            m_pictureQueue.push_back(t.number);
    }
    // "Pågående" oldest first; "Klara" newest first, where the cook looks.
    std::sort(m_pictureQueue.begin(), m_pictureQueue.end());
    if (tab == Tab::Ready)
        std::reverse(m_pictureQueue.begin(), m_pictureQueue.end());
    m_wanted = int(m_pictureQueue.size());
    m_read = 0;
    m_cutOff[int(tab)] = m_wanted > 0;
    readNextPicture();
}

void TicketModel::readNextPicture()
{
    while (!m_pictureQueue.empty()) {
        const int number = m_pictureQueue.front();
        m_pictureQueue.pop_front();
        const int found = find(m_picturesTab, number);
        // Gone meanwhile, or its picture came another way: nothing to read.
        if (found < 0 || !tickets(m_picturesTab)[size_t(found)].awaiting) {
            ++m_read;
            continue;
        }
        auto piece = std::make_shared<Piece>();
        piece->tab = m_picturesTab;
        piece->number = number;
        piece->length = m_database.isSqlite() ? S::sqlitePieceBytes : S::pieceBytes;
        return readPiece(piece);
    }
    m_cutOff[int(m_picturesTab)] = false;
    m_wanted = m_read = 0;
    endBuild(std::exchange(m_picturesThen, {}));
}

void TicketModel::readPiece(std::shared_ptr<Piece> piece)
{
    const QString sql = m_database.sqlText(
        S::selectPicturePiece(piece->number, piece->bytes.size(), piece->length));
    m_database.noteStatement(sql);
    const int timeout = m_database.driverTimeoutSeconds();
    m_database.submit(
        [piece, sql, timeout](DatabaseThread &t) {
            requireOpen(t);
            const SqlWork::Rows rows = SqlWork::select(t, sql, timeout);
            // No row: the ticket was taken out of the table meanwhile.
            const QByteArray part =
                rows.rows.empty() ? QByteArray() : rows.bytes(0, QStringLiteral("Del"));
            piece->bytes.append(part);
            if (part.size() >= piece->length)
                return;
            piece->whole = true;
            piece->picture = TicketPicture::load(piece->bytes);
            piece->bytes = QByteArray();
        },
        this, [this, piece](std::exception_ptr error) { pieceRead(piece, error); });
}

void TicketModel::pieceRead(const std::shared_ptr<Piece> &piece, std::exception_ptr error)
{
    if (error) {
        // What was read whole stays; the next build takes up the rest.
        m_pictureQueue.clear();
        m_wanted = m_read = 0;
        emit buildFailed(messageOf(error));
        return endBuild(std::exchange(m_picturesThen, {}));
    }
    emit pieceArrived();
    if (!piece->whole)
        return readPiece(piece);
    ++m_read;
    const int found = find(piece->tab, piece->number);
    if (found >= 0) {
        Ticket &t = (piece->tab == Tab::Main ? m_open : m_done)[size_t(found)];
        TicketPicture::Result &picture = piece->picture;
        t.awaiting = false;
        t.problem = picture.problem;
        t.problemText = TicketPicture::reason(picture);
        t.picture = std::move(picture.image);
        t.decodedFormat = picture.decodedFormat;
        if (!t.picture.isNull())
            t.size = t.picture.size();
        if (piece->tab == Tab::Main)
            moveLastId();
        emit pictureArrived(piece->tab, piece->number);
    }
    emit progress(m_read, m_wanted);
    readNextPicture();
}

void TicketModel::markDone(int number)
{
    const int found = find(Tab::Main, number);
    if (found < 0 || m_actions.contains(number))
        return;
    const Ticket &t = m_open[size_t(found)];
    send({Tab::Main, number, t.id, t.seconds});
}

void TicketModel::reopen(int number)
{
    const int found = find(Tab::Ready, number);
    if (found < 0 || m_actions.contains(number))
        return;
    const Ticket &t = m_done[size_t(found)];
    send({Tab::Ready, number, t.id, t.seconds});
}

void TicketModel::recall(int number, const QString &id, int seconds)
{
    if (find(Tab::Ready, number) >= 0)
        return reopen(number);
    if (!m_actions.contains(number))
        send({Tab::Ready, number, id, seconds});
}

void TicketModel::send(const Action &action)
{
    m_actions.insert(action.number, action);
    setSending(action.tab, action.number, true);
    const QString sql =
        m_database.sqlText(action.tab == Tab::Main ? S::markDone(action.seconds, action.id)
                                                   : S::reopen(action.seconds, action.id));
    m_database.noteStatement(sql);
    const int timeout = m_database.driverTimeoutSeconds();
    m_database.submit(
        [sql, timeout](DatabaseThread &t) {
            requireOpen(t);
            SqlWork::execute(t, sql, timeout);
        },
        this, [this, action](std::exception_ptr error) { sent(action, error); });
}

void TicketModel::sent(const Action &action, std::exception_ptr error)
{
    m_actions.remove(action.number);
    if (error) {
        setSending(action.tab, action.number, false);
        emit actionFailed(messageOf(error));
        return;
    }
    // The table holds the change: the ticket leaves its tab.
    std::vector<Ticket> &list = action.tab == Tab::Main ? m_open : m_done;
    const int found = find(action.tab, action.number);
    if (found >= 0) {
        list.erase(list.begin() + found);
        emit removed(action.tab, found, action.number);
    }
    if (action.tab == Tab::Main) {
        noteFinished(action.number);
        emit markedDone(action.number, action.id, action.seconds);
    } else {
        m_finished.removeAll(action.number);
        m_broughtBack.insert(action.number);
        emit reopened(action.number);
        // Built anew, so that the ticket takes its place in number order.
        loadOpen();
    }
}

void TicketModel::noteFinished(int number)
{
    m_finished.removeAll(number);
    m_finished.append(number);
    const qsizetype kept = std::min(m_doneLimit, S::maxKnown);
    if (m_finished.size() > kept)
        m_finished.remove(0, m_finished.size() - kept);
}

void TicketModel::setSending(Tab tab, int number, bool on)
{
    const int found = find(tab, number);
    if (found < 0)
        return;
    Ticket &t = (tab == Tab::Main ? m_open : m_done)[size_t(found)];
    if (t.sending == on)
        return;
    t.sending = on;
    emit sendingChanged(tab, number, on);
}

void TicketModel::tick()
{
    // The age counts ticks, not wall time.
    for (Ticket &t : m_open)
        ++t.seconds;
    emit ticked();
}

void TicketModel::setAge(int number, int seconds)
{
    const int found = find(Tab::Main, number);
    if (found < 0 || m_open[size_t(found)].seconds == seconds)
        return;
    m_open[size_t(found)].seconds = seconds;
    emit ticked();
}
