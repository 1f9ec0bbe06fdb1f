#include "AlarmBand.h"
#include "CardArea.h"
#include "Mainform.h"
#include "TicketCard.h"
#include "controls/Panel.h"
#include "controls/XiButton.h"
#include "pos/ErrorReport.h"
#include "tickets/ErrorLog.h"

using CardLayout::Cursor;
using CardLayout::Tab;

void TF_Mainform::connectModel()
{
    TicketModel &m = model();
    m.setDevice(m_namn);
    connect(&m, &TicketModel::replaced, this,
            [this](Tab tab, const std::vector<Ticket> &batch) { buildCards(tab, batch, true); });
    connect(&m, &TicketModel::appended, this,
            [this](Tab tab, const std::vector<Ticket> &batch) { buildCards(tab, batch, false); });
    connect(&m, &TicketModel::pictureArrived, this, &TF_Mainform::showPicture);
    connect(&m, &TicketModel::removed, this,
            [this](Tab tab, int, int number) { removeCard(tab, number); });
    connect(&m, &TicketModel::sendingChanged, this, &TF_Mainform::showSending);
    connect(&m, &TicketModel::ticked, this, &TF_Mainform::PanneKlockaTimer);
    connect(&m, &TicketModel::actionFailed, this, [](const QString &message) {
        // What a cook did: the general report, one box at a time.
        ErrorReport::showError(QStringLiteral("Bongen kunde inte ändras: ") + message);
    });
    connect(&m_refresh, &RefreshCycle::statusChanged, pa_Status, &TPanel::setCaption);
    connect(&m_refresh, &RefreshCycle::currentChanged, this,
            [this](bool current) { showAlarm(!current); });
    // A lost connection during the alarm changes what the band says.
    connect(&m_refresh, &RefreshCycle::statusChanged, this, [this] {
        if (m_alarmBand->isVisible())
            m_alarmBand->setText(alarmText());
    });
    connect(m_alarmBand, &AlarmBand::pressed, this, &BoardView::silenceAlarm);
}

bool TF_Mainform::idle() const
{
    return m_refresh.idle() && !ti_ReArrange->isActive() && !ti_ReArrangeReady->isActive()
        && !m_settingsOpening;
}

void TF_Mainform::buildCards(Tab tab, const std::vector<Ticket> &batch, bool replace)
{
    // One step: no paint, tick or press runs between the old cards going and the new standing, and
    // every card of the batch stands at once, its picture or a placeholder in it, so the tab needs
    // no hiding meanwhile.
    const bool main = tab == Tab::Main;
    CardArea *area = main ? sb_Main : sb_Ready;
    CardLayout::Grid &grid = main ? MainGrid : ReadyGrid;
    if (replace) {
        if (main) {
            discardMainCards();
            m_layoutState = CardLayout::MainState {};
        } else {
            discardReadyCards();
        }
        grid.clear();
    }
    Cursor cursor(tab, layoutSettings(), area->width(), area->cardsHeight(), grid,
                  main ? &m_layoutState : nullptr);
    if (replace) {
        cursor.startFull();
    } else {
        cursor.startIncremental();
        area->setHorzPosition(0);
    }
    const int oneRow = CardLayout::rowHeight(area->cardsHeight(), m_rader);
    for (const Ticket &ticket : batch) {
        // The layout compares the picture's height as the card shows it with the row height; a
        // card without its picture takes one row.
        const bool shown = ticket.problem == TicketPicture::Problem::None;
        if (!shown && !ticket.awaiting)
            noteSkipped(ticket);
        const CardLayout::Placement p =
            cursor.place(shown ? shownPictureHeight(pa_Mall->width(), ticket.size) : oneRow);
        BuildCard(p.left, p.top, p.height, p.row, p.col, tab, ticket)->Span = p.span;
        if (ticket.sending)
            showSending(tab, ticket.number, true);
    }
    if (replace) {
        area->updateExtent();
        if (!main && !ReadyList.empty())
            showNewestDone();
    }
    emit cardsChanged();
}

QString TF_Mainform::alarmText() const
{
    const QDateTime since =
        m_refresh.lastCurrentAt().toTimeZone(m_refresh.model().serverClock().zone());
    const QString at = since.toString(QStringLiteral("HH:mm"));
    return m_refresh.contact()
        ? QStringLiteral("Tavlan har inte uppdaterats sedan %1 – nya bongar kan saknas").arg(at)
        : QStringLiteral("Ingen kontakt med databasen sedan %1 – nya bongar kan saknas").arg(at);
}

void TF_Mainform::showAlarm(bool on)
{
    if (on) {
        m_alarmBand->setText(alarmText());
        m_alarmBand->show();
        m_alarmBand->raise();
    } else {
        m_alarmBand->hide();
    }
    emit alarmChanged(on);
}

void TF_Mainform::showNewestDone()
{
    // What a cook comes to recall is what was just finished: the ticket finished last, here or
    // elsewhere, or else the highest number.
    const int found = FindCard(ReadyList, model().lastFinished());
    const TBoxInfo &record = *ReadyList[found >= 0 ? size_t(found) : ReadyList.size() - 1];
    sb_Ready->ensureWidgetVisible(record.Panel, 0, 0);
}

void TF_Mainform::noteSkipped(const Ticket &ticket)
{
    // Whoever looks after the installation learns that an order was not shown, once a run.
    if (m_skipped.contains(ticket.id))
        return;
    m_skipped.insert(ticket.id);
    try {
        LogError(QStringLiteral("Bong %1 kunde inte visas: %2").arg(ticket.id, ticket.problemText));
    } catch (const TavlixError &) {
        // A log that cannot be written must not stop the build.
    }
}

void TF_Mainform::showSending(Tab tab, int number, bool sending)
{
    const CardList &list = tab == Tab::Main ? MainList : ReadyList;
    const int found = FindCard(list, number);
    if (found < 0)
        return;
    const TBoxInfo &record = *list[size_t(found)];
    // The card stays where it is until the table holds the change.
    record.FootPanel->setCaption(sending ? QStringLiteral("Skickar…") : QString());
    if (auto *button = record.FootPanel->findChild<TXiButton *>())
        button->setEnabled(!sending);
}
