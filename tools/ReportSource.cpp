#include "ReportSource.h"

#include "db/Database.h"
#include "db/SqlWork.h"
#include "pos/TavlixError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

[[noreturn]] void fail(const QSqlQuery &q)
{
    throw TavlixError(
        QStringLiteral("Databasen svarade med ett fel: %1").arg(q.lastError().text()));
}

} // namespace

ReportSource::ReportSource(BlockingDatabase &db)
    : m_db(db)
{
}

QStringList ReportSource::deviceNames()
{
    const QString sql = QStringLiteral("Select LopNr, Namn from FavUt order by LopNr");
    m_db.noteStatement(sql);
    QSqlQuery q(m_db.handle());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        fail(q);
    QStringList names;
    m_names.clear();
    while (q.next()) {
        const QString name = SqlWork::toText(q.value(1)).trimmed();
        m_names.insert(SqlWork::toInteger(q.value(0)), name);
        names.append(name);
    }
    return names;
}

ReportSource::Probe ReportSource::probe(qint64 n)
{
    // Min over the primary key from n stops at the first row the index gives, on every engine;
    // numbers may have gaps where the point-of-sale system deleted a ticket.
    const QString sql = QStringLiteral("Select ID, Skapad from Tavlix where ID = "
                                       "(Select Min(ID) from Tavlix where ID >= %1)")
                            .arg(n);
    m_db.noteStatement(sql);
    QSqlQuery q(m_db.handle());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        fail(q);
    if (!q.next())
        return {};
    return {q.value(0).toLongLong(), SqlWork::toWallClock(q.value(1))};
}

qint64 ReportSource::firstFrom(const QDateTime &t, qint64 low, qint64 high)
{
    // The smallest n in [low, high + 1] whose probe is made at or after t; high + 1 stands for
    // "none".
    qint64 lo = low;
    qint64 hi = high + 1;
    while (lo < hi) {
        const qint64 mid = lo + (hi - lo) / 2;
        const Probe p = probe(mid);
        if (p.id != 0 && p.skapad >= t)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo > high ? high + 1 : probe(lo).id;
}

QList<SpeedReport::Ticket> ReportSource::tickets(QDate first, QDate last, const QString &device)
{
    m_rowsRead = 0;
    if (m_names.isEmpty())
        deviceNames();
    const QString bounds = QStringLiteral("Select Min(ID), Max(ID) from Tavlix");
    m_db.noteStatement(bounds);
    QSqlQuery q(m_db.handle());
    q.setForwardOnly(true);
    if (!q.exec(bounds))
        fail(q);
    if (!q.next() || q.value(0).isNull())
        return {};
    const qint64 low = q.value(0).toLongLong();
    const qint64 high = q.value(1).toLongLong();
    q.finish();

    // Wall-clock times compared field by field, as toWallClock gives them, so that a change to or
    // from summer time inside the period moves nothing.
    const QDateTime start(first, QTime(0, 0), Qt::UTC);
    const QDateTime end(last.addDays(1), QTime(0, 0), Qt::UTC);
    const qint64 a = firstFrom(start, low, high);
    if (a > high)
        return {};
    const qint64 b = firstFrom(end, a, high);
    if (b <= a)
        return {};

    const QString sql =
        QStringLiteral("Select ID, LopNrFavUt, Status, Sekunder, Skapad from Tavlix "
                       "where ID between %1 and %2")
            .arg(a)
            .arg(b - 1);
    m_db.noteStatement(sql);
    QSqlQuery rows(m_db.handle());
    rows.setForwardOnly(true);
    if (!rows.exec(sql))
        fail(rows);
    QList<SpeedReport::Ticket> list;
    while (rows.next()) {
        ++m_rowsRead;
        SpeedReport::Ticket t;
        t.id = rows.value(0).toInt();
        t.device = m_names.value(SqlWork::toInteger(rows.value(1)));
        if (!device.isEmpty() && t.device.compare(device, Qt::CaseInsensitive) != 0)
            continue;
        t.status = SqlWork::toInteger(rows.value(2));
        if (!rows.value(3).isNull())
            t.sekunder = SqlWork::toInteger(rows.value(3));
        t.skapad = SqlWork::toWallClock(rows.value(4));
        // A clock set back by hand could leave an earlier ticket inside the range.
        if (t.skapad < start || t.skapad >= end)
            continue;
        list.append(t);
    }
    return list;
}
