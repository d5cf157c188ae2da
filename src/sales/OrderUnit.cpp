/*
 * Edits one order in a dialog: header fields, a grid of LineCount line rows under a fixed title
 * row, and an attachment block. EditMode picks the path: "add" stores a new order through
 * StoreNewOrder, "edit" loads the order with order::LoadStoredOrder in ShowRecord and saves it
 * through order::StoreOrderChange, and "see" shows it read-only. A committed product cell fills
 * colour, model and price from hb_ProductInfo, and a committed or left price or quantity cell
 * recomputes that line's amount and the total. The filling flag is raised around the form's own
 * cell writes, so the itemChanged handler ignores them. At save every line is recomputed, checked
 * by CheckLines and gathered by EnteredLines.
 */
#include "sales/OrderUnit.h"

#include "customers/AttachmentBlock.h"

#include "data/Clock.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "data/SunUnit.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "files/Money.h"
#include "ui/FormParts.h"
#include "ui/Dialogs.h"
#include "ui/DateInput.h"
#include "ui/InputRules.h"
#include "ui/Fillers.h"
#include "files/Texts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// One title per grid column, in column order; the number column's title is empty.
const QStringList LineTitles{QString(), "产品名称", "产品颜色", "产品型号", "产品单价", "产品数量",
                             "单位",    "合计金额", "提醒日期", "备注"};

// The in-place editors of the line grid, chosen per cell by the form.
class TOrderLineDelegate : public QStyledItemDelegate {
public:
    // Parented to the form, which also answers which editor each column gets.
    TOrderLineDelegate(TOrderForm* form) : QStyledItemDelegate(form), form(form) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // OrderInfoGetEditorType answers Plain for every column outside add and edit mode, so a
        // view never gets the product list or the date input.
        switch (form->OrderInfoGetEditorType(index.column())) {
        case TOrderForm::EditorType::ProductList: {
            auto* box = new QComboBox(parent);
            box->setObjectName(QStringLiteral("ProductEditor"));
            // Refilled at every edit, so products added meanwhile are offered at once.
            ui::RunGuarded([box] { FillProductGridCombo(box); });
            // Choosing an item commits at once, so the product reaches the cell, and the product
            // lookup runs, without leaving it. The const_cast is needed because createEditor is
            // const while commitData has to be emitted on the delegate.
            connect(box, &QComboBox::activated, this, [this, box] {
                emit const_cast<TOrderLineDelegate*>(this)->commitData(box);
            });
            return box;
        }
        case TOrderForm::EditorType::Date: {
            // The shared input for a date that may stay empty: passing through the cell leaves it
            // empty, a typed or chosen date fills it, its clear button empties it again.
            auto* date = new TDateInput(parent, QStringLiteral("WarnDateEditor"));
            date->setFrame(false);
            date->setMinimumWidth(0);   // the cell's width
            return date;
        }
        case TOrderForm::EditorType::Plain:
            break;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // findText gives -1 for a name that is no longer in the product list, which leaves the
            // box with no choice instead of showing another product.
            box->setCurrentIndex(box->findText(text));
        } else if (auto* date = qobject_cast<TDateInput*>(editor)) {
            date->SetDate(TDateValidator::DateOf(text));
        } else {
            QStyledItemDelegate::setEditorData(editor, index);
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // Only a chosen product that differs from the cell is written, so committing the
            // product already shown does not start the lookup that overwrites colour, model and
            // price.
            if (box->currentIndex() >= 0 && box->currentText() != index.data(Qt::EditRole).toString())
                model->setData(index, box->currentText());
        } else if (auto* date = qobject_cast<TDateInput*>(editor)) {
            // An unfinished date is not written: the cell keeps what it had.
            if (date->IsComplete())
                model->setData(index, ui::DateText(date->Date()));
        } else {
            QStyledItemDelegate::setModelData(editor, model, index);
        }
    }

private:
    TOrderForm* form;
};

QComboBox* datumBox(QWidget* parent, const char* name)
{
    // An editable choice whose typed text stays the current text but is never added to the list;
    // currentText, whether chosen or typed, is what gets saved.
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}
}

TOrderForm::TOrderForm(QWidget* parent)
    : TEditorDialog(parent), OrderID(new QLineEdit(this)), OrderType(datumBox(this, "OrderType")),
      CusName(new QLineEdit(this)), bsSkinSpeedButton1(new QToolButton(this)), PayType(datumBox(this, "PayType")),
      OrderState(datumBox(this, "OrderState")), TumoverDate(new TDateEdit(this)), htMoney(new QLineEdit(this)),
      yfMoney(new QLineEdit(QStringLiteral("0"), this)), OrderInfo(new QTableWidget(LineCount + 1, ColumnCount, this)),
      btnSave(new QPushButton(QStringLiteral("保存"), this)), btnClose(new QPushButton(QStringLiteral("关闭"), this))
{
    setObjectName(QStringLiteral("OrderForm"));
    HistoryTable = QStringLiteral("hb_OrderInfo");
    setWindowTitle(QStringLiteral("订单信息"));
    // The title bar has no close button here; FormShow gives a view one.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(900, 520);

    OrderID->setObjectName(QStringLiteral("OrderID"));
    CusName->setObjectName(QStringLiteral("CusName"));
    CusName->setReadOnly(true);
    bsSkinSpeedButton1->setObjectName(QStringLiteral("bsSkinSpeedButton1"));
    bsSkinSpeedButton1->setText(QStringLiteral("..."));
    TumoverDate->setObjectName(QStringLiteral("TumoverDate"));
    ui::SetCaption(TumoverDate, QStringLiteral("促成日期"));
    htMoney->setObjectName(QStringLiteral("htMoney"));
    htMoney->setReadOnly(true);
    yfMoney->setObjectName(QStringLiteral("yfMoney"));
    yfMoney->setReadOnly(true);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Neither button becomes the dialog's default through focus.
    btnSave->setAutoDefault(false);
    btnClose->setAutoDefault(false);

    // The line grid: every cell has an item; the title row and the number column are fixed.
    OrderInfo->setObjectName(QStringLiteral("OrderInfo"));
    OrderInfo->horizontalHeader()->setVisible(false);
    OrderInfo->verticalHeader()->setVisible(false);
    OrderInfo->setSelectionMode(QAbstractItemView::SingleSelection);
    OrderInfo->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    OrderInfo->setItemDelegate(new TOrderLineDelegate(this));
    // Every cell gets an item, because CellText reads an empty string, and SetCellText writes
    // nothing, wherever a cell has none.
    for (int row = 0; row <= LineCount; ++row)
        for (int col = 0; col < ColumnCount; ++col) {
            auto* item = new QTableWidgetItem;
            if (row == 0 || col == ColNo) {
                item->setFlags(Qt::NoItemFlags);   // fixed: the cell cursor passes over it
                item->setBackground(palette().button());
                item->setForeground(palette().buttonText());
                item->setTextAlignment(Qt::AlignCenter);
            }
            if (row == 0)
                item->setText(LineTitles[col]);
            OrderInfo->setItem(row, col, item);
        }
    // Every column readable in the dialog's width; the remark takes what is left.
    const std::pair<Column, int> widths[] = {{ColNo, 32},    {ColProduct, 140}, {ColColors, 80},  {ColModel, 90},
                                             {ColPrice, 80}, {ColQty, 80},      {ColUnits, 56},   {ColAmount, 90},
                                             {ColWarnDate, 120}};
    for (const auto& [column, width] : widths)
        OrderInfo->setColumnWidth(column, width);
    OrderInfo->horizontalHeader()->setStretchLastSection(true);

    auto* header = new QGridLayout;
    auto* customer = new QHBoxLayout;
    customer->addWidget(CusName, 1);
    customer->addWidget(bsSkinSpeedButton1);
    header->addWidget(ui::Caption(this, QStringLiteral("订单编号："), true), 0, 0);
    header->addWidget(OrderID, 0, 1);
    header->addWidget(ui::Caption(this, QStringLiteral("订单来源：")), 0, 2);
    header->addWidget(OrderType, 0, 3);
    header->addWidget(ui::Caption(this, QStringLiteral("客户名称："), true), 1, 0);
    header->addLayout(customer, 1, 1);
    header->addWidget(ui::Caption(this, QStringLiteral("支付方式：")), 1, 2);
    header->addWidget(PayType, 1, 3);
    header->addWidget(ui::Caption(this, QStringLiteral("订单状态：")), 2, 0);
    header->addWidget(OrderState, 2, 1);
    header->addWidget(ui::Caption(this, QStringLiteral("促成日期：")), 2, 2);
    header->addWidget(TumoverDate, 2, 3);
    header->addWidget(ui::Caption(this, QStringLiteral("总金额：")), 3, 0);
    header->addWidget(htMoney, 3, 1);
    header->addWidget(ui::Caption(this, QStringLiteral("收款金额：")), 3, 2);
    header->addWidget(yfMoney, 3, 3);

    auto* buttons = ui::ButtonRow({btnSave, btnClose});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(OrderInfo, 1);
    Attachments = new TAttachmentBlock(this, QStringLiteral("附件"));
    layout->addWidget(Attachments);
    Attachments->TabAfter(OrderInfo);
    // The window grows by the attachment editor's height, so the grid keeps the room of the size
    // set above.
    resize(width(), height() + TAttachmentBlock::EditorHeight);
    layout->addLayout(buttons);

    // The grid's keys pass through eventFilter, which handles Delete.
    OrderInfo->installEventFilter(this);

    connect(btnSave, &QPushButton::clicked, this, ui::guarded([this] { btnSaveClick(); }));
    connect(btnClose, &QPushButton::clicked, this, ui::guarded([this] { btnCloseClick(); }));
    connect(bsSkinSpeedButton1, &QToolButton::clicked, this, ui::guarded([this] { PickCustomerClick(); }));
    connect(OrderInfo, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // The form's own writes, made with filling raised, are ignored here. So a price written by
        // the product lookup does not recompute the line until the user commits or leaves a price
        // or quantity.
        if (!filling)
            ui::RunGuarded([this, item] {
                OrderInfoCellsChanged(item->row(), item->column());
                // A price or quantity counts as soon as it is committed (Enter, Tab, a click elsewhere).
                if (item->column() == ColPrice || item->column() == ColQty) {
                    // Clearing lastComplaint lets a value that is committed again name its fault
                    // again, even with the same text.
                    lastComplaint.clear();
                    ComputeLine(item->row(), true);
                }
            });
    });
    // Leaving a price or quantity cell also recomputes its line. Complain keeps a value that was
    // just committed from being named a second time.
    connect(OrderInfo, &QTableWidget::currentCellChanged, this, [this](int, int, int oldRow, int oldCol) {
        ui::RunGuarded([this, oldRow, oldCol] { OrderInfoCellChanging(oldRow, oldCol); });
    });
}

QString TOrderForm::CellText(int row, int col) const
{
    const QTableWidgetItem* item = OrderInfo->item(row, col);
    return item ? item->text() : QString();
}

void TOrderForm::SetCellText(int row, int col, const QString& text)
{
    if (QTableWidgetItem* item = OrderInfo->item(row, col))
        item->setText(text);
}

void TOrderForm::FormShow()
{
    // The choice lists are filled before ShowRecord, so a stored value found in a list is shown as
    // that item. Today's deal date is only a new order's default; ShowRecord replaces it.
    NumberRows();
    btnSave->setVisible(true);
    btnClose->setVisible(true);
    FillDatumCombo(OrderType, QStringLiteral("A004"));
    FillDatumCombo(PayType, QStringLiteral("A014"));
    FillDatumCombo(OrderState, QStringLiteral("A005"));
    TumoverDate->setDate(Clock::today());
    if (EditMode == QLatin1String("see")) {
        btnSave->setVisible(false);
        btnClose->setVisible(false);
        // Nothing of a stored order can be changed here; Esc or the window's close button ends it.
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        OrderID->setReadOnly(true);
        for (QComboBox* box : {OrderType, PayType, OrderState})
            box->setEnabled(false);
        TumoverDate->setReadOnly(true);
        bsSkinSpeedButton1->setEnabled(false);
        // With no edit trigger left, not even a double click opens a cell editor.
        OrderInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
        ShowRecord();
    }
    if (EditMode == QLatin1String("edit")) {
        // The number names the order's lines and payments, the customer its payments: both stay.
        OrderID->setReadOnly(true);
        bsSkinSpeedButton1->setEnabled(false);
        ShowRecord();
        // An order that no longer exists, or that the user cannot see, leaves the form empty, and
        // it cannot be saved.
        if (!stored) {
            ui::ShowMessage(DbError::SentenceOf(DbError::Kind::Gone));
            btnSave->setEnabled(false);
        }
    }
    // An added order has no RecordID yet, so the block only says when attachments become possible.
    if (EditMode == QLatin1String("see") || EditMode == QLatin1String("edit"))
        Attachments->SetOwner({CusId.toLongLong(), RecordID, 0});
    else
        Attachments->SetUnavailable(QStringLiteral("订单保存后，查看该订单时可添加附件。"));
}

// Delete empties the current cell, so that a chosen product or reminder date can be taken back.
bool TOrderForm::eventFilter(QObject* watched, QEvent* event)
{
    // This applies only in add and edit mode; in a view the key is passed on.
    if (watched == OrderInfo && event->type() == QEvent::KeyPress && LinesEditable() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        const int row = OrderInfo->currentRow();
        const int col = OrderInfo->currentColumn();
        // Row 0 and the columns before ColProduct are fixed and never cleared. Returning true
        // keeps the key from going any further.
        if (row >= 1 && col >= ColProduct) {
            SetCellText(row, col, QString());
            return true;
        }
    }
    return TEditorDialog::eventFilter(watched, event);
}

bool TOrderForm::LinesEditable() const
{
    return EditMode == QLatin1String("add") || EditMode == QLatin1String("edit");
}

void TOrderForm::NumberRows()
{
    // Raising filling keeps the numbering from reaching the itemChanged handler.
    filling = true;
    for (int row = 1; row <= LineCount; ++row)
        SetCellText(row, ColNo, QString::number(row));
    filling = false;
}

void TOrderForm::ReceiveCustomer(int, const QString& id, const QString& customer)
{
    // The picker calls this back and its first argument is not used. CusId stays text and becomes
    // a number only when the order is saved.
    CusId = id;
    CusName->setText(customer);
}

void TOrderForm::PickCustomerClick() { TgetCustomerForm::Pick(this, 2, this); }

void TOrderForm::btnCloseClick() { reject(); }

TOrderForm::EditorType TOrderForm::OrderInfoGetEditorType(int col) const
{
    if (!LinesEditable())
        return EditorType::Plain;
    if (col == ColProduct)
        return EditorType::ProductList;
    if (col == ColWarnDate)
        return EditorType::Date;
    return EditorType::Plain;
}

void TOrderForm::OrderInfoCellsChanged(int row, int col)
{
    // Only a committed product cell of a line, in add or edit mode, looks up the product.
    if (col != ColProduct || row < 1 || row > LineCount || !LinesEditable())
        return;
    // When several products share a name, the lowest ID wins. No match leaves colour, model and
    // price as they were.
    QSqlQuery q = dm().Run(QStringLiteral("select Colors,cpxh,SalePrice from hb_ProductInfo where ProductName=? order by ID"),
                           {CellText(row, ColProduct)});
    if (!q.next())
        return;
    // These cells are written with filling raised, so the new price does not recompute the amount
    // here. That happens when a price or quantity is committed or left, and at save through
    // RecomputeLines.
    filling = true;
    SetCellText(row, ColColors, ui::CellText(q.value(0)));
    SetCellText(row, ColModel, ui::CellText(q.value(1)));
    SetCellText(row, ColPrice, ui::CellText(q.value(2)));
    filling = false;
}

void TOrderForm::OrderInfoCellChanging(int oldRow, int oldCol)
{
    // The row and column are those of the cell just left, and -1 when there was none; only a
    // line's price or quantity cell counts.
    if (oldRow < 1 || oldRow > LineCount || (oldCol != ColPrice && oldCol != ColQty))
        return;
    ComputeLine(oldRow, true);
}

bool TOrderForm::ComputeLine(int row, bool withTotal)
{
    const QString priceText = CellText(row, ColPrice);
    const QString qtyText = CellText(row, ColQty);
    // With the price or quantity empty the line is not complete yet: the amount keeps what it had
    // and no fault is named.
    if (priceText.isEmpty() || qtyText.isEmpty())
        return true;
    const auto price = ui::ParseNumber(priceText);
    if (!price) {
        Complain(QStringLiteral("第%1行的产品单价不是有效的数字！").arg(row), priceText);
        return false;
    }
    const auto qty = ui::ParseNumber(qtyText);
    if (!qty) {
        Complain(QStringLiteral("第%1行的产品数量不是有效的数字！").arg(row), qtyText);
        return false;
    }
    filling = true;
    // Example: price 12.5 and quantity 3 give a LineAmount of 37.5 in the amount cell. filling
    // keeps this write away from the itemChanged handler.
    SetCellText(row, ColAmount, ui::NumberText(order::LineAmount(*price, *qty)));   // to the fen
    filling = false;
    // withTotal is false only from RecomputeLines, which works out the total once after every
    // line.
    if (withTotal)
        ComputeTotal();
    return true;
}

// A value committed and then left names its fault once: leaving the cell just after the commit
// does not name it again.
void TOrderForm::Complain(const QString& message, const QString& text)
{
    // Example: "abc" committed as row 2's price is named once. Leaving the cell calls ComputeLine
    // again, the key "message|abc" matches lastComplaint, and nothing is shown.
    const QString complaint = message + QLatin1Char('|') + text;
    if (complaint == lastComplaint)
        return;
    lastComplaint = complaint;
    ui::ShowMessage(message);
}

bool TOrderForm::RecomputeLines()
{
    // Clearing it makes a fault that was already named while typing be named again at save. The
    // first bad row stops the save before the total changes.
    lastComplaint.clear();
    for (int row = 1; row <= LineCount; ++row)
        if (!ComputeLine(row, false))
            return false;
    return ComputeTotal();
}

bool TOrderForm::ComputeTotal()
{
    QList<double> amounts;
    for (int row = 1; row <= LineCount; ++row) {
        const QString text = CellText(row, ColAmount);
        // An empty amount belongs to a line without a complete price and quantity, and it adds
        // nothing.
        if (text.isEmpty())
            continue;
        const auto amount = ui::ParseNumber(text);
        if (!amount) {
            Complain(QStringLiteral("第%1行的合计金额不是有效的数字！").arg(row), text);
            return false;
        }
        amounts << *amount;
    }
    // Example: amounts 37.5 and 0.1 give a TotalFen of 3760, and htMoney shows that sum converted
    // by money::Yuan.
    htMoney->setText(ui::NumberText(money::Yuan(order::TotalFen(amounts))));
    return true;
}

void TOrderForm::btnSaveClick()
{
    if (!ui::CheckInputs(this))   // a deal date that is not a whole date is named first
        return;
    // The checks run in this order and stop at the first failure: inputs, number, customer,
    // recomputed lines, total.
    if (OrderID->text().isEmpty()) {
        ui::ShowMessage(QStringLiteral("订单编号不能为空！"));
        return;
    }
    if (CusName->text().isEmpty()) {
        ui::ShowMessage(QStringLiteral("客户名称不能为空！"));
        return;
    }
    // The total the check sees is the one the lines add up to now, whatever was last left.
    if (LinesEditable() && !RecomputeLines())
        return;
    // This compares text, so an empty total or one shown as "0" is refused before anything is
    // written.
    if (htMoney->text().isEmpty() || htMoney->text() == QLatin1String("0")) {
        ui::ShowMessage(QStringLiteral("总金额不能为空或0"));
        return;
    }
    // An edit goes to SaveChange, which checks the lines and asks its own questions. A view
    // returns below without saving.
    if (EditMode == QLatin1String("edit")) {
        SaveChange();
        return;
    }
    if (EditMode != QLatin1String("add"))
        return;
    // Whether the number is taken is decided inside the save's transaction (StoreNewOrder).
    SaveRecord();
}

// Every filled line must be storable before anything is written: a line whose price, quantity or
// amount is empty or not a number, or whose reminder is not a date, is named by its row number.
bool TOrderForm::CheckLines()
{
    for (int row = 1; row <= LineCount; ++row) {
        // A row without a product is skipped even if its other cells hold text. EnteredLines skips
        // it the same way, so it is never stored.
        if (CellText(row, ColProduct).isEmpty())
            continue;
        const bool numbers = ui::ParseNumber(CellText(row, ColPrice)) && ui::ParseNumber(CellText(row, ColQty)) &&
                             ui::ParseNumber(CellText(row, ColAmount));
        if (!numbers) {
            ui::ShowMessage(QStringLiteral("第%1行的产品单价、产品数量或合计金额为空或不是数字！").arg(row));
            return false;
        }
        const QString warn = CellText(row, ColWarnDate);
        if (!warn.isEmpty() && !TDateValidator::DateOf(warn).isValid()) {
            ui::ShowMessage(QStringLiteral("第%1行的提醒日期不是有效的日期！").arg(row));
            return false;
        }
    }
    return true;
}

// Precondition: CheckLines has passed, because the parsed price, quantity and amount are
// dereferenced unchecked. Each row follows LineColumns() order, and an empty reminder becomes a
// null string value.
QList<QVariantList> TOrderForm::EnteredLines() const
{
    QList<QVariantList> lines;
    for (int row = 1; row <= LineCount; ++row) {
        if (CellText(row, ColProduct).isEmpty())
            continue;
        const QDate warnDate = TDateValidator::DateOf(CellText(row, ColWarnDate));
        const std::optional<QDate> warn = warnDate.isValid() ? std::optional<QDate>(warnDate) : std::nullopt;
        lines.append({CellText(row, ColProduct), CellText(row, ColColors), CellText(row, ColModel),
                      *ui::ParseNumber(CellText(row, ColPrice)), *ui::ParseNumber(CellText(row, ColQty)),
                      CellText(row, ColUnits), *ui::ParseNumber(CellText(row, ColAmount)),
                      warn ? QVariant(ui::DateText(*warn)) : QVariant(QMetaType::fromType<QString>()),
                      CellText(row, ColMemo)});
    }
    return lines;
}

void TOrderForm::SaveChange()
{
    // A missing stored order, which FormShow has already announced, ends the save without a
    // message.
    if (!CheckLines() || !stored)
        return;
    // The values follow ChangedHeaderColumns(), so their order here must match it.
    const QVariantList header{OrderType->currentText(), OrderState->currentText(), PayType->currentText(),
                              ui::DateText(TumoverDate->date())};
    order::TChangeQuestions ask;
    // These questions open message boxes from inside StoreOrderChange's transaction, while the
    // order is held.
    ask.changePaidLines = [](double paid) { return ui::AskQuestion(order::PaidLinesQuestion(paid)); };
    ask.totalBelowPaid = [](double total, double paid) {
        return ui::AskQuestion(order::TotalBelowPaidQuestion(total, paid));
    };
    try {
        // Lines beyond the grid's ten (an order not entered here) stay as they are.
        const QList<QVariantList> lines = EnteredLines() + stored->lines.mid(LineCount);
        if (order::StoreOrderChange(*stored, header, lines, ask) == order::TChangeOutcome::Declined)
            return;   // the lines stay as typed, to be corrected or closed
    } catch (const DbError& e) {
        // Changed, Gone and Denied from StoreOrderChange are all shown here, and the dialog stays
        // open.
        ui::ShowFailure(QStringLiteral("无法保存记录"), e);
        return;
    }
    ui::ShowMessage(QStringLiteral("记录已保存！"));
    accept();
}

void TOrderForm::SaveRecord()
{
    if (!CheckLines())
        return;
    // The total is the one RecomputeLines has just written; the paid amount is the "0" a new form
    // starts with.
    const auto total = ui::ParseNumber(htMoney->text());
    const auto paid = ui::ParseNumber(yfMoney->text());
    if (!total || !paid) {
        ui::ShowMessage(QStringLiteral("无法添加记录！"));
        return;
    }
    bool numericCustomer = false;
    // An empty or non-numeric CusId is stored as a typed null, and StoreNewOrder then holds no
    // customer row.
    const qlonglong customerId = CusId.toLongLong(&numericCustomer);
    const QList<QVariantList> lines = EnteredLines();
    // The values follow HeaderColumns(), and StoreNewOrder relies on their positions: 0 is the
    // number, 1 the customer ID, 7 the total and 8 the paid amount.
    const QVariantList header{OrderID->text(),
                              numericCustomer ? QVariant(customerId) : QVariant(QMetaType::fromType<qlonglong>()),
                              CusName->text(), OrderType->currentText(), OrderState->currentText(), PayType->currentText(),
                              ui::DateText(TumoverDate->date()), *total, *paid, CurrentUser.UserID.toLongLong(),
                              CurrentUser.UserName, CurrentUser.DeptID.toLongLong(), CurrentUser.DeptName,
                              ui::DateTimeText(Clock::now())};
    try {
        if (StoreNewOrder(header, lines) == StoreOutcome::NumberExists) {
            ui::ShowMessage(QStringLiteral("此编号已存在！"));
            return;
        }
    } catch (const DbError& e) {
        ui::ShowFailure(QStringLiteral("无法添加记录"), e);
        return;
    }
    ui::ShowMessage(QStringLiteral("记录添加成功！"));
    // Clearing keeps the customer, the choices and the deal date, so the next order only needs a
    // number and its lines.
    ClearRecord();
}

const QStringList& TOrderForm::HeaderColumns()
{
    // The positions matter: StoreNewOrder rounds indexes 7 and 8 and inserts MoneyState at 9, in
    // front of UserID.
    static const QStringList columns{"OrderID", "CusId",   "CusName", "OrderType", "OrderState", "PayType",  "TumoverDate",
                                     "htMoney", "yfMoney", "UserID",  "UserName",  "DeptID",     "DeptName", "Date1"};
    return columns;
}

const QStringList& TOrderForm::LineColumns()
{
    // SumMoney at index 6 is the amount StoreNewOrder rounds; ShowRecord maps these positions to
    // grid columns.
    static const QStringList columns{"ProductName", "Colors", "cpxh", "Price", "Qty", "Units", "SumMoney", "WarnDate", "Memo1"};
    return columns;
}

TOrderForm::StoreOutcome TOrderForm::StoreNewOrder(const QVariantList& header, const QList<QVariantList>& lines)
{
    // The number is also the OrderID of every line written below.
    const QVariant number = header.value(0);
    // Both NumberExists results leave the transaction uncommitted, so nothing of the order is
    // written; any other DbError goes on to the caller.
    try {
        // The header and all its lines are stored together or not at all.
        TTransaction transaction;
        // A number any user's order bears already is refused, decided inside the write: on the
        // file the transaction holds the write lock, on the server the unique index refuses a
        // number stored meanwhile.
        if (GetSqlCount(QStringLiteral("select count(1) from %1 where OrderID=?").arg(SqlDialect::Everyone(QStringLiteral("hb_OrderInfo"))),
                        {number}) > 0)
            return StoreOutcome::NumberExists;
        // The customer chosen is held until the commit: an order never points at a customer
        // another user deleted meanwhile.
        if (const QVariant customer = header.value(1); !customer.isNull())
            dm().HoldRows(QStringLiteral("hb_CustomerInfo"), QStringLiteral("ID"), customer,
                          QStringLiteral("此客户已被其他用户删除，订单没有保存！"));
        // The header first: on the server a line may only be written for an order the user sees.
        QStringList columns = HeaderColumns();
        // values is a copy, so the rounding and the MoneyState insert leave the caller's header as
        // it was.
        QVariantList values = header;
        values[7] = money::Rounded(values.value(7).toDouble());   // the total and what was paid, to the fen
        values[8] = money::Rounded(values.value(8).toDouble());
        columns.insert(9, QStringLiteral("MoneyState"));   // a new order has received nothing yet
        values.insert(9, 0);
        dm().InsertRow(QStringLiteral("hb_OrderInfo"), columns, values);
        // Each line is taken by value, so rounding its amount changes only the copy that is
        // written.
        for (QVariantList line : lines) {
            // A line with six values or fewer, or with a null amount, is written as given.
            if (line.size() > 6 && !line.value(6).isNull())
                line[6] = money::Rounded(line.value(6).toDouble());   // the line's amount, to the fen
            // Each row starts with the order number, to match the OrderID column placed before
            // LineColumns().
            dm().InsertRow(QStringLiteral("hb_OrderDetail"), QStringList{QStringLiteral("OrderID")} + LineColumns(),
                           QVariantList{number} + line);
        }
        transaction.commit();
    } catch (const DbError& e) {
        // Another user may have saved the same number since the check: nothing of this order is kept.
        if (e.IsDuplicateKey())
            return StoreOutcome::NumberExists;
        // Any other failure goes on to the caller, which shows it.
        throw;
    }
    return StoreOutcome::Saved;
}

// The number column stays. Every cell from ColProduct on is emptied with filling raised, so no
// lookup or recompute runs, and the total goes back to "0".
void TOrderForm::ClearRecord()
{
    OrderID->clear();
    htMoney->setText(QStringLiteral("0"));
    filling = true;
    for (int row = 1; row <= LineCount; ++row)
        for (int col = ColProduct; col < ColumnCount; ++col)
            SetCellText(row, col, QString());
    filling = false;
}

void TOrderForm::ShowRecord()
{
    // stored is replaced on each call. When the order is not found it stays empty, and the fields
    // keep what FormShow put in them.
    stored = order::LoadStoredOrder(RecordID);
    if (!stored)
        return;
    const QSqlRecord& header = stored->header;
    OrderID->setText(header.value(QStringLiteral("OrderID")).toString());
    CusId = header.value(QStringLiteral("CusId")).toString();
    CusName->setText(header.value(QStringLiteral("CusName")).toString());
    PayType->setCurrentText(header.value(QStringLiteral("PayType")).toString());
    OrderType->setCurrentText(header.value(QStringLiteral("OrderType")).toString());
    OrderState->setCurrentText(header.value(QStringLiteral("OrderState")).toString());
    // The amounts are shown as stored, not recomputed, so the total shown is the stored one until
    // a line is committed.
    htMoney->setText(ui::CellText(header.value(QStringLiteral("htMoney"))));
    yfMoney->setText(ui::CellText(header.value(QStringLiteral("yfMoney"))));
    TumoverDate->setDate(ui::StoredDate(header.value(QStringLiteral("TumoverDate"))));

    // LineColumns() order: ProductName, Colors, cpxh, Price, Qty, Units, SumMoney, WarnDate, Memo1.
    const Column shownIn[] = {ColProduct, ColColors, ColModel, ColPrice, ColQty, ColUnits, ColAmount, ColWarnDate, ColMemo};
    filling = true;
    // Only the first LineCount stored lines fit the grid; the rest stay in stored, and SaveChange
    // writes them back unchanged.
    for (int row = 1; row <= LineCount && row <= stored->lines.size(); ++row) {
        const QVariantList& line = stored->lines.at(row - 1);
        // shownIn maps each of the nine LineColumns() positions to its grid column. A shorter line
        // fills only its first cells, and the reminder goes through StoredDate and DateText.
        for (int i = 0; i < line.size() && i < int(std::size(shownIn)); ++i)
            SetCellText(row, shownIn[i],
                        shownIn[i] == ColWarnDate ? ui::DateText(ui::StoredDate(line.at(i))) : ui::CellText(line.at(i)));
    }
    filling = false;
}
