/*
 * Builds the board's settings window from fixed coordinates, fills its controls from the board
 * settings file through LoadSettings, and writes them back through SaveSettings when the house
 * button is pressed. The width and left-offset edits and their arrow buttons resize and move a
 * sample card panel (pa_Mall with its footer pa_FotMall), so the operator sees each change at
 * once. Three helper objects add their own controls to the window and load and save their keys
 * from the same path. The arrow and close buttons run inside ErrorReport::guarded. Key presses on
 * the row-count and refresh combos pass through eventFilter, which keeps typed text out.
 */
#include "Installningar.h"

#include "AlarmSettings.h"
#include "BoardSettings.h"
#include "NewTicketSettings.h"
#include "OtherBoardsSettings.h"
#include "controls/Fonts.h"
#include "controls/Glyphs.h"
#include "controls/Panel.h"
#include "controls/WindowPlacement.h"
#include "controls/XiButton.h"
#include "pos/ErrorReport.h"
#include "pos/TextUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Creates a label at a fixed point; adjustSize sizes it to its text because only the position is
// given.
QLabel *label(QWidget *parent, int left, int top, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->move(left, top);
    l->adjustSize();
    return l;
}

// Base is set to white on the edit's own palette, so the field stays white whatever it inherits
// from its parent.
QLineEdit *edit(QWidget *parent, const QRect &geometry)
{
    auto *e = new QLineEdit(parent);
    e->setGeometry(geometry);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, Qt::white);
    e->setPalette(pal);
    return e;
}

// The box is editable so that showValue can display a stored value that is not in the list.
// NoInsert keeps the list to the given items.
QComboBox *combo(QWidget *parent, const QRect &geometry, const QStringList &items)
{
    auto *c = new QComboBox(parent);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    c->setGeometry(geometry);
    return c;
}

// Shows a stored value: its list entry becomes the current one when there is one of exactly that
// text, so that the pop-up and the arrow keys start from it; any other value is shown as it is.
void showValue(QComboBox *box, const QString &value)
{
    // findText returns -1 when nothing matches, and index -1 clears the selection. setEditText
    // must come second, because changing the index replaces the edit's text.
    box->setCurrentIndex(box->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive));
    box->setEditText(value);
}

TXiButton *glyphButton(QWidget *parent, const QRect &geometry, const QImage &glyph)
{
    auto *b = new TXiButton(parent);
    b->setGeometry(geometry);
    b->setColorScheme(TColorScheme::csGraySkin);
    b->setGlyph(glyph);
    b->setHotTrack(true);
    b->setGradient(true);
    b->setRounded(false);
    return b;
}

// Adds one coloured row of Panel1, 31 pixels high and 1 pixel in from each side of the 185-wide
// panel. With tops 1, 32 and 63 the three rows end at 94, the panel's height. The new edit is
// handed back through edit_.
TPanel *strip(QWidget *parent, int top, const QColor &color, const QString &sign, QLineEdit **edit_)
{
    auto *p = new TPanel(parent);
    p->setGeometry(1, top, 183, 31);
    p->setColor(color);
    label(p, 8, 8, sign);
    *edit_ = edit(p, QRect(27, 4, 70, 24));
    return p;
}

} // namespace

TF_Installningar::TF_Installningar(QWidget *board)
    : QDialog(board)
{
    // A title bar without text: an empty title would show the application's name instead.
    setWindowTitle(QStringLiteral(" "));
    setFont(arialFont(13));
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The window background takes the palette's button colour.
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    // The designed outer size is 530 × 444; the frame takes the rest.
    resize(514, 405);

    label(this, 4, 12, QStringLiteral("Bong bredd"));
    ed_Bredd = edit(this, QRect(104, 12, 49, 24));
    bu_Vaster = glyphButton(this, QRect(159, 13, 35, 30), Glyphs::triangle(true));
    bu_Hoger = glyphButton(this, QRect(195, 13, 35, 30), Glyphs::triangle(false));
    label(this, 4, 44, QStringLiteral("VänsterPosition"));
    ed_Vanster = edit(this, QRect(104, 44, 49, 24));
    bu_VansterVanster = glyphButton(this, QRect(159, 45, 35, 30), Glyphs::triangle(true));
    bu_VansterHoger = glyphButton(this, QRect(195, 45, 35, 30), Glyphs::triangle(false));

    // Only the top (83) and the height (313) of the sample card are fixed here; LoadSettings sets
    // its left edge and width from the file.
    pa_Mall = new TPanel(this);
    pa_Mall->setGeometry(0, 83, 225, 313);
    pa_Mall->setColor(Qt::white);
    pa_Mall->setBevelOuter(TPanel::Bevel::Raised);
    pa_Mall->setBevelWidth(2);
    // The footer gets its geometry in LoadSettings, once the card width is known.
    pa_FotMall = new TPanel(pa_Mall);
    pa_FotMall->setColor(QColor(0x7C, 0xD5, 0x6C));
    pa_MallKlocka = new TPanel(pa_FotMall);
    pa_MallKlocka->setGeometry(0, 0, 64, 31);
    pa_MallKlocka->setColor(Qt::white);
    pa_MallKlocka->setBevelOuter(TPanel::Bevel::Lowered);
    pa_MallKlocka->setFont(arialFont(16, true));
    pa_MallKlocka->setCaption(QStringLiteral("02:01"));

    label(this, 318, 12, QStringLiteral("Bong höjd, antal rader"));
    co_Rader = combo(this, QRect(463, 12, 39, 24),
                     {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                      QStringLiteral("4"), QStringLiteral("5")});
    label(this, 318, 56, QStringLiteral("Färger, väntat i sekunder"));
    Panel1 = new TPanel(this);
    Panel1->setGeometry(318, 80, 185, 94);
    Panel1->setBevelOuter(TPanel::Bevel::Lowered);
    // The green strip's panel is not kept; its edit is all that is needed later.
    strip(Panel1, 1, QColor(0x7C, 0xD5, 0x6C), QStringLiteral("<"), &ed_GronSek);
    pa_FotMallGul = strip(Panel1, 32, QColor(0xE9, 0xE1, 0x58), QStringLiteral(">"), &ed_GulSek);
    pa_FotMallRod = strip(Panel1, 63, QColor(0xE2, 0x62, 0x5F), QStringLiteral(">"), &ed_RodSek);

    label(this, 314, 184, QStringLiteral("Sök bong var"));
    co_Uppdatera = combo(this, QRect(406, 184, 40, 24),
                         {QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15"),
                          QStringLiteral("20"), QStringLiteral("25"), QStringLiteral("30")});
    label(this, 449, 184, QStringLiteral("sekund"));
    cb_UpdateAll = new QCheckBox(QStringLiteral("Rita om alla vid uppdatering"), this);
    cb_UpdateAll->setGeometry(318, 216, 187, 17);
    label(this, 316, 232, QStringLiteral("Kan ta längre tid samt blinka"));
    label(this, 316, 248, QStringLiteral("vid uppdatering"));
    label(this, 315, 272, QStringLiteral("Bongutskrift för denna skärm"));
    // Starts empty; setDeviceNames fills the list later.
    co_BongUtskrift = combo(this, QRect(315, 288, 185, 24), {});
    // A typed name is stored as typed: no completion, and no list entry that differs only in
    // case takes its place when the focus leaves.
    co_BongUtskrift->setCompleter(nullptr);
    cb_Horisontalt = new QCheckBox(QStringLiteral("Rita bongarna horisontalt"), this);
    cb_Horisontalt->setGeometry(318, 320, 182, 17);
    bu_BytSkarm = glyphButton(this, QRect(321, 348, 41, 35), Glyphs::monitor());
    label(this, 320, 384, QStringLiteral("Byt skärm"));
    bu_stang = glyphButton(this, QRect(454, 349, 41, 35), Glyphs::house());
    // The sample card is sent below its siblings, so when it is widened or moved under the
    // right-hand controls those controls stay visible and clickable.
    pa_Mall->lower();

    // Focus order.
    const QList<QWidget *> order {ed_Bredd,          bu_Vaster,  bu_Hoger,        co_Rader,
                                  ed_GronSek,        ed_GulSek,  ed_RodSek,       co_Uppdatera,
                                  bu_BytSkarm,       bu_stang,   cb_UpdateAll,    bu_VansterHoger,
                                  bu_VansterVanster, ed_Vanster, co_BongUtskrift, cb_Horisontalt};
    // Links each widget to the next in the list: 16 widgets give 15 calls. The bound i + 1 < size
    // keeps order[i + 1] inside the list.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    // The helpers are created after the main chain, so their controls can be linked in after
    // cb_Horisontalt and Tab continues into them.
    newTicketBoxes = new NewTicketBoxes(this);
    setTabOrder(cb_Horisontalt, newTicketBoxes->cb_NyBlinka);
    setTabOrder(newTicketBoxes->cb_NyBlinka, newTicketBoxes->cb_NyLjud);
    otherBoardsBoxes = new OtherBoardsBoxes(this);
    setTabOrder(newTicketBoxes->cb_NyLjud, otherBoardsBoxes->cb_Synka);
    setTabOrder(otherBoardsBoxes->cb_Synka, otherBoardsBoxes->ed_KlaraAntal);
    alarmBoxes = new AlarmBoxes(this);
    setTabOrder(otherBoardsBoxes->ed_KlaraAntal, alarmBoxes->ed_LarmSek);
    setTabOrder(alarmBoxes->ed_LarmSek, alarmBoxes->cb_LarmLjud);
    setTabOrder(alarmBoxes->cb_LarmLjud, alarmBoxes->bu_SpelaNyBong);
    setTabOrder(alarmBoxes->bu_SpelaNyBong, alarmBoxes->bu_SpelaLarm);

    // Turns a member handler into a slot that calls it through the member pointer inside
    // ErrorReport::guarded. This is how StrToInt's exception from an arrow click is handled
    // without leaving the slot.
    const auto guard = [this](void (TF_Installningar::*handler)()) {
        return [this, handler] {
            ErrorReport::guarded([this, handler] { (this->*handler)(); });
        };
    };
    connect(bu_Vaster, &TXiButton::OnClick, this, guard(&TF_Installningar::bu_VasterClick));
    connect(bu_Hoger, &TXiButton::OnClick, this, guard(&TF_Installningar::bu_HogerClick));
    connect(bu_VansterVanster, &TXiButton::OnClick, this,
            guard(&TF_Installningar::bu_VansterVansterClick));
    connect(bu_VansterHoger, &TXiButton::OnClick, this,
            guard(&TF_Installningar::bu_VansterHogerClick));
    connect(bu_stang, &TXiButton::OnClick, this, guard(&TF_Installningar::bu_stangClick));
    connect(bu_BytSkarm, &TXiButton::OnClick, this, guard(&TF_Installningar::bu_BytSkarmClick));
    // These two are connected directly; their handlers parse with toInt and skip text that is not
    // a number instead of throwing.
    connect(ed_Bredd, &QLineEdit::editingFinished, this, &TF_Installningar::ed_BreddExit);
    connect(ed_Vanster, &QLineEdit::editingFinished, this, &TF_Installningar::ed_VansterExit);
    // Keys reach a combo box's edit through the box itself, or straight when the edit has the
    // focus; both are watched.
    for (QObject *o :
         {static_cast<QObject *>(co_Rader), static_cast<QObject *>(co_Rader->lineEdit()),
          static_cast<QObject *>(co_Uppdatera), static_cast<QObject *>(co_Uppdatera->lineEdit())})
        o->installEventFilter(this);

    // Settings are loaded before the window is centred and the focus is set.
    FormCreate();

    // The window is centred on the board's screen, or on the primary screen when it has no parent.
    WindowPlacement::centreOnScreen(this,
                                    board ? board->screen() : QGuiApplication::primaryScreen());
    ed_Bredd->setFocus();
}

TF_Installningar::~TF_Installningar()
{
    // The edits lose the focus while the window goes; nothing of it may run then.
    ed_Bredd->disconnect(this);
    ed_Vanster->disconnect(this);
    // The filters are removed as well, so that no key event reaches eventFilter while the child
    // widgets are destroyed after this body.
    for (QObject *o :
         {static_cast<QObject *>(co_Rader), static_cast<QObject *>(co_Rader->lineEdit()),
          static_cast<QObject *>(co_Uppdatera), static_cast<QObject *>(co_Uppdatera->lineEdit())})
        o->removeEventFilter(this);
}

void TF_Installningar::FormCreate()
{
    LoadSettings();
}

void TF_Installningar::LoadSettings()
{
    const SettingsTexts t = readSettingsTexts(boardSettingsPath());
    // The card's left edge comes from vanster and its width from bredd. Its top and height stay at
    // 83 and 313.
    pa_Mall->setGeometry(t.vanster, 83, t.bredd, 313);
    // The footer sits inside the card's 2-pixel bevel: x 2, y 313 - 2 - 31 = 280, and a width 4
    // less than the card. For example, bredd 225 gives a footer 221 wide, and bredd below 4 gives
    // 0.
    pa_FotMall->setGeometry(2, 313 - 2 - 31, std::max(0, t.bredd - 4), 31);
    // The edits are read back from the panel rather than from t, so they show the geometry the
    // panel took.
    ed_Bredd->setText(QString::number(pa_Mall->width()));
    ed_Vanster->setText(QString::number(pa_Mall->x()));
    showValue(co_Rader, t.rader);
    ed_GronSek->setText(t.gronsek);
    ed_GulSek->setText(t.gulsek);
    ed_RodSek->setText(t.rodsek);
    showValue(co_Uppdatera, t.update);
    cb_UpdateAll->setChecked(t.repaint);
    cb_Horisontalt->setChecked(t.horizontal);
    showValue(co_BongUtskrift, t.namn);
    // The helpers read their own keys from the same file after the board keys are shown.
    newTicketBoxes->load(boardSettingsPath());
    otherBoardsBoxes->load(boardSettingsPath());
    alarmBoxes->load(boardSettingsPath());
}

void TF_Installningar::SaveSettings()
{
    // currentText of an editable box is its edit text, so a value typed or loaded but not in the
    // list is saved as shown. If this write throws, none of the helpers' save calls run.
    writeSettingsTexts(boardSettingsPath(),
                       {ed_Bredd->text(), ed_Vanster->text(), co_Rader->currentText(),
                        ed_GronSek->text(), ed_GulSek->text(), ed_RodSek->text(),
                        co_Uppdatera->currentText(), cb_UpdateAll->isChecked(),
                        cb_Horisontalt->isChecked(), co_BongUtskrift->currentText()});
    newTicketBoxes->save(boardSettingsPath());
    otherBoardsBoxes->save(boardSettingsPath());
    alarmBoxes->save(boardSettingsPath());
}

// Rebuilding the list would replace the displayed name, so it is taken first and shown again
// afterwards. For example, a stored "Kök" with names "Alla", "Kök" selects entry 1; a stored name
// not in the list stays in the edit text.
void TF_Installningar::setDeviceNames(const QStringList &names)
{
    const QString stored = co_BongUtskrift->currentText();
    co_BongUtskrift->clear();
    co_BongUtskrift->addItems(names);
    showValue(co_BongUtskrift, stored);
}

void TF_Installningar::stepWidth(int delta)
{
    const int width = StrToInt(ed_Bredd->text()) + delta; // throws before anything changes
    // The edit, the card and its footer change together; the footer stays 4 narrower. For example,
    // 225 with delta -1 gives 224 and a footer of 220.
    ed_Bredd->setText(QString::number(width));
    pa_Mall->resize(width, pa_Mall->height());
    pa_FotMall->resize(std::max(0, width - 4), pa_FotMall->height());
}

void TF_Installningar::stepLeft(int delta)
{
    // As with the width, invalid text throws here before the edit or the card changes; only the
    // card's x moves.
    const int left = StrToInt(ed_Vanster->text()) + delta;
    ed_Vanster->setText(QString::number(left));
    pa_Mall->move(left, pa_Mall->y());
}

void TF_Installningar::bu_VasterClick()
{
    stepWidth(-1);
}

void TF_Installningar::bu_HogerClick()
{
    stepWidth(+1);
}

void TF_Installningar::bu_VansterVansterClick()
{
    stepLeft(-1);
}

void TF_Installningar::bu_VansterHogerClick()
{
    stepLeft(+1);
}

void TF_Installningar::ed_BreddExit()
{
    bool ok = false;
    // Surrounding blanks are trimmed, so " 230 " gives 230. If the text is not a number, the card
    // keeps its size and the text stays as typed.
    const int width = ed_Bredd->text().trimmed().toInt(&ok);
    if (ok) {
        pa_Mall->resize(width, pa_Mall->height());
        pa_FotMall->resize(std::max(0, width - 4), pa_FotMall->height());
    }
}

void TF_Installningar::ed_VansterExit()
{
    bool ok = false;
    // Same rule as for the width: only a valid number moves the card, and invalid text is left in
    // the edit.
    const int left = ed_Vanster->text().trimmed().toInt(&ok);
    if (ok)
        pa_Mall->move(left, pa_Mall->y());
}

void TF_Installningar::bu_stangClick()
{
    SaveSettings(); // a failed write is reported and the window stays open
    // Reached only when SaveSettings returned without throwing.
    accept();
}

void TF_Installningar::bu_BytSkarmClick()
{
    // An unset std::function converts to false, so it is checked before the call. The window
    // closes only when the board reports that the change took place.
    if (screenChange && screenChange())
        reject(); // closes without saving
}

bool TF_Installningar::co_RaderKeyPress(QEvent *event)
{
    // Every typed character is discarded: the values are picked from the list. Tab still moves
    // the focus on.
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;
    // Returning true drops the event. Any key with text, plus Backspace and Delete, is dropped,
    // while keys without text, such as the arrows, pass through, so the list can still be stepped.
    return !key->text().isEmpty() || key->key() == Qt::Key_Backspace
        || key->key() == Qt::Key_Delete;
}

bool TF_Installningar::co_UppdateraKeyPress(QEvent *event)
{
    // The refresh-interval box follows the same rule as the row-count box.
    return co_RaderKeyPress(event);
}

void TF_Installningar::keyPressEvent(QKeyEvent *event)
{
    // The window closes only by its house button, its close box or the screen change; Escape
    // does nothing here.
    if (event->key() == Qt::Key_Escape) {
        // Accepting and returning here keeps QDialog's own Escape handling, which would reject the
        // window, from running.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TF_Installningar::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the two filtered boxes and their edits are handled here; every other
    // event goes to QDialog.
    if (event->type() == QEvent::KeyPress) {
        if (watched == co_Rader || watched == co_Rader->lineEdit())
            return co_RaderKeyPress(event);
        if (watched == co_Uppdatera || watched == co_Uppdatera->lineEdit())
            return co_UppdateraKeyPress(event);
    }
    return QDialog::eventFilter(watched, event);
}
