// The administration screens' list and lookup statements find their rows through an index and
// need no sort of their own, so they stay quick on a database of many years; and the transfer's
// grid opens at once on many customers.
#include "AdminFixture.h"

#include "admin/ChangeWorkUnit.h"
#include "data/SqlDialect.h"

#include <QElapsedTimer>

namespace {
class AdminQueryPlanTest : public AdminTest {};
}

TEST_F(AdminQueryPlanTest, StatementsUseIndexesAndNoSort)
{
    const QString statements[] = {
        // work transfer: the grid under each scope, and the two updates of each transfer
        "select ID,Customer,UserName,Date1,VisState,LastVisDate from hb_CustomerInfo where DeptID=? order by ID",
        "select ID,Customer,UserName,Date1,VisState,LastVisDate from hb_CustomerInfo where UserID=? order by ID",
        "update hb_CustomerInfo set UserID=?,UserName=? where UserID=?",
        "update hb_CustomerPerson set UserID=?,UserName=? where UserID=?",
        "update hb_CustomerInfo set UserID=?,UserName=? where ID=?",
        "update hb_CustomerPerson set UserID=?,UserName=? where CusID=?",
        "select ID,UseName,LogName,State from hb_SysUser where State='在职' and DeptID=? order by ID",
        // users list of a department, and its count
        "select ID,LogName,UseName from hb_SysUser where DeptID=? order by ID",
        "select count(*) from hb_SysUser where DeptID=?",
        // guards and lookups
        "select count(1) from hb_SysUser where " + SqlDialect::SameName("LogName") + " and State='在职' and ID<>?",
        "select count(1) from hb_SysUser where RoleID=? or RoleName=?",
        "select count(1) from hb_SysDept where TopID=?",
        "select count(1) from hb_SysArea where TopID=?",
        "select MenuName from hb_SysPower where RoleName=?",
        // the trees and the dictionary grid
        "select ID,DeptName,TopID from hb_SysDept order by TopID,xh,ID",
        "select ID,AreaName,TopID from hb_SysArea order by TopID,xh,ID",
        "select a.ID,a.CodeNum,b.CodeName,a.Datum,a.xh from hb_SysCodeChild a left join hb_SysCode b "
        "on a.CodeNum=b.CodeNum where a.CodeNum=? order by a.xh,a.ID",
        "select a.ID,a.CodeNum,b.CodeName,a.Datum,a.xh from hb_SysCodeChild a left join hb_SysCode b "
        "on a.CodeNum=b.CodeNum where 1=1 order by a.xh,a.ID",
    };
    for (const QString& sql : statements) {
        const std::string statement = sql.toStdString();
        QVariantList params;
        for (int i = 0; i < sql.count('?'); ++i)
            params << 1;
        const TQueryPlan plan = TQueryPlan::Of(sql, params);
        EXPECT_FALSE(plan.Sorts()) << statement << "\n" << plan.text.toStdString();
        EXPECT_FALSE(plan.ReadsAWholeTable()) << statement << "\n" << plan.text.toStdString();
    }
}

TEST_F(AdminQueryPlanTest, TransferGridOpensAtOnceOnManyCustomers)
{
    Sql("insert into hb_CustomerInfo(CusCode,Customer,UserID,UserName,DeptID,Date1) "
        "with recursive n(i) as (select 1 union all select i+1 from n where i<60000) "
        "select 'C'||i, '客户'||i, 1+i%40, '用户', 1+i%3, '2016-01-01' from n");
    Sql("insert into hb_SysRole(ID,RoleName,FindRole,Vis) values(20,'部门经理','1',1)");
    LoginAs(AddUser("boss", "经理", "1", 20, 2));
    auto form = Show<TChangeWorkForm>();
    QElapsedTimer clock;
    clock.start();
    Press(form.get(), "bsSkinButton1");
    auto* grid = Child<QTableView>(form.get(), "bsSkinDBGrid1");
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_LE(grid->model()->rowCount(), 256) << "rows are fetched as the grid scrolls";
    EXPECT_TRUE(grid->model()->canFetchMore(QModelIndex()));
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), "客户1") << "the department's first customer by key";
}
