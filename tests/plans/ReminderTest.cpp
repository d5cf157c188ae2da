// Reminders: the user's schedule items and visits' follow-ups fall due at their time from the
// program's clock, once per session; done stays done after a restart; put off comes back at its new
// time; the window and the desk act on them.
#include "PlansFixture.h"

#include "app/MainUnit.h"
#include "app/ReminderUnit.h"
#include "app/WarnUnit.h"
#include "data/ServerUnit.h"
#include "data/dmUnit.h"
#include "plans/Reminders.h"
#include "ui/EditorDialog.h"
#include "ui/GridView.h"

#include <QAction>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlError>
#include <QDir>
#include <QGroupBox>
#include <QMenu>
#include <QStandardItemModel>
#include <QTimer>

namespace {
class ReminderTest : public PlansTest {
protected:
    void At(int hour, int minute, int second = 0, const QDate& day = QDate(2026, 3, 15))
    {
        Clock::setFixed(QDateTime(day, QTime(hour, minute, second)));
    }
    qlonglong AddItem(const QString& title, const QString& date, const QVariant& time, int user)
    {
        return Sql("insert into hb_DayWork(Title,Memo1,PlantDate,PlantTime,UserID) values(?,'',?,?,?)",
                   {title, date, time, user})
            .lastInsertId()
            .toLongLong();
    }
    qlonglong AddVisit(const QString& customer, qlonglong cusId, const QString& visDate, const QVariant& nextDate,
                       const QVariant& nextTime, int user, const QString& aim = "报价")
    {
        return Sql("insert into hb_VisitInfo(CusID,CusName,VisDate,NextDate,NextTime,GTMB,UserID) values(?,?,?,?,?,?,?)",
                   {cusId, customer, visDate, nextDate, nextTime, aim, user})
            .lastInsertId()
            .toLongLong();
    }
    static QStringList Texts(const QList<plans::TReminder>& items)
    {
        QStringList texts;
        for (const plans::TReminder& r : items)
            texts << r.due.toString("HH:mm") + "|" + r.category + "|" + r.content + "|" + r.customer;
        return texts;
    }
    static QStringList GridRows(TReminderForm* form)
    {
        auto* grid = Child<QTableView>(form, "ReminderGrid");
        QStringList rows;
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                cells << grid->model()->index(r, c).data().toString();
            rows << cells.join('|');
        }
        return rows;
    }
};

// Due at 10:00: nothing at 09:59:59, both kinds at 10:00 with the window opening, and the next
// check half a minute later announces nothing again; other users' items and items of tomorrow,
// done follow-ups (a later visit of the customer) and items older than the look-back never come.
TEST_F(ReminderTest, AnItemDueAtTenComesAtTenNotBeforeAndOnce)
{
    AddItem("拜访甲公司", "2026-03-15", "10:00:00", me);
    AddItem("明天的会", "2026-03-16", "09:00:00", me);
    AddItem("他人的会", "2026-03-15", "08:00:00", other);
    AddItem("太久以前", "2026-03-01", "08:00:00", me);
    AddVisit("乙公司", 7, "2026-03-01", "2026-03-15", "10:00:00", me);
    const qlonglong followed = AddVisit("丙公司", 8, "2026-03-02", "2026-03-10", "09:00:00", me);
    AddVisit("丙公司", 8, "2026-03-11", QVariant(), QVariant(), me);   // visited again after the follow-up's day
    Q_UNUSED(followed);

    QWidget window;
    TReminderService service(&window);
    At(9, 59, 59);
    service.Start();
    EXPECT_FALSE(service.Form()->isVisible());
    EXPECT_EQ(service.Timer()->interval(), 30000);
    EXPECT_TRUE(service.Timer()->isActive());

    At(10, 0, 0);
    service.Check();
    ASSERT_TRUE(service.Form()->isVisible());
    EXPECT_EQ(Texts(service.Form()->Items()), (QStringList{"10:00|日程|拜访甲公司|", "10:00|回访|下次回访：报价|乙公司"}));
    EXPECT_EQ(GridRows(service.Form()).value(1), "2026-03-15 10:00|回访|下次回访：报价|乙公司");
    EXPECT_TRUE(service.Form()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(service.Form()->isModal());

    // Closed by the user: the next check does not open it again for the same items.
    service.Form()->hide();
    At(10, 0, 30);
    service.Check();
    EXPECT_FALSE(service.Form()->isVisible()) << "announced once";
    plans::TReminderWatch watch;
    QList<plans::TReminder> fresh;
    EXPECT_EQ(watch.Check(Clock::now(), &fresh).size(), 2) << "still due until done";
    EXPECT_EQ(fresh.size(), 2);
    fresh.clear();
    watch.Check(Clock::now(), &fresh);
    EXPECT_TRUE(fresh.isEmpty());

    // A new session (the next login) shows what is still due.
    service.Start();
    EXPECT_TRUE(service.Form()->isVisible());
    EXPECT_EQ(service.Form()->Items().size(), 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// An item without a time is due from the start of its day; the look-back keeps a week.
TEST_F(ReminderTest, ItemsOfEarlierDaysAndWithoutATimeAreDueAtLogin)
{
    struct Case {
        const char* date;
        QVariant time;
        bool due;
    };
    const Case cases[] = {
        {"2026-03-15", QVariant(), true},      {"2026-03-15", "10:20:30", true}, {"2026-03-15", "10:20:31", false},
        {"2026-03-08", "23:00:00", true},      {"2026-03-07", "23:00:00", false}, {"2026-03-14", "23:59:59", true},
    };
    for (const Case& c : cases)
        AddItem(QString("%1/%2").arg(c.date, c.time.toString()), c.date, c.time, me);
    At(10, 20, 30);
    QStringList expected;
    for (const Case& c : cases)
        if (c.due)
            expected << QString("%1/%2").arg(c.date, c.time.toString());
    QStringList got;
    for (const plans::TReminder& r : plans::DueReminders(Clock::now()))
        got << r.content;
    expected.sort();
    got.sort();
    EXPECT_EQ(got, expected);
}

// 完成 in the window: gone from it, and still gone after the program starts again (a new
// connection); the other item stays. 稍后提醒 puts the other off ten minutes: absent at 10:09:59,
// back at 10:10:00 as a new announcement.
TEST_F(ReminderTest, DoneStaysDoneAfterARestartAndPutOffComesBackAfterTenMinutes)
{
    AddItem("早会", "2026-03-15", "10:00:00", me);
    AddVisit("乙公司", 7, "2026-03-01", "2026-03-15", "10:00:00", me);
    QWidget window;
    TReminderService service(&window);
    At(10, 0, 0);
    service.Start();
    TReminderForm* form = service.Form();
    ASSERT_EQ(form->Items().size(), 2);
    auto* grid = Child<QTableView>(form, "ReminderGrid");
    grid->selectRow(0);
    Click(Child<QPushButton>(form, "DoneButton"));
    EXPECT_EQ(Texts(form->Items()), QStringList{"10:00|回访|下次回访：报价|乙公司"});

    dm().Close();   // the program ends and starts again
    At(10, 5, 0);
    service.Start();
    EXPECT_EQ(Texts(service.Form()->Items()), QStringList{"10:00|回访|下次回访：报价|乙公司"});

    grid->selectRow(0);
    Click(Child<QToolButton>(form, "LaterButton"));
    EXPECT_FALSE(form->isVisible()) << "nothing left to show";
    At(10, 14, 59);
    service.Check();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(plans::DueReminders(Clock::now()).isEmpty());
    At(10, 15, 0);
    service.Check();
    ASSERT_TRUE(form->isVisible()) << "put off: announced again at its new time";
    EXPECT_EQ(Texts(form->Items()), QStringList{"10:15|回访|下次回访：报价|乙公司"});

    // A chosen time from the button's menu.
    OnModal([](QDialog* dialog) {
        Child<TDateEdit>(dialog, "LaterDate")->setDate(QDate(2026, 3, 16));
        Child<TTimeEdit>(dialog, "LaterTime")->setTime(QTime(8, 30));
        Click(Child<QPushButton>(dialog, "btnOK"));
    });
    grid->selectRow(0);
    Child<QAction>(form, "LaterChosen")->trigger();
    EXPECT_TRUE(form->Items().isEmpty());
    At(8, 29, 59, QDate(2026, 3, 16));
    EXPECT_TRUE(plans::DueReminders(Clock::now()).isEmpty());
    At(8, 30, 0, QDate(2026, 3, 16));
    EXPECT_EQ(Texts(plans::DueReminders(Clock::now())), QStringList{"08:30|回访|下次回访：报价|乙公司"});

    // The states are the user's own: another user's reminders are untouched by them.
    LoginAs(other);
    EXPECT_TRUE(plans::DueReminders(Clock::now()).isEmpty());
    EXPECT_EQ(Count("select count(*) from hb_ReminderState where UserID=?", {me}), 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// 打开 opens the item's editor on its row; the desk's 日程提醒 opens and marks items done too.
TEST_F(ReminderTest, OpenShowsTheRecordsEditorAndTheDeskMarksItemsDone)
{
    const qlonglong item = AddItem("早会", "2026-03-15", "09:00:00", me);
    AddItem("午饭", "2026-03-15", "12:00:00", me);
    const qlonglong visit = AddVisit("乙公司", 7, "2026-03-01", "2026-03-15", "08:00:00", me);
    QWidget window;
    TReminderService service(&window);
    At(10, 0, 0);
    service.Start();
    TReminderForm* form = service.Form();
    ASSERT_EQ(form->Items().size(), 2);

    QStringList opened;
    const auto seeEditor = [&opened](QDialog* dialog) {
        auto* editor = qobject_cast<TEditorDialog*>(dialog);
        ASSERT_NE(editor, nullptr);
        opened << dialog->metaObject()->className() + QString("|%1|%2").arg(editor->EditMode).arg(editor->RecordID);
        dialog->reject();
    };
    OnModal(seeEditor);
    Child<QTableView>(form, "ReminderGrid")->selectRow(0);
    Click(Child<QPushButton>(form, "OpenButton"));
    OnModal(seeEditor);
    Child<QTableView>(form, "ReminderGrid")->selectRow(1);
    Click(Child<QPushButton>(form, "OpenButton"));
    EXPECT_EQ(opened, (QStringList{QString("TVisitInfoForm|edit|%1").arg(visit), QString("TDayWorkForm|edit|%1").arg(item)}));

    TWarnForm desk;
    desk.resize(1200, 700);
    desk.show();
    auto* day = Child<QTableView>(&desk, "DayGrid");
    ASSERT_EQ(Column(day, StoredNames({"Title"}).first()), (QStringList{"早会", "午饭"}));
    day->setCurrentIndex(day->model()->index(0, 0));
    QAction* done = nullptr;
    for (QAction* action : ui::GridMenuEntries(day))
        if (action->objectName() == "DayDone")
            done = action;
    ASSERT_NE(done, nullptr);
    done->trigger();
    EXPECT_EQ(Column(day, StoredNames({"Title"}).first()), (QStringList{"早会", "午饭"})) << "the day's schedule stays whole";
    EXPECT_FALSE(day->model()->index(0, 5).data(Qt::EditRole).isNull()) << "marked done";
    EXPECT_TRUE(day->model()->index(1, 5).data(Qt::EditRole).isNull());
    EXPECT_EQ(Texts(plans::DueReminders(Clock::now())), QStringList{"08:00|回访|下次回访：报价|乙公司"});

    OnModal(seeEditor);
    opened.clear();
    DoubleClickRow(day, 1);
    EXPECT_EQ(opened, QStringList{QString("TDayWorkForm|edit|%1").arg(item + 1)});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The main window starts the check at login: what fell due meanwhile shows at once.
TEST_F(ReminderTest, TheMainWindowShowsWhatFellDueMeanwhileAtLogin)
{
    AddItem("早会", "2026-03-14", "09:00:00", me);
    At(10, 0, 0);
    TMainForm form;
    form.show();
    auto* service = form.findChild<TReminderService*>("ReminderService");
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->Timer()->isActive());
    EXPECT_TRUE(service->Form()->isVisible());
    EXPECT_EQ(Texts(service->Form()->Items()), QStringList{"09:00|日程|早会|"});
    // The window's look.
    service->Form()->grab().save(QDir::temp().filePath("ReminderForm.png"));
}

// On the server each user logs in as himself: with a connection of his own he reads and changes
// only his own reminders' states and cannot write one for another user.
TEST_F(ReminderTest, OnTheServerAUsersStatesAreHisAlone)
{
    if (!testdb::OnServer())
        GTEST_SKIP() << "the server's policies";
    const QString login = QStringLiteral("rem_%1").arg(QCoreApplication::applicationPid());
    const int mine = AddUser(login, "提醒用户", "", 1, 1);
    const QString ownerUri = testdb::ServerUri(serverDatabase);
    QString userUri = ownerUri;
    userUri.replace(QRegularExpression(QStringLiteral("://[^@/]*@")), QStringLiteral("://"));
    {
        QSqlDatabase owner = Tdm::OpenServer(ownerUri, QStringLiteral("ReminderOwner"));
        server::SyncUserRole(owner, login, login, QStringLiteral("pw-reminder"));
        owner.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ReminderOwner"));
    Sql("insert into hb_ReminderState(ItemKind,ItemID,UserID,DoneTime) values('DayWork',1,?,'2026-03-15 10:00:00'),"
        "('DayWork',2,?,'2026-03-15 10:00:00')",
        {mine, other});
    {
        QSqlDatabase user = Tdm::OpenServer(userUri, QStringLiteral("ReminderUser"), login, QStringLiteral("pw-reminder"));
        QSqlQuery q(user);
        ASSERT_TRUE(q.exec("select ItemID from hb_ReminderState order by ItemID")) << q.lastError().text().toStdString();
        QStringList seen;
        while (q.next())
            seen << q.value(0).toString();
        EXPECT_EQ(seen, QStringList{"1"});
        ASSERT_TRUE(q.exec("update hb_ReminderState set LaterTime='2026-03-16 08:00:00'"));
        EXPECT_EQ(q.numRowsAffected(), 1);
        EXPECT_FALSE(q.exec(QStringLiteral("insert into hb_ReminderState(ItemKind,ItemID,UserID) values('Visit',3,%1)").arg(other)))
            << "a state for another user";
        EXPECT_TRUE(q.exec(QStringLiteral("insert into hb_ReminderState(ItemKind,ItemID,UserID) values('Visit',3,%1)").arg(mine)))
            << q.lastError().text().toStdString();
        // The neglect rules: read by everyone, written by those granted their screen.
        EXPECT_TRUE(q.exec("select count(*) from hb_NeglectRule"));
        EXPECT_FALSE(q.exec("insert into hb_NeglectRule(CusType,Days) values('代理商',5)"));
        user.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ReminderUser"));
    EXPECT_EQ(Values("select ItemKind || ItemID from hb_ReminderState where LaterTime is not null"), QStringList{"DayWork1"});
    // The login role holds this database's right to connect: the binary's clean-up drops it with
    // its databases.
}

// The first check reads the user's items of the week by his date index, each later one what came
// due since the check before (by the same index, and his put-off states by their new time); each
// item's state by its own key. No table read whole.
TEST_F(ReminderTest, TheCheckIsAnIndexSearch)
{
    FillForPlans("hb_DayWork", {"PlantDate"});
    FillForPlans("hb_VisitInfo", {"VisDate", "NextDate"});
    At(10, 0, 0);
    QList<plans::TReminderStatement> statements = plans::DueStatements(Clock::now());
    ASSERT_EQ(statements.size(), 2);
    statements += plans::DueStatements(Clock::now(), Clock::now().addSecs(-30));
    ASSERT_EQ(statements.size(), 6);
    const QStringList indexes{"ix_DayWork_User_Date_Time", "ix_VisitInfo_User_NextDate", "ix_DayWork_User_Date_Time",
                              "ix_VisitInfo_User_NextDate", "ix_ReminderState_User_Later", "ix_ReminderState_User_Later"};
    for (int i = 0; i < statements.size(); ++i) {
        const TQueryPlan plan = TQueryPlan::Of(statements[i].sql, statements[i].params);
        EXPECT_FALSE(plan.ReadsAWholeTable()) << plan.text.toStdString();
        // The server weighs the user's few rows of the test by their statistics.
        if (!testdb::OnServer()) {
            EXPECT_TRUE(plan.UsesIndex(indexes[i])) << i << "\n" << plan.text.toStdString();
            if (i < 4) {
                EXPECT_TRUE(plan.UsesIndex("ux_ReminderState_Item")) << plan.text.toStdString();
            }
        }
    }
}

// A later check adds only what came due since the one before: an item entered meanwhile for a
// coming time, and one put off that comes back; the list keeps what is still due.
TEST_F(ReminderTest, LaterChecksAddWhatCameDueSince)
{
    AddItem("早会", "2026-03-15", "09:00:00", me);
    QWidget window;
    TReminderService service(&window);
    At(9, 30, 0);
    service.Start();
    ASSERT_EQ(Texts(service.Form()->Items()), QStringList{"09:00|日程|早会|"});
    AddItem("十点的电话", "2026-03-15", "10:00:00", me);
    AddVisit("乙公司", 7, "2026-03-01", "2026-03-15", "10:00:30", me);
    At(9, 59, 59);
    service.Check();
    EXPECT_EQ(service.Form()->Items().size(), 1);
    At(10, 0, 29);
    service.Check();
    EXPECT_EQ(Texts(service.Form()->Items()), (QStringList{"09:00|日程|早会|", "10:00|日程|十点的电话|"}));
    At(10, 0, 59);
    service.Check();
    EXPECT_EQ(Texts(service.Form()->Items()),
              (QStringList{"09:00|日程|早会|", "10:00|日程|十点的电话|", "10:00|回访|下次回访：报价|乙公司"}));
    // 早会 put off for ten minutes leaves the list and comes back at 10:10:59.
    Child<QTableView>(service.Form(), "ReminderGrid")->selectRow(0);
    service.Form()->LaterClick(10);
    EXPECT_EQ(service.Form()->Items().size(), 2);
    At(10, 5, 0);
    service.Check();
    EXPECT_EQ(service.Form()->Items().size(), 2);
    At(10, 11, 0);
    service.Check();
    EXPECT_EQ(Texts(service.Form()->Items()),
              (QStringList{"10:00|日程|十点的电话|", "10:00|回访|下次回访：报价|乙公司", "10:10|日程|早会|"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
}
