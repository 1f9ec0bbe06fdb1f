#pragma once

#include "CardLayout.h"
#include "ServerClock.h"
#include "pictures/TicketPicture.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

class DatabaseThread;
class TDatabase;

// One ticket as the board holds it.
struct Ticket
{
    int number = 0; // the ID as integer, the ticket's identity on the board
    QString id; // the ID as read, written back unchanged
    int seconds = 0; // its age, never below 0
    int stored = 0; // Sekunder: the age it was finished or sent back with, which wins
    QDateTime skapad; // Skapad as written: a wall-clock time of the restaurant's zone
    QDateTime made; // the instant Skapad stands for, once the board has read the ticket
    QImage picture; // compact; null when the picture cannot be shown
    QImage::Format decodedFormat = QImage::Format_Invalid;
    TicketPicture::Problem problem = TicketPicture::Problem::None;
    QString problemText; // why the picture cannot be shown, for the cook
    QSize size; // the picture's size, as its first bytes state it
    // Its picture is on its way: the card shows its old picture, or a placeholder, until then.
    bool awaiting = false;
    bool sending = false; // its change of status is on its way to the table
};

// The open and the done tickets of the board, without any window: what the table holds for them,
// LastId, the one clock that ages the open tickets, and the cook's changes of status. Reading and
// decoding run on the connection's thread; each result arrives as a queued event.
//
// A build reads every ticket of its tab but the pictures in one statement and hands the tab over
// whole at once, so that the kitchen sees at once how many tickets wait and for how long; then it
// reads the pictures, one piece of at most TicketStatements::pieceBytes per statement ("Pågående"
// oldest first, "Klara" newest first), and hands each over when it is whole. A ticket that stays
// on its tab keeps its old picture until the new one is whole. A build cut off by a lost link is
// taken up again by the next: pictures it read whole are not read again. LastId moves only past
// tickets whose pictures were read whole. Builds run one at a time, in the order asked for. A
// change of status leaves its ticket in place, marked as sending, until the table holds it; any
// number of them may be under way at once.
class TicketModel : public QObject
{
    Q_OBJECT

public:
    using Tab = CardLayout::Tab;

    TicketModel(TDatabase &database, QObject *parent = nullptr);

    void setDevice(const QString &namn) { m_namn = namn; }
    QString device() const { return m_namn; }
    // Follow the other boards: each cycle also takes away the shown tickets that are no longer
    // open in the table.
    void setFollow(bool follow) { m_follow = follow; }
    // The most done tickets the tab "Klara" reads: first those finished during this run, here or
    // (following the other boards) elsewhere, the most recently finished first; then the latest
    // done tickets by number, searched for in steps of doneWindowPerTicket × limit numbers, at
    // most maxSearchBack behind the newest, so that a board of one device among many still finds
    // its own.
    static constexpr int doneWindowPerTicket = 10;
    static constexpr int maxSearchBack = 50000;
    void setDoneLimit(int limit) { m_doneLimit = std::max(1, limit); }
    int doneLimit() const { return m_doneLimit; }

    const std::vector<Ticket> &tickets(Tab tab) const { return tab == Tab::Main ? m_open : m_done; }
    // The position of the ticket on its tab, -1 when it is not there.
    int find(Tab tab, int number) const;
    int lastId() const { return m_lastId; }
    // A build is under way or waiting.
    bool busy() const { return m_running || !m_queue.empty(); }
    // The pictures of the build under way: how many it reads, and how many of them are whole.
    int picturesWanted() const { return m_wanted; }
    int picturesRead() const { return m_read; }
    bool sending() const { return !m_actions.isEmpty(); }
    bool isSending(int number) const { return m_actions.contains(number); }
    // The ticket finished last during this run, here or elsewhere; 0 before the first.
    int lastFinished() const { return m_finished.isEmpty() ? 0 : m_finished.last(); }

    // The builds; then runs once every picture of the build is whole, or the build has failed.
    using Then = std::function<void()>;
    void loadOpen(Then then = {}); // every open ticket, replacing those shown
    // Those above LastId, open ones near it that the board does not know, and (following the
    // other boards) the shown ones that are no longer open.
    void loadNew(Then then = {});
    void loadDone(Then then = {}); // the latest done tickets, replacing those shown

    // The cook's changes of status. The ticket is marked as sending until the table holds the
    // change; then it leaves its tab. Reopening builds the open tickets anew.
    void markDone(int number);
    void reopen(int number);
    // Reopens a ticket this board marked done, whether or not it is on the tab "Klara".
    void recall(int number, const QString &id, int seconds);

    // One second of the clock: every open ticket ages by one.
    void tick();
    // A ticket's age set by hand, as when the clock is put right.
    void setAge(int number, int seconds);
    QTimer &clock() { return m_clock; }
    // The clock that ages are taken by: the server's.
    ServerClock &serverClock() { return m_serverClock; }
    const ServerClock &serverClock() const { return m_serverClock; }

signals:
    // The tab's tickets were replaced, or batch was appended: every ticket read, in order, those
    // whose picture cannot be shown included.
    void replaced(CardLayout::Tab tab, const std::vector<Ticket> &batch);
    void appended(CardLayout::Tab tab, const std::vector<Ticket> &batch);
    // The picture of the ticket is whole (or found damaged): the ticket's picture fields changed.
    void pictureArrived(CardLayout::Tab tab, int number);
    // Another picture of the build under way is whole.
    void progress(int read, int wanted);
    // Another piece of a picture arrived: the build keeps receiving.
    void pieceArrived();
    // The ticket at position left its tab.
    void removed(CardLayout::Tab tab, int position, int number);
    void sendingChanged(CardLayout::Tab tab, int number, bool sending);
    // Open tickets new to the board, after its first build: not those its cook brought back.
    void arrived(const QList<int> &numbers);
    void ticked();
    // A ticket this board marked done, for the recall key.
    void markedDone(int number, const QString &id, int seconds);
    // The table holds a ticket sent back to the open ones by this board.
    void reopened(int number);
    // A build failed: the tickets shown stay as they were.
    void buildFailed(const QString &message);
    // A change of status failed: the ticket stays where it was, and the cook can press again.
    void actionFailed(const QString &message);

private:
    struct Batch;
    struct Action
    {
        Tab tab;
        int number;
        QString id;
        int seconds;
    };
    struct Piece;
    void enqueue(std::function<void()> build);
    void runNext();
    using Read = std::function<void(DatabaseThread &, Batch &)>;
    void submitBuild(Tab tab, Read read, std::function<void(Batch &)> take, Then then);
    void takeOver(Tab tab, std::vector<Ticket> batch, bool replace);
    void readPictures(Tab tab, Then then);
    void readNextPicture();
    void readPiece(std::shared_ptr<Piece> piece);
    void pieceRead(const std::shared_ptr<Piece> &piece, std::exception_ptr error);
    void endBuild(Then then);
    void moveLastId();
    void startAge(Ticket &t, const Ticket *known) const;
    void send(const Action &action);
    void sent(const Action &action, std::exception_ptr error);
    void setSending(Tab tab, int number, bool on);

    TDatabase &m_database;
    QString m_namn = QStringLiteral("Alla");
    bool m_follow = true;
    int m_doneLimit = 100;
    std::vector<Ticket> m_open;
    std::vector<Ticket> m_done;
    QSet<int> m_broughtBack; // reopened here, until they are read again
    bool m_builtOpen = false; // the open tickets have been read once
    int m_lastId = 0;
    QList<int> m_finished; // during this run, the most recent last
    void noteFinished(int number);
    bool m_running = false;
    std::deque<std::function<void()>> m_queue;
    // The pictures of the build under way, in the order they are read.
    Tab m_picturesTab = Tab::Main;
    std::deque<int> m_pictureQueue;
    Then m_picturesThen;
    int m_wanted = 0;
    int m_read = 0;
    // A tab whose last build was cut off before its pictures were whole: its next build keeps
    // the pictures that one read.
    bool m_cutOff[2] = {false, false};
    QHash<int, Action> m_actions; // under way, by ticket number
    QTimer m_clock;
    ServerClock m_serverClock;
};
