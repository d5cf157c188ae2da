// The visit analysis: the tree of dictionary states with counts over all customers, the grid of
// the chosen state's customers within the scope, with the views' figures.
#include "StatsFixture.h"

#include "stats/RVisitUnit.h"

#include <QSqlQuery>
#include <QTreeWidget>

namespace {
// Fixture for the visit analysis. The A001 dictionary is replaced by four states, and customers of
// two owners are spread over them. Two visits and two orders go to 老客户, and one amountless order
// to 同日客户. Each test then starts logged in as me.
class VisitAnalysisTest : public StatsTest {
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        // The dictionary's own states, reordered: xh decides, not the order of entry.
        Sql("delete from hb_SysCodeChild where CodeNum='A001'");
        // The rows go in with xh 3, 1, 2, 4. The tree's expected order (初次接触, O'Brien's 客户, 已成交, 待
        // 回访) can only come from sorting by xh. The quote in O'Brien's is doubled inside the SQL
        // literal.
        Sql("insert into hb_SysCodeChild(Datum,CodeNum,xh) values('已成交','A001',3),('初次接触','A001',1),"
            "('O''Brien''s 客户','A001',2),('待 回访','A001',4)");
        first = AddCustomer("老客户", me, "2025-06-01", "初次接触");
        bare = AddCustomer("新客户", me, "2026-03-02", "初次接触");
        sameDay = AddCustomer("同日客户", me, "2026-03-02", "初次接触");
        theirs = AddCustomer("别人的客户", other, "2026-03-10", "初次接触");
        quoted = AddCustomer("引号客户", me, "2026-01-05", "O'Brien's 客户");
        blank = AddCustomer("空格客户", me, "2026-01-06", "待 回访");
        AddCustomer("成交客户", other, "2026-01-07", "已成交");
        // No test expects this customer in any list. A state matched only up to its blank would
        // wrongly bring it in under 待 回访.
        AddCustomer("待客户", me, "2026-01-08", "待");   // what the cut-off text of "待 回访" would find

        AddVisit(first, me);   // each visit written by its customer's owner
        AddVisit(first, me);   // each visit written by its customer's owner
        AddVisit(theirs, other);
        AddOrder(me, "2026-01-01 10:00:00", 1000.5, first);
        AddOrder(me, "2026-02-01 10:00:00", 200, first);
        // A null QVariant of type double binds SQL NULL as the amount. The grid row for 同日客户 still
        // shows an order count of 1 and a total of 0.00.
        AddOrder(me, "2026-02-01 10:00:00", QVariant(QMetaType::fromType<double>()), sameDay);   // no amount
        LoginAs(me);
    }
    // Later tests call this again on a form they already hold, to make it show anew.
    TRVisitForm* Show() { return Run<TRVisitForm>("VisitFMenu", "TRVisitForm"); }
    // Only the root and its direct children are read, so the texts come in tree order with the
    // root first.
    static QStringList Nodes(TRVisitForm* form)
    {
        QStringList texts;
        QTreeWidgetItem* root = form->Tree()->topLevelItem(0);
        texts << root->text(0);
        for (int i = 0; i < root->childCount(); ++i)
            texts << root->child(i)->text(0);
        return texts;
    }
    // Scrolling first keeps the item's rectangle inside the viewport, so the click at its centre
    // chooses it the way a user's click does.
    static void ClickNode(TRVisitForm* form, QTreeWidgetItem* node)
    {
        QTreeWidget* tree = form->Tree();
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    }
    // index counts the root's children, so 0 is the state with the lowest xh.
    static QTreeWidgetItem* State(TRVisitForm* form, int index) { return form->Tree()->topLevelItem(0)->child(index); }
    // Takes the first column of each row that Rows gives.
    static QStringList Customers(TRVisitForm* form)
    {
        QStringList names;
        for (const QStringList& row : Rows(form))
            names << row[0];
        return names;
    }

    // Ids of the customers the tests refer to; the two customers added without a variable are
    // never looked up by id.
    int first = 0, bare = 0, sameDay = 0, theirs = 0, quoted = 0, blank = 0;
};
}

// 初次接触 counts four: 老客户, 新客户 and 同日客户 belong to me, and 别人的客户 belongs to other. Only me's three
// appear in the grid.
TEST_F(VisitAnalysisTest, TreeCountsAllCustomersWhileTheGridShowsTheFirstStatesOwnCustomers)
{
    TRVisitForm* form = Show();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(main->windowTitle(), "Vorlin客户关系管理V1.10--【拜访情况分析】");
    EXPECT_EQ(Nodes(form), (QStringList{"拜访情况", "初次接触 (4个)", "O'Brien's 客户 (1个)", "已成交 (1个)",
                                         "待 回访 (1个)"}));
    EXPECT_TRUE(form->Tree()->topLevelItem(0)->isExpanded());
    EXPECT_EQ(form->Tree()->currentItem(), State(form, 0));   // the user sees whose customers these are
    EXPECT_TRUE(State(form, 0)->isSelected());

    EXPECT_EQ(Titles(form), (QStringList{"客户名称", "拜访次数", "订单数量", "订单总金额", "最后一次拜访", "业务员"}));
    // Own customers only, newest first; of two added the same day the later entry first.
    EXPECT_EQ(Rows(form), (QList<QStringList>{{"同日客户", "", "1", "0.00", "2026-02-01", "张三"},
                                              {"新客户", "", "", "", "2026-02-01", "张三"},
                                              {"老客户", "2", "2", "1,200.50", "2026-02-01", "张三"}}));
    // Empty means no value at all, not a zero.
    EXPECT_TRUE(form->Model()->FieldValue(1, "VisCount").isNull());
    EXPECT_TRUE(form->Model()->FieldValue(1, "OrderCount").isNull());
    EXPECT_TRUE(form->Model()->FieldValue(1, "OrderSumMoney").isNull());
    // This form has no chart.
    EXPECT_EQ(form->Chart(), nullptr);

    // After resetting main and showing the form again as admin, other's customer joins the list.
    // Dated 2026-03-10, it is the newest and comes first.
    LoginAsAdmin();
    main.reset();
    form = Show();
    EXPECT_EQ(Customers(form), (QStringList{"别人的客户", "同日客户", "新客户", "老客户"}));
}

// Each state's rows are checked against a direct query on ViewVisitInfo and ViewOrderInfo, in the
// same order of Date1 then ID, both descending.
TEST_F(VisitAnalysisTest, TheGridGivesExactlyTheViewsFigures)
{
    LoginAsAdmin();
    TRVisitForm* form = Show();
    ASSERT_NE(form, nullptr);
    for (int node = 0; node < 4; ++node) {
        ClickNode(form, State(form, node));
        // StateRole holds the bare state text, without the "(n个)" count that the label shows.
        const QString state = State(form, node)->data(0, TRVisitForm::StateRole).toString();
        SCOPED_TRACE(state.toStdString());
        QSqlQuery views = Sql("select a.ID,b.VisCount,c.OrderCount,c.OrderSumMoney from (hb_CustomerInfo a left join "
                              "ViewVisitInfo b on a.ID=b.CusID) left join ViewOrderInfo c on a.ID=c.CusID "
                              "where a.VisState=? order by a.Date1 desc,a.ID desc",
                              {state});
        int row = 0;
        for (; views.next(); ++row) {
            EXPECT_EQ(form->Model()->FieldValue(row, "ID"), views.value(0));
            for (int i = 1; i <= 3; ++i) {
                const QVariant shown = form->Model()->FieldValue(row, views.record().fieldName(i));
                // A null must stay null and a value must stay a value; the field name is reported
                // on failure.
                EXPECT_EQ(shown.isNull(), views.value(i).isNull()) << views.record().fieldName(i).toStdString();
                if (!shown.isNull()) {
                    // Values are compared as doubles, so only the number counts, not the type each
                    // side carries.
                    EXPECT_EQ(shown.toDouble(), views.value(i).toDouble());
                }
            }
        }
        // The grid may have no rows beyond those of the query.
        EXPECT_EQ(form->Model()->rowCount(), row);
    }
}

TEST_F(VisitAnalysisTest, StatesWithAQuoteOrABlankListTheirCustomersAndTheRootChangesNothing)
{
    TRVisitForm* form = Show();
    ASSERT_NE(form, nullptr);
    // State 1 is O'Brien's 客户, whose text carries a quote.
    ClickNode(form, State(form, 1));
    EXPECT_EQ(Customers(form), QStringList{"引号客户"});
    ClickNode(form, State(form, 3));
    EXPECT_EQ(Customers(form), QStringList{"空格客户"});
    // The state is a bound value kept whole, blank included.
    EXPECT_EQ(form->StateParams, QVariantList{"待 回访"});

    // Clicking the root, or a point near the viewport's bottom-left corner, leaves the last
    // state's customers in the grid.
    ClickNode(form, form->Tree()->topLevelItem(0));
    EXPECT_EQ(Customers(form), QStringList{"空格客户"});
    QTest::mouseClick(form->Tree()->viewport(), Qt::LeftButton, {}, QPoint(5, form->Tree()->viewport()->height() - 5));
    EXPECT_EQ(Customers(form), QStringList{"空格客户"});

    // The keyboard chooses too.
    ClickNode(form, State(form, 2));
    // Up from state 2 reaches state 1, and the grid follows the current item.
    QTest::keyClick(form->Tree(), Qt::Key_Up);
    EXPECT_EQ(Customers(form), QStringList{"引号客户"});
    // errors collects error prompts through the responder that TCrmTest::SetUp installs.
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(VisitAnalysisTest, EveryShowingRebuildsTheTreeAndChoosesTheFirstStateAgain)
{
    TRVisitForm* form = Show();
    ASSERT_NE(form, nullptr);
    ClickNode(form, State(form, 1));
    AddCustomer("又一个", other, "2026-03-12", "O'Brien's 客户");
    // Another screen is opened and then this form again, through the same form pointer.
    Run<THostedScreen>("CustomerTMenu", "TRCustomerRatioForm");
    Show();
    // The count now includes the customer added by other, so the tree was rebuilt and not kept.
    EXPECT_EQ(Nodes(form)[2], "O'Brien's 客户 (2个)");
    EXPECT_EQ(form->Tree()->currentItem(), State(form, 0));
    EXPECT_EQ(Customers(form), (QStringList{"同日客户", "新客户", "老客户"}));

    // Without states there is nothing to choose: the grid is emptied.
    Sql("delete from hb_SysCodeChild where CodeNum='A001'");
    // With no A001 rows left, the tree holds only its root.
    Show();
    EXPECT_EQ(Nodes(form), QStringList{"拜访情况"});
    EXPECT_TRUE(Rows(form).isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}
