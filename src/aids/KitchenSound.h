#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Plays the board's sounds through the desktop's sound server (PulseAudio, or PipeWire's Pulse
// service) on its default output, where the kitchen's loudspeakers are. Each sound is a "paplay"
// child of its own that the board never waits for: a server that started after the board, or
// restarted while it ran, is found by the next sound. A sound that is not heard is known by the
// child's exit: the board rings the bell instead and logs that once, until a sound is heard again.
class KitchenSound : public QObject
{
    Q_OBJECT

public:
    explicit KitchenSound(QObject *parent = nullptr);
    ~KitchenSound() override;

    // The chime of new tickets: the file set by setChimeFile, else the board's own.
    void playChime();
    // The alarm: a sound no cook takes for the chime.
    void playAlarm();

    // Another chime (NYLJUDFIL): a path relative to InstallDir, or absolute; empty for the
    // board's own. A file that cannot be played gives the board's own chime and one log line.
    void setChimeFile(const QString &path);
    QString chimeFile() const { return m_chimeFile; }

    // Where the board's own sounds are; by default soundDirFor the running executable.
    void setSoundDir(const QString &dir);
    QString soundDir() const { return m_soundDir; }
    QString ownChime() const;
    QString alarmFile() const;

    // The folder of the board's own sounds for an executable: "sounds" beside it in a build tree
    // or a demo, the package's sound directory for the installed board.
    static QString soundDirFor(const QString &executablePath);

    // When no sound is heard; QApplication::beep unless a test listens.
    std::function<void()> bell;
    // The player, "paplay"; a test may name another.
    QString program = QStringLiteral("paplay");
    // A child still playing after this long is taken as not heard: a server that hangs.
    int timeoutMs = 20000;

signals:
    // A child ended: the file was heard (true) or not.
    void played(const QString &file, bool heard);

private:
    // Fallback: the board's own chime, played because the chosen one was not heard.
    enum class Kind { Chime, OwnChime, Fallback, Alarm };

    void play(const QString &file, Kind kind);
    void ended(const QString &file, Kind kind, bool heard, const QString &why);
    void rejectChime(const QString &why);
    void notHeard(const QString &logText);
    void log(const QString &message);

    QString m_soundDir;
    QString m_chimeFile;
    bool m_chimeRejected = false; // the chosen chime failed where the board's own played
    QString m_chosenWhy; // why the chosen chime failed, while the board's own is tried
    bool m_silent = false; // the log has said that no sound is heard
};
