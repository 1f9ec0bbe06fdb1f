#include "BoardFixture.h"
#include "PgFixture.h"
#include "TcpProxy.h"
#include "board/TicketPlaceholder.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTest>

#include <memory>
#include <numeric>

using namespace Qt::StringLiterals;
using CardLayout::Tab;

namespace {

// About a megabyte a second: a busy kitchen Wi-Fi, or a database reached over the internet.
constexpr qint64 slowLink = 1000 * 1000;

// What a board on a slow link showed while it built a tab: when the cards stood and the pictures
// came, in which order, and whether the status line ever claimed contact while pictures were
// still missing.
class Watch : public QObject
{
public:
    Watch(TF_Mainform &board, Tab tab)
        : m_board(board)
        , m_tab(tab)
    {
        TicketModel &model = board.model();
        connect(&model, &TicketModel::replaced, this, [this](Tab t, const std::vector<Ticket> &b) {
            if (t != m_tab)
                return;
            placedAfter = m_clock.elapsed();
            placed = int(b.size());
            cardsWhenPlaced = int(cards().size());
        });
        connect(&model, &TicketModel::pictureArrived, this, [this](Tab t, int number) {
            if (t != m_tab)
                return;
            if (arrivals.isEmpty())
                firstPictureAfter = m_clock.elapsed();
            arrivals.append(number);
            checkLastId();
        });
        connect(&board.refresh(), &RefreshCycle::currentChanged, this,
                [this](bool current) { alarms += !current; });
        connect(&board.refresh(), &RefreshCycle::statusChanged, this, [this](const QString &text) {
            statuses.append(text);
            if (text == u"Databas kontakt OK"_s && waiting() > 0)
                ++falseContacts;
        });
        m_clock.start();
    }

    const CardList &cards() const
    {
        return m_tab == Tab::Main ? m_board.mainCards() : m_board.readyCards();
    }

    // Cards that still wait for their pictures.
    int waiting() const
    {
        int n = 0;
        for (const auto &record : cards()) {
            const auto *placeholder = qobject_cast<TicketPlaceholder *>(record->Placeholder);
            n += placeholder && placeholder->isWaiting();
        }
        return n;
    }

    // LastId never stands at or above a ticket whose picture has not arrived.
    void checkLastId()
    {
        if (m_tab != Tab::Main)
            return;
        for (const auto &record : cards()) {
            const auto *placeholder = qobject_cast<TicketPlaceholder *>(record->Placeholder);
            if (placeholder && placeholder->isWaiting() && record->Number <= m_board.lastId())
                ++lastIdPastMissing;
        }
    }

    qint64 placedAfter = -1;
    int placed = 0;
    int cardsWhenPlaced = 0;
    qint64 firstPictureAfter = -1;
    QList<int> arrivals;
    QStringList statuses;
    int falseContacts = 0;
    int lastIdPastMissing = 0;
    int alarms = 0; // the board said it could not vouch for what it shows

private:
    TF_Mainform &m_board;
    Tab m_tab;
    QElapsedTimer m_clock;
};

bool reconnected(const QStringList &statuses)
{
    return statuses.contains(u"Ansluter till databas"_s)
        || statuses.contains(u"Ej kontakt med databasen"_s);
}

} // namespace

// Ticket pictures of a till printer's width saved as screen bitmaps, on PostgreSQL behind a link of
// about a megabyte a second: psqlODBC receives bytea as hex text, so a 2.3 MB ticket is 4.6 MB on
// the wire. The board's deadline and the driver's query timeout are a few seconds, far below what
// a whole tab takes to arrive.
class TestPgSlowLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_pg = std::make_unique<PgFixture>();
        QVERIFY2(m_pg->setUp(), qPrintable(m_pg->error()));
    }

    void init() { m_pg->resetTables(); }

    void cleanupTestCase() { m_pg.reset(); }

    // Every card stands at once with its clock; the pictures follow, oldest first on "Pågående"
    // and newest first on "Klara", each as soon as it is whole; no statement is given up, and the
    // status line says "Databas kontakt OK" only once the tab shows them all.
    void everyTicketOnScreen_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("tickets");
        QTest::addColumn<int>("height");
        QTest::addColumn<qint64>("firstWithinMs");
        QTest::newRow("Pågående, twenty tickets") << 0 << 20 << 1000 << qint64(10000);
        QTest::newRow("Klara, twenty tickets") << 1 << 20 << 1000 << qint64(10000);
        QTest::newRow("a tall ticket") << 0 << 1 << 3000 << qint64(30000);
    }

    void everyTicketOnScreen()
    {
        QFETCH(int, tab);
        QFETCH(int, tickets);
        QFETCH(int, height);
        QFETCH(qint64, firstWithinMs);
        TcpProxy proxy(m_pg->port());
        BoardFixture f(m_pg->addDataSource(u"PgSlowLink"_s, proxy.port()),
                       QString::fromLatin1(PgFixture::user),
                       QString::fromLatin1(PgFixture::password));
        const QByteArray picture = BoardFixture::picture(height, 32);
        for (int i = 0; i < tickets; ++i)
            f.pos->insertTicket(f.kitchen, tab, std::nullopt, QDateTime::currentDateTime(),
                                picture);
        TF_Mainform &b = boardOn(f);
        if (tab == 1) {
            b.refresh().link().ConnectAtStart();
            QVERIFY(settle(b));
        }
        proxy.setRate(slowLink);

        const Watch watch(b, Tab(tab));
        if (tab == 0)
            b.refresh().link().ConnectAtStart();
        else
            part<PageColumn>(b, "PageControl1")->setCurrentIndex(1);
        QVERIFY(settle(b, 300000));
        qInfo("%d tickets of %lld bytes: placed after %lld ms, first picture after %lld ms",
              tickets, qint64(picture.size()), watch.placedAfter, watch.firstPictureAfter);

        QCOMPARE(watch.placed, tickets);
        QCOMPARE(watch.cardsWhenPlaced, tickets);
        QVERIFY(watch.firstPictureAfter >= 0);
        QVERIFY2(watch.firstPictureAfter < firstWithinMs,
                 qPrintable(QString::number(watch.firstPictureAfter)));
        QList<int> order(tickets);
        std::iota(order.begin(), order.end(), 1);
        if (tab == 1)
            std::reverse(order.begin(), order.end());
        QCOMPARE(watch.arrivals, order);
        QCOMPARE(watch.waiting(), 0);
        for (const auto &record : watch.cards())
            QVERIFY(record->ImageBox);
        QVERIFY2(!reconnected(watch.statuses), qPrintable(watch.statuses.join(u", ")));
        QCOMPARE(watch.falseContacts, 0);
        QCOMPARE(part<TPanel>(b, "pa_Status")->caption(), u"Databas kontakt OK"_s);
        QCOMPARE(watch.lastIdPastMissing, 0);
        QCOMPARE(watch.alarms, 0); // a build that keeps receiving is current
        if (tickets > 1)
            QVERIFY2(watch.statuses.contains(RefreshCycle::readingText(1, tickets)),
                     qPrintable(watch.statuses.join(u", ")));
        QCOMPARE(f.reports, QStringList());
    }

    // The link is cut in the middle of a build: after the reconnect every open ticket has its
    // card and picture, none twice; a picture read whole before the cut is not read again; and
    // LastId never passed a ticket whose picture had not arrived.
    void linkCutInTheMiddleOfABuild()
    {
        TcpProxy proxy(m_pg->port());
        BoardFixture f(m_pg->addDataSource(u"PgSlowCut"_s, proxy.port()),
                       QString::fromLatin1(PgFixture::user),
                       QString::fromLatin1(PgFixture::password));
        const QByteArray picture = BoardFixture::picture(1000, 8);
        for (int i = 0; i < 6; ++i)
            f.pos->insertTicket(f.kitchen, 0, std::nullopt, QDateTime::currentDateTime(), picture);
        TF_Mainform &b = boardOn(f);
        b.refresh().link().secondMs = 20;
        proxy.setRate(slowLink);
        Watch watch(b, Tab::Main);
        connect(&b.model(), &TicketModel::pictureArrived, &watch, [&proxy, &watch](Tab, int) {
            if (watch.arrivals.size() == 2)
                proxy.reset();
        });
        b.refresh().link().ConnectAtStart();
        QVERIFY(settle(b, 120000));
        QCOMPARE(watch.arrivals, (QList<int> {1, 2}));
        QCOMPARE(b.mainCards().size(), size_t(6));
        QCOMPARE(b.lastId(), 2);
        QVERIFY(part<TPanel>(b, "pa_Status")->caption() != u"Databas kontakt OK"_s);

        for (int i = 0; i < 5 && watch.waiting() > 0; ++i)
            cycle(b);
        QVERIFY(settle(b, 120000));
        QCOMPARE(watch.waiting(), 0);
        QCOMPARE(f.ids(b.mainCards()),
                 (QList<QString> {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}));
        QCOMPARE(watch.arrivals, (QList<int> {1, 2, 3, 4, 5, 6}));
        QCOMPARE(watch.lastIdPastMissing, 0);
        QCOMPARE(b.lastId(), 6);
        QCOMPARE(part<TPanel>(b, "pa_Status")->caption(), u"Databas kontakt OK"_s);
        QCOMPARE(f.reports, QStringList());
    }

private:
    // A board on the fixture's data source, its deadline and query timeout a few seconds, not yet
    // connected.
    static TF_Mainform &boardOn(BoardFixture &f)
    {
        f.board = std::make_unique<TF_Mainform>();
        installBoardAids(*f.board);
        TF_Mainform &b = *f.board;
        b.refresh().link().ti_InitieraDB.stop();
        b.refresh().link().database().setDeadlineMs(3000);
        b.resize(1200, 800);
        b.show();
        if (!QTest::qWaitForWindowExposed(&b))
            qWarning("board not exposed");
        if (part<PageColumn>(b, "PageControl1")->currentIndex() != 0)
            qWarning("the board opened on another tab");
        return b;
    }

    std::unique_ptr<PgFixture> m_pg;
};

QTEST_MAIN(TestPgSlowLink)
#include "tst_pgslowlink.moc"
