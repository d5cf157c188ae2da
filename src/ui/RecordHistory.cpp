/*
 * Shows one table row's change history from hb_AuditLog in a modal dialog, newest first. The
 * constructor builds a TSelect filtered by table name and row id and opens it in a TQueryModel
 * behind a grid. The grid hides the key column, and a delegate rewrites the content column's text
 * through AuditText::ContentCell. ShowRecordHistory builds the dialog on the stack and runs it
 * modally.
 */
#include "ui/RecordHistory.h"

#include "data/AuditText.h"
#include "data/Select.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"
#include "ui/QueryModel.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Changes only the text painted in a cell; the model's value stays as the query returned it.
class TContentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale&) const override { return AuditText::ContentCell(value.toString()); }
};
}

TRecordHistoryForm::TRecordHistoryForm(QWidget* parent, const QString& table, qlonglong rowId)
    : QDialog(parent), grid(new QTableView(this)), model(new TQueryModel(this))
{
    setObjectName(QStringLiteral("RecordHistoryForm"));
    setWindowTitle(QStringLiteral("修改记录"));
    grid->setObjectName(QStringLiteral("HistoryGrid"));
    auto* close = ui::Button(this, QStringLiteral("CloseButton"), QStringLiteral("关闭"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid, 1);
    layout->addLayout(ui::ButtonRow({close}));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // The server keeps the tables' names in lower case.
    const QString logged = dm().IsServer() ? table.toLower() : table;
    TSelect rows;
    rows.Column(QStringLiteral("ID"))
        .Column(QStringLiteral("LogTime"))
        .Column(QStringLiteral("coalesce(UserName, '外部修改')"), QStringLiteral("UserText"))
        .Column(QStringLiteral("Action"))
        .Column(AuditText::ContentColumn(), QStringLiteral("ContentText"))
        .From(QStringLiteral("hb_AuditLog"))
        .Where(QStringLiteral("TableName = ? and RowID = ?"), {logged, rowId})
        .OrderBy({TOrderTerm::Desc(QStringLiteral("ID"))})
        .Key(QStringLiteral("ID"));
    grid->setModel(model);
    ui::SetupGrid(grid);
    // Column 4 is ContentText, the fifth selected column (ID 0, LogTime 1, UserText 2, Action 3).
    grid->setItemDelegateForColumn(4, new TContentDelegate(grid));
    // Four titles for the four shown columns; the ID column gets none because it is hidden below.
    model->SetTitles({QStringLiteral("时间"), QStringLiteral("用户"), QStringLiteral("操作"), QStringLiteral("内容")}, 1);
    model->Open(rows);
    // Hidden after Open, because a column that does not exist yet in the model cannot be hidden.
    grid->setColumnHidden(0, true);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Fitted last, once the hidden column and the stretched last section are settled.
    ui::FitColumns(grid);
    resize(820, 420);
}

namespace ui {
void ShowRecordHistory(QWidget* parent, const QString& table, qlonglong rowId)
{
    // Lives on the stack, so it is destroyed when RunModal returns.
    TRecordHistoryForm form(parent, table, rowId);
    RunModal(&form);
}
}
