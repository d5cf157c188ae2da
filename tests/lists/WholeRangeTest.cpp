// A detail list over (nearly) every stored date (全部 or a wider range): the rows and the count are
// those of the range, in every data scope, with and without a text filter, though they are read and
// counted another way than a narrower range's.
#include "ListsFixture.h"

#include "lists/DetailLists.h"

#include <QLabel>

namespace {
class WholeRangeTest : public ListsTest {
protected:
    const TDetailListConfig& visits = DetailListConfig(TDetailKind::Visit);

    void SetUp() override
    {
        ListsTest::SetUp();
        Sql("insert into hb_SysRole(ID,RoleName,FindRole,Vis) values(60,'部门经理','1',1),(61,'业务','2',1),(62,'总监','3',1)");
        deptUser = AddUser("d", "部门甲", "1", 60, 2);
        ownUser = AddUser("o", "本人乙", "1", 61, 2);
        allUser = AddUser("a", "总监丙", "1", 62, 3);
        // Visits over the years, of three owners in two departments, one without a date.
        const QList<std::tuple<QDate, int, int, QString>> rows = {
            {QDate(2016, 1, 4), ownUser, 2, "华信科技"},  {QDate(2020, 6, 30), ownUser, 2, "南方贸易"},
            {QDate(2026, 12, 1), ownUser, 2, "华信科技"}, {QDate(2019, 3, 3), deptUser, 2, "华信科技"},
            {QDate(2023, 8, 8), allUser, 3, "北方实业"},  {QDate(), ownUser, 2, "华信科技"},
        };
        for (const auto& [day, user, dept, name] : rows)
            keys << Insert(visits.table, {visits.dateColumn, "UserID", "DeptID", "CusName"},
                           {day.isValid() ? QVariant(day.toString("yyyy-MM-dd")) : QVariant(), user, dept, name});
    }
    int deptUser = 0, ownUser = 0, allUser = 0;
    QList<qlonglong> keys;
};
}

TEST_F(WholeRangeTest, RowsAndCountAreThoseOfTheRangeInEveryScope)
{
    struct Case {
        int user;
        QDate start, end;
        QString filter;
        QList<int> rows;   // indexes into keys, newest key first
    };
    const QDate first(2016, 1, 4), last(2026, 12, 1);
    const Case cases[] = {
        {allUser, first, last, "", {4, 3, 2, 1, 0}},   // the undated visit is in no range
        {allUser, QDate(1990, 1, 1), QDate(2030, 1, 1), "", {4, 3, 2, 1, 0}},
        {allUser, first, last, "华信", {3, 2, 0}},
        {allUser, first, last, "华信科技", {3, 2, 0}},
        {deptUser, first, last, "", {3, 2, 1, 0}},
        {ownUser, first, last, "", {2, 1, 0}},
        {ownUser, first, last, "华信", {2, 0}},
        // Ranges that leave a few stored dates out: those rows are neither shown nor counted.
        {allUser, QDate(2017, 1, 1), last, "", {4, 3, 2, 1}},
        {ownUser, first, QDate(2026, 11, 30), "", {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("user %1 %2..%3 \"%4\"").arg(c.user).arg(c.start.toString(Qt::ISODate), c.end.toString(Qt::ISODate), c.filter).toStdString());
        LoginAs(c.user);
        TDetailListForm* list = Make("TLVisitForm");
        QList<QPair<QString, QString>> texts;
        if (!c.filter.isEmpty())
            texts.append({visits.filters.first().edit, c.filter});
        ConfirmNext(visits, c.start, c.end, texts);
        Show(list);
        QList<qlonglong> expected;
        for (int i : c.rows)
            expected << keys[i];
        EXPECT_EQ(Keys(list), expected);
        EXPECT_EQ(list->RowCount(), expected.size());
        EXPECT_EQ(Child<QLabel>(list, "Label1")->text(), QStringLiteral("共有：%1条记录").arg(expected.size()));
    }
}

// Over every date the newest rows are read by key, the date column out of the index choice, in
// every scope: no sort of the matching rows before the first page.
TEST_F(WholeRangeTest, TheFirstRowsComeInKeyOrderWithoutASort)
{
    FillForPlans(visits.table, {visits.dateColumn});
    for (int user : {allUser, deptUser, ownUser}) {
        SCOPED_TRACE(user);
        LoginAs(user);
        TDetailListForm* list = Make("TLVisitForm");
        ConfirmNext(visits, QDate(1990, 1, 1), QDate(2030, 1, 1));
        Show(list);
        const QSqlQuery shown = list->Model()->query();
        const TQueryPlan rows = TQueryPlan::Of(shown.lastQuery(), shown.boundValues());
        EXPECT_FALSE(rows.Sorts()) << rows.text.toStdString();
        EXPECT_FALSE(rows.UsesIndex("ix_VisitInfo_VisDate")) << rows.text.toStdString();
    }
}

// A range that leaves many rows out is read by key as well when it holds many rows (a year of a
// large company), and through its list of keys from the date index when it holds few: either way
// the rows and count are the range's.
TEST_F(WholeRangeTest, AWideRangeIsReadByKeyAndANarrowOneByItsDates)
{
    // Three dates inside 2025, one before and one after, doubled to 81,920 rows.
    for (const QDate day : {QDate(2015, 1, 1), QDate(2025, 3, 1), QDate(2025, 6, 1), QDate(2025, 9, 1), QDate(2027, 1, 1)})
        Insert(visits.table, {visits.dateColumn, "UserID", "DeptID", "CusName"}, {day.toString("yyyy-MM-dd"), allUser, 3, "批量"});
    for (int i = 0; i < 14; ++i)
        Sql(QStringLiteral("insert into %1(%2,UserID,DeptID,CusName) select %2,UserID,DeptID,CusName from %1 where CusName='批量'")
                .arg(visits.table, visits.dateColumn));
    LoginAs(allUser);
    const struct {
        QDate start, end;
        int count;
        bool byKey;
    } cases[] = {{QDate(2025, 1, 1), QDate(2025, 12, 31), 3 * 16384, true}, {QDate(2025, 5, 15), QDate(2025, 6, 15), 16384, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start.toString(Qt::ISODate).toStdString());
        TDetailListForm* list = Make("TLVisitForm");
        ConfirmNext(visits, c.start, c.end);
        Show(list);
        EXPECT_EQ(Child<QLabel>(list, "Label1")->text(), QStringLiteral("共有：%1条记录").arg(c.count));
        const QList<qlonglong> shown = Keys(list);
        ASSERT_EQ(shown.size(), c.count);
        EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend())) << "newest key first";
        QSqlQuery newest = Sql(QStringLiteral("select max(ID) from %1 where %2>=? and %2<=?").arg(visits.table, visits.dateColumn),
                               {c.start.toString("yyyy-MM-dd"), c.end.toString("yyyy-MM-dd")});
        ASSERT_TRUE(newest.next());
        EXPECT_EQ(shown.first(), newest.value(0).toLongLong());
        if (testdb::OnServer())
            continue;   // the server's planner chooses for itself
        const QSqlQuery query = list->Model()->query();
        const TQueryPlan rows = TQueryPlan::Of(query.lastQuery(), query.boundValues());
        EXPECT_FALSE(rows.Sorts()) << rows.text.toStdString();
        EXPECT_EQ(rows.UsesIndex("ix_VisitInfo_VisDate"), !c.byKey) << rows.text.toStdString();
    }
}
