#include "ui/XlsxExport.h"

#include "data/DbError.h"
#include "data/TempFiles.h"
#include "data/dmUnit.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <memory>
#include <optional>

namespace ui {

TExportOutcome WriteXlsxFile(const QString& path, const TExportSource& source, const ExportProgress& progress)
{
    TExportOutcome outcome;
    outcome.path = path;
    QSqlQuery query(dm().SysConn());
    if (!StartExport(source, XlsxMaxDataRows, XlsxMaxColumns, outcome, query))
        return outcome;

    // Written beside the target under the hidden name of the program's temporary files and renamed
    // over it at the end; one left by an export that was killed is removed at the next start.
    const QFileInfo target(path);
    std::unique_ptr<TTempFile> temporary;
    try {
        temporary = std::make_unique<TTempFile>(target.absolutePath(), target.fileName());
    } catch (const DbError& e) {
        outcome.error = e.message();
        return outcome;
    }
    const QString temporaryPath = temporary->Path();

    std::optional<TQueryExportRows> rows;
    if (!source.sql.isEmpty())
        rows.emplace(query, source.columns);
    outcome = WriteXlsx(temporaryPath, source.columns, rows ? &*rows : nullptr, outcome.rows, progress);
    outcome.path = path;
    if (outcome.result != TExportResult::Written)
        return outcome;
    // A replaced file keeps its permissions; a new one gets the usual ones.
    QFile::setPermissions(temporaryPath, target.exists() ? QFile::permissions(path)
                                                         : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                               QFile::ReadOther);
    try {
        temporary->RenameTo(path);
    } catch (const DbError& e) {
        outcome.result = TExportResult::Failed;
        outcome.error = e.message();
        return outcome;
    }
    return outcome;
}
}
