#pragma once
#include "data/FieldCatalog.h"
#include "ui/EditorDialog.h"

#include <QStringList>
#include <QVariant>

class QGridLayout;
class QPushButton;
class QWidget;

// The inputs of a table's fields, one per field a use shows (the editor, the overview), each made
// after its field's type and named after its column: the mapping of field to input that a screen
// loads its row into and stores its row from.
class TFieldInputs {
public:
    // Makes the inputs of the fields of catalog that use shows, as children of parent.
    void Make(QWidget* parent, const TFieldCatalog& catalog, TFieldUse use);

    // The input of column; nullptr when it has none.
    QWidget* Input(const QString& column) const;
    // The fields with an input, in the catalogue's order.
    QList<const TField*> Fields() const;
    // The text the input of column shows.
    QString TextOf(const QString& column) const;
    // Shows a stored value in the input of column: a number in its shortest form, a date as
    // yyyy-MM-dd, a text as it is.
    void Show(const QString& column, const QVariant& stored) const;
    // What the input of column stores: its text as typed; a number, or a date as yyyy-MM-dd (each
    // null while the input is empty). Numbers and dates are checked first (ui::CheckInputs).
    QVariant Stored(const QString& column) const;
    // The message naming the first required input left empty (in the catalogue's order, "客户编号不能
    // 为空！"); empty when every one is filled.
    QString MissingRequired() const;

    // Fills the choice boxes: the dictionary's categories (nothing chosen), the provinces and,
    // within each area, the places of the one chosen (none yet).
    void FillChoices() const;
    // Refills the choice of places within the area of column, and within those, after the user
    // chose or typed another area there.
    void RefillWithin(const QString& column) const;
    // Whenever the user chooses or types an area, the places within it follow (RefillWithin).
    void FollowAreas(QObject* context) const;
    // Every input shows its text and takes no typing.
    void SetReadOnly() const;

protected:
    // The input of column and its label at (row, pair) of grid, as wide as its field says; false
    // when column has no input.
    bool Place(QGridLayout* grid, int row, int pair, const QString& column);
    // The inputs no row of the screen's own placed, from row on, in the catalogue's order: two to a
    // row, a field of the whole width alone.
    void PlaceRest(QGridLayout* grid, int& row);
    // Tab goes through the inputs in the order they were placed: the reading order of the layout,
    // not the catalogue's.
    void ChainTabOrder() const;
    QString LabelOf(const TField& field) const;

    struct TInput {
        TField field;
        QWidget* widget = nullptr;
        bool placed = false;
    };
    QList<TInput> inputs;
    QList<QWidget*> placedOrder;
    TFieldUse use = TFieldUse::Editor;
    const TInput* Find(const QString& column) const;
    TInput* Find(const QString& column);
};

// The customer's inputs as the editor lays them out; the overview shows the same arrangement.
class TCustomerInputs : public TFieldInputs {
public:
    // Builds the inputs of the customer fields that use shows into parent's grid.
    void Build(QWidget* parent, QGridLayout* grid, TFieldUse use);

private:
    // The inputs of the columns side by side on a row of grid (a field of the whole width alone).
    void PlaceRow(QGridLayout* grid, int& row, const QString& left, const QString& right = {});
    // The area inputs on one row under a thin bar.
    void PlaceAreas(QWidget* parent, QGridLayout* grid, int& row, const QStringList& columns);
};

// Text of a line edit, choice box or multi-line input.
QString InputText(const QWidget* input);
void SetInputText(QWidget* input, const QString& text);

// The customer editor (caption "客户信息"): adds a customer, with the main contact's first contact
// row, or changes the customer the list had selected.
class TCustomerInfoForm : public TEditorDialog {
    Q_OBJECT
public:
    explicit TCustomerInfoForm(QWidget* parent = nullptr);

    void btnSaveClick();
    void btnCloseClick();

    // What storing a new customer came to.
    enum class StoreOutcome { Saved, CodeExists };
    // Stores a new customer, values in the order of StoredColumns(), and with withContact its main
    // contact's first contact row, as one unit: what 保存 does after reading the inputs. It needs
    // no window, so any thread with a connection of its own can run it. Any other failure is
    // raised as DbError, with nothing stored.
    // newId, when given, gets the new row's key.
    static StoreOutcome StoreNewCustomer(const QVariantList& values, bool withContact, qlonglong* newId = nullptr);
    // The columns a save writes: the editor's fields in the catalogue's order, and the stamped
    // ones (the owner with UserID, DeptID and DeptName; today's date).
    static QStringList StoredColumns();

protected:
    void FormShow() override;

private:
    void ShowRecord();
    void SaveRecord() override;
    void EditRecord() override;
    static void AddFirstContact(qlonglong customerId);
    // The values of the stored columns, in the order of StoredColumns().
    QVariantList StoredValues() const;
    // Writes the inputs back to the loaded row (Loaded): only the columns an edit changes (the
    // date the customer was added stays), with the name's copies following a rename, in one
    // transaction. Raises DbError.
    void WriteBack();
    // The row this add dialog stored already: a second 保存 after a correction changes that row.
    qlonglong addedId = 0;

    TCustomerInputs in;
    QPushButton* btnSave;
    QPushButton* btnClose;
};
