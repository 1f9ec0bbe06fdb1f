/*
 * Checks that the board's timers drive their handlers. Each test reaches a timer through the board
 * or its preview and checks that it runs with the expected interval. It then fires the timer by
 * hand and checks the cards or captions it changed. A timer the event loop would also fire is
 * stopped first, so only the test's own tick counts.
 */
#include "BoardFixture.h"
#include "board/PageColumn.h"
#include "controls/PixImageBox.h"
#include "controls/XiButton.h"
#include "preview/BildPreview.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The board's own timers run their handlers: each is fired through its timeout signal, as the
// event loop fires it, so a timer that is not connected, not started or set to another interval
// fails here.

namespace {

const QSize boardSize(1200, 800);

// invokeMethod on the timer's own thread runs the connected slots before it returns, so the checks
// right after a fire already see their effect. It returns false when the object has no signal of
// that name, which fails the test.
void fire(QTimer *timer)
{
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
}

void press(const TBoxInfo &record)
{
    // Clicks the first TXiButton in the card's foot. The point 17, 15 lies inside the 35 × 31
    // button the board puts there.
    QTest::mouseClick(record.FootPanel->findChild<TXiButton *>(), Qt::LeftButton, {},
                      QPoint(17, 15));
}

} // namespace

class TestBoardTimers : public QObject
{
    Q_OBJECT

private slots:
    void cardClockTicksEverySecond()
    {
        BoardFixture f;
        f.add(300, 0, 59);
        f.add(300, 0, 1000);
        TF_Mainform &b = f.start(boardSize);
        TBoxInfo &first = *b.mainCards()[0];
        TBoxInfo &second = *b.mainCards()[1];
        // One clock for every open card.
        QTimer &clock = b.model().clock();
        QVERIFY(clock.isActive());
        QVERIFY(!clock.isSingleShot());
        QCOMPARE(clock.interval(), 1000);
        // Stopped so the event loop adds no tick of its own; the fire below is the only one. 59
        // becomes 60, shown as 00:01 in whole minutes, and 1000 becomes 1001.
        clock.stop();
        fire(&clock);
        QCOMPARE(first.Seconds, 60);
        QCOMPARE(first.ClockPanel->caption(), u"00:01"_s);
        QCOMPARE(second.Seconds, 1001);
        QCOMPARE(second.FootPanel->color(), QColor(0xED, 0x9C, 0x9A)); // past the red limit
    }

    void okWaitsFiftyMillisecondsThenFinishes()
    {
        BoardFixture f;
        f.add();
        f.add();
        TF_Mainform &b = f.start(boardSize);
        // Pressing OK on the second card only starts ti_ReArrange: the card stays on the board
        // until the timer fires.
        press(*b.mainCards()[1]);
        QVERIFY(part<QTimer>(b, "ti_ReArrange")->isActive());
        QCOMPARE(part<QTimer>(b, "ti_ReArrange")->interval(), 50);
        QCOMPARE(b.mainCards().size(), size_t(2));
        fire(part<QTimer>(b, "ti_ReArrange"));
        QVERIFY(settle(b));
        QCOMPARE(f.ids(b.mainCards()), QList<QString> {u"1"_s});
        QVERIFY(!part<QTimer>(b, "ti_ReArrange")->isActive()); // once only
    }

    void xWaitsFiftyMillisecondsThenReopens()
    {
        BoardFixture f;
        f.add();
        f.add(300, 1, 30);
        TF_Mainform &b = f.start(boardSize);
        showTab(b, 1);
        QCOMPARE(b.readyCards().size(), size_t(1));
        // X on a done card likewise only starts ti_ReArrangeReady. After it fires, ticket 2 leaves
        // the done tab and joins ticket 1 on the main tab in number order.
        press(*b.readyCards()[0]);
        QVERIFY(part<QTimer>(b, "ti_ReArrangeReady")->isActive());
        QCOMPARE(part<QTimer>(b, "ti_ReArrangeReady")->interval(), 50);
        QCOMPARE(b.readyCards().size(), size_t(1));
        fire(part<QTimer>(b, "ti_ReArrangeReady"));
        QVERIFY(settle(b));
        QCOMPARE(b.readyCards().size(), size_t(0));
        QCOMPARE(f.ids(b.mainCards()), (QList<QString> {u"1"_s, u"2"_s}));
        QVERIFY(!part<QTimer>(b, "ti_ReArrangeReady")->isActive());
    }

    void previewClockTicksEverySecond()
    {
        BoardFixture f;
        f.add(300, 0, 120);
        TF_Mainform &b = f.start(boardSize);
        TBoxInfo &card = *b.mainCards()[0];
        // Clicking the picture opens a TF_BildPreview as a child of the board. Its clock starts
        // from the card's age, 120 here, so one fire gives 121, still shown as 00:02.
        QTest::mouseClick(card.ImageBox->Image(), Qt::LeftButton, {}, QPoint(30, 30));
        auto *preview = b.findChild<TF_BildPreview *>();
        QVERIFY(preview);
        QVERIFY(preview->ti_Sekunder.isActive());
        QCOMPARE(preview->ti_Sekunder.interval(), 1000);
        const int age = preview->age();
        fire(&preview->ti_Sekunder);
        QCOMPARE(preview->age(), age + 1);
        QCOMPARE(preview->pa_MallKlocka->caption(), u"00:02"_s);
        preview->close();
    }
};

QTEST_MAIN(TestBoardTimers)
#include "tst_boardtimers.moc"
