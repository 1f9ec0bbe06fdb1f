/*
 * Rings the alarm when the board raises it, then again on each timer tick until the board lowers
 * or silences it or the tickets have run out.
 */
#include "AlarmSound.h"

#include "board/BoardView.h"
#include "tickets/TicketModel.h"

#include <QApplication>
#include <QDeadlineTimer>

AlarmSound::AlarmSound(BoardView &board, bool enabled)
    : QObject(&board)
    , play([] { QApplication::beep(); })
    , clock([] { return QDeadlineTimer::current().deadline(); })
    , m_board(board)
    , m_enabled(enabled)
{
    m_timer.setInterval(repeatMs);
    connect(&m_timer, &QTimer::timeout, this, &AlarmSound::repeat);
    connect(&board, &BoardView::alarmChanged, this, [this](bool on) { on ? start() : stop(); });
    connect(&board, &BoardView::alarmSilenced, this, &AlarmSound::stop);
}

void AlarmSound::start()
{
    if (!m_enabled)
        return;
    m_since = clock();
    m_timer.start();
    play();
}

void AlarmSound::stop()
{
    m_timer.stop();
}

void AlarmSound::repeat()
{
    const bool openTickets = !m_board.model().tickets(CardLayout::Tab::Main).empty();
    // The two minutes count from start, not from the last ticket: when tickets outlast them, the
    // first tick that finds none left stops without a sound.
    if (!openTickets && clock() - m_since >= withoutTicketsMs)
        return stop();
    play();
}
