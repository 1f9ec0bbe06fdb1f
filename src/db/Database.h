#pragma once

#include "DatabaseThread.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QObject;

// The one connection to the point-of-sale database, an ODBC data source opened through Qt's
// QODBC driver. No login dialog is ever shown; every failure throws TavlixError with the
// driver's message. The connection lives on a thread of its own (DatabaseThread). The window
// submits its work there and is answered by a queued call, never waiting itself; tools and tests
// may also wait, through BlockingDatabase. A call whose thread shows no activity for the deadline
// fails like a lost connection, and the next open starts on a fresh thread; a call that keeps
// moving is waited for. The driver is given a login and a query timeout below the deadline, so that
// a call the server holds ends by itself before it is given up, and at most one call given up on
// runs at any time. Everything but the jobs themselves runs on the thread that made this object,
// which needs an event loop for the deadlines of submitted calls.
class TDatabase
{
public:
    static constexpr int defaultDeadlineMs = 15000;

    TDatabase();
    ~TDatabase();
    TDatabase(const TDatabase &) = delete;
    TDatabase &operator=(const TDatabase &) = delete;

    // Nothing happens when the connection is closed already. The close is queued on the
    // connection's thread like any submitted call, with a deadline.
    void close();
    // "User name" and "Password", replaced at every connect.
    void setParams(const QString &userName, const QString &password);
    void setAliasName(const QString &dataSourceName);
    QString aliasName() const { return m_alias; }
    QString userName() const { return m_user; }
    QString password() const { return m_password; }
    // Opened, as the answers tell: set by a successful open's answer, cleared by close(), a call
    // given up on, or the end of this object. The connection itself is never read for it, as a
    // job may be using it on its thread; a job there may check t.database().isOpen().
    bool isOpen() const;
    // Opens on the connection's thread; done runs on context's thread with the outcome.
    using Done = std::function<void(std::exception_ptr error)>;
    void openAsync(QObject *context, Done done);
    struct OpenOptions
    {
        // Runs repairDataSource() for the data source as the first step of the open, on the
        // connection's thread: it switches the ODBC configuration of the whole process, so no
        // connect of this object may run beside it. An unknown data source fails the open with
        // UnknownDataSource.
        bool repairDataSource = false;
        // Gets the DataSourceNotSaved of a repair that could not save the definition, on the
        // context's thread just before done; the open goes on regardless.
        Done repairNotSaved;
    };
    void openAsync(QObject *context, OpenOptions options, Done done);

    // What is sent after every connect, by the engine's name (see Database.cpp).
    static QStringList statementsAfterConnect(const QString &dbmsName);
    // The database engine's own name as the driver reports it ("SQLite", "PostgreSQL",
    // "Microsoft SQL Server").
    QString dbmsName() const;
    bool isSqlite() const;
    bool isPostgreSql() const;
    // This engine's name for SQL Server's VarBinary(Max); empty where that name is understood.
    QString binaryTypeName() const;

    // How long a call's thread may show no activity before the call counts as lost; only tests
    // shorten it.
    int deadlineMs() const { return m_deadlineMs; }
    void setDeadlineMs(int milliseconds) { m_deadlineMs = milliseconds; }
    // The whole seconds the driver lets a statement or a login take: below the deadline.
    int driverTimeoutSeconds() const;
    // Queues job on the connection's thread; done runs on context's thread, exactly once, with
    // what the job threw (null for success), or with a TavlixError once the thread it runs or
    // waits on has shown no activity for the deadline, or when this object ends. Nothing runs when
    // context is gone by then.
    void submit(DatabaseThread::Job job, QObject *context, Done done);
    // Queues job on the connection's thread without waiting for it.
    void post(DatabaseThread::Job job);
    // Some submitted call has not been answered yet.
    bool busy() const;
    // A call given up on is still running on its thread. No other connection is opened until it
    // ends, or a login timeout has passed (the open then fails with lostCallText()).
    bool lostCallRunning() const { return !m_lost.expired(); }
    static QString lostCallText();
    // The text sent for a statement's lines, in this engine's words for SQL Server's.
    QString sqlText(const QStringList &lines) const;

    // Statements sent on this connection since it was created (for benchmarks and tests).
    // The record is shared with the jobs that send statements on the connection's thread.
    class SentStatements
    {
    public:
        void note(const QString &sql);
        int count() const { return m_count; }
        QStringList recent() const; // the last few, oldest first
    private:
        std::atomic<int> m_count {0};
        mutable std::mutex m_mutex;
        QStringList m_recent;
    };
    int statementsSent() const { return m_statements->count(); }
    QStringList recentStatements() const { return m_statements->recent(); }
    void noteStatement(const QString &sql) { m_statements->note(sql); }
    std::shared_ptr<SentStatements> sentStatements() const { return m_statements; }

protected:
    // The calls that wait, for BlockingDatabase alone: the board never waits for the database.
    void open();
    // Runs job on the connection's thread and waits for it while the thread keeps moving, giving
    // up after the deadline of silence (throws TavlixError, or what the job throws).
    void call(DatabaseThread::Job job);
    // The connection itself. Valid only while no job of this object runs or waits: the
    // connection belongs to its thread.
    QSqlDatabase &handle();

private:
    struct Pending;
    struct OpenState;
    void armDeadline(const std::shared_ptr<Pending> &pending, int ms);
    void checkDeadline(const std::shared_ptr<Pending> &pending);
    void answerAll(const std::shared_ptr<DatabaseThread> &thread, const QString &message);
    DatabaseThread &ensureThread();
    DatabaseThread::Job openJob(std::shared_ptr<QString> dbms,
                                std::shared_ptr<std::exception_ptr> repairNotSaved);
    void giveUp();
    [[noreturn]] void throwTimeout() const;
    QString timeoutText() const;

    // Owns the deadline timers and receives the answers to this object's own calls (close), on
    // the thread that made this object; gone before the rest is torn down.
    std::unique_ptr<QObject> m_anchor;
    std::shared_ptr<DatabaseThread> m_thread;
    std::weak_ptr<DatabaseThread> m_lost; // given up on, until its call returns
    std::vector<std::shared_ptr<Pending>> m_pending;
    int m_deadlineMs = defaultDeadlineMs;
    QString m_alias;
    QString m_user;
    QString m_password;
    // Shared with the answers of opens, which may arrive on a context's thread, even after this
    // object has ended.
    std::shared_ptr<OpenState> m_openState;
    std::shared_ptr<SentStatements> m_statements = std::make_shared<SentStatements>();
};

// The same connection for the tools and the tests, which may wait for the database: a blocking
// open, a blocking call, and the connection itself between calls. Never for the window's thread.
class BlockingDatabase : public TDatabase
{
public:
    using TDatabase::call;
    using TDatabase::handle;
    using TDatabase::open;
};
