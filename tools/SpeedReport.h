#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The figures of the speed-of-service report, computed from the tickets of a period without any
// database or window, so that every figure can be checked by hand.
namespace SpeedReport {

// A waiting time above this is a ticket nobody finished at the time, not one a cook took four
// hours over; it would swamp every figure.
constexpr int longestPlausibleSeconds = 4 * 60 * 60;

struct Ticket
{
    int id = 0;
    QString device;
    int status = 0; // 0 open, 1 done
    std::optional<int> sekunder;
    QDateTime skapad; // the wall-clock time as stored
};

struct Limits
{
    int green = 280; // GRONSEK
    int yellow = 500; // GULSEK
};

// The figures of a set of finished tickets with plausible waiting times.
struct Figures
{
    int finished = 0;
    double median = 0; // the mean of the two middle ones for an even count
    int p90 = 0; // nearest rank: the smallest time that at least 90 % waited no longer than
    int longest = 0;
    int overGreen = 0; // waited longer than GRONSEK
    int overYellow = 0; // waited longer than GULSEK
};

struct Hour
{
    int made = 0; // every ticket made in the hour, open, done or left out
    int finished = 0;
    double median = 0;
};

struct Device
{
    QString name;
    Figures figures;
};

struct Result
{
    Figures total;
    QList<Hour> hours; // 24, by the hour the ticket was made
    QList<Device> devices; // in the order of the device names given
    QList<Ticket> longest; // at most ten, the longest wait first
    int open = 0;
    int implausible = 0;
};

Figures figuresOf(QList<int> seconds, const Limits &limits);
bool isPlausible(const Ticket &t);
// devices lists the devices to show even when they have no tickets.
Result compute(const QList<Ticket> &tickets, const QStringList &devices, const Limits &limits);

// 333 → "5:33", 4502 → "75:02": minutes are never carried into hours.
QString minutesSeconds(double seconds);

} // namespace SpeedReport
