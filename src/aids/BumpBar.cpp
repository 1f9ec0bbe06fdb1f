#include "BumpBar.h"

#include "board/CardFrame.h"
#include "controls/PixImageBox.h"
#include "controls/XiButton.h"
#include "pos/ErrorReport.h"
#include "tickets/TicketModel.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

const QColor selectionColor(0x1E, 0x90, 0xFF);
constexpr int selectionThickness = 3;
constexpr int keptDoneTickets = 100;

bool scrollKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

bool buttonKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

BumpBar::BumpBar(BoardView &board)
    : QObject(&board)
    , m_board(board)
{
    qApp->installEventFilter(this);
    connect(&board, &BoardView::cardsChanged, this, &BumpBar::resync);
    connect(&board.model(), &TicketModel::markedDone, this, &BumpBar::noteDone);
    connect(&board.model(), &TicketModel::reopened, this, [this](int number) {
        m_done.removeIf([number](const DoneTicket &t) { return t.number == number; });
    });
    // A ticket leaves by this board's own hand only while its change is on its way.
    connect(&board.model(), &TicketModel::sendingChanged, this,
            [this](CardLayout::Tab tab, int number, bool sending) {
                QSet<int> &own = m_sending[tab == CardLayout::Tab::Ready ? 1 : 0];
                if (sending)
                    own.insert(number);
                else
                    own.remove(number);
            });
}

BumpBar::~BumpBar()
{
    qApp->removeEventFilter(this);
}

int BumpBar::tab() const
{
    return m_board.currentTab() == BoardView::Tab::Ready ? 1 : 0;
}

int BumpBar::selected() const
{
    const int t = tab();
    const int number = m_selection[t].number;
    return number != 0 && m_board.cardRect(tabOf(t), number).isValid() ? number : 0;
}

CardFrame *BumpBar::selectionFrame() const
{
    return m_frame[tab()];
}

void BumpBar::showFrame(int tab, int number)
{
    if (!m_frame[tab])
        m_frame[tab] = new CardFrame(selectionColor, selectionThickness, 1);
    m_board.attachFrame(m_frame[tab], tabOf(tab), number);
}

void BumpBar::select(int tab, int number)
{
    m_selection[tab] = {number, int(m_board.cardNumbers(tabOf(tab), false).indexOf(number))};
    showFrame(tab, number);
    m_board.scrollTo(tabOf(tab), number);
}

bool BumpBar::keyBelongsTo(const QWidget *receiver, const QKeyEvent &key) const
{
    for (const QWidget *w = receiver; w && w != &m_board; w = w->parentWidget()) {
        if (qobject_cast<const TPixImageBox *>(w))
            return scrollKey(key.key());
        if (qobject_cast<const TXiButton *>(w))
            return buttonKey(key.key());
    }
    return false;
}

bool BumpBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto *receiver = static_cast<QWidget *>(watched);
    if (receiver->window() != &m_board)
        return false; // the settings window, a preview, a message box
    const auto &key = *static_cast<QKeyEvent *>(event);
    if (keyBelongsTo(receiver, key))
        return false;
    return handleKey(key);
}

bool BumpBar::handleKey(const QKeyEvent &key)
{
    // Shift is let through: some keyboards need it for "+".
    if (key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
        return false;
    // A card may have gone in the same turn of the event loop.
    resync();
    const int k = key.key();
    // A held key must not finish or bring back one ticket after another.
    const bool once = !key.isAutoRepeat();
    if (k >= Qt::Key_1 && k <= Qt::Key_9) {
        selectPlace(k - Qt::Key_0);
    } else if (k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down) {
        move(k);
    } else if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) {
        if (once)
            ErrorReport::guarded([this] { press(); });
    } else if (k == Qt::Key_Backspace || k == Qt::Key_R) {
        if (once)
            ErrorReport::guarded([this] { recall(); });
    } else if (k == Qt::Key_P || k == Qt::Key_Plus) {
        if (once)
            ErrorReport::guarded([this] { preview(); });
    } else if (k == Qt::Key_Escape) {
        clear();
    } else if (k == Qt::Key_L) {
        m_board.silenceAlarm();
    } else {
        return false;
    }
    return true;
}

void BumpBar::takeFocus()
{
    // From here on the arrows and Enter are the board's, not those of a picture or a button that
    // a touch left focused.
    m_board.takeKeyFocus();
}

void BumpBar::selectPlace(int place)
{
    const int t = tab();
    const QList<int> inView = m_board.cardNumbers(tabOf(t), true);
    if (place < 1 || place > inView.size())
        return;
    takeFocus();
    select(t, inView[place - 1]);
}

void BumpBar::move(int key)
{
    takeFocus();
    const int t = tab();
    const int current = selected();
    if (current == 0) {
        const QList<int> inView = m_board.cardNumbers(tabOf(t), true);
        if (!inView.isEmpty())
            select(t, inView.front());
        return;
    }
    // The nearest card in the key's direction, a card straight along it before one aside.
    const QPoint from = m_board.cardRect(tabOf(t), current).center();
    int best = 0;
    int bestScore = 0;
    for (const int number : m_board.cardNumbers(tabOf(t), false)) {
        const QPoint d = m_board.cardRect(tabOf(t), number).center() - from;
        const bool across = key == Qt::Key_Left || key == Qt::Key_Right;
        const int along = key == Qt::Key_Right ? d.x()
            : key == Qt::Key_Left              ? -d.x()
            : key == Qt::Key_Down              ? d.y()
                                               : -d.y();
        if (number == current || along <= 0)
            continue;
        const int score = along + 2 * std::abs(across ? d.y() : d.x());
        if (best == 0 || score < bestScore) {
            best = number;
            bestScore = score;
        }
    }
    if (best != 0)
        select(t, best);
}

void BumpBar::press()
{
    const int number = selected();
    if (number == 0)
        return;
    // What the card's button does, tied to the selected ticket.
    if (tab() == 1)
        m_board.model().reopen(number);
    else
        m_board.model().markDone(number);
}

void BumpBar::preview()
{
    // As a touch on the picture; a card without one has nothing to enlarge.
    if (const int number = selected())
        m_board.showPreview(tabOf(tab()), number);
}

void BumpBar::recall()
{
    TicketModel &model = m_board.model();
    for (qsizetype i = m_done.size(); i-- > 0;) {
        const DoneTicket ticket = m_done[i];
        if (model.find(CardLayout::Tab::Main, ticket.number) >= 0) {
            m_done.removeAt(i); // open again already
            continue;
        }
        if (model.isSending(ticket.number))
            continue; // brought back by the press before

        // As "X" on its card when it stands on "Klara", otherwise with the age this board stored.
        // It stays in the list until the table holds it, so that the cook can press again when
        // the reopen fails.
        model.recall(ticket.number, ticket.id, ticket.seconds);
        // While the keys are in use on "Pågående" the ticket comes back selected.
        if (m_selection[0].number != 0)
            m_selection[0] = {ticket.number, -1};
        return;
    }
}

void BumpBar::clear()
{
    const int t = tab();
    m_selection[t] = {};
    delete m_frame[t];
}

void BumpBar::resync()
{
    // Cards came or went: the frame follows the selected ticket. When the cook's own press took
    // it away, the card that took its place is selected; when it left for any other reason
    // (finished on another board, changed in the table), nothing is, so that no key lands on a
    // ticket the cook did not choose.
    for (int t = 0; t < 2; ++t) {
        Selection &s = m_selection[t];
        const QList<int> all = m_board.cardNumbers(tabOf(t), false);
        m_sending[t].removeIf([&](int number) {
            return number != s.number && !m_board.cardRect(tabOf(t), number).isValid();
        });
        if (s.number == 0)
            continue;
        if (m_board.cardRect(tabOf(t), s.number).isValid()) {
            s.position = int(all.indexOf(s.number));
            showFrame(t, s.number);
            continue;
        }
        if (!m_sending[t].remove(s.number) || all.isEmpty() || s.position < 0) {
            s = {};
            delete m_frame[t];
            continue;
        }
        // The card that took its place, or the last one before it.
        s.position = std::min(s.position, int(all.size()) - 1);
        s.number = all[s.position];
        showFrame(t, s.number);
    }
}

void BumpBar::noteDone(int number, const QString &id, int seconds)
{
    m_done.append({number, id, seconds});
    if (m_done.size() > keptDoneTickets)
        m_done.removeFirst();
}
