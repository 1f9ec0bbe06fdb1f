/*
 * Benchmarks a board whose ticket table already holds a long history of done tickets. A child
 * process run as "history ENGINE ROWS" fills the table on the default database or on a private
 * PostgreSQL, times an idle refresh cycle and the opening of "Klara", and prints six numbers on
 * one line. "boards N SECONDS" starts N boards against one PostgreSQL server and prints statements
 * per second and the server's CPU share. reportSharedTable runs both through runChild and reads
 * the printed numbers by position, so the order of each printf is what ties the two sides
 * together.
 */
#include "SharedTableBench.h"

#include "BenchSupport.h"
#include "PgFixture.h"
#include "aids/BoardAids.h"
#include "board/PageColumn.h"

#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int openTickets = 8;
constexpr int recentDone = 200; // with real pictures, after the history

// Rows 1 to rows, done, each with a small picture: doubled by the server itself, since a row at a
// time would take minutes on PostgreSQL.
void fillHistory(Bench &b, int rows)
{
    QImage tiny(64, 16, QImage::Format_RGB32);
    tiny.fill(Qt::white);
    b.pos->insertTicket(b.device, 1, 60, QDateTime::currentDateTime().addDays(-365),
                        bmpBytes(tiny, 1), 1);
    QSqlQuery q(b.db.handle());
    // Each pass copies every row whose ID plus have still fits under rows, doubling the table.
    // With rows = 1000 the passes run for have = 1, 2, 4 … 512, which is ten statements; the last
    // one copies IDs 1 to 488 onto 513 to 1000.
    for (int have = 1; have < rows; have *= 2) {
        if (!q.exec(QStringLiteral("INSERT INTO Tavlix (ID, LopNrFavUt, Status, Sekunder, Skapad, "
                                   "Bong) SELECT ID + %1, LopNrFavUt, Status, Sekunder, Skapad, "
                                   "Bong FROM Tavlix WHERE ID + %1 <= %2")
                        .arg(have)
                        .arg(rows)))
            std::fprintf(stderr, "history: %s\n", qPrintable(q.lastError().text()));
    }
    // A short history is only reported on stderr; the run goes on with whatever the table holds.
    if (b.pos->count(QStringLiteral("Status = 1")) != rows)
        std::fprintf(stderr, "history: %d rows instead of %d\n",
                     b.pos->count(QStringLiteral("Status = 1")), rows);
}

// Process CPU seconds of the server: the postmaster and every backend it started.
double serverCpuSeconds(qint64 postmaster)
{
    double ticks = 0;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The fields after the command name, which stands in parentheses.
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (f.size() < 13)
            continue;
        // Only the postmaster and its direct children are summed; a process started by a backend
        // is not counted.
        if (pid.toLongLong() != postmaster && f[1].toLongLong() != postmaster)
            continue;
        ticks += f[11].toDouble() + f[12].toDouble(); // utime, stime
    }
    // The stat fields are in clock ticks; dividing by ticks per second gives seconds.
    return ticks / double(sysconf(_SC_CLK_TCK));
}

std::unique_ptr<PgFixture> startPostgres()
{
    if (const QString why = PgFixture::missing(); !why.isEmpty()) {
        std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(why));
        return {};
    }
    auto pg = std::make_unique<PgFixture>();
    if (!pg->setUp()) {
        std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(pg->error()));
        return {};
    }
    return pg;
}

} // namespace

int runHistory(const QString &engine, int doneRows)
{
    std::unique_ptr<PgFixture> pg;
    // Only "pg" starts a server, and a failed start ends the child with 1; any other engine gets
    // an empty data source.
    if (engine == u"pg" && !(pg = startPostgres()))
        return 1;
    Bench b(pg ? pg->dataSource() : QString(),
            pg ? QString::fromLatin1(PgFixture::user) : QString(),
            pg ? QString::fromLatin1(PgFixture::password) : QString());
    // History rows come first, then 200 done tickets and 8 open ones with real pictures, so the
    // board has cards to show on both tabs.
    fillHistory(b, doneRows);
    const QList<QByteArray> pictures = ticketBytes(1);
    b.fill(recentDone, 1, pictures);
    b.fill(openTickets, 0, pictures);
    TF_Mainform &board = b.start();

    // The idle cycle: nothing new, nothing changed; the median of nine.
    QList<double> idle;
    // The counter taken before the loop makes perCycle the mean number of statements of one idle
    // cycle.
    const int sent = board.refresh().link().database().statementsSent();
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer t;
        t.start();
        board.refresh().ti_UpdateBongsTimer();
        Bench::settle(board);
        idle.append(double(t.nsecsElapsed()) / 1e6);
    }
    // After sorting nine values, idle[4] is the median.
    std::sort(idle.begin(), idle.end());
    const double perCycle = double(board.refresh().link().database().statementsSent() - sent) / 9;

    // "Klara" as the cook opens it: until its cards are painted.
    const double before = residentMiB();
    QElapsedTimer t;
    t.start();
    part<PageColumn>(board, "PageControl1")->setCurrentIndex(1);
    Bench::settle(board);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const double klaraMs = double(t.nsecsElapsed()) / 1e6;
    const double grown = residentMiB() - before;
    // The order here is idle median, "Klara" ms, growth MiB, peak MiB, statements per cycle, ready
    // cards; reportSharedTable reads these as r[0] to r[5].
    std::printf("%f %f %f %f %f %zu\n", idle[4], klaraMs, grown, peakMiB(), perCycle,
                board.readyCards().size());
    return 0;
}

int runBoards(int boards, int seconds)
{
    const std::unique_ptr<PgFixture> pg = startPostgres();
    if (!pg)
        return 1;
    Bench b(pg->dataSource(), QString::fromLatin1(PgFixture::user),
            QString::fromLatin1(PgFixture::password));
    writeBytes(b.install.filePath(QStringLiteral("SPISKO.INI")), "[SKARM]\r\nUPDATE=5\r\n");
    fillHistory(b, 10000);
    const QList<QByteArray> pictures = ticketBytes(1);
    b.fill(recentDone, 1, pictures);
    b.fill(openTickets, 0, pictures);
    std::vector<std::unique_ptr<TF_Mainform>> all;
    for (int i = 0; i < boards; ++i) {
        auto board = std::make_unique<TF_Mainform>();
        installBoardAids(*board);
        // Stopping ti_InitieraDB leaves the explicit ConnectAtStart below as the start of the
        // link.
        board->refresh().link().ti_InitieraDB.stop();
        board->resize(1280, 800);
        board->show();
        board->refresh().link().ConnectAtStart(); // starts its refresh timer
        Bench::settle(*board);
        all.push_back(std::move(board));
    }
    // A new ticket now and then, as during service.
    QTimer kitchen;
    kitchen.setInterval(7000);
    // One open ticket every 7 s; over the 120 s of the full run, that is about 17 new tickets.
    QObject::connect(&kitchen, &QTimer::timeout, &kitchen, [&] { b.fill(1, 0, pictures); });
    const auto statements = [&all] {
        int n = 0;
        for (const auto &board : all)
            n += board->refresh().link().database().statementsSent();
        return n;
    };
    const int sentBefore = statements();
    const double cpuBefore = serverCpuSeconds(pg->serverPid());
    QElapsedTimer wall;
    wall.start();
    kitchen.start();
    QTest::qWait(seconds * 1000);
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = serverCpuSeconds(pg->serverPid()) - cpuBefore;
    // Server CPU is a percentage of one core: for example 3 s of CPU in 120 s of wall time prints
    // 2.5.
    std::printf("%f %f\n", (statements() - sentBefore) / elapsed, cpu / elapsed * 100);
    all.clear();
    return 0;
}

void reportSharedTable(const Report &report)
{
    for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("pg")}) {
        const QString name =
            engine == u"pg" ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
        QList<double> small;
        // 1000 runs before 100000 so that small already holds its numbers when the ratio is
        // formed.
        for (const int rows : {1000, 100000}) {
            const QList<double> r =
                runChild({QStringLiteral("history"), engine, QString::number(rows)});
            // Fewer than six numbers means the child failed or printed nothing, for example when
            // PostgreSQL is missing.
            if (r.size() < 6) {
                report(name + QStringLiteral(", %1 done rows").arg(rows), QStringLiteral("not run"),
                       {});
                continue;
            }
            // The ratio compares idle medians: 2.4 ms against 2.0 ms shows as 1.20.
            const QString ratio = rows == 100000 && small.size() >= 6
                ? QStringLiteral(" (%1 × the 1 000-row table)").arg(r[0] / small[0], 0, 'f', 2)
                : QString();
            report(name + QStringLiteral(" idle cycle, %1 done rows").arg(rows),
                   QStringLiteral("%1 ms, %2 statements").arg(r[0], 0, 'f', 2).arg(r[4], 0, 'f', 0)
                       + ratio,
                   rows == 100000 ? QStringLiteral("ratio ≤ 1.2") : QString());
            report(
                name + QStringLiteral(" \"Klara\" opened, %1 done rows").arg(rows),
                QStringLiteral("%1 ms to the first paint, %2 cards, +%3 MiB resident, peak %4 MiB")
                    .arg(r[1], 0, 'f', 0)
                    .arg(r[5], 0, 'f', 0)
                    .arg(r[2], 0, 'f', 1)
                    .arg(r[3], 0, 'f', 0),
                QStringLiteral("≤ 500 ms, flat memory"));
            // small is kept only from a run that printed all six numbers.
            if (rows == 1000)
                small = r;
        }
    }
    const QList<double> boards =
        runChild({QStringLiteral("boards"), QStringLiteral("5"), QStringLiteral("120")});
    // The boards row is reported only when the child printed both of its numbers.
    if (boards.size() >= 2)
        report(QStringLiteral("5 boards on one PostgreSQL server, UPDATE 5, 2 minutes"),
               QStringLiteral("%1 statements/s, server CPU %2 % of one core")
                   .arg(boards[0], 0, 'f', 1)
                   .arg(boards[1], 0, 'f', 2),
               {});
}
