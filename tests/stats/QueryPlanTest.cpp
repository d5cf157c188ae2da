// The statements the statistics screens run, as the database plans them: each reads through the
// index meant for it, in every data scope, and the analysis needs no sort of all its rows.
#include "StatsFixture.h"

#include "core/dmUnit.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {
class QueryPlanTest : public StatsTest {
protected:
    // The plan of the statement the screen's grid ran, with its bound values, one line a step.
    static QStringList Plan(const TStatScreen* screen)
    {
        const QSqlQuery shown = screen->Model()->query();
        QSqlQuery plan = dm().Run(QStringLiteral("explain query plan ") + shown.lastQuery(), shown.boundValues());
        QStringList lines;
        while (plan.next())
            lines << plan.value(3).toString();
        return lines;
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
        {"CustomerTMenu", "TRCustomerRatioForm", 0, {"ix_CustomerInfo_YearMonth"}},
        {"CustomerTMenu", "TRCustomerRatioForm", me, {"ix_CustomerInfo_User_Date1"}},
        {"CustomerTMenu", "TRCustomerRatioForm", boss, {"ix_CustomerInfo_Dept_Date1"}},
        {"VisitTMenu", "TRCustomerRatioForm", 0, {"ix_OrderInfo_YearMonth"}},
        {"VisitTMenu", "TRCustomerRatioForm", me, {"ix_OrderInfo_User_Date1"}},
        {"VisitTMenu", "TRCustomerRatioForm", boss, {"ix_OrderInfo_Dept_Date1"}},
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
    static const QRegularExpression wholeTable(QStringLiteral("^SCAN \\w+$"));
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
        const QStringList plan = Plan(screen);
        const QString text = plan.join(QStringLiteral("\n"));
        for (const QString& index : c.indexes)
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(index))))
                << index.toStdString() << " unused in\n" << text.toStdString();
        for (const QString& line : plan)
            EXPECT_FALSE(wholeTable.match(line).hasMatch()) << "a whole table is read: " << line.toStdString();
        if (QString(c.className) == QLatin1String("TRVisitForm"))
            EXPECT_FALSE(text.contains(QStringLiteral("TEMP B-TREE FOR ORDER BY"))) << text.toStdString();
    }
}
