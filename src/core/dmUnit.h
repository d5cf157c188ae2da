#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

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
    // Opens a connection of its own under name to the server of uri (QPSQL); raises DbError with
    // the server's message when it cannot be opened.
    static QSqlDatabase OpenServer(const QString& uri, const QString& name);

    // Pemrox/PemroxCRM.mdb in the executable's folder unless a path was set (tests set one).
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
    // Raises DbError with the database's message when preparing or running fails.
    QSqlQuery Run(const QString& sql, const QVariantList& params = {});
    // A query for a grid, whose rows the grid fetches as it scrolls, page by page, each page a
    // statement of its own on the connection, so that nothing is held between pages on either
    // engine (see PagedQuery); inside a transaction the pages see its uncommitted rows. Raises
    // DbError when the first page cannot be read.
    QSqlQuery Browse(const QString& sql, const QVariantList& params = {});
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
    // A whole-row update of columns with their values, of the row whose key is id.
    void UpdateRow(const QString& table, const QStringList& columns, QVariantList values, const QVariant& id,
                   const QString& key = QStringLiteral("ID"));

private:
    QString databasePath;
    QString serverUri;
    QString connectionName;
    QSqlQuery* query = nullptr;
    friend class TTransaction;
    int openTransactions = 0;
};

// The calling thread's data module (the program's is the main thread's).
Tdm& dm();

// A transaction on the connection: committed by commit(), rolled back when it ends uncommitted,
// so statements that belong together are stored whole or not at all.
class TTransaction {
public:
    TTransaction();
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;
    bool commit();

private:
    bool open = false;
};
