// "tavlix_report_bench N...": a one-day speed-of-service report on a private PostgreSQL cluster
// with N rows of history before the day, for each N given (default 1000 and 1000000). Prints one
// Markdown row per N: the statements sent, the rows read and the time of the report (median of
// five), which must not grow with the history.
#include "PgFixture.h"
#include "ReportPage.h"
#include "ReportSource.h"
#include "SpeedReport.h"
#include "db/Database.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>

namespace {

const QDate day(2026, 3, 15);
constexpr int ticketsOfTheDay = 300;

bool exec(BlockingDatabase &db, const QString &sql)
{
    QSqlQuery q(db.handle());
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "report bench: %s\n", qPrintable(sql));
    return false;
}

int run(qint64 history)
{
    PgFixture pg;
    if (!pg.setUp()) {
        std::fprintf(stderr, "report bench: %s\n", qPrintable(pg.error()));
        return 1;
    }
    BlockingDatabase db;
    pg.connect(db);
    // Filled by the server itself: a million single inserts over ODBC would take the run's time.
    // One ticket every two minutes back from the day, then the day's own every three minutes.
    exec(db,
         QStringLiteral("INSERT INTO FavUt (LopNr, Namn) VALUES (1, 'Kök'), (2, 'Bar'), "
                        "(3, 'Pizza')"));
    if (!exec(db,
              QStringLiteral("INSERT INTO Tavlix (ID, LopNrFavUt, Status, Sekunder, Skapad) "
                             "SELECT g, 1 + Mod(g, 3), 1, 60 + Mod(g, 600), "
                             "TIMESTAMP '%1 00:00:00' - (%2 - g + 1) * INTERVAL '2 minutes' "
                             "FROM generate_series(1, %2) g")
                  .arg(day.toString(Qt::ISODate))
                  .arg(history)))
        return 1;
    if (!exec(db,
              QStringLiteral("INSERT INTO Tavlix (ID, LopNrFavUt, Status, Sekunder, Skapad) "
                             "SELECT %1 + g, 1 + Mod(g, 3), 1, 60 + Mod(g, 600), "
                             "TIMESTAMP '%2 09:00:00' + (g - 1) * INTERVAL '3 minutes' "
                             "FROM generate_series(1, %3) g")
                  .arg(history)
                  .arg(day.toString(Qt::ISODate))
                  .arg(ticketsOfTheDay)))
        return 1;
    exec(db, QStringLiteral("ANALYZE Tavlix"));

    QList<double> ms;
    int statements = 0;
    int rows = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        const int before = db.statementsSent();
        ReportSource source(db);
        ReportPage page;
        page.first = page.last = day;
        page.madeAt = QDateTime::currentDateTime();
        const QStringList devices = source.deviceNames();
        page.result = SpeedReport::compute(source.tickets(day, day), devices, page.limits);
        const QByteArray html = page.html();
        ms.append(double(timer.nsecsElapsed()) / 1e6);
        statements = db.statementsSent() - before;
        rows = source.rowsRead();
        if (page.result.total.finished != ticketsOfTheDay || html.isEmpty()) {
            std::fprintf(stderr, "report bench: %d tickets found, %d made\n",
                         page.result.total.finished, ticketsOfTheDay);
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("| one-day report, PostgreSQL, %lld rows of history | %d statements | %d rows read "
                "| %.1f ms |\n",
                static_cast<long long>(history), statements, rows, ms[2]);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (const QString why = PgFixture::missing(); !why.isEmpty()) {
        std::fprintf(stderr, "report bench: %s\n", qPrintable(why));
        return 1;
    }
    QList<qint64> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.append(QByteArray(argv[i]).toLongLong());
    if (sizes.isEmpty())
        sizes = {1000, 1000000};
    std::printf("| case | statements | rows read | time (median of 5) |\n|---|---|---|---|\n");
    for (qint64 n : sizes) {
        if (const int rc = run(n))
            return rc;
    }
    return 0;
}
