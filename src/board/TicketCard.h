#pragma once

#include "controls/Panel.h"

// A ticket's card: the white panel that holds its picture (or what stands for it), its footer with
// the clock and the button. It knows its ticket's number and sends the cook's requests with it, so
// that a press lands on the ticket the card shows wherever the card has moved.
class TicketCard : public TPanel
{
    Q_OBJECT

public:
    TicketCard(int number, QWidget *parent = nullptr);

    int number() const { return m_number; }

    // The card's button ("OK" or "X") and its picture were pressed.
    void pressButton() { emit buttonPressed(m_number); }
    void touchPicture() { emit pictureTouched(m_number); }

signals:
    void buttonPressed(int number);
    void pictureTouched(int number);

private:
    int m_number;
};
