#include "TicketAge.h"

#include <algorithm>
#include <limits>

namespace TicketAge {

QDateTime instantOf(const QDateTime &wallClock, const QTimeZone &zone, const QDateTime &now)
{
    // The fields as if they were UTC; each offset in force half a day around gives one reading,
    // valid when the zone has that offset at the instant it gives.
    const QDateTime fields(wallClock.date(), wallClock.time(), Qt::UTC);
    const int before = zone.offsetFromUtc(fields.addSecs(-12 * 3600));
    const int after = zone.offsetFromUtc(fields.addSecs(12 * 3600));
    QList<QDateTime> readings;
    for (const int offset : {before, after}) {
        const QDateTime reading = fields.addSecs(-offset);
        if (zone.offsetFromUtc(reading) == offset && !readings.contains(reading))
            readings.append(reading);
    }
    if (readings.isEmpty())
        return fields.addSecs(-before); // in the skipped hour
    std::sort(readings.begin(), readings.end());
    // The latest reading not after now; else the earliest.
    for (auto it = readings.crbegin(); it != readings.crend(); ++it) {
        if (*it <= now)
            return *it;
    }
    return readings.front();
}

int ageSeconds(const QDateTime &made, const QDateTime &now)
{
    const qint64 ms = made.msecsTo(now);
    return ms <= 0 ? 0 : int(std::min<qint64>(ms / 1000, std::numeric_limits<int>::max()));
}

} // namespace TicketAge
