#pragma once
// Import of customers and contacts from a spreadsheet: which columns of the file fill which fields
// (ImportMapping.cpp), the check of every row against the stored rows and the rows above it: new,
// duplicate, error (ImportCheck.cpp), the writing of the chosen rows in one transaction
// (ImportWrite.cpp) and the taking back of the last import (ImportUndo.cpp).
#include "customers/CustomerKeys.h"
#include "files/SheetReader.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>
#include <QDate>
#include <functional>
#include <optional>
#include <vector>

// The date of a date or date-time as spreadsheets and other programs' exports write it
// (2023-05-08, 2023/5/8 9:15, 2023-05-08T09:15:00Z, 05/08/2023 09:15 AM, 08.05.2023,
// 2023年5月8日 下午3:20); nothing when it is none.
std::optional<QDate> ImportDate(const QString& text);

// A field an import can fill.
struct TImportField {
    QString column;          // the stored column; a field that starts with '@' only finds rows
    QStringList titles;      // the column titles it is known by; the first is offered in the dialog
    QString datumCode;       // the dictionary category its values should be entries of
    QStringList choices;     // or the fixed list its values should be one of
    bool date = false;       // a date, stored as yyyy-MM-dd
    bool everyone = false;   // offered only to users who see every record (owner and record date)

    TImportField(QString column, QStringList titles, QString datumCode = {}, QStringList choices = {}, bool date = false,
                 bool everyone = false)
        : column(std::move(column)), titles(std::move(titles)), datumCode(std::move(datumCode)),
          choices(std::move(choices)), date(date), everyone(everyone)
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

enum class TRowState { New, Duplicate, Error };
// What happens to the duplicates; the order of the dialog's choice box.
enum class TDuplicateMode { Skip, Update, ImportAnyway };

struct TRowCheck {
    TRowState state = TRowState::New;
    QString note;               // what a duplicate matches, why a row is wrong, values not in a list
    qlonglong existingId = 0;   // a duplicate of this stored row
    int earlierRow = -1;        // or of this row of the file
    bool codeDuplicate = false; // the customer code is taken: never stored twice
    bool othersCustomer = false;// matches a customer outside the user's data scope: always skipped
    qlonglong customerId = 0;   // contacts: the customer the row belongs to
    QString customerName;       // and its full name
    QString code;               // customers: the code stored for a new row (typed or generated)
    bool codeGenerated = false;
    int owner = -1;             // the mapped owner (an index of TImportPlan::Owners()); -1: the importing user
    int codeNumber = 0;         // the running number of a generated code
    QString changes;            // a duplicate of a stored row: what 更新 would change, "" when nothing
};

// A user a row can be given to: a serving user, found by display or login name.
struct TImportOwner {
    qlonglong id = 0;
    QString name;
    qlonglong deptId = 0;
    QString deptName;
};

namespace importcheck {
struct TStoredCustomers;
class TCodeMaker;
class TFirstRows;
}

// A file read for an import: the target of each of its columns and the check of each row.
class TImportPlan {
public:
    TImportPlan(const TImportKind& kind, ui::TSheet sheet);

    const TImportKind& kind;
    const ui::TSheet sheet;
    // Per column of the file, the index of its field in kind.fields; -1 for 不导入.
    QList<int> mapping;
    // The user sees every record: owner and record date may come from the file.
    const bool everyone;

    // Whether the field may be a target for this user.
    bool Offered(int field) const;
    // Targets by the titles of the file; titles that match nothing are 不导入. A mapping stored
    // for the same set of titles by an earlier import takes precedence.
    void MapByTitles();
    // The text that stores the current mapping, keyed by the file's titles (see RememberMapping).
    QString MappingText() const;
    // The key a mapping is remembered under: the set of the file's titles as compared.
    QString TitlesKey() const;
    // What the preview says of columns left out that look like an owner or a date while no
    // column fills the owner or the record date: whose and of which day the new rows will be.
    QStringList UnmappedNotes() const;
    // Checks every row against the stored rows (read in one query) and the rows above it. The
    // progress function hears of every CheckProgressStep rows; when it cancels, the check and the
    // states stay as they were before, and false is returned.
    using Progress = std::function<bool(int done, int total)>;
    bool Check(const Progress& progress = {});

    // The check of a row, as made by the last Check().
    TRowCheck RowCheck(int row) const;
    TRowState State(int row) const { return checks[size_t(row)].state; }
    bool HasNote(int row) const;
    int Count(TRowState state) const;
    // "新增", "重复：…" or "错误：…", with its note.
    QString StateText(int row) const;
    // The row's trimmed text for a field (by its column), empty when no column of the file fills it.
    QString Value(int row, const QString& column) const;
    // The text stored for a field: dates as yyyy-MM-dd (null when empty or unreadable).
    QString StoredValue(int row, const QString& column) const;

    // Rows left out of the import by their tick; rows that read like totals start left out.
    bool Included(int row) const { return included.value(row); }
    void SetIncluded(int row, bool on) { included[row] = on; }
    bool LooksLikeTotal(int row) const { return totals.value(row); }
    int LeftOut() const { return int(included.count(false)); }
    // The preview's mode: under 更新 a duplicate's state says what would change.
    void SetPreviewMode(TDuplicateMode mode) { previewMode = mode; }
    const QList<TImportOwner>& Owners() const { return owners; }
    // A generated customer code by its running number ("20260315-0001"), and the note that says so.
    QString GeneratedCodeText(int number) const;
    static QString GeneratedCodeNote(const QString& code);

private:
    bool CheckCustomers(const Progress& progress);
    TRowCheck CheckCustomer(int row, const importcheck::TStoredCustomers& stored, importcheck::TCodeMaker& codes,
                            importcheck::TFirstRows& codesAbove, importcheck::TFirstRows& namesAbove);
    bool CheckContacts(const Progress& progress);
    QString ListNotes(int row) const;
    QString OwnerAndDate(int row, TRowCheck& check);
    void FindChanges();

    // A row's check is kept in a few bytes, for files of a million rows: its texts lie in hashes of
    // the rows that have one, a generated code as its number, a customer's name once per customer.
    struct TStoredCheck {
        TRowState state = TRowState::New;
        bool codeDuplicate = false;
        bool othersCustomer = false;
        bool codeGenerated = false;
        bool generatedNoteOnly = false;   // the note is just "客户编号自动生成为…"
        int owner = -1;
        int earlierRow = -1;
        int codeNumber = 0;               // the running number of a generated code
        qlonglong existingId = 0;
        qlonglong customerId = 0;
    };
    void Store(int row, const TRowCheck& check);

    std::vector<TStoredCheck> checks;
    QHash<int, QString> notes;              // rows with a note
    QHash<int, QString> changes;            // duplicates whose update would change something
    QHash<qlonglong, QString> customerNames;// contacts: the customers' names by key
    QString codePrefix;                     // of the generated codes: the import's date
    QList<bool> included;
    QList<bool> totals;
    TDuplicateMode previewMode = TDuplicateMode::Skip;
    QList<TImportOwner> owners;          // the serving users, read by each check
    QHash<QString, int> ownerByName;     // compared display and login names -> owners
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
// today unless the file's owner and date are mapped: ticked new rows are inserted (a customer
// without a code gets the generated one) (a new customer's main contact becomes its first contact, as the
// customer editor makes it), duplicates follow mode (更新 overwrites only the fields the row
// fills), rows in error are left out. A cancel writes nothing; a failure writes nothing and
// raises DbError.
// The import is recorded with what it added and the values it replaced (see UndoLastImport), and
// the mapping is remembered for the next file with the same titles.
TImportSummary RunImport(const TImportPlan& plan, TDuplicateMode mode, const ImportProgress& progress = {},
                         const QString& fileName = {});

// An import as its record names it.
struct TImportRecord {
    qlonglong id = 0;     // 0: none
    QString fileName;
    QString time;         // yyyy-MM-dd HH:mm:ss
    int added = 0;
    int updated = 0;
    // "“客户.csv”（2026-03-15 10:20:30导入，新增5条，更新1条）"
    QString Text() const;
};
// The current user's last import of the target that was not taken back.
TImportRecord LastImport(TImportTarget target);

// Called as recorded rows are taken back with the rows done and the total; returning false cancels.
using UndoProgress = std::function<bool(qlonglong done, qlonglong total)>;

// What taking an import back did.
struct TUndoSummary {
    bool found = false;       // there was an import of the user's to take back
    bool cancelled = false;   // nothing was changed
    TImportRecord import;
    int deleted = 0;
    int restored = 0;
    int kept = 0;             // rows changed or used since the import
    QStringList keptNames;    // the first few of them, by name
    QString Text() const;
};
// Takes back an import in one transaction, its recorded rows read a batch at a time (UndoBatch):
// the rows it added (a customer with the first contact it made) are deleted and the rows it
// updated get their old values back, except rows changed since (a merge into it counts) or used
// (a visit, an order, a payment or another contact, whoever recorded it), which are kept and
// counted. The record of its rows goes with it; the import stays listed as taken back. A cancel
// changes nothing. Raises DbError.
TUndoSummary UndoImport(const TImportRecord& import, const UndoProgress& progress = {});
// The current user's last import of the target taken back (found false when there is none).
TUndoSummary UndoLastImport(TImportTarget target, const UndoProgress& progress = {});

// Recorded rows taken back between two calls of the undo's progress function.
constexpr int UndoBatch = 2000;

// Rows written between two calls of the progress function.
constexpr int ImportProgressStep = 500;
// Rows checked between two calls of the check's progress function.
constexpr int CheckProgressStep = 5000;
