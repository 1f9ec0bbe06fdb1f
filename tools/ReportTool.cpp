// tavlix-report: the speed-of-service report of a period as one HTML page, for the restaurant's
// manager. Connects as the board does (krumel.ini beside it) or to a named data source.
#include "PasswordInput.h"
#include "ReportPage.h"
#include "ReportSource.h"
#include "db/Database.h"
#include "pos/IniFile.h"
#include "pos/InstallDir.h"
#include "pos/Scramble.h"
#include "pos/TavlixError.h"
#include "settings/BoardSettings.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>

namespace {

// 0 means the page was written, 1 that writing the output file failed, 2 bad arguments or settings
// (a missing krumel.ini included), and 3 a failure to connect or query.
enum ExitCode { Ok = 0, WriteFailed = 1, Usage = 2, DatabaseFailed = 3 };

int fail(int code, const QString &message)
{
    // The message goes to stderr in the local 8-bit encoding. Returning the code lets callers
    // write "return fail(...)" in one line.
    std::fprintf(stderr, "tavlix-report: %s\n", message.toLocal8Bit().constData());
    return code;
}

// The board's connection settings file: "krumel.ini" in any case of its name.
QString krumelFile()
{
    // An empty InstallDir() means the current directory.
    const QDir folder(InstallDir().isEmpty() ? QStringLiteral(".") : InstallDir());
    const QString exact = folder.filePath(QStringLiteral("krumel.ini"));
    // The exact lower-case name is tried first. Otherwise the name filter, which is not
    // case-sensitive by default, finds a name such as KRUMEL.INI, and the first match listed is
    // used.
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList found = folder.entryList({QStringLiteral("krumel.ini")}, QDir::Files);
    return found.isEmpty() ? QString() : folder.filePath(found.first());
}

std::optional<QDate> parseDate(const QString &text)
{
    // Only the yyyy-MM-dd form is accepted after trimming. A text that does not match, or a day
    // that does not exist, gives an invalid QDate and so nullopt.
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

std::optional<int> parseSeconds(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Non-numbers and negative values are rejected, and 0 is accepted.
    return ok && n >= 0 ? std::optional<int>(n) : std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    // The chart is drawn with QPainter, which needs fonts but never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must exist before ReportPage paints, because QPainter needs the font setup of a GUI
    // application.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavlix-report"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Skriver en rapport över kökets servicetid (väntetid per bong) som en HTML-sida. "
        "Ansluter som tavlan (krumel.ini) eller till --dsn."));
    parser.addHelpOption();
    const QCommandLineOption dsn(QStringLiteral("dsn"),
                                 QStringLiteral("ODBC-datakällans namn (annars krumel.ini)."),
                                 QStringLiteral("namn"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Användarnamn."),
                                  QStringLiteral("namn"), QStringLiteral("SA"));
    const QCommandLineOption password(QStringLiteral("password-stdin"),
                                      QStringLiteral("Läs lösenordet från standard in."));
    const QCommandLineOption from(QStringLiteral("from"),
                                  QStringLiteral("Första dagen, ÅÅÅÅ-MM-DD (i dag om utelämnad)."),
                                  QStringLiteral("datum"));
    const QCommandLineOption to(QStringLiteral("to"),
                                QStringLiteral("Sista dagen, ÅÅÅÅ-MM-DD (samma som --from om "
                                               "utelämnad)."),
                                QStringLiteral("datum"));
    const QCommandLineOption device(QStringLiteral("device"),
                                    QStringLiteral("Bara denna enhet (NAMN i FavUt)."),
                                    QStringLiteral("namn"));
    const QCommandLineOption green(QStringLiteral("green"),
                                   QStringLiteral("Gräns för grönt i sekunder (annars GRONSEK)."),
                                   QStringLiteral("sekunder"));
    const QCommandLineOption yellow(QStringLiteral("yellow"),
                                    QStringLiteral("Gräns för gult i sekunder (annars GULSEK)."),
                                    QStringLiteral("sekunder"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Sidan som skrivs."),
                                 QStringLiteral("fil"));
    const QCommandLineOption dir(QStringLiteral("dir"),
                                 QStringLiteral("Tavlans katalog (annars den tavlan använder)."),
                                 QStringLiteral("sökväg"));
    parser.addOptions({dsn, user, password, from, to, device, green, yellow, out, dir});
    // parse is used instead of process, so a bad option returns exit code 2 with the tool's
    // message instead of Qt exiting on its own.
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(Usage, QStringLiteral("%1 (se --help)").arg(parser.errorText()));
    // showHelp prints the help and ends the process with the given code.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(Ok);

    // Checked before anything touches the database, so a missing or blank --out costs no
    // connection.
    if (!parser.isSet(out) || parser.value(out).trimmed().isEmpty())
        return fail(Usage, QStringLiteral("--out FIL måste anges (se --help)"));
    // Applied before krumelFile below, which reads InstallDir().
    if (parser.isSet(dir))
        setInstallDirOverride(parser.value(dir));

    const QDate today = QDate::currentDate();
    QDate first = today;
    if (parser.isSet(from)) {
        const auto d = parseDate(parser.value(from));
        if (!d)
            return fail(Usage,
                        QStringLiteral("--from: \"%1\" är inget datum av formen ÅÅÅÅ-MM-DD")
                            .arg(parser.value(from)));
        first = *d;
    }
    // With neither option the period is today. With only --from it is that one day. With only --to
    // it runs from today to that day.
    QDate last = parser.isSet(from) ? first : today;
    if (parser.isSet(to)) {
        const auto d = parseDate(parser.value(to));
        if (!d)
            return fail(Usage,
                        QStringLiteral("--to: \"%1\" är inget datum av formen ÅÅÅÅ-MM-DD")
                            .arg(parser.value(to)));
        last = *d;
    }
    // Reversed bounds are refused rather than swapped.
    if (first > last)
        return fail(Usage,
                    QStringLiteral("--from (%1) ligger efter --to (%2)")
                        .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate)));

    const BoardSettings board = readBoardSettings(boardSettingsPath());
    // The board's GRONSEK and GULSEK are the defaults, and --green and --yellow override each one
    // separately.
    SpeedReport::Limits limits {board.gronsek, board.gulsek};
    // Each pair links an option to the limit it sets. The error message names the option by its
    // first name, for example --green.
    for (const auto &[option, target] :
         {std::pair {&green, &limits.green}, std::pair {&yellow, &limits.yellow}}) {
        if (!parser.isSet(*option))
            continue;
        const auto s = parseSeconds(parser.value(*option));
        if (!s)
            return fail(Usage,
                        QStringLiteral("--%1: \"%2\" är inget antal sekunder")
                            .arg(option->names().first(), parser.value(*option)));
        *target = *s;
    }

    QString alias;
    QString userName;
    QString secret;
    // With --dsn the password is read from standard input only when --password-stdin is given.
    // Otherwise it stays empty.
    if (parser.isSet(dsn)) {
        alias = parser.value(dsn).trimmed();
        userName = parser.value(user);
        if (parser.isSet(password))
            secret = readPassword({});
    } else {
        const QString settings = krumelFile();
        if (settings.isEmpty())
            return fail(Usage,
                        QStringLiteral("Hittar ingen krumel.ini i %1; ange --dsn")
                            .arg(QDir::toNativeSeparators(
                                InstallDir().isEmpty() ? QDir::currentPath() : InstallDir())));
        try {
            const QString section = QStringLiteral("DATABAS");
            alias = IniFile::readString(settings, section, QStringLiteral("ALIAS"), {});
            userName = IniFile::readString(settings, section, QStringLiteral("ANVNAMN"),
                                           QStringLiteral("SA"));
            const QString losen =
                IniFile::readString(settings, section, QStringLiteral("LOSEN"), {});
            // A stored LOSEN is passed through Scramble with fixed arguments before use. An empty
            // one stays empty.
            secret = losen.isEmpty()
                ? QString()
                : Scramble(QStringLiteral("D"), losen, QStringLiteral("VarkoAB"));
        } catch (const TavlixError &e) {
            return fail(Usage, QStringLiteral("Kan inte läsa %1: %2").arg(settings, e.message()));
        }
    }

    ReportPage page;
    page.first = first;
    page.last = last;
    page.limits = limits;
    // Local time of the machine running the report, shown under the heading.
    page.madeAt = QDateTime::currentDateTime();
    try {
        BlockingDatabase db;
        db.setParams(userName, secret);
        db.setAliasName(alias);
        // A separate try gives a failed connection its own message naming the alias. The outer
        // catch covers the queries.
        try {
            db.open();
        } catch (const TavlixError &e) {
            return fail(DatabaseFailed,
                        QStringLiteral("Kan inte ansluta till databasen \"%1\": %2")
                            .arg(alias, e.message()));
        }
        ReportSource source(db);
        // deviceNames also fills ReportSource's number-to-name map, which tickets uses to name
        // each row.
        QStringList devices = source.deviceNames();
        if (parser.isSet(device)) {
            const QString wanted = parser.value(device).trimmed();
            const auto found =
                std::find_if(devices.cbegin(), devices.cend(), [&](const QString &n) {
                    // Matching ignores case, and page.device then takes the database's spelling of
                    // the name.
                    return n.compare(wanted, Qt::CaseInsensitive) == 0;
                });
            if (found == devices.cend())
                return fail(Usage,
                            QStringLiteral("Okänd enhet \"%1\"; enheterna är: %2")
                                .arg(wanted, devices.join(QStringLiteral(", "))));
            page.device = *found;
            // Narrowed to the one device, so compute reports only that device.
            devices = {*found};
        }
        page.result =
            SpeedReport::compute(source.tickets(first, last, page.device), devices, limits);
    } catch (const TavlixError &e) {
        return fail(DatabaseFailed, QStringLiteral("Databasfel: %1").arg(e.message()));
    }

    // QSaveFile writes beside the target and renames at the end, so that no half page is ever
    // left under the name.
    const QString target = parser.value(out);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return fail(WriteFailed,
                    QStringLiteral("Kan inte skriva %1: %2").arg(target, file.errorString()));
    file.write(page.html());
    // Nothing appears under the target name until commit succeeds. A failed write or commit leaves
    // any earlier file there as it was.
    if (!file.commit())
        return fail(WriteFailed,
                    QStringLiteral("Kan inte skriva %1: %2").arg(target, file.errorString()));
    // Goes to stdout, unlike errors, so scripts can tell success from failure without reading the
    // exit code.
    std::printf("Skrev %s\n", QDir::toNativeSeparators(target).toLocal8Bit().constData());
    return Ok;
}
