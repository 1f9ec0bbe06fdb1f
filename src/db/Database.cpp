#include "Database.h"

#include "DataSourceRepair.h"
#include "SqlWork.h"
#include "pos/TavlixError.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <sql.h>
#include <sqlext.h>
#include <utility>

namespace {

QString driverMessage(const QSqlError &error)
{
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("Unknown database error") : text;
}

// The driver puts user and password into an ODBC connection string; a value holding ';', '{',
// '}' or '=' must stand in braces there, or it would end the value and start another attribute.
QString connectionValue(const QString &value)
{
    static const QString special = QStringLiteral(";{}=");
    if (std::none_of(value.begin(), value.end(), [](QChar c) { return special.contains(c); }))
        return value;
    return u'{' + QString(value).replace(u'}', QStringLiteral("}}")) + u'}';
}

// The PostgreSQL driver takes the braces off the password only; it reads the user name as it
// stands up to the next ';'. There a name is braced only when it could not stand without.
QString userValue(const QString &user, const QString &dataSourceName)
{
    if (user.contains(u';') || user.startsWith(u'{'))
        return connectionValue(user);
    const QString driver = dataSourceSetting(dataSourceName, QStringLiteral("Driver"));
    const bool postgreSql = driver.contains(QStringLiteral("postgres"), Qt::CaseInsensitive)
        || driver.contains(QStringLiteral("psqlodbc"), Qt::CaseInsensitive);
    return postgreSql ? user : connectionValue(user);
}

QString queryDbmsName(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return {};
    auto hdbc = *static_cast<SQLHANDLE const *>(handle.data());
    char name[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(hdbc, SQL_DBMS_NAME, name, sizeof(name), &length)))
        return {};
    return QString::fromLocal8Bit(name);
}

} // namespace

void TDatabase::SentStatements::note(const QString &sql)
{
    ++m_count;
    std::lock_guard lock(m_mutex);
    m_recent.append(sql);
    if (m_recent.size() > 100)
        m_recent.removeFirst();
}

QStringList TDatabase::SentStatements::recent() const
{
    std::lock_guard lock(m_mutex);
    return m_recent;
}

// What the answers tell about the connection. The answers of opens may come on a context's
// thread; close() and a give-up on this object's thread. Each close or give-up starts a new
// generation, so an open answered after it does not count.
struct TDatabase::OpenState
{
    mutable std::mutex mutex;
    bool opened = false;
    quint64 generation = 0;
    QString dbms;

    quint64 current() const
    {
        std::lock_guard lock(mutex);
        return generation;
    }
    void setOpened(quint64 since, const QString &name)
    {
        std::lock_guard lock(mutex);
        if (generation != since)
            return;
        opened = true;
        dbms = name;
    }
    void setClosed()
    {
        std::lock_guard lock(mutex);
        opened = false;
        ++generation;
    }
};

// One submitted call, answered once on the thread of its context. The connection's thread, the
// deadline and the end of the TDatabase may each try to answer; the first one wins.
struct TDatabase::Pending : std::enable_shared_from_this<Pending>
{
    QPointer<QObject> context;
    Done done;
    // Weak, so that a thread given up on counts as ended as soon as it has (lostCallRunning).
    std::weak_ptr<DatabaseThread> thread;
    qint64 queuedAt = 0; // DatabaseThread::clockMs()
    std::atomic<bool> answered {false}; // an answer is decided and on its way
    std::atomic<bool> delivered {false}; // done has been called

    void answer(std::exception_ptr error)
    {
        if (answered.exchange(true))
            return;
        // Posted to the context, so the answer is dropped with it when the context goes first.
        if (QObject *target = context.data()) {
            QMetaObject::invokeMethod(
                target,
                [self = shared_from_this(), error] {
                    self->delivered = true;
                    self->done(error);
                },
                Qt::QueuedConnection);
        }
    }
    // Counts for busy(): no answer yet, or one on its way to a context that still lives.
    bool outstanding() const { return !answered || (!delivered && context); }
    bool runsOn(const std::shared_ptr<DatabaseThread> &other) const
    {
        return !thread.owner_before(other) && !other.owner_before(thread);
    }
};

TDatabase::TDatabase()
    : m_anchor(std::make_unique<QObject>())
    , m_openState(std::make_shared<OpenState>())
{
}

TDatabase::~TDatabase()
{
    // No deadline fires into a half torn-down object; the answers to its own calls are dropped.
    m_anchor.reset();
    m_openState->setClosed();
    // Every caller hears of the end; what has not begun is not begun any more.
    const auto error = std::make_exception_ptr(
        TavlixError(QStringLiteral("Anslutningen till databasen stängdes")));
    for (const auto &p : m_pending)
        p->answer(error);
    if (m_thread)
        m_thread->finish(m_deadlineMs);
}

DatabaseThread &TDatabase::ensureThread()
{
    if (!m_thread)
        m_thread = DatabaseThread::start();
    return *m_thread;
}

QSqlDatabase &TDatabase::handle()
{
    return ensureThread().database();
}

QString TDatabase::timeoutText() const
{
    return QStringLiteral("Databasen svarade inte inom %1 sekunder")
        .arg(QString::number(m_deadlineMs / 1000.0));
}

void TDatabase::throwTimeout() const
{
    throw TavlixError(timeoutText());
}

int TDatabase::driverTimeoutSeconds() const
{
    return std::max(1, m_deadlineMs * 4 / 5 / 1000);
}

void TDatabase::giveUp()
{
    // The thread ends by itself once its call returns; the next open starts anew.
    const std::shared_ptr<DatabaseThread> thread = std::exchange(m_thread, {});
    m_lost = thread;
    m_openState->setClosed();
    thread->abandon();
    // What waited behind the lost call fails now too, not at its own deadline.
    answerAll(thread, timeoutText());
}

void TDatabase::answerAll(const std::shared_ptr<DatabaseThread> &thread, const QString &message)
{
    const auto error = std::make_exception_ptr(TavlixError(message));
    for (const auto &p : m_pending) {
        if (p->runsOn(thread))
            p->answer(error);
    }
}

void TDatabase::call(DatabaseThread::Job job)
{
    if (ensureThread().run(std::move(job), m_deadlineMs))
        return;
    giveUp();
    throwTimeout();
}

void TDatabase::submit(DatabaseThread::Job job, QObject *context, Done done)
{
    ensureThread();
    auto pending = std::make_shared<Pending>();
    pending->context = context;
    pending->done = std::move(done);
    pending->thread = m_thread;
    pending->queuedAt = DatabaseThread::clockMs();
    std::erase_if(m_pending, [](const auto &p) { return !p->outstanding(); });
    m_pending.push_back(pending);

    m_thread->post([job = std::move(job), pending](DatabaseThread &t) {
        // Answered already (given up on, or the TDatabase ended): its caller has gone on.
        if (pending->answered)
            return;
        std::exception_ptr error;
        try {
            job(t);
        } catch (...) {
            error = std::current_exception();
        }
        pending->answer(error);
    });
    armDeadline(pending, m_deadlineMs);
}

void TDatabase::armDeadline(const std::shared_ptr<Pending> &pending, int ms)
{
    QTimer::singleShot(ms, m_anchor.get(), [this, pending] { checkDeadline(pending); });
}

void TDatabase::checkDeadline(const std::shared_ptr<Pending> &pending)
{
    // An answer on its way is no lost call, however busy the window was meanwhile.
    if (pending->answered)
        return;
    // Silence, not length: the thread's last sign of life, whether from this job or from the
    // ones it waits behind, and no earlier than the job was queued. A thread that has ended
    // without answering is silent for good.
    const std::shared_ptr<DatabaseThread> thread = pending->thread.lock();
    const qint64 silent = thread ? thread->silentMs(pending->queuedAt) : m_deadlineMs;
    if (silent < m_deadlineMs)
        return armDeadline(pending, int(m_deadlineMs - silent));
    if (thread && m_thread == thread)
        return giveUp();
    pending->answer(std::make_exception_ptr(TavlixError(timeoutText())));
}

bool TDatabase::busy() const
{
    return std::any_of(m_pending.begin(), m_pending.end(),
                       [](const auto &p) { return p->outstanding(); });
}

void TDatabase::post(DatabaseThread::Job job)
{
    ensureThread().post(std::move(job));
}

QString TDatabase::sqlText(const QStringList &lines) const
{
    const QString text = lines.join(QStringLiteral("\r\n"));
    // SQLite and PostgreSQL do not know SQL Server's type name VarBinary(Max); everything else
    // goes verbatim.
    const QString binary = binaryTypeName();
    if (binary.isEmpty())
        return text;
    static const QRegularExpression varbinaryMax(
        QStringLiteral("\\bVarBinary\\s*\\(\\s*Max\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    return QString(text).replace(varbinaryMax, binary);
}

void TDatabase::close()
{
    if (!isOpen())
        return;
    m_openState->setClosed();
    // Deadlined like any call, so that a close that hangs gives up its thread instead of holding
    // every call behind it for ever.
    submit(
        [](DatabaseThread &t) {
            t.queries.clear();
            t.database().close();
        },
        m_anchor.get(), [](std::exception_ptr) {});
}

void TDatabase::setParams(const QString &userName, const QString &password)
{
    m_user = userName;
    m_password = password;
}

void TDatabase::setAliasName(const QString &dataSourceName)
{
    m_alias = dataSourceName;
}

DatabaseThread::Job TDatabase::openJob(std::shared_ptr<QString> dbms,
                                       std::shared_ptr<std::exception_ptr> repairNotSaved)
{
    close();
    const QString options =
        QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
            .arg(driverTimeoutSeconds());
    return [dbms, repairNotSaved, options, alias = m_alias, user = userValue(m_user, m_alias),
            password = connectionValue(m_password), sent = m_statements,
            timeout = driverTimeoutSeconds()](DatabaseThread &t) {
        if (repairNotSaved) {
            try {
                repairDataSource(alias);
            } catch (const DataSourceNotSaved &) {
                // The connect may work with the definition as it stands.
                *repairNotSaved = std::current_exception();
            }
        }
        QSqlDatabase &db = t.database();
        if (!db.isValid())
            throw TavlixError(QStringLiteral("The ODBC database driver (QODBC) is not installed"));
        if (alias.trimmed().isEmpty())
            throw TavlixError(QStringLiteral("No data source name is set (ALIAS in krumel.ini)"));
        db.setDatabaseName(alias);
        db.setUserName(user);
        db.setPassword(password);
        db.setConnectOptions(options);
        if (!db.open())
            throw TavlixError(driverMessage(db.lastError()));
        *dbms = queryDbmsName(db);
        t.progressed();
        for (const QString &sql : statementsAfterConnect(*dbms)) {
            sent->note(sql);
            SqlWork::execute(t, sql, timeout);
        }
    };
}

QStringList TDatabase::statementsAfterConnect(const QString &dbmsName)
{
    // SQL Server cuts image and varbinary(max) values at the connection's TEXTSIZE. Microsoft's
    // drivers set it unlimited when they connect; FreeTDS leaves the server's default (4 KB)
    // unless told, and every ticket picture would arrive cut short.
    if (dbmsName.contains(QStringLiteral("Microsoft SQL Server"), Qt::CaseInsensitive))
        return {QStringLiteral("SET TEXTSIZE 2147483647")};
    return {};
}

void TDatabase::open()
{
    if (const std::shared_ptr<DatabaseThread> lost = m_lost.lock()) {
        if (!lost->waitEnded(driverTimeoutSeconds() * 1000))
            throw TavlixError(lostCallText());
    }
    auto dbms = std::make_shared<QString>();
    call(openJob(dbms, nullptr));
    m_openState->setOpened(m_openState->current(), *dbms);
}

QString TDatabase::lostCallText()
{
    return QStringLiteral("Det förra anropet till databasen har inte avslutats");
}

void TDatabase::openAsync(QObject *context, Done done)
{
    openAsync(context, OpenOptions(), std::move(done));
}

void TDatabase::openAsync(QObject *context, OpenOptions options, Done done)
{
    // One call given up on at a time: a new connection waits, as long as a login may take, for
    // the lost call to end, so that lost calls and their server sessions never pile up. The
    // repair waits too, as the lost call may still be connecting.
    if (lostCallRunning()) {
        auto *poll = new QTimer(m_anchor.get());
        poll->setInterval(50);
        QDeadlineTimer until(driverTimeoutSeconds() * 1000);
        QObject::connect(
            poll, &QTimer::timeout, poll,
            [this, poll, until, context = QPointer<QObject>(context), options, done] {
                if (lostCallRunning() && !until.hasExpired())
                    return;
                poll->deleteLater();
                if (!context)
                    return;
                if (!lostCallRunning())
                    return openAsync(context, options, done);
                QMetaObject::invokeMethod(
                    context, [done] { done(std::make_exception_ptr(TavlixError(lostCallText()))); },
                    Qt::QueuedConnection);
            });
        poll->start();
        return;
    }
    auto dbms = std::make_shared<QString>();
    auto notSaved = options.repairDataSource ? std::make_shared<std::exception_ptr>() : nullptr;
    DatabaseThread::Job job = openJob(dbms, notSaved);
    // After openJob's close(): an answer counts only if no close or give-up came after this.
    const quint64 generation = m_openState->current();
    submit(std::move(job), context,
           [state = m_openState, generation, dbms, notSaved,
            repairNotSaved = std::move(options.repairNotSaved),
            done = std::move(done)](std::exception_ptr error) {
               if (!error)
                   state->setOpened(generation, *dbms);
               if (notSaved && *notSaved && repairNotSaved)
                   repairNotSaved(*notSaved);
               done(error);
           });
}

bool TDatabase::isOpen() const
{
    std::lock_guard lock(m_openState->mutex);
    return m_openState->opened;
}

QString TDatabase::dbmsName() const
{
    std::lock_guard lock(m_openState->mutex);
    return m_openState->dbms;
}

bool TDatabase::isSqlite() const
{
    return dbmsName().contains(QStringLiteral("SQLite"), Qt::CaseInsensitive);
}

bool TDatabase::isPostgreSql() const
{
    return dbmsName().contains(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive);
}

QString TDatabase::binaryTypeName() const
{
    if (isSqlite())
        return QStringLiteral("BLOB");
    if (isPostgreSql())
        return QStringLiteral("bytea");
    return {};
}
