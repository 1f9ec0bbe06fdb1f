/*
 * Tests the database layer against ODBC data sources set up by OdbcFixture. It covers opening by
 * data source name and the errors a failed open raises, the statements sent after a connect, and
 * how TQuery builds, runs and reads a statement. It also covers repairDataSource, which writes
 * UID=SA into a data source's definition. The repair tests write user and system ini files, run
 * the repair, compare both files byte for byte and then open every data source again, so they
 * check both where the write lands and that nothing else changed. initTestCase must run first,
 * because later tests open "Kassa", "Borta" and "Repair".
 */
#include "FileHelpers.h"
#include "OdbcFixture.h"
#include "PosDatabase.h"
#include "Unprivileged.h"
#include "db/DataSourceRepair.h"
#include "db/Database.h"
#include "db/Query.h"
#include "pos/IniFile.h"
#include "pos/TavlixError.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>

#include <odbcinst.h>

using namespace Qt::StringLiterals;

namespace {

// Turns a TavlixError from open into false; any other exception type still escapes to the test.
bool opens(const QString &dsn)
{
    BlockingDatabase db;
    db.setAliasName(dsn);
    try {
        db.open();
        return true;
    } catch (const TavlixError &) {
        return false;
    }
}

// An installer's note; the ODBC library drops comments when it rewrites a file, so a file that
// keeps it was not rewritten.
const QByteArray note = "# set up by the installer\n";

} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // "Borta" is added with the flag set and is the source openFailures expects to fail with
        // "connect failed"; "Repair" starts without a UID, which repairWritesUserName checks
        // before it repairs.
        m_odbc.addDataSource(QStringLiteral("Kassa"), false);
        m_odbc.addDataSource(QStringLiteral("Borta"), true);
        m_odbc.addDataSource(QStringLiteral("Repair"), false);
    }

    void openByDataSourceName()
    {
        BlockingDatabase db;
        db.setAliasName(QStringLiteral("Kassa"));
        // The password holds ';' and '}', which have meaning in ODBC connection strings, and the
        // open must still succeed with it.
        db.setParams(QStringLiteral("SA"), QStringLiteral("pw;x}"));
        db.open();
        QVERIFY(db.isOpen());
        QVERIFY(db.isSqlite());
        db.close();
        db.close(); // closing a closed connection does nothing
        QVERIFY(!db.isOpen());
    }

    // SQL Server alone is told, after every connect, not to cut pictures at 4 KB.
    void statementsAfterConnect_data()
    {
        QTest::addColumn<QString>("dbms");
        QTest::addColumn<QStringList>("statements");
        // 2147483647 is the largest signed 32-bit value.
        const QStringList textSize {QStringLiteral("SET TEXTSIZE 2147483647")};
        QTest::newRow("SQL Server") << QStringLiteral("Microsoft SQL Server") << textSize;
        // The DBMS name is matched without regard to case, so the lower-case spelling gets the
        // same statement.
        QTest::newRow("as FreeTDS spells it") << QStringLiteral("microsoft sql server") << textSize;
        QTest::newRow("PostgreSQL") << QStringLiteral("PostgreSQL") << QStringList();
        QTest::newRow("SQLite") << QStringLiteral("SQLite") << QStringList();
        // An empty DBMS name gets no statement, like any name other than SQL Server.
        QTest::newRow("unknown") << QString() << QStringList();
    }

    void statementsAfterConnect()
    {
        QFETCH(QString, dbms);
        QFETCH(QStringList, statements);
        QCOMPARE(TDatabase::statementsAfterConnect(dbms), statements);
    }

    void nothingFollowsAConnectToSqlite()
    {
        BlockingDatabase db;
        db.setAliasName(QStringLiteral("Kassa"));
        db.open();
        // This agrees with statementsAfterConnect giving an empty list for SQLite.
        QCOMPARE(db.recentStatements(), QStringList());
        db.close();
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("unknown data source") << "Okand"
                                             << "Data source name not found";
        QTest::newRow("database away") << "Borta"
                                       << "connect failed";
        // Without the check the driver manager would hand "DSN=" to the SQLite driver, which
        // opens a database file of that name in the working directory.
        QTest::newRow("no data source name") << ""
                                             << "No data source name";
        // A name of only blanks is refused like an empty one, so the name is judged after
        // trimming.
        QTest::newRow("blank data source name") << "  "
                                                << "No data source name";
    }

    void openFailures()
    {
        QFETCH(QString, dsn);
        QFETCH(QString, fragment);
        // The working directory is listed before and after, so a failed open that creates a
        // database file there fails the test.
        const QStringList filesBefore = QDir::current().entryList(QDir::Files);
        BlockingDatabase db;
        db.setAliasName(dsn);
        try {
            db.open();
            QFAIL("no error raised");
        } catch (const TavlixError &e) {
            // The fragment is matched without regard to case, and the full message is printed on
            // failure.
            QVERIFY2(e.message().contains(fragment, Qt::CaseInsensitive), qPrintable(e.message()));
        }
        QCOMPARE(QDir::current().entryList(QDir::Files), filesBefore);
    }

    void statementObject()
    {
        BlockingDatabase db;
        db.setAliasName(QStringLiteral("Kassa"));
        db.open();
        PosDatabase pos(db);
        pos.createSchema();
        const QDateTime created(QDate(2026, 12, 10), QTime(11, 30, 15));
        // The first ticket has status 0, no Sekunder value and a four-byte picture with an
        // embedded zero byte; the second has status 1 and 754 seconds.
        pos.insertTicket(pos.deviceNumber(QStringLiteral("Kök")), 0, std::nullopt, created,
                         QByteArray("BM\x01\x00", 4));
        pos.insertTicket(pos.deviceNumber(QStringLiteral("Bar")), 1, 754, created.addSecs(60),
                         QByteArray());

        TQuery q(db);
        q.addLine(QStringLiteral("Select * from Tavlix"));
        q.addLine(QStringLiteral("Order by ID"));
        // addLine joins lines with CR LF.
        QCOMPARE(q.text(), QStringLiteral("Select * from Tavlix\r\nOrder by ID"));
        const int before = db.statementsSent();
        q.open();
        // open sends exactly one statement.
        QCOMPARE(db.statementsSent(), before + 1);
        QVERIFY(!q.eof());
        // Field names are found regardless of case: "id", "SEKUNDER" and "skapad" all match.
        QCOMPARE(q.fieldAsString(QStringLiteral("id")), u"1");
        QCOMPARE(q.fieldAsInteger(QStringLiteral("SEKUNDER")), 0); // NULL reads as 0
        QCOMPARE(q.fieldAsDateTime(QStringLiteral("skapad")), created);
        QCOMPARE(q.fieldAsBytes(QStringLiteral("Bong")), QByteArray("BM\x01\x00", 4));
        q.next();
        QVERIFY(!q.eof());
        QCOMPARE(q.fieldAsInteger(QStringLiteral("Sekunder")), 754);
        q.next();
        QVERIFY(q.eof());
        // Reading a field after the last row throws instead of returning an empty value.
        QVERIFY_THROWS_EXCEPTION(TavlixError, q.fieldAsString(QStringLiteral("ID")));

        q.close();
        // The same TQuery is reused after close and clearSql.
        q.clearSql();
        q.addLine(QStringLiteral("Select Namn from FavUt order By Namn"));
        q.open();
        QCOMPARE(q.fieldAsString(QStringLiteral("namn")), QStringLiteral("Bar"));
        // An unknown field name throws, even on a valid row.
        QVERIFY_THROWS_EXCEPTION(TavlixError, q.fieldAsString(QStringLiteral("Saknas")));

        q.clearSql();
        q.addLine(QStringLiteral("Select * from Saknas"));
        try {
            q.open();
            QFAIL("no error raised");
        } catch (const TavlixError &e) {
            // The driver's own text reaches the TavlixError message.
            QVERIFY2(e.message().contains(QStringLiteral("no such table")),
                     qPrintable(e.message()));
        }
    }

    // SQLite does not know VarBinary(Max); the access layer maps it, and only it.
    void varBinaryMaxOnSqlite()
    {
        BlockingDatabase db;
        db.setAliasName(QStringLiteral("Kassa"));
        db.open();
        PosDatabase(db).createSchema();
        TQuery q(db);
        // The trailing space is kept, so the mapping must not depend on the exact end of the
        // statement.
        q.addLine(QStringLiteral("Alter table Tavlix Add BongChanged VarBinary(Max) "));
        q.execSql();
        q.clearSql();
        q.addLine(QStringLiteral("Select BongChanged from Tavlix"));
        q.addLine(QStringLiteral("Where 1 = 0"));
        // "Where 1 = 0" returns no rows, so this only checks that the new column exists and the
        // select is accepted.
        q.open();
        QVERIFY(q.eof());
    }

    void repairWritesUserName()
    {
        // Before the repair the definition has no UID.
        QCOMPARE(dataSourceSetting(QStringLiteral("Repair"), QStringLiteral("UID")), QString());
        repairDataSource(QStringLiteral("Repair"));
        QCOMPARE(dataSourceSetting(QStringLiteral("Repair"), QStringLiteral("UID")), u"SA");
        QFile ini(m_odbc.iniPath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray text = ini.readAll();
        QVERIFY(text.contains("UID"));
        // The repair rewrites the ini file in place and keeps the other sections.
        QVERIFY(text.contains("[Kassa]")); // the other data sources stay
        // A later open uses it.
        BlockingDatabase db;
        db.setAliasName(QStringLiteral("Repair"));
        // open throws on failure, so reaching the end is the check.
        db.open();
    }

    // The user name goes into the definition in use: the user's own when the user's file has one,
    // otherwise the system-wide one. The other file is left as it was.
    void repairWritesWhereTheDataSourceIsDefined_data()
    {
        QTest::addColumn<bool>("inUserFile");
        QTest::addColumn<bool>("inSystemFile");
        QTest::addColumn<QByteArray>("userName"); // UID in the definitions; none when empty
        QTest::addColumn<QString>("written"); // "user", "system", or empty for no write
        QTest::newRow("user file") << true << false << QByteArray() << "user";
        QTest::newRow("system file") << false << true << QByteArray() << "system";
        QTest::newRow("both files: the user's definition is used")
            << true << true << QByteArray() << "user";
        QTest::newRow("other user name in the system file")
            << false << true << QByteArray("kock") << "system";
        QTest::newRow("SA already in the user file") << true << false << QByteArray("SA") << "";
        QTest::newRow("SA already in the system file") << false << true << QByteArray("SA") << "";
    }

    void repairWritesWhereTheDataSourceIsDefined()
    {
        QFETCH(bool, inUserFile);
        QFETCH(bool, inSystemFile);
        QFETCH(QByteArray, userName);
        QFETCH(QString, written);
        // Fresh names: the ODBC library keeps what it read for a while.
        const QString dsn = m_odbc.uniqueName(QStringLiteral("Definierad"));
        const QString userOnly = m_odbc.uniqueName(QStringLiteral("Egen"));
        // A uid line is built only for a non-empty name; "kock" gives "UID=kock\n".
        const QByteArray uid = userName.isEmpty() ? QByteArray() : "UID=" + userName + "\n";

        // The user file always holds the note and the separate source userOnly, so a rewrite of
        // the file shows up as the note missing, and userOnly must survive the repair.
        const QByteArray user = note + m_odbc.definition(userOnly, false)
            + (inUserFile ? m_odbc.definition(dsn, false, uid) : QByteArray());
        const OdbcFixture::UserFile userFile(user);
        if (inSystemFile)
            m_odbc.addDataSource(dsn, false, uid);
        const QString system = m_odbc.iniPath();
        // The note is added to the system file too, and the snapshot is taken after it, so any
        // rewrite of the system file changes its bytes.
        writeBytes(system, note + readBytes(system));
        const QByteArray systemBefore = readBytes(system);

        repairDataSource(dsn);

        // For the "system file" row, changed is the system path and the user file must still equal
        // user byte for byte; when written is empty, neither file may change.
        const QString changed = written == u"user" ? userFile.path() : system;
        if (written != u"user")
            QCOMPARE(readBytes(userFile.path()), user);
        if (written != u"system")
            QCOMPARE(readBytes(system), systemBefore);
        if (!written.isEmpty()) {
            QCOMPARE(IniFile::readString(changed, dsn, QStringLiteral("UID"), {}), u"SA");
            // Driver is still SQLite3, so the write added UID without dropping the keys already
            // there.
            QCOMPARE(IniFile::readString(changed, dsn, QStringLiteral("Driver"), {}), u"SQLite3");
        }
        // Every data source still opens as defined, whichever file holds it.
        QVERIFY(opens(dsn));
        QVERIFY(opens(userOnly));
        QVERIFY(opens(QStringLiteral("Kassa")));
        // Later look-ups of any program in this process see both files again.
        UWORD mode = ODBC_USER_DSN;
        SQLGetConfigMode(&mode);
        // The repair must leave the configuration mode at both files, whichever file it wrote.
        QCOMPARE(mode, UWORD(ODBC_BOTH_DSN));
    }

    // A definition the board's user may not write raises its own error and leaves both files.
    void unsaveableRepairRaises_data()
    {
        QTest::addColumn<bool>("inUserFile");
        QTest::newRow("read-only system file") << false;
        QTest::newRow("read-only user file") << true;
    }

    void unsaveableRepairRaises()
    {
        QFETCH(bool, inUserFile);
        const QString dsn = m_odbc.uniqueName(QStringLiteral("Skyddad"));
        const QByteArray user = note + (inUserFile ? m_odbc.definition(dsn) : QByteArray());
        const OdbcFixture::UserFile userFile(user);
        if (!inUserFile)
            m_odbc.addDataSource(dsn);
        const QString system = m_odbc.iniPath();
        const QByteArray systemBefore = readBytes(system);
        const QString file = inUserFile ? userFile.path() : system;
        const QFile::Permissions writable = QFile::permissions(file);
        // Write bits are removed from the file that holds the definition; the scope guard restores
        // them even when a check ends the test early.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        const auto restore = qScopeGuard([&] { QFile::setPermissions(file, writable); });

        QString message;
        {
            // The repair runs inside this scope so that the read-only permissions take effect on
            // its write.
            FilePermissionsApply asAnyUser;
            try {
                repairDataSource(dsn);
            } catch (const DataSourceNotSaved &e) {
                // Only DataSourceNotSaved is caught; if nothing is thrown, message stays empty and
                // the comparison below fails.
                message = e.message();
            }
        }
        QCOMPARE(
            message,
            QStringLiteral("Could not save UID=SA in the data source '%1' of %2").arg(dsn, file));
        // Both files are compared, so a failed save must leave neither partly written.
        QCOMPARE(readBytes(userFile.path()), user);
        QCOMPARE(readBytes(system), systemBefore);
    }

    void repairOfUnknownDataSourceRaises()
    {
        try {
            repairDataSource(QStringLiteral("Finns inte"));
            QFAIL("no error raised");
        } catch (const TavlixError &e) {
            // An unknown name raises a plain TavlixError with this text instead of
            // DataSourceNotSaved.
            QCOMPARE(e.message(), QStringLiteral("Unknown data source 'Finns inte'"));
        }
    }

    // The repair asked of an open runs first in it, on the connection's thread: a definition it
    // cannot save is handed to the caller before the open's own answer, and the open goes on; an
    // unknown data source fails the open.
    void openWithRepair_data()
    {
        QTest::addColumn<QString>("definition"); // "writable", "read-only" or "none"
        QTest::addColumn<QString>("uid"); // UID in the definition afterwards
        QTest::addColumn<QString>("notSaved"); // what reached repairNotSaved
        QTest::addColumn<QString>("error"); // the open's own answer; empty for success
        QTest::newRow("repaired") << u"writable"_s << u"SA"_s << QString() << QString();
        QTest::newRow("definition not saved")
            << u"read-only"_s << QString() << u"Could not save UID=SA in the data source '%1'"_s
            << QString();
        QTest::newRow("unknown data source")
            << u"none"_s << QString() << QString() << u"Unknown data source '%1'"_s;
    }

    void openWithRepair()
    {
        QFETCH(QString, definition);
        QFETCH(QString, uid);
        QFETCH(QString, notSaved);
        QFETCH(QString, error);
        const QString dsn = m_odbc.uniqueName(u"Lagas"_s);
        // For "none" the user file is empty, so dsn is defined nowhere.
        const OdbcFixture::UserFile userFile(definition == u"none" ? QByteArray()
                                                                   : m_odbc.definition(dsn, false));
        const QFile::Permissions writable = QFile::permissions(userFile.path());
        if (definition == u"read-only")
            QFile::setPermissions(userFile.path(), QFile::ReadOwner);
        const auto restore = qScopeGuard([&] { QFile::setPermissions(userFile.path(), writable); });

        QObject context;
        QStringList heard; // in the order the caller heard them
        QString answer;
        bool answered = false;
        {
            FilePermissionsApply asAnyUser; // the connection's thread starts with these rights
            BlockingDatabase db;
            db.setAliasName(dsn);
            TDatabase::OpenOptions options;
            options.repairDataSource = true;
            // repairNotSaved gets the error as an exception_ptr; only DataSourceNotSaved is caught
            // here, so any other type passes on.
            options.repairNotSaved = [&heard](std::exception_ptr e) {
                try {
                    std::rethrow_exception(e);
                } catch (const DataSourceNotSaved &e) {
                    heard.append(e.message());
                }
            };
            // On success answer stays empty; any other TavlixError gets a prefix so it cannot
            // match the expected text.
            db.openAsync(&context, options, [&](std::exception_ptr e) {
                answered = true;
                heard.append(u"answer"_s);
                try {
                    if (e)
                        std::rethrow_exception(e);
                } catch (const UnknownDataSource &e) {
                    answer = e.message();
                } catch (const TavlixError &e) {
                    answer = u"another error: "_s + e.message();
                }
            });
            // The answer is delivered through context on this thread, so the event loop must run
            // until it arrives.
            QTRY_VERIFY(answered);
            // The connection is open whenever no error is expected, so a repair that could not
            // save still leaves the open successful.
            QCOMPARE(db.isOpen(), error.isEmpty());
        }
        QCOMPARE(answer, error.isEmpty() ? QString() : error.arg(dsn));
        if (notSaved.isEmpty()) {
            QCOMPARE(heard, QStringList {u"answer"_s});
        } else {
            // Two entries: the not-saved message, then "answer".
            QCOMPARE(heard.size(), 2);
            // startsWith is used because the full message ends with " of " and the file path.
            QVERIFY2(heard.first().startsWith(notSaved.arg(dsn)), qPrintable(heard.first()));
        }
        // The read-only file keeps no UID, and the writable one now holds SA.
        if (definition != u"none")
            QCOMPARE(IniFile::readString(userFile.path(), dsn, u"UID"_s, {}), uid);
    }

private:
    // All tests share one fixture instance, which is why fresh data source names are made per row.
    OdbcFixture &m_odbc = OdbcFixture::instance();
};

// The tests need no GUI.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
