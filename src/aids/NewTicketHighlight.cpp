/*
 * Gives each newly arrived ticket on the main tab a pulsing frame for a set time and chimes on
 * each arrival. arrived stores each ticket's deadline, reattach frames those whose cards are shown
 * and starts a 100 ms timer, and pulse fades the frames, drops expired tickets and stops the timer
 * once none remain.
 */
#include "NewTicketHighlight.h"

#include "KitchenSound.h"
#include "board/BoardView.h"
#include "board/CardFrame.h"
#include "tickets/TicketModel.h"

#include <QApplication>

#include <cmath>
#include <numbers>

namespace {

const QColor newColor(0xFF, 0x8C, 0x00);
constexpr int newThickness = 5; // wider than the selection's frame, so both show
constexpr int pulseMs = 1000;

} // namespace

NewTicketHighlight::NewTicketHighlight(BoardView &board, bool flash, bool sound,
                                       KitchenSound *player)
    : QObject(&board)
    , sound([player = QPointer<KitchenSound>(player)] {
        if (player)
            player->playChime();
        else
            QApplication::beep();
    })
    , m_board(board)
    , m_flash(flash)
    , m_sound(sound)
{
    m_clock.start();
    m_pulse.setInterval(100);
    connect(&m_pulse, &QTimer::timeout, this, &NewTicketHighlight::pulse);
    connect(&board.model(), &TicketModel::arrived, this, &NewTicketHighlight::arrived);
    // A rebuild makes the cards anew; their frames follow.
    connect(&board, &BoardView::cardsChanged, this, &NewTicketHighlight::reattach);
}

CardFrame *NewTicketHighlight::frameOf(int number) const
{
    const auto lit = m_lit.constFind(number);
    return lit == m_lit.cend() ? nullptr : lit->frame.data();
}

void NewTicketHighlight::arrived(const QList<int> &numbers)
{
    if (m_flash) {
        // Deadlines come from the monotonic m_clock; a ticket that arrives again gets a new one.
        for (const int number : numbers)
            m_lit.insert(number, {m_clock.elapsed() + m_durationMs, {}});
    }
    // The chime plays on every arrival, even when flashing is off.
    if (m_sound && sound)
        sound();
    reattach();
}

void NewTicketHighlight::reattach()
{
    if (m_lit.isEmpty())
        return;
    for (auto it = m_lit.begin(); it != m_lit.end(); ++it) {
        // A lit ticket without a shown card keeps its deadline and gets its frame at a later
        // rebuild if it is still in time.
        if (!m_board.cardRect(BoardView::Tab::Main, it.key()).isValid())
            continue;
        if (!it->frame)
            it->frame = new CardFrame(newColor, newThickness, 0);
        m_board.attachFrame(it->frame, BoardView::Tab::Main, it.key());
    }
    pulse();
    m_pulse.start();
}

void NewTicketHighlight::pulse()
{
    const qint64 now = m_clock.elapsed();
    for (auto it = m_lit.begin(); it != m_lit.end();) {
        if (now >= it->until) {
            delete it->frame;
            it = m_lit.erase(it);
            continue;
        }
        if (it->frame) {
            // From full colour down to a faint frame and back, once a second.
            const double phase = double(now % pulseMs) / pulseMs;
            const double wave = 0.5 + 0.5 * std::cos(2 * std::numbers::pi * phase);
            it->frame->setStrength(int(60 + 195 * wave));
        }
        ++it;
    }
    if (m_lit.isEmpty())
        m_pulse.stop();
}
