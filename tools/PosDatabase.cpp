/*
 * Writes ticket data into the point-of-sale tables through one blocking connection, the way the
 * till does. It creates the three tables when they are absent, finds or registers a device by
 * name, inserts tickets, reads the server's clock and counts rows. Each statement runs on a
 * QSqlQuery bound to m_db's handle. A failed execution, or a missing result row, goes through
 * fail, so every method either returns its value or throws TavlixError. Run createSchema first on
 * a fresh database, because the methods that read or write Tavlix and FavUt need those tables.
 */
#include "PosDatabase.h"

#include "db/Database.h"
#include "db/SqlWork.h"
#include "pos/TavlixError.h"
#include "tickets/TicketStatements.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Marked [[noreturn]] so that callers can write "if (!q.exec()) fail(q);" with nothing after it.
// The driver's last error text becomes the exception message.
[[noreturn]] void fail(const QSqlQuery &q)
{
    throw TavlixError(q.lastError().text());
}

} // namespace

PosDatabase::PosDatabase(BlockingDatabase &db)
    : m_db(db)
{
}

// Runs a statement that has no bound values and returns no rows, such as the DDL and the fixed
// seed insert.
void PosDatabase::exec(const QString &sql)
{
    QSqlQuery q(m_db.handle());
    if (!q.exec(sql))
        fail(q);
}

void PosDatabase::createSchema()
{
    // PostgreSQL names the date-time and binary types differently.
    const bool pg = m_db.isPostgreSql();
    // With %1 and %2 filled in, Skapad becomes TIMESTAMP and Bong BYTEA on PostgreSQL, and
    // DATETIME and BLOB elsewhere. IF NOT EXISTS lets createSchema run again on an existing
    // database without error.
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Tavlix (ID INTEGER PRIMARY KEY, "
                        "LopNrFavUt INTEGER, Status INTEGER NOT NULL DEFAULT 0, Sekunder INTEGER, "
                        "Skapad %1 NOT NULL, Bong %2)")
             .arg(pg ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME"),
                  pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB")));
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS FavUt (LopNr INTEGER PRIMARY KEY, "
                        "Namn VARCHAR(40) NOT NULL)"));
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Foretag (ID INTEGER PRIMARY KEY, "
                        "Namn VARCHAR(60))"));
    QSqlQuery q(m_db.handle());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM Foretag")) || !q.next())
        fail(q);
    // The seed row is added only when Foretag is empty, so repeated runs never try to insert a
    // second row with ID 1.
    if (q.value(0).toInt() == 0)
        exec(QStringLiteral("INSERT INTO Foretag (ID, Namn) VALUES (1, 'Restaurang Demo')"));
}

// Looks the device up by its exact name first. When no row matches, it takes one more than the
// largest LopNr, inserts the name under that number and returns it.
int PosDatabase::deviceNumber(const QString &name)
{
    QSqlQuery q(m_db.handle());
    q.prepare(QStringLiteral("SELECT LopNr FROM FavUt WHERE Namn = ?"));
    q.addBindValue(name);
    if (!q.exec())
        fail(q);
    if (q.next())
        return q.value(0).toInt();
    QSqlQuery next(m_db.handle());
    // COALESCE turns the NULL MAX of an empty table into 0, so the first device gets 1. With LopNr
    // 1, 2 and 5 present, the new device gets 6, and gaps are not reused.
    if (!next.exec(QStringLiteral("SELECT COALESCE(MAX(LopNr), 0) + 1 FROM FavUt")) || !next.next())
        fail(next);
    const int number = next.value(0).toInt();
    QSqlQuery insert(m_db.handle());
    insert.prepare(QStringLiteral("INSERT INTO FavUt (LopNr, Namn) VALUES (?, ?)"));
    insert.addBindValue(number);
    insert.addBindValue(name);
    if (!insert.exec())
        fail(insert);
    return number;
}

QDateTime PosDatabase::serverNow()
{
    // As a column default of the till's would: the server's clock, in the restaurant's zone.
    QSqlQuery q(m_db.handle());
    // serverTime returns the parts of a statement for this DBMS, and they are joined with spaces
    // into one query whose first column is read.
    if (!q.exec(TicketStatements::serverTime(m_db.dbmsName()).join(u' ')) || !q.next())
        fail(q);
    return SqlWork::toWallClock(q.value(0)).toLocalTime();
}

int PosDatabase::nextId()
{
    QSqlQuery next(m_db.handle());
    // Same rule as for devices: IDs 3 and 7 present give 8, and an empty Tavlix gives 1.
    if (!next.exec(QStringLiteral("SELECT COALESCE(MAX(ID), 0) + 1 FROM Tavlix")) || !next.next())
        fail(next);
    return next.value(0).toInt();
}

int PosDatabase::insertTicket(int device, int status, std::optional<int> sekunder,
                              const QDateTime &skapad, const QByteArray &bong, int id)
{
    // An id of 0 means "choose one", so a caller can pin an ID or let the table decide.
    if (id == 0)
        id = nextId();
    QSqlQuery q(m_db.handle());
    q.prepare(QStringLiteral("INSERT INTO Tavlix (ID, LopNrFavUt, Status, Sekunder, Skapad, Bong) "
                             "VALUES (?, ?, ?, ?, ?, ?)"));
    q.addBindValue(id);
    q.addBindValue(device);
    q.addBindValue(status);
    // An empty sekunder binds a null QVariant of type int, so the column gets SQL NULL instead of
    // 0.
    q.addBindValue(sekunder ? QVariant(*sekunder) : QVariant(QMetaType::fromType<int>()));
    // Skapad is bound as text with second precision and no zone, so milliseconds and any offset in
    // skapad are dropped.
    q.addBindValue(skapad.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    q.addBindValue(bong);
    if (!q.exec())
        fail(q);
    return id;
}

int PosDatabase::count(const QString &where)
{
    QSqlQuery q(m_db.handle());
    // An empty where counts every ticket. Otherwise the text is placed after " WHERE " exactly as
    // given.
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM Tavlix")
        + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    if (!q.exec(sql) || !q.next())
        fail(q);
    return q.value(0).toInt();
}
