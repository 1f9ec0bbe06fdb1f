/*
 * Runs a TQuery's statements as jobs on the connection's thread through BlockingDatabase::call,
 * and reads results only from copies brought back. open() runs a forward-only select there, copies
 * the column record and first row into a shared Fetched, and parks the QSqlQuery in the thread's
 * queries map under a statement number. next() fetches the next row by that number, and close()
 * posts the query's removal. The field readers work only on the local row copy, so they never
 * touch the driver.
 */
#include "Query.h"

#include "Database.h"
#include "SqlWork.h"
#include "pos/TavlixError.h"

#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <memory>

TQuery::TQuery(BlockingDatabase &database)
    : m_database(database)
{
}

void TQuery::close()
{
    // Removal is posted rather than waited for, and is skipped when the connection is not open.
    if (m_statement && m_database.isOpen()) {
        m_database.post(
            [statement = m_statement](DatabaseThread &t) { t.queries.erase(statement); });
    }
    m_statement = 0;
    m_active = false;
    m_eof = true;
    m_columns = QSqlRecord();
    m_row.clear();
}

void TQuery::clearSql()
{
    m_lines.clear();
}

void TQuery::addLine(const QString &line)
{
    m_lines.append(line);
}

void TQuery::setLines(const QStringList &lines)
{
    m_lines = lines;
}

QString TQuery::text() const
{
    return m_lines.join(QStringLiteral("\r\n"));
}

QString TQuery::sentText() const
{
    return m_database.sqlText(m_lines);
}

namespace {

// An empty driver message becomes a generic one, so the error always carries text.
[[noreturn]] void fail(const QSqlQuery &query)
{
    const QString message = query.lastError().text().trimmed();
    throw TavlixError(message.isEmpty() ? QStringLiteral("Database error") : message);
}

// What a fetch brings back from the connection's thread.
struct Fetched
{
    QSqlRecord columns;
    QVariantList row;
    bool eof = true;
};

// Moves to the next row and copies every field of it, in column order as the driver reads them.
void fetchRow(QSqlQuery &query, Fetched &out)
{
    out.row.clear();
    // next() returning false with no error is the end of the result. With a valid error, the fetch
    // failed and throws.
    out.eof = !query.next();
    if (out.eof) {
        if (query.lastError().isValid())
            fail(query);
        return;
    }
    for (int i = 0; i < out.columns.count(); ++i)
        out.row.append(query.value(i));
}

quint64 newStatementNumber()
{
    static std::atomic<quint64> last {0};
    // One counter is shared by all TQuery objects. Pre-incrementing makes the first number 1, so 0
    // keeps meaning no open statement.
    return ++last;
}

} // namespace

void TQuery::open()
{
    // Releases any statement already open, so reopening does not leave its query behind in the
    // thread's map.
    close();
    if (!m_database.isOpen())
        throw TavlixError(QStringLiteral("Database is not connected"));
    const QString sql = sentText();
    m_database.noteStatement(sql);
    const quint64 statement = newStatementNumber();
    // Shared with the job so that what it writes on the thread can be read here once call returns.
    auto out = std::make_shared<Fetched>();
    m_database.call([statement, out, sql](DatabaseThread &t) {
        auto query = std::make_unique<QSqlQuery>(t.database());
        query->setForwardOnly(true);
        if (!query->exec(sql))
            fail(*query);
        if (!query->isSelect())
            throw TavlixError(QStringLiteral("The statement returned no rows"));
        // Read before the first row: on a row, record() would fetch every value of it.
        out->columns = query->record();
        fetchRow(*query, *out);
        // The query is stored only after exec and the first fetch succeed. On a throw above, the
        // local unique_ptr frees it, and m_statement stays 0 because close() ran first.
        t.queries[statement] = std::move(query);
    });
    m_statement = statement;
    m_active = true;
    m_columns = out->columns;
    m_row = out->row;
    m_eof = out->eof;
}

void TQuery::next()
{
    if (!m_active || m_eof)
        return;
    fetch(m_statement);
}

void TQuery::fetch(quint64 statement)
{
    auto out = std::make_shared<Fetched>();
    // The job copies one value per column, so it needs the record for the count.
    out->columns = m_columns;
    m_database.call([statement, out](DatabaseThread &t) {
        const auto found = t.queries.find(statement);
        // A number missing from the map is reported as a lost connection.
        if (found == t.queries.end())
            throw TavlixError(QStringLiteral("Database is not connected"));
        fetchRow(*found->second, *out);
    });
    m_row = out->row;
    m_eof = out->eof;
}

void TQuery::execSql()
{
    close();
    if (!m_database.isOpen())
        throw TavlixError(QStringLiteral("Database is not connected"));
    const QString sql = sentText();
    m_database.noteStatement(sql);
    m_database.call([sql](DatabaseThread &t) {
        // A local query that is never stored: execSql leaves no open statement, so m_active stays
        // false.
        QSqlQuery query(t.database());
        if (!query.exec(sql))
            fail(query);
    });
}

QVariant TQuery::field(const QString &name) const
{
    if (!m_active || m_eof)
        throw TavlixError(QStringLiteral("No current row for field '%1'").arg(name));
    // m_row holds values in column order, so the index found by name picks the value.
    return m_row.value(SqlWork::columnIndex(m_columns, name));
}

int TQuery::fieldAsInteger(const QString &name) const
{
    return SqlWork::toInteger(field(name));
}

QString TQuery::fieldAsString(const QString &name) const
{
    return SqlWork::toText(field(name));
}

QDateTime TQuery::fieldAsDateTime(const QString &name) const
{
    return SqlWork::toDateTime(field(name));
}

QByteArray TQuery::fieldAsBytes(const QString &name) const
{
    return SqlWork::toBytes(field(name));
}
