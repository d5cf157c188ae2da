#include "stats/RVisitUnit.h"

#include "data/CurrentUser.h"
#include "data/SunUnit.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"

#include <QSplitter>
#include <QSqlQuery>
#include <QTreeWidget>

namespace {
const QString RootText = QStringLiteral("拜访情况");
}

TRVisitForm::TRVisitForm(QWidget* parent)
    : TStatScreen(QStringLiteral("RVisitForm"), QStringLiteral("拜访情况分析.xls"), false, parent),
      TreeView1(new QTreeWidget(this))
{
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setMinimumWidth(180);
    Body()->insertWidget(0, TreeView1);
    Body()->setStretchFactor(0, 0);
    Body()->setSizes({200, 800});
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, ui::guarded([this] { StateNodeClick(); }));
}

void TRVisitForm::FormShow()
{
    {
        // The tree is rebuilt and its first state chosen here; that choice loads the grid once.
        const QSignalBlocker quiet(TreeView1);
        LoadStateTree();
    }
    QTreeWidgetItem* root = TreeView1->topLevelItem(0);
    if (!root || root->childCount() == 0) {
        EmptyGrid();
        return;
    }
    QTreeWidgetItem* first = root->child(0);
    {
        const QSignalBlocker quiet(TreeView1);
        TreeView1->setCurrentItem(first);
    }
    ChooseState(first->data(0, StateRole).toString());
}

void TRVisitForm::LoadStateTree()
{
    TreeView1->clear();
    auto* root = new QTreeWidgetItem(TreeView1, {RootText});
    AddStateNodes(root, QStringLiteral("A001"));
    TreeView1->expandAll();
}

void TRVisitForm::AddStateNodes(QTreeWidgetItem* parent, const QString& code)
{
    // Every entry with its number of customers, over all customers, in one statement (on the
    // server through the function that counts beyond the user's scope).
    QSqlQuery q = dm().Run(SqlDialect::IsServer()
                               ? QStringLiteral("select Datum, Customers from crm_visit_state_counts(?)")
                               : QStringLiteral("select a.Datum,(select count(*) from hb_CustomerInfo c where c.VisState=a.Datum) "
                                                "from hb_SysCodeChild a where a.CodeNum=? order by a.xh,a.ID"),
                           {code});
    while (q.next()) {
        const QString state = q.value(0).toString();
        auto* node = new QTreeWidgetItem(parent, {state + QStringLiteral(" (") + q.value(1).toString() + QStringLiteral("个)")});
        node->setData(0, StateRole, state);
    }
}

void TRVisitForm::StateNodeClick()
{
    // Only a state's node chooses: the root and a click beside every node change nothing.
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node || !node->parent())
        return;
    ChooseState(node->data(0, StateRole).toString());
}

void TRVisitForm::ChooseState(const QString& state)
{
    StateFilter = QStringLiteral("a.VisState=?");
    StateParams = {state};
    LoadAnalysis();
}

void TRVisitForm::LoadAnalysis()
{
    // The counts and the sum are those of the views ViewVisitInfo and ViewOrderInfo (no row there,
    // no value here: a customer without visits or orders gets empty cells, not 0), computed per
    // listed customer on the indexed customer keys, so the first rows come at once. A customer
    // without an owner is the pool's (公海).
    QString sql = QStringLiteral(
        "select a.Customer,"
        "(select nullif(count(*),0) from hb_VisitInfo v where v.CusID=a.ID) as VisCount,"
        "(select nullif(count(*),0) from hb_OrderInfo o where o.CusId=a.ID) as OrderCount,"
        "(select case when count(*)>0 then coalesce(sum(o.htMoney),0.0) end from hb_OrderInfo o where o.CusId=a.ID) "
        "as OrderSumMoney,"
        "a.LastVisDate,case when a.UserID is null then '公海' else a.UserName end as UserName,a.VisState,a.ID "
        "from hb_CustomerInfo a where ");
    const TSqlCondition scope = DataScopeCondition(CurrentUser, QStringLiteral("a."));
    QVariantList params;
    if (!scope.isEmpty()) {
        sql += scope.sql + QStringLiteral(" and ");
        params << scope.params;
    }
    sql += StateFilter + QStringLiteral(" order by a.Date1 desc,a.ID desc");
    params << StateParams;
    LoadGrid(sql, params,
             {QStringLiteral("客户名称"), QStringLiteral("拜访次数"), QStringLiteral("订单数量"), QStringLiteral("订单总金额"),
              QStringLiteral("最后一次拜访"), QStringLiteral("业务员")});
}
