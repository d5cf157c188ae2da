/*
 * Maintains the product list in hb_ProductInfo, with a grid on the left, an input form beside it
 * and a tool bar below. EditMode decides what 保存 does: "add" inserts the typed product, and "edit"
 * updates the product whose ID ShowRecord stored in loadedID on a double-click. RefreshList
 * reopens the query and counts the table into rows, which DeleteClick and EditDblClick use as
 * their empty test. SelectID then finds an ID in the model, fetching further rows as needed.
 * Prices go through priceValue, which turns empty text into a null double.
 */
#include "admin/ProductUnit.h"

#include "admin/EditorKeys.h"
#include "data/DbError.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"
#include "ui/InputRules.h"
#include "ui/QueryModel.h"
#include "ui/Fillers.h"
#include "files/Texts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {
// GridFields and GridTitles pair by position. The list query puts ID in front of these fields as
// column 0, which is hidden.
const QStringList GridFields{"ProductCode", "ProductName", "Type1", "BuyPrice", "SalePrice", "Colors", "cpxh", "Units"};
const QStringList GridTitles{"产品编号", "产品名称", "产品分类", "产品成本", "产品售价", "产品颜色", "产品型号", "单位"};

// A price input as the column takes it: empty is no value, anything else must be a number.
std::optional<QVariant> priceValue(const QString& text)
{
    // An empty price becomes a null QVariant of type double, not 0. "12.5" becomes 12.5, and text
    // ParseNumber rejects gives no value.
    if (text.trimmed().isEmpty())
        return QVariant(QMetaType::fromType<double>());
    if (auto number = ui::ParseNumber(text))
        return QVariant(*number);
    return std::nullopt;
}
}

TProductForm::TProductForm(QWidget* parent)
    : THostedScreen(parent), ProductCode(new QLineEdit(this)), ProductName(new QLineEdit(this)), Type1(new QComboBox(this)),
      Colors(new QLineEdit(this)), cpxh(new QLineEdit(this)), BuyPrice(new QLineEdit(this)), SalePrice(new QLineEdit(this)),
      Units(new QLineEdit(this)), bsSkinDBGrid1(new QTableView(this)), xxQuery(new TQueryModel(this))
{
    setObjectName(QStringLiteral("ProductForm"));
    ProductCode->setObjectName(QStringLiteral("ProductCode"));
    ProductName->setObjectName(QStringLiteral("ProductName"));
    Type1->setObjectName(QStringLiteral("Type1"));
    // Editable with NoInsert: a typed category is not added to the list, but currentText still
    // carries it into the save.
    Type1->setEditable(true);
    Type1->setInsertPolicy(QComboBox::NoInsert);
    Colors->setObjectName(QStringLiteral("Colors"));
    cpxh->setObjectName(QStringLiteral("cpxh"));
    BuyPrice->setObjectName(QStringLiteral("BuyPrice"));
    SalePrice->setObjectName(QStringLiteral("SalePrice"));
    ui::MarkNumber(BuyPrice, QStringLiteral("成本价格"));
    ui::MarkNumber(SalePrice, QStringLiteral("销售价格"));
    Units->setObjectName(QStringLiteral("Units"));
    bsSkinDBGrid1->setObjectName(QStringLiteral("bsSkinDBGrid1"));
    ui::SetupGrid(bsSkinDBGrid1);
    bsSkinDBGrid1->setModel(xxQuery);

    auto* inputs = new QWidget(this);
    auto* form = new QFormLayout(inputs);
    form->addRow(ui::Caption(inputs, QStringLiteral("产品编号："), true), ProductCode);
    form->addRow(ui::Caption(inputs, QStringLiteral("产品名称："), true), ProductName);
    form->addRow(ui::Caption(inputs, QStringLiteral("所属类别：")), Type1);
    form->addRow(ui::Caption(inputs, QStringLiteral("产品颜色：")), Colors);
    form->addRow(ui::Caption(inputs, QStringLiteral("产品型号：")), cpxh);
    form->addRow(ui::Caption(inputs, QStringLiteral("成本价格：")), BuyPrice);
    form->addRow(ui::Caption(inputs, QStringLiteral("销售价格："), true), SalePrice);
    form->addRow(ui::Caption(inputs, QStringLiteral("产品单位：")), Units);
    inputs->setFixedWidth(280);

    bsSkinSpeedButton1 = ui::ToolButton(this, "bsSkinSpeedButton1", QStringLiteral("新增"), QStyle::SP_FileIcon);
    bsSkinSpeedButton2 = ui::ToolButton(this, "bsSkinSpeedButton2", QStringLiteral("保存"), QStyle::SP_DialogSaveButton);
    bsSkinSpeedButton3 = ui::ToolButton(this, "bsSkinSpeedButton3", QStringLiteral("删除"), QStyle::SP_TrashIcon);
    bsSkinSpeedButton4 = ui::ToolButton(this, "bsSkinSpeedButton4", QStringLiteral("关闭"), QStyle::SP_DialogCloseButton);
    auto* bar = new QHBoxLayout;
    for (QToolButton* b : {bsSkinSpeedButton1, bsSkinSpeedButton2, bsSkinSpeedButton3, bsSkinSpeedButton4})
        bar->addWidget(b);
    bar->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(bsSkinDBGrid1, 1);
    top->addWidget(inputs);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bar);

    connect(bsSkinSpeedButton1, &QToolButton::clicked, this, ui::guarded([this] { AddClick(); }));
    connect(bsSkinSpeedButton2, &QToolButton::clicked, this, ui::guarded([this] { SaveClick(); }));
    connect(bsSkinSpeedButton3, &QToolButton::clicked, this, ui::guarded([this] { DeleteClick(); }));
    connect(bsSkinSpeedButton4, &QToolButton::clicked, this, ui::guarded([this] { CloseClick(); }));
    connect(bsSkinDBGrid1, &QTableView::doubleClicked, this, ui::guarded([this] { EditDblClick(); }));
    keys::OnDelete(bsSkinDBGrid1, [this] { DeleteClick(); });
    bsSkinDBGrid1->setTabKeyNavigation(false);   // arrows move in the grid, Tab moves on
    // Reading order: the list on the left, the inputs beside it, the tool bar under both.
    keys::TabChain({bsSkinDBGrid1, ProductCode, ProductName, Type1, Colors, cpxh, BuyPrice, SalePrice, Units,
                    bsSkinSpeedButton1, bsSkinSpeedButton2, bsSkinSpeedButton3, bsSkinSpeedButton4});
    // The screen starts in add mode, so 保存 before any double-click inserts.
    EditMode = QStringLiteral("add");
}

void TProductForm::FormShow()
{
    // ClearRecord leaves Type1 alone; the combo's items and text come from FillDatumCombo.
    ClearRecord();
    FillDatumCombo(Type1, QStringLiteral("A003"));
    RefreshList();
    EditMode = QStringLiteral("add");
}

void TProductForm::RefreshList()
{
    xxQuery->SetTitles(GridTitles, 1);
    xxQuery->Open(QStringLiteral("select ID,") + GridFields.join(QLatin1Char(',')) +
                  QStringLiteral(" from hb_ProductInfo order by ID"));
    // Counted by a separate query because the model may hold only the rows fetched so far. rows is
    // the table's total.
    QSqlQuery count = dm().Run(QStringLiteral("select count(*) from hb_ProductInfo"));
    rows = count.next() ? count.value(0).toInt() : 0;
    // Column 0 is ID, kept in the model for lookups but not shown.
    bsSkinDBGrid1->setColumnHidden(0, true);
    if (rows > 0)
        bsSkinDBGrid1->selectRow(0);
}

int TProductForm::CurrentID() const
{
    const int row = ui::CurrentRow(bsSkinDBGrid1);
    // No current row gives 0, which DeleteClick treats as nothing to delete.
    return row < 0 ? 0 : xxQuery->FieldValue(row, QStringLiteral("ID")).toInt();
}

void TProductForm::SelectID(int id)
{
    // Fetches more rows whenever the index runs past those loaded. When all rows are fetched
    // without a match, nothing is selected.
    for (int row = 0;; ++row) {
        while (row >= xxQuery->rowCount() && xxQuery->canFetchMore())
            xxQuery->fetchMore();
        if (row >= xxQuery->rowCount())
            return;
        if (xxQuery->FieldValue(row, QStringLiteral("ID")).toInt() == id) {
            bsSkinDBGrid1->selectRow(row);
            // Scrolls to column 1 because column 0 is hidden.
            bsSkinDBGrid1->scrollTo(xxQuery->index(row, 1));
            return;
        }
    }
}

void TProductForm::ShowRecord()
{
    const int row = ui::CurrentRow(bsSkinDBGrid1);
    if (row < 0)
        return;
    auto text = [&](const char* field) { return ui::CellText(xxQuery->FieldValue(row, QString::fromLatin1(field))); };
    ProductCode->setText(text("ProductCode"));
    ProductName->setText(text("ProductName"));
    Type1->setCurrentText(text("Type1"));
    Colors->setText(text("Colors"));
    cpxh->setText(text("cpxh"));
    BuyPrice->setText(text("BuyPrice"));
    SalePrice->setText(text("SalePrice"));
    Units->setText(text("Units"));
    // The ID is remembered so EditRecord updates this product even after the grid's selection
    // moves.
    loadedID = xxQuery->FieldValue(row, QStringLiteral("ID")).toInt();
}

void TProductForm::ClearRecord()
{
    ProductCode->clear();
    ProductName->clear();
    Colors->clear();
    cpxh->clear();
    Units->clear();
    // The prices start at "0" rather than empty. Type1 keeps its current text.
    BuyPrice->setText(QStringLiteral("0"));
    SalePrice->setText(QStringLiteral("0"));
}

void TProductForm::AddClick()
{
    // loadedID is not reset, but it is read only in edit mode.
    EditMode = QStringLiteral("add");
    ClearRecord();
}

void TProductForm::SaveClick()
{
    // The checks short-circuit, so only the first empty input is reported and focused.
    if (!keys::Required(ProductCode, ProductCode->text(), QStringLiteral("产品编号不能为空！")) ||
        !keys::Required(ProductName, ProductName->text(), QStringLiteral("产品名称不能为空！")) ||
        !keys::Required(SalePrice, SalePrice->text(), QStringLiteral("销售价格不能为空！")))
        return;
    if (!ui::CheckInputs(this))   // a price that is not a number is named before anything is written
        return;
    // Any other EditMode value makes 保存 do nothing.
    if (EditMode == QLatin1String("add"))
        SaveRecord();
    else if (EditMode == QLatin1String("edit"))
        EditRecord();
}

void TProductForm::SaveRecord()
{
    const auto buy = priceValue(BuyPrice->text());
    const auto sale = priceValue(SalePrice->text());
    // Both prices must yield a value before anything is written.
    if (!buy || !sale) {
        ui::ShowMessage(QStringLiteral("价格不是有效的数字！"));
        return;
    }
    int id = 0;
    try {
        // The key as the insert returns it: a user's login on the server may not read the key's
        // sequence, which the driver's last insert id asks.
        id = int(dm().InsertRow(QStringLiteral("hb_ProductInfo"),
                                {QStringLiteral("ProductCode"), QStringLiteral("ProductName"), QStringLiteral("Type1"),
                                 QStringLiteral("Colors"), QStringLiteral("cpxh"), QStringLiteral("BuyPrice"),
                                 QStringLiteral("SalePrice"), QStringLiteral("Units")},
                                {ProductCode->text(), ProductName->text(), Type1->currentText(), Colors->text(),
                                 cpxh->text(), *buy, *sale, Units->text()}));
    } catch (const DbError& e) {
        ui::ShowFailure(QStringLiteral("无法保存记录"), e);
        return;
    }
    // The new row shows at once and becomes the current one.
    RefreshList();
    // The ID comes from the insert itself, so the new row is found even when it lies beyond the
    // fetched rows.
    SelectID(id);
    ui::ShowMessage(QStringLiteral("记录保存成功！"));
    // The inputs are cleared for the next product, and EditMode stays "add".
    ClearRecord();
}

void TProductForm::EditRecord()
{
    // Written into the product the double-click loaded, whichever row is current now.
    const auto buy = priceValue(BuyPrice->text());
    const auto sale = priceValue(SalePrice->text());
    if (!buy || !sale) {
        ui::ShowMessage(QStringLiteral("价格不是有效的数字！"));
        return;
    }
    try {
        dm().UpdateRow(QStringLiteral("hb_ProductInfo"),
                       {"ProductCode", "ProductName", "Type1", "Colors", "cpxh", "BuyPrice", "SalePrice", "Units"},
                       {ProductCode->text(), ProductName->text(), Type1->currentText(), Colors->text(), cpxh->text(), *buy,
                        *sale, Units->text()},
                       loadedID);
    } catch (const DbError& e) {
        ui::ShowFailure(QStringLiteral("无法修改记录"), e);
        return;
    }
    // The current row's ID is read before the refresh so the same product is selected again
    // afterwards.
    const int current = CurrentID();
    RefreshList();
    SelectID(current);
    ui::ShowMessage(QStringLiteral("记录修改成功！"));
}

void TProductForm::DeleteClick()
{
    // rows holds the count from the last RefreshList.
    if (rows < 1)
        return;
    if (!ui::AskQuestion(QStringLiteral("是否删除当前记录？")))
        return;
    // 0 means no row is current, so there is nothing to delete.
    const int id = CurrentID();
    if (id == 0)
        return;
    // The list is refreshed after the delete runs, whatever RunGuarded reports.
    ui::RunGuarded([&] { dm().DeleteRow(QStringLiteral("hb_ProductInfo"), id); });
    RefreshList();
}

void TProductForm::CloseClick() { close(); }

void TProductForm::EditDblClick()
{
    // Needs a current row, so a double-click on an empty grid does not switch to edit mode.
    if (rows < 1 || ui::CurrentRow(bsSkinDBGrid1) < 0)
        return;
    // Edit mode lasts until 新增 or the next FormShow sets it back to "add".
    EditMode = QStringLiteral("edit");
    ShowRecord();
}
