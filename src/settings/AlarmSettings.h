#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The alarm across the board when it cannot vouch for what it shows, section "SKARM" of
// "SPISKO.INI": LARMSEK, the seconds after which a board that has not been brought up to date
// raises it (30 by default; 0 turns band and sound off), and LARMLJUD, whether it sounds ("J" by
// default; "N" keeps the band alone).
struct AlarmSettings
{
    int larmsek = 30;
    bool larmljud = true;
};

AlarmSettings readAlarmSettings(const QString &path);

// The settings window's controls for both, in a strip of their own along its bottom, with a button
// for each sound so that an installer hears them. A key is written only when its control changed.
class AlarmBoxes : public QObject
{
    Q_OBJECT

public:
    // Makes the window taller by stripHeight and stands in the new strip.
    explicit AlarmBoxes(QWidget *window);
    static constexpr int stripHeight = 36;

    void load(const QString &path);
    void save(const QString &path);

    // Plays the new-ticket chime (false) or the alarm (true) once; set by whoever has the sounds.
    std::function<void(bool alarm)> play;

    QLabel *heading = nullptr;
    QLineEdit *ed_LarmSek = nullptr;
    QLabel *seconds = nullptr;
    QCheckBox *cb_LarmLjud = nullptr;
    QPushButton *bu_SpelaNyBong = nullptr;
    QPushButton *bu_SpelaLarm = nullptr;

private:
    AlarmSettings m_loaded;
};
