/*
 * Keeps the ticket number that the card's press and touch signals carry.
 */
#include "TicketCard.h"

TicketCard::TicketCard(int number, QWidget *parent)
    : TPanel(parent)
    , m_number(number)
{
}
