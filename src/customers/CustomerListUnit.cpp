/*
 * Runs the user's customer list: a side panel with the search type, the search text and the 可能重复
 * box, and a toolbar whose buttons reach the editor, the overview, import, merge, release and
 * delete. Each search rebuilds FilterText from the own-rows filter, adds the typed condition and
 * then, when ticked, the possible-duplicate condition, before the list is read again. Delete and
 * merge check their conditions once before asking the user, and again inside a transaction that
 * holds the customer row.
 */
#include "customers/CustomerListUnit.h"

#include "data/CurrentUser.h"
#include "data/CustomerPool.h"
#include "data/CustomerFields.h"
#include "data/SqlDialect.h"
#include "data/SunUnit.h"
#include "data/DbError.h"
#include "data/dmUnit.h"
#include "customers/AttachmentStore.h"
#include "customers/CustomerInfoUnit.h"
#include "customers/CustomerMerge.h"
#include "customers/ImportUnit.h"
#include "ui/FormParts.h"
#include "customers/SeeCustomerUnit.h"
#include "customers/getCustomerUnit.h"
#include "ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Shown from both attachment checks in DeleteCustomer: the one before the question and the one
// inside the transaction.
const QString AttachmentsFirst = QStringLiteral("请先删除此客户的附件，再删除此客户！");
// Columns come from the catalogue's List use, in its order; sorting by Date1 and then ID gives a
// stable oldest-first order even when many customers share a date.
TListConfig CustomerListConfig()
{
    TListConfig c;
    c.table = CustomerFields().Table();
    for (const auto& [column, title] : CustomerFields().ColumnsIn(TFieldUse::List))
        c.columns << TGridColumn{column, title};
    c.orderBy = {"Date1", "ID"};
    c.countFormat = "共：%1 条记录 ";
    c.countLabelName = "SumCount";
    return c;
}
}

// Maps the side panel's display text to one column. An unknown type gives an empty condition,
// which FindCustomers recognises by its empty sql and leaves out.
SqlDialect::Condition CustomerSearch(const QString& type, const QString& text)
{
    QString column;
    if (type == QStringLiteral("客户名称"))
        column = "Customer";
    else if (type == QStringLiteral("客户简称"))
        column = "CusName";
    else if (type == QStringLiteral("客户编号"))
        column = "CusCode";
    else if (type == QStringLiteral("电话"))
        column = "CusPhone";
    else if (type == QStringLiteral("邮箱"))
        column = "CusMail";
    if (column.isEmpty())
        return {};
    // A telephone is either number, found by its last digits however it was stored.
    const QStringList columns = column == QLatin1String("CusPhone") ? QStringList{"CusPhone", "CusMovePhone"} : QStringList{column};
    return SqlDialect::Contains("hb_CustomerInfo", columns, text);
}

// The search types the side panel offers; each one has a matching branch in CustomerSearch.
const QStringList CustomerSearchTypes{"客户名称", "客户简称", "客户编号", "电话", "邮箱"};

TCustomerListForm::TCustomerListForm(QWidget* parent) : TListScreen(CustomerListConfig(), parent)
{
    setObjectName("CustomerListForm");
    QWidget* searchPanel = ui::SearchPanel(this, CustomerSearchTypes, &TypeName, &TypeText);
    SetSidePanel(searchPanel);
    DuplicateCheck = new QCheckBox(QStringLiteral("可能重复"), searchPanel);
    DuplicateCheck->setObjectName("DuplicateCheck");
    DuplicateCheck->setToolTip(QStringLiteral("只显示与数据范围内的其他客户名称、电话或邮箱相同的客户"));
    // Under the search box, above the panel's closing stretch.
    auto* searchLayout = static_cast<QVBoxLayout*>(searchPanel->layout());
    // count() - 1 puts the box before the last item of the layout, which must be the closing
    // stretch.
    searchLayout->insertWidget(searchLayout->count() - 1, DuplicateCheck);
    QWidget* bar = ui::ToolBar(this);
    auto* add = ui::AddToolButton(bar, "bsSkinSpeedButton1", "新增", QStyle::SP_FileDialogNewFolder);
    auto* edit = ui::AddToolButton(bar, "bsSkinSpeedButton2", "修改", QStyle::SP_FileDialogDetailedView);
    auto* find = ui::AddToolButton(bar, "bsSkinSpeedButton3", "查找", QStyle::SP_FileDialogContentsView);
    auto* import = ui::AddToolButton(bar, "ImportButton", "导入", QStyle::SP_DialogOpenButton);
    auto* merge = ui::AddToolButton(bar, "MergeButton", "合并", QStyle::SP_FileDialogToParent);
    auto* undoImport = ui::AddToolButton(bar, "UndoImportButton", "撤销导入", QStyle::SP_ArrowBack);
    auto* release = ui::AddToolButton(bar, "ReleaseButton", "放回公海", QStyle::SP_ArrowUp);
    auto* del = ui::AddToolButton(bar, "bsSkinSpeedButton4", "删除", QStyle::SP_TrashIcon);
    auto* close = ui::AddToolButton(bar, "bsSkinSpeedButton5", "关闭", QStyle::SP_DialogCloseButton);
    ui::EndToolBar(bar);
    SetBottomBar(bar);
    connect(add, &QToolButton::clicked, this, ui::guarded([this] { AddCustomer(); }));
    connect(edit, &QToolButton::clicked, this, ui::guarded([this] { EditCustomer(); }));
    connect(find, &QToolButton::clicked, this, ui::guarded([this] { FindCustomers(); }));
    // The list is read again only when ImportFromFile reports true.
    connect(import, &QToolButton::clicked, this, ui::guarded([this] { if (ImportFromFile(this, CustomerImport())) RefreshList(); }));
    connect(merge, &QToolButton::clicked, this, ui::guarded([this] { MergeButtonClick(); }));
    connect(DuplicateCheck, &QCheckBox::clicked, this, ui::guarded([this] { DuplicateCheckClick(); }));
    connect(undoImport, &QToolButton::clicked, this, ui::guarded([this] { if (UndoImport(TImportTarget::Customers)) RefreshList(); }));
    connect(release, &QToolButton::clicked, this, ui::guarded([this] { ReleaseCustomer(); }));
    connect(del, &QToolButton::clicked, this, ui::guarded([this] { DeleteCustomer(); }));
    connect(close, &QToolButton::clicked, this, [this] { CloseList(); });
    connect(TypeText, &QLineEdit::returnPressed, this, ui::guarded([this] { FindCustomers(); }));
}

void TCustomerListForm::FormShow()
{
    DuplicateCheck->setChecked(false);   // the filter goes with the search condition of the last visit
    SetOwnRowsFilter();
    RefreshList();
}

void TCustomerListForm::AddCustomer()
{
    // The list is refreshed however the dialog closed, because the editor can store a row before
    // the user closes it.
    TCustomerInfoForm dlg(this);
    dlg.EditMode = "add";
    dlg.Open();
    RefreshList();
}

void TCustomerListForm::EditCustomer()
{
    // With no rows there is no selected customer, so the editor does not open.
    if (RowCount() == 0)
        return;
    TCustomerInfoForm dlg(this);
    dlg.EditMode = "edit";
    dlg.RecordID = SelectedID();
    dlg.Open();
    RefreshList();
}

void TCustomerListForm::FindCustomers()
{
    // Resetting to the own-rows filter first keeps conditions from piling up: a second search
    // replaces the first search's condition instead of adding to it.
    SetOwnRowsFilter();
    const SqlDialect::Condition search = CustomerSearch(TypeName->currentText(), TypeText->text());
    if (!search.sql.isEmpty()) {
        FilterText += " and " + search.sql;
        FilterParams << search.params;
    }
    // Added after the search condition, so that both apply: for example, a name search with 可能重复
    // ticked lists only matching customers that also have a possible duplicate.
    AddDuplicateFilter();
    RefreshList();
}

void TCustomerListForm::DeleteCustomer()
{
    if (RowCount() == 0)
        return;
    const int id = SelectedID();
    // This first check lets the user get the message before the question is asked.
    if (GetSqlCount(SqlDialect::CountCustomerRows("hb_CustomerPerson", "CusID"), {id}) > 0) {
        ui::ShowMessage("请先删除联系人，再删除此客户！");
        return;
    }
    // Documents are kept as contacts are: deleted one by one first, never with the customer.
    if (attachments::CountForCustomer(id) > 0) {
        ui::ShowMessage(AttachmentsFirst);
        return;
    }
    if (!ui::AskQuestion("是否删除当前记录？", "提示"))
        return;
    // Both flags are set inside the transaction, and the messages are shown only after it closes,
    // so no dialog is open while the row is held.
    bool hasContacts = false;
    bool hasAttachments = false;
    ui::RunGuarded([&] {
        // Held first, so that no contact is added for it between the check and the delete.
        TTransaction transaction;
        dm().HoldRows("hb_CustomerInfo", "ID", id, DbError::SentenceOf(DbError::Kind::Gone), true);
        hasContacts = GetSqlCount(SqlDialect::CountCustomerRows("hb_CustomerPerson", "CusID"), {id}) > 0;
        // Checked only when there are no contacts, so each attempt shows at most one of the two
        // messages.
        hasAttachments = !hasContacts && attachments::CountForCustomer(id) > 0;
        if (!hasContacts && !hasAttachments) {
            dm().DeleteRow("hb_CustomerInfo", id);
            transaction.commit();
        }
    });
    if (hasContacts)
        ui::ShowMessage("请先删除联系人，再删除此客户！");
    if (hasAttachments)
        ui::ShowMessage(AttachmentsFirst);
    RefreshList();
}

void TCustomerListForm::CloseList() { close(); }

void TCustomerListForm::ShowCustomer()
{
    if (RowCount() == 0)
        return;
    TSeeCustomerForm dlg(this);
    dlg.EditMode = "see";
    dlg.RecordID = SelectedID();
    dlg.Open();
}

void TCustomerListForm::AddDuplicateFilter()
{
    // Without the tick the filter stays as FindCustomers left it.
    if (!DuplicateCheck->isChecked())
        return;
    // Stopped or failed (the error box says why), the list is shown without the filter and the
    // box cleared.
    bool found = false;
    const auto clearUnlessFound = qScopeGuard([&] {
        if (!found)
            DuplicateCheck->setChecked(false);
    });
    // When CatchUpKeys returns false, found stays false, so the guard clears the box and the list
    // is shown without the filter.
    if (!CatchUpKeys())
        return;
    // All the IDs go in as a single bound value, which is matched by the InKeys condition on ID.
    const QString keys = SqlDialect::KeyList(PossibleDuplicates(CurrentUser));
    // found is set only after PossibleDuplicates returns. If it throws, the guard still runs while
    // the exception leaves and clears the box.
    found = true;
    const QString condition = QStringLiteral(" and ") + SqlDialect::InKeys(QStringLiteral("ID"));
    FilterText += condition;
    FilterParams << keys;
    // The count's own filter, when it is not empty, gets the same condition and keys.
    if (!CountFilterText.isEmpty()) {
        CountFilterText += condition;
        CountFilterParams << keys;
    }
}

bool TCustomerListForm::CatchUpKeys()
{
    // When nothing is queued, no progress bar is made and no write transaction is started.
    const qlonglong queued = QueuedCustomerKeys();
    if (queued == 0)
        return true;
    ui::TJobProgress bar(this, QStringLiteral("DuplicateKeyProgress"), QStringLiteral("可能重复"),
                         QStringLiteral("正在整理客户的名称、电话和邮箱，以便查找可能重复的客户……"), int(KeyProgressFrom));
    // The count passed in is the number of customers done so far, and it can exceed queued because
    // customers written during the catch-up are stored too. min keeps the bar in range: with 3000
    // queued and batches of 2000, the bar reports 2000 and then 3000, not 4000. Returning false
    // from Report stops CatchUpCustomerKeys between batches.
    const bool done = CatchUpCustomerKeys([&](qlonglong count) { return bar.Report(int(std::min(count, queued)), int(queued)); });
    bar.Close();
    return done;
}

void TCustomerListForm::DuplicateCheckClick() { FindCustomers(); }

void TCustomerListForm::MergeButtonClick()
{
    if (RowCount() == 0)
        return;
    // The customer selected in the list is kept, and the one picked in the picker is merged into
    // it and deleted.
    const int keptId = SelectedID();
    // The picker offers only the customers within the user's data scope.
    struct Chosen : ICustomerReceiver {
        // Stays 0 when the picker sends nothing, or sends an ID that toLongLong cannot read;
        // either way the merge does not start.
        qlonglong id = 0;
        void ReceiveCustomer(int, const QString& chosenId, const QString&) override { id = chosenId.toLongLong(); }
    } chosen;
    TgetCustomerForm picker(this);
    picker.PickPurpose = 4;
    picker.Receiver = &chosen;
    picker.Scope = DataScopeAnd(CurrentUser);
    if (picker.Open() != QDialog::Accepted || chosen.id == 0)
        return;
    TCustomerMerge merge(CurrentUser, keptId, chosen.id);
    TMergeCounts counts;
    try {
        // Refusal loads both rows. Run compares them with the rows as they are at commit time, so
        // a change made by another user in between stops the merge.
        const QString refusal = merge.Refusal();
        if (!refusal.isEmpty()) {
            ui::ShowMessage(refusal);
            return;
        }
        if (!ui::AskQuestion(QStringLiteral("是否将所选客户合并到当前客户？"), QStringLiteral("提示")))
            return;
        counts = merge.Run();
    } catch (const DbError& e) {
        ui::ShowFailure(QStringLiteral("无法合并客户"), e);
        RefreshList();
        return;
    }
    ui::ShowMessage(counts.Text());
    // A list of possible duplicates is looked for again: the pair may be the last of its kind.
    if (DuplicateCheck->isChecked())
        FindCustomers();
    else
        RefreshList();
}

void TCustomerListForm::ReleaseCustomer()
{
    if (RowCount() == 0)
        return;
    // The ID is read before the question, so the selection the user saw is the one that gets
    // released.
    const int id = SelectedID();
    if (!ui::AskQuestion(QStringLiteral("是否将此客户放回公海？放回后所有人都可以领取。"), QStringLiteral("提示")))
        return;
    bool released = false;
    // pool::Release returns false when the user no longer owns the customer, and that case gets
    // the second message.
    ui::RunGuarded([&] { released = pool::Release(CurrentUser, id, QStringLiteral("放回公海")); });
    if (released)
        ui::ShowMessage(QStringLiteral("已放回公海！"));
    else
        ui::ShowMessage(QStringLiteral("此客户已不属于您，不能放回公海！"));
    RefreshList();
}
