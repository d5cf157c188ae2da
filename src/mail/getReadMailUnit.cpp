/*
 * Lets the user pick mail recipients from the hb_CustomerPerson contacts. Each search by customer
 * or contact name appends the matching rows, each with an unticked check cell, to an in-memory
 * table that is emptied each time the dialog is shown, so ticks from earlier searches stay. A
 * click anywhere in the check cell, or plain Space on any cell of the current row, flips the tick.
 * 确定 gathers the ticked addresses into result before accepting, and the static Pick hands that
 * string to its caller.
 */
#include "mail/getReadMailUnit.h"

#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"
#include "ui/QueryModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Column numbers in the order of the header labels; they index both getds and the view.
enum Column { ck, CusName, PersonName, eMail };

// The 选择 column: a click anywhere in the cell ticks or clears it (not only on the small box).
class TCheckCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // Presses and double clicks are consumed so that the release alone flips the tick, once
        // per click.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A right or middle button, or a release dragged outside the cell, changes nothing.
            if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
                return false;
            const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            // The new state is the opposite of the one read from the model; the return value tells
            // whether the model took it.
            return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        return false;
    }
};
}

TgetReadMailForm::TgetReadMailForm(QWidget* parent)
    : TEditorDialog(parent), txtFind(ui::Text(this, QStringLiteral("txtFind"))),
      bsSkinButton3(ui::Button(this, QStringLiteral("bsSkinButton3"), QStringLiteral("查找"))),
      DBGridEh1(new QTableView(this)), getds(new QStandardItemModel(0, 4, this)),
      bsSkinButton1(ui::Button(this, QStringLiteral("bsSkinButton1"), QStringLiteral("确定"))),
      bsSkinButton2(ui::Button(this, QStringLiteral("bsSkinButton2"), QStringLiteral("关闭")))
{
    setObjectName(QStringLiteral("getReadMailForm"));
    setWindowTitle(QStringLiteral("选择收件人"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(620, 420);

    getds->setObjectName(QStringLiteral("getds"));
    getds->setHorizontalHeaderLabels(
        {QStringLiteral("选择"), QStringLiteral("客户名称"), QStringLiteral("联系人"), QStringLiteral("邮箱")});
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    ui::SetupGrid(DBGridEh1);
    DBGridEh1->setModel(getds);
    DBGridEh1->setItemDelegateForColumn(ck, new TCheckCellDelegate(DBGridEh1));
    DBGridEh1->horizontalHeader()->setStretchLastSection(true);
    DBGridEh1->setColumnWidth(ck, 48);
    DBGridEh1->setColumnWidth(CusName, 200);
    DBGridEh1->setColumnWidth(PersonName, 110);
    // The filter sees Space on the table before the view does; see eventFilter.
    DBGridEh1->installEventFilter(this);

    auto* strip = new QHBoxLayout;
    strip->addWidget(new QLabel(QStringLiteral("客户名称或联系人："), this));
    strip->addWidget(txtFind, 1);
    strip->addWidget(bsSkinButton3);
    auto* buttons = ui::ButtonRow({bsSkinButton1, bsSkinButton2});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(strip);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(buttons);

    connect(bsSkinButton3, &QPushButton::clicked, this, ui::guarded([this] { SearchClick(); }));
    // Enter in the search box searches; keyPressEvent keeps it from also closing the dialog.
    connect(txtFind, &QLineEdit::returnPressed, this, ui::guarded([this] { SearchClick(); }));
    connect(bsSkinButton1, &QPushButton::clicked, this, ui::guarded([this] { ChooseClick(); }));
    connect(bsSkinButton2, &QPushButton::clicked, this, [this] { CloseClick(); });
}

bool TgetReadMailForm::Pick(QWidget* opener, QString* addresses)
{
    // The picker lives on the stack for this one call, so every Pick starts with an empty table
    // and no ticks.
    TgetReadMailForm picker(opener);
    // *addresses is left untouched when the picker closes without 确定.
    if (picker.Open() != QDialog::Accepted)
        return false;
    *addresses = picker.result;
    return true;
}

void TgetReadMailForm::FormShow()
{
    getds->removeRows(0, getds->rowCount());
    txtFind->setFocus();
}

void TgetReadMailForm::SearchClick()
{
    if (txtFind->text().isEmpty()) {
        ui::ShowMessage(QStringLiteral("查询条件不能为空！"));
        return;
    }
    SearchContacts(txtFind->text());
}

void TgetReadMailForm::SearchContacts(const QString& text)
{
    // The condition comes from SqlDialect::Contains over CusName and PersonName; its sql text is
    // spliced into the where clause and its params are bound to the query.
    const SqlDialect::Condition search = SqlDialect::Contains(
        QStringLiteral("hb_CustomerPerson"), {QStringLiteral("CusName"), QStringLiteral("PersonName")}, text);
    QSqlQuery q = dm().Run(QStringLiteral("select CusName,PersonName,eMail from hb_CustomerPerson where ") + search.sql +
                               QStringLiteral(" order by ID"),
                           search.params);
    // first marks where this search's rows begin. Example: with 3 rows shown and 2 matches, rows 3
    // and 4 are added and the current cell moves to row 3, column ck.
    const int first = getds->rowCount();
    while (q.next()) {
        auto* tick = new QStandardItem;
        // Checkable but not editable; the three text cells below are read-only.
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        tick->setCheckState(Qt::Unchecked);
        QList<QStandardItem*> row{tick};
        // Query fields 0 to 2 (CusName, PersonName, eMail) fill columns 1 to 3 in that order.
        for (int field = 0; field < 3; ++field) {
            auto* item = new QStandardItem(q.value(field).toString());
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            row << item;
        }
        getds->appendRow(row);
    }
    if (getds->rowCount() > first) {
        DBGridEh1->setCurrentIndex(getds->index(first, ck));
        DBGridEh1->scrollTo(getds->index(first, ck));
    }
}

QString TgetReadMailForm::ChosenAddresses() const
{
    QStringList addresses;
    QSet<QString> seen;
    for (int row = 0; row < getds->rowCount(); ++row) {
        if (getds->item(row, ck)->checkState() != Qt::Checked)
            continue;
        const QString address = getds->item(row, eMail)->text().trimmed();
        if (address.isEmpty() || seen.contains(address.toLower()))
            continue;
        seen.insert(address.toLower());
        addresses << address;
    }
    return addresses.join(QLatin1Char(';'));
}

void TgetReadMailForm::ChooseClick()
{
    // result is filled before accept so that Pick can read it once Open returns.
    result = ChosenAddresses();
    accept();
}

void TgetReadMailForm::CloseClick() { reject(); }

void TgetReadMailForm::ToggleRow(int row)
{
    // A row number outside the table is ignored.
    if (row < 0 || row >= getds->rowCount())
        return;
    QStandardItem* tick = getds->item(row, ck);
    tick->setCheckState(tick->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

bool TgetReadMailForm::eventFilter(QObject* watched, QEvent* event)
{
    // Space ticks or clears the current row, whichever of its cells is current.
    if (watched == DBGridEh1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Space with a modifier, and every other key, goes on to the base filter; plain Space is
        // consumed so the table does not act on it as well.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            ToggleRow(ui::CurrentRow(DBGridEh1));
            return true;
        }
    }
    return TEditorDialog::eventFilter(watched, event);
}

void TgetReadMailForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;   // Enter searches from the text box; it never closes the picker
    TEditorDialog::keyPressEvent(event);   // Esc closes without choosing
}
