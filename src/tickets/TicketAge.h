#pragma once

#include <QDateTime>
#include <QTimeZone>

// A ticket's age as the time that really passed since it was made. The point-of-sale program
// writes Skapad as a wall-clock time of the restaurant's time zone; it becomes an instant by the
// zone's rules before any difference is taken, so that summer time changes no age.
namespace TicketAge {

// The instant a wall-clock time (its date and time fields alone) stands for in zone. A time of the
// repeated autumn hour has two readings: the one that gives an age of zero or more as seen at now,
// of two such the smaller; when neither does, the earlier. A time inside the skipped spring hour
// is read with the offset in force before the change.
QDateTime instantOf(const QDateTime &wallClock, const QTimeZone &zone, const QDateTime &now);

// Whole seconds from made to now, rounded to the millisecond first, never below 0: a ticket made
// ahead even of the server's clock starts at 0.
int ageSeconds(const QDateTime &made, const QDateTime &now);

} // namespace TicketAge
