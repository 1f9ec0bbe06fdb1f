/*
 * Answers the board view's questions about cards by ticket number: which tab is current, which
 * cards lie in view, where a card is, and where a frame is attached. It also scrolls a tab to a
 * card, opens previews and gives key focus to the tab bar.
 */
#include "CardArea.h"
#include "CardFrame.h"
#include "Mainform.h"
#include "PageColumn.h"
#include "TicketCard.h"
#include "controls/Panel.h"
#include "controls/PixImageBox.h"

#include <QTabBar>

BoardView::Tab TF_Mainform::currentTab() const
{
    return PageControl1->currentIndex() == 1 ? Tab::Ready : Tab::Main;
}

QList<int> TF_Mainform::cardNumbers(Tab tab, bool inViewOnly) const
{
    // A card counts where its middle is: in the view, or where the tab can be scrolled to.
    const CardArea *area = areaOf(tab);
    const QWidget *canvas = area->canvas();
    // When scrolled, the canvas position is negative, so negating it gives the viewport's corner
    // in canvas coordinates; with the canvas at x = -200, the view starts at x = 200.
    const QRect within =
        inViewOnly ? QRect(-canvas->pos(), area->viewport()->size()) : canvas->rect();
    QList<int> out;
    for (const auto &record : cardsOf(tab)) {
        if (within.contains(record->Panel->geometry().center()))
            out.append(record->Number);
    }
    return out;
}

QRect TF_Mainform::cardRect(Tab tab, int number) const
{
    const CardList &list = cardsOf(tab);
    const int found = FindCard(list, number);
    // Returns an empty rectangle when the tab has no card with that number.
    return found < 0 ? QRect() : list[size_t(found)]->Panel->geometry();
}

bool TF_Mainform::attachFrame(CardFrame *frame, Tab tab, int number)
{
    const CardList &list = cardsOf(tab);
    const int found = FindCard(list, number);
    if (found < 0)
        return false;
    const TBoxInfo &record = *list[size_t(found)];
    // A frame is attached again only if it is on another card or hidden, and it is placed at the
    // footer's top so it meets the picture's edge.
    if (frame->parentWidget() != record.Panel || frame->isHidden())
        frame->attachTo(record.Panel, record.FootPanel->y());
    return true;
}

void TF_Mainform::scrollTo(Tab tab, int number)
{
    const CardList &list = cardsOf(tab);
    if (const int found = FindCard(list, number); found >= 0)
        areaOf(tab)->ensureWidgetVisible(list[size_t(found)]->Panel, 0, 0);
}

void TF_Mainform::showPreview(Tab tab, int number)
{
    tab == Tab::Ready ? ImageClickReady(number) : ImageClick(number);
}

void TF_Mainform::takeKeyFocus()
{
    QTabBar *tabs = PageControl1->tabBar();
    if (!tabs->hasFocus())
        tabs->setFocus(Qt::OtherFocusReason);
}

QWidget *TF_Mainform::topBar() const
{
    return pa_Top;
}
