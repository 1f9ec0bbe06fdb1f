#include "BmpFiles.h"
#include "BmpWriter.h"
#include "FileHelpers.h"
#include "KrumelFile.h"
#include "OdbcFixture.h"
#include "PgFixture.h"
#include "PosDatabase.h"
#include "db/Database.h"
#include "pos/InstallDir.h"
#include "tickets/RefreshCycle.h"
#include "tickets/TicketModel.h"
#include "tickets/TicketStatements.h"

#include <QPainter>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using CardLayout::Tab;

namespace {

// A ticket picture 576 wide whose bytes run over several pieces at 32 bits.
QImage ticketImage(int height)
{
    QImage image(576, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(20, 10, 536, 12, Qt::black);
    p.fillRect(20, height - 30, 300, 20, Qt::red);
    return image;
}

// The tickets of a tab as the model holds them: number, and whether the picture is there.
QList<QPair<int, bool>> shown(const TicketModel &model, Tab tab)
{
    QList<QPair<int, bool>> out;
    for (const Ticket &t : model.tickets(tab))
        out.append({t.number, !t.picture.isNull()});
    return out;
}

} // namespace

// The refresh cycle and its model without any window, on SQLite and on PostgreSQL: what a build
// hands over at once and what follows piece by piece.
class TestTicketModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_pg = std::make_unique<PgFixture>();
        m_pgReady = m_pg->setUp();
        if (!m_pgReady)
            qWarning("PostgreSQL: %s", qPrintable(m_pg->error()));
    }

    void cleanupTestCase() { m_pg.reset(); }

    void cleanup()
    {
        m_cycle.reset();
        m_pos.reset();
        m_posDb.reset();
        setInstallDirOverride({});
    }

    // Every ticket at once, without its picture; then each picture whole, oldest first, and
    // LastId only past those that arrived. Pictures over several pieces come whole, bytes
    // that are no text included; a damaged one still leaves its ticket.
    void buildInPieces_data() { engines(); }

    void buildInPieces()
    {
        QFETCH(bool, postgres);
        if (!setUp(postgres))
            QSKIP("no PostgreSQL server");
        const QImage tall = ticketImage(700); // 1.6 MB at 32 bits: seven pieces
        m_pos->insertTicket(m_kitchen, 0, std::nullopt, QDateTime::currentDateTime(),
                            bmpBytes(tall, 32));
        m_pos->insertTicket(m_kitchen, 0, std::nullopt, QDateTime::currentDateTime(),
                            bmpBytes(ticketImage(100), 1));
        m_pos->insertTicket(m_kitchen, 0, std::nullopt, QDateTime::currentDateTime(), "BMnot");
        m_pos->insertTicket(m_kitchen, 0, std::nullopt, QDateTime::currentDateTime(),
                            bmpBytes(ticketImage(100), 8).left(500));
        TicketModel &model = m_cycle->model();

        QList<QList<QPair<int, bool>>> handedOver;
        QList<int> lastIds;
        connect(&model, &TicketModel::replaced, this, [&](Tab, const std::vector<Ticket> &) {
            handedOver.append(shown(model, Tab::Main));
        });
        QList<int> arrivals;
        connect(&model, &TicketModel::pictureArrived, this, [&](Tab tab, int number) {
            QCOMPARE(tab, Tab::Main);
            arrivals.append(number);
            lastIds.append(model.lastId());
        });
        connect();
        QCOMPARE(handedOver.size(), 1);
        QCOMPARE(handedOver.first(),
                 (QList<QPair<int, bool>> {{1, false}, {2, false}, {3, false}, {4, false}}));
        QCOMPARE(arrivals, (QList<int> {1, 2, 4}));
        QCOMPARE(lastIds, (QList<int> {1, 3, 4})); // 3 needs no picture to be read
        const std::vector<Ticket> &open = model.tickets(Tab::Main);
        QCOMPARE(open[0].picture.size(), tall.size());
        QCOMPARE(open[0].picture.convertToFormat(QImage::Format_RGB32).pixel(100, 685),
                 qRgb(255, 0, 0));
        QCOMPARE(open[1].size, QSize(576, 100));
        QCOMPARE(open[2].problem, TicketPicture::Problem::NotBitmap);
        QCOMPARE(open[2].size, QSize());
        QCOMPARE(open[3].problem, TicketPicture::Problem::Truncated);
        QCOMPARE(open[3].size, QSize(576, 100));
        QCOMPARE(model.lastId(), 4);
        QCOMPARE(m_cycle->status(), u"Databas kontakt OK"_s);
    }

    // A rebuild hands every ticket over at once again: one that stays keeps its picture until
    // the new one is whole, one that left is gone, a new one waits for its picture.
    void rebuildKeepsPicturesUntilTheNewAreWhole_data() { engines(); }

    void rebuildKeepsPicturesUntilTheNewAreWhole()
    {
        QFETCH(bool, postgres);
        if (!setUp(postgres))
            QSKIP("no PostgreSQL server");
        for (int i = 0; i < 3; ++i)
            m_pos->insertTicket(m_kitchen, 0, std::nullopt, QDateTime::currentDateTime(),
                                bmpBytes(ticketImage(200), 1));
        connect();
        TicketModel &model = m_cycle->model();
        sql(u"UPDATE Tavlix SET Status = 1 WHERE ID = 2"_s);
        m_pos->insertTicket(m_kitchen, 0, std::nullopt, QDateTime::currentDateTime(),
                            bmpBytes(ticketImage(200), 1));
        QList<QPair<int, bool>> handedOver;
        connect(&model, &TicketModel::replaced, this,
                [&](Tab, const std::vector<Ticket> &) { handedOver = shown(model, Tab::Main); });
        m_cycle->ReloadBongs();
        QVERIFY(QTest::qWaitFor([&] { return m_cycle->idle(); }, 30000));
        QCOMPARE(handedOver, (QList<QPair<int, bool>> {{1, true}, {3, true}, {4, false}}));
        QCOMPARE(shown(model, Tab::Main),
                 (QList<QPair<int, bool>> {{1, true}, {3, true}, {4, true}}));
    }

    // The status line: "Databas kontakt OK" only after a build that read whole; a build failing
    // cycle after cycle says so; the log has one line when builds start failing and one when
    // they read again.
    void statusFollowsTheBuilds()
    {
        QVERIFY(setUp(false));
        m_pos->insertTicket(m_kitchen, 0, std::nullopt, QDateTime::currentDateTime(),
                            bmpBytes(ticketImage(100), 1));
        connect();
        sql(u"ALTER TABLE Tavlix RENAME TO TavlixData"_s);
        QSignalSpy statuses(m_cycle.get(), &RefreshCycle::statusChanged);
        for (int i = 0; i < 3; ++i) {
            m_cycle->ti_UpdateBongsTimer();
            QVERIFY(QTest::qWaitFor([&] { return m_cycle->idle(); }, 30000));
        }
        QCOMPARE(m_cycle->status(), RefreshCycle::failingText(3));
        QCOMPARE(statuses.first().first().toString(), u"Fel vid läsning av bongar"_s);
        QCOMPARE(logLines().size(), 1);
        QVERIFY(logLines().first().contains(u"no such table"_s));
        sql(u"ALTER TABLE TavlixData RENAME TO Tavlix"_s);
        m_cycle->ti_UpdateBongsTimer();
        QVERIFY(QTest::qWaitFor([&] { return m_cycle->idle(); }, 30000));
        QCOMPARE(m_cycle->status(), u"Databas kontakt OK"_s);
        QCOMPARE(logLines().size(), 2);
        QVERIFY(logLines().last().contains(u"Bongarna läses igen efter 3 misslyckade försök"_s));
    }

private:
    void engines()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("SQLite") << false;
        QTest::newRow("PostgreSQL") << true;
    }

    bool setUp(bool postgres)
    {
        if (postgres && !m_pgReady)
            return false;
        OdbcFixture &odbc = OdbcFixture::instance();
        QString dsn;
        QString user;
        QString password;
        if (postgres) {
            m_pg->resetTables();
            dsn = m_pg->dataSource();
            user = QString::fromLatin1(PgFixture::user);
            password = QString::fromLatin1(PgFixture::password);
        } else {
            dsn = odbc.addDataSource(odbc.uniqueName(u"Model"_s));
            writeBytes(odbc.databaseFile(dsn), {});
        }
        setInstallDirOverride(m_install.path());
        writeBytes(m_install.filePath(u"krumel.ini"_s), krumelBytes(dsn, user, password));
        QFile::remove(m_install.filePath(u"tavlix.log"_s));
        m_posDb = std::make_unique<BlockingDatabase>();
        m_posDb->setAliasName(dsn);
        m_posDb->setParams(user, password);
        m_posDb->open();
        m_pos = std::make_unique<PosDatabase>(*m_posDb);
        m_pos->createSchema();
        m_kitchen = m_pos->deviceNumber(u"Kök"_s);
        m_cycle = std::make_unique<RefreshCycle>();
        return true;
    }

    // The connect at start and the build after it, to their end.
    void connect()
    {
        m_cycle->link().ConnectAtStart();
        QVERIFY(QTest::qWaitFor([&] { return m_cycle->idle(); }, 30000));
        QCOMPARE(m_cycle->state(), RefreshCycle::State::Waiting);
    }
    using QObject::connect;

    void sql(const QString &statement)
    {
        QSqlQuery q(m_posDb->handle());
        QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
    }

    QStringList logLines() const
    {
        return QString::fromLatin1(readBytes(m_install.filePath(u"tavlix.log"_s)))
            .split(u"\r\n"_s, Qt::SkipEmptyParts);
    }

    std::unique_ptr<PgFixture> m_pg;
    bool m_pgReady = false;
    QTemporaryDir m_install;
    std::unique_ptr<BlockingDatabase> m_posDb;
    std::unique_ptr<PosDatabase> m_pos;
    int m_kitchen = 0;
    std::unique_ptr<RefreshCycle> m_cycle;
};

QTEST_GUILESS_MAIN(TestTicketModel)
#include "tst_ticketmodel.moc"
