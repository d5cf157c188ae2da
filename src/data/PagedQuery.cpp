#include "data/PagedQuery.h"

#include "data/DbError.h"
#include "data/ServerWait.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>

#include <optional>

namespace {
class TPageResult final : public QSqlResult {
    using TPaging = TSelect::TPaging;

public:
    TPageResult(const QSqlDatabase& db, const TSelect& select, int pageRows, bool forwardOnly)
        : QSqlResult(db.driver()), select(select), pageRows(pageRows), paging(select.Paging())
    {
        const TStatement whole = select.Whole();
        QSqlResult::setQuery(whole.sql);
        for (int i = 0; i < whole.params.size(); ++i)
            QSqlResult::bindValue(i, whole.params[i], QSql::In);
        setForwardOnly(forwardOnly);
    }

    bool Start()
    {
        if (!ReadPage(paging == TPaging::Whole ? -1 : pageRows))
            return false;
        if (paging == TPaging::Key && columns.count() != select.ColumnCount())
            paging = TPaging::Position;   // the rows do not have the columns of the select list
        setSelect(true);
        setActive(true);
        return true;
    }

    bool ReadRest() { return atEnd || ReadPage(-1); }
    // The error of the page that failed, as the database module raised it.
    const std::optional<DbError>& Failure() const { return failure; }

protected:
    QVariant data(int field) override { return rows.at(at() - base).value(field); }
    bool isNull(int field) override { return rows.at(at() - base).value(field).isNull(); }
    bool reset(const QString&) override { return false; }
    bool fetch(int row) override
    {
        if (row < base)
            return false;
        while (row >= read && !atEnd)
            if (!ReadPage(pageRows))
                break;
        if (row >= read)
            return false;
        setAt(row);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override { return ReadRest() && read > 0 && fetch(int(read - 1)); }
    int size() override { return -1; }   // known only at the end: the grid fetches as it scrolls
    int numRowsAffected() override { return -1; }
    QSqlRecord record() const override { return columns; }

private:
    // The statement of the next page of limit rows (every row that is left for a negative limit);
    // none when no row can follow the last one read.
    std::optional<TStatement> PageStatement(qlonglong limit) const
    {
        if (paging == TPaging::Whole)
            return select.Whole();
        if (paging == TPaging::Position || read == 0)
            return select.Page(read, limit);
        return select.PageAfter(last, limit);
    }

    // Reads the next page: one statement run to its end on the program's connection. A connection
    // that the server dropped is opened again once (outside a transaction; reading is harmless to
    // repeat); a page by key that the engine refuses is read by position instead.
    bool ReadPage(qlonglong limit)
    {
        bool reconnected = false;
        for (;;) {
            const std::optional<TStatement> page = PageStatement(limit);
            if (!page) {
                atEnd = true;
                return true;
            }
            bool lost = false;
            if (RunPage(*page, limit, lost)) {
                failure.reset();   // read after all, on a new connection or by position
                return true;
            }
            // A server that did not answer is not asked again at once: the user is told first.
            if (lost && !reconnected && !dm().InTransaction() && !TServerWait::IsNoAnswer(*failure)) {
                reconnected = true;
                continue;
            }
            if (paging == TPaging::Key && read > 0 && !lost) {
                paging = TPaging::Position;
                continue;
            }
            setLastError(QSqlError(QString(), failure->message(), QSqlError::StatementError));
            atEnd = true;
            return false;
        }
    }

    bool RunPage(const TStatement& statement, qlonglong limit, bool& lost)
    {
        try {
            QSqlDatabase db = dm().SysConn();
            // On the server a failed statement aborts the transaction it is in: a page read inside
            // one (a grid of an editor that is saving) gets a savepoint of its own.
            const bool savepoint = dm().IsServer() && dm().InTransaction();
            if (savepoint)
                dm().Command(QStringLiteral("savepoint crm_page"));
            QList<QVariantList> page;
            QSqlRecord record;
            QSqlQuery q(db);   // freed after the savepoint is undone, not in an aborted transaction
            q.setForwardOnly(true);
            // The driver reads a forward-only result row by row: the watch of the statement
            // covers the reading of its rows too.
            TServerWait wait(q.driver(), dm().WaitLimit());
            try {
                QVariantList bound = statement.params;
                Tdm::Exec(q, SqlDialect::WithNullsInPlace(statement.sql, bound), bound);
                record = q.record();
                const int n = record.count();
                while (q.next()) {
                    QVariantList row;
                    row.reserve(n);
                    for (int i = 0; i < n; ++i)
                        row << q.value(i);
                    page << row;
                }
                if (q.lastError().isValid())
                    throw wait.Failure(q.lastError());
                q.finish();
            } catch (const DbError& e) {
                if (dm().ConnectionLost(e)) {
                    lost = true;   // the next page, or the next statement, connects again
                } else if (savepoint) {
                    dm().Command(QStringLiteral("rollback to savepoint crm_page"));
                }
                throw;
            }
            if (savepoint)
                dm().Command(QStringLiteral("release savepoint crm_page"));
            if (columns.isEmpty()) {
                columns = record;
                for (int i = 0; i < columns.count(); ++i)
                    columns.setValue(i, QVariant());
            }
            if (isForwardOnly()) {   // only the page being read is kept
                rows.clear();
                base = read;
            }
            if (!page.isEmpty())
                last = page.last();
            read += page.size();
            rows << page;
            atEnd = limit < 0 || page.size() < limit;
            return true;
        } catch (const DbError& e) {
            failure = e;
            return false;
        }
    }

    TSelect select;
    int pageRows;
    TPaging paging;
    QSqlRecord columns;
    QList<QVariantList> rows;   // rows base, base+1, ... of the result
    qlonglong base = 0;
    qlonglong read = 0;         // rows read so far
    QVariantList last;          // the last row read
    bool atEnd = false;
    std::optional<DbError> failure;
};
}

namespace PagedQuery {
QSqlQuery Open(const TSelect& select, int pageRows, bool forwardOnly)
{
    auto* result = new TPageResult(dm().SysConn(), select, pageRows, forwardOnly);
    QSqlQuery query(result);   // owns result
    if (!result->Start())
        throw *result->Failure();
    return query;
}

bool ReadRest(const QSqlQuery& query)
{
    auto* paged = dynamic_cast<TPageResult*>(const_cast<QSqlResult*>(query.result()));
    return !paged || paged->ReadRest();
}

QString PageError(const QSqlQuery& query)
{
    const auto* paged = dynamic_cast<const TPageResult*>(query.result());
    return paged && paged->Failure() ? paged->Failure()->message() : QString();
}

QString PagingOf(const TSelect& select)
{
    switch (select.Paging()) {
    case TSelect::TPaging::Key:
        return QStringLiteral("key");
    case TSelect::TPaging::Position:
        return QStringLiteral("position");
    case TSelect::TPaging::Whole:
        break;
    }
    return QStringLiteral("whole");
}
}
