/*
 * Builds the SQL the board sends for its tickets, each statement as a list of lines, and reads
 * ticket result rows into TicketRow. Most selects start from one first line, get the device filter
 * from withDevice and end with their own bounds and order. headsWhere supplies the shared column
 * list for ticket selects. readRow maps one row to a TicketRow whether it comes from a TQuery or a
 * SqlWork::Rows.
 */
#include "TicketStatements.h"

#include "db/Query.h"
#include "db/SqlWork.h"

#include <algorithm>

namespace {

const QString alla = QStringLiteral("Alla");

// The device line comes right after first and before rest, so its leading "And" always extends the
// where clause of first. For example, countOpen("Grill") gives two lines, while countOpen("Alla")
// gives one.
QStringList withDevice(const QString &first, const QString &namn, const QStringList &rest = {})
{
    QStringList lines {first};
    if (namn != alla)
        lines.append(TicketStatements::deviceLine(namn));
    return lines + rest;
}

// Everything of a ticket but its picture, of which only the first bytes: its size, for the layout.
QString headsWhere(const QString &condition)
{
    // SQL Substring counts from 1, so this reads bytes 1 to headBytes (26) of Bong, aliased Huvud
    // for readRow.
    return QStringLiteral("Select ID, Status, Sekunder, Skapad, LopNrFavUt, Substring(Bong, 1, %1) "
                          "Huvud from Tavlix where ")
               .arg(TicketStatements::headBytes)
        + condition;
}

QString idBound(int lastId)
{
    return QStringLiteral("And ID > ") + QString::number(lastId);
}

} // namespace

namespace TicketStatements {

QString deviceLine(const QString &namn)
{
    // The quote is doubled in a copy, since namn is const. For example, O'Hara becomes
    // Namn='O''Hara'.
    return QStringLiteral("And LopNrFavUt in (Select LopNr from FavUt where Namn='")
        + QString(namn).replace(u'\'', QStringLiteral("''")) + QStringLiteral("')");
}

QStringList countOpen(const QString &namn)
{
    return withDevice(QStringLiteral("Select Count(*) Antal from Tavlix where Status=0"), namn);
}

QStringList countNewOpen(const QString &namn, int lastId)
{
    // For example, countNewOpen("Alla", 5) gives the Status=0 count line and then "And ID > 5".
    return withDevice(QStringLiteral("Select Count(*) Antal from Tavlix where Status=0"), namn,
                      {idBound(lastId)});
}

QStringList selectOpen(const QString &namn)
{
    return withDevice(headsWhere(QStringLiteral("Status = 0")), namn,
                      {QStringLiteral("Order by ID")});
}

QStringList selectNewOpen(const QString &namn, int lastId)
{
    return withDevice(headsWhere(QStringLiteral("Status = 0")), namn,
                      {idBound(lastId), QStringLiteral("Order by ID")});
}

namespace {

QString numberList(const QList<int> &numbers)
{
    QStringList list;
    for (const int n : numbers)
        list.append(QString::number(n));
    // For example, {3, 7} gives "(3, 7)". An empty list gives "()", which is why the header
    // requires non-empty numbers.
    return u'(' + list.join(QStringLiteral(", ")) + u')';
}

} // namespace

QStringList selectOpenAmong(const QString &namn, const QList<int> &numbers)
{
    return withDevice(
        headsWhere(QStringLiteral("Status = 0")), namn,
        {QStringLiteral("And ID in ") + numberList(numbers), QStringLiteral("Order by ID")});
}

QStringList selectChanged(const QString &namn, int lastId, const QList<int> &known,
                          const QList<int> &shown)
{
    // The window is clamped at 0. For example, lastId 400 gives low 0, and lastId 2500 gives low
    // 1500.
    const QString low = QString::number(std::max(0, lastId - lateWindow));
    // An empty list, or one longer than maxKnown, is left out of the statement entirely, so no "in
    // ()" and no overlong list is ever written.
    const bool askShown = !shown.isEmpty() && shown.size() <= maxKnown;
    const bool leaveKnown = !known.isEmpty() && known.size() <= maxKnown;
    // When shown is asked about, the rows fetched may lie below the window, but only the shown
    // ones.
    const QString first = QStringLiteral("Select ID, Status from Tavlix where ")
        + (askShown ? QStringLiteral("(ID > ") + low + QStringLiteral(" Or ID in ")
                   + numberList(shown) + u')'
                    : QStringLiteral("ID > ") + low);
    QStringList tail {QStringLiteral("And ID <= ") + QString::number(lastId)};
    const QString late = leaveKnown
        ? QStringLiteral("Status = 0 And ID not in ") + numberList(known)
        : QStringLiteral("Status = 0");
    if (askShown) {
        // Worked case: lastId 2500, known {2400}, shown {10}. The where clause becomes "(ID > 1500
        // Or ID in (10))", then the device line, "And ID <= 2500", and "And ((Status = 0 And ID
        // not in (2400)) Or (Status <> 0 And ID in (10)))".
        tail.append(QStringLiteral("And ((") + late + QStringLiteral(") Or (Status <> 0 And ID in ")
                    + numberList(shown) + QStringLiteral("))"));
    } else {
        tail.append(QStringLiteral("And ") + late);
    }
    return withDevice(first, namn, tail);
}

QStringList highestNumber()
{
    return {QStringLiteral("Select Max(ID) Antal from Tavlix")};
}

QStringList selectDoneNumbersBetween(const QString &namn, int from, int to)
{
    return withDevice(QStringLiteral("Select ID from Tavlix where Status = 1"), namn,
                      {QStringLiteral("And ID > ") + QString::number(from),
                       QStringLiteral("And ID <= ") + QString::number(to),
                       QStringLiteral("Order by ID")});
}

QStringList selectDoneAmong(const QString &namn, const QList<int> &numbers)
{
    return withDevice(
        headsWhere(QStringLiteral("Status = 1")), namn,
        {QStringLiteral("And ID in ") + numberList(numbers), QStringLiteral("Order by ID")});
}

QStringList selectDoneAbove(const QString &namn, int from)
{
    return withDevice(
        headsWhere(QStringLiteral("Status = 1")), namn,
        {QStringLiteral("And ID > ") + QString::number(from), QStringLiteral("Order by ID")});
}

QStringList selectPicturePiece(int number, qint64 start, int length)
{
    // The caller counts start from 0 and SQL from 1, hence start + 1. For example, start 0 with
    // the default length gives Substring(Bong, 1, 262144).
    return {QStringLiteral("Select Substring(Bong, %1, %2) Del from Tavlix where ID = %3")
                .arg(start + 1)
                .arg(length)
                .arg(number)};
}

QStringList markDone(int seconds, const QString &id)
{
    // id is the ID text as read into TicketRow.id and goes into the statement unchanged.
    return {QStringLiteral("Update Tavlix Set Status = 1, "),
            QStringLiteral("Sekunder =") + QString::number(seconds),
            QStringLiteral("where ID=") + id};
}

QStringList reopen(int seconds, const QString &id)
{
    return {QStringLiteral("Update Tavlix Set Status = 0, "),
            QStringLiteral("Sekunder =") + QString::number(seconds),
            QStringLiteral("where ID=") + id};
}

QStringList deviceNames()
{
    return {QStringLiteral("Select Namn from FavUt order By Namn")};
}

QStringList serverTime(const QString &dbmsName)
{
    // The driver name is tested for SQLite first, then PostgreSQL. Any other name gets GetUtcDate,
    // and every variant names its column Nu.
    if (dbmsName.contains(QStringLiteral("SQLite"), Qt::CaseInsensitive))
        return {QStringLiteral("Select datetime('now') Nu")};
    if (dbmsName.contains(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive))
        return {QStringLiteral("Select now() at time zone 'UTC' Nu")};
    return {QStringLiteral("Select GetUtcDate() Nu")};
}

QStringList healthCheck()
{
    return {QStringLiteral("Select Count(*) from Foretag")};
}

QStringList probeBongChanged()
{
    // With "Where 1 = 0" the statement reads no row; it succeeds only when the BongChanged column
    // exists.
    return {QStringLiteral("Select BongChanged from Tavlix"), QStringLiteral("Where 1 = 0")};
}

QStringList addBongChanged()
{
    return {QStringLiteral("Alter table Tavlix Add BongChanged VarBinary(Max) ")};
}

} // namespace TicketStatements

namespace {

// field(name) gives the value of the current row's column.
template<typename Field> TicketRow readRow(Field field, bool withNumber)
{
    TicketRow row;
    row.id = SqlWork::toText(field(QStringLiteral("id")));
    row.status = SqlWork::toInteger(field(QStringLiteral("Status")));
    row.sekunder = SqlWork::toInteger(field(QStringLiteral("Sekunder")));
    row.skapad = SqlWork::toWallClock(field(QStringLiteral("Skapad")));
    // The integer ID is read only on request, so selects without it leave number at 0.
    if (withNumber)
        row.number = SqlWork::toInteger(field(QStringLiteral("ID")));
    row.head = SqlWork::toBytes(field(QStringLiteral("Huvud")));
    return row;
}

} // namespace

TicketRow readTicketRow(const TQuery &query, bool withNumber)
{
    // Each overload wraps its source in a field(name) lambda, so readRow holds the single column
    // mapping.
    return readRow([&query](const QString &name) { return query.field(name); }, withNumber);
}

TicketRow readTicketRow(const SqlWork::Rows &rows, size_t row, bool withNumber)
{
    return readRow([&](const QString &name) { return rows.field(row, name); }, withNumber);
}
