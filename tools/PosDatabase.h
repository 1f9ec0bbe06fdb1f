#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

#include <optional>

class BlockingDatabase;

// The point-of-sale side of the ticket table: what the simulator writes, the way the point-of-sale
// system does. Every failure throws TavlixError.
class PosDatabase
{
public:
    explicit PosDatabase(BlockingDatabase &db);

    // Tavlix, FavUt and Foretag, when missing. Tavlix is made without BongChanged, which the
    // board adds itself.
    void createSchema();
    // The device's LopNr, adding the device when it is new.
    int deviceNumber(const QString &name);
    // The ID the next ticket gets, larger than all earlier ones.
    int nextId();
    // The server's current time as a wall-clock time of the board's zone.
    QDateTime serverNow();
    // Inserts a ticket with the given ID, or with nextId() when id is 0, and returns its ID.
    int insertTicket(int device, int status, std::optional<int> sekunder, const QDateTime &skapad,
                     const QByteArray &bong, int id = 0);

    int count(const QString &where = QString());

private:
    void exec(const QString &sql);

    BlockingDatabase &m_db;
};
