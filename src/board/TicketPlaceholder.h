#pragma once

#include <QWidget>

// What a card shows where its picture would be when the picture cannot be shown: "Bongen kan
// inte visas" and, below it, why. The order still has its card, clock and button. Until its
// picture has arrived, a card shows "Hämtar bongen…" in the same way.
class TicketPlaceholder : public QWidget
{
    Q_OBJECT

public:
    TicketPlaceholder(const QString &reason, QWidget *parent = nullptr);
    // A card whose picture is on its way.
    static TicketPlaceholder *waiting(QWidget *parent);

    static QString heading() { return QStringLiteral("Bongen kan inte visas"); }
    static QString waitingHeading() { return QStringLiteral("Hämtar bongen…"); }
    bool isWaiting() const { return m_waiting; }
    QString reason() const { return m_reason; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_reason;
    bool m_waiting = false;
};
