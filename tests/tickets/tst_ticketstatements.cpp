/*
 * Checks the SQL text that TicketStatements builds for the ticket board, then runs the statements
 * against a real SQLite and PostgreSQL database. texts compares each builder's lines with fixed
 * expected lines, covering the device filter, quote doubling, the window for changed tickets and
 * the column upgrade. againstDatabase creates the schema through PosDatabase and inserts five
 * tickets with chosen devices, statuses and bytes. It reads them back through one reused TQuery,
 * so every expected count or row follows from those five inserts. The PostgreSQL row is skipped
 * when PgFixture reports what is missing.
 */
#include "OdbcFixture.h"
#include "PgFixture.h"
#include "PosDatabase.h"
#include "db/Database.h"
#include "db/Query.h"
#include "tickets/TicketStatements.h"

#include <QTest>

#include <memory>
#include <numeric>

using namespace Qt::StringLiterals;
namespace S = TicketStatements;

class TestTicketStatements : public QObject
{
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("expected");
        // Every device name other than exactly "Alla" adds this subquery line, which keeps only
        // tickets whose LopNrFavUt belongs to that FavUt name.
        const QString grill = u"And LopNrFavUt in (Select LopNr from FavUt where Namn='Grill')"_s;
        QTest::newRow("count open, all")
            << S::countOpen(u"Alla"_s)
            << QStringList {u"Select Count(*) Antal from Tavlix where Status=0"_s};
        QTest::newRow("count open, Grill")
            << S::countOpen(u"Grill"_s)
            << QStringList {u"Select Count(*) Antal from Tavlix where Status=0"_s, grill};
        QTest::newRow("count new open")
            << S::countNewOpen(u"Grill"_s, 1203)
            << QStringList {u"Select Count(*) Antal from Tavlix where Status=0"_s, grill,
                            u"And ID > 1203"_s};
        // The shared head of the ticket selects: Substring takes at most the first 26 bytes of
        // Bong, so these selects never read a whole picture.
        const QString heads =
            u"Select ID, Status, Sekunder, Skapad, LopNrFavUt, Substring(Bong, 1, "
            "26) Huvud from Tavlix where "_s;
        QTest::newRow("select open")
            << S::selectOpen(u"Alla"_s) << QStringList {heads + u"Status = 0"_s, u"Order by ID"_s};
        QTest::newRow("select new open")
            << S::selectNewOpen(u"Grill"_s, 7)
            << QStringList {heads + u"Status = 0"_s, grill, u"And ID > 7"_s, u"Order by ID"_s};
        // The zero-based offset 262144 becomes SQL's one-based position 262145, the same rule that
        // makes piece(0, 2) below return the first two bytes.
        QTest::newRow("a piece of a picture")
            << S::selectPicturePiece(1203, 262144)
            << QStringList {
                   u"Select Substring(Bong, 262145, 262144) Del from Tavlix where ID = 1203"_s};
        QTest::newRow("highest number")
            << S::highestNumber() << QStringList {u"Select Max(ID) Antal from Tavlix"_s};
        QTest::newRow("numbers of the latest done")
            << S::selectDoneNumbersBetween(u"Alla"_s, 19000, 20000)
            << QStringList {u"Select ID from Tavlix where Status = 1"_s, u"And ID > 19000"_s,
                            u"And ID <= 20000"_s, u"Order by ID"_s};
        QTest::newRow("done among")
            << S::selectDoneAmong(u"Alla"_s, {7, 3})
            << QStringList {heads + u"Status = 1"_s, u"And ID in (7, 3)"_s, u"Order by ID"_s};
        QTest::newRow("select latest done")
            << S::selectDoneAbove(u"Grill"_s, 0)
            << QStringList {heads + u"Status = 1"_s, grill, u"And ID > 0"_s, u"Order by ID"_s};
        // With empty lists the lower bound is the highest number minus 1000: 1203 gives ID > 203,
        // and the rows below show 2000 giving 1000 and 9 giving 0 instead of a negative bound.
        QTest::newRow("changed, nothing shown")
            << S::selectChanged(u"Grill"_s, 1203, {}, {})
            << QStringList {u"Select ID, Status from Tavlix where ID > 203"_s, grill,
                            u"And ID <= 1203"_s, u"And Status = 0"_s};
        // The third argument is the known list and the fourth the shown list. A ticket that is
        // open but not known comes back, and so does one that is shown but no longer open. The Or
        // reaches shown tickets that lie below the window.
        QTest::newRow("changed, shown and known")
            << S::selectChanged(u"Alla"_s, 9, {2, 5, 7}, {2, 5})
            << QStringList {u"Select ID, Status from Tavlix where (ID > 0 Or ID in (2, 5))"_s,
                            u"And ID <= 9"_s,
                            u"And ((Status = 0 And ID not in (2, 5, 7)) Or (Status <> 0 And ID "
                            "in (2, 5)))"_s};
        // There are maxKnown + 1 numbers, counting up from 1, so the lists are over the limit and
        // the statement falls back to the plain window of open tickets.
        QList<int> many(S::maxKnown + 1);
        std::iota(many.begin(), many.end(), 1);
        QTest::newRow("changed, too many known")
            << S::selectChanged(u"Alla"_s, 2000, many, many)
            << QStringList {u"Select ID, Status from Tavlix where ID > 1000"_s, u"And ID <= 2000"_s,
                            u"And Status = 0"_s};
        QTest::newRow("open among")
            << S::selectOpenAmong(u"Alla"_s, {3, 17})
            << QStringList {heads + u"Status = 0"_s, u"And ID in (3, 17)"_s, u"Order by ID"_s};
        // The ticket number is passed as text and goes into the where clause as given.
        QTest::newRow("mark done") << S::markDone(754, u"1203"_s)
                                   << QStringList {u"Update Tavlix Set Status = 1, "_s,
                                                   u"Sekunder =754"_s, u"where ID=1203"_s};
        QTest::newRow("reopen") << S::reopen(0, u"9"_s)
                                << QStringList {u"Update Tavlix Set Status = 0, "_s,
                                                u"Sekunder =0"_s, u"where ID=9"_s};
        QTest::newRow("device names")
            << S::deviceNames() << QStringList {u"Select Namn from FavUt order By Namn"_s};
        // The check for "Alla" is case-sensitive, so "alla" is filtered as a device name.
        QTest::newRow("lower-case alla is a device")
            << S::countOpen(u"alla"_s)
            << QStringList {u"Select Count(*) Antal from Tavlix where Status=0"_s,
                            u"And LopNrFavUt in (Select LopNr from FavUt where Namn='alla')"_s};
        QTest::newRow("quote doubled")
            << S::selectDoneNumbersBetween(u"Olle's grill"_s, 0, 9)
            << QStringList {
                   u"Select ID from Tavlix where Status = 1"_s,
                   u"And LopNrFavUt in (Select LopNr from FavUt where Namn='Olle''s grill')"_s,
                   u"And ID > 0"_s, u"And ID <= 9"_s, u"Order by ID"_s};
        QTest::newRow("upgrade") << S::addBongChanged()
                                 << QStringList {
                                        u"Alter table Tavlix Add BongChanged VarBinary(Max) "_s};
        // Where 1 = 0 returns no row, so the statement only checks that the column exists.
        QTest::newRow("probe") << S::probeBongChanged()
                               << QStringList {u"Select BongChanged from Tavlix"_s,
                                               u"Where 1 = 0"_s};
        QTest::newRow("health check")
            << S::healthCheck() << QStringList {u"Select Count(*) from Foretag"_s};
    }

    void texts()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, expected);
        QCOMPARE(lines, expected);
    }

    // Every statement against a real database of each engine the board supports here: the
    // device filter, quotes, NULL Sekunder, the column upgrade, the updates.
    void againstDatabase_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("SQLite") << false;
        QTest::newRow("PostgreSQL") << true;
    }

    void againstDatabase()
    {
        QFETCH(bool, postgres);
        BlockingDatabase db;
        if (postgres) {
            // An empty reason means a PostgreSQL server can be used; otherwise that reason is the
            // skip message.
            if (const QString why = PgFixture::missing(); !why.isEmpty())
                QSKIP(qPrintable(why));
            m_pg = std::make_unique<PgFixture>();
            QVERIFY2(m_pg->setUp(), qPrintable(m_pg->error()));
            m_pg->connect(db);
            QVERIFY(db.isPostgreSql());
        } else {
            OdbcFixture &odbc = OdbcFixture::instance();
            db.setAliasName(odbc.addDataSource(odbc.uniqueName(u"Kassa"_s), false));
            db.open();
            QVERIFY(db.isSqlite());
        }
        PosDatabase pos(db);
        pos.createSchema();
        // A fixed time, so that Skapad can be compared exactly after the round trip through the
        // database.
        const QDateTime t(QDate(2026, 12, 10), QTime(12, 0));
        const int grill = pos.deviceNumber(u"Grill"_s);
        const int olle = pos.deviceNumber(u"Olle's"_s);
        const int kok = pos.deviceNumber(u"Kök"_s);
        // In insert order: ticket 1 is Grill, open, with NULL Sekunder; 2 is Olle's, open, with
        // 30; 3 is open on device 99; 4 is Grill, done, with 754; 5 is Kök, open, with four bytes
        // that are not text.
        pos.insertTicket(grill, 0, std::nullopt, t, "a");
        pos.insertTicket(olle, 0, 30, t, "b");
        pos.insertTicket(99, 0, std::nullopt, t, "c"); // a device FavUt does not know
        pos.insertTicket(grill, 1, 754, t, "d");
        pos.insertTicket(kok, 0, std::nullopt, t, QByteArray("\0\x01\xff\x80", 4));

        TQuery q(db);
        // One query serves every statement: it closes the previous result and clears its text
        // before the new lines are set and opened.
        const auto open = [&q](const QStringList &lines) {
            q.close();
            q.clearSql();
            q.setLines(lines);
            q.open();
        };
        const auto count = [&](const QStringList &lines) {
            open(lines);
            return q.fieldAsInteger(u"Antal"_s);
        };
        open(S::healthCheck());
        QVERIFY(!q.eof());
        // The open tickets are 1, 2, 3 and 5; the ticket on device 99 counts only under "Alla".
        QCOMPARE(count(S::countOpen(u"Alla"_s)), 4);
        QCOMPARE(count(S::countOpen(u"Grill"_s)), 1);
        QCOMPARE(count(S::countOpen(u"Olle's"_s)), 1);
        QCOMPARE(count(S::countOpen(u"Kök"_s)), 1);
        // The quote in this name is doubled, so the whole text is compared as a single name and
        // matches nothing.
        QCOMPARE(count(S::countOpen(u"x') or ('1'='1"_s)), 0);
        // ID > 1 leaves 2, 3 and 5 open; Grill's only later ticket, 4, is done.
        QCOMPARE(count(S::countNewOpen(u"Alla"_s, 1)), 3);
        QCOMPARE(count(S::countNewOpen(u"Grill"_s, 1)), 0);
        QCOMPARE(count(S::highestNumber()), 5);

        const auto rows = [&](const QStringList &lines, bool withNumber) {
            open(lines);
            QList<TicketRow> out;
            for (; !q.eof(); q.next())
                out.append(readTicketRow(q, withNumber));
            return out;
        };
        const QList<TicketRow> all = rows(S::selectOpen(u"Alla"_s), true);
        QCOMPARE(all.size(), 4);
        QCOMPARE(all[0].id, u"1");
        QCOMPARE(all[0].number, 1);
        // Ticket 1 was inserted with NULL Sekunder, which reads back as 0.
        QCOMPARE(all[0].sekunder, 0);
        QCOMPARE(all[1].sekunder, 30);
        QCOMPARE(all[2].number, 3);
        QCOMPARE(all[0].skapad, t);
        QCOMPARE(all[0].head, QByteArray("a"));
        QCOMPARE(all[3].head, QByteArray("\0\x01\xff\x80", 4));
        // A picture in pieces, bytes that are no text included; past its end, nothing.
        const auto piece = [&](qint64 start, int length) {
            open(S::selectPicturePiece(5, start, length));
            return q.fieldAsBytes(u"Del"_s);
        };
        QCOMPARE(piece(0, 2), QByteArray("\0\x01", 2));
        QCOMPARE(piece(2, 2), QByteArray("\xff\x80", 2));
        // Starting at the last byte, a length of 2 returns only the one byte that is left.
        QCOMPARE(piece(3, 2), QByteArray("\x80", 1));
        QCOMPARE(piece(4, 2), QByteArray());
        const QList<TicketRow> newer = rows(S::selectNewOpen(u"Kök"_s, 2), true);
        QCOMPARE(newer.size(), 1);
        QCOMPARE(newer[0].number, 5);
        const auto changed = [&](const QList<int> &known, const QList<int> &shown) {
            open(S::selectChanged(u"Alla"_s, 5, known, shown));
            QList<QPair<int, int>> out;
            for (; !q.eof(); q.next())
                out.append({q.fieldAsInteger(u"ID"_s), q.fieldAsInteger(u"Status"_s)});
            std::sort(out.begin(), out.end());
            return out;
        };
        open(S::selectChanged(u"Alla"_s, 3, {}, {}));
        QVERIFY_THROWS_EXCEPTION(TavlixError, q.fieldAsBytes(u"Bong"_s)); // no picture read
        // A highest number of 5 gives a lower bound of 0, so with empty lists every open ticket
        // comes back; ticket 4 is done and stays out.
        QCOMPARE(changed({}, {}), (QList<QPair<int, int>> {{1, 0}, {2, 0}, {3, 0}, {5, 0}}));
        // Nothing changed: no row. Ticket 2 not known, ticket 4 shown although done: both.
        QCOMPARE(changed({1, 2, 3, 5}, {1, 2, 3, 5}), (QList<QPair<int, int>> {}));
        QCOMPARE(changed({1, 3, 5}, {1, 3, 4, 5}), (QList<QPair<int, int>> {{2, 0}, {4, 1}}));
        const QList<TicketRow> among = rows(S::selectOpenAmong(u"Kök"_s, {5, 1, 4}), true);
        QCOMPARE(among.size(), 1);
        QCOMPARE(among[0].head, QByteArray("\0\x01\xff\x80", 4));
        // Only Grill's done ticket 4 lies in the range (0, 5]. The two ranges after it leave it
        // out because the bounds are ID > low and ID <= high.
        open(S::selectDoneNumbersBetween(u"Grill"_s, 0, 5));
        QCOMPARE(q.fieldAsInteger(u"ID"_s), 4);
        QVERIFY_THROWS_EXCEPTION(TavlixError, q.fieldAsBytes(u"Bong"_s)); // no picture read
        open(S::selectDoneNumbersBetween(u"Grill"_s, 4, 5));
        QVERIFY(q.eof());
        open(S::selectDoneNumbersBetween(u"Grill"_s, 0, 3));
        QVERIFY(q.eof());
        // Of 4 and 2, only 4 is a done Grill ticket; 2 is open and belongs to Olle's. Kök has no
        // done ticket at all.
        QCOMPARE(rows(S::selectDoneAmong(u"Grill"_s, {4, 2}), false).size(), 1);
        QCOMPARE(rows(S::selectDoneAmong(u"Kök"_s, {4}), false).size(), 0);
        QCOMPARE(rows(S::selectDoneAbove(u"Grill"_s, 4), false).size(), 0);
        const QList<TicketRow> done = rows(S::selectDoneAbove(u"Grill"_s, 3), false);
        QCOMPARE(done.size(), 1);
        QCOMPARE(done[0].id, u"4");
        QCOMPARE(done[0].sekunder, 754);
        QCOMPARE(done[0].status, 1);

        open(S::deviceNames());
        QStringList names;
        for (; !q.eof(); q.next())
            names.append(q.fieldAsString(u"Namn"_s));
        // FavUt holds Grill, Olle's and Kök; device 99 has no name there.
        QCOMPARE(names.size(), 3);
        QVERIFY(names.contains(u"Kök"_s));

        TQuery update(db);
        // all[1] is ticket 2, so both updates below act on ID 2.
        update.setLines(S::markDone(754, all[1].id));
        update.execSql();
        QCOMPARE(pos.count(u"ID = 2 AND Status = 1 AND Sekunder = 754"_s), 1);
        update.clearSql();
        update.setLines(S::reopen(12, all[1].id));
        update.execSql();
        QCOMPARE(pos.count(u"ID = 2 AND Status = 0 AND Sekunder = 12"_s), 1);

        // The column upgrade: the probe fails until the column is there, under the engine's name
        // for a binary column.
        QVERIFY_THROWS_EXCEPTION(TavlixError, open(S::probeBongChanged()));
        q.close();
        q.clearSql();
        q.setLines(S::addBongChanged());
        q.execSql();
        open(S::probeBongChanged());
        QVERIFY(q.eof());
        // PostgreSQL stores unquoted names in lower case, hence 'tavlix' and 'bongchanged'; the
        // VarBinary(Max) column must show up as bytea.
        if (postgres) {
            open({u"Select data_type from information_schema.columns"_s,
                  u"where table_name = 'tavlix' and column_name = 'bongchanged'"_s});
            QCOMPARE(q.fieldAsString(u"data_type"_s), u"bytea"_s);
        }
        open(S::selectOpen(u"Alla"_s)); // the wider row still reads
        QCOMPARE(readTicketRow(q, true).head, QByteArray("a"));
    }

private:
    // Created only for the PostgreSQL row, and kept until the test object is destroyed.
    std::unique_ptr<PgFixture> m_pg;
};

QTEST_GUILESS_MAIN(TestTicketStatements)
#include "tst_ticketstatements.moc"
