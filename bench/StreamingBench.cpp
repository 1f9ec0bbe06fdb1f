#include "StreamingBench.h"

#include "BenchSupport.h"
#include "PgFixture.h"
#include "TcpProxy.h"
#include "aids/BoardAids.h"
#include "board/PageColumn.h"
#include "controls/Panel.h"
#include "tickets/TicketModel.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>

#include <memory>

namespace {

constexpr int slowTickets = 20;
constexpr int doneTickets = 100;
// A build that takes longer than this on the slow link counts as not finished: the old single
// select never ends there, it is cancelled and begun anew for ever.
constexpr int capSeconds = 180;

// Two-colour kitchen tickets of a till printer's width, each 1000 rows tall, at depth bits.
QList<QByteArray> tallTickets(int depth, int count)
{
    QRandomGenerator random(1);
    QList<QByteArray> out;
    for (int i = 0; i < count; ++i) {
        QImage image(576, 1000, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.drawImage(0, 0, renderTicket(randomTicket(i + 1, QStringLiteral("Kök"), random), 576));
        p.end();
        out.append(bmpBytes(image, depth));
    }
    return out;
}

// The tickets are in the table: the bench's own connection, which filled it, is closed, so that
// what its driver keeps of the filling is not counted as the board's.
void closeFilling(Bench &b)
{
    b.db.close();
    QElapsedTimer waited;
    waited.start();
    while (b.db.busy() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    malloc_trim(0);
}

// The resident memory as the system counts it, without giving back first what the allocator
// keeps: what the board holds after a build is the question.
double vmRssMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

std::unique_ptr<PgFixture> startPg()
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

// The pictures on the tab that are on screen: the cards that show their ticket's picture.
int picturesShown(TF_Mainform &board, CardLayout::Tab tab)
{
    int n = 0;
    for (const Ticket &t : board.model().tickets(tab))
        n += !t.awaiting && !t.picture.isNull();
    return n;
}

} // namespace

int runSlowLink(qint64 bytesPerSecond)
{
    const std::unique_ptr<PgFixture> pg = startPg();
    if (!pg)
        return 1;
    TcpProxy proxy(pg->port());
    Bench b(pg->addDataSource(QStringLiteral("BenchSlowLink"), proxy.port()),
            QString::fromLatin1(PgFixture::user), QString::fromLatin1(PgFixture::password));
    b.fill(slowTickets, 0, tallTickets(32, 1));
    closeFilling(b);

    auto board = std::make_unique<TF_Mainform>();
    installBoardAids(*board);
    board->refresh().link().ti_InitieraDB.stop();
    board->resize(1920, 1080);
    board->show();
    if (!QTest::qWaitForWindowExposed(board.get()))
        std::fprintf(stderr, "the board was not exposed\n");
    proxy.setRate(bytesPerSecond);

    QElapsedTimer clock;
    qint64 placed = -1;
    qint64 first = -1;
    qint64 last = -1;
    QObject::connect(&board->model(), &TicketModel::replaced, board.get(),
                     [&](CardLayout::Tab tab, const std::vector<Ticket> &) {
                         if (tab == CardLayout::Tab::Main && placed < 0)
                             placed = clock.elapsed();
                     });
    // Wakes the loop below now and then, so that the cap is seen however quiet the board is.
    QTimer wake;
    wake.start(100);
    clock.start();
    board->refresh().link().ConnectAtStart();
    int shown = 0;
    while (clock.elapsed() < capSeconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        shown = picturesShown(*board, CardLayout::Tab::Main);
        if (shown > 0 && first < 0)
            first = clock.elapsed();
        if (shown == slowTickets) {
            last = clock.elapsed();
            break;
        }
    }
    if (last < 0)
        std::fprintf(stderr, "slow link: %d of %d pictures on screen after %d s; status \"%s\"\n",
                     shown, slowTickets, capSeconds,
                     qPrintable(part<TPanel>(*board, "pa_Status")->caption()));
    std::printf("%lld %lld %lld %d %f %d\n", static_cast<long long>(placed),
                static_cast<long long>(first), static_cast<long long>(last), shown, peakMiB(),
                int(board->mainCards().size()));
    proxy.setRate(0);
    board.reset();
    return 0;
}

int runDoneResident(int depth, const QString &engine)
{
    std::unique_ptr<PgFixture> pg;
    if (engine == u"pg" && !(pg = startPg()))
        return 1;
    Bench b(pg ? pg->dataSource() : QString(),
            pg ? QString::fromLatin1(PgFixture::user) : QString(),
            pg ? QString::fromLatin1(PgFixture::password) : QString());
    b.fill(doneTickets, 1, tallTickets(depth, 16));
    closeFilling(b);
    TF_Mainform &board = b.start();
    const double before = vmRssMiB();
    part<PageColumn>(board, "PageControl1")->setCurrentIndex(1);
    Bench::settle(board);
    QTest::qWait(1000); // the smooth passes come and go
    // Where the memory lies, for a look by hand: the allocator's arenas on stderr, the mappings
    // into the file named.
    if (const QString dump = qEnvironmentVariable("TAVLIX_BENCH_DUMP"); !dump.isEmpty()) {
        malloc_info(0, stderr);
        QFile smaps(QStringLiteral("/proc/self/smaps"));
        if (smaps.open(QIODevice::ReadOnly))
            writeBytes(dump, smaps.readAll());
    }
    std::printf("%f %f %f %d\n", vmRssMiB(), before, peakMiB(), int(board.readyCards().size()));
    return 0;
}

void reportStreaming(const Report &report)
{
    for (const qint64 rate : {qint64(1000 * 1000), qint64(0)}) {
        const QString link = rate ? QStringLiteral("about 1 MB/s") : QStringLiteral("unthrottled");
        const QString what = QStringLiteral("PostgreSQL, %1 tickets of 576 × 1000 at 32 bits, %2")
                                 .arg(slowTickets)
                                 .arg(link);
        const QList<double> r = runChild({QStringLiteral("slowlink"), QString::number(rate)});
        if (r.size() < 6) {
            report(what, QStringLiteral("not run"), {});
            continue;
        }
        const auto seconds = [](double ms) {
            return ms < 1000 ? QString::number(ms, 'f', 0) + QStringLiteral(" ms")
                             : QString::number(ms / 1000, 'f', 1) + QStringLiteral(" s");
        };
        QString value = QStringLiteral("cards after %1, first picture after %2, ")
                            .arg(seconds(r[0]))
                            .arg(r[1] < 0 ? QStringLiteral("never") : seconds(r[1]));
        value += r[2] < 0 ? QStringLiteral("did not finish in %1 s (%2 of %3 pictures on screen)")
                                .arg(capSeconds)
                                .arg(r[3], 0, 'f', 0)
                                .arg(slowTickets)
                          : QStringLiteral("last after %1").arg(seconds(r[2]));
        value += QStringLiteral("; peak resident %1 MiB").arg(r[4], 0, 'f', 0);
        report(what, value, {});
    }
    // On PostgreSQL only: through the SQLite ODBC driver, which hands pictures over as hex text,
    // "Klara" with these tickets took a quarter of an hour with pieces of 256 KiB.
    QList<double> oneBit;
    for (const int depth : {1, 32}) {
        const QList<double> r =
            runChild({QStringLiteral("donerss"), QString::number(depth), QStringLiteral("pg")});
        const QString what =
            QStringLiteral("PostgreSQL \"Klara\", %1 done two-colour tickets of "
                           "576 × 1000 at %2, settled")
                .arg(doneTickets)
                .arg(depth == 1 ? QStringLiteral("1 bit") : QStringLiteral("%1 bits").arg(depth));
        if (r.size() < 4) {
            report(what, QStringLiteral("not run"), {});
            continue;
        }
        QString value = QStringLiteral("resident %1 MiB (%2 MiB before the build), %3 cards")
                            .arg(r[0], 0, 'f', 1)
                            .arg(r[1], 0, 'f', 1)
                            .arg(r[3], 0, 'f', 0);
        if (depth == 1)
            oneBit = r;
        else if (oneBit.size() >= 4)
            value += QStringLiteral(", %1 × 1 bit").arg(r[0] / oneBit[0], 0, 'f', 2);
        report(what, value, depth == 32 ? QStringLiteral("≤ 1.5 × 1 bit") : QString());
    }
}
