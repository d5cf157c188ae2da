/*
 * Shows the audit log as a filtered list, newest first. FormShow fills the user and kind boxes and
 * then runs a first search. SearchClick turns the inputs into a SQL condition with positional
 * parameters, keeps it in FilterText and FilterParams, and refreshes the list; Statement reads
 * those two fields to build the query. Two grid columns hold packed text that a delegate, and the
 * export, turn into words. Restore and undo-merge act on the selected row and then refresh the
 * list.
 */
#include "admin/AuditLogUnit.h"

#include "data/AuditRestore.h"
#include "data/AuditText.h"
#include "data/CurrentUser.h"
#include "data/SqlDialect.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "ui/DateInput.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"
#include "ui/XlsExport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

namespace {
TListConfig AuditLogConfig()
{
    TListConfig c;
    c.table = QStringLiteral("hb_AuditLog");
    c.columns = {{QStringLiteral("LogTime"), QStringLiteral("时间")},
                 {QStringLiteral("UserText"), QStringLiteral("用户")},
                 {QStringLiteral("Action"), QStringLiteral("操作")},
                 {QStringLiteral("ObjectText"), QStringLiteral("对象")},
                 {QStringLiteral("ContentText"), QStringLiteral("内容")}};
    c.hiddenFields = {QStringLiteral("OpID")};
    // ID comes second so that rows logged with the same LogTime still keep a fixed order, the
    // later-inserted row first.
    c.orderBy = {TOrderTerm::Desc(QStringLiteral("LogTime")), TOrderTerm::Desc(QStringLiteral("ID"))};
    c.countFormat = QStringLiteral("共：%1 条记录 ");
    c.gridName = QStringLiteral("AuditGrid");
    return c;
}

// The record and the change, kept packed in the rows (AuditText::ObjectColumn, ContentColumn),
// shown in words.
class TAuditCellDelegate : public QStyledItemDelegate {
public:
    // words is a plain function pointer, so one delegate class serves both the object column and
    // the content column. It changes only the displayed text; the model keeps the packed value.
    TAuditCellDelegate(QObject* parent, QString (*words)(const QString&)) : QStyledItemDelegate(parent), words(words) {}
    QString displayText(const QVariant& value, const QLocale&) const override { return words(value.toString()); }

private:
    QString (*words)(const QString&);
};

QString ObjectWords(const QString& packed) { return AuditText::ObjectCell(packed); }
QString ContentWords(const QString& packed) { return AuditText::ContentCell(packed); }

// This label is used both as the user-box item for rows without a user and as the coalesce text in
// Statement. Both uses must stay the same string for that filter to match what the grid shows.
const QString OutsideUser = QStringLiteral("外部修改");
}

TAuditLogForm::TAuditLogForm(QWidget* parent)
    : TListScreen(AuditLogConfig(), parent), DateFrom(new TDateInput(this)), DateTo(new TDateInput(this)),
      UserBox(new QComboBox(this)), KindBox(new QComboBox(this)), SearchText(new QLineEdit(this))
{
    setObjectName(QStringLiteral("AuditLogForm"));
    DateFrom->setObjectName(QStringLiteral("DateFrom"));
    DateTo->setObjectName(QStringLiteral("DateTo"));
    UserBox->setObjectName(QStringLiteral("UserBox"));
    KindBox->setObjectName(QStringLiteral("KindBox"));
    SearchText->setObjectName(QStringLiteral("SearchText"));
    SearchText->setPlaceholderText(QStringLiteral("对象、用户或内容"));

    auto* filters = new QWidget(this);
    auto* row = new QHBoxLayout(filters);
    row->setContentsMargins(4, 4, 4, 4);
    const auto label = [&](const QString& text, QWidget* input) {
        auto* caption = new QLabel(text, filters);
        caption->setBuddy(input);
        row->addWidget(caption);
        row->addWidget(input);
    };
    label(QStringLiteral("从："), DateFrom);
    label(QStringLiteral("到："), DateTo);
    label(QStringLiteral("用户："), UserBox);
    label(QStringLiteral("对象："), KindBox);
    label(QStringLiteral("内容："), SearchText);
    auto* search = ui::Button(filters, QStringLiteral("SearchButton"), QStringLiteral("查询"));
    row->addWidget(search);
    row->addStretch(1);
    SetToolRow(filters);

    QWidget* bar = ui::ToolBar(this);
    auto* restore = ui::AddToolButton(bar, QStringLiteral("RestoreButton"), QStringLiteral("恢复"), QStyle::SP_BrowserReload);
    auto* undo = ui::AddToolButton(bar, QStringLiteral("UndoMergeButton"), QStringLiteral("撤销合并"), QStyle::SP_ArrowBack);
    auto* exportButton = ui::AddToolButton(bar, QStringLiteral("ExportButton"), QStringLiteral("导出"), QStyle::SP_DialogSaveButton);
    auto* closeButton = ui::AddToolButton(bar, QStringLiteral("CloseButton"), QStringLiteral("关闭"), QStyle::SP_DialogCloseButton);
    ui::EndToolBar(bar);
    SetBottomBar(bar);

    Grid()->horizontalHeader()->setStretchLastSection(true);   // 内容 takes the room left
    // Indices follow the column order of Statement, with ID at 0, so 4 is ObjectText and 5 is
    // ContentText. If columns are reordered in Statement, these indices must change too.
    Grid()->setItemDelegateForColumn(4, new TAuditCellDelegate(Grid(), &ObjectWords));
    Grid()->setItemDelegateForColumn(5, new TAuditCellDelegate(Grid(), &ContentWords));

    connect(search, &QPushButton::clicked, this, ui::guarded([this] { SearchClick(); }));
    connect(SearchText, &QLineEdit::returnPressed, this, ui::guarded([this] { SearchClick(); }));
    connect(restore, &QToolButton::clicked, this, ui::guarded([this] { RestoreClick(); }));
    connect(undo, &QToolButton::clicked, this, ui::guarded([this] { UndoMergeClick(); }));
    connect(exportButton, &QToolButton::clicked, this, ui::guarded([this] { ExportClick(); }));
    connect(closeButton, &QToolButton::clicked, this, [this] { close(); });
}

void TAuditLogForm::FillChoices()
{
    // The current texts are read before the boxes are cleared, so that a refill (each FormShow)
    // keeps the user's choice when that entry still exists.
    const QString user = UserBox->currentText();
    const QString kind = KindBox->currentText();
    UserBox->clear();
    UserBox->addItem(QStringLiteral("全部"));
    QSqlQuery q = dm().Run(QStringLiteral("select UseName from hb_SysUser order by ID"));
    while (q.next())
        if (!q.value(0).toString().isEmpty())
            UserBox->addItem(q.value(0).toString());
    // Added last, after the real users, so index 0 stays "全部", which Condition reads as no user
    // filter.
    UserBox->addItem(OutsideUser);
    KindBox->clear();
    KindBox->addItem(QStringLiteral("全部"));
    for (const QString& table : AuditText::LoggedTables())
        KindBox->addItem(AuditText::KindName(table), table);
    if (const int at = UserBox->findText(user); at >= 0)
        UserBox->setCurrentIndex(at);
    if (const int at = KindBox->findText(kind); at >= 0)
        KindBox->setCurrentIndex(at);
}

void TAuditLogForm::FormShow()
{
    FillChoices();
    SearchClick();
}

// Each part pushes its parameters right after adding its own placeholders. The order of params
// therefore follows the order of the "?" in the joined text. An empty string means no condition at
// all.
TSqlCondition TAuditLogForm::Condition() const
{
    QStringList parts;
    QVariantList params;
    // On the server the log's policy keeps each user to his scope; on the file the same scope
    // is the statement's.
    if (!dm().IsServer() && !CurrentUser.isAdministrator()) {
        // The scope is written against the record columns UserID and DeptID. The textual replace
        // moves it onto the log's OwnerID and OwnerDept. For example, a scope reading "UserID=?"
        // becomes "OwnerID=?" with the same parameter.
        const TSqlCondition scope = DataScopeCondition(CurrentUser, QString());
        if (!scope.sql.isEmpty()) {
            QString owner = scope.sql;
            owner.replace(QStringLiteral("UserID"), QStringLiteral("OwnerID")).replace(QStringLiteral("DeptID"), QStringLiteral("OwnerDept"));
            parts << QStringLiteral("(%1)").arg(owner);
            params << scope.params;
        }
    }
    if (DateFrom->Date().isValid()) {
        parts << QStringLiteral("LogTime >= ?");
        // The From date is widened to the start of its day and the To date to its last second, so
        // both days are included in full.
        params << DateFrom->Date().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    }
    if (DateTo->Date().isValid()) {
        parts << QStringLiteral("LogTime <= ?");
        params << DateTo->Date().toString(QStringLiteral("yyyy-MM-dd 23:59:59"));
    }
    if (UserBox->currentIndex() > 0) {
        // Rows without a user are the ones Statement labels OutsideUser, so choosing that item
        // filters on a null UserID rather than on the name.
        if (UserBox->currentText() == OutsideUser) {
            parts << QStringLiteral("UserID is null");
        } else {
            parts << QStringLiteral("UserName = ?");
            params << UserBox->currentText();
        }
    }
    if (KindBox->currentIndex() > 0) {
        parts << QStringLiteral("TableName = ?");
        // On the server the stored table name is compared in lower case, so the item's table name
        // is lowered there first.
        params << (dm().IsServer() ? KindBox->currentData().toString().toLower() : KindBox->currentData().toString());
    }
    if (const QString text = SearchText->text().trimmed(); !text.isEmpty()) {
        QStringList any;
        for (const QString& column : {QStringLiteral("RowName"), QStringLiteral("UserName"), QStringLiteral("cast(OldValues as text)"),
                                      QStringLiteral("cast(NewValues as text)")}) {
            // Each of the four columns gets its own placeholder, so the same search text is pushed
            // four times. For example, the text "abc" adds four parameters and "(… or … or … or
            // …)".
            any << SqlDialect::Like(column);
            params << SqlDialect::LikeContains(text);
        }
        parts << QStringLiteral("(%1)").arg(any.join(QStringLiteral(" or ")));
    }
    return {parts.join(QStringLiteral(" and ")), params};
}

TSelect TAuditLogForm::Statement() const
{
    TSelect rows;
    rows.Column(QStringLiteral("ID"))
        .Column(QStringLiteral("LogTime"))
        .Column(QStringLiteral("coalesce(UserName, '%1')").arg(OutsideUser), QStringLiteral("UserText"))
        .Column(QStringLiteral("Action"))
        .Column(AuditText::ObjectColumn(), QStringLiteral("ObjectText"))
        .Column(AuditText::ContentColumn(), QStringLiteral("ContentText"))
        .Column(QStringLiteral("OpID"))
        .From(QStringLiteral("hb_AuditLog"))
        .OrderBy(config.orderBy)
        .Key(QStringLiteral("ID"));
    // "1=1" is how SearchClick marks an empty filter, so neither it nor an empty text adds a where
    // clause.
    if (!FilterText.isEmpty() && FilterText != QLatin1String("1=1"))
        rows.Where(FilterText, FilterParams);
    return rows;
}

void TAuditLogForm::SearchClick()
{
    const TSqlCondition condition = Condition();
    // An empty condition is stored as "1=1", which Statement recognises and leaves out. This keeps
    // a run search distinct from a FilterText that was never set.
    FilterText = condition.sql.isEmpty() ? QStringLiteral("1=1") : condition.sql;
    FilterParams = condition.params;
    RefreshList();
}

void TAuditLogForm::RestoreClick()
{
    if (RowCount() == 0)
        return;
    // Only rows whose action is "删除" can be restored; the check reads the hidden-free Action
    // column of the selected row.
    if (SelectedValue(QStringLiteral("Action")).toString() != QStringLiteral("删除")) {
        ui::ShowMessage(QStringLiteral("只能恢复已删除的记录。"));
        return;
    }
    if (!ui::AskQuestion(QStringLiteral("是否恢复此记录？"), QStringLiteral("提示")))
        return;
    // RestoreDeleted returns an empty string on success and otherwise the text to show. The list
    // is refreshed either way, so the new log rows become visible.
    const QString refusal = AuditRestore::RestoreDeleted(SelectedID());
    ui::ShowMessage(refusal.isEmpty() ? QStringLiteral("记录已恢复！") : refusal);
    RefreshList();
}

void TAuditLogForm::UndoMergeClick()
{
    if (RowCount() == 0)
        return;
    const QVariant op = SelectedValue(QStringLiteral("OpID"));
    // A null OpID means the row belongs to no recorded operation. Otherwise IsMerge decides
    // whether that operation was a customer merge.
    if (op.isNull() || !AuditRestore::IsMerge(op.toLongLong())) {
        ui::ShowMessage(QStringLiteral("请选择一次客户合并的记录。"));
        return;
    }
    if (!ui::AskQuestion(QStringLiteral("是否撤销此次合并？"), QStringLiteral("提示")))
        return;
    const QString refusal = AuditRestore::UndoOperation(op.toLongLong());
    ui::ShowMessage(refusal.isEmpty() ? QStringLiteral("合并已撤销！") : refusal);
    RefreshList();
}

void TAuditLogForm::ExportClick()
{
    ui::TExportSource source = ui::GridSource(Grid());
    // The grid source would export the packed raw values of these two columns. Swapping in a text
    // function makes the file show the same words as the delegates.
    for (ui::TExportColumn& column : source.columns) {
        if (column.field == QLatin1String("ObjectText"))
            column.text = [](const QVariant& value) { return AuditText::ObjectCell(value.toString()); };
        if (column.field == QLatin1String("ContentText"))
            column.text = [](const QVariant& value) { return AuditText::ContentCell(value.toString()); };
    }
    ui::ExportToXls(this, source, QStringLiteral("操作日志.xls"));
}
