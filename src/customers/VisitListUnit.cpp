/*
 * Shows a list screen over hb_VisitInfo, configured by VisitListConfig, with a search panel and a
 * toolbar of five buttons. FormShow and each search start from SetOwnRowsFilter; a search then
 * appends its own condition before refreshing. Add and edit open a TVisitInfoForm in the matching
 * mode and refresh the list once it returns, whatever the dialog's outcome. Delete asks first and
 * refreshes afterwards.
 */
#include "customers/VisitListUnit.h"

#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "ui/FormParts.h"
#include "customers/VisitInfoUnit.h"
#include "ui/Dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

namespace {
// Each column pairs a stored field with its header. Rows are sorted by Date1 descending, and ID,
// also descending, breaks ties between rows with the same Date1.
TListConfig VisitListConfig()
{
    TListConfig c;
    c.table = "hb_VisitInfo";
    c.columns = {{"VisCode", "编号"},       {"CusName", "客户名称"},     {"VisPerson", "接待人"},
                 {"VisType", "接触方式"},   {"VisState", "拜访情况"},    {"VisDate", "拜访日期"},
                 {"VisTime", "拜访时间"},   {"NextDate", "下次拜访日期"}, {"GTMB", "沟通目标"},
                 {"GTNR", "沟通内容"}};
    c.orderBy = {TOrderTerm::Desc("Date1"), TOrderTerm::Desc("ID")};
    // %1 takes the row count, giving for example "共:12条记录" in the label named Label3.
    c.countFormat = "共:%1条记录";
    c.countLabelName = "Label3";
    return c;
}
}

TVisitListForm::TVisitListForm(QWidget* parent) : TListScreen(VisitListConfig(), parent)
{
    setObjectName("VisitListForm");
    // The panel offers a single choice item; TypeName and TypeText receive its choice box and text
    // box.
    SetSidePanel(ui::SearchPanel(this, {"客户名称"}, &TypeName, &TypeText));
    QWidget* bar = ui::ToolBar(this);
    auto* add = ui::AddToolButton(bar, "bsSkinSpeedButton1", "新增", QStyle::SP_FileDialogNewFolder);
    auto* edit = ui::AddToolButton(bar, "bsSkinSpeedButton2", "修改", QStyle::SP_FileDialogDetailedView);
    auto* find = ui::AddToolButton(bar, "bsSkinSpeedButton3", "查找", QStyle::SP_FileDialogContentsView);
    auto* del = ui::AddToolButton(bar, "bsSkinSpeedButton4", "删除", QStyle::SP_TrashIcon);
    auto* close = ui::AddToolButton(bar, "bsSkinSpeedButton5", "关闭", QStyle::SP_DialogCloseButton);
    ui::EndToolBar(bar);
    SetBottomBar(bar);
    connect(add, &QToolButton::clicked, this, ui::guarded([this] { AddClick(); }));
    connect(edit, &QToolButton::clicked, this, ui::guarded([this] { EditClick(); }));
    connect(find, &QToolButton::clicked, this, ui::guarded([this] { SearchClick(); }));
    connect(del, &QToolButton::clicked, this, ui::guarded([this] { DeleteClick(); }));
    connect(close, &QToolButton::clicked, this, [this] { CloseClick(); });
    // Pressing Enter in the search text runs the same search as the 查找 button.
    connect(TypeText, &QLineEdit::returnPressed, this, ui::guarded([this] { SearchClick(); }));
}

void TVisitListForm::FormShow()
{
    SetOwnRowsFilter();
    RefreshList();
}

void TVisitListForm::AddClick()
{
    // The dialog lives on the stack, so RefreshList runs only after Open returns.
    TVisitInfoForm dlg(this);
    dlg.EditMode = "add";
    dlg.Open();
    RefreshList();
}

void TVisitListForm::EditClick()
{
    // With an empty list there is no selected row to edit, so nothing happens.
    if (RowCount() == 0)
        return;
    TVisitInfoForm dlg(this);
    dlg.EditMode = "edit";
    dlg.RecordID = SelectedID();
    dlg.Open();
    RefreshList();
}

void TVisitListForm::SearchClick()
{
    // Only the customer name is searched; the choice box has that one item.
    SetOwnRowsFilter();
    // Each search rebuilds the filter from the own-rows base, so terms never pile up: after two
    // searches only the second one's condition is applied. Its parameters are appended in the same
    // order as its SQL.
    const SqlDialect::Condition search = SqlDialect::Contains("hb_VisitInfo", {"CusName"}, TypeText->text());
    FilterText += " and " + search.sql;
    FilterParams << search.params;
    RefreshList();
}

void TVisitListForm::DeleteClick()
{
    if (RowCount() == 0)
        return;
    if (!ui::AskQuestion("是否删除当前记录？", "提示"))
        return;
    // The list is refreshed even when the delete fails inside RunGuarded.
    ui::RunGuarded([&] { dm().DeleteRow("hb_VisitInfo", SelectedID()); });
    RefreshList();
}

void TVisitListForm::CloseClick() { close(); }
