// The customer detail list sorted by 客户名称 (a click on its title) over a range that holds many
// rows: the first rows come from the name's pinyin index, the range checked there, without sorting every
// row of the range first; the rows are the range's, in name order.
#include "ListsFixture.h"

#include "lists/DetailLists.h"

#include <QSqlQuery>

namespace {
class SortedDetailTest : public ListsTest {
protected:
    const TDetailListConfig& customers = DetailListConfig(TDetailKind::Customer);
};
}

TEST_F(SortedDetailTest, ByNameTheRangesRowsComeFromTheNameIndex)
{
    Sql("insert into hb_SysRole(ID,RoleName,FindRole,Vis) values(61,'业务','2',1),(62,'总监','3',1)");
    const int ownUser = AddUser("o", "本人乙", "1", 61, 2);
    const int allUser = AddUser("a", "总监丙", "1", 62, 3);
    const QList<std::tuple<QString, QDate, int>> rows = {
        {"丁", {2025, 6, 1}, ownUser}, {"甲", {2025, 3, 1}, allUser}, {"乙", {2019, 1, 1}, ownUser},
        {"丙", {2025, 9, 9}, ownUser}, {"甲", {2025, 1, 2}, ownUser}, {"戊", {2027, 1, 1}, allUser},
    };
    for (const auto& [name, day, user] : rows)
        Insert(customers.table, {"Customer", customers.dateColumn, "UserID", "DeptID"}, {name, day.toString("yyyy-MM-dd"), user, 2});
    FillForPlans(customers.table, {customers.dateColumn});
    const struct {
        int user;
        QStringList names;
        const char* index;
    } cases[] = {{allUser, {"丙", "丁", "甲", "甲"}, "ix_CustomerInfo_SortName"},
                 {ownUser, {"丙", "丁", "甲"}, "ix_CustomerInfo_User_SortName"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        LoginAs(c.user);
        TDetailListForm* list = Make("TLCustomerForm");
        ConfirmNext(customers, QDate(2025, 1, 1), QDate(2025, 12, 31));
        Show(list);
        int column = -1;
        for (int i = 0; i < list->Model()->columnCount(); ++i)
            if (list->Model()->headerData(i, Qt::Horizontal).toString() == "客户名称")
                column = i;
        ASSERT_GE(column, 0);
        list->Model()->sort(column, Qt::AscendingOrder);
        QStringList names = Column(list->Grid(), "Customer");
        // The filler rows of the plans are named otherwise: the fixture's rows in the names'
        // pinyin order (bǐng, dīng, jiǎ), not their characters' code order (丁 before 丙).
        names.removeIf([](const QString& n) { return n.size() != 1; });
        EXPECT_EQ(names, c.names);
        if (testdb::OnServer())
            continue;   // the server's planner weighs a sort of a few thousand rows as cheaper
        const QSqlQuery shown = list->Model()->query();
        const TQueryPlan plan = TQueryPlan::Of(shown.lastQuery(), shown.boundValues());
        EXPECT_FALSE(plan.Sorts()) << plan.text.toStdString();
        EXPECT_TRUE(plan.UsesIndex(c.index)) << plan.text.toStdString();
    }
}
