// The mail log screen, and one user's whole round through the main window: settings, two
// contacts picked, a Chinese message sent to a local server, the send found in the log.
#include "data/Schema.h"
#include "data/dmUnit.h"
#include "MailFixture.h"

#include "app/MainUnit.h"
#include "mail/MailListUnit.h"
#include "mail/sendMailUnit.h"
#include "ui/QueryModel.h"

#include <QDir>
#include <QFileInfo>
#include <QAction>
#include <QHeaderView>

namespace {
// Adds rows straight into the log table so each test controls their order and content; SendState
// is always 1, UserName is "u" plus the id, and the body is "正文\n".
class MailListTest : public MailTest {
protected:
    // time defaults to 08:00:00, so two rows on the same date tie on both date and time and only
    // their insert order tells them apart.
    void AddLog(int userId, const QString& to, const QString& title, const QString& date, const QString& failed = {},
                const QString& time = QStringLiteral("08:00:00"))
    {
        Sql("insert into hb_MailBody(SendMail,ReadMail,MailTitle,MailBody,Date1,SendFail,SendState,UserID,UserName,SendTime) "
            "values(?,?,?,?,?,?,1,?,?,?)",
            {"me@jia.test", to, title, "正文\n", date, failed, userId, "u" + QString::number(userId), time});
    }
};

// Expected order for the four rows below: Date1 descending, with same-day rows newest id first,
// giving 同日后发 (03-10, inserted last), 同日先发 (03-10), 全部失败 (03-05), 早的 (03-01).
TEST_F(MailListTest, WholeLogOfEveryUserNewestFirstReadOnly)
{
    // Without the wider role the screen would show only this user's rows, and the other user's two
    // rows would be missing.
    SeeEveryOwner();
    AddLog(other, "a@x.test", "早的", "2026-03-01");
    AddLog(me, "b@x.test", "同日先发", "2026-03-10");
    // Failed recipients are kept as a comma-led list; the grid must show it exactly as stored.
    AddLog(other, "c@x.test;d@x.test", "全部失败", "2026-03-05", ",c@x.test,d@x.test");
    AddLog(me, "e@x.test", "同日后发", "2026-03-10");
    TMailListForm screen;
    screen.show();
    auto* grid = Child<QTableView>(&screen, "bsSkinDBGrid1");
    QStringList titles;
    // Only visible columns count, so columns the screen hides do not appear in the expected header
    // list.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            titles << grid->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"发件人邮箱", "收件人", "标题", "内容", "发送日期", "发送时间", "备注"}));
    EXPECT_EQ(Column(grid, "MailTitle"), (QStringList{"同日后发", "同日先发", "全部失败", "早的"}));
    const QStringList failed = Column(grid, "SendFail");
    // Guards the index below; row 2 in the sorted order is the 全部失败 row.
    ASSERT_EQ(failed.size(), 4);
    EXPECT_EQ(failed[2], ",c@x.test,d@x.test");
    // Read-only is checked at the view (no edit triggers) and at the model (no editable flag), so
    // neither path allows an edit.
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 1)) & Qt::ItemIsEditable);

    // Mail sent meanwhile shows at the next showing; 关闭 hides the screen.
    screen.hide();
    // Dated 03-15, later than every other row, so it can only come first if the screen reads the
    // table again when shown.
    AddLog(me, "f@x.test", "最新", "2026-03-15");
    screen.show();
    const QStringList titlesAfter = Column(grid, "MailTitle");
    ASSERT_FALSE(titlesAfter.isEmpty());
    EXPECT_EQ(titlesAfter.first(), "最新");
    Click(Child<QToolButton>(&screen, "bsSkinSpeedButton1"));
    EXPECT_FALSE(screen.isVisible());
}

TEST_F(MailListTest, EmptyLogShowsAnEmptyGridAndTheOrderNeedsNoSorting)
{
    TMailListForm screen;
    screen.show();
    EXPECT_EQ(Child<QTableView>(&screen, "bsSkinDBGrid1")->model()->rowCount(), 0);
    EXPECT_TRUE(errors.isEmpty());
    // The log is read in index order: no sorting of the whole table on a large database.
    const TQueryPlan plan = TQueryPlan::Of("select * from hb_MailBody where 1=1 order by Date1 desc, ID desc");
    EXPECT_FALSE(plan.Sorts()) << plan.text.toStdString();
}

TEST_F(MailListTest, UserSavesSettingsPicksTwoContactsSendsAndFindsTheSendInTheLog)
{
    // The picker must list both contacts, and one of them belongs to the other user.
    SeeEveryOwner();
    TSmtpServer server;
    ASSERT_TRUE(server.Running());
    AddContact("甲公司", "王五", "wang@jia.test", other);
    AddContact("甲公司", "赵六", "zhao@jia.test", me);
    TMainForm form;
    form.show();

    // The handler is registered before the menu action, because the dialog runs modally and blocks
    // the trigger call until it closes; button1 saves, button2 closes.
    OnModal([&](QDialog* dlg) {
        SetText(dlg, "ServerName", "127.0.0.1");
        SetText(dlg, "ServerAddress", QString::number(server.port));
        SetText(dlg, "MailName", TSmtpServer::User);
        SetText(dlg, "MailPwd", TSmtpServer::Password);
        SetText(dlg, "MailPwd1", TSmtpServer::Password);
        Click(Child<QPushButton>(dlg, "bsSkinButton1"));
        Click(Child<QPushButton>(dlg, "bsSkinButton2"));
    });
    form.MenuAction("eMailServerMenu")->trigger();
    EXPECT_EQ(messages, QStringList{"记录保存成功！"});

    form.MenuAction("eMailMenu")->trigger();
    EXPECT_EQ(form.windowTitle(), "Vorlin客户关系管理V1.10--【发送邮件】");
    QWidget* compose = form.HostedScreen("TSendMailForm");
    ASSERT_NE(compose, nullptr);
    EXPECT_EQ(compose->objectName(), "SendMailForm");
    EXPECT_EQ(TextOf(compose, "SendMail"), TSmtpServer::User);
    // Searching 甲公司 with bsSkinButton3 must list both contacts; Space marks each row in turn, and
    // bsSkinButton1 hands the marked ones back.
    OnModal([&](QDialog* picker) {
        Child<QLineEdit>(picker, "txtFind")->setText("甲公司");
        Click(Child<QPushButton>(picker, "bsSkinButton3"));
        auto* grid = Child<QTableView>(picker, "DBGridEh1");
        ASSERT_EQ(grid->model()->rowCount(), 2);
        for (int row = 0; row < 2; ++row) {
            grid->setCurrentIndex(grid->model()->index(row, 1));
            QTest::keyClick(grid, Qt::Key_Space);
        }
        Click(Child<QPushButton>(picker, "bsSkinButton1"));
    });
    Click(Child<QToolButton>(compose, "bsSkinSpeedButton5"));
    // Picked addresses are joined with ';' in grid row order.
    EXPECT_EQ(TextOf(compose, "ReadMail"), "wang@jia.test;zhao@jia.test");
    SetText(compose, "MailTitle", "新年问候");
    SetText(compose, "MailBody", "祝您新年快乐，万事如意！");
    messages.clear();
    Click(Child<QToolButton>(compose, "bsSkinSpeedButton1"));
    EXPECT_EQ(messages, QStringList{"邮件发送成功！"});
    // Two recipients give two accepted messages, so each recipient gets a message of its own.
    ASSERT_EQ(server.Messages().size(), 2);
    for (const QJsonObject& m : server.Messages()) {
        EXPECT_EQ(m["subject"].toString(), "新年问候");
        EXPECT_EQ(m["body"].toString(), "祝您新年快乐，万事如意！");
    }
    EXPECT_EQ(server.Recipients(), (QStringList{"wang@jia.test", "zhao@jia.test"}));

    // Opening the log screen in the main window must hide the compose screen hosted before it.
    form.MenuAction("eMailLMenu")->trigger();
    EXPECT_EQ(form.windowTitle(), "Vorlin客户关系管理V1.10--【邮件管理】");
    QWidget* log = form.HostedScreen("TMailListForm");
    ASSERT_NE(log, nullptr);
    EXPECT_FALSE(compose->isVisible());
    auto* grid = Child<QTableView>(log, "bsSkinDBGrid1");
    EXPECT_EQ(Column(grid, "ReadMail"), QStringList{"wang@jia.test;zhao@jia.test"});
    EXPECT_EQ(Column(grid, "MailTitle"), QStringList{"新年问候"});
    EXPECT_EQ(Column(grid, "SendFail"), QStringList{""});
    // Date and time come from the clock fixed in SetUp, 2026-03-15 10:20:30.
    EXPECT_EQ(Column(grid, "Date1"), QStringList{"2026-03-15"});
    EXPECT_EQ(Column(grid, "SendTime"), QStringList{"10:20:30"}) << "the time of sending beside its day";
    // Supplies a true answer for a question that may come up while the main form closes.
    Answer({true});
    form.close();
}
}

TEST_F(MailListTest, ALogFromBeforeTheTimeColumnGetsItFromItsUpgrade)
{
    // The file upgrade applies only to a local database file.
    if (testdb::OnServer())
        GTEST_SKIP() << "a file of an earlier version, upgraded at start";
    // A database made before the log kept the time of sending.
    Sql("alter table hb_MailBody drop column SendTime");
    // With user_version at 0 the upgrade treats the file as the oldest schema and adds SendTime
    // back; the connection is closed first so the upgrade works on a file not in use.
    Sql("PRAGMA user_version=0");
    dm().Close();
    // An empty problem text means the upgrade succeeded; the backup goes in a folder beside the
    // database.
    ASSERT_EQ(Schema::UpgradeFile(DatabasePath(), QFileInfo(DatabasePath()).dir().filePath("backup")).problem, QString());
    TSmtpServer server;
    ASSERT_TRUE(server.Running());
    StoreSettings(server);
    TSendMailForm compose;
    compose.show();
    SetText(&compose, "ReadMail", "wang@jia.test");
    SetText(&compose, "MailTitle", "问候");
    Click(Child<QToolButton>(&compose, "bsSkinSpeedButton1"));
    EXPECT_EQ(messages, QStringList{"邮件发送成功！"});

    TMailListForm screen;
    screen.show();
    auto* grid = Child<QTableView>(&screen, "bsSkinDBGrid1");
    EXPECT_EQ(Titles(grid), (QStringList{"发件人邮箱", "收件人", "标题", "内容", "发送日期", "发送时间", "备注"}));
    EXPECT_EQ(Column(grid, "Date1"), QStringList{"2026-03-15"});
    // Only the presence of one value is checked here.
    EXPECT_EQ(Column(grid, "SendTime").size(), 1);
}
