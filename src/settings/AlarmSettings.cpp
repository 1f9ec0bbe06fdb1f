/*
 * Reads the two alarm keys from section SKARM and adds a strip of controls for them below the
 * window's existing height. load fills the controls and remembers what it read. save compares the
 * controls with that copy and writes only the keys that differ. Before load, the comparison is
 * against the defaults of 30 seconds and true.
 */
#include "AlarmSettings.h"

#include "pos/IniFile.h"
#include "pos/TextUtils.h"

#include <QCheckBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString skarm = QStringLiteral("SKARM");

} // namespace

AlarmSettings readAlarmSettings(const QString &path)
{
    AlarmSettings s;
    bool ok = false;
    // A missing, empty, non-numeric or negative value keeps the default of 30 seconds; " 45 "
    // reads as 45 after trimming.
    const int seconds =
        IniFile::readString(path, skarm, QStringLiteral("LARMSEK"), {}).trimmed().toInt(&ok);
    if (ok && seconds >= 0)
        s.larmsek = seconds;
    s.larmljud =
        JNToBool(IniFile::readString(path, skarm, QStringLiteral("LARMLJUD"), QStringLiteral("J")));
    return s;
}

AlarmBoxes::AlarmBoxes(QWidget *window)
    : QObject(window)
{
    // The old height becomes the top of the strip, and each control is placed relative to it.
    const int top = window->height();
    window->resize(window->width(), top + stripHeight);
    heading = new QLabel(QStringLiteral("Larm efter"), window);
    heading->move(8, top + 10);
    heading->adjustSize();
    ed_LarmSek = new QLineEdit(window);
    ed_LarmSek->setGeometry(100, top + 6, 48, 22);
    // The validator limits what can be typed, but save still parses the text and checks it itself.
    ed_LarmSek->setValidator(new QIntValidator(0, 86400, ed_LarmSek));
    ed_LarmSek->setToolTip(
        QStringLiteral("Sekunder utan uppdatering innan larmet går; 0 stänger av"));
    seconds = new QLabel(QStringLiteral("sek"), window);
    seconds->move(154, top + 10);
    seconds->adjustSize();
    cb_LarmLjud = new QCheckBox(QStringLiteral("Larmljud"), window);
    cb_LarmLjud->setGeometry(190, top + 9, 90, 17);
    bu_SpelaNyBong = new QPushButton(QStringLiteral("Spela ny bong"), window);
    bu_SpelaNyBong->setGeometry(290, top + 5, 100, 25);
    bu_SpelaLarm = new QPushButton(QStringLiteral("Spela larm"), window);
    bu_SpelaLarm->setGeometry(396, top + 5, 100, 25);
    // Each button plays only once play has been set; a click before then does nothing.
    connect(bu_SpelaNyBong, &QPushButton::clicked, this, [this] {
        if (play)
            play(false);
    });
    connect(bu_SpelaLarm, &QPushButton::clicked, this, [this] {
        if (play)
            play(true);
    });
}

void AlarmBoxes::load(const QString &path)
{
    m_loaded = readAlarmSettings(path);
    ed_LarmSek->setText(QString::number(m_loaded.larmsek));
    cb_LarmLjud->setChecked(m_loaded.larmljud);
}

void AlarmBoxes::save(const QString &path)
{
    bool ok = false;
    const int larmsek = ed_LarmSek->text().trimmed().toInt(&ok);
    // A number left half typed keeps the stored one.
    if (ok && larmsek >= 0 && larmsek != m_loaded.larmsek) {
        IniFile::writeString(path, skarm, QStringLiteral("LARMSEK"), QString::number(larmsek));
        // Updating the remembered value keeps a second save without changes from writing the key
        // again.
        m_loaded.larmsek = larmsek;
    }
    if (cb_LarmLjud->isChecked() != m_loaded.larmljud) {
        IniFile::writeString(path, skarm, QStringLiteral("LARMLJUD"),
                             BoolToJN(cb_LarmLjud->isChecked()));
        m_loaded.larmljud = cb_LarmLjud->isChecked();
    }
}
