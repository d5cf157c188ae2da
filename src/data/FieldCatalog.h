#pragma once
// A table's fields described once: for each stored column its caption, what it holds, where the
// program shows it (the list, the editor, the overview, the detail list and its export) and the
// titles an imported file may give it. The screens take their columns and inputs from here, so a
// new field is one more entry (and its column in the schema).
#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

// What a field holds: which input edits it and how its value is stored.
enum class TFieldType {
    Text,     // one line of text
    Memo,     // text of several lines
    Number,   // a number, checked before a save; stored as a number, null when empty
    Date,     // a date, stored as yyyy-MM-dd, null when empty
    Datum,    // text chosen from a category of the dictionary, or typed
    Area,     // text chosen from the area tree, or typed: a province, or a place within `parent`
    Owner,    // the name of the user the row belongs to, stored with UserID, DeptID and DeptName
};

// Where a field is used.
enum class TFieldUse {
    List = 0x01,     // the table's list screen
    Editor = 0x02,   // its editor, which stores it
    View = 0x04,     // its read-only overview
    Detail = 0x08,   // its detail list
    Export = 0x10,   // the detail list's 导出
    Import = 0x20,   // the import from a spreadsheet
};
Q_DECLARE_FLAGS(TFieldUses, TFieldUse)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFieldUses)

// Where some uses show a field otherwise than its entry says.
struct TFieldVariant {
    TFieldUses uses;
    QString caption{};   // its title there; empty: the field's caption
    QString before{};    // the column it stands in front of there; empty: its place in the catalogue
};

// A column of a grid or of a file: the field and its title there.
struct TFieldColumn {
    QString column;
    QString title;
};

struct TField {
    QString column{};
    QString caption{};      // its title in grids and files; its input's label adds "："
    TFieldType type = TFieldType::Text;
    TFieldUses uses{};
    int width = 1;          // in the editor's rows of two inputs: 1 takes one of them, 2 the whole row
    QString datum{};        // Datum: the dictionary's category ("A010")
    QString parent{};       // Area: the column of the area this one lies within; empty: a province
    bool required = false;  // a save needs it filled: "客户编号不能为空！"
    bool stamped = false;   // written by the program on every save (the owner, today), never typed;
                            // an import takes it from a file only for a user who sees every record
    QStringList importTitles{};   // what else, besides its captions, a file may call it
    QList<TFieldVariant> variants{};

    bool In(TFieldUse use) const { return uses.testFlag(use); }
    // Its title in use.
    QString CaptionIn(TFieldUse use) const;
    // Every title a file may give it: its caption, the other captions it is shown under, then its
    // importTitles, each once.
    QStringList ImportTitles() const;
};

class TFieldCatalog {
public:
    TFieldCatalog(QString table, QList<TField> fields);

    const QString& Table() const { return table; }
    const QList<TField>& Fields() const { return fields; }
    // The field of column, or nothing.
    const TField* Find(const QString& column) const;
    // The fields of use in their order there: the catalogue's, where a field whose variant for
    // use names a `before` stands in front of that column.
    QList<const TField*> FieldsIn(TFieldUse use) const;
    // Their columns and titles there.
    QList<TFieldColumn> ColumnsIn(TFieldUse use) const;

    // Grows whenever the entries change (see TAddedField), so that what is made once from them can
    // tell that it must be made again.
    int Revision() const { return revision; }

private:
    friend class TAddedField;
    QString table;
    QList<TField> fields;
    int revision = 0;
};

// A test's hook: one more entry at the end of catalog, as a new field would be added, for the life
// of this object. (The catalogues are statics defined non-const, for this hook's sake.)
class TAddedField {
public:
    TAddedField(const TFieldCatalog& catalog, TField field);
    ~TAddedField();
    TAddedField(const TAddedField&) = delete;
    TAddedField& operator=(const TAddedField&) = delete;

private:
    TFieldCatalog& catalog;
    QString column;
};
