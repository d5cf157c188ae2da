#pragma once
// Import of customers and contacts from a spreadsheet: which columns of the file fill which fields,
// the check of every row against the stored rows and the rows above it (new, duplicate, error),
// and the writing of the chosen rows in one transaction.
#include "ui/SheetReader.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// A field an import can fill.
struct TImportField {
    QString column;          // the stored column; a field that starts with '@' only finds rows
    QStringList titles;      // the column titles it is known by; the first is offered in the dialog
    QString datumCode;       // the dictionary category its values should be entries of
    QStringList choices;     // or the fixed list its values should be one of
    bool date = false;       // a date, stored as yyyy-MM-dd

    TImportField(QString column, QStringList titles, QString datumCode = {}, QStringList choices = {}, bool date = false)
        : column(std::move(column)), titles(std::move(titles)), datumCode(std::move(datumCode)),
          choices(std::move(choices)), date(date)
    {
    }
};

enum class TImportTarget { Customers, Contacts };

struct TImportKind {
    TImportTarget target;
    QString caption;   // of the preview dialog
    QString table;
    QList<TImportField> fields;

    int FieldIndex(const QString& column) const;
};
const TImportKind& CustomerImport();
const TImportKind& ContactImport();

// A title or a name as compared: trimmed, full-width forms as half-width, case folded.
QString ImportKey(const QString& text);

enum class TRowState { New, Duplicate, Error };
// What happens to the duplicates; the order of the dialog's choice box.
enum class TDuplicateMode { Skip, Update, ImportAnyway };

struct TRowCheck {
    TRowState state = TRowState::New;
    QString note;               // what a duplicate matches, why a row is wrong, values not in a list
    qlonglong existingId = 0;   // a duplicate of this stored row
    int earlierRow = -1;        // or of this row of the file
    bool codeDuplicate = false; // the customer code is taken: never stored twice
    qlonglong customerId = 0;   // contacts: the customer the row belongs to
    QString customerName;       // and its full name
};

// A file read for an import: the target of each of its columns and the check of each row.
class TImportPlan {
public:
    TImportPlan(const TImportKind& kind, ui::TSheet sheet);

    const TImportKind& kind;
    const ui::TSheet sheet;
    // Per column of the file, the index of its field in kind.fields; -1 for 不导入.
    QList<int> mapping;

    // Targets by the titles of the file; titles that match nothing are 不导入.
    void MapByTitles();
    // Checks every row against the stored rows (read in one query) and the rows above it.
    void Check();

    const QList<TRowCheck>& Checks() const { return checks; }
    int Count(TRowState state) const;
    // "新增", "重复：…" or "错误：…", with its note.
    QString StateText(int row) const;
    // The row's trimmed text for a field (by its column), empty when no column of the file fills it.
    QString Value(int row, const QString& column) const;

private:
    void CheckCustomers();
    void CheckContacts();
    QString ListNotes(int row) const;

    QList<TRowCheck> checks;
    QHash<QString, int> columnOfField;   // field column -> column of the file
    QHash<QString, QSet<QString>> lists; // dictionary category -> its entries
};

struct TImportSummary {
    int added = 0;
    int updated = 0;
    int skipped = 0;
    int errors = 0;
    bool cancelled = false;   // nothing was written
    QString Text() const;     // "导入N条，更新N条，跳过N条，错误N条"
};

// Called as rows are written with the rows done and the total; returning false cancels.
using ImportProgress = std::function<bool(int done, int total)>;

// Writes the rows of a checked plan in one transaction, owned by the current user and dated
// today: new rows are inserted (a new customer's main contact becomes its first contact, as the
// customer editor makes it), duplicates follow mode (更新 overwrites only the fields the row
// fills), rows in error are left out. A cancel writes nothing; a failure writes nothing and
// raises DbError.
TImportSummary RunImport(const TImportPlan& plan, TDuplicateMode mode, const ImportProgress& progress = {});

// Rows written between two calls of the progress function.
constexpr int ImportProgressStep = 500;
