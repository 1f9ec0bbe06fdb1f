#include "AlarmSettings.h"

#include "pos/IniFile.h"
#include "pos/TextUtils.h"

AlarmSettings readAlarmSettings(const QString &path)
{
    const QString skarm = QStringLiteral("SKARM");
    AlarmSettings s;
    bool ok = false;
    const int seconds =
        IniFile::readString(path, skarm, QStringLiteral("LARMSEK"), {}).trimmed().toInt(&ok);
    if (ok && seconds >= 0)
        s.larmsek = seconds;
    s.larmljud =
        JNToBool(IniFile::readString(path, skarm, QStringLiteral("LARMLJUD"), QStringLiteral("J")));
    return s;
}
