/*
 * Builds the board window and handles its start-up, top-bar layout, resizing and closing. The
 * constructor makes the two 50 ms timers, then the controls, then runs FormCreate and
 * connectModel; FormCreate needs the controls, since it shows the logo, reads settings into the
 * card template and starts the database link's timer. Each resize lays out the top bar again and
 * applies the screen-change rule. Closing asks for the kiosk PIN when one is set and stores the
 * window position before the window goes.
 */
#include "Mainform.h"

#include "AlarmBand.h"
#include "CardArea.h"
#include "PageColumn.h"
#include "PinDialog.h"
#include "controls/Fonts.h"
#include "controls/Glyphs.h"
#include "controls/Panel.h"
#include "controls/PixImageBox.h"
#include "controls/XiButton.h"
#include "pos/ErrorReport.h"
#include "pos/InstallDir.h"
#include "pos/KioskPin.h"
#include "pos/TextUtils.h"
#include "settings/AlarmSettings.h"
#include "settings/OtherBoardsSettings.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPixmap>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// A coloured TPanel placed on its parent at the given geometry.
TPanel *panel(QWidget *parent, const QColor &color, const QRect &geometry)
{
    auto *p = new TPanel(parent);
    p->setColor(color);
    p->setGeometry(geometry);
    return p;
}

// A 41 by 35 button with a glyph, in the grey skin, placed at left in its parent's top row.
TXiButton *glyphButton(QWidget *parent, int left, const QImage &glyph)
{
    auto *b = new TXiButton(parent);
    b->setGeometry(left, 0, 41, 35);
    b->setColorScheme(TColorScheme::csGraySkin);
    b->setGlyph(glyph);
    return b;
}

} // namespace

TF_Mainform::TF_Mainform(const QStringList &arguments, QWidget *parent)
    : BoardView(parent)
{
    setWindowTitle(QStringLiteral("Tavlix"));
    setWindowFlag(Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setFont(arialFont(13));
    resize(985, 728);

    // Only the intervals are set here; nothing in this file starts either timer.
    ti_ReArrange = new QTimer(this);
    ti_ReArrangeReady = new QTimer(this);
    ti_ReArrange->setInterval(50);
    ti_ReArrangeReady->setInterval(50);
    connect(ti_ReArrange, &QTimer::timeout, this, &TF_Mainform::ti_ReArrangeTimer);
    connect(ti_ReArrangeReady, &QTimer::timeout, this, &TF_Mainform::ti_ReArrangeReadyTimer);

    createControls();
    FormCreate(arguments);
    connectModel();
}

TF_Mainform::~TF_Mainform()
{
    // FormDestroy: the card lists go; the cards themselves are children of the window.
    discardMainCards();
    discardReadyCards();
}

void TF_Mainform::createControls()
{
    // The geometry uses the width at construction (985); layoutTopBar sets it again on every
    // resize.
    pa_Top = panel(this, Qt::black, QRect(0, 0, width(), 36));
    // The right panel keeps its width and sits at the right edge; inside it are the status line (0
    // to 249), the settings button at 259 and the close button at 302, which ends at 343.
    pa_Hoger = panel(pa_Top, Qt::black, QRect(width() - 344, 0, 344, 36));
    pa_Status = panel(pa_Hoger, Qt::black, QRect(0, 0, 249, 36));
    pa_Status->setFontColor(Qt::white);
    pa_Status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pa_Status->setFont(arialFont(13));
    bu_Installningar = glyphButton(pa_Hoger, 259, Glyphs::gear());
    bu_stang = glyphButton(pa_Hoger, 302, Glyphs::house());
    // A failure in the settings click goes through ErrorReport::guarded; the close button is
    // connected directly.
    connect(bu_Installningar, &TXiButton::OnClick, this,
            [this] { ErrorReport::guarded([this] { bu_InstallningarClick(); }); });
    connect(bu_stang, &TXiButton::OnClick, this, &TF_Mainform::bu_stangClick);

    PageControl1 = new PageColumn(this);
    ts_1 = new QWidget;
    ts_2 = new QWidget;
    PageControl1->addPage(ts_1, QStringLiteral("Pågående"));
    PageControl1->addPage(ts_2, QStringLiteral("Klara"));
    sb_Main = new CardArea(ts_1);
    sb_Ready = new CardArea(ts_2);
    // Each scroll area fills its page.
    for (auto [page, area] : {std::pair<QWidget *, CardArea *> {ts_1, sb_Main}, {ts_2, sb_Ready}}) {
        auto *fill = new QVBoxLayout(page);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(area);
    }
    // The ready area always has its horizontal bar; the vertical bars are added only for
    // horizontal order in LoadBoardSettings.
    sb_Ready->setHorzBarVisible(true);
    connect(PageControl1, &PageColumn::currentChanged, this, [this](int index) {
        ErrorReport::guarded([this, index] { PageControl1Change(index); });
    });

    im_Sharp = new QLabel(sb_Main->canvas());
    QImage logo = Glyphs::sharpLogo();
    QPixmap sharp = QPixmap::fromImage(logo);
    // The mask is made from the logo's black pixels, so those are left out when the pixmap is
    // drawn.
    sharp.setMask(QPixmap::fromImage(logo).createMaskFromColor(Qt::black));
    im_Sharp->setPixmap(sharp);
    im_Sharp->resize(100, 15);
    im_Sharp->hide();
    // The page's layout sizes the area after the window's own resize has been handled.
    connect(sb_Main, &CardArea::resized, this, &TF_Mainform::centreSharp);

    // The templates: never shown, copied by every card.
    QWidget *templates = sb_Main->canvas();
    // The width and left of pa_Mall are set from the settings, and layoutSettings reads them back
    // from it: the card size lives in this hidden panel.
    pa_Mall = panel(templates, Qt::white, QRect(0, 0, 225, 200));
    pa_FotMall = panel(pa_Mall, QColor(0x7C, 0xD5, 0x6C), QRect(0, 169, 225, 31));
    pa_MallKlocka = panel(pa_FotMall, Qt::white, QRect(0, 0, 80, 31));
    pa_MallKlocka->setFont(arialFont(32, true));
    pa_MallKlocka->setFontColor(Qt::black);
    bu_Mall = new TXiButton(pa_FotMall);
    bu_Mall->setGeometry(190, 0, 35, 31);
    bu_Mall->setCaption(QStringLiteral("OK"));
    bu_Mall->setColorScheme(TColorScheme::csGrassSkin);
    Panel4 = panel(templates, Qt::white, QRect(0, 0, 225, 200));
    pa_FotMallGul = panel(Panel4, QColor(0xE9, 0xE1, 0x58), QRect(0, 169, 225, 31));
    Panel7 = panel(templates, Qt::white, QRect(0, 0, 225, 200));
    pa_FotMallRod = panel(Panel7, QColor(0xED, 0x9C, 0x9A), QRect(0, 169, 225, 31));
    bu_MallReady = new TXiButton(pa_FotMallRod);
    bu_MallReady->setCaption(QStringLiteral("X"));
    bu_MallReady->setColorScheme(TColorScheme::csRedSkin);
    for (QWidget *w : {static_cast<QWidget *>(pa_Mall), static_cast<QWidget *>(Panel4),
                       static_cast<QWidget *>(Panel7)})
        w->hide();

    m_alarmBand = new AlarmBand(pa_Top);
    // The band takes the clock template's font, so its text is as large as a card's clock.
    m_alarmBand->setFont(pa_MallKlocka->font());

    // The controls answer to their names, for whoever looks at the window from outside.
    const std::pair<QObject *, const char *> named[] = {
        {pa_Top, "pa_Top"},
        {pa_Hoger, "pa_Hoger"},
        {pa_Status, "pa_Status"},
        {bu_Installningar, "bu_Installningar"},
        {bu_stang, "bu_stang"},
        {PageControl1, "PageControl1"},
        {ts_1, "ts_1"},
        {ts_2, "ts_2"},
        {sb_Main, "sb_Main"},
        {sb_Ready, "sb_Ready"},
        {im_Sharp, "im_Sharp"},
        {pa_Mall, "pa_Mall"},
        {pa_FotMall, "pa_FotMall"},
        {pa_MallKlocka, "pa_MallKlocka"},
        {bu_Mall, "bu_Mall"},
        {Panel4, "Panel4"},
        {pa_FotMallGul, "pa_FotMallGul"},
        {Panel7, "Panel7"},
        {pa_FotMallRod, "pa_FotMallRod"},
        {bu_MallReady, "bu_MallReady"},
        {ti_ReArrange, "ti_ReArrange"},
        {ti_ReArrangeReady, "ti_ReArrangeReady"},
        {m_alarmBand, "alarmBand"},
    };
    for (const auto &[object, name] : named)
        object->setObjectName(QString::fromLatin1(name));
}

void TF_Mainform::FormCreate(const QStringList &arguments)
{
    MainGrid.clear();
    ReadyGrid.clear();
    // Only the first argument is looked at, and case does not matter: "/SHARP" also shows the
    // logo.
    if (!arguments.isEmpty() && arguments.first().toLower() == u"/sharp")
        im_Sharp->show();
    LoadBoardSettings();
    // AdjustPageRect is the page column's own layout.
    MainList.clear();
    ReadyList.clear();
    // The link's start-up is only begun here; its answer arrives later as an event.
    m_refresh.link().ti_InitieraDB.start();
    // The focus starts on the tabs, not on a button (a focused button shows its pointed-at look).
    PageControl1->tabBar()->setFocus();
}

void TF_Mainform::LoadBoardSettings()
{
    const BoardSettings s = readBoardSettings(boardSettingsPath());
    // Only the width and the left edge come from the settings; the template keeps its height and
    // top.
    pa_Mall->resize(s.bredd, pa_Mall->height());
    pa_Mall->move(s.vanster, pa_Mall->y());
    m_namn = s.namn;
    m_rader = s.rader;
    m_limits = {s.gronsek, s.gulsek, s.rodsek};
    m_refresh.setInterval(s.updateMs);
    m_refresh.setRepaint(s.repaint);
    m_horizontal = s.horizontal;
    const OtherBoardsSettings others = readOtherBoardsSettings(boardSettingsPath());
    m_refresh.setAlarmAfter(readAlarmSettings(boardSettingsPath()).larmsek);
    model().setFollow(others.follow);
    model().setDoneLimit(others.doneLimit);
    // This only turns the bars on; a setting without horizontal order leaves them as they were.
    if (m_horizontal) {
        sb_Ready->setVertBarVisible(true);
        sb_Main->setVertBarVisible(true);
    }
    // The stored position chooses the screen the board is maximized on.
    const int left = StrToIntDef(ReadSharedSetting(QStringLiteral("TAVLIX_X"), QString()), 0);
    // A setting that is missing or not a number gives 0, so the window moves to the top-left
    // corner.
    const int top = StrToIntDef(ReadSharedSetting(QStringLiteral("TAVLIX_Y"), QString()), 0);
    move(left, top);
}

CardLayout::Settings TF_Mainform::layoutSettings() const
{
    // Rows, card width, left margin and order, in the order CardLayout::Settings takes them.
    return {m_rader, pa_Mall->width(), pa_Mall->x(), m_horizontal};
}

void TF_Mainform::layoutTopBar()
{
    pa_Top->setGeometry(0, 0, width(), 36);
    pa_Hoger->move(width() - 344, 0);
    // Up to the settings button: the summary and the status line give way, the buttons stay.
    m_alarmBand->setGeometry(0, 0, std::max(0, width() - 344 + bu_Installningar->x() - 2), 36);
    // The page column fills everything under the 36-pixel bar; max keeps a window shorter than the
    // bar from getting a negative height.
    PageControl1->setGeometry(0, 36, width(), std::max(0, height() - 36));
}

void TF_Mainform::centreSharp()
{
    // Centred in the main area by integer division; lower keeps the logo beneath the cards on the
    // same canvas.
    im_Sharp->move((sb_Main->width() - im_Sharp->width()) / 2,
                   (sb_Main->height() - im_Sharp->height()) / 2);
    im_Sharp->lower();
}

void TF_Mainform::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTopBar();
    FormResize();
}

void TF_Mainform::FormResize()
{
    // After the screen change the board stands in a frame; its first resize while in the
    // normal state (a maximize on the other screen, or a drag of its edge) makes it borderless.
    const bool wasNormal = m_stateAtLastResize == Qt::WindowNoState;
    // Remembered for the next resize, so the rule below looks at the state the window had at the
    // previous resize, not the state it has now.
    m_stateAtLastResize = windowState();
    if (wasNormal && screenChangeFlag) {
        screenChangeFlag = false;
        const Qt::WindowStates state = windowState();
        // Changing a window flag hides the window, so the state is saved first and set again, and
        // show brings it back.
        setWindowFlag(Qt::FramelessWindowHint, true);
        setWindowState(state);
        show();
    }
}

void TF_Mainform::bu_stangClick()
{
    // Goes through closeEvent, and so through the PIN check.
    close();
}

void TF_Mainform::closeEvent(QCloseEvent *event)
{
    // With a kiosk PIN the board closes only for whoever knows it.
    if (KioskPin::isSet() && !m_closeAllowed) {
        // The close is refused for now; once the right PIN is entered the flag is set and close
        // runs again, passing this check.
        event->ignore();
        withPin([this] {
            m_closeAllowed = true;
            close();
        });
        return;
    }
    FormClose();
    event->accept();
}

void TF_Mainform::withPin(const std::function<void()> &then)
{
    // Without a PIN the action runs at once, with no dialog.
    if (!KioskPin::isSet())
        return then();
    if (findChild<PinDialog *>())
        return; // asked already
    auto *dialog = new PinDialog(this);
    // The dialog deletes itself when closed, and while open it blocks input to every window of the
    // application.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    connect(dialog, &PinDialog::entered, this, [dialog, then](const QString &pin) {
        // A wrong PIN leaves the dialog open through wrong(); only a matching one closes it and
        // runs then.
        if (!KioskPin::matches(KioskPin::stored(), pin))
            return dialog->wrong();
        dialog->accept();
        then();
    });
    dialog->show();
}

void TF_Mainform::FormClose()
{
    // A position that cannot be stored is reported; the board still closes, so that it never
    // stands on the screen unable to end.
    ErrorReport::guarded([this] {
        // The frame's top-left corner, the point LoadBoardSettings moves the window back to at the
        // next start.
        const QPoint at = frameGeometry().topLeft();
        WriteSharedSetting(QStringLiteral("TAVLIX_X"), QString::number(at.x()));
        WriteSharedSetting(QStringLiteral("TAVLIX_Y"), QString::number(at.y()));
    });
}
