// The speed-of-service report: its figures worked out by hand, the statements that read a day out
// of a long history, and tavlix-report from the build against SQLite and PostgreSQL data sources.
#include "FileHelpers.h"
#include "KrumelFile.h"
#include "OdbcFixture.h"
#include "PgFixture.h"
#include "PosDatabase.h"
#include "ReportPage.h"
#include "ReportSource.h"
#include "SpeedReport.h"
#include "db/Database.h"

#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;
using SpeedReport::Figures;
using SpeedReport::Ticket;

// Registers Figures with the meta-type system so it can be a QTest data column and be read back
// with QFETCH in figuresByHand.
Q_DECLARE_METATYPE(Figures)

namespace {

// Outcome of one run of a tool; a default Run, with exitCode -1 and empty output, is what report
// returns when the process does not end in time.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the tool built at TAVLIX_REPORT, feeds input to its standard input, closed afterwards so
// a password read sees end of file, and waits up to 60 seconds; output is decoded from the local
// 8-bit encoding.
Run report(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess p;
    p.start(QStringLiteral(TAVLIX_REPORT), arguments);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// Builds a finished ticket (status 1) made on 2026-03-15 at hour:minute UTC; std::nullopt stands
// for a ticket without a time.
Ticket done(int id, const QString &device, int hour, int minute, std::optional<int> seconds)
{
    return {id, device, 1, seconds, QDateTime(QDate(2026, 3, 15), QTime(hour, minute), Qt::UTC)};
}

Figures figures(int finished, double median, int p90, int longest, int overGreen, int overYellow)
{
    Figures f;
    f.finished = finished;
    f.median = median;
    f.p90 = p90;
    f.longest = longest;
    f.overGreen = overGreen;
    f.overYellow = overYellow;
    return f;
}

void compareFigures(const Figures &actual, const Figures &expected)
{
    QCOMPARE(actual.finished, expected.finished);
    QCOMPARE(actual.median, expected.median);
    QCOMPARE(actual.p90, expected.p90);
    QCOMPARE(actual.longest, expected.longest);
    QCOMPARE(actual.overGreen, expected.overGreen);
    QCOMPARE(actual.overYellow, expected.overYellow);
}

// A history of many days, a few tickets an hour, some numbers missing where the till deleted a
// ticket, written in one transaction; returns the IDs made on day.
QList<int> fillHistory(BlockingDatabase &db, int days, int perDay, QDate day)
{
    PosDatabase pos(db);
    pos.createSchema();
    const int kok = pos.deviceNumber(u"Kök"_s);
    const int bar = pos.deviceNumber(u"Bar"_s);
    // One transaction for the whole history, so e.g. 400 days of 40 tickets are committed once
    // rather than row by row.
    db.handle().transaction();
    QSqlQuery q(db.handle());
    q.prepare(
        u"INSERT INTO Tavlix (ID, LopNrFavUt, Status, Sekunder, Skapad) VALUES (?, ?, 1, ?, ?)"_s);
    QList<int> onDay;
    int id = 0;
    // Half the days lie before day: with 400 days the history starts 200 days earlier and day is d
    // = 200.
    const QDate start = day.addDays(-days / 2);
    for (int d = 0; d < days; ++d) {
        const QDate date = start.addDays(d);
        for (int i = 0; i < perDay; ++i) {
            ++id;
            // The ID still advances, so 3, 10, 17 and so on are never written; in a 400-day
            // history the day's IDs run 8001 to 8040 and six of them, 8004 to 8039, are skipped,
            // leaving 34.
            if (id % 7 == 3)
                continue;
            // Tickets are ten minutes apart from 10:00; with 40 a day the last is at 16:30, so
            // every ticket stays on its date.
            const QDateTime made(date, QTime(10, 0).addSecs(i * 600));
            q.addBindValue(id);
            // Odd i goes to Kök, even i to Bar; the waits run 60 + i seconds, 60 to 99 for 40 a
            // day.
            q.addBindValue(i % 2 ? kok : bar);
            q.addBindValue(60 + i);
            q.addBindValue(made.toString(u"yyyy-MM-dd HH:mm:ss"_s));
            if (!q.exec())
                qWarning() << "insert failed" << id;
            // onDay grows in ascending ID order, the order checkBoundedRead expects the source to
            // return.
            if (date == day)
                onDay.append(id);
        }
    }
    db.handle().commit();
    return onDay;
}

// Statements that keep reading a day cheap however long the history: two binary searches over
// the ticket numbers, a bounds query, the device names and the day's rows.
int statementBound(int rows)
{
    // Each search is allowed ceil(log2(rows + 1)) + 2 statements, plus three more; 400 × 40 =
    // 16000 gives 2 × (14 + 2) + 3 = 35, and 100 × 40 = 4000 gives 2 × (12 + 2) + 3 = 31.
    return 2 * (int(std::ceil(std::log2(double(rows + 1)))) + 2) + 3;
}

// Counts the statements one tickets() call sends by the difference of the database's counter, then
// checks IDs, rows read and statement texts, and that days far outside the history give nothing.
void checkBoundedRead(BlockingDatabase &db, const QList<int> &onDay, QDate day, int history)
{
    ReportSource source(db);
    const int before = db.statementsSent();
    const QList<Ticket> tickets = source.tickets(day, day);
    const int sent = db.statementsSent() - before;
    QList<int> ids;
    for (const Ticket &t : tickets)
        ids.append(t.id);
    QCOMPARE(ids, onDay);
    // rowsRead equal to the day's count means no row from another day was fetched and dropped
    // afterwards.
    QCOMPARE(source.rowsRead(), onDay.size());
    QVERIFY2(sent <= statementBound(history), qPrintable(QString::number(sent)));
    // No statement may touch the Bong column, which holds the ticket picture; each must have a
    // where clause, read FavUt for the device names, or be the Min(ID), Max(ID) bounds query.
    for (const QString &sql : db.recentStatements()) {
        QVERIFY2(!sql.contains(u"Bong"_s, Qt::CaseInsensitive), qPrintable(sql));
        QVERIFY2(sql.contains(u"where"_s, Qt::CaseInsensitive) || sql.contains(u"FavUt"_s)
                     || sql.contains(u"Min(ID), Max(ID)"_s),
                 qPrintable(sql));
    }
    // A day before and after the history, and a day inside it without tickets.
    QVERIFY(source.tickets(day.addYears(-5), day.addYears(-5)).isEmpty());
    QVERIFY(source.tickets(day.addYears(5), day.addYears(5)).isEmpty());
}

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

private slots:
    // The figures follow from the sorted waits: the median is the middle one or the mean of the
    // two middle ones, the 90th percentile the value at rank ceil(0.9 × n), and overGreen and
    // overYellow count waits strictly above 280 and 500; odd count sorts to 100, 200, 300, median
    // 200, rank 3 gives 300.
    void figuresByHand_data()
    {
        QTest::addColumn<QList<int>>("seconds"); // -1 stands for no time at all
        QTest::addColumn<Figures>("expected");
        QTest::addColumn<int>("implausible");
        // Limits 280 and 500 throughout.
        QTest::newRow("odd count")
            << QList<int> {100, 300, 200} << figures(3, 200, 300, 300, 1, 0) << 0;
        // Sorted 100, 200, 300, 401: median (200 + 300) / 2 = 250, rank ceil(3.6) = 4 gives 401,
        // and 300 and 401 pass 280.
        QTest::newRow("even count")
            << QList<int> {401, 100, 300, 200} << figures(4, 250, 401, 401, 2, 0) << 0;
        // (281 + 500) / 2 = 390.5 keeps its half second; 500 equals the yellow limit and so is not
        // over it.
        QTest::newRow("half seconds of an even median")
            << QList<int> {281, 500} << figures(2, 390.5, 500, 500, 2, 0) << 0;
        // 280 is not over green while 281, 500 and 501 are; 501 counts over yellow and over green
        // both.
        QTest::newRow("on the limits and just past them")
            << QList<int> {280, 281, 500, 501} << figures(4, 390.5, 501, 501, 3, 1) << 0;
        // Median (300 + 360) / 2 = 330; ceil(9.0) = 9 gives 540; six waits from 300 pass 280, and
        // 540 and 600 pass 500.
        QTest::newRow("ten: the ninth is the 90th percentile")
            << QList<int> {60, 120, 180, 240, 300, 360, 420, 480, 540, 600}
            << figures(10, 330, 540, 600, 6, 2) << 0;
        // ceil(9.9) = 10 gives the tenth, 10, and the median is the sixth, 6.
        QTest::newRow("eleven: the tenth")
            << QList<int> {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11} << figures(11, 6, 10, 11, 0, 0) << 0;
        QTest::newRow("empty period") << QList<int> {} << figures(0, 0, 0, 0, 0, 0) << 0;
        // 0, -5, 14401 and the missing time make the four implausible; 14400 still counts, so 60
        // and 14400 remain, median 7230, and 14400 passes both limits.
        QTest::newRow("implausible left out and counted")
            << QList<int> {0, -5, 14400, 14401, -1, 60} << figures(2, 7230, 14400, 14400, 1, 1)
            << 4;
    }

    // Every wait becomes a Kök ticket made at 12:00 with IDs 1, 2, 3 in list order, so the total
    // and the one device must show the same figures.
    void figuresByHand()
    {
        QFETCH(QList<int>, seconds);
        QFETCH(Figures, expected);
        QFETCH(int, implausible);
        QList<Ticket> tickets;
        for (int s : seconds)
            tickets.append(done(int(tickets.size()) + 1, u"Kök"_s, 12, 0,
                                s == -1 ? std::nullopt : std::optional<int>(s)));
        const SpeedReport::Result r = SpeedReport::compute(tickets, {u"Kök"_s}, {280, 500});
        compareFigures(r.total, expected);
        compareFigures(r.devices.at(0).figures, expected);
        QCOMPARE(r.implausible, implausible);
        QCOMPARE(r.open, 0);
        // Every ticket counts as made in its hour, implausible ones too: the last row makes 6 at
        // 12:00 though only 2 are finished.
        QCOMPARE(r.hours.at(12).made, int(seconds.size()));
    }

    // Hours, devices (one without tickets), open and implausible tickets, the longest waits.
    void hoursDevicesAndLongest()
    {
        QList<Ticket> tickets = {
            done(1, u"Kök"_s, 11, 10, 300),          done(2, u"Bar"_s, 11, 20, 200),
            done(3, u"Kök"_s, 11, 40, 100),          done(4, u"Kök"_s, 12, 5, 600),
            done(5, u"Bar"_s, 12, 30, std::nullopt), done(6, u"Bar"_s, 13, 0, 0),
        };
        // Ticket 5 is open and has no time; it counts as open, not as implausible, so only ticket
        // 6 with 0 seconds is implausible.
        tickets[4].status = 0; // still open
        const SpeedReport::Result r =
            SpeedReport::compute(tickets, {u"Kök"_s, u"Bar"_s, u"Dessert"_s}, {280, 500});
        QCOMPARE(r.open, 1);
        QCOMPARE(r.implausible, 1);
        // The finished plausible waits are 100, 200, 300, 600: median 250, rank ceil(3.6) = 4
        // gives 600, 300 and 600 pass 280, 600 passes 500.
        compareFigures(r.total, figures(4, 250, 600, 600, 2, 1));
        QCOMPARE(r.hours.size(), 24);
        QCOMPARE(r.hours[11].made, 3);
        QCOMPARE(r.hours[11].finished, 3);
        QCOMPARE(r.hours[11].median, 200.0);
        QCOMPARE(r.hours[12].made, 2);
        QCOMPARE(r.hours[12].finished, 1);
        QCOMPARE(r.hours[12].median, 600.0);
        QCOMPARE(r.hours[13].made, 1);
        QCOMPARE(r.hours[13].finished, 0);
        QCOMPARE(r.hours[10].made, 0);
        // Devices come in the order given, Dessert included with zero figures; Kök has 100, 300,
        // 600 (rank ceil(2.7) = 3 gives 600) and Bar only 200.
        QCOMPARE(r.devices.size(), 3);
        compareFigures(r.devices[0].figures, figures(3, 300, 600, 600, 2, 1));
        compareFigures(r.devices[1].figures, figures(1, 200, 200, 200, 0, 0));
        QCOMPARE(r.devices[2].name, u"Dessert"_s);
        compareFigures(r.devices[2].figures, figures(0, 0, 0, 0, 0, 0));
        QList<int> longest;
        for (const Ticket &t : r.longest)
            longest.append(t.id);
        // Longest is sorted by wait, longest first, and leaves out the open and the implausible
        // ticket.
        QCOMPARE(longest, (QList<int> {4, 1, 2, 3}));
    }

    void tenLongestOnly()
    {
        QList<Ticket> tickets;
        // Tickets 1 and 2 wait 500 seconds, tickets 3 to 11 wait 103 to 111, so ticket 3, the
        // shortest, falls off the list of ten.
        for (int i = 1; i <= 11; ++i)
            tickets.append(done(i, u"Kök"_s, 12, i, i <= 2 ? 500 : 100 + i));
        const SpeedReport::Result r = SpeedReport::compute(tickets, {u"Kök"_s}, {});
        QCOMPARE(r.longest.size(), 10);
        QCOMPARE(r.longest[0].id, 1); // equal waits: the earlier ticket first
        QCOMPARE(r.longest[1].id, 2);
        QCOMPARE(r.longest[2].id, 11);
        QCOMPARE(r.longest[9].id, 4);
    }

    // Minutes are not folded into hours and seconds take two digits: 4502 = 75 × 60 + 2 gives
    // 75:02, 3600 gives 60:00.
    void minutesAndSeconds_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("333") << 333.0 << u"5:33"_s;
        QTest::newRow("4502") << 4502.0 << u"75:02"_s;
        QTest::newRow("0") << 0.0 << u"0:00"_s;
        QTest::newRow("59") << 59.0 << u"0:59"_s;
        // Rounding to whole seconds happens before minutes and seconds are split.
        QTest::newRow("half a second up") << 59.5 << u"1:00"_s;
        QTest::newRow("an hour") << 3600.0 << u"60:00"_s;
    }

    void minutesAndSeconds()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(SpeedReport::minutesSeconds(seconds), text);
    }

    // The page stands alone: no script, nothing fetched, the chart inline as SVG from QPainter.
    void pageIsSelfContained()
    {
        // The page's fields are set directly; Bar is listed without tickets and the two Kök waits,
        // 333 and 4502 seconds, must appear as 5:33 and 75:02.
        ReportPage page;
        page.first = page.last = QDate(2026, 3, 15);
        page.limits = {280, 500};
        page.madeAt = QDateTime(QDate(2026, 3, 15), QTime(23, 0));
        page.result =
            SpeedReport::compute({done(1, u"Kök"_s, 11, 0, 333), done(2, u"Kök"_s, 12, 0, 4502)},
                                 {u"Kök"_s, u"Bar"_s}, page.limits);
        const QString html = QString::fromUtf8(page.html());
        QVERIFY(!html.contains(u"<script"_s, Qt::CaseInsensitive));
        QVERIFY(!html.contains(u"src="_s, Qt::CaseInsensitive));
        QVERIFY(!html.contains(u"<link"_s, Qt::CaseInsensitive));
        QVERIFY(!html.contains(u"url("_s, Qt::CaseInsensitive));
        // The SVG namespace is a name, never fetched; nothing else may point out of the page.
        QVERIFY(!QString(html)
                     .remove(u"xmlns=\"http://www.w3.org/2000/svg\""_s)
                     .remove(u"xmlns:xlink=\"http://www.w3.org/1999/xlink\""_s)
                     .contains(u"http"_s, Qt::CaseInsensitive));
        QVERIFY(!html.contains(u"<?xml"_s));
        QCOMPARE(html.count(u"<svg"_s), 1);
        QVERIFY(html.contains(u"<path"_s) || html.contains(u"<polyline"_s));
        QVERIFY(html.contains(u"5:33"_s));
        QVERIFY(html.contains(u"75:02"_s));
        QVERIFY(html.contains(u"Medianväntetid"_s));
        // The limits appear in minutes: 280 seconds as 4:40 and 500 as 8:20.
        QVERIFY(html.contains(u"GRONSEK 4:40"_s));
        QVERIFY(html.contains(u"GULSEK 8:20"_s));
        QVERIFY(html.contains(u"Öppna bongar"_s));
        QVERIFY(html.contains(u"Orimliga väntetider"_s));
    }

    void readsOnlyTheDayOnSqlite()
    {
        OdbcFixture &odbc = OdbcFixture::instance();
        const QString dsn = odbc.addDataSource(odbc.uniqueName(u"History"_s), false);
        BlockingDatabase db;
        db.setAliasName(dsn);
        db.open();
        const QDate day(2026, 3, 15);
        // 400 days of 40 tickets; the day has 34 once the gaps are taken out, and the bound for
        // 16000 ticket numbers is 35 statements.
        const QList<int> onDay = fillHistory(db, 400, 40, day);
        QVERIFY(onDay.size() > 30);
        checkBoundedRead(db, onDay, day, 400 * 40);
    }

    void readsOnlyTheDayOnPostgres()
    {
        if (const QString why = PgFixture::missing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        PgFixture pg;
        QVERIFY2(pg.setUp(), qPrintable(pg.error()));
        BlockingDatabase db;
        pg.connect(db);
        const QDate day(2026, 3, 15);
        // On PostgreSQL the day again has 34 tickets, IDs 2001 to 2040 less six, and the bound is
        // 31.
        const QList<int> onDay = fillHistory(db, 100, 40, day);
        checkBoundedRead(db, onDay, day, 100 * 40);

        // The tool on PostgreSQL, with its login from standard input.
        QTemporaryDir out;
        const QString file = out.filePath(u"r.html"_s);
        // Only --from is given; the password reaches the tool as one line on standard input.
        const Run run =
            report({u"--dsn"_s, pg.dataSource(), u"--user"_s, QString::fromLatin1(PgFixture::user),
                    u"--password-stdin"_s, u"--from"_s, u"2026-03-15"_s, u"--out"_s, file,
                    u"--dir"_s, out.path()},
                   QByteArray(PgFixture::password) + "\n");
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(readBytes(file).contains("<svg"));
    }

    // Connected as the board is (krumel.ini and SPISKO.INI in its directory), for one device.
    void toolWritesThePage()
    {
        OdbcFixture &odbc = OdbcFixture::instance();
        const QString dsn = odbc.addDataSource(odbc.uniqueName(u"Page"_s), false);
        {
            BlockingDatabase db;
            db.setAliasName(dsn);
            db.open();
            PosDatabase pos(db);
            pos.createSchema();
            const int kok = pos.deviceNumber(u"Kök"_s);
            pos.deviceNumber(u"Dessert"_s);
            const QDate day(2026, 3, 15);
            // Tickets the minute before and at the start of the neighbouring days must stay out of
            // the report.
            pos.insertTicket(kok, 1, 90, QDateTime(day.addDays(-1), QTime(23, 59)), {});
            pos.insertTicket(kok, 1, 333, QDateTime(day, QTime(11, 0)), {});
            pos.insertTicket(kok, 1, 4502, QDateTime(day, QTime(12, 0)), {});
            pos.insertTicket(kok, 0, std::nullopt, QDateTime(day, QTime(13, 0)), {});
            // 20000 seconds is above four hours and so counted as implausible.
            pos.insertTicket(kok, 1, 20000, QDateTime(day, QTime(14, 0)), {});
            pos.insertTicket(kok, 1, 90, QDateTime(day.addDays(1), QTime(0, 0)), {});
            // Made after midnight on a till whose clock was set back: the numbers around the end
            // of the day no longer follow the times, and the next day's ticket before it stays out.
            pos.insertTicket(kok, 1, 150, QDateTime(day, QTime(15, 0)), {});
        }
        QTemporaryDir board;
        writeBytes(board.filePath(u"krumel.ini"_s), krumelBytes(dsn));
        // The board's limits, 100 and 400 seconds, which the page shows as 1:40 and 6:40.
        writeBytes(board.filePath(u"SPISKO.INI"_s), "[SKARM]\r\nGRONSEK=100\r\nGULSEK=400\r\n");
        const QString file = board.filePath(u"rapport.html"_s);
        // The device is asked for as "kök" in lower case and found as Kök, the name stored.
        const Run run = report({u"--dir"_s, board.path(), u"--from"_s, u"2026-03-15"_s, u"--to"_s,
                                u"2026-03-15"_s, u"--device"_s, u"kök"_s, u"--out"_s, file});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QString html = QString::fromUtf8(readBytes(file));
        QVERIFY(html.contains(u"Enhet: Kök"_s));
        QVERIFY(html.contains(u"GRONSEK 1:40"_s));
        QVERIFY(html.contains(u"GULSEK 6:40"_s));
        // Three finished (150, 333, 4502): median 5:33, the 90th percentile the third; the open
        // one and the implausible one counted apart; the days around left out.
        QVERIFY2(html.contains(u"<td>Kök</td><td>3</td><td>5:33</td><td>75:02</td><td>75:02</td>"
                               "<td>3</td><td>1</td>"_s),
                 qPrintable(html));
        QVERIFY(html.contains(u"Öppna bongar när rapporten gjordes</td><td>1</td>"_s));
        QVERIFY(html.contains(u"fyra timmar), utelämnade</td><td>1</td>"_s));
        QVERIFY(!html.contains(u"<td>Dessert</td>"_s));

        // --green and --yellow override the board's limits; a device with no tickets shows.
        const Run dessert = report({u"--dir"_s, board.path(), u"--from"_s, u"2026-03-15"_s,
                                    u"--device"_s, u"Dessert"_s, u"--green"_s, u"60"_s,
                                    u"--yellow"_s, u"120"_s, u"--out"_s, file});
        QVERIFY2(dessert.exitCode == 0, qPrintable(dessert.err));
        const QString empty = QString::fromUtf8(readBytes(file));
        // The Dessert row shows with 0 finished, and the green limit comes from --green 60 rather
        // than the board's 100.
        QVERIFY(empty.contains(u"<td>Dessert</td><td>0</td>"_s));
        QVERIFY(empty.contains(u"GRONSEK 1:00"_s));
        QVERIFY(empty.contains(u"Inga färdiga bongar"_s));
    }

    // Exit code 2 marks bad arguments, 3 a database that cannot be reached and 1 a page that
    // cannot be written; says is text the error must hold.
    void badInput_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        QTest::newRow("unknown device")
            << QStringList {u"--device"_s, u"Grill"_s} << 2 << u"Okänd enhet \"Grill\""_s;
        QTest::newRow("--from after --to")
            << QStringList {u"--from"_s, u"2026-03-16"_s, u"--to"_s, u"2026-03-15"_s} << 2
            << u"ligger efter --to"_s;
        // 2026-02-30 has the form of a date, but February has no 30th.
        QTest::newRow("a date that does not parse")
            << QStringList {u"--from"_s, u"2026-02-30"_s} << 2 << u"inget datum"_s;
        QTest::newRow("limit not a number")
            << QStringList {u"--green"_s, u"fem"_s} << 2 << u"inget antal sekunder"_s;
        QTest::newRow("unreachable database")
            << QStringList {u"--dsn"_s, u"Finnsinte"_s} << 3 << u"Kan inte ansluta"_s;
        QTest::newRow("a file that cannot be written")
            << QStringList {u"--out"_s, u"blocked/rapport.html"_s} << 1 << u"Kan inte skriva"_s;
        QTest::newRow("no --out") << QStringList {u"--out"_s, u""_s} << 2 << u"--out"_s;
    }

    // Each row runs against a data source with one Kök ticket and a board directory holding only
    // krumel.ini and blocked; --dir and a valid --out come first and the row's own arguments after
    // them.
    void badInput()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        OdbcFixture &odbc = OdbcFixture::instance();
        const QString dsn = odbc.addDataSource(odbc.uniqueName(u"Bad"_s), false);
        {
            BlockingDatabase db;
            db.setAliasName(dsn);
            db.open();
            PosDatabase pos(db);
            pos.createSchema();
            pos.insertTicket(pos.deviceNumber(u"Kök"_s), 1, 100, QDateTime::currentDateTime(), {});
        }
        QTemporaryDir dir;
        writeBytes(dir.filePath(u"krumel.ini"_s), krumelBytes(dsn));
        writeBytes(dir.filePath(u"blocked"_s), "a file, not a folder\n"); // nothing goes under it
        QTemporaryDir outDir;
        QStringList args {u"--dir"_s, dir.path(), u"--out"_s, outDir.filePath(u"rapport.html"_s)};
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            // Every row gives --out a value, so i + 1 stays in range; a non-empty one is made
            // relative to the board directory, an empty one is kept to be refused.
            if (arguments[i] == u"--out"_s && !arguments[i + 1].isEmpty())
                arguments[i + 1] = dir.filePath(arguments[i + 1]);
        }
        args += arguments;
        const Run run = report(args);
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
        QVERIFY2(run.err.contains(says), qPrintable(run.err));
        // Qt may warn of its own before the tool speaks.
        QVERIFY2(run.err.startsWith(u"tavlix-report: "_s)
                     || run.err.contains(u"\ntavlix-report: "_s),
                 qPrintable(run.err));
        // On any failure no report, whole or partial, is left in either directory.
        QCOMPARE(
            QDir(outDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList {u"blocked"_s, u"krumel.ini"_s}));
    }
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"
