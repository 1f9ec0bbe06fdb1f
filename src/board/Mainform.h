#pragma once

// TF_Mainform is the board, the only window created at start. It fills one screen: a top bar
// with the status line and two buttons, and a tab control whose pages "Pågående" and "Klara"
// hold the ticket cards in scroll areas. The window is split along its concerns:
// - Mainform.cpp: the controls and hidden card templates, start-up (FormCreate with
//   LoadBoardSettings), the window position, closing and the screen-change rule;
// - MainformCards.cpp: building, finding and discarding cards, and the card clocks;
// - MainformBuilds.cpp: the refresh cycle, and the cards of the two tabs following the model;
// - MainformActions.cpp: what the cook does (OK, X, previews, tabs, settings);
// - MainformView.cpp: what the aids see of it (BoardView).
// The refresh cycle owns the tickets (TicketModel) and the link to the database; the window only
// draws the tickets and forwards the cook's presses, each with its ticket's number, which its
// card knows. CardLayout says where each card goes. Its controls, lists and timers are its own:
// nothing outside reaches into them. Nothing waits for the database: every call is answered by a
// queued event.

#include "BoardView.h"
#include "settings/BoardSettings.h"
#include "tickets/AgeColor.h"
#include "tickets/CardLayout.h"
#include "tickets/RefreshCycle.h"
#include "tickets/TicketModel.h"
#include "tickets/TicketStatements.h"

#include <QSet>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class AlarmBand;
class CardArea;
class PageColumn;
class QLabel;
class TPanel;
class TicketCard;
class TPixImageBox;
class TXiButton;

// The record kept for each card.
struct TBoxInfo
{
    int Row = 0;
    int Col = 0;
    TicketCard *Panel = nullptr;
    TPanel *ClockPanel = nullptr;
    TPanel *FootPanel = nullptr;
    TPixImageBox *ImageBox = nullptr; // null until the picture is there, or when it cannot be shown
    QWidget *Placeholder = nullptr; // what such a card shows instead
    int Top = 0;
    int Left = 0;
    QString Id;
    int Seconds = 0;
    int Number = 0; // the card's ticket
    CardLayout::Tall Span {0, 0}; // the height and further rows its picture asked for
};

using CardList = std::vector<std::unique_ptr<TBoxInfo>>;

// The scale, in percent, at which a card shows a picture: the card's width over the picture's,
// rounded. The layout compares the picture's height at this scale with the row height.
int cardImageScale(int cardWidth, int pictureWidth);
int shownPictureHeight(int cardWidth, QSize picture);

class TF_Mainform : public BoardView
{
    Q_OBJECT

public:
    explicit TF_Mainform(const QStringList &arguments = {}, QWidget *parent = nullptr);
    ~TF_Mainform() override;

    // The refresh cycle, with the link to the database and the tickets.
    RefreshCycle &refresh() { return m_refresh; }
    TicketModel &model() override { return m_refresh.model(); }
    int lastId() const { return m_refresh.model().lastId(); }
    // Nothing waits for the database, and no press waits for its timer.
    bool idle() const;

    // The cards of the two tabs, and where the next open card goes: to look at.
    const CardList &mainCards() const { return MainList; }
    const CardList &readyCards() const { return ReadyList; }
    const CardLayout::MainState &layoutState() const { return m_layoutState; }
    static int FindCard(const CardList &list, int number);
    // Every open card goes, as before a rebuild; or one card, while its ticket stays.
    void discardMainCards();
    void discardCard(Tab tab, size_t position);

    // The values read by LoadBoardSettings.
    QString deviceName() const { return m_namn; }
    int rowCount() const { return m_rader; }
    AgeLimits ageLimits() const { return m_limits; }
    bool repaintAll() const { return m_refresh.repaint(); }
    bool horizontalOrder() const { return m_horizontal; }
    // The settings window turned the board into a normal window for a move to another screen.
    bool screenChanging() const { return screenChangeFlag; }

    QColor AgeColor(int age) const override;

    // BoardView.
    Tab currentTab() const override;
    QList<int> cardNumbers(Tab tab, bool inViewOnly) const override;
    QRect cardRect(Tab tab, int number) const override;
    bool attachFrame(CardFrame *frame, Tab tab, int number) override;
    void scrollTo(Tab tab, int number) override;
    void showPreview(Tab tab, int number) override;
    void takeKeyFocus() override;
    QWidget *topBar() const override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Cards.
    TBoxInfo *BuildCard(int left, int top, int height, int row, int col, CardLayout::Tab tab,
                        const Ticket &ticket);
    void discardReadyCards();
    void discardCard(CardList &list, size_t position);
    // The tick of the clock of every open card.
    void PanneKlockaTimer();

    // The cook's actions, each for the ticket of the card pressed.
    void PanneDblClick(int number);
    void PanneDblClickReady(int number);
    void ti_ReArrangeTimer();
    void ti_ReArrangeReadyTimer();
    void SetBongDone(int number);
    void SetBongOpen(int number);
    void ImageClick(int number);
    void ImageClickReady(int number);
    void PageControl1Change(int index);
    void bu_InstallningarClick();
    void openSettings(const QStringList &deviceNames);
    void requestSettings();
    // Runs then at once without a kiosk PIN; with one, once it has been entered.
    void withPin(const std::function<void()> &then);
    void bu_stangClick();

    void createControls();
    void FormCreate(const QStringList &arguments);
    void LoadBoardSettings();
    void FormClose();
    void FormResize();
    void layoutTopBar();
    void centreSharp();
    CardLayout::Settings layoutSettings() const;
    void connectModel();
    void showPicture(CardLayout::Tab tab, int number);
    void showTicketPicture(TBoxInfo &record, const Ticket &ticket, bool open);
    void buildCards(CardLayout::Tab tab, const std::vector<Ticket> &batch, bool replace);
    void noteSkipped(const Ticket &ticket);
    void showNewestDone();
    void removeCard(CardLayout::Tab tab, int number);
    void showSending(CardLayout::Tab tab, int number, bool sending);
    void closeGapAfter(CardList &list, size_t position, QPoint removed, CardLayout::Tab tab);
    void fitCardHeight(TBoxInfo &record, int height);
    void showAlarm(bool on);
    QString alarmText() const;
    const CardList &cardsOf(Tab tab) const { return tab == Tab::Main ? MainList : ReadyList; }
    CardArea *areaOf(Tab tab) const { return tab == Tab::Main ? sb_Main : sb_Ready; }

    // Top bar.
    TPanel *pa_Top = nullptr;
    TPanel *pa_Hoger = nullptr;
    TPanel *pa_Status = nullptr;
    TXiButton *bu_Installningar = nullptr;
    TXiButton *bu_stang = nullptr;
    // Tabs.
    PageColumn *PageControl1 = nullptr;
    QWidget *ts_1 = nullptr;
    QWidget *ts_2 = nullptr;
    CardArea *sb_Main = nullptr;
    CardArea *sb_Ready = nullptr;
    QLabel *im_Sharp = nullptr;
    AlarmBand *m_alarmBand = nullptr;
    // Hidden templates the cards copy.
    TPanel *pa_Mall = nullptr;
    TPanel *pa_FotMall = nullptr;
    TPanel *pa_MallKlocka = nullptr;
    TXiButton *bu_Mall = nullptr;
    TPanel *Panel4 = nullptr;
    TPanel *pa_FotMallGul = nullptr;
    TPanel *Panel7 = nullptr;
    TPanel *pa_FotMallRod = nullptr;
    TXiButton *bu_MallReady = nullptr;

    QTimer *ti_ReArrange = nullptr;
    QTimer *ti_ReArrangeReady = nullptr;

    CardList MainList;
    CardList ReadyList;
    CardLayout::MainState m_layoutState;
    CardLayout::Grid MainGrid;
    CardLayout::Grid ReadyGrid;
    bool screenChangeFlag = false;

    QString m_namn = QStringLiteral("Alla");
    int m_rader = 3;
    AgeLimits m_limits;
    bool m_horizontal = false;
    Qt::WindowStates m_stateAtLastResize = Qt::WindowNoState;
    QSet<QString> m_skipped; // tickets already noted in the log as not shown
    RefreshCycle m_refresh;
    QList<int> m_pressedDone; // presses waiting for ti_ReArrange, in order
    QList<int> m_pressedOpen; // and for ti_ReArrangeReady
    bool m_settingsOpening = false;
    bool m_closeAllowed = false; // the kiosk PIN was entered for closing
};
