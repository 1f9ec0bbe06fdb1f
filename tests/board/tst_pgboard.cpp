/*
 * Tests the kitchen board against a real PostgreSQL server that is reached through a TcpProxy. The
 * proxy can hold or reset connections, and the server can be stopped fast or have its postmaster
 * killed. Each test builds a BoardFixture on a data source that points at the proxy port, adds
 * tickets, starts the board window, then drives refresh cycles and button presses. It checks the
 * cards shown, the status texts and the Tavlix rows, which are read back with the small helpers
 * below. One PgFixture is set up in initTestCase and its tables are reset before every test
 * function.
 */
#include "BoardFixture.h"
#include "PgFixture.h"
#include "TcpProxy.h"
#include "board/PageColumn.h"
#include "controls/XiButton.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// PostgreSQL answers a request for encryption with one byte, "N" when it has none: a whole
// exchange with the server without logging in.
QByteArray askForEncryption(QTcpSocket &socket)
{
    // The request bytes are sent and flushed, then the answer is awaited for up to 5 seconds. On
    // timeout an empty array comes back, so the caller's comparison fails instead of hanging.
    socket.write(QByteArray::fromHex("0000000804d2162f"));
    socket.flush();
    if (!QTest::qWaitFor([&socket] { return socket.bytesAvailable() > 0; }, 5000))
        return {};
    return socket.readAll();
}

const QSize boardSize(1200, 800);

void press(const TBoxInfo &record)
{
    // Clicks the first TXiButton found in the card's foot panel, at a point inside it.
    QTest::mouseClick(record.FootPanel->findChild<TXiButton *>(), Qt::LeftButton, {},
                      QPoint(17, 15));
}

QVariantList row(BlockingDatabase &db, int id)
{
    QSqlQuery q(db.handle());
    // If no row matches, next() leaves the query unpositioned and both values convert to 0.
    q.exec(u"SELECT Status, Sekunder FROM Tavlix WHERE ID = %1"_s.arg(id));
    q.next();
    return {q.value(0).toInt(), q.value(1).toInt()};
}

QString columnType(BlockingDatabase &db, const QString &column)
{
    QSqlQuery q(db.handle());
    // Unquoted identifiers are stored lower-case by PostgreSQL, so the table and column are
    // matched as 'tavlix' and the lower-cased column name. An absent column gives an empty string.
    q.exec(u"SELECT data_type FROM information_schema.columns "
           "WHERE table_name = 'tavlix' AND column_name = '%1'"_s.arg(column));
    return q.next() ? q.value(0).toString() : QString();
}

// The three ways the board loses its server: the proxy resets its connections, the server stops
// fast, or the postmaster is killed.
enum class Fault { Cut, FastStop, Kill };

} // namespace

// The board against a PostgreSQL server that the tests stop, kill and cut off.
class TestPgBoard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every test needs the server, so the whole class is skipped when missing() gives a
        // reason.
        if (const QString why = PgFixture::missing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        m_pg = std::make_unique<PgFixture>();
        QVERIFY2(m_pg->setUp(), qPrintable(m_pg->error()));
    }

    // Runs before each test function; the ticket ids each test expects begin at 1 after this
    // reset.
    void init() { m_pg->resetTables(); }

    void proxyPassesHoldsAndResets()
    {
        TcpProxy proxy(m_pg->port());
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, proxy.port());
        QVERIFY(socket.waitForConnected(5000));
        QCOMPARE(askForEncryption(socket), QByteArray("N"));

        QTcpSocket held;
        held.connectToHost(QHostAddress::LocalHost, proxy.port());
        QVERIFY(held.waitForConnected(5000));
        // Both connections must be counted by the proxy before holding, so the hold covers an
        // established pair.
        QTRY_COMPARE(proxy.connections(), 2);
        proxy.hold(true);
        held.write(QByteArray::fromHex("0000000804d2162f"));
        QTest::qWait(300); // nothing may come through in this time
        // While held, the request gets no answer, yet the socket stays connected: holding delays
        // traffic and does not drop it.
        QCOMPARE(held.bytesAvailable(), 0);
        QCOMPARE(held.state(), QAbstractSocket::ConnectedState);
        proxy.hold(false);
        QByteArray answer;
        // QTRY re-evaluates its expression, so += gathers the answer even if it arrives in pieces.
        QTRY_COMPARE(answer += held.readAll(), QByteArray("N"));

        // reset closes every connection on both sides, and the count drops to 0.
        proxy.reset();
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        QTRY_COMPARE(held.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(proxy.connections(), 0);

        // A server that is away: the connection is closed at once.
        m_pg->stopFast();
        QTcpSocket refused;
        refused.connectToHost(QHostAddress::LocalHost, proxy.port());
        // With the server stopped, the proxy closes a new client at once instead of leaving it
        // open.
        QTRY_COMPARE(refused.state(), QAbstractSocket::UnconnectedState);
        // The server must run again for the tests that follow.
        QVERIFY(m_pg->start());
    }

    // Connect, first build, refresh, "OK" and "X" on the board window, through the proxy.
    void boardWorksOnPostgres()
    {
        TcpProxy proxy(m_pg->port());
        const auto f = board(proxy);
        f->add();
        f->add();
        // The third ticket is added so that it is missing from the first build's main cards and
        // keeps 754 seconds, as the ready-tab checks below show.
        f->add(300, 1, 754);
        TF_Mainform &b = f->start(boardSize);
        QCOMPARE(part<TPanel>(b, "pa_Status")->caption(), u"Databas kontakt OK"_s);
        QCOMPARE(f->ids(b.mainCards()), (QList<QString> {u"1"_s, u"2"_s}));
        // Once the board has started, the BongChanged column is present with type bytea.
        QCOMPARE(columnType(f->posDb, u"bongchanged"_s), u"bytea"_s);

        f->add();
        f->add();
        cycle(b);
        cycle(b);
        // The two new tickets, 4 and 5, follow 1 and 2 in id order, and lastId is the highest id
        // read.
        QCOMPARE(f->ids(b.mainCards()), (QList<QString> {u"1"_s, u"2"_s, u"4"_s, u"5"_s}));
        QCOMPARE(b.lastId(), 5);

        // The second card, ticket 2, gets age 321. Its OK writes Status 1 with those seconds and
        // removes the card, leaving 3.
        setAge(b, 1, 321);
        press(*b.mainCards()[1]);
        QTRY_COMPARE(b.mainCards().size(), size_t(3));
        QCOMPARE(row(f->posDb, 2), (QVariantList {1, 321}));

        showTab(b, 1);
        QCOMPARE(f->ids(b.readyCards()), (QList<QString> {u"2"_s, u"3"_s}));
        // X on the second ready card, ticket 3, reopens it with Status 0 and its 754 seconds kept.
        // It goes back among the main cards in id order, between 1 and 4.
        press(*b.readyCards()[1]);
        QTRY_COMPARE(b.readyCards().size(), size_t(1));
        QCOMPARE(row(f->posDb, 3), (QVariantList {0, 754}));
        QCOMPARE(f->ids(b.mainCards()), (QList<QString> {u"1"_s, u"3"_s, u"4"_s, u"5"_s}));
        QCOMPARE(b.mainCards()[1]->Seconds, 754);
        QCOMPARE(f->reports, QStringList());
    }

    // The connection is lost at the health check; the board reconnects within its retry
    // window (shortened here) and shows every open ticket once.
    void recoversWithinTheRetryWindow_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QStringList>("statuses");
        const QString connecting = u"Ansluter till databas"_s;
        const QString ok = u"Databas kontakt OK"_s;
        const QString noContact = u"Ej kontakt med databasen"_s;
        // A cut reconnects at once, so the board never shows the no-contact text. A stopped or
        // killed server shows it while the board waits between attempts.
        QTest::newRow("connections cut") << Fault::Cut << QStringList {connecting, ok};
        QTest::newRow("fast stop") << Fault::FastStop << QStringList {connecting, noContact, ok};
        QTest::newRow("postmaster killed")
            << Fault::Kill << QStringList {connecting, noContact, ok};
    }

    void recoversWithinTheRetryWindow()
    {
        QFETCH(Fault, fault);
        QFETCH(QStringList, statuses);
        TcpProxy proxy(m_pg->port());
        const auto f = board(proxy);
        f->add();
        f->add();
        TF_Mainform &b = f->start(boardSize);
        b.refresh().link().secondMs = 50;
        QStringList seen;
        bool started = true;
        QObject watcher; // ends the watch before what it writes to goes
        QObject::connect(
            &b.refresh(), &RefreshCycle::statusChanged, &watcher, [&](const QString &text) {
                seen.append(text);
                // Back while the board waits between its attempts.
                if (fault != Fault::Cut && text == u"Ej kontakt med databasen"_s)
                    QTimer::singleShot(0, &b, [this, &started] { started = m_pg->start(); });
            });
        // Ticket 3 is added before the fault; after recovery it must appear exactly once.
        f->add();
        if (fault == Fault::Cut) {
            proxy.reset();
        } else {
            fault == Fault::FastStop ? m_pg->stopFast() : m_pg->killPostmaster();
            // Waiting until the proxy has seen the server side close means the cycle meets a dead
            // link rather than racing the shutdown.
            QTRY_COMPARE(proxy.connections(), 0);
        }
        cycle(b);
        QVERIFY2(started, qPrintable(m_pg->error()));
        QCOMPARE(seen, statuses);
        QCOMPARE(f->ids(b.mainCards()), (QList<QString> {u"1"_s, u"2"_s, u"3"_s}));
        // After recovery the update timer runs again.
        QVERIFY(b.refresh().updateTimer().isActive());
        QCOMPARE(f->reports, QStringList());

        // A further cycle must not add a second copy of any ticket.
        cycle(b);
        QCOMPARE(f->ids(b.mainCards()), (QList<QString> {u"1"_s, u"2"_s, u"3"_s}));
        press(*b.mainCards()[0]);
        QTRY_COMPARE(b.mainCards().size(), size_t(2));
        // posDb is opened again before reading, since its earlier session may not have survived
        // the fault.
        f->posDb.open();
        QCOMPARE(row(f->posDb, 1).first(), 1);
    }

    // Two tills insert at once; the ticket with the lower number may commit after the higher
    // one has been read. Either way each shows once.
    void lateCommit_data()
    {
        QTest::addColumn<bool>("lowerFirst");
        QTest::newRow("lower number commits first") << true;
        QTest::newRow("lower number commits after the higher was read") << false;
    }

    void lateCommit()
    {
        QFETCH(bool, lowerFirst);
        TcpProxy proxy(m_pg->port());
        const auto f = board(proxy);
        f->add();
        TF_Mainform &b = f->start(boardSize);
        BlockingDatabase tillA;
        BlockingDatabase tillB;
        m_pg->connect(tillA);
        m_pg->connect(tillB);
        // Each till holds its insert in an open transaction, so the board cannot see it until
        // commit.
        QVERIFY(tillA.handle().transaction());
        QVERIFY(tillB.handle().transaction());
        const QDateTime now = QDateTime::currentDateTime();
        // Till A's ticket becomes 2 and till B's becomes 3, as the checks below expect.
        PosDatabase(tillA).insertTicket(f->kitchen, 0, std::nullopt, now,
                                        BoardFixture::picture(300), 2);
        PosDatabase(tillB).insertTicket(f->kitchen, 0, std::nullopt, now,
                                        BoardFixture::picture(300), 3);
        cycle(b);
        // Both inserts are uncommitted, so the cycle still finds only ticket 1.
        QCOMPARE(f->ids(b.mainCards()), QList<QString> {u"1"_s});

        QVERIFY((lowerFirst ? tillA : tillB).handle().commit());
        cycle(b);
        QCOMPARE(f->ids(b.mainCards()), (QList<QString> {u"1"_s, lowerFirst ? u"2"_s : u"3"_s}));
        QVERIFY((lowerFirst ? tillB : tillA).handle().commit());
        cycle(b);
        // When 3 commits first, ticket 2 is still picked up afterwards although its id is below
        // the highest one read. It is shown after 3, in the order read.
        const QList<QString> all = lowerFirst ? QList<QString> {u"1"_s, u"2"_s, u"3"_s}
                                              : QList<QString> {u"1"_s, u"3"_s, u"2"_s};
        QCOMPARE(f->ids(b.mainCards()), all);
        QCOMPARE(b.lastId(), 3);

        const int before = b.refresh().link().database().statementsSent();
        cycle(b);
        // An idle cycle sends exactly three statements and changes no card.
        QCOMPARE(b.refresh().link().database().statementsSent(), before + 3);
        QCOMPARE(f->ids(b.mainCards()), all);
        QCOMPARE(f->reports, QStringList());
    }

    // User names and passwords that would end or open a value of the ODBC connection string,
    // against a server that checks them: the right password logs in, a wrong one is refused.
    // (This driver cannot take a user name with ';' or a leading '{' at all.)
    void loginWithConnectionStringCharacters_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("semicolon") << u"kock"_s << u"a;b"_s;
        QTest::newRow("opening brace") << u"k{ock"_s << u"{pw"_s;
        QTest::newRow("closing brace") << u"kock}"_s << u"p}w"_s;
        QTest::newRow("doubled closing braces") << u"k}}ock"_s << u"pw}}"_s;
        QTest::newRow("braced whole") << u"kock"_s << u"{pw}"_s;
        QTest::newRow("equals sign") << u"kock=1"_s << u"a=b"_s;
        QTest::newRow("spaces") << u" kock 1 "_s << u" p w "_s;
        QTest::newRow("all of them") << u"k }}=} o{"_s << u"} ;{=}}; PWD=x"_s;
    }

    void loginWithConnectionStringCharacters()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        {
            BlockingDatabase owner;
            m_pg->connect(owner);
            QSqlQuery q(owner.handle());
            // The role is quoted as an identifier with " doubled, and the password as a literal
            // with ' doubled, so every tested character reaches the server unchanged.
            const QString role = u'"' + QString(user).replace(u'"', u"\"\""_s) + u'"';
            const QString literal = u'\'' + QString(password).replace(u'\'', u"''"_s) + u'\'';
            // Dropping the role first lets every data row create it afresh.
            q.exec(u"DROP ROLE IF EXISTS "_s + role);
            QVERIFY2(q.exec(u"CREATE ROLE %1 LOGIN PASSWORD %2"_s.arg(role, literal)),
                     qPrintable(q.lastError().text()));
        }

        BlockingDatabase db;
        db.setAliasName(m_pg->dataSource());
        db.setParams(user, password);
        try {
            // open throws TavlixError when the login fails.
            db.open();
        } catch (const TavlixError &e) {
            QFAIL(qPrintable(u"the right password was refused: "_s + e.message()));
        }
        QSqlQuery q(db.handle());
        QVERIFY(q.exec(u"SELECT current_user"_s));
        QVERIFY(q.next());
        // current_user equals the given name, so the name survived the connection string
        // unaltered.
        QCOMPARE(q.value(0).toString(), user);
        db.close();

        for (const QString &wrong :
             {password + u'x', password.left(password.size() - 1), u"x"_s + password}) {
            BlockingDatabase other;
            other.setAliasName(m_pg->dataSource());
            other.setParams(user, wrong);
            QVERIFY_THROWS_EXCEPTION(TavlixError, other.open());
            QVERIFY(!other.isOpen());
        }
    }

    // A login with only the rights the board needs, on a table without BongChanged: the upgrade
    // fails, the log says why, and the board loads its tickets and finishes them.
    void leastPrivilegeLogin()
    {
        {
            BlockingDatabase owner;
            m_pg->connect(owner);
            QSqlQuery q(owner.handle());
            // kds may read three tables and update only Status and Sekunder. BongChanged is
            // dropped, so the board tries to add it and is refused because kds does not own the
            // table.
            for (const QString &sql :
                 {u"DROP ROLE IF EXISTS kds"_s, u"CREATE ROLE kds LOGIN PASSWORD 'kok'"_s,
                  u"GRANT SELECT ON Tavlix, FavUt, Foretag TO kds"_s,
                  u"GRANT UPDATE (Status, Sekunder) ON Tavlix TO kds"_s,
                  u"ALTER TABLE Tavlix DROP COLUMN IF EXISTS BongChanged"_s})
                QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        }
        // The fixture gets the owner login and also kds/kok; the check below shows that the board
        // itself connects as kds.
        BoardFixture f(m_pg->dataSource(), QString::fromLatin1(PgFixture::user),
                       QString::fromLatin1(PgFixture::password), {}, u"kds"_s, u"kok"_s);
        f.add();
        f.add();
        TF_Mainform &b = f.start(boardSize);
        QCOMPARE(b.refresh().link().database().userName(), u"kds"_s);
        QCOMPARE(f.ids(b.mainCards()), (QList<QString> {u"1"_s, u"2"_s}));
        QVERIFY(f.reports.isEmpty());
        const QByteArray log = readBytes(f.install.filePath(u"tavlix.log"_s));
        // The log must hold exactly one CRLF-ended line: the failed upgrade, with the server's
        // reason.
        QCOMPARE(log.count("\r\n"), 1);
        QVERIFY2(log.contains("Kolumnen BongChanged kunde inte l\xe4ggas till i Tavlix: ")
                     && log.contains("must be owner"),
                 log.constData());
        // OK still works, since it only updates the granted columns.
        press(*b.mainCards()[0]);
        QVERIFY(settle(b));
        QCOMPARE(f.ids(b.mainCards()), QList<QString> {u"2"_s});
        QVERIFY(f.reports.isEmpty());
    }

    // A server that takes encrypted connections only, with a certificate made here: the board on
    // a data source that asks for SSL loads and finishes its tickets; one that does not is refused.
    void encryptedConnection()
    {
        PgFixture ssl;
        // setUp(true) starts a second server that accepts encrypted connections only.
        QVERIFY2(ssl.setUp(true), qPrintable(ssl.error()));
        {
            BlockingDatabase plain;
            plain.setAliasName(ssl.addPlainDataSource(u"PgPlain"_s));
            plain.setParams(QString::fromLatin1(PgFixture::user),
                            QString::fromLatin1(PgFixture::password));
            // A data source without SSL must be refused.
            QVERIFY_THROWS_EXCEPTION(TavlixError, plain.open());
        }
        BoardFixture f(ssl.dataSource(), QString::fromLatin1(PgFixture::user),
                       QString::fromLatin1(PgFixture::password));
        f.add();
        f.add();
        TF_Mainform &b = f.start(boardSize);
        QCOMPARE(f.ids(b.mainCards()), (QList<QString> {u"1"_s, u"2"_s}));
        QSqlQuery q(f.posDb.handle());
        // pg_stat_ssl, looked up by this session's own backend pid, shows whether this connection
        // is encrypted.
        QVERIFY(q.exec(u"SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"_s) && q.next());
        QVERIFY(q.value(0).toBool());
        press(*b.mainCards()[0]);
        QVERIFY(settle(b));
        QCOMPARE(f.ids(b.mainCards()), QList<QString> {u"2"_s});
        QVERIFY(f.reports.isEmpty());
    }

private:
    // A board on the server through the proxy.
    std::unique_ptr<BoardFixture> board(const TcpProxy &proxy)
    {
        // Each call adds the PgBoard data source on the proxy's port and logs in as the owner.
        return std::make_unique<BoardFixture>(m_pg->addDataSource(u"PgBoard"_s, proxy.port()),
                                              QString::fromLatin1(PgFixture::user),
                                              QString::fromLatin1(PgFixture::password));
    }

    // Created once in initTestCase and shared by every test function.
    std::unique_ptr<PgFixture> m_pg;
};

// The class is declared in this .cpp, so its moc output is included here.
QTEST_MAIN(TestPgBoard)
#include "tst_pgboard.moc"
