/*
 * Searches customers and contacts for one text and lists both in one grid, then opens the chosen
 * row's customer overview or contact form. Matching turns the text into an OR of key matches over
 * a table's search columns. Search unions the customer and contact matches, each with the user's
 * data scope, and passes parameters in the order of the %1 to %4 parts. searched keeps the last
 * text so that FormShow can run it again.
 */
#include "customers/GlobalSearchUnit.h"

#include "customers/CusPersonUnit.h"
#include "customers/SeeCustomerUnit.h"
#include "data/CurrentUser.h"
#include "data/SearchKeys.h"
#include "data/Select.h"
#include "data/SunUnit.h"
#include "ui/Dialogs.h"
#include "ui/GridView.h"
#include "ui/QueryModel.h"

#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The rows found in one table: the name's key, the telephone's digits and, for contacts, the
// customer's name, each through its trigram index; within the user's data scope.
struct TFound {
    QString sql;
    QVariantList params;
};

TFound Matching(const QString& table, const QStringList& keyColumns, const QString& text)
{
    QStringList alternatives;
    TFound found;
    for (const QString& key : keyColumns) {
        const SearchKeys::TKeyMatch match = SearchKeys::KeyContains(table, key, text);
        // A key column for which KeyContains gives no condition is left out. When no column gives
        // one, the sql stays empty, which Search takes as nothing to search.
        if (match.sql.isEmpty())
            continue;
        alternatives << QLatin1Char('(') + match.sql + QLatin1Char(')');
        // Params are appended in the same order as the alternatives, so they match the
        // placeholders.
        found.params << match.params;
    }
    found.sql = alternatives.join(QStringLiteral(" or "));
    return found;
}
}

TGlobalSearchForm::TGlobalSearchForm(QWidget* parent)
    : THostedScreen(parent), caption(new QLabel(this)), grid(new QTableView(this)), model(new TQueryModel(this))
{
    setObjectName(QStringLiteral("GlobalSearchForm"));
    caption->setObjectName(QStringLiteral("SearchCaption"));
    grid->setObjectName(QStringLiteral("ResultGrid"));
    ui::SetupGrid(grid);
    grid->setModel(model);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(caption);
    layout->addWidget(grid, 1);
    connect(grid, &QTableView::doubleClicked, this, ui::guarded([this] { OpenRow(); }));
    ui::OnEnter(grid, [this] { OpenRow(); });
}

void TGlobalSearchForm::FormShow()
{
    // When shown again after a search, the screen repeats it to show current rows; before the
    // first search it is left as is.
    if (!searched.isEmpty())
        Search(searched);
}

void TGlobalSearchForm::Search(const QString& text)
{
    searched = text.trimmed();
    model->SetTitles({QStringLiteral("类别"), QStringLiteral("名称"), QStringLiteral("客户"), QStringLiteral("电话"),
                      QStringLiteral("负责人")},
                     2);
    const TFound customers = Matching(QStringLiteral("hb_CustomerInfo"), {QStringLiteral("SearchName"), QStringLiteral("SearchPhone")}, searched);
    const TFound contacts = Matching(QStringLiteral("hb_CustomerPerson"),
                                     {QStringLiteral("SearchName"), QStringLiteral("SearchPhone"), QStringLiteral("SearchCus")}, searched);
    // Only the customer match is tested. An empty match opens a query with the same eight columns
    // that returns no rows, so the grid keeps its layout and the column indexes hidden below stay
    // valid.
    if (customers.sql.isEmpty()) {
        caption->setText(QStringLiteral("请输入客户或联系人的名称、拼音或电话"));
        model->OpenWhole(QStringLiteral("select 0 as Kind, 0 as ID, '' as Category, '' as Name, '' as CusName, '' as Phone, "
                                        "'' as Owner, '' as SortName from hb_CustomerInfo where 1=0"));
    } else {
        const TSqlCondition customerScope = DataScopeAnd(CurrentUser);
        // Each half of the union needs its own copy of the scope params, so the condition is made
        // twice.
        const TSqlCondition contactScope = DataScopeAnd(CurrentUser);
        // Customers (Kind 1) come before contacts, and each group is sorted by SortName, then ID.
        // A customer's phone is the office phone, falling back to the mobile when empty; a
        // contact's is the mobile first.
        const QString sql =
            QStringLiteral("select 1 as Kind, ID, '客户' as Category, Customer as Name, CusName, "
                           "coalesce(nullif(CusPhone, ''), CusMovePhone) as Phone, UserName as Owner, SortName "
                           "from hb_CustomerInfo where (%1)%2 "
                           "union all "
                           "select 2, ID, '联系人', PersonName, CusName, coalesce(nullif(MovePhone, ''), Phone), UserName, SortName "
                           "from hb_CustomerPerson where (%3)%4 "
                           "order by 1, 8, 2")
                .arg(customers.sql, customerScope.sql, contacts.sql, contactScope.sql);
        model->Open(TSelect::Opaque(sql, customers.params + customerScope.params + contacts.params + contactScope.params));
        caption->setText(QStringLiteral("查找“%1”的客户和联系人：").arg(searched));
    }
    // Kind, ID and SortName, columns 0, 1 and 7, are used only for opening and ordering.
    grid->setColumnHidden(0, true);
    grid->setColumnHidden(1, true);
    grid->setColumnHidden(7, true);
    ui::FitColumns(grid);
    // Selecting the first row lets Enter open it directly.
    if (model->rowCount() > 0)
        grid->selectRow(0);
}

void TGlobalSearchForm::OpenRow()
{
    const int row = ui::CurrentRow(grid);
    if (row < 0 || row >= model->rowCount())
        return;
    const QString id = model->FieldValue(row, QStringLiteral("ID")).toString();
    // Kind 1 rows are customers, shown in the customer overview. Other rows are contacts, opened
    // for editing in the contact form by their ID.
    if (model->FieldValue(row, QStringLiteral("Kind")).toInt() == 1) {
        TSeeCustomerForm overview(this);
        overview.CustomerID = id;
        overview.Open();
    } else {
        TCusPersonForm contact(this);
        contact.EditMode = QStringLiteral("edit");
        contact.RecordID = id.toInt();
        contact.Open();
    }
}
