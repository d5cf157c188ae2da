// The customer's story on the overview's 时间线 tab: every kind of event, newest first, within the
// user's data scope.
#include "CustomersFixture.h"

#include "customers/CustomerTimeline.h"
#include "customers/SeeCustomerUnit.h"
#include "data/CurrentUser.h"

#include <QDir>
#include <QRegularExpression>
#include <QTabWidget>

namespace {
class TimelineTest : public CustomersTest {
protected:
    // A customer of mine with an event of each kind, some recorded by the other salesperson.
    int AddStory()
    {
        const int id = AddCustomer("S1", "全景科技有限公司", me, "2025-12-01", "全景科技");
        const int elsewhere = AddCustomer("S2", "别家", me, "2025-12-02");
        AddContact(id, "全景", "王经理", me, "2025-12-05");
        Sql("update hb_CustomerPerson set eMail='Wang@quanjing.cn' where PersonName='王经理'");
        AddContact(id, "全景", "别人记的联系人", other, "2025-12-06");
        AddContact(elsewhere, "别家", "不相干", me, "2025-12-07");
        AddVisit(id, "全景", "V1", me, "2026-01-05", "09:30:00");
        Sql("update hb_VisitInfo set VisType='上门拜访',GTMB='了解需求' where VisCode='V1'");
        AddVisit(id, "全景", "V2", other, "2026-01-06", "10:00:00");
        Sql("insert into hb_OrderInfo(OrderID,CusId,CusName,OrderType,TumoverDate,htMoney,UserID,Date1) values"
            "('O1',?,'全景','网站','2026-01-10',12000.5,?,'2026-01-10 10:00:00'),"
            "('O2',?,'全景','展会','2026-01-11',300,?,'2026-01-11 10:00:00')",
            {id, me, id, other});
        Sql("insert into hb_Due(DueNum,OrderID,CusID,CusName,Amount,DueDate,MethordName,UserID,IsDel) values"
            "('H1','O1',?,'全景',5000,'2026-02-01','银行转账',?,0)",
            {id, me});
        Sql("insert into hb_MailBody(SendMail,ReadMail,MailTitle,MailBody,Date1,SendTime,SendState,UserID,UserName) values"
            "('me@x.cn','a@b.cn;wang@quanjing.cn','新品介绍','正文','2026-02-03','08:15:00',1,?,'张三'),"
            "('me@x.cn','other@b.cn','无关','正文','2026-02-04','08:15:00',1,?,'张三')",
            {me, me});
        Sql("insert into hb_DayWork(Title,Memo1,PlantDate,PlantTime,UserID) values"
            "('回访全景科技有限公司','带样品','2026-02-10','14:00:00',?),('与全景科技签约','','2026-02-11','09:00:00',?),"
            "('整理文件','全景','2026-02-12','09:00:00',?)",
            {me, other, me});
        return id;
    }
    static QStringList Texts(const QList<TTimelineEvent>& events)
    {
        QStringList texts;
        for (const TTimelineEvent& e : events)
            texts << e.time + "|" + e.kind + "|" + e.content;
        return texts;
    }
};

// A salesperson sees his own rows of the customer, newest first; events of the same day in the
// order they happen (the creation last).
TEST_F(TimelineTest, EveryKindOfEventNewestFirstWithinTheScope)
{
    const int id = AddStory();
    EXPECT_EQ(Texts(CustomerTimeline(id, CurrentUser)),
              (QStringList{"2026-02-10 14:00:00|日程|回访全景科技有限公司：带样品",
                           "2026-02-03 08:15:00|邮件|发送邮件 新品介绍，收件人 a@b.cn;wang@quanjing.cn",
                           "2026-02-01|回款|回款 H1，银行转账，金额 5,000.00",
                           "2026-01-10|订单|订单 O1，网站，合同额 12,000.50",
                           "2026-01-05 09:30:00|拜访|上门拜访：了解需求",
                           "2025-12-05|联系人|新增联系人 王经理",
                           "2025-12-01|创建|客户建档，编号 S1，录入人 u" + QString::number(me)}));

    // The administrator sees everyone's rows of it.
    LoginAsAdmin();
    const QList<TTimelineEvent> all = CustomerTimeline(id, CurrentUser);
    QStringList kinds;
    for (const TTimelineEvent& e : all)
        kinds << e.time.left(10) + " " + e.kind;
    EXPECT_EQ(kinds, (QStringList{"2026-02-11 日程", "2026-02-10 日程", "2026-02-03 邮件", "2026-02-01 回款", "2026-01-11 订单",
                                  "2026-01-10 订单", "2026-01-06 拜访", "2026-01-05 拜访", "2025-12-06 联系人", "2025-12-05 联系人",
                                  "2025-12-01 创建"}));
}

// The newest events only, as many as asked.
TEST_F(TimelineTest, TheStoryIsBoundedToTheNewestEvents)
{
    const int id = AddStory();
    EXPECT_EQ(Texts(CustomerTimeline(id, CurrentUser, 2)),
              (QStringList{"2026-02-10 14:00:00|日程|回访全景科技有限公司：带样品",
                           "2026-02-03 08:15:00|邮件|发送邮件 新品介绍，收件人 a@b.cn;wang@quanjing.cn"}));
}

// The overview's tab shows the same rows in its grid, after the other tabs but the documents'.
TEST_F(TimelineTest, TheOverviewHasATimelineTab)
{
    const int id = AddStory();
    OnModal([&](QDialog* dlg) {
        auto* tabs = Child<QTabWidget>(dlg, "bsSkinPageControl1");
        EXPECT_EQ(tabs->tabText(tabs->count() - 2), "时间线");
        auto* grid = Child<QTableView>(dlg, "TimelineGrid");
        EXPECT_EQ(Titles(grid), (QStringList{"时间", "类别", "内容"}));
        ASSERT_EQ(grid->model()->rowCount(), 7);
        EXPECT_EQ(grid->model()->index(0, 2).data().toString(), "回访全景科技有限公司：带样品");
        EXPECT_EQ(grid->model()->index(6, 1).data().toString(), "创建");
        tabs->setCurrentIndex(tabs->count() - 2);
        dlg->resize(760, 420);
        dlg->grab().save(QDir::temp().filePath("TimelineTab.png"));
        dlg->reject();
    });
    TSeeCustomerForm dlg;
    dlg.EditMode = "see";
    dlg.RecordID = id;
    dlg.Open();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Each kind's rows are found by the customer's index (the user's scope checked on them), never by
// the user's own rows: a salesperson has thousands of those.
TEST_F(TimelineTest, TheStatementFindsEachKindByAnIndex)
{
    const int id = AddStory();
    for (const char* table : {"hb_CustomerPerson", "hb_VisitInfo", "hb_Due"}) {
        FillForPlans(table, {});
        if (testdb::OnServer()) {   // many rows of the user's, of many customers
            Sql(QString("update %1 set UserID=?, CusID=1000 + %2 %3 3000 where UserID>=1000").arg(table, table == QString("hb_Due") ? "id" : "ID", "%"),
                {me});
            Sql(QString("analyze %1").arg(table));
        }
    }
    const TTimelineStatement s = TimelineStatement(id, CurrentUser);
    const TQueryPlan plan = TQueryPlan::Of(s.sql, s.params);
    if (testdb::OnServer()) {
        EXPECT_FALSE(plan.ReadsAWholeTable()) << plan.text.toStdString();
    } else {
        // The union's own rows (t) and the trigram index's search are read through; no table is.
        static const QRegularExpression tableScan(QStringLiteral("^SCAN (?!t$)(?!\\S+ VIRTUAL TABLE)"), QRegularExpression::MultilineOption);
        EXPECT_FALSE(tableScan.match(plan.text).hasMatch()) << plan.text.toStdString();
    }
    for (const char* index : {"ix_CustomerPerson_CusID", "ix_VisitInfo_CusID", "ix_Due_CusID"})
        EXPECT_TRUE(plan.UsesIndex(index)) << index << "\n" << plan.text.toStdString();
}
}
