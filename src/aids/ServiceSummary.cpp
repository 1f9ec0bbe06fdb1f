/*
 * Shows, in the top bar, how many tickets the main tab holds and how long the oldest has waited.
 * The widget is a child of the top bar and sizes itself to the bar's width less the right panel,
 * refitting on each of the bar's resizes through an event filter. refresh recomputes the two texts
 * and the colour on each tick of the model and each change of cards, and repaints only when one of
 * them differs. paintEvent draws the parts one after another, each starting where the previous one
 * ended.
 */
#include "ServiceSummary.h"

#include "board/BoardView.h"
#include "pos/TextUtils.h"
#include "tickets/TicketModel.h"

#include <QEvent>
#include <QPainter>

namespace {

constexpr int leftMargin = 8;
constexpr int rightPanelWidth = 344; // pa_Hoger
const QString gap = QStringLiteral("   ");
const QString oldestLabel = QStringLiteral("Äldsta bong: ");

} // namespace

ServiceSummary::ServiceSummary(BoardView &board)
    : QWidget(board.topBar())
    , m_board(board)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(board.font());
    fit();
    board.topBar()->installEventFilter(this);
    connect(&board.model(), &TicketModel::ticked, this, &ServiceSummary::refresh);
    connect(&board, &BoardView::cardsChanged, this, &ServiceSummary::refresh);
    refresh();
    show();
}

QString ServiceSummary::text() const
{
    // The same parts in the same order as paintEvent draws them; with no open ticket only the
    // count remains.
    return m_oldest.isEmpty() ? m_count : m_count + gap + oldestLabel + m_oldest;
}

void ServiceSummary::refresh()
{
    const std::vector<Ticket> &open = m_board.model().tickets(CardLayout::Tab::Main);
    // Starts at zero, so an empty tab gives age 0, but the wait text and colour are left empty
    // then.
    int oldest = 0;
    for (const Ticket &ticket : open)
        oldest = std::max(oldest, ticket.seconds);
    const QString count = QStringLiteral("Pågående: %1").arg(open.size());
    // Keeps only the first five characters of ClockText's result.
    const QString wait = open.empty() ? QString() : ClockText(oldest).left(5);
    const QColor color = open.empty() ? QColor() : m_board.AgeColor(oldest);
    // Ticks arrive often and mostly change nothing; skipping here avoids a repaint on every one.
    if (count == m_count && wait == m_oldest && color == m_color)
        return;
    m_count = count;
    m_oldest = wait;
    m_color = color;
    update();
}

void ServiceSummary::fit()
{
    // Example: a bar 985 wide gives 985 - 344 - 8 = 633; max keeps the width at zero for a bar
    // narrower than 352.
    const int top = parentWidget()->width();
    setGeometry(leftMargin, 0, std::max(0, top - rightPanelWidth - leftMargin),
                parentWidget()->height());
}

bool ServiceSummary::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fit();
    // Never consumes the event, so the top bar still handles its own resize.
    return false;
}

void ServiceSummary::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    // left is captured by value and mutable, so each call draws from where the previous text ended
    // and then moves on by that text's width.
    auto part = [&p, this, left = 0](const QString &text, const QColor &color) mutable {
        p.setPen(color);
        p.drawText(rect().adjusted(left, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        left += fontMetrics().horizontalAdvance(text);
    };
    part(m_count, Qt::white);
    if (m_oldest.isEmpty())
        return;
    part(gap + oldestLabel, Qt::white);
    part(m_oldest, m_color);
}
