/*
 * Tests the main board window that BoardFixture starts: its fixed geometry and templates, its
 * position read from and written to SETTINGS.INI, and the options in the fixture's settings text.
 * It also covers how cards for tickets are laid out, aged, coloured, replaced by placeholders and
 * removed. Each test puts tickets into the fixture's database and starts the board at a known
 * size. It then drives refresh cycles, clock ticks or clicks and compares ids, places, colours and
 * statement counts. Places follow from the page size: 1178 × 764 holds three rows of 254 with 1
 * pixel between, and vertical-order columns lie 227 pixels apart.
 */
#include "BoardFixture.h"
#include "TicketRenderer.h"
#include "board/PageColumn.h"
#include "board/TicketPlaceholder.h"
#include "controls/Panel.h"
#include "controls/PixImageBox.h"
#include "controls/XiButton.h"
#include "pictures/TicketPicture.h"
#include "preview/BildPreview.h"
#include "settings/Installningar.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Board 1200 × 800: the page is 1178 × 764, rows 254 high, 1 pixel apart.
const QSize boardSize(1200, 800);
// Height of one row; a card that is not tall gets exactly this height.
constexpr int h = 254;

// Y of a 1-based row: row 1 at 0, row 2 at 255, row 3 at 510.
int top(int row)
{
    return (row - 1) * (h + 1);
}

} // namespace

class TestMainform : public QObject
{
    Q_OBJECT

private slots:
    void windowAndTemplates()
    {
        BoardFixture f;
        // Started without a size; the geometry checks below show a board 1200 pixels wide.
        TF_Mainform &b = f.start();
        QCOMPARE(b.windowTitle(), u"Tavlix"_s);
        QVERIFY(b.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(b.font().pixelSize(), 13);
        QCOMPARE(part<TPanel>(b, "pa_Top")->geometry(), QRect(0, 0, 1200, 36));
        QCOMPARE(part<TPanel>(b, "pa_Hoger")->geometry(), QRect(1200 - 344, 0, 344, 36));
        QCOMPARE(part<TPanel>(b, "pa_Status")->geometry(), QRect(0, 0, 249, 36));
        QCOMPARE(part<TXiButton>(b, "bu_Installningar")->geometry(), QRect(259, 0, 41, 35));
        QCOMPARE(part<TXiButton>(b, "bu_stang")->geometry(), QRect(302, 0, 41, 35));
        QCOMPARE(part<TXiButton>(b, "bu_stang")->colorScheme(), TColorScheme::csGraySkin);
        QCOMPARE(part<TXiButton>(b, "bu_stang")->glyph().size(), QSize(24, 24));
        QCOMPARE(part<PageColumn>(b, "PageControl1")->tabBar()->tabText(0), u"Pågående"_s);
        QCOMPARE(part<PageColumn>(b, "PageControl1")->tabBar()->tabText(1), u"Klara"_s);
        QCOMPARE(part<PageColumn>(b, "PageControl1")->currentIndex(), 0);
        // The pages start right under the top bar: nothing of the first row is cut off.
        QCOMPARE(part<CardArea>(b, "sb_Main")->size(), QSize(1178, 764));
        // 36 is the height of pa_Top, so the page begins directly below it.
        QCOMPARE(part<CardArea>(b, "sb_Main")->mapTo(&b, QPoint(0, 0)), QPoint(0, 36));
        QCOMPARE(part<TPanel>(b, "pa_Mall")->width(), 225);
        QCOMPARE(part<TPanel>(b, "pa_FotMall")->height(), 31);
        QCOMPARE(part<TPanel>(b, "pa_FotMall")->color(), QColor(0x7C, 0xD5, 0x6C));
        QCOMPARE(part<TPanel>(b, "pa_MallKlocka")->width(), 80);
        QCOMPARE(part<TPanel>(b, "pa_MallKlocka")->font().pixelSize(), 32);
        QVERIFY(part<TPanel>(b, "pa_MallKlocka")->font().bold());
        QCOMPARE(part<TXiButton>(b, "bu_Mall")->caption(), u"OK"_s);
        QCOMPARE(part<TXiButton>(b, "bu_Mall")->colorScheme(), TColorScheme::csGrassSkin);
        QCOMPARE(part<TXiButton>(b, "bu_MallReady")->caption(), u"X"_s);
        QCOMPARE(part<TXiButton>(b, "bu_MallReady")->colorScheme(), TColorScheme::csRedSkin);
        QCOMPARE(part<TPanel>(b, "pa_FotMallGul")->color(), QColor(0xE9, 0xE1, 0x58));
        QCOMPARE(part<TPanel>(b, "pa_FotMallRod")->color(), QColor(0xED, 0x9C, 0x9A));
        QVERIFY(!part<TPanel>(b, "pa_Mall")->isVisible());
        QVERIFY(!part<QLabel>(b, "im_Sharp")->isVisible());
        QCOMPARE(part<TPanel>(b, "pa_Status")->caption(), u"Databas kontakt OK"_s);
    }

    void sharpArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("shown");
        QTest::newRow("/sharp") << QStringList {u"/sharp"_s} << true;
        QTest::newRow("/SHARP") << QStringList {u"/SHARP"_s} << true;
        // Only the first argument is looked at, in either case, so /sharp given second shows
        // nothing.
        QTest::newRow("second argument") << QStringList {u"x"_s, u"/sharp"_s} << false;
        QTest::newRow("none") << QStringList {} << false;
    }

    void sharpArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, shown);
        BoardFixture f;
        TF_Mainform &b = f.start(boardSize, arguments);
        QCOMPARE(part<QLabel>(b, "im_Sharp")->isVisible(), shown);
        QCOMPARE(part<QLabel>(b, "im_Sharp")->size(), QSize(100, 15));
    }

    // The picture stays centred in the area whatever gives the area its size.
    void sharpFollowsTheArea()
    {
        BoardFixture f;
        TF_Mainform &b = f.start(boardSize, {u"/sharp"_s});
        // Centred in the 1178 × 764 page by integer division: x = 539, y = 374.
        QCOMPARE(part<QLabel>(b, "im_Sharp")->geometry(),
                 QRect((1178 - 100) / 2, (764 - 15) / 2, 100, 15));
        part<CardArea>(b, "sb_Main")->resize(600, 401); // the area alone, not the window
        // (600 - 100) / 2 = 250 and (401 - 15) / 2 = 193: the label follows the area's new size
        // while the window keeps its own.
        QCOMPARE(part<QLabel>(b, "im_Sharp")->geometry(), QRect(250, 193, 100, 15));
        QCOMPARE(b.size(), boardSize);
    }

    void placementFromSharedSettings_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QPoint>("position");
        // Section and key names match in any case, and a value that is not a number reads as 0.
        // Spaces around a number are ignored, so " 40 " reads as 40.
        QTest::newRow("abc and 50")
            << QByteArray("[SALVIO]\r\nTAVLIX_X=abc\r\nTAVLIX_Y=50\r\n") << QPoint(0, 50);
        QTest::newRow("no file") << QByteArray() << QPoint(0, 0);
        QTest::newRow("both") << QByteArray("[salvio]\r\ntavlix_x=30\r\ntavlix_y= 40 \r\n")
                              << QPoint(30, 40);
    }

    void placementFromSharedSettings()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QPoint, position);
        BoardFixture f;
        if (!settings.isEmpty())
            writeBytes(f.install.filePath(u"SETTINGS.INI"_s), settings);
        // Constructed but not started: the position must already be applied when the constructor
        // returns.
        TF_Mainform b;
        QCOMPARE(b.pos(), position);
    }

    void positionStoredOnClose()
    {
        BoardFixture f;
        writeBytes(f.install.filePath(u"SETTINGS.INI"_s), "[Kassa]\r\nNr=2\r\n");
        TF_Mainform &b = f.start();
        b.move(12, -3);
        QTest::mouseClick(part<TXiButton>(b, "bu_stang"), Qt::LeftButton, {}, QPoint(20, 17));
        QVERIFY(!b.isVisible());
        // The existing [Kassa] section is kept as it was, and the position goes into an added
        // SALVIO section, the negative y included.
        QCOMPARE(readBytes(f.install.filePath(u"SETTINGS.INI"_s)),
                 QByteArray("[Kassa]\r\nNr=2\r\n[SALVIO]\r\nTAVLIX_X=12\r\nTAVLIX_Y=-3\r\n"));
    }

    void positionThatCannotBeStored()
    {
        BoardFixture f;
        QDir(f.install.path()).mkdir(u"SETTINGS.INI"_s); // a folder where the file would be
        TF_Mainform &b = f.start();
        b.close();
        // A folder in place of the file makes the write fail. The failure is reported exactly
        // once, and the close still goes through.
        QCOMPARE(f.reports.size(), 1);
        QVERIFY(f.reports.first().startsWith(u"Tavlix|Unable to write to "_s));
        QVERIFY(!b.isVisible()); // the board still closes
    }

    // "Byt skärm": the maximized board gets a frame and its normal size; the first resize after
    // that (a maximize on another screen) makes it borderless again.
    void screenChange()
    {
        BoardFixture f;
        TF_Mainform &b = f.start();
        b.showMaximized();
        QTRY_VERIFY(b.isMaximized());
        TF_Installningar *w = openSettings(b);
        QVERIFY(w);
        QTest::mouseClick(w->bu_BytSkarm, Qt::LeftButton, {}, QPoint(20, 17));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTRY_VERIFY(!b.isMaximized());
        QVERIFY(!(b.windowFlags() & Qt::FramelessWindowHint));
        QVERIFY(b.screenChanging());
        QVERIFY(!QFile::exists(f.install.filePath(u"SPISKO.INI"_s)));
        b.move(40, 30); // moving alone keeps the frame
        QTest::qWait(50);
        QVERIFY(b.screenChanging());
        // A drag of its edge. The offscreen platform reports no resize when the board returns to
        // its normal size, so the first size it reports is still the maximized one.
        b.resize(900, 600);
        // Only this second resize counts as the one after the switch: it clears screenChanging and
        // makes the board frameless again.
        b.resize(950, 650);
        QTRY_VERIFY(!b.screenChanging());
        QVERIFY(b.windowFlags() & Qt::FramelessWindowHint);
    }

    void settingsApplied()
    {
        // BREDD sets the card width to 200 and VANSTER the template's x to 7, while RADER=abc
        // leaves rowCount at 3. UPDATE is in seconds, so 7 gives 7000 ms. J switches REPAINT and
        // HORIZONTAL on, and an empty NAMN leaves deviceName empty.
        BoardFixture f("[BONG]\r\nBREDD=200\r\nVANSTER=7\r\n[SKARM]\r\nRADER=abc\r\nUPDATE=7\r\n"
                       "REPAINT=J\r\nHORIZONTAL=J\r\nNAMN=\r\n");
        TF_Mainform b;
        QCOMPARE(part<TPanel>(b, "pa_Mall")->width(), 200);
        QCOMPARE(part<TPanel>(b, "pa_Mall")->x(), 7);
        QCOMPARE(b.rowCount(), 3);
        QCOMPARE(b.refresh().updateTimer().interval(), 7000);
        QVERIFY(b.repaintAll());
        QVERIFY(b.horizontalOrder());
        QVERIFY(part<CardArea>(b, "sb_Main")->vertBarVisible());
        QVERIFY(part<CardArea>(b, "sb_Ready")->vertBarVisible());
        QCOMPARE(b.deviceName(), QString());
        // Only constructed, the board already runs the link's ti_InitieraDB, and having read no
        // ticket its lastId is 0.
        QVERIFY(b.refresh().link().ti_InitieraDB.isActive());
        QCOMPARE(b.lastId(), 0);
    }

    void refreshPeriodOfAtLeastOneSecond()
    {
        BoardFixture f("[SKARM]\r\nUPDATE=0\r\nRADER=-2\r\n[BONG]\r\nBREDD=0\r\n");
        f.add();
        f.add();
        TF_Mainform &b = f.start(boardSize);
        // UPDATE=0 is raised to the one-second minimum.
        QCOMPARE(b.refresh().updateTimer().interval(), 1000);
        QCOMPARE(b.mainCards().size(), size_t(2)); // rows and width below 1 count as 1
    }

    void longestRefreshPeriod()
    {
        BoardFixture f("[SKARM]\r\nUPDATE=3000000\r\n");
        f.add();
        TF_Mainform &b = f.start(boardSize);
        // 3000000 s is 3 000 000 000 ms, above the int maximum of 2 147 483 647. The interval is
        // clamped rather than wrapped, and the timer still runs.
        QCOMPARE(b.refresh().updateTimer().interval(), std::numeric_limits<int>::max());
        QVERIFY(b.refresh().updateTimer().isActive());
    }

    void fullBuildInNumberOrder()
    {
        BoardFixture f;
        for (int i = 0; i < 7; ++i)
            f.add();
        TF_Mainform &b = f.start(boardSize);
        QCOMPARE(b.mainCards().size(), size_t(7));
        QCOMPARE(f.ids(b.mainCards()),
                 (QList<QString> {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s}));
        // Vertical order fills a column top to bottom before the next one, three rows to a column,
        // so ticket 7 starts the third column at x 454.
        QCOMPARE(f.places(b.mainCards()),
                 (QList<QPoint> {{0, top(1)},
                                 {0, top(2)},
                                 {0, top(3)},
                                 {227, top(1)},
                                 {227, top(2)},
                                 {227, top(3)},
                                 {454, top(1)}}));
        QCOMPARE(b.lastId(), 7);
        // Seven slots used; nextRow 2 is where ticket 8 would go, under ticket 7.
        QCOMPARE(b.layoutState().mainSlots, 7);
        QCOMPARE(b.layoutState().nextRow, 2);
        QVERIFY(part<CardArea>(b, "sb_Main")->isVisible());
        QVERIFY(b.refresh().updateTimer().isActive());

        const TBoxInfo &card = *b.mainCards().front();
        QCOMPARE(card.Panel->size(), QSize(225, h));
        QCOMPARE(card.FootPanel->geometry(), QRect(0, h - 31, 225, 31));
        QCOMPARE(card.ClockPanel->geometry(), QRect(0, 0, 80, 31));
        QCOMPARE(card.ClockPanel->caption(), QString()); // empty for its first second
        QCOMPARE(card.ImageBox->geometry(), QRect(0, 0, 225, h - 31));
        QCOMPARE(card.ImageBox->imageScale(), 39); // 225 / 576 = 39.06 %
        QVERIFY(card.ImageBox->Image()->resample());
        QVERIFY(b.model().clock().isActive());
        QCOMPARE(card.Panel->number(), 1);
        const auto *button = card.FootPanel->findChild<TXiButton *>();
        // The button sits at the right end of the foot: 225 - 35 = 190.
        QCOMPARE(button->geometry(), QRect(190, 0, 35, 31));
        QCOMPARE(button->caption(), u"OK"_s);
    }

    void incrementalBuildContinuesTheLayout()
    {
        BoardFixture f;
        for (int i = 0; i < 7; ++i)
            f.add();
        TF_Mainform &b = f.start(boardSize);
        const int before = b.refresh().link().database().statementsSent();
        // Nothing new: the health check, the count and the numbers of the open tickets.
        cycle(b);
        QCOMPARE(b.refresh().link().database().statementsSent(), before + 3);
        for (int i = 0; i < 3; ++i)
            f.add();
        cycle(b);
        QCOMPARE(b.mainCards().size(), size_t(10));
        // The three new cards continue the layout where nextRow 2 left it in the third column,
        // then open a fourth at 681; nothing starts over.
        QCOMPARE(f.places(b.mainCards()).mid(7),
                 (QList<QPoint> {{454, top(2)}, {454, top(3)}, {681, top(1)}}));
        QCOMPARE(b.lastId(), 10);
        QVERIFY(b.refresh().updateTimer().isActive());
    }

    void repaintRebuildsEveryCycle()
    {
        BoardFixture f("[SKARM]\r\nREPAINT=J\r\n");
        f.add();
        f.add();
        f.add();
        TF_Mainform &b = f.start(boardSize);
        QCOMPARE(b.mainCards().size(), size_t(3));
        TQuery other(f.posDb); // another board marks ticket 2 done
        other.setLines({u"Update Tavlix Set Status = 1, "_s, u"Sekunder =20"_s, u"where ID=2"_s});
        other.execSql();
        cycle(b);
        // With REPAINT the whole tab is rebuilt, so ticket 3 moves up into row 2, where ticket 2
        // was.
        QCOMPARE(f.ids(b.mainCards()), (QList<QString> {u"1"_s, u"3"_s}));
        QCOMPARE(f.places(b.mainCards()), (QList<QPoint> {{0, top(1)}, {0, top(2)}}));
    }

    // Without REPAINT a ticket finished on another board leaves at the next cycle, the cards
    // after it closing the gap, unless SYNKA says the board does not follow the others.
    void aTicketDoneElsewhere_data()
    {
        QTest::addColumn<QByteArray>("spisko");
        QTest::addColumn<QList<QString>>("ids");
        QTest::newRow("following") << QByteArray() << QList<QString> {u"1"_s, u"3"_s};
        QTest::newRow("not following")
            << QByteArray("[SKARM]\r\nSYNKA=N\r\n") << QList<QString> {u"1"_s, u"2"_s, u"3"_s};
    }

    void aTicketDoneElsewhere()
    {
        QFETCH(QByteArray, spisko);
        QFETCH(QList<QString>, ids);
        BoardFixture f(spisko);
        f.add();
        f.add();
        f.add();
        TF_Mainform &b = f.start(boardSize);
        const QList<QPoint> places = f.places(b.mainCards());
        TQuery other(f.posDb);
        other.setLines({u"Update Tavlix Set Status = 1, "_s, u"Sekunder =20"_s, u"where ID=2"_s});
        other.execSql();
        cycle(b);
        QCOMPARE(f.ids(b.mainCards()), ids);
        // The remaining cards take the first places in order. When following, ticket 3 moves into
        // ticket 2's place; when not following, all three stay where they were.
        QCOMPARE(f.places(b.mainCards()), places.mid(0, ids.size()));
        const int sent = b.refresh().link().database().statementsSent();
        cycle(b); // nothing more changed
        QCOMPARE(f.ids(b.mainCards()), ids);
        // Once the change is taken in, a further cycle costs only the three idle statements again.
        QCOMPARE(b.refresh().link().database().statementsSent(), sent + 3);
    }

    // A picture that cannot be shown still gets its card, one row high, in its place.
    void damagedPictureGetsAPlaceholderCard()
    {
        BoardFixture f;
        f.add();
        // The first 200 bytes of this picture cannot be decoded, and its full length appears in
        // the reason below.
        const QByteArray whole = BoardFixture::picture(300);
        f.addBytes(whole.left(200)); // truncated
        f.addBytes(QByteArray()); // empty
        f.add();
        TF_Mainform &b = f.start(boardSize);
        QCOMPARE(f.ids(b.mainCards()), (QList<QString> {u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
        QCOMPARE(f.places(b.mainCards()),
                 (QList<QPoint> {{0, top(1)}, {0, top(2)}, {0, top(3)}, {227, top(1)}}));
        QCOMPARE(b.lastId(), 4);
        QVERIFY(f.reports.isEmpty());
        // Gives an empty reason for a card with no placeholder, such as ticket 1 with its good
        // picture.
        const auto reasonOf = [&b](size_t i) {
            const auto *placeholder =
                qobject_cast<TicketPlaceholder *>(b.mainCards()[i]->Placeholder);
            return placeholder ? placeholder->reason() : QString();
        };
        QCOMPARE(reasonOf(0), QString());
        QCOMPARE(whole.size(), 21662); // the thousands set apart, as Swedish writes them
        QCOMPARE(reasonOf(1), u"avkortad: 200 av 21 662 byte"_s);
        QCOMPARE(reasonOf(2), u"tom"_s);
        // A placeholder card has no ImageBox, yet it keeps the usual row height and the same OK
        // button.
        QVERIFY(!b.mainCards()[1]->ImageBox);
        QCOMPARE(b.mainCards()[1]->Panel->height(), h);
        QCOMPARE(b.mainCards()[1]->FootPanel->findChild<TXiButton *>()->caption(), u"OK"_s);
        // The log names each ticket once.
        const QByteArray log = readBytes(f.install.filePath(u"tavlix.log"_s));
        // Two CRLF line ends: one line for each damaged ticket.
        QCOMPARE(log.count("\r\n"), 2);
        QVERIFY(log.contains("Bong 2 kunde inte visas: avkortad"));
        QVERIFY(log.contains("Bong 3 kunde inte visas: tom"));
        // Not read again: the idle cycle reads no picture.
        const int before = b.refresh().link().database().statementsSent();
        cycle(b);
        QCOMPARE(b.refresh().link().database().statementsSent(), before + 3);
        QCOMPARE(f.ids(b.mainCards()), (QList<QString> {u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
        // Rebuilt, the same tickets are not logged again.
        b.refresh().ReloadBongs();
        QVERIFY(settle(b));
        QCOMPARE(f.ids(b.mainCards()), (QList<QString> {u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
        QCOMPARE(readBytes(f.install.filePath(u"tavlix.log"_s)), log);
    }

    // An open ticket at or below LastId that is not on the tab comes with the next cycle, placed
    // like a new ticket, and once.
    void missingTicketsBelowLastId_data()
    {
        QTest::addColumn<bool>("reopened");
        QTest::newRow("lower number committed late") << false;
        QTest::newRow("reopened on another board") << true;
    }

    void missingTicketsBelowLastId()
    {
        QFETCH(bool, reopened);
        BoardFixture f("[SKARM]\r\nNAMN=K\xf6k\r\n"); // Windows-1252
        const QDateTime now = QDateTime::currentDateTime();
        const int bar = f.pos->deviceNumber(u"Bar"_s);
        f.pos->insertTicket(f.kitchen, 0, std::nullopt, now, BoardFixture::picture(300), 1);
        // In the reopened case ticket 2 is stored from the start with status 1 and 40 seconds, so
        // no main card shows it until its status goes back to 0.
        if (reopened)
            f.pos->insertTicket(f.kitchen, 1, 40, now, BoardFixture::picture(300), 2);
        f.pos->insertTicket(f.kitchen, 0, std::nullopt, now, BoardFixture::picture(300), 4);
        TF_Mainform &b = f.start(boardSize);
        // Ticket 2 is absent in both cases while lastId is already 4, so it can come only from the
        // check for open tickets the board does not know.
        QCOMPARE(f.ids(b.mainCards()), (QList<QString> {u"1"_s, u"4"_s}));
        cycle(b);
        QCOMPARE(f.ids(b.mainCards()), (QList<QString> {u"1"_s, u"4"_s}));

        // Ticket 3 belongs to the Bar device, which NAMN does not select, so it never appears.
        f.pos->insertTicket(bar, 0, std::nullopt, now, BoardFixture::picture(300), 3);
        if (reopened) {
            QSqlQuery other(f.posDb.handle());
            QVERIFY(other.exec(u"UPDATE Tavlix SET Status = 0 WHERE ID = 2"_s));
        } else {
            f.pos->insertTicket(f.kitchen, 0, std::nullopt, now, BoardFixture::picture(300), 2);
        }
        cycle(b);
        // Ticket 2 is appended after 4 at the next free place, row 3, and lastId stays 4.
        QCOMPARE(f.ids(b.mainCards()), (QList<QString> {u"1"_s, u"4"_s, u"2"_s}));
        QCOMPARE(f.places(b.mainCards()), (QList<QPoint> {{0, top(1)}, {0, top(2)}, {0, top(3)}}));
        QCOMPARE(b.lastId(), 4);
        const int age = b.mainCards()[2]->Seconds; // a late commit's clock runs from its creation
        if (reopened)
            QCOMPARE(age, 40);
        else
            QVERIFY2(age >= 0 && age <= now.secsTo(QDateTime::currentDateTime()) + 1,
                     qPrintable(QString::number(age)));
        // The ids known now are 1, 2 and 4. The check below asks only for open tickets outside
        // them or known tickets that are no longer open, so this cycle reads nothing new.
        const int before = b.refresh().link().database().statementsSent();
        cycle(b);
        QCOMPARE(b.refresh().link().database().statementsSent(), before + 3);
        QCOMPARE(f.ids(b.mainCards()), (QList<QString> {u"1"_s, u"4"_s, u"2"_s}));
        // The check asks only for tickets the board does not know: an idle cycle reads no row.
        QVERIFY(f.statementsLogged().contains(
            u"And ((Status = 0 And ID not in (1, 2, 4)) Or (Status <> 0 And ID in (1, 2, 4)))"_s));
        QVERIFY(f.reports.isEmpty());
    }

    // Horizontal order: a damaged picture's card takes its cell; on a cell covered by a tall card
    // above, it first moves past that cell, as any card does.
    void damagedPictureInTheHorizontalOrder()
    {
        BoardFixture f("[SKARM]\r\nHORIZONTAL=J\r\n");
        const QByteArray damaged = BoardFixture::picture(300).left(200);
        f.add(); // (0, 1)
        f.add(1000); // (1, 1), 390 shown: covers (1, 2)
        f.addBytes(damaged); // (2, 1)
        f.add(); // (3, 1)
        f.add(); // (0, 2)
        f.addBytes(damaged); // (1, 2) is covered: (2, 2)
        f.add(); // (3, 2)
        f.add(); // (0, 3)
        // 22 + 4 × 230 leaves a 920-pixel page, as 1200 leaves 1178: four columns 230 apart.
        TF_Mainform &b = f.start(QSize(22 + 4 * 230, 800)); // four columns
        QCOMPARE(f.ids(b.mainCards()),
                 (QList<QString> {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s}));
        QCOMPARE(f.places(b.mainCards()),
                 (QList<QPoint> {{0, 0},
                                 {230, 0},
                                 {460, 0},
                                 {690, 0},
                                 {0, top(2)},
                                 {460, top(2)},
                                 {690, top(2)},
                                 {0, top(3)}}));
        QCOMPARE(b.mainCards()[5]->Col, 2);
        QCOMPARE(b.mainCards()[6]->Col, 3);
        // Nine slots for eight cards: the covered cell (1, 2) counts as a used slot.
        QCOMPARE(b.layoutState().mainSlots, 9);
        QCOMPARE(b.layoutState().nextRow, 3);
        // Ticket 8 took (0, 3), so the next card would go to column 1 of row 3.
        QCOMPARE(b.layoutState().nextCol, 1);
    }

    // A ticket is tall when the picture, at the scale its card shows it, is taller than a row.
    void tallnessComparesTheShownHeight_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("cardHeight");
        QTest::addColumn<int>("row");
        // 225 / 576 = 0.3906 rounds down to 39 %: 652 × 0.39 = 254.3 fits one row.
        QTest::newRow("rounded down") << QSize(576, 652) << 39 << 254 << h << 1;
        // 225 / 600 = 0.375 rounds to 38 %: 675 × 0.38 = 256.5 shows 256, taller than a row.
        QTest::newRow("rounded up") << QSize(600, 675) << 38 << 256 << 256 << 2;
    }

    void tallnessComparesTheShownHeight()
    {
        QFETCH(QSize, picture);
        QFETCH(int, scale);
        QFETCH(int, shown);
        QFETCH(int, cardHeight);
        QFETCH(int, row);
        BoardFixture f;
        QImage image(picture, QImage::Format_RGB32);
        image.fill(Qt::white);
        // A white picture of exactly the chosen size, followed by a normal ticket whose card shows
        // where the next row starts.
        f.addBytes(bmpBytes(image, 1));
        f.add();
        TF_Mainform &b = f.start(boardSize);
        const TBoxInfo &card = *b.mainCards()[0];
        QCOMPARE(card.ImageBox->imageScale(), scale);
        QCOMPARE(card.ImageBox->Image()->height(), shown);
        QCOMPARE(card.Panel->height(), cardHeight);
        QCOMPARE(card.Row, row);
        // The next card starts right below the rows this one covers.
        QCOMPARE(b.mainCards()[1]->Panel->pos(), QPoint(0, top(row + 1)));
    }

    // The select of the incremental build fails in the database (the driver reads its rows when
    // it runs the statement): the cards already on the board stay, the cycle goes on.
    void databaseErrorMidBuild()
    {
        BoardFixture f;
        f.add();
        f.add();
        TF_Mainform &b = f.start(boardSize);
        f.add();
        f.add();
        QSqlQuery sql(f.posDb.handle());
        // The real table is renamed and a view takes its name. For ID 3 the view passes json() a
        // text that is not JSON, so reading that row fails inside the database.
        QVERIFY(sql.exec(u"ALTER TABLE Tavlix RENAME TO TavlixData"_s));
        QVERIFY(sql.exec(u"CREATE VIEW Tavlix AS SELECT ID, LopNrFavUt, Status, Sekunder, Skapad, "
                         "CASE WHEN ID = 3 THEN json('trasig') ELSE Bong END AS Bong, "
                         "NULL AS BongChanged FROM TavlixData"_s));
        cycle(b);
        // Tickets 1 and 2 from the start stay, and 3 and 4 are not added.
        QCOMPARE(f.ids(b.mainCards()), (QList<QString> {u"1"_s, u"2"_s}));
        // No box waits for a press: the status line and the log tell.
        QVERIFY(f.reports.isEmpty());
        QCOMPARE(part<TPanel>(b, "pa_Status")->caption(), u"Fel vid läsning av bongar"_s);
        const QByteArray log = readBytes(f.install.filePath(u"tavlix.log"_s));
        QVERIFY2(log.contains("malformed JSON"), log.constData());
        QVERIFY(part<CardArea>(b, "sb_Main")->isVisible());
        QVERIFY(b.refresh().updateTimer().isActive());
        // lastId stays 2, so once the table is back, the next cycle reads 3 and 4.
        QCOMPARE(b.lastId(), 2);
        cycle(b); // the same failure is not logged again
        QCOMPARE(readBytes(f.install.filePath(u"tavlix.log"_s)), log);
        // The table mended: the next cycle recovers by itself, and the status line says so.
        QVERIFY(sql.exec(u"DROP VIEW Tavlix"_s));
        QVERIFY(sql.exec(u"ALTER TABLE TavlixData RENAME TO Tavlix"_s));
        cycle(b);
        QCOMPARE(f.ids(b.mainCards()), (QList<QString> {u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
        QCOMPARE(part<TPanel>(b, "pa_Status")->caption(), u"Databas kontakt OK"_s);
        QVERIFY(f.reports.isEmpty());
    }

    void tallTicketsInTheVerticalOrder()
    {
        BoardFixture f;
        // Shown at 39 %: 1000 → 390 (1.5 rows), 300 → 117, 2000 → 780 (3 rows).
        f.add(1000);
        f.add(300);
        f.add(2000);
        f.add(2000);
        TF_Mainform &b = f.start(boardSize);
        // 1000 × 0.39 = 390 is taller than a row of 254, so the card covers two rows and ticket 2
        // starts in row 3.
        QCOMPARE(b.mainCards()[0]->Panel->height(), 390);
        QCOMPARE(b.mainCards()[0]->Row, 2);
        QCOMPARE(b.mainCards()[1]->Panel->pos(), QPoint(0, top(3)));
        QCOMPARE(b.mainCards()[2]->Panel->pos(), QPoint(227, top(1)));
        // 780 would cover three rows; the card is cut to two rows so that ticket 4 still fits in
        // row 3 of that column.
        QCOMPARE(b.mainCards()[2]->Panel->height(), 2 * h); // one row below it is left
        QCOMPARE(b.mainCards()[2]->Row, 2);
        QCOMPARE(b.mainCards()[3]->Panel->pos(), QPoint(227, top(3)));
        QCOMPARE(b.mainCards()[3]->Panel->height(), h); // the bottom row never grows
        // The image box is the card height less the 31-pixel foot, 359, below the picture's 390,
        // so it scrolls vertically; the width fits.
        QVERIFY(b.mainCards()[0]->ImageBox->verticalScrollBar()->isVisible());
        QVERIFY(!b.mainCards()[0]->ImageBox->horizontalScrollBar()->isVisible());
    }

    void horizontalOrder()
    {
        BoardFixture f("[SKARM]\r\nHORIZONTAL=J\r\n");
        for (int i = 0; i < 6; ++i)
            f.add();
        TF_Mainform &b = f.start(QSize(22 + 4 * 230, 800));
        // Horizontal order fills a row left to right, four cards to a row here, so the fifth card
        // starts row 2.
        QCOMPARE(
            f.places(b.mainCards()),
            (QList<QPoint> {{0, 0}, {230, 0}, {460, 0}, {690, 0}, {0, top(2)}, {230, top(2)}}));
        QCOMPARE(b.mainCards()[5]->Col, 1);
        QCOMPARE(b.layoutState().nextCol, 2);
        QCOMPARE(b.layoutState().nextRow, 2);
    }

    void clocksAndColours()
    {
        BoardFixture f;
        f.add(300, 0, 995);
        f.add(300, 0, 59);
        TF_Mainform &b = f.start(boardSize);
        TBoxInfo &late = *b.mainCards()[0];
        const QColor yellow(0xE9, 0xE1, 0x58), red(0xED, 0x9C, 0x9A), green(0x7C, 0xD5, 0x6C);
        b.model().clock().stop(); // only the ticks of the test
        QCOMPARE(late.Seconds, 995);
        QCOMPARE(late.FootPanel->color(), yellow);
        // 995 plus five ticks is 1000, still yellow; the sixth tick makes 1001, above 1000, and
        // turns the foot red.
        for (int tick = 1; tick <= 6; ++tick) {
            b.model().tick();
            QCOMPARE(late.FootPanel->color(), tick < 6 ? yellow : red);
        }
        QCOMPARE(late.Seconds, 1001);
        // 1001 s is 16 whole minutes, shown as 00:16.
        QCOMPARE(late.ClockPanel->caption(), u"00:16"_s);
        QCOMPARE(late.ClockPanel->color(), yellow); // the build colour stays

        TBoxInfo &young = *b.mainCards()[1];
        // 59 plus the six ticks is 65 seconds, one whole minute.
        QCOMPARE(young.Seconds, 65);
        QCOMPARE(young.ClockPanel->caption(), u"00:01"_s);
        QCOMPARE(young.FootPanel->color(), green);
        // One clock for every card: a card removed from the view counts on no other card.
        b.discardCard(CardLayout::Tab::Main, 0);
        // After the discard, one tick still adds exactly one second to the remaining card, 65 to
        // 66.
        b.model().tick();
        QCOMPARE(b.mainCards().size(), size_t(1));
        QCOMPARE(young.Seconds, 66);
        QCOMPARE(young.FootPanel->color(), green);
    }

    void ageColourRule_data()
    {
        QTest::addColumn<int>("age");
        QTest::addColumn<QColor>("color");
        const QColor yellow(0xE9, 0xE1, 0x58), red(0xED, 0x9C, 0x9A), green(0x7C, 0xD5, 0x6C);
        // Up to 500 seconds is green, 501 to 1000 yellow and 1001 on red; negative ages and 280
        // fall in green.
        QTest::newRow("-5") << -5 << green;
        QTest::newRow("279") << 279 << green;
        QTest::newRow("280, the band") << 280 << green;
        QTest::newRow("500") << 500 << green;
        QTest::newRow("501") << 501 << yellow;
        QTest::newRow("1000") << 1000 << yellow;
        QTest::newRow("1001") << 1001 << red;
    }

    void ageColourRule()
    {
        QFETCH(int, age);
        QFETCH(QColor, color);
        BoardFixture f;
        TF_Mainform b;
        QCOMPARE(b.AgeColor(age), color);
    }

    void doneTabBuild()
    {
        BoardFixture f;
        // Status 1 puts tickets 1 and 3 on the done tab, while ticket 2, with status 0, stays on
        // the main tab.
        f.add(300, 1, 754);
        f.add(300, 0);
        f.add(300, 1, 30);
        TF_Mainform &b = f.start(boardSize);
        showTab(b, 1);
        QCOMPARE(f.ids(b.readyCards()), (QList<QString> {u"1"_s, u"3"_s}));
        const TBoxInfo &done = *b.readyCards().front();
        // 754 s is 12 whole minutes, 00:12, and lies in the yellow band from 501 to 1000.
        QCOMPARE(done.ClockPanel->caption(), u"00:12"_s);
        QCOMPARE(done.FootPanel->color(), QColor(0xE9, 0xE1, 0x58));
        QCOMPARE(done.ClockPanel->color(), QColor(0xE9, 0xE1, 0x58));
        QCOMPARE(done.FootPanel->findChild<TXiButton *>()->caption(), u"X"_s);
        QCOMPARE(b.lastId(), 2); // the done tab does not move it
        // Selecting it again builds it again, as the table is now.
        f.add(300, 1, 5);
        // Ticket 4 was added while the done tab was already built; leaving the tab and coming back
        // shows it.
        showTab(b, 0);
        showTab(b, 1);
        QCOMPARE(b.readyCards().size(), size_t(3));
    }

    // A black-and-white ticket costs a card no more at 8, 24 or 32 bits than at 1 bit, and the
    // card, open or done, and its preview hold exactly the decoded pixels and know the form they
    // were decoded in.
    void cardKeepsACompactCopy_data()
    {
        QTest::addColumn<int>("depth");
        for (int depth : {1, 8, 24, 32})
            QTest::addRow("%d-bit", depth) << depth;
    }

    void cardKeepsACompactCopy()
    {
        QFETCH(int, depth);
        // A fixed seed makes the rendered ticket the same on every run.
        QRandomGenerator random(5);
        const QImage printed = renderTicket(randomTicket(1, u"Kök"_s, random));
        const QByteArray bytes = bmpBytes(printed, depth);
        const QImage decoded = QImage::fromData(bytes, "BMP");
        // Size of the same ticket loaded from a 1-bit BMP; the bound for every depth is half again
        // as much.
        const qint64 oneBit = TicketPicture::load(bmpBytes(printed, 1)).image.sizeInBytes();
        BoardFixture f;
        f.addBytes(bytes);
        // A second ticket with the same bytes and status 1 puts one card on each tab.
        f.pos->insertTicket(f.kitchen, 1, 60, QDateTime::currentDateTime(), bytes);
        TF_Mainform &b = f.start(boardSize);
        showTab(b, 1);
        QCOMPARE(b.mainCards().size(), size_t(1));
        QCOMPARE(b.readyCards().size(), size_t(1));
        for (const CardList *list : {&b.mainCards(), &b.readyCards()}) {
            const QImage copy = list->front()->ImageBox->Image()->picture().image();
            QVERIFY2(copy.sizeInBytes() <= oneBit * 3 / 2,
                     qPrintable(u"%1 bytes"_s.arg(copy.sizeInBytes())));
            // Both images are converted to one format, so the comparison is of pixels, not of how
            // they are stored.
            QCOMPARE(copy.convertToFormat(QImage::Format_ARGB32),
                     decoded.convertToFormat(QImage::Format_ARGB32));
            QCOMPARE(list->front()->ImageBox->Image()->picture().decodedFormat(), decoded.format());
        }
        showTab(b, 0);
        const TBoxInfo &card = *b.mainCards().front();
        QTest::mouseClick(card.ImageBox->Image(), Qt::LeftButton, {}, QPoint(30, 30));
        const auto previews = b.findChildren<TF_BildPreview *>();
        QCOMPARE(previews.size(), 1);
        QCOMPARE(previews[0]->Bild->Image()->picture().image().cacheKey(),
                 card.ImageBox->Image()->picture().image().cacheKey()); // shared, not copied
        QCOMPARE(previews[0]->Bild->Image()->picture().decodedFormat(), decoded.format());
    }

    void deviceFilter()
    {
        BoardFixture f("[SKARM]\r\nNAMN=Bar\r\n");
        const int bar = f.pos->deviceNumber(u"Bar"_s);
        f.add();
        f.pos->insertTicket(bar, 0, std::nullopt, QDateTime::currentDateTime(),
                            BoardFixture::picture(300));
        TF_Mainform &b = f.start(boardSize);
        // Only the ticket inserted for the Bar device is shown; the ticket from f.add is filtered
        // out.
        QCOMPARE(f.ids(b.mainCards()), QList<QString> {u"2"_s});
    }
};

QTEST_MAIN(TestMainform)
#include "tst_mainform.moc"
