#pragma once

#include <QString>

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
