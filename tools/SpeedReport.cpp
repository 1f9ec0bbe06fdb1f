/*
 * Turns a period's kitchen tickets into the speed-of-service figures, with no state kept between
 * calls. compute sorts each ticket: every one counts toward its creation hour, not-done ones count
 * as open, and implausible waits are set aside. The remaining waits go into one overall list, one
 * list per hour and one per listed device. figuresOf then reduces each list to counts, median,
 * 90th percentile and longest, and the ten slowest tickets are kept whole.
 */
#include "SpeedReport.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace SpeedReport {

namespace {

// The list must already be ascending; an empty list gives 0.
double medianOfSorted(const QList<int> &v)
{
    if (v.isEmpty())
        return 0;
    const qsizetype n = v.size();
    if (n % 2 == 1)
        return v[n / 2];
    return (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

} // namespace

Figures figuresOf(QList<int> seconds, const Limits &limits)
{
    Figures f;
    if (seconds.isEmpty())
        return f;
    std::sort(seconds.begin(), seconds.end());
    const qsizetype n = seconds.size();
    f.finished = int(n);
    f.median = medianOfSorted(seconds);
    // Nearest rank, for example n = 5: ceil(4.5) = 5, so p90 is seconds[4], the longest; n = 1
    // gives rank 1 and the only value.
    const auto rank = qsizetype(std::ceil(0.9 * double(n)));
    f.p90 = seconds[std::clamp<qsizetype>(rank, 1, n) - 1];
    f.longest = seconds.last();
    for (int s : seconds) {
        if (s > limits.green)
            ++f.overGreen;
        if (s > limits.yellow)
            ++f.overYellow;
    }
    return f;
}

bool isPlausible(const Ticket &t)
{
    return t.sekunder && *t.sekunder > 0 && *t.sekunder <= longestPlausibleSeconds;
}

Result compute(const QList<Ticket> &tickets, const QStringList &devices, const Limits &limits)
{
    Result r;
    r.hours.resize(24);
    QList<int> all;
    QList<QList<int>> byHour(24);
    QList<QList<int>> byDevice(devices.size());
    for (const Ticket &t : tickets) {
        // An invalid creation time gives hour -1, so the ticket counts in no hour but can still
        // count everywhere else.
        const int hour = t.skapad.time().hour();
        if (hour >= 0 && hour < 24)
            ++r.hours[hour].made;
        // Any status other than 1 is counted as open.
        if (t.status != 1) {
            ++r.open;
            continue;
        }
        if (!isPlausible(t)) {
            ++r.implausible;
            continue;
        }
        all.append(*t.sekunder);
        if (hour >= 0 && hour < 24)
            byHour[hour].append(*t.sekunder);
        // A ticket whose device is not listed still counts in the total and its hour.
        if (const qsizetype d = devices.indexOf(t.device); d >= 0)
            byDevice[d].append(*t.sekunder);
        r.longest.append(t);
    }
    r.total = figuresOf(all, limits);
    for (int h = 0; h < 24; ++h) {
        const Figures f = figuresOf(byHour[h], limits);
        r.hours[h].finished = f.finished;
        r.hours[h].median = f.median;
    }
    for (qsizetype d = 0; d < devices.size(); ++d)
        r.devices.append({devices[d], figuresOf(byDevice[d], limits)});
    // The earlier ticket first among equal waits, so that the list does not depend on the order
    // the rows came in.
    std::sort(r.longest.begin(), r.longest.end(), [](const Ticket &a, const Ticket &b) {
        return *a.sekunder != *b.sekunder ? *a.sekunder > *b.sekunder : a.id < b.id;
    });
    if (r.longest.size() > 10)
        r.longest.resize(10);
    return r;
}

QString minutesSeconds(double seconds)
{
    // Negative input shows as "0:00"; 89.6 rounds to 90 and shows as "1:30".
    const auto whole = qint64(std::llround(std::max(0.0, seconds)));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace SpeedReport
