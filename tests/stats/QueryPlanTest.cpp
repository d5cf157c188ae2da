// The statements the statistics screens run, as the database plans them: each reads through the
// index meant for it, in every data scope, and the analysis needs no sort of all its rows.
#include "StatsFixture.h"

#include "data/dmUnit.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {
class QueryPlanTest : public StatsTest {
protected:
    // The plan of the statement the screen's grid ran, with its bound values.
    static TQueryPlan Plan(const TStatScreen* screen)
    {
        const QSqlQuery shown = screen->Model()->query();
        return TQueryPlan::Of(shown.lastQuery(), shown.boundValues());
    }
};
}

TEST_F(QueryPlanTest, EveryStatementReadsThroughItsIndexInEveryScope)
{
    struct Case {
        const char* menuItem;
        const char* className;
        int user;                   // 0: the administrator (everything)
        QStringList indexes;        // each must be used
    };
    const Case cases[] = {
        // On the file the growth statistics sum the monthly counts (a few rows per user and month).
        {"CustomerTMenu", "TRCustomerRatioForm", 0, {"ux_MonthCount"}},
        {"CustomerTMenu", "TRCustomerRatioForm", me, {"ux_MonthCount"}},
        {"CustomerTMenu", "TRCustomerRatioForm", boss, {"ux_MonthCount"}},
        {"VisitTMenu", "TRCustomerRatioForm", 0, {"ux_MonthCount"}},
        {"VisitTMenu", "TRCustomerRatioForm", me, {"ux_MonthCount"}},
        {"VisitTMenu", "TRCustomerRatioForm", boss, {"ux_MonthCount"}},
        {"VisitFMenu", "TRVisitForm", 0, {"ix_CustomerInfo_VisState_Date1", "ix_VisitInfo_CusID", "ix_OrderInfo_CusId_htMoney"}},
        {"VisitFMenu", "TRVisitForm", me, {"ix_CustomerInfo_User_VisState_Date1", "ix_VisitInfo_CusID", "ix_OrderInfo_CusId_htMoney"}},
        {"VisitFMenu", "TRVisitForm", boss, {"ix_CustomerInfo_Dept_VisState_Date1", "ix_VisitInfo_CusID", "ix_OrderInfo_CusId_htMoney"}},
        {"CurSaleMenu", "TROrderInfoForm", 0, {"ix_OrderInfo_Date1"}},
        {"CurSaleCountMenu", "TROrderInfoForm", me, {"ix_OrderInfo_User_Date1"}},
        {"CurSaleMenu", "TROrderInfoForm", boss, {"ix_OrderInfo_Dept_Date1"}},
        {"CurReDueMenu", "TRDueForm", 0, {"ix_Due_DueDate"}},
        {"CurReDueMenu", "TRDueForm", me, {"ix_Due_User_DueDate"}},
        {"CurReDueMenu", "TRDueForm", boss, {"ix_Due_Dept_DueDate"}},
    };
    FillForPlans("hb_CustomerInfo", {"Date1"});
    FillForPlans("hb_OrderInfo", {"Date1", "TumoverDate"});
    FillForPlans("hb_VisitInfo", {"Date1"});
    FillForPlans("hb_Due", {"DueDate", "Date1"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.menuItem) + " as user " + std::to_string(c.user));
        main.reset();
        if (c.user)
            LoginAs(c.user);
        else
            LoginAsAdmin();
        auto* screen = Run<TStatScreen>(c.menuItem, c.className);
        ASSERT_NE(screen, nullptr);
        ASSERT_FALSE(screen->Model()->query().lastQuery().isEmpty()) << "no statement ran";
        const TQueryPlan plan = Plan(screen);
        // The file's planner takes the index meant for the statement; the server's chooses among
        // those that serve by their cost (a month's grouping needs a sort of the scope's rows
        // there whichever it takes), so there the rows of a scope or of the current month must be
        // found by a search of one. The administrator's growth and visit analyses read them all.
        const QString form = QString::fromUtf8(c.className);
        const bool limited = c.user || form == "TROrderInfoForm" || form == "TRDueForm";
        if (!testdb::OnServer()) {
            for (const QString& index : c.indexes)
                EXPECT_TRUE(plan.UsesIndex(index)) << index.toStdString() << " unused in\n" << plan.text.toStdString();
        } else if (limited) {
            EXPECT_FALSE(plan.ScansFromEndToEnd()) << "the scope's rows are not searched:\n" << plan.text.toStdString();
        }
        EXPECT_FALSE(plan.ReadsAWholeTable()) << "a whole table is read:\n" << plan.text.toStdString();
        if (QString(c.className) == QLatin1String("TRVisitForm")) {
            EXPECT_FALSE(plan.Sorts()) << plan.text.toStdString();
        }
    }
}
