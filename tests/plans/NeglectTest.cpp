// Neglected customers on the desk: the scope's customers whose last visit (or add date, without a
// visit since) lies more than their type's days back, the days set per customer type under 系统管理.
#include "PlansFixture.h"

#include "admin/NeglectSettingsUnit.h"
#include "app/MainUnit.h"
#include "app/WarnUnit.h"
#include "data/CurrentUser.h"
#include "plans/Neglect.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QSpinBox>
#include <QTableWidget>

namespace {
class NeglectTest : public PlansTest {
protected:
    qlonglong AddCustomer(const QString& name, const QVariant& type, const QString& added, int user)
    {
        return Sql("insert into hb_CustomerInfo(Customer,CusName,CusType,Date1,UserID,DeptID) values(?,?,?,?,?,?)",
                   {name, name, type, added, user, user == me ? 1 : 2})
            .lastInsertId()
            .toLongLong();
    }
    void AddVisit(qlonglong customer, const QString& date, int user)
    {
        Sql("insert into hb_VisitInfo(CusID,CusName,VisDate,UserID) values(?,'',?,?)", {customer, date, user});
    }
    QStringList DeskRows()
    {
        TWarnForm desk;
        desk.resize(1200, 700);
        desk.show();
        auto* grid = Child<QTableView>(&desk, "NeglectGrid");
        title = qobject_cast<QGroupBox*>(grid->parentWidget())->title();
        desk.grab().save(QDir::temp().filePath("WarnForm.png"));   // the desk's look
        QStringList rows;
        const QStringList names = Column(grid, StoredNames({"Customer"}).first());
        const QStringList last = Column(grid, StoredNames({"LastVisit"}).first());
        for (int i = 0; i < names.size(); ++i)
            rows << names[i] + "|" + last[i];
        return rows;
    }
    QString title;
};

// Today is 15 March 2026. 企业客户 is neglected after 10 days, 代理商 after 60, every other type
// (and a customer without one) after the default 30; exactly that many days is not yet neglect.
TEST_F(NeglectTest, TheListFollowsEachTypesDaysFromTheLastVisitOrTheAddDate)
{
    Sql("insert into hb_NeglectRule(CusType,Days) values('企业客户',10),('代理商',60)");
    struct Case {
        const char* name;
        QVariant type;
        const char* added;
        const char* visited;   // the latest visit, or none
        bool neglected;
    };
    const Case cases[] = {
        {"企业甲", "企业客户", "2026-01-01", "2026-03-05", false},   // 10 days
        {"企业乙", "企业客户", "2026-01-02", "2026-03-04", true},    // 11 days
        {"企业丙", "企业客户", "2026-03-10", nullptr, false},       // added 5 days ago
        {"个人甲", "个人客户", "2026-01-03", "2026-02-13", false},   // 30 days
        {"个人乙", "个人客户", "2026-02-12", nullptr, true},         // added 31 days ago
        {"代理甲", "代理商", "2025-12-01", "2026-02-01", false},     // 42 days
        {"代理乙", "代理商", "2026-01-13", nullptr, true},           // 61 days
        {"无类型", QVariant(), "2026-01-04", "2025-06-01", true},
        {"将来", "个人客户", "2025-01-01", "2026-04-01", false},     // a visit planned ahead counts
    };
    for (const Case& c : cases) {
        const qlonglong id = AddCustomer(c.name, c.type, c.added, me);
        if (c.visited) {
            AddVisit(id, "2024-01-01", me);
            AddVisit(id, c.visited, me);
        }
    }
    AddCustomer("他人的", "个人客户", "2020-01-01", other);   // outside a salesperson's scope

    // Oldest customers first, each with its latest visit.
    EXPECT_EQ(DeskRows(), (QStringList{"企业乙|2026-03-04", "无类型|2025-06-01", "代理乙|", "个人乙|"}));
    EXPECT_EQ(title, "久未跟进客户（4）");

    // The administrator's scope is the company: the other salesperson's customer too.
    LoginAsAdmin();
    EXPECT_EQ(DeskRows().value(0), "他人的|");
    EXPECT_EQ(title, "久未跟进客户（5）");
}

// The days are set per type of the dictionary in 久未跟进设置 and change the desk's list.
TEST_F(NeglectTest, TheSettingsScreenStoresEachTypesDays)
{
    const qlonglong id = AddCustomer("个人甲", "个人客户", "2026-01-01", me);
    AddVisit(id, "2026-02-25", me);   // 18 days
    EXPECT_TRUE(DeskRows().isEmpty());

    LoginAsAdmin();
    TNeglectSettingsForm form;
    OnModal([&](QDialog* dialog) {
        auto* grid = Child<QTableWidget>(dialog, "TypeDaysGrid");
        QStringList types;
        for (int r = 0; r < grid->rowCount(); ++r)
            types << grid->item(r, 0)->text();
        EXPECT_EQ(types, (QStringList{"企业客户", "个人客户", "代理商", "政府机构"})) << "the dictionary's 客户类型 in order";
        auto* days = Child<QSpinBox>(dialog, "Days1");
        EXPECT_EQ(days->value(), 30);
        days->setValue(14);
        dialog->grab().save(QDir::temp().filePath("NeglectSettingsForm.png"));
        Click(Child<QPushButton>(dialog, "btnSave"));
        dialog->reject();
    });
    form.Open();
    EXPECT_EQ(LastMessage(), "保存成功！");
    EXPECT_EQ(Values("select CusType || ':' || Days from hb_NeglectRule"), QStringList{"个人客户:14"}) << "types at the default keep no rule";

    LoginAs(me);
    EXPECT_EQ(DeskRows(), QStringList{"个人甲|2026-02-25"});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The settings' menu item sits under 系统管理 in the catalogue the role screen offers; a
// salesperson, who may only change his password there, is not given it.
TEST_F(NeglectTest, TheSettingsMenuItemIsInTheCatalogueUnderSystemAdministration)
{
    EXPECT_EQ(Values("select m.MenuName from hb_SysMenu m, hb_SysMenu t where m.TopID=t.ID and t.MenuCode='N22' "
                     "and m.MenuCode='NeglectSettingsMenu'"),
              QStringList{"久未跟进设置"});
    EXPECT_EQ(Count("select count(*) from hb_SysPower where MenuName='NeglectSettingsMenu'"), 0);
    TMainForm form;
    form.show();
    EXPECT_FALSE(form.MenuAction("NeglectSettingsMenu")->isVisible());
}

// The list's statement finds the user's customers by his index in add-date order and each one's
// visits by the customer's index: no table read whole, no sort.
TEST_F(NeglectTest, TheListIsAnIndexSearchWithoutASort)
{
    FillForPlans("hb_CustomerInfo", {"Date1"});
    FillForPlans("hb_VisitInfo", {"VisDate"});
    Sql("insert into hb_NeglectRule(CusType,Days) values('企业客户',10)");
    const plans::TNeglectStatement s = plans::NeglectStatement(CurrentUser, Clock::today(), plans::NeglectDays());
    const TQueryPlan plan = TQueryPlan::Of(s.sql, s.params);
    EXPECT_FALSE(plan.ReadsAWholeTable()) << plan.text.toStdString();
    EXPECT_TRUE(plan.UsesIndex("ix_VisitInfo_CusID")) << plan.text.toStdString();
    if (!testdb::OnServer()) {
        EXPECT_TRUE(plan.UsesIndex("ix_CustomerInfo_User_Date1")) << plan.text.toStdString();
        EXPECT_FALSE(plan.Sorts()) << plan.text.toStdString();
    }
    const TQueryPlan count = TQueryPlan::Of(s.countSql, s.countParams);
    EXPECT_FALSE(count.ReadsAWholeTable()) << count.text.toStdString();
}
}
