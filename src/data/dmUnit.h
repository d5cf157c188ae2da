#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class DbError;
class TSelect;

// The data module: the one connection to the database (the file beside the program, or a
// PostgreSQL server when one is configured) and the gateway's shared query.
class Tdm {
public:
    Tdm();
    ~Tdm();

    // The database to use: the option --server URI, else the URI in Pemrox/server.conf beside the
    // database file, else the file itself. Returns an error text for a server.conf that cannot be
    // read or holds no URI, empty when the choice is made.
    QString ChooseDatabase(const QStringList& arguments);
    static QString ServerConfPath();
    // Use the PostgreSQL server of this libpq connection URI (empty: the database file again).
    void SetServer(const QString& uri);
    bool IsServer() const { return !serverUri.isEmpty(); }
    QString ServerUri() const { return serverUri; }
    // Which database is in use, for the status bar: the file's path or the server's URI.
    QString DatabaseLabel() const;
    // Seconds a connection attempt to the server may take before it fails (libpq connect_timeout).
    static constexpr int ConnectTimeout = 5;
    // How long a statement may wait for a lock another user holds (the file's busy timeout, the
    // server's lock and statement timeouts) before it fails with "数据库正忙，请稍后再试。":
    // the setting Database/WaitSeconds (~/.config/Pemrox/PemroxCRM.conf), 10 s unless set there.
    int WaitLimit() const { return waitMilliseconds; }
    void SetWaitLimit(int milliseconds);
    // The name the server shows for the program's connections (pg_stat_activity).
    static constexpr const char* ApplicationName = "PemroxCRM";
    // Opens a connection of its own under name to the server of uri (QPSQL); raises DbError with
    // the server's message when it cannot be opened.
    // user and password, when given, replace those of the URI (a user logging in as himself).
    static QSqlDatabase OpenServer(const QString& uri, const QString& name, const QString& user = {},
                                   const QString& password = {});
    // True when the server's URI names no user: every person logs in to the server as himself,
    // with the login window's name and password (SignIn). A URI that names a user is the owner's
    // connection (the set-up machine, maintenance), checked against the stored password hashes.
    bool SignsInAsUser() const;
    // Opens the server connection as this login role with this password; raises DbError
    // (LoginRefused when the server refuses them) and then keeps no credentials.
    void SignIn(const QString& role, const QString& password);
    // The role the connection logs in as (SignIn's), empty when none.
    QString SignedInRole() const { return signInRole; }

    // Which database a module uses and as whom: what another thread's module needs to open a
    // connection of its own to the same database (see BackgroundCount).
    struct Place {
        QString path, uri, role, password;
        int waitMilliseconds = 0;
        bool operator==(const Place&) const = default;
    };
    Place Where() const { return {databasePath, serverUri, signInRole, signInPassword, waitMilliseconds}; }
    // Uses the database of place; a connection to another database is closed first.
    void Use(const Place& place);

    // Pemrox/PemroxCRM.mdb beside the executable in a build folder, in the user's data folder when
    // installed (data/DataFolder), unless a path was set (tests set one).
    static QString DefaultDatabasePath();
    void SetDatabasePath(const QString& path);
    QString DatabasePath() const { return databasePath; }

    // The connection, opened by the first query that needs it and kept open. The file is opened
    // read-write without create, so a missing file raises DbError here instead of becoming a new
    // empty database. A server connection that was lost (the driver reports it closed after the
    // failed statement) is opened again by the next call, so the next action works once the
    // server is back.
    QSqlDatabase SysConn();
    void Close();

    // The gateway's shared query. Only the gateway functions use it.
    QSqlQuery& Query();

    // A new query on the connection, prepared with sql and its bound values, executed.
    // Raises DbError with the database's message when preparing or running fails. A statement
    // that only reads, outside a transaction, is run once more on a new connection when the server
    // connection turns out to have dropped (a server restart); a write never is (see ReadAgain).
    QSqlQuery Run(const QString& sql, const QVariantList& params = {});
    // True when error came from a server connection that has dropped (a server restart, the
    // network); the next statement then connects again, also where libpq has not yet noticed.
    bool ConnectionLost(const DbError& error);
    // After a statement failed with failure: when no transaction is open and the server connection
    // has dropped, calls run (which runs the statement again) on a new connection inside a
    // read-only transaction, where the server refuses any statement that would write, so that only
    // a read is ever repeated. Raises failure when the statement may not run again, or when it
    // turns out to write; the error of the second run when that fails otherwise.
    void ReadAgain(const std::function<void()>& run, const DbError& failure);
    // Runs a statement that writes and returns the number of rows it changed.
    int Change(const QString& sql, const QVariantList& params = {});
    // A query for a grid over select's rows, which the grid fetches as it scrolls, page by page,
    // each page a statement of its own on the connection, so that nothing is held between pages
    // on either engine (see PagedQuery); inside a transaction the pages see its uncommitted rows.
    // Raises DbError when the first page cannot be read.
    QSqlQuery Browse(const TSelect& select);
    // Runs a statement without values that is not prepared (savepoints, which the server cannot
    // prepare); raises DbError.
    void Command(const QString& sql);
    // Prepares sql on query, binds its values and executes it; raises DbError on failure.
    static void Exec(QSqlQuery& query, const QString& sql, const QVariantList& params);

    // True while a TTransaction is open on the connection.
    bool InTransaction() const { return openTransactions > 0; }

    // A whole-row insert of columns with their values; returns the new row's key.
    qlonglong InsertRow(const QString& table, const QStringList& columns, const QVariantList& values,
                        const QString& key = QStringLiteral("ID"));
    // The key of the row that query (an insert ending in SqlDialect::Returning) just added.
    static qlonglong NewKey(QSqlQuery& query);
    // A whole-row update of columns with their values, of the row whose key is id. Raises
    // DbError(Gone) when there is no such row.
    void UpdateRow(const QString& table, const QStringList& columns, QVariantList values, const QVariant& id,
                   const QString& key = QStringLiteral("ID"));

    // Saves that cannot overwrite another user's work. An editor reads its row with LoadRow and
    // writes it back with UpdateLoaded, which writes only the columns whose values differ from the
    // loaded ones, and only while the columns given (what the editor shows) and the record's place
    // (owner UserID, parent TopID, category CodeNum) still hold what was loaded; columns the editor
    // does not show may change meanwhile (a visit stamping its customer). A row deleted meanwhile
    // raises DbError(Gone) ("此记录已被其他用户删除！"), a row handed to another owner
    // DbError(Changed) with "此记录已移交给他人！", a row otherwise changed DbError(Changed)
    // ("此记录已被其他用户修改，请重新打开后再保存！"), and nothing is written.
    QSqlRecord LoadRow(const QString& table, const QVariant& id, const QString& key = QStringLiteral("ID"));
    void UpdateLoaded(const QString& table, const QStringList& columns, QVariantList values, const QSqlRecord& loaded,
                      const QString& key = QStringLiteral("ID"));
    // Deletes the row whose key is id; DbError(Gone) when another user deleted it first.
    void DeleteRow(const QString& table, const QVariant& id, const QString& key = QStringLiteral("ID"));
    // Inside a transaction: holds the rows of table whose column is value against other users'
    // deletes until the commit (SqlDialect::ForShare), so that a record saved for them (a contact
    // for its customer, an order for its customer) never points at rows deleted meanwhile. Raises
    // DbError(Gone) with missing as its sentence when there is none. A transaction that checks
    // for dependent rows and then deletes holds them toDelete: savers of dependents wait for it.
    void HoldRows(const QString& table, const QString& column, const QVariant& value, const QString& missing,
                  bool toDelete = false);

private:
    QString databasePath;
    QString serverUri;
    QString connectionName;
    QString signInRole;       // SignIn's role and password: a dropped connection opens again with them
    QString signInPassword;
    QSqlQuery* query = nullptr;
    int waitMilliseconds = 10000;
    bool dropped = false;   // the server connection is known to be gone
    // The time limits of waits on a connection just opened.
    void LimitWaits(QSqlDatabase& db) const;
    friend class TTransaction;
    int openTransactions = 0;
};

// The calling thread's data module (the program's is the main thread's).
Tdm& dm();

// A transaction on the connection: committed by commit(), rolled back when it ends uncommitted,
// so statements that belong together are stored whole or not at all. On the file it takes the
// write lock at its start (waiting up to the wait limit for another writer), so that its reads
// and writes see one state of the database. One at a time: a second one while one is open raises
// DbError on both engines. Its end only rolls back, on the connection it ran on (never connecting
// again, never raising); a server connection lost inside it is not replaced until it has ended.
class TTransaction {
public:
    TTransaction();
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;
    // Commits; a commit the database refuses is rolled back at once and raised as DbError, so that
    // nothing later runs inside a transaction that will never be stored. Returns true.
    bool commit();

private:
    bool open = false;
};
