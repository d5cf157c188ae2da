/*
 * Shows the customers with no owner (UserID is null), using the customer list's columns and
 * search. A claim button makes the selected one the user's own, and a second tab holds the pool's
 * log, newest first. Each search first resets the filter to the no-owner condition and then
 * appends the side panel's condition, so conditions never pile up. After a claim the list
 * refreshes and Claimed runs; the form sets Claimed to reload the log, which also reloads when the
 * form shows or its tab is chosen.
 */
#include "customers/PoolUnit.h"

#include "customers/CustomerListUnit.h"
#include "customers/SeeCustomerUnit.h"
#include "data/CurrentUser.h"
#include "data/CustomerFields.h"
#include "data/CustomerPool.h"
#include "data/Select.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"
#include "ui/GridView.h"
#include "ui/QueryModel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Rows are sorted by Date1, with ID as a tie-breaker, so rows of the same date keep a fixed order.
TListConfig PoolListConfig()
{
    TListConfig c;
    c.table = CustomerFields().Table();
    for (const auto& [column, title] : CustomerFields().ColumnsIn(TFieldUse::List))
        c.columns << TGridColumn{column, title};
    c.orderBy = {"Date1", "ID"};
    c.countFormat = "共：%1 条记录 ";
    c.countLabelName = "SumCount";
    c.gridName = "PoolGrid";
    return c;
}
}

TPoolListScreen::TPoolListScreen(QWidget* parent) : TListScreen(PoolListConfig(), parent)
{
    setObjectName("PoolList");
    // SearchPanel is handed the addresses of TypeName and TypeText, so those members are filled
    // before the connections below use TypeText.
    SetSidePanel(ui::SearchPanel(this, CustomerSearchTypes, &TypeName, &TypeText));
    QWidget* bar = ui::ToolBar(this);
    auto* claim = ui::AddToolButton(bar, "ClaimButton", "领取", QStyle::SP_ArrowDown);
    auto* find = ui::AddToolButton(bar, "bsSkinSpeedButton3", "查找", QStyle::SP_FileDialogContentsView);
    ui::EndToolBar(bar);
    SetBottomBar(bar);
    connect(claim, &QToolButton::clicked, this, ui::guarded([this] { ClaimCustomer(); }));
    connect(find, &QToolButton::clicked, this, ui::guarded([this] { FindCustomers(); }));
    connect(TypeText, &QLineEdit::returnPressed, this, ui::guarded([this] { FindCustomers(); }));
    // The filter is set in the constructor, so even a refresh before the first search lists only
    // pool rows.
    SetPoolFilter();
}

void TPoolListScreen::SetPoolFilter()
{
    // Every user with the pool sees all of it, whatever his data scope.
    FilterText = QStringLiteral("UserID is null");
    FilterParams.clear();
}

void TPoolListScreen::FormShow() { FindCustomers(); }

void TPoolListScreen::FindCustomers()
{
    // Resetting first keeps repeated searches from appending " and ..." to an earlier search's
    // filter and parameters.
    SetPoolFilter();
    const SqlDialect::Condition search = CustomerSearch(TypeName->currentText(), TypeText->text());
    if (!search.sql.isEmpty()) {
        FilterText += " and " + search.sql;
        FilterParams << search.params;
    }
    RefreshList();
}

void TPoolListScreen::ClaimCustomer()
{
    // An empty list has no selected row, so there is nothing to claim.
    if (RowCount() == 0)
        return;
    // The claim's sentence is shown and the list refreshed whatever the outcome.
    const pool::TClaim claim = pool::Claim(CurrentUser, SelectedID());
    ui::ShowMessage(claim.Sentence());
    RefreshList();
    // Claimed is optional; the form sets it so the log follows each claim.
    if (Claimed)
        Claimed();
}

void TPoolListScreen::ShowCustomer()
{
    if (RowCount() == 0)
        return;
    TSeeCustomerForm dlg(this);
    dlg.EditMode = "see";
    dlg.RecordID = SelectedID();
    dlg.Open();
}

TPoolForm::TPoolForm(QWidget* parent)
    : THostedScreen(parent), PoolTabs(new QTabWidget(this)), list(new TPoolListScreen(this)), PoolLogGrid(new QTableView(this)),
      logQuery(new TQueryModel(this))
{
    setObjectName("PoolForm");
    PoolTabs->setObjectName("PoolTabs");
    PoolLogGrid->setObjectName("PoolLogGrid");
    ui::SetupGrid(PoolLogGrid);
    PoolLogGrid->setModel(logQuery);
    PoolTabs->addTab(list, QStringLiteral("公海客户"));
    PoolTabs->addTab(PoolLogGrid, QStringLiteral("公海记录"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PoolTabs);
    // The log reloads after each claim even while its tab is hidden, so it is current when shown.
    list->Claimed = [this] { LoadLog(); };
    connect(PoolTabs, &QTabWidget::currentChanged, this, ui::guarded([this] {
        if (PoolTabs->currentWidget() == PoolLogGrid)
            LoadLog();
    }));
}

void TPoolForm::FormShow() { LoadLog(); }

void TPoolForm::LoadLog()
{
    // Six titles cover the visible columns; the ID column, selected first as the key, is hidden
    // below.
    logQuery->SetTitles({QStringLiteral("时间"), QStringLiteral("操作"), QStringLiteral("客户名称"), QStringLiteral("操作人"),
                         QStringLiteral("原拥有人"), QStringLiteral("原因")},
                        1);
    logQuery->Open(TSelect()
                       .Columns({QStringLiteral("ID"), QStringLiteral("LogTime"), QStringLiteral("Action"), QStringLiteral("CusName"),
                                 QStringLiteral("UserName"), QStringLiteral("OwnerName"), QStringLiteral("Reason")})
                       .From(QStringLiteral("hb_PoolLog"))
                       .OrderBy({TOrderTerm::Desc(QStringLiteral("LogTime")), TOrderTerm::Desc(QStringLiteral("ID"))})
                       .Key(QStringLiteral("ID")));
    // Column 0 is ID, which the model needs as its key but the user does not.
    PoolLogGrid->setColumnHidden(0, true);
}
