// Plays the point-of-sale system against an ODBC data source: creates the ticket tables when
// missing, adds output devices and inserts kitchen tickets as bitmap pictures.
#include "BmpWriter.h"
#include "PasswordInput.h"
#include "PosDatabase.h"
#include "TicketRenderer.h"
#include "db/Database.h"
#include "pos/Scramble.h"
#include "pos/TavlixError.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

namespace {

// Shared state for every insert: the connection, the parsed options and one random generator. pos
// points to a PosDatabase owned by main and must be set before insert is called.
struct Feed
{
    BlockingDatabase db;
    PosDatabase *pos = nullptr;
    QStringList devices;
    QString onlyDevice;
    QList<int> depths;
    int width = 576;
    int maxAge = 0;
    int damaged = 0;
    int empty = 0;
    QRandomGenerator random;

    // Inserts one ticket and returns what insertTicket returns, which the feed prints as the
    // ticket number. While empty is above zero it alone counts down, so with --empty 2 --damaged
    // 1, tickets one and two get no picture and ticket three gets a half picture.
    int insert(int status)
    {
        // The random pick needs a non-empty devices list whenever onlyDevice is empty; main
        // refuses to start otherwise.
        const QString device =
            onlyDevice.isEmpty() ? devices.at(random.bounded(int(devices.size()))) : onlyDevice;
        const int lopNr = pos->deviceNumber(device);
        // bounded(maxAge + 1) gives 0 to maxAge inclusive; a maxAge of 0 or below leaves every
        // ticket created at the server's current time.
        const int age = maxAge > 0 ? random.bounded(maxAge + 1) : 0;
        const QDateTime created = pos->serverNow().addSecs(-age);
        const int id = pos->nextId();
        const KitchenTicket ticket = randomTicket(id, device, random);
        QByteArray bong;
        if (empty > 0) {
            --empty;
        } else {
            // Each ticket draws its own depth, so "mixed" varies from ticket to ticket.
            const int depth = depths.at(random.bounded(int(depths.size())));
            bong = bmpBytes(renderTicket(ticket, width), depth);
            if (damaged > 0) {
                --damaged;
                // Cuts the picture to half its bytes, for example 1000 bytes become 500.
                bong.truncate(bong.size() / 2);
            }
        }
        // A done ticket's wait is always at least its age plus 60 seconds: age 0 gives 60 to 959.
        const std::optional<int> sekunder =
            status == 1 ? std::optional<int>(age + 60 + random.bounded(900)) : std::nullopt;
        return pos->insertTicket(lopNr, status, sekunder, created, bong, id);
    }
};

// Prints the message with the tool's prefix and returns the process exit code 1.
int fail(const QString &message)
{
    std::fprintf(stderr, "tavlix-simulator: %s\n", message.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // The offscreen platform lets the tool start without a display; a platform the caller already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("tavlix-simulator"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays the point-of-sale system: writes kitchen tickets into the table Tavlix of an ODBC "
        "data source."));
    parser.addHelpOption();
    const QCommandLineOption dsn(QStringLiteral("dsn"), QStringLiteral("ODBC data source name."),
                                 QStringLiteral("name"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User name."),
                                  QStringLiteral("name"), QStringLiteral("SA"));
    const QCommandLineOption password(QStringLiteral("password-stdin"),
                                      QStringLiteral("Read the password from standard input."));
    const QCommandLineOption devices(QStringLiteral("devices"),
                                     QStringLiteral("Output devices, separated by commas."),
                                     QStringLiteral("names"), QStringLiteral("Kök,Bar,Grill"));
    const QCommandLineOption device(QStringLiteral("device"),
                                    QStringLiteral("Send every ticket to this device."),
                                    QStringLiteral("name"));
    const QCommandLineOption open(QStringLiteral("open"),
                                  QStringLiteral("Insert N open tickets at once."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption done(QStringLiteral("done"),
                                  QStringLiteral("Insert M done tickets at once."),
                                  QStringLiteral("M"), QStringLiteral("0"));
    const QCommandLineOption feed(QStringLiteral("feed"),
                                  QStringLiteral("Then insert one open ticket every S seconds."),
                                  QStringLiteral("S"));
    const QCommandLineOption count(QStringLiteral("count"),
                                   QStringLiteral("Stop the feed after K tickets."),
                                   QStringLiteral("K"));
    const QCommandLineOption depth(QStringLiteral("depth"),
                                   QStringLiteral("Bits per pixel: 1, 8, 24, 32 or mixed."),
                                   QStringLiteral("bits"), QStringLiteral("1"));
    const QCommandLineOption maxAge(QStringLiteral("max-age"),
                                    QStringLiteral("Creation times up to S seconds in the past."),
                                    QStringLiteral("S"), QStringLiteral("0"));
    const QCommandLineOption width(QStringLiteral("width"),
                                   QStringLiteral("Ticket width in pixels."),
                                   QStringLiteral("pixels"), QStringLiteral("576"));
    const QCommandLineOption damaged(QStringLiteral("damaged"),
                                     QStringLiteral("The first K tickets get truncated pictures."),
                                     QStringLiteral("K"), QStringLiteral("0"));
    const QCommandLineOption empty(QStringLiteral("empty"),
                                   QStringLiteral("The first K tickets get empty pictures."),
                                   QStringLiteral("K"), QStringLiteral("0"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Random seed."),
                                  QStringLiteral("n"));
    const QCommandLineOption scramble(
        QStringLiteral("scramble"),
        QStringLiteral("Read a password from standard input, print its scrambled form for "
                       "krumel.ini and exit."));
    parser.addOptions({dsn, user, password, devices, device, open, done, feed, count, depth, maxAge,
                       width, damaged, empty, seed, scramble});
    parser.process(app);

    // Handled before the --dsn check, so it works without any data source and never opens a
    // connection.
    if (parser.isSet(scramble)) {
        std::printf("%s\n",
                    Scramble(QStringLiteral("E"), readPassword(QStringLiteral("Password: ")),
                             QStringLiteral("VarkoAB"))
                        .toLatin1()
                        .constData());
        return 0;
    }
    if (!parser.isSet(dsn))
        return fail(QStringLiteral("--dsn is required"));

    Feed f;
    // SkipEmptyParts turns "Kök,,Bar" into two devices.
    f.devices = parser.value(devices).split(u',', Qt::SkipEmptyParts);
    f.onlyDevice = parser.value(device);
    if (f.devices.isEmpty() && f.onlyDevice.isEmpty())
        return fail(QStringLiteral("no output devices"));
    if (parser.value(depth) == u"mixed")
        f.depths = {1, 8, 24, 32};
    else
        f.depths = {parser.value(depth).toInt()};
    // A depth that is not a number reads as 0 and is refused here.
    for (int d : f.depths) {
        if (d != 1 && d != 8 && d != 24 && d != 32)
            return fail(QStringLiteral("--depth must be 1, 8, 24, 32 or mixed"));
    }
    // A width that is not a number reads as 0 and becomes 16.
    f.width = qBound(16, parser.value(width).toInt(), 4096);
    f.maxAge = parser.value(maxAge).toInt();
    f.damaged = parser.value(damaged).toInt();
    f.empty = parser.value(empty).toInt();
    // A fixed seed repeats the same devices, ages, depths and tickets on each run.
    if (parser.isSet(seed))
        f.random.seed(parser.value(seed).toUInt());
    else
        f.random.seed(QRandomGenerator::global()->generate());

    try {
        f.db.setAliasName(parser.value(dsn));
        // Without --password-stdin the password is empty and nothing is read from standard input.
        f.db.setParams(parser.value(user), parser.isSet(password) ? readPassword({}) : QString());
        f.db.open();
        // pos lives in this try block. The feed below also runs inside it through app.exec(), so
        // f.pos stays valid for every insert.
        PosDatabase pos(f.db);
        f.pos = &pos;
        pos.createSchema();
        // The result is discarded; each listed device is looked up before any ticket is inserted.
        // A --device name is looked up only when insert runs.
        for (const QString &name : f.devices)
            pos.deviceNumber(name);
        // All open tickets go in before the done ones, in one batch with no pauses.
        for (int i = 0; i < parser.value(open).toInt(); ++i)
            f.insert(0);
        for (int i = 0; i < parser.value(done).toInt(); ++i)
            f.insert(1);
        if (!parser.isSet(feed))
            return 0;

        // -1 means no limit. A --count of 0 still inserts one ticket, because fed is increased
        // before the comparison.
        const int limit = parser.isSet(count) ? parser.value(count).toInt() : -1;
        int fed = 0;
        QTimer timer;
        // Seconds become milliseconds, for example 2.5 gives 2500. A value of 0 or one that is not
        // a number gives the 1 ms minimum.
        timer.setInterval(qMax(1, int(parser.value(feed).toDouble() * 1000)));
        QObject::connect(&timer, &QTimer::timeout, &app, [&] {
            try {
                const int id = f.insert(0);
                std::printf("ticket %d\n", id);
                std::fflush(stdout);
            } catch (const TavlixError &e) {
                // The board's database may be away for a while; keep feeding.
                std::fprintf(stderr, "tavlix-simulator: %s\n",
                             e.message().toLocal8Bit().constData());
            }
            // fed also counts ticks whose insert failed, so a limit of K stops after K attempts.
            if (limit >= 0 && ++fed >= limit)
                app.quit();
        });
        timer.start();
        return app.exec();
    } catch (const TavlixError &e) {
        return fail(e.message());
    }
}
