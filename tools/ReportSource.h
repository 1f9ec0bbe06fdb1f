#pragma once

#include "SpeedReport.h"

#include <QDate>
#include <QStringList>

class BlockingDatabase;

// Reads a period's tickets for the report. The ticket table holds years of history, so nothing
// here reads it whole: the first ticket of each end of the period is found by a binary search on
// the primary key (numbers grow with Skapad), and then only the rows between are read, never the
// picture. Every statement is noted on the connection. Failures throw TavlixError.
class ReportSource
{
public:
    explicit ReportSource(BlockingDatabase &db);

    // Every device's name, in the order of their numbers.
    QStringList deviceNames();
    // The tickets made from the start of first to the end of last, both days included, of the
    // given device, or of all for an empty name.
    QList<SpeedReport::Ticket> tickets(QDate first, QDate last, const QString &device = {});

    // Rows the last tickets() read, for the tests of its cost.
    int rowsRead() const { return m_rowsRead; }

private:
    struct Probe
    {
        qint64 id = 0;
        QDateTime skapad;
    };
    // The first ticket numbered n or above; n must not exceed the largest number.
    Probe probe(qint64 n);
    // The smallest ticket number made at or after the wall-clock time t; one past the largest
    // number when none is.
    qint64 firstFrom(const QDateTime &t, qint64 low, qint64 high);

    BlockingDatabase &m_db;
    QHash<int, QString> m_names;
    int m_rowsRead = 0;
};
