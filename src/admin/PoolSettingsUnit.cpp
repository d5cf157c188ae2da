/*
 * Edits the customer-pool settings as one pool::TSettings: a general return-days value, a
 * per-salesperson limit, and optional return days per customer type. FormShow fills the two
 * inputs, lists the dictionary's customer types followed by types present only in typeDays, and
 * gives each row a line edit that stays empty when the type has no value of its own. SaveClick
 * validates every number with Count before anything is written, puts only non-empty type rows into
 * typeDays, and hands the result to pool::SaveSettings through ui::Stored.
 */
#include "admin/PoolSettingsUnit.h"

#include "data/CustomerPool.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"
#include "ui/InputRules.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

#include <optional>

namespace {
// The dictionary's category of customer types.
const QString CustomerTypes = QStringLiteral("A010");

// A whole number of at least 0 typed in edit; nothing (after naming the input) otherwise.
std::optional<int> Count(QLineEdit* edit, const QString& caption)
{
    // The text is trimmed, and an empty text fails toInt, so the two general inputs cannot be left
    // empty.
    const QString text = edit->text().trimmed();
    bool ok = false;
    const int value = text.toInt(&ok);
    // Accepts 0 to 100000 inclusive. "0" passes, while "-1", "100001" and "abc" are refused with
    // the caption in the message.
    if (!ok || value < 0 || value > 100000) {
        ui::ShowMessage(QStringLiteral("%1必须是 0 到 100000 之间的整数！").arg(caption));
        // The refused input takes the focus, so the user lands on the value to correct.
        edit->setFocus();
        return std::nullopt;
    }
    return value;
}
}

TPoolSettingsForm::TPoolSettingsForm(QWidget* parent)
    : TEditorDialog(parent), ReturnDays(ui::Number(this, QStringLiteral("ReturnDays"), QStringLiteral("退回天数"))),
      MaxOwned(ui::Number(this, QStringLiteral("MaxOwned"), QStringLiteral("每人客户上限"))), TypeDaysGrid(new QTableWidget(0, 2, this)),
      btnSave(ui::Button(this, QStringLiteral("btnSave"), QStringLiteral("保存"))),
      btnClose(ui::Button(this, QStringLiteral("btnClose"), QStringLiteral("关闭")))
{
    setObjectName(QStringLiteral("PoolSettingsForm"));
    setWindowTitle(QStringLiteral("公海设置"));
    resize(460, 420);
    TypeDaysGrid->setObjectName(QStringLiteral("TypeDaysGrid"));
    TypeDaysGrid->setHorizontalHeaderLabels({QStringLiteral("客户类型"), QStringLiteral("退回天数")});
    TypeDaysGrid->verticalHeader()->setVisible(false);
    TypeDaysGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    TypeDaysGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TypeDaysGrid->setSelectionMode(QAbstractItemView::NoSelection);
    auto* grid = new QGridLayout;
    ui::Row(grid, 0, 0, QStringLiteral("退回天数"), ReturnDays);
    ui::Row(grid, 1, 0, QStringLiteral("每人客户上限"), MaxOwned);
    auto* note = new QLabel(QStringLiteral("客户的最后一次拜访（没有拜访时为添加日期）距今超过退回天数，即自动退回公海；0 为不退回。"
                                           "客户类型的天数留空时按上面的退回天数。每人客户上限为 0 时不限。"),
                            this);
    note->setWordWrap(true);
    connect(btnSave, &QPushButton::clicked, this, ui::guarded([this] { SaveClick(); }));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(note);
    layout->addWidget(TypeDaysGrid, 1);
    layout->addLayout(ui::ButtonRow({btnSave, btnClose}));
}

void TPoolSettingsForm::FormShow()
{
    const pool::TSettings settings = pool::LoadSettings();
    ReturnDays->setText(QString::number(settings.returnDays));
    MaxOwned->setText(QString::number(settings.maxOwned));
    // The dictionary's types in their order, then types that only a rule still names.
    QStringList types;
    QSqlQuery dictionary = dm().Run(QStringLiteral("select Datum from hb_SysCodeChild where CodeNum=? order by xh,ID"), {CustomerTypes});
    while (dictionary.next())
        if (const QString type = dictionary.value(0).toString(); !type.isEmpty() && !types.contains(type))
            types << type;
    // Types kept only in the settings still get a row, so their values are neither hidden nor lost
    // on the next save.
    for (auto it = settings.typeDays.cbegin(); it != settings.typeDays.cend(); ++it)
        if (!types.contains(it.key()))
            types << it.key();
    TypeDaysGrid->setRowCount(int(types.size()));
    for (int row = 0; row < types.size(); ++row) {
        TypeDaysGrid->setItem(row, 0, new QTableWidgetItem(types[row]));
        // The cell input is built with the type name as its caption.
        auto* days = ui::Number(TypeDaysGrid, QStringLiteral("Days%1").arg(row), types[row]);
        days->setPlaceholderText(QStringLiteral("按退回天数"));
        // Only types with their own value get a number, and a stored 0 shows as "0". An empty
        // input means the general value applies.
        if (settings.typeDays.contains(types[row]))
            days->setText(QString::number(settings.typeDays.value(types[row])));
        TypeDaysGrid->setCellWidget(row, 1, days);
    }
}

void TPoolSettingsForm::SaveClick()
{
    pool::TSettings settings;
    // Checked in screen order. The first bad value stops the whole save.
    const auto returnDays = Count(ReturnDays, QStringLiteral("退回天数"));
    if (!returnDays)
        return;
    const auto maxOwned = Count(MaxOwned, QStringLiteral("每人客户上限"));
    if (!maxOwned)
        return;
    settings.returnDays = *returnDays;
    settings.maxOwned = *maxOwned;
    for (int row = 0; row < TypeDaysGrid->rowCount(); ++row) {
        auto* days = qobject_cast<QLineEdit*>(TypeDaysGrid->cellWidget(row, 1));
        // An empty type row is left out of typeDays, so that type follows the general return days.
        if (!days || days->text().trimmed().isEmpty())
            continue;
        const QString type = TypeDaysGrid->item(row, 0)->text();
        // The message names the type, for example “A”的退回天数, since the grid's inputs carry no
        // caption of their own.
        const auto value = Count(days, QStringLiteral("“%1”的退回天数").arg(type));
        if (!value)
            return;
        settings.typeDays.insert(type, *value);
    }
    // settings starts empty, so only the types collected above are passed to SaveSettings.
    ui::Stored([&settings] { pool::SaveSettings(settings); }, QStringLiteral("保存成功！"), QStringLiteral("无法保存设置！"));
}
