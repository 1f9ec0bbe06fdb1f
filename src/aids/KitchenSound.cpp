/*
 * Plays each sound through a paplay child of its own and learns the outcome from the child's exit
 * or from the timeout that kills it. A chosen chime that is not heard is retried with the board's
 * own as a Fallback: if that is heard the file is blamed, otherwise the bell rings. The file's
 * failure is logged once per setChimeFile, and silence once until a sound is heard again.
 */
#include "KitchenSound.h"

#include "pos/InstallDir.h"
#include "pos/TavlixError.h"
#include "tickets/ErrorLog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace {

const char timedOutProperty[] = "tavlixTimedOut";

// The first line paplay wrote on its error output: what the server or the file said.
QString reasonOf(QProcess &p)
{
    // Checked first, because the kill that the timeout makes would otherwise be reported as a
    // crash.
    if (p.property(timedOutProperty).toBool())
        return QStringLiteral("%1 svarade inte").arg(p.program());
    const QString text = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    // Only the first line of the error output is kept, so that one log line holds it.
    if (!text.isEmpty())
        return text.section(u'\n', 0, 0).trimmed();
    if (p.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("%1 avbröts").arg(p.program());
    return QStringLiteral("%1 slutade med kod %2").arg(p.program()).arg(p.exitCode());
}

bool readableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

} // namespace

KitchenSound::KitchenSound(QObject *parent)
    : QObject(parent)
    , bell([] { QApplication::beep(); })
    , m_soundDir(soundDirFor(QCoreApplication::applicationFilePath()))
{
}

KitchenSound::~KitchenSound()
{
    // Children still playing end with the board; what they report no longer matters.
    for (QProcess *p : findChildren<QProcess *>(Qt::FindDirectChildrenOnly)) {
        // Disconnected before the kill, so that no finished handler calls ended on an object being
        // destroyed.
        disconnect(p, nullptr, this, nullptr);
        p->kill();
    }
}

QString KitchenSound::soundDirFor(const QString &executablePath)
{
    const QString dir = installDirOf(executablePath);
    // Only the executable in the package's program folder uses the package's sound folder; any
    // other place looks beside itself.
    if (dir == QStringLiteral(TAVLIX_PROGRAM_DIR "/"))
        return QStringLiteral(TAVLIX_SOUND_DIR "/");
    return dir + QStringLiteral("sounds/");
}

void KitchenSound::setSoundDir(const QString &dir)
{
    // A trailing slash is ensured, so that ownChime and alarmFile can append a bare file name.
    m_soundDir = dir.endsWith(u'/') ? dir : dir + u'/';
}

QString KitchenSound::ownChime() const
{
    return m_soundDir + QStringLiteral("ny-bong.wav");
}

QString KitchenSound::alarmFile() const
{
    return m_soundDir + QStringLiteral("larm.wav");
}

void KitchenSound::setChimeFile(const QString &path)
{
    m_chimeRejected = false;
    m_chimeFile.clear();
    // Blank or whitespace leaves no chosen file, so playChime uses the board's own.
    if (path.trimmed().isEmpty())
        return;
    m_chimeFile = QDir::isRelativePath(path) ? InstallDir() + path : path;
    // A file that is not there is known at once; one that paplay cannot read, at its first play.
    if (!readableFile(m_chimeFile))
        rejectChime(QStringLiteral("filen finns inte eller kan inte läsas"));
}

void KitchenSound::playChime()
{
    if (!m_chimeFile.isEmpty() && !m_chimeRejected)
        play(m_chimeFile, Kind::Chime);
    else
        play(ownChime(), Kind::OwnChime);
}

void KitchenSound::playAlarm()
{
    play(alarmFile(), Kind::Alarm);
}

void KitchenSound::play(const QString &file, Kind kind)
{
    // The chosen chime skips this check: setChimeFile made it, and its failure must lead to the
    // fallback, not the bell.
    if (kind != Kind::Chime && !readableFile(file)) {
        // An installation without the board's own sounds: no server could help.
        notHeard(QStringLiteral("Ljudfilen %1 saknas; tavlan ringer med klockan")
                     .arg(QDir::toNativeSeparators(file)));
        emit played(file, false);
        return;
    }
    auto *p = new QProcess(this);
    p->setProgram(program);
    p->setArguments({file});
    // Input and output go to the null device; only the error output stays a pipe, for reasonOf.
    p->setStandardInputFile(QProcess::nullDevice());
    p->setStandardOutputFile(QProcess::nullDevice());
    // A child that never started gives no finished signal, so this handler deletes it and reports
    // it itself.
    connect(p, &QProcess::errorOccurred, this, [this, p, file, kind](QProcess::ProcessError e) {
        // Any other error is followed by finished.
        if (e != QProcess::FailedToStart)
            return;
        p->deleteLater();
        ended(file, kind, false,
              QStringLiteral("%1 kunde inte startas (%2)").arg(p->program(), p->errorString()));
    });
    connect(p, &QProcess::finished, this,
            [this, p, file, kind](int code, QProcess::ExitStatus status) {
                p->deleteLater();
                const bool heard = status == QProcess::NormalExit && code == 0
                    && !p->property(timedOutProperty).toBool();
                ended(file, kind, heard, heard ? QString() : reasonOf(*p));
            });
    // The timer is the process's child and goes with it; the property tells reasonOf that the kill
    // was the timeout.
    QTimer::singleShot(timeoutMs, p, [p] {
        p->setProperty(timedOutProperty, true);
        p->kill();
    });
    p->start();
}

void KitchenSound::ended(const QString &file, Kind kind, bool heard, const QString &why)
{
    if (heard) {
        // The board's own chime was heard where the chosen one was not, so the file is at fault.
        if (kind == Kind::Fallback)
            rejectChime(m_chosenWhy);
        m_silent = false;
    } else if (kind == Kind::Chime) {
        // The file or the server: the board's own chime tells which.
        m_chosenWhy = why;
        play(ownChime(), Kind::Fallback);
    } else {
        // Reached by the alarm, the board's own chime and a failed fallback: the server, not the
        // file, is taken to be at fault.
        notHeard(QStringLiteral("Inget ljudsystem svarar: %1; tavlan ringer med klockan").arg(why));
    }
    emit played(file, heard);
}

void KitchenSound::rejectChime(const QString &why)
{
    if (m_chimeRejected)
        return;
    m_chimeRejected = true;
    log(QStringLiteral("Ljudfilen %1 (NYLJUDFIL) kan inte spelas: %2; tavlan spelar sitt eget "
                       "ljud för ny bong")
            .arg(QDir::toNativeSeparators(m_chimeFile), why));
}

void KitchenSound::notHeard(const QString &logText)
{
    if (bell)
        bell();
    // The bell rings every time; the log line comes once, until a heard sound clears m_silent.
    if (m_silent)
        return;
    m_silent = true;
    log(logText);
}

void KitchenSound::log(const QString &message)
{
    try {
        LogError(message);
    } catch (const TavlixError &) {
        // A log that cannot be written must not stop the board.
    }
}
