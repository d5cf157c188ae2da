/*
 * Edits per-customer-type day limits stored in hb_NeglectRule. FormShow reads every rule into a
 * map, lists the dictionary's customer types in their order, appends any type only a rule still
 * names, and gives each row a spin box showing the rule's days or DefaultDays. SaveClick rewrites
 * the table inside one transaction. It deletes every rule and inserts one only for rows whose
 * value differs from DefaultDays, so a type left at 30 keeps no row.
 */
#include "admin/NeglectSettingsUnit.h"

#include "data/DbError.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The days a type has without a rule (the desk's default).
constexpr int DefaultDays = 30;
// The dictionary's category of customer types.
const QString CustomerTypes = QStringLiteral("A010");
}

TNeglectSettingsForm::TNeglectSettingsForm(QWidget* parent)
    : TEditorDialog(parent), TypeDaysGrid(new QTableWidget(0, 2, this)),
      btnSave(ui::Button(this, QStringLiteral("btnSave"), QStringLiteral("保存"))),
      btnClose(ui::Button(this, QStringLiteral("btnClose"), QStringLiteral("关闭")))
{
    setObjectName(QStringLiteral("NeglectSettingsForm"));
    setWindowTitle(QStringLiteral("久未跟进设置"));
    resize(420, 360);
    TypeDaysGrid->setObjectName(QStringLiteral("TypeDaysGrid"));
    TypeDaysGrid->setHorizontalHeaderLabels({QStringLiteral("客户类型"), QStringLiteral("未跟进天数")});
    TypeDaysGrid->verticalHeader()->setVisible(false);
    TypeDaysGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Cells cannot be edited or selected. The spin boxes set as cell widgets are the only inputs.
    TypeDaysGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TypeDaysGrid->setSelectionMode(QAbstractItemView::NoSelection);
    auto* note = new QLabel(QStringLiteral("客户的最后一次拜访（没有拜访时为添加日期）距今超过所设天数，即在桌面的“久未跟进客户”中列出。"
                                           "未设置的类型为 %1 天。")
                                .arg(DefaultDays),
                            this);
    note->setWordWrap(true);
    connect(btnSave, &QPushButton::clicked, this, ui::guarded([this] { SaveClick(); }));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(TypeDaysGrid, 1);
    layout->addLayout(ui::ButtonRow({btnSave, btnClose}));
}

void TNeglectSettingsForm::FormShow()
{
    // The dictionary's types in their order, then types that only a rule still names.
    QMap<QString, int> days;
    // Keyed by type name. A duplicate CusType in the table keeps the last value read.
    QSqlQuery rules = dm().Run(QStringLiteral("select CusType,Days from hb_NeglectRule"));
    while (rules.next())
        days.insert(rules.value(0).toString(), rules.value(1).toInt());
    QStringList types;
    QSqlQuery dictionary = dm().Run(QStringLiteral("select Datum from hb_SysCodeChild where CodeNum=? order by xh,ID"), {CustomerTypes});
    while (dictionary.next())
        if (const QString type = dictionary.value(0).toString(); !type.isEmpty() && !types.contains(type))
            types << type;
    // QMap iterates in key order, so types known only from a rule follow the dictionary's types
    // sorted by name.
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        if (!types.contains(it.key()))
            types << it.key();
    // The grid is rebuilt from scratch. setCellWidget deletes the widget a cell held before, so
    // spin boxes do not pile up.
    TypeDaysGrid->setRowCount(int(types.size()));
    for (int row = 0; row < types.size(); ++row) {
        TypeDaysGrid->setItem(row, 0, new QTableWidgetItem(types[row]));
        auto* box = new QSpinBox(TypeDaysGrid);
        box->setObjectName(QStringLiteral("Days%1").arg(row));
        // Values run from 1 to 3650 days, so a type can never be set to 0.
        box->setRange(1, 3650);
        box->setSuffix(QStringLiteral(" 天"));
        // A type with no rule shows DefaultDays.
        box->setValue(days.value(types[row], DefaultDays));
        TypeDaysGrid->setCellWidget(row, 1, box);
    }
}

void TNeglectSettingsForm::SaveClick()
{
    ui::Stored(
        [this] {
            TTransaction transaction;
            dm().Change(QStringLiteral("delete from hb_NeglectRule"));
            for (int row = 0; row < TypeDaysGrid->rowCount(); ++row) {
                const auto* box = qobject_cast<QSpinBox*>(TypeDaysGrid->cellWidget(row, 1));
                // A value equal to the default is not stored. For example, 30 leaves no row and 45
                // inserts (type, 45).
                if (box && box->value() != DefaultDays)
                    dm().Change(QStringLiteral("insert into hb_NeglectRule (CusType,Days) values (?,?)"),
                                {TypeDaysGrid->item(row, 0)->text(), box->value()});
            }
            // If any statement throws, this commit is never reached.
            transaction.commit();
        },
        QStringLiteral("保存成功！"), QStringLiteral("无法保存设置！"));
}
