#include "TicketPlaceholder.h"

#include "controls/Fonts.h"

#include <QPainter>

TicketPlaceholder::TicketPlaceholder(const QString &reason, QWidget *parent)
    : QWidget(parent)
    , m_reason(reason)
{
    // paintEvent fills the whole rectangle, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// A waiting placeholder has no reason text and paints waitingHeading in place of heading.
TicketPlaceholder *TicketPlaceholder::waiting(QWidget *parent)
{
    auto *placeholder = new TicketPlaceholder(QString(), parent);
    placeholder->m_waiting = true;
    return placeholder;
}

void TicketPlaceholder::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xEE, 0xEE, 0xEE));
    p.setPen(QPen(QColor(0x99, 0x99, 0x99), 1, Qt::DashLine));
    p.drawRect(rect().adjusted(4, 4, -5, -5));
    const QRect inner = rect().adjusted(10, 10, -10, -10);
    p.setPen(Qt::black);
    p.setFont(arialFont(15, true));
    // The heading is bottom-aligned in the upper half and the reason is top-aligned 4 pixels below
    // the middle, so the two meet at the centre.
    const int middle = inner.center().y();
    p.drawText(QRect(inner.left(), inner.top(), inner.width(), middle - inner.top()),
               Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap,
               m_waiting ? waitingHeading() : heading());
    p.setFont(arialFont(13));
    p.drawText(QRect(inner.left(), middle + 4, inner.width(), inner.bottom() - middle - 4),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_reason);
}
