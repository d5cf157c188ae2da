/*
 * Builds the input widgets for the fields a field catalog shows in one use, lays them out in a
 * grid, moves values between widgets and stored values, and saves a customer row.
 * TFieldInputs::Make creates one input per field; Place, PlaceRest and ChainTabOrder put the
 * inputs in the grid and set their tab order; Show and Stored convert values in each direction.
 * TCustomerInputs places the customer fields in fixed pairs, then the area choices, then whatever
 * is left. TCustomerInfoForm builds the inputs when it is constructed and fills and loads them
 * when shown. On save it either inserts a new customer, with a first contact when a contact person
 * is typed, or writes the changed columns back in one transaction.
 */
#include "customers/CustomerInfoUnit.h"

#include "data/Clock.h"
#include "data/CustomerFields.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "data/SunUnit.h"
#include "data/CustomerCopies.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "ui/FormParts.h"
#include "ui/Dialogs.h"
#include "ui/Fillers.h"
#include "ui/DateInput.h"
#include "ui/InputRules.h"
#include "files/Texts.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>

#include <algorithm>

// Only these three widget kinds have a text here; any other widget, or a null one from an unknown
// column, gives an empty string.
QString InputText(const QWidget* input)
{
    if (auto* e = qobject_cast<const QLineEdit*>(input))
        return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(input))
        return c->currentText();
    if (auto* m = qobject_cast<const QPlainTextEdit*>(input))
        return m->toPlainText();
    return {};
}

// Widgets of any other kind are left unchanged, so setting a text on them does nothing.
void SetInputText(QWidget* input, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(input))
        e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(input))
        c->setCurrentText(text);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(input))
        m->setPlainText(text);
}

// Rebuilds the inputs from scratch, one for each field the catalog lists for the use and in that
// order. PlaceRest later keeps this order. The use is kept because captions and labels depend on
// it.
void TFieldInputs::Make(QWidget* parent, const TFieldCatalog& catalog, TFieldUse shownIn)
{
    use = shownIn;
    inputs.clear();
    for (const TField* field : catalog.FieldsIn(use)) {
        TInput input{*field};
        switch (field->type) {
        case TFieldType::Memo:
            input.widget = ui::Memo(parent, field->column);
            break;
        case TFieldType::Number:
            input.widget = ui::Number(parent, field->column, field->CaptionIn(use));
            break;
        case TFieldType::Date: {
            auto* date = new TDateInput(parent, field->column);
            date->SetRequired(field->required);
            input.widget = date;
            break;
        }
        case TFieldType::Datum:
        case TFieldType::Area:
            input.widget = ui::Choice(parent, field->column);
            break;
        case TFieldType::Text:
        case TFieldType::Owner:
            input.widget = ui::Text(parent, field->column);
            break;
        }
        // Only line edits are locked here, so a stamped field shown as some other widget stays
        // editable.
        if (field->stamped)   // the program writes it
            if (auto* edit = qobject_cast<QLineEdit*>(input.widget))
                edit->setReadOnly(true);
        inputs << input;
    }
}

const TFieldInputs::TInput* TFieldInputs::Find(const QString& column) const
{
    for (const TInput& input : inputs)
        if (input.field.column == column)
            return &input;
    return nullptr;
}

// Reuses the const lookup; casting the const away is allowed because this overload is only reached
// through a non-const object.
TFieldInputs::TInput* TFieldInputs::Find(const QString& column)
{
    return const_cast<TInput*>(std::as_const(*this).Find(column));
}

QWidget* TFieldInputs::Input(const QString& column) const
{
    const TInput* input = Find(column);
    return input ? input->widget : nullptr;
}

QList<const TField*> TFieldInputs::Fields() const
{
    QList<const TField*> fields;
    for (const TInput& input : inputs)
        fields << &input.field;
    return fields;
}

QString TFieldInputs::TextOf(const QString& column) const { return InputText(Input(column)); }

// A column without an input is ignored. Dates go through StoredDate and numbers through CellText;
// every other type shows the stored value as text.
void TFieldInputs::Show(const QString& column, const QVariant& stored) const
{
    const TInput* input = Find(column);
    if (!input)
        return;
    if (input->field.type == TFieldType::Date)
        static_cast<TDateInput*>(input->widget)->SetDate(ui::StoredDate(stored));
    else if (input->field.type == TFieldType::Number)
        SetInputText(input->widget, ui::CellText(stored));
    else
        SetInputText(input->widget, ui::StoredText(stored));
}

// This is the reverse of Show. A column without an input gives a null QVariant, and text inputs
// give their text untrimmed.
QVariant TFieldInputs::Stored(const QString& column) const
{
    const TInput* input = Find(column);
    if (!input)
        return {};
    if (input->field.type == TFieldType::Date)
        return static_cast<const TDateInput*>(input->widget)->StoredValue();
    if (input->field.type == TFieldType::Number)
        return ui::NumberValue(static_cast<const QLineEdit*>(input->widget));
    return InputText(input->widget);
}

// Only the first empty required field is reported, in catalog order, as its caption followed by
// "不能为空！".
QString TFieldInputs::MissingRequired() const
{
    for (const TInput& input : inputs)
        if (input.field.required && InputText(input.widget).isEmpty())
            return input.field.CaptionIn(use) + QStringLiteral("不能为空！");
    return {};
}

// Datum combos are cleared after filling so that no entry looks chosen. Only top-level area combos
// (those with no parent) are filled here; RefillWithin then fills the chain of areas below each
// one.
void TFieldInputs::FillChoices() const
{
    for (const TInput& input : inputs) {
        auto* box = qobject_cast<QComboBox*>(input.widget);
        if (!box)
            continue;
        if (input.field.type == TFieldType::Datum) {
            FillDatumCombo(box, input.field.datum);
            box->setCurrentIndex(-1);
            box->setEditText(QString());
        } else if (input.field.type == TFieldType::Area && input.field.parent.isEmpty()) {
            FillAreaCombo(box, 0);
            RefillWithin(input.field.column);
        }
    }
}

// This is recursive. With country → area → child area, changing the country refills the area combo
// from the country's text, then refills the child areas from the area combo's new text.
void TFieldInputs::RefillWithin(const QString& column) const
{
    const QString area = TextOf(column);
    for (const TInput& input : inputs)
        if (input.field.type == TFieldType::Area && input.field.parent == column) {
            FillChildAreaCombo(static_cast<QComboBox*>(input.widget), area);
            RefillWithin(input.field.column);
        }
}

// Only combos that some area input names as its parent get connections. The connections are
// dropped together with context.
void TFieldInputs::FollowAreas(QObject* context) const
{
    for (const TInput& input : inputs) {
        auto* box = qobject_cast<QComboBox*>(input.widget);
        const bool within = std::any_of(inputs.cbegin(), inputs.cend(), [&input](const TInput& other) {
            return other.field.type == TFieldType::Area && other.field.parent == input.field.column;
        });
        if (!box || !within)
            continue;
        // The user's choice or typing, not the texts that loading a row sets.
        const auto refill = ui::guarded([this, column = input.field.column] { RefillWithin(column); });
        QObject::connect(box, &QComboBox::textActivated, context, refill);
        QObject::connect(box->lineEdit(), &QLineEdit::textEdited, context, refill);
    }
}

// A combo is locked through its edit line, which stops typing into it.
void TFieldInputs::SetReadOnly() const
{
    for (const TInput& input : inputs) {
        if (auto* e = qobject_cast<QLineEdit*>(input.widget))
            e->setReadOnly(true);
        else if (auto* c = qobject_cast<QComboBox*>(input.widget))
            c->lineEdit()->setReadOnly(true);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(input.widget))
            m->setReadOnly(true);
    }
}

QString TFieldInputs::LabelOf(const TField& field) const { return field.CaptionIn(use) + QStringLiteral("："); }

// Returns false, placing nothing, when the catalog does not show the column in this use. Pair 0 is
// the left slot and pair 1 the right. Marking the input as placed keeps PlaceRest from placing it
// again.
bool TFieldInputs::Place(QGridLayout* grid, int row, int pair, const QString& column)
{
    TInput* input = Find(column);
    if (!input)
        return false;
    ui::Row(grid, row, pair, LabelOf(input->field), input->widget, input->field.required, input->field.width);
    input->placed = true;
    placedOrder << input->widget;
    return true;
}

// Tab moves in the order fields were placed, not the order they were created.
void TFieldInputs::ChainTabOrder() const
{
    for (qsizetype i = 1; i < placedOrder.size(); ++i)
        QWidget::setTabOrder(placedOrder[i - 1], placedOrder[i]);
}

// Places the remaining fields two per row, while a field wider than 1 takes a row of its own and
// closes any half-filled row first. For example, A(1), B(2), C(1) from row r: A goes to (r,0), B
// to (r+1,0), and C to (r+2,0). Row then ends at r+3, past the last row used.
void TFieldInputs::PlaceRest(QGridLayout* grid, int& row)
{
    int pair = 0;
    for (TInput& input : inputs) {
        if (input.placed)
            continue;
        const bool whole = input.field.width > 1;
        if (whole && pair == 1) {
            ++row;
            pair = 0;
        }
        Place(grid, row, pair, input.field.column);
        if (whole || pair == 1) {
            ++row;
            pair = 0;
        } else {
            pair = 1;
        }
    }
    if (pair == 1)
        ++row;
}

// A pair whose fields are both absent from this use leaves no empty row. Fields left out of the
// fixed pairs are placed by PlaceRest.
void TCustomerInputs::Build(QWidget* p, QGridLayout* grid, TFieldUse shownIn)
{
    Make(p, CustomerFields(), shownIn);
    int r = 0;
    PlaceRow(grid, r, "CusCode", "CusName");
    PlaceRow(grid, r, "Customer");
    PlaceRow(grid, r, "CusDept", "CusPerson");
    PlaceRow(grid, r, "CusType", "CusSource");
    PlaceRow(grid, r, "CusBind", "CusBuyType");
    PlaceRow(grid, r, "CusSumPerson", "CusSumMoney");
    PlaceRow(grid, r, "CusBusiness", "CusYearMoney");
    PlaceAreas(p, grid, r, {"CusCountry", "CusArea", "CusChildArea"});
    PlaceRow(grid, r, "CusZip", "CusAreaNum");
    PlaceRow(grid, r, "CusPhone", "CusFax");
    PlaceRow(grid, r, "CusMovePhone", "CusMail");
    PlaceRow(grid, r, "CusInter", "CusAddress");
    PlaceRow(grid, r, "CusMemo");
    PlaceRow(grid, r, "ThreeYearInfo");
    PlaceRow(grid, r, "QZTZ");
    PlaceRest(grid, r);
    ChainTabOrder();
}

// When the left field is wide, the right one is not placed here; it stays unplaced, so PlaceRest
// places it later.
void TCustomerInputs::PlaceRow(QGridLayout* grid, int& row, const QString& left, const QString& right)
{
    const TInput* first = Find(left);
    const bool whole = first && first->field.width > 1;
    bool placed = Place(grid, row, 0, left);
    if (!whole && !right.isEmpty())
        placed = Place(grid, row, 1, right) || placed;
    if (placed)
        ++row;
}

// The area combos are placed side by side under a sunken line, each spanning all four grid
// columns, which uses two rows. When none of the columns is shown, the layout is deleted and no
// rows are used.
void TCustomerInputs::PlaceAreas(QWidget* p, QGridLayout* grid, int& row, const QStringList& columns)
{
    auto* areas = new QHBoxLayout;
    for (const QString& column : columns) {
        TInput* input = Find(column);
        if (!input)
            continue;
        auto* label = new QLabel(LabelOf(input->field), p);
        label->setBuddy(input->widget);
        areas->addWidget(label);
        areas->addWidget(input->widget, 1);
        input->placed = true;
        placedOrder << input->widget;
    }
    if (areas->isEmpty()) {
        delete areas;
        return;
    }
    auto* bar = new QFrame(p);
    bar->setFrameShape(QFrame::HLine);
    bar->setFrameShadow(QFrame::Sunken);
    grid->addWidget(bar, row++, 0, 1, 4);
    grid->addLayout(areas, row++, 0, 1, 4);
}

// FollowAreas runs after Build because it connects the combos that Build created.
TCustomerInfoForm::TCustomerInfoForm(QWidget* parent)
    : TEditorDialog(parent), btnSave(ui::Button(this, "btnSave", "保存")),
      btnClose(ui::Button(this, "btnClose", "关闭"))
{
    setObjectName("CustomerInfoForm");
    HistoryTable = "hb_CustomerInfo";
    setWindowTitle("客户信息");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    in.Build(this, grid, TFieldUse::Editor);
    layout->addLayout(grid);
    auto* buttons = ui::ButtonRow({btnSave, btnClose});
    layout->addLayout(buttons);

    connect(btnSave, &QPushButton::clicked, this, ui::guarded([this] { btnSaveClick(); }));
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    in.FollowAreas(this);
}

void TCustomerInfoForm::FormShow()
{
    // FillChoices must run before ShowRecord: it clears the datum combos' text, so the other order
    // would blank the loaded values.
    in.FillChoices();
    QWidget* code = in.Input(QStringLiteral("CusCode"));
    if (EditMode == QStringLiteral("edit")) {
        static_cast<QLineEdit*>(code)->setReadOnly(true);
        ShowRecord();
    }
    // The editor opens in its first input that can be typed into (the code is fixed in an edit).
    (EditMode == QStringLiteral("edit") ? in.Input(QStringLiteral("CusName")) : code)->setFocus(Qt::OtherFocusReason);
}

// Loaded keeps the row as read; WriteBack compares the name with it and passes it to UpdateLoaded.
void TCustomerInfoForm::ShowRecord()
{
    Loaded = dm().LoadRow(CustomerFields().Table(), RecordID);
    for (const TField* field : in.Fields())
        in.Show(field->column, Loaded.value(field->column));
}

// Nothing is written while a required field is empty.
void TCustomerInfoForm::btnSaveClick()
{
    const QString missing = in.MissingRequired();
    if (!missing.isEmpty()) {
        ui::ShowMessage(missing);
        return;
    }
    SaveByMode();
}

void TCustomerInfoForm::btnCloseClick() { reject(); }

namespace {
// A stored column and the field that fills it (the owner fills four).
struct TStoredColumn {
    QString column;
    const TField* field;
};

// This one list fixes the order of both StoredColumns and StoredValues, so their indexes match. A
// stamped owner field becomes four columns: UserID, its own column, DeptID and DeptName. Fields
// that are neither stamped nor shown in the editor are not stored.
QList<TStoredColumn> StoredFields()
{
    QList<TStoredColumn> stored;
    for (const TField& field : CustomerFields().Fields()) {
        if (field.stamped && field.type == TFieldType::Owner) {
            for (const QString& column : {QStringLiteral("UserID"), field.column, QStringLiteral("DeptID"), QStringLiteral("DeptName")})
                stored << TStoredColumn{column, &field};
        } else if (field.stamped || field.In(TFieldUse::Editor)) {
            stored << TStoredColumn{field.column, &field};
        }
    }
    return stored;
}

// What a stamped column holds: the current user's key, name, department; today's date.
QVariant StampOf(const TStoredColumn& stored)
{
    // Any stamped non-owner field gets today's date as text. The owner field's own column falls
    // through the three named keys and gets the user name.
    if (stored.field->type != TFieldType::Owner)
        return ui::DateText(Clock::today());
    if (stored.column == QLatin1String("UserID"))
        return CurrentUser.UserID.toLongLong();
    if (stored.column == QLatin1String("DeptID"))
        return CurrentUser.DeptID.toLongLong();
    if (stored.column == QLatin1String("DeptName"))
        return CurrentUser.DeptName;
    return CurrentUser.UserName;
}
}

QStringList TCustomerInfoForm::StoredColumns()
{
    QStringList columns;
    for (const TStoredColumn& stored : StoredFields())
        columns << stored.column;
    return columns;
}

// Stamps are taken at the time of the call, so each save restamps the date and the user.
QVariantList TCustomerInfoForm::StoredValues() const
{
    QVariantList values;
    for (const TStoredColumn& stored : StoredFields())
        values << (stored.field->stamped ? StampOf(stored) : in.Stored(stored.column));
    return values;
}

// After the first successful insert, addedId holds the new row. Saving again in the same dialog
// then updates that row instead of inserting another customer. A taken code is reported whether
// the pre-check or the database's unique key finds it, and addedId stays as it was after any
// failure.
void TCustomerInfoForm::SaveRecord()
{
    try {
        if (addedId != 0) {
            // Saved once already in this dialog: the correction goes to the row it added.
            WriteBack();
            Loaded = dm().LoadRow(CustomerFields().Table(), addedId);
            ui::ShowMessage("记录保存成功！");
            return;
        }
        qlonglong newId = 0;
        // A first contact is made only when the contact person field has text.
        if (StoreNewCustomer(StoredValues(), !in.TextOf(QStringLiteral("CusPerson")).isEmpty(), &newId) ==
            StoreOutcome::CodeExists) {
            ui::ShowMessage("此客户编号已存在！");
            return;
        }
        addedId = newId;
        Loaded = dm().LoadRow(CustomerFields().Table(), addedId);
    } catch (const DbError& e) {
        if (e.IsDuplicateKey()) {
            ui::ShowMessage("此客户编号已存在！");
            return;
        }
        ui::ShowFailure("无法保存记录", e);
        return;
    }
    ui::ShowMessage("记录保存成功！");
}

// The code is found by the index of CusCode in StoredColumns. If that column is absent, value(-1)
// gives a null code. When the code is found, the function returns CodeExists without committing.
// newId is optional and is set only after the commit. A duplicate key raised by the insert also
// maps to CodeExists, while any other DbError is rethrown.
TCustomerInfoForm::StoreOutcome TCustomerInfoForm::StoreNewCustomer(const QVariantList& values, bool withContact,
                                                                    qlonglong* newId)
{
    // A code the table already holds is refused, decided inside the write: on the file the
    // transaction holds the write lock, on the server the unique index refuses a code another user
    // stores meanwhile (the check reads every user's codes).
    const QVariant code = values.value(StoredColumns().indexOf(QStringLiteral("CusCode")));
    try {
        TTransaction transaction;
        if (GetSqlCount(QStringLiteral("select count(1) from %1 where CusCode=?").arg(SqlDialect::Everyone(CustomerFields().Table())),
                        {code}) > 0)
            return StoreOutcome::CodeExists;
        const qlonglong id = dm().InsertRow(CustomerFields().Table(), StoredColumns(), values);
        if (withContact)
            AddFirstContact(id);
        transaction.commit();
        if (newId)
            *newId = id;
    } catch (const DbError& e) {
        if (e.IsDuplicateKey())
            return StoreOutcome::CodeExists;
        throw;
    }
    return StoreOutcome::Saved;
}

// The contact is copied from the stored row, so it takes that row's owner, department and date.
// CusPerson becomes PersonName, Customer becomes CusName, and the row's ID becomes CusID. This
// must run after the insert.
void TCustomerInfoForm::AddFirstContact(qlonglong customerId)
{
    // Copied from the row just inserted, in the customer's transaction: a failure fails the save.
    dm().Run("insert into hb_CustomerPerson(PersonName,CusDept,CusID,CusName,MovePhone,Phone,eMail,UserID,UserName,"
             "DeptID,DeptName,Date1)"
             " select CusPerson,CusDept,ID,Customer,CusMovePhone,CusPhone,CusMail,UserID,UserName,DeptID,DeptName,Date1"
             " from hb_CustomerInfo where ID=?",
             {customerId});
}

// The stamped owner columns stay in the list and are written with StampOf values.
void TCustomerInfoForm::WriteBack()
{
    // Every stored column but the date the customer was added.
    QStringList columns;
    QVariantList values;
    const QList<TStoredColumn> stored = StoredFields();
    const QVariantList all = StoredValues();
    for (int i = 0; i < stored.size(); ++i) {
        if (stored[i].field->stamped && stored[i].field->type != TFieldType::Owner)
            continue;
        columns << stored[i].column;
        values << all.value(i);
    }
    const int nameAt = static_cast<int>(columns.indexOf(QStringLiteral("Customer")));
    // The name is compared with the loaded row. A change calls CopyCustomerName with the row's ID
    // inside the same transaction, so the update and the copy commit together or not at all.
    const bool renamed = nameAt >= 0 && values.value(nameAt).toString() != Loaded.value(QStringLiteral("Customer")).toString();
    TTransaction transaction;
    dm().UpdateLoaded(CustomerFields().Table(), columns, values, Loaded);
    if (renamed)
        CopyCustomerName(Loaded.value(QStringLiteral("ID")).toLongLong());
    transaction.commit();
}

// The dialog closes only when the write succeeds. On a taken code or any other DbError it stays
// open with the user's input.
void TCustomerInfoForm::EditRecord()
{
    try {
        WriteBack();
    } catch (const DbError& e) {
        if (e.IsDuplicateKey()) {
            ui::ShowMessage("此客户编号已存在！");
            return;
        }
        ui::ShowFailure("无法修改记录", e);
        return;
    }
    ui::ShowMessage("记录修改成功！");
    accept();
}
