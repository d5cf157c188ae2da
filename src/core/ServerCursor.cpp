/*
 * Serves large read-only queries on a PostgreSQL connection through server-side cursors: Open
 * wraps a TCursorResult in a QSqlQuery, and the grid then pulls rows a page at a time as it
 * scrolls. Every cursor of a connection shares one read transaction, tracked in a per-thread
 * TReaderState keyed by connection name. The first Declare begins the transaction and the Release
 * of the last open cursor commits it. Each cursor statement runs inside a savepoint, so one grid's
 * failure does not abort the others. A generation number, raised by StateOf on a changed handle or
 * by Forget, makes cursors of a closed connection stop touching its successor.
 */
#include "core/ServerCursor.h"

#include "core/DbError.h"

#include <libpq-fe.h>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTime>

#include <vector>

namespace {

// Per reader connection (by name; one per thread's data module): the cursors open in its read
// transaction. A connection closed and opened again starts a new generation: cursors of the old
// one are gone with it and must not touch the new one.
struct TReaderState {
    quint64 generation = 0;
    // The count of declared, unreleased cursors: zero means no read transaction is open.
    int open = 0;
    PGconn* conn = nullptr;
};
// Each thread keeps its own map, so cursor counts of different threads' data modules never mix.
thread_local QHash<QString, TReaderState> readers;
// Gives each cursor of a thread a distinct name: crm_rows_1, crm_rows_2 and so on.
thread_local quint64 cursorSerial = 0;

TReaderState& StateOf(const QSqlDatabase& db)
{
    // Indexing inserts a zeroed state for a name not seen before.
    TReaderState& state = readers[db.connectionName()];
    const QVariant handle = db.driver()->handle();
    // The driver's handle carries the libpq connection pointer; a closed or handle-less connection
    // yields nullptr, which also counts as a change.
    PGconn* conn = handle.isValid() ? *static_cast<PGconn* const*>(handle.data()) : nullptr;
    if (state.conn != conn) {   // another connection under the same name: a new generation
        ++state.generation;
        state.open = 0;
        state.conn = conn;
    }
    return state;
}

// A bound value as the server's protocol takes it: text, with the type the driver would give its
// literal (texts and dates untyped, so the server casts them to the column's type).
struct TParam {
    QByteArray text;
    Oid type = 0;
};

TParam ParamOf(const QVariant& value)
{
    TParam p;
    // Every integer type is sent as int8, so 42 travels as the text "42" typed int8.
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::UShort:
        p.text = value.toString().toUtf8();
        p.type = 20;   // int8
        break;
    case QMetaType::Double: case QMetaType::Float:
        // Seventeen significant digits let the server's numeric hold the double unchanged, e.g.
        // 0.1 becomes "0.10000000000000001".
        p.text = QByteArray::number(value.toDouble(), 'g', 17);
        p.type = 1700;   // numeric
        break;
    case QMetaType::Bool:
        p.text = value.toBool() ? "true" : "false";
        p.type = 16;   // bool
        break;
    case QMetaType::QDate:
        // Type 0 leaves the type open, and the server takes the column's.
        p.text = value.toDate().toString(Qt::ISODate).toUtf8();
        break;
    case QMetaType::QTime:
        p.text = value.toTime().toString(QStringLiteral("HH:mm:ss")).toUtf8();
        break;
    case QMetaType::QDateTime:
        p.text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        break;
    default:
        p.text = value.toString().toUtf8();
    }
    return p;
}

// A failed statement aborts the whole read transaction, and with it every other grid's cursor. So
// each statement of a cursor runs inside a savepoint that is rolled back when it fails: only the
// grid whose statement failed ends.
bool Command(PGconn* conn, const char* sql)
{
    // Only PGRES_COMMAND_OK counts as done; the result is cleared either way.
    PGresult* result = PQexec(conn, sql);
    const bool done = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    return done;
}
constexpr const char* Savepoint = "savepoint crm_cursor";
constexpr const char* KeepSavepoint = "release savepoint crm_cursor";
constexpr const char* UndoSavepoint = "rollback to savepoint crm_cursor";

class TCursorResult final : public QSqlResult {
public:
    explicit TCursorResult(const QSqlDatabase& db)
        : QSqlResult(db.driver()), connection(db.connectionName()),
          cursor(QStringLiteral("crm_rows_%1").arg(++cursorSerial))
    {
        // Random access lets the grid revisit rows: all fetched rows stay cached in rows, while
        // the server cursor itself only moves forward.
        setForwardOnly(false);
    }
    ~TCursorResult() override { Release(); }

    // Declares the cursor in the reader's read transaction and fetches its first page.
    bool Declare(const QString& sql, const QVariantList& params)
    {
        QSqlResult::setQuery(sql);
        for (int i = 0; i < params.size(); ++i)
            QSqlResult::bindValue(i, params[i], QSql::In);
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        TReaderState& state = StateOf(db);
        // The first cursor starts the read transaction; later cursors join it.
        if (state.open == 0 && !db.transaction()) {
            setLastError(db.lastError());
            return false;
        }
        std::vector<TParam> values;
        values.reserve(params.size());
        // Null values are not sent: NumberMarks writes NULL in their place, so the $n numbers
        // match the remaining values in order.
        for (const QVariant& v : params)
            if (!v.isNull())
                values.push_back(ParamOf(v));
        std::vector<const char*> texts;
        std::vector<Oid> types;
        for (const TParam& p : values) {
            texts.push_back(p.text.constData());
            types.push_back(p.type);
        }
        const QByteArray declare = "declare " + cursor.toUtf8() + " no scroll cursor for " + ServerCursor::NumberMarks(sql, params).toUtf8();
        Command(state.conn, Savepoint);
        PGresult* result = PQexecParams(state.conn, declare.constData(), int(values.size()), types.data(),
                                        texts.data(), nullptr, nullptr, 0);
        const bool declared = PQresultStatus(result) == PGRES_COMMAND_OK;
        const QString message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
        if (!declared) {
            // A cursor that would have been alone ends the whole transaction; otherwise only its
            // savepoint is undone.
            if (state.open == 0)
                db.rollback();
            else
                Command(state.conn, UndoSavepoint);   // the other grids read on
            setLastError(QSqlError(QString(), message, QSqlError::StatementError));
            return false;
        }
        Command(state.conn, KeepSavepoint);
        ++state.open;
        generation = state.generation;
        open = true;
        setSelect(true);
        setActive(true);
        // The first page is read at once, so a failing fetch makes Declare return false.
        FetchPage();
        return !lastError().isValid();
    }

protected:
    QVariant data(int field) override { return rows.at(at()).value(field); }
    bool isNull(int field) override { return rows.at(at()).value(field).isNull(); }
    bool reset(const QString&) override { return false; }
    bool fetch(int row) override
    {
        if (row < 0)
            return false;
        // Each FetchPage adds at most PageRows rows; the loop stops once row is cached or the
        // cursor is exhausted.
        while (row >= rows.size() && !atEnd)
            FetchPage();
        if (row >= rows.size())
            return false;
        setAt(row);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override
    {
        while (!atEnd)
            FetchPage();
        return !rows.isEmpty() && fetch(int(rows.size()) - 1);
    }
    int size() override { return -1; }   // known only at the end: the grid fetches as it scrolls
    int numRowsAffected() override { return -1; }
    QSqlRecord record() const override { return columns; }

private:
    bool Current() const
    {
        // A removed or reopened connection no longer has this cursor on the server.
        if (!open || !QSqlDatabase::contains(connection))
            return false;
        const QSqlDatabase db = QSqlDatabase::database(connection, false);
        return db.isOpen() && StateOf(db).generation == generation;
    }

    void FetchPage()
    {
        if (!Current()) {
            atEnd = true;
            return;
        }
        const QSqlDatabase db = QSqlDatabase::database(connection, false);
        PGconn* conn = StateOf(db).conn;
        Command(conn, Savepoint);
        QSqlQuery page(db);
        if (!page.exec(QStringLiteral("fetch forward %1 from %2").arg(ServerCursor::PageRows).arg(cursor))) {
            setLastError(page.lastError());
            Command(conn, UndoSavepoint);
            atEnd = true;
            Release();
            return;
        }
        Command(conn, KeepSavepoint);
        // The first page's record, with its values cleared, becomes the column layout that
        // record() reports.
        if (columns.isEmpty()) {
            columns = page.record();
            for (int i = 0; i < columns.count(); ++i)
                columns.setValue(i, QVariant());
        }
        const int n = columns.count();
        int fetched = 0;
        while (page.next()) {
            QVariantList row;
            row.reserve(n);
            for (int i = 0; i < n; ++i)
                row << page.value(i);
            rows << row;
            ++fetched;
        }
        // A short page means the rows are exhausted: the cursor is closed at once, so the read
        // transaction can end before this result is destroyed.
        if (fetched < ServerCursor::PageRows) {
            atEnd = true;
            Release();
        }
    }

    // Closes the cursor; the read transaction ends with the last one.
    void Release()
    {
        // A stale cursor died with its old connection: it is only marked closed, leaving the new
        // generation's count alone.
        if (!Current()) {
            open = false;
            return;
        }
        open = false;
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        TReaderState& state = StateOf(db);
        QSqlQuery(db).exec(QStringLiteral("close ") + cursor);
        // The last cursor to close commits the read transaction; the clamp keeps the count from
        // going negative.
        if (--state.open <= 0) {
            state.open = 0;
            db.commit();
        }
    }

    QString connection;
    QString cursor;
    quint64 generation = 0;
    bool open = false;
    bool atEnd = false;
    QSqlRecord columns;
    QList<QVariantList> rows;
};
}

namespace ServerCursor {
// Replaces each ? outside quoted text with $1, $2… or NULL. For "a=? and b='?' and c=?" with
// params (5, null), this gives "a=$1 and b='?' and c=NULL".
QString NumberMarks(const QString& sql, const QVariantList& params)
{
    QString out;
    out.reserve(sql.size() + 16);
    QChar quote;
    int value = 0, number = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            // Marks beyond the end of params count as non-null and still get numbers.
            const bool null = value < params.size() && params[value].isNull();
            ++value;
            out += null ? QStringLiteral("NULL") : QLatin1Char('$') + QString::number(++number);
            continue;
        }
        out += c;
    }
    return out;
}

QSqlQuery Open(const QSqlDatabase& db, const QString& sql, const QVariantList& params)
{
    auto* result = new TCursorResult(db);
    // If Declare fails, the thrown DbError destroys query, which deletes result, and its
    // destructor releases whatever Declare left open.
    QSqlQuery query(result);   // owns result
    if (!result->Declare(sql, params))
        throw DbError(query.lastError().text());
    return query;
}

// Raising the generation and clearing the handle makes every cursor of this name treat itself as
// stale, so none closes or commits on a connection opened later under the same name.
void Forget(const QString& connectionName)
{
    if (readers.contains(connectionName)) {
        TReaderState& state = readers[connectionName];
        ++state.generation;
        state.open = 0;
        state.conn = nullptr;
    }
}
}
