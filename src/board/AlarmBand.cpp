#include "AlarmBand.h"

#include <QMouseEvent>
#include <QPainter>

AlarmBand::AlarmBand(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void AlarmBand::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    update();
}

void AlarmBand::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), colour());
    p.setPen(Qt::white);
    p.setFont(font());
    // The whole text when it fits; otherwise its end, the "new tickets may be missing", stays.
    const QRect inner = rect().adjusted(8, 0, -8, 0);
    const QString shown = p.fontMetrics().elidedText(m_text, Qt::ElideLeft, inner.width());
    p.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft, shown);
}

void AlarmBand::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit pressed();
}
