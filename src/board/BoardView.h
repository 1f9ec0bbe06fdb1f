#pragma once

#include "tickets/CardLayout.h"

#include <QList>
#include <QWidget>

class CardFrame;
class TicketModel;

// What the aids (the bump bar, the new-ticket signal, the service summary) see of the board: the
// tickets through the model, and of the window only its cards by ticket number. None of them
// reaches into the window's controls or lists.
class BoardView : public QWidget
{
    Q_OBJECT

public:
    using Tab = CardLayout::Tab;
    using QWidget::QWidget;

    virtual TicketModel &model() = 0;
    virtual Tab currentTab() const = 0;
    // The numbers of a tab's cards in its order: those whose middle is in view, or all of them.
    virtual QList<int> cardNumbers(Tab tab, bool inViewOnly) const = 0;
    // Where a ticket's card stands on its tab; empty when it has none.
    virtual QRect cardRect(Tab tab, int number) const = 0;
    // Draws frame around the ticket's picture, there until the card goes or the frame is taken
    // away; false when the ticket has no card.
    virtual bool attachFrame(CardFrame *frame, Tab tab, int number) = 0;
    virtual void scrollTo(Tab tab, int number) = 0;
    // The enlarged ticket, as a touch on its picture opens it.
    virtual void showPreview(Tab tab, int number) = 0;
    // The keys go to the board, not to a control that a touch left focused.
    virtual void takeKeyFocus() = 0;
    // The top bar, where the service summary stands left of the status line.
    virtual QWidget *topBar() const = 0;
    virtual QColor AgeColor(int age) const = 0;
    // The cook silences the alarm's sound (a press on the band, or the bump bar's key).
    void silenceAlarm() { emit alarmSilenced(); }

signals:
    // Cards came or went on a tab, or were made anew.
    void cardsChanged();
    // The board cannot vouch for what it shows (on), or can again (off): the alarm band.
    void alarmChanged(bool on);
    void alarmSilenced();
    // Someone asks to hear the new-ticket chime (false) or the alarm (true) once.
    void soundRequested(bool alarm);
};
