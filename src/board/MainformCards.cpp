/*
 * Builds, finds, repaints and removes the widgets behind each ticket card. BuildCard makes a
 * TicketCard with a footer panel (clock and button) copied from the template panels and fills its
 * picture area through showTicketPicture. It then hands the card to the tab's scroll area and
 * keeps a TBoxInfo record in MainList or ReadyList. The model's signals call back in later:
 * showPicture when a picture arrives, and PanneKlockaTimer on each tick to age the open cards.
 * FindCard locates cards by ticket number, and discardCard deletes the card's panel together with
 * its record.
 */
#include "CardArea.h"
#include "CardFrame.h"
#include "Mainform.h"
#include "TicketCard.h"
#include "TicketPlaceholder.h"
#include "controls/Panel.h"
#include "controls/PixGeometry.h"
#include "controls/PixImageBox.h"
#include "controls/XiButton.h"
#include "pos/ErrorReport.h"
#include "pos/TextUtils.h"

#include <utility>

// Returns the percent scale that makes the picture as wide as the card, rounded by
// PixGeometry::nearest; for example a 300-pixel card and a 600-pixel picture give 50.
int cardImageScale(int cardWidth, int pictureWidth)
{
    return PixGeometry::nearest(double(cardWidth) / pictureWidth * 100);
}

// Uses the same scale that buildImageBox applies, so the height the layout reserves matches the
// height the card will show.
int shownPictureHeight(int cardWidth, QSize picture)
{
    return PixGeometry::scaledSize(picture.width(), picture.height(),
                                   cardImageScale(cardWidth, picture.width()))
        .height;
}

// Picks among the three footer template colours by the ticket's age in seconds and the configured
// limits.
QColor TF_Mainform::AgeColor(int age) const
{
    return ::AgeColor(age, m_limits,
                      {pa_FotMall->color(), pa_FotMallGul->color(), pa_FotMallRod->color()});
}

namespace {

// The box sits at the top of the card with only a vertical scroll bar, so a picture taller than
// its card scrolls inside it.
TPixImageBox *buildImageBox(QWidget *card, int width, int height, const Ticket &ticket)
{
    auto *box = new TPixImageBox(card);
    box->setGeometry(0, 0, width, height);
    box->setHorzScrollBarVisible(false);
    box->setVertScrollBarVisible(true);
    box->setColor(Qt::white);
    box->setImageCenter(false);
    box->setImageDrag(true);
    box->setImageFitOnlyBig(false);
    box->setImageFitToWindow(false);
    box->setImageKeepPosition(false);
    TPicture picture; // the card's own copy, compact: a day of done tickets must fit in memory
    picture.setCompactImage(ticket.picture, ticket.decodedFormat);
    box->Image()->setPicture(picture);
    box->PictureLoaded();
    box->Image()->setResample(true);
    // The scale can only be computed after the picture is set, because it depends on the image's
    // width.
    box->setImageScale(cardImageScale(box->width(), box->Image()->width()));
    return box;
}

} // namespace

// There are three cases: no picture gives a placeholder, a new picture replaces the box, and a
// ticket still awaiting its picture keeps the box it already has. Any placeholder is always
// dropped first.
void TF_Mainform::showTicketPicture(TBoxInfo &record, const Ticket &ticket, bool open)
{
    TicketCard *card = record.Panel;
    const int width = card->width();
    // The picture area is the card minus its footer, clamped at zero for a card shorter than its
    // footer.
    const int height = std::max(0, card->height() - record.FootPanel->height());
    delete std::exchange(record.Placeholder, nullptr);
    // The picture stays until the one that replaces it is whole.
    if (ticket.picture.isNull() && !(ticket.awaiting && record.ImageBox)) {
        delete std::exchange(record.ImageBox, nullptr);
        // A picture that cannot be shown still leaves the order its card: a placeholder says why.
        auto *placeholder = ticket.awaiting ? TicketPlaceholder::waiting(card)
                                            : new TicketPlaceholder(ticket.problemText, card);
        placeholder->setGeometry(0, 0, width, height);
        placeholder->show();
        record.Placeholder = placeholder;
    } else if (!ticket.picture.isNull()) {
        delete std::exchange(record.ImageBox, nullptr);
        TPixImageBox *box = buildImageBox(card, width, height, ticket);
        // A click on the picture goes through the card, so it carries the card's ticket number.
        connect(box, &TPixImageBox::OnClick, record.Panel, &TicketCard::touchPicture);
        box->show();
        record.ImageBox = box;
    }
    // A selection or new-ticket frame stays above what the card shows.
    for (CardFrame *frame : card->findChildren<CardFrame *>(Qt::FindDirectChildrenOnly))
        frame->raise();
}

// Runs when the model reports a picture for a ticket; it needs both the card and the model's
// entry, and does nothing if either is gone.
void TF_Mainform::showPicture(CardLayout::Tab tab, int number)
{
    const bool open = tab == CardLayout::Tab::Main;
    const CardList &list = open ? MainList : ReadyList;
    const int found = FindCard(list, number);
    const int at = model().find(tab, number);
    if (found < 0 || at < 0)
        return;
    const Ticket &ticket = model().tickets(tab)[size_t(at)];
    if (ticket.problem != TicketPicture::Problem::None)
        noteSkipped(ticket);
    showTicketPicture(*list[size_t(found)], ticket, open);
}

// Width and footer height come from the template panels pa_Mall and pa_FotMall. The returned
// record lets the caller set the card's row span.
TBoxInfo *TF_Mainform::BuildCard(int left, int top, int height, int row, int col,
                                 CardLayout::Tab tab, const Ticket &ticket)
{
    const bool open = tab == CardLayout::Tab::Main;
    const int number = ticket.number;
    CardArea *area = open ? sb_Main : sb_Ready;
    const int width = pa_Mall->width();
    const int footHeight = pa_FotMall->height();

    // The card owns its footer, clock, image box and button; until it is in its list a failure
    // takes it away whole, so no half-built card stays on the board.
    auto card = std::make_unique<TicketCard>(number, area->canvas());
    card->setGeometry(left, top, width, height);
    card->setColor(Qt::white);
    // The tab is captured at build time, so OK on the open tab marks a ticket done and the button
    // on the done tab reopens it; any exception is reported instead of escaping the signal.
    connect(card.get(), &TicketCard::buttonPressed, this, [this, open](int n) {
        ErrorReport::guarded([&] { open ? PanneDblClick(n) : PanneDblClickReady(n); });
    });
    connect(card.get(), &TicketCard::pictureTouched, this, [this, open](int n) {
        ErrorReport::guarded([&] { open ? ImageClick(n) : ImageClickReady(n); });
    });

    auto *foot = new TPanel(card.get());
    foot->setGeometry(0, height - footHeight, width, footHeight);
    foot->setColor(pa_FotMall->color());

    auto *clock = new TPanel(foot);
    clock->setGeometry(0, 0, pa_MallKlocka->width(), footHeight);
    clock->setFont(pa_MallKlocka->font());
    clock->setFontColor(pa_MallKlocka->fontColor());
    clock->setBevelOuter(pa_MallKlocka->bevelOuter());
    clock->setColor(pa_MallKlocka->color());

    TXiButton *templateButton = open ? bu_Mall : bu_MallReady;
    auto *button = new TXiButton(foot);
    // Both tabs use bu_Mall's width, with the button pinned to the footer's right edge.
    button->setGeometry(width - bu_Mall->width(), 0, bu_Mall->width(), footHeight);
    button->setCaption(templateButton->caption());
    button->setColorScheme(templateButton->colorScheme());
    connect(button, &TXiButton::OnClick, card.get(), &TicketCard::pressButton);

    auto record = std::make_unique<TBoxInfo>();
    record->Row = row;
    record->Col = col;
    record->Panel = card.get();
    record->ClockPanel = clock;
    record->FootPanel = foot;
    record->Top = top;
    record->Left = left;
    record->Id = ticket.id;
    record->Number = number;
    record->Seconds = ticket.seconds;

    showTicketPicture(*record, ticket, open);

    // Colours are set from the age at build time; done cards keep this clock text, because
    // PanneKlockaTimer walks only MainList.
    const QColor color = AgeColor(record->Seconds);
    foot->setColor(color);
    clock->setColor(color);
    if (!open)
        clock->setCaption(ClockText(record->Seconds).left(5));

    area->addCard(card.get());
    TBoxInfo *built = record.get();
    (open ? MainList : ReadyList).push_back(std::move(record));
    // The card is released only after its record is in the list.
    card.release(); // owned by its scroll area from here on
    return built;
}

// A linear search by ticket number that returns the first match, or -1 when no card has that
// number.
int TF_Mainform::FindCard(const CardList &list, int number)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->Number == number)
            return static_cast<int>(i);
    }
    return -1;
}

void TF_Mainform::discardCard(CardList &list, size_t position)
{
    // Deleting the panel also deletes its child widgets (footer, clock, button, picture), after
    // which the record is erased so none of its pointers outlive them.
    delete list[position]->Panel;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(position));
}

void TF_Mainform::discardCard(Tab tab, size_t position)
{
    discardCard(tab == Tab::Main ? MainList : ReadyList, position);
}

void TF_Mainform::discardMainCards()
{
    // Discarding from the back means no erase has to shift the remaining records.
    while (!MainList.empty())
        discardCard(MainList, MainList.size() - 1);
}

void TF_Mainform::discardReadyCards()
{
    while (!ReadyList.empty())
        discardCard(ReadyList, ReadyList.size() - 1);
}

void TF_Mainform::PanneKlockaTimer()
{
    // The model's one clock has aged every open ticket; the cards are in the model's order.
    const std::vector<Ticket> &open = model().tickets(CardLayout::Tab::Main);
    for (size_t i = 0; i < MainList.size(); ++i) {
        TBoxInfo &record = *MainList[i];
        // This is a fast path for when the cards and the model agree position by position. If a
        // ticket was removed from the model but its card is still there, the index no longer
        // matches and model().find looks the number up instead.
        const int found = i < open.size() && open[i].number == record.Number
            ? int(i)
            : model().find(CardLayout::Tab::Main, record.Number);
        // A card whose ticket has left the model keeps its last time until it is removed.
        if (found < 0)
            continue;
        record.Seconds = open[size_t(found)].seconds;
        // The clock panel keeps its build colour.
        record.ClockPanel->setCaption(ClockText(record.Seconds).left(5));
        record.FootPanel->setColor(AgeColor(record.Seconds));
    }
}
