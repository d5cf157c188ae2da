// The day schedule: the editor (starting values, mandatory inputs, add-and-stay, edit keeping the
// owner) and the list (own items only, search by subject or date, edit and delete of the selection).
#include "PlansFixture.h"

#include "plans/DayWorkListUnit.h"
#include "plans/DayWorkUnit.h"
#include "files/Texts.h"
#include "ui/DateInput.h"

namespace {
// Fixture for the day-schedule editor and list; it adds only helpers on top of PlansTest.
class DayWorkTest : public PlansTest {
protected:
    // Registers the handler with OnModal before calling Open(), so the handler's checks run while
    // the editor is up. The returned int is the dialog's result, which tests compare with
    // QDialog::Accepted or QDialog::Rejected.
    int OpenEditor(const QString& mode, int recordId, std::function<void(QDialog*)> handler)
    {
        OnModal(std::move(handler));
        // The editor is a local, so it is destroyed when OpenEditor returns; assertions on stored
        // data must therefore come after the call.
        TDayWorkForm dlg;
        dlg.EditMode = mode;
        dlg.RecordID = recordId;
        return dlg.Open();
    }
    // bsSkinButton1 is the editor's save button. In add mode the dialog stays open after a save,
    // so a handler can save several times in a row.
    static void Save(QDialog* dlg) { Click(Child<QPushButton>(dlg, "bsSkinButton1")); }
    // Inserts a schedule row directly and returns its new ID from lastInsertId. UserName is "u"
    // plus the owner's ID, so an edit test can tell whether the editor rewrote the owner with the
    // logged-in user's name (张三). date1 is the entry date, which defaults to 2026-01-01 for every
    // row.
    int AddItem(const QString& title, int userId, const QString& date, const QString& time = "09:00:00",
                const QString& date1 = "2026-01-01")
    {
        return Sql("insert into hb_DayWork(Title,Memo1,PlantDate,PlantTime,State,UserID,UserName,DeptID,DeptName,Date1)"
                   " values(?,?,?,?,?,?,?,?,?,?)",
                   {title, "内容" + title, date, time, "一般", userId, "u" + QString::number(userId), 1, "销售部", date1})
            .lastInsertId()
            .toInt();
    }
};

// The expected date and time come from the fixture's fixed clock: 2026-03-15 at 10:20:30.
TEST_F(DayWorkTest, EditorStartsAtTodayAndNowWithTheUrgencyList)
{
    OpenEditor("add", 0, [&](QDialog* dlg) {
        EXPECT_EQ(dlg->objectName(), "DayWorkForm");
        EXPECT_EQ(dlg->windowTitle(), "日程安排");
        // "----" is the first entry in the list, but the urgency starts with no choice made, which
        // is why the next check expects empty text.
        EXPECT_EQ(Items(dlg, "State"), (QStringList{"----", "一般", "紧急", "非常紧急"}));
        EXPECT_EQ(TextOf(dlg, "State"), "");
        EXPECT_EQ(DateOf(dlg, "PlantDate"), QDate(2026, 3, 15));
        EXPECT_EQ(Child<TTimeEdit>(dlg, "PlantTime")->time(), QTime(10, 20, 30));
        EXPECT_EQ(Caption(dlg, Child(dlg, "Title")), "日程主题：");
        EXPECT_EQ(Caption(dlg, Child(dlg, "Memo1")), "安排内容：");
        EXPECT_EQ(Caption(dlg, Child(dlg, "State")), "紧急程度：");
    });
}

// Validation is checked one field at a time. The first save, with everything empty, reports only
// the subject. After a subject is typed, the second save reports the content. Neither save stores
// a row.
TEST_F(DayWorkTest, SubjectAndContentAreMandatory)
{
    OpenEditor("add", 0, [&](QDialog* dlg) {
        Save(dlg);
        SetText(dlg, "Title", "拜访");
        Save(dlg);
    });
    EXPECT_EQ(messages, (QStringList{"日程主题不能为空！", "日程内容不能为空！"}));
    EXPECT_EQ(Count("select count(*) from hb_DayWork"), 0);
}

// Two items are saved from one dialog. The second keeps the urgency, date and time that the first
// one left behind.
TEST_F(DayWorkTest, SeveralItemsOfOneDayInOneDialog)
{
    OpenEditor("add", 0, [&](QDialog* dlg) {
        SetText(dlg, "State", "紧急");
        SetText(dlg, "Title", "O'Brien 的'报价'");
        SetText(dlg, "Memo1", "第一行\n第二行 100%");
        SetDate(dlg, "PlantDate", QDate(2026, 3, 20));
        Child<TTimeEdit>(dlg, "PlantTime")->setTime(QTime(8, 5, 9));
        Save(dlg);
        EXPECT_EQ(LastMessage(), "记录保存成功！");
        // After a successful add, only the subject and content are cleared. Urgency, date and time
        // stay as they were, ready for another item on the same day.
        EXPECT_TRUE(dlg->isVisible()) << "the dialog stays open for the next item";
        EXPECT_EQ(TextOf(dlg, "Title"), "");
        EXPECT_EQ(TextOf(dlg, "Memo1"), "");
        EXPECT_EQ(TextOf(dlg, "State"), "紧急");
        EXPECT_EQ(DateOf(dlg, "PlantDate"), QDate(2026, 3, 20));
        EXPECT_EQ(Child<TTimeEdit>(dlg, "PlantTime")->time(), QTime(8, 5, 9));
        SetText(dlg, "Title", "第二项");
        SetText(dlg, "Memo1", "x");
        Save(dlg);
    });
    EXPECT_EQ(messages, (QStringList{"记录保存成功！", "记录保存成功！"}));
    QSqlQuery q = Sql("select * from hb_DayWork order by ID");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("Title").toString(), "O'Brien 的'报价'");
    EXPECT_EQ(q.value("Memo1").toString(), "第一行\n第二行 100%");
    EXPECT_EQ(q.value("State").toString(), "紧急");
    EXPECT_EQ(q.value("PlantDate").toString(), "2026-03-20");
    EXPECT_EQ(ui::StoredText(q.value("PlantTime")), "08:05:09");
    // The owner fields come from the logged-in user: ID me, name 张三, department 1, 销售部.
    EXPECT_EQ(q.value("UserID").toInt(), me);
    EXPECT_EQ(q.value("UserName").toString(), "张三");
    EXPECT_EQ(q.value("DeptID").toInt(), 1);
    EXPECT_EQ(q.value("DeptName").toString(), "销售部");
    // Date1 is the entry date (today, 2026-03-15), not the planned date of 2026-03-20.
    EXPECT_EQ(q.value("Date1").toString(), "2026-03-15");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("Title").toString(), "第二项");
    EXPECT_EQ(q.value("PlantDate").toString(), "2026-03-20");
    EXPECT_FALSE(q.next());
}

// Refuse makes inserts into hb_DayWork fail. The save must then report exactly one error, leave
// the dialog open with the inputs intact, and add no success message.
TEST_F(DayWorkTest, RefusedInsertKeepsTheInputs)
{
    Refuse("refuse", "insert", "hb_DayWork");
    OpenEditor("add", 0, [&](QDialog* dlg) {
        SetText(dlg, "Title", "主题");
        SetText(dlg, "Memo1", "内容");
        Save(dlg);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(TextOf(dlg, "Title"), "主题");
        EXPECT_EQ(TextOf(dlg, "Memo1"), "内容");
    });
    EXPECT_TRUE(messages.isEmpty()) << "no success";
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("无法保存记录：")) << errors[0].toStdString();
}

// The row is made by one owner on 2026-01-20 with urgency 非常紧急. The edit changes only the subject
// and the date. Owner, owner name, entry date, time and urgency must all survive. A successful
// edit closes the dialog as Accepted.
TEST_F(DayWorkTest, EditShowsTheItemAndKeepsOwnerAndEntryDate)
{
    const int id = AddItem("旧主题", me, "2026-02-01", "16:45:10", "2026-01-20");
    Sql("update hb_DayWork set Memo1=?,State='非常紧急' where ID=?", {"一\n二", id});
    const int result = OpenEditor("edit", id, [&](QDialog* dlg) {
        EXPECT_EQ(TextOf(dlg, "Title"), "旧主题");
        EXPECT_EQ(TextOf(dlg, "Memo1"), "一\n二");
        EXPECT_EQ(TextOf(dlg, "State"), "非常紧急");
        EXPECT_EQ(DateOf(dlg, "PlantDate"), QDate(2026, 2, 1));
        EXPECT_EQ(Child<TTimeEdit>(dlg, "PlantTime")->time(), QTime(16, 45, 10));
        SetText(dlg, "Title", "新'主题");
        SetDate(dlg, "PlantDate", QDate(2026, 2, 2));
        Save(dlg);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(messages, QStringList{"记录修改成功！"});
    QSqlQuery q = Sql("select Title,PlantDate,PlantTime,State,UserID,UserName,Date1 from hb_DayWork where ID=?", {id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "新'主题");
    EXPECT_EQ(q.value(1).toString(), "2026-02-02");
    EXPECT_EQ(ui::StoredText(q.value(2)), "16:45:10");
    EXPECT_EQ(q.value(3).toString(), "非常紧急");
    EXPECT_EQ(q.value(4).toInt(), me);
    // The owner name stays "u" plus the ID. The editor does not replace it with the editing user's
    // name.
    EXPECT_EQ(q.value(5).toString(), "u" + QString::number(me));
    EXPECT_EQ(q.value(6).toString(), "2026-01-20");
}

// The row is deleted while the editor is open. The save must report that it was deleted elsewhere,
// keep the dialog open, and must not recreate the row. The dialog then ends as Rejected.
TEST_F(DayWorkTest, EditOfAnItemDeletedMeanwhileIsNotReportedAsDone)
{
    const int id = AddItem("将被删除", me, "2026-02-01");
    const int result = OpenEditor("edit", id, [&](QDialog* dlg) {
        Sql("delete from hb_DayWork where ID=?", {id});
        Save(dlg);
        EXPECT_TRUE(dlg->isVisible());
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(messages, QStringList{"此记录已被其他用户删除！"});
    EXPECT_EQ(Count("select count(*) from hb_DayWork"), 0);
}

// Adds the list form to the day-work fixture. Each test creates the form through Show().
class DayWorkListTest : public DayWorkTest {
protected:
    // A new form is made on each call. Tests that need it to reload call hide() and show() on the
    // same form instead.
    void Show()
    {
        list = std::make_unique<TDayWorkListForm>();
        list->resize(900, 500);
        list->show();
    }
    // The list is released before the base TearDown runs.
    void TearDown() override
    {
        list.reset();
        DayWorkTest::TearDown();
    }
    QTableView* Grid() { return Child<QTableView>(list.get(), "bsSkinDBGrid1"); }
    QStringList Subjects() { return Column(Grid(), "Title"); }
    QString CountText() { return Child<QLabel>(list.get(), "Label1")->text(); }
    void Button(const char* name) { Click(Child<QToolButton>(list.get(), name)); }
    // If the type is not in the combo, findText gives -1 and setCurrentIndex(-1) clears the
    // selection. The search button is bsSkinSpeedButton3.
    void Search(const QString& type, const QString& text)
    {
        auto* box = Child<QComboBox>(list.get(), "TypeName");
        box->setCurrentIndex(box->findText(type));
        Child<QLineEdit>(list.get(), "TypeText")->setText(text);
        Button("bsSkinSpeedButton3");
    }
    std::unique_ptr<TDayWorkListForm> list;
};

// Every item shares the entry date 2026-01-01. With that tie, the list shows the last added first:
// 三, then 二, then 一. That order ignores the plan dates, since 三's 2026-02-01 lies before 一's
// 2026-03-01.
TEST_F(DayWorkListTest, ListsOwnItemsNewestEntryFirst)
{
    AddItem("一", me, "2026-03-01");
    AddItem("他人的", other, "2026-03-01");
    AddItem("二", me, "2026-01-01");
    AddItem("三", me, "2026-02-01");
    LoginAsAdmin();   // a role that sees every record elsewhere still sees only its own items here
    AddItem("管理员的", 1, "2026-03-01");
    Show();
    // The form was created while the admin was logged in, so only the admin's own item is shown.
    EXPECT_EQ(Subjects(), QStringList{"管理员的"});
    list->hide();
    // Showing the same form again reloads it for the user logged in now.
    LoginAs(me);
    list->show();
    EXPECT_EQ(list->objectName(), "DayWorkListForm");
    EXPECT_EQ(Subjects(), (QStringList{"三", "二", "一"}));
    EXPECT_EQ(CountText(), "共有：3条记录");
    EXPECT_EQ(Titles(Grid()), (QStringList{"主题", "安排日期", "安排时间", "紧急程度", "内容"}));
    EXPECT_EQ(Fields(Grid()), StoredNames(QStringList{"Title", "PlantDate", "PlantTime", "State", "Memo1"}));
    EXPECT_EQ(Items(list.get(), "TypeName"), (QStringList{"主题", "安排日期"}));
    EXPECT_EQ(TextOf(list.get(), "TypeName"), "主题");
    EXPECT_FALSE(Child<QComboBox>(list.get(), "TypeName")->isEditable());
    // Buttons 1 to 5 are add, edit, search, delete and close. The other tests drive 1–4, and
    // DeskTest drives 5.
    for (const char* button : {"bsSkinSpeedButton1", "bsSkinSpeedButton2", "bsSkinSpeedButton3", "bsSkinSpeedButton4",
                               "bsSkinSpeedButton5"})
        EXPECT_NE(list->findChild<QToolButton*>(button), nullptr) << button;
}

// Searching never reaches other users' items: 'O'Brien 他人' belongs to another user and is never
// listed.
TEST_F(DayWorkListTest, SearchesBySubjectOrTypedDateWithinOwnItems)
{
    AddItem("O'Brien 报价", me, "2011-03-28");
    AddItem("百分之50%", me, "2011-03-29");
    AddItem("O'Brien 回访", me, "2011-03-28");
    AddItem("O'Brien 他人", other, "2011-03-28");
    Show();
    struct Case {
        QString type, text;
        QStringList expected;
    };
    // In the subject cases, the text is matched literally inside the subject. "0%" finds only
    // 百分之50%, and "_" finds nothing, so neither character acts as a wildcard. For dates, one-digit
    // parts, slashes and surrounding spaces are all accepted. Empty text lists everything.
    const Case cases[] = {
        {"主题", "O'Brien", {"O'Brien 回访", "O'Brien 报价"}},
        {"主题", "0%", {"百分之50%"}},
        {"主题", "_", {}},
        {"主题", "", {"O'Brien 回访", "百分之50%", "O'Brien 报价"}},
        {"安排日期", "2011-3-28", {"O'Brien 回访", "O'Brien 报价"}},
        {"安排日期", "2011-03-28", {"O'Brien 回访", "O'Brien 报价"}},
        {"安排日期", " 2011/3/29 ", {"百分之50%"}},
        {"安排日期", "2011-3-30", {}},
        {"安排日期", "", {"O'Brien 回访", "百分之50%", "O'Brien 报价"}},
    };
    for (const Case& c : cases) {
        Search(c.type, c.text);
        EXPECT_EQ(Subjects(), c.expected) << c.type.toStdString() << " " << c.text.toStdString();
        EXPECT_EQ(CountText(), QString("共有：%1条记录").arg(c.expected.size()));
    }
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

// Text that is not a date gives one message containing the sample 2011-3-28 and leaves the list as
// it was. That holds for a word, an impossible 30 February, and a date followed by quoted text.
// The list stays at the earlier subject search result, 甲.
TEST_F(DayWorkListTest, TextThatIsNoDateGetsAMessageAndLeavesTheList)
{
    AddItem("甲", me, "2011-03-28");
    AddItem("乙", me, "2011-03-29");
    Show();
    Search("主题", "甲");
    for (const QString& text : {QString("明天"), QString("2011-2-30"), QString("2011-3-28' or '1'='1")}) {
        // The messages are cleared on each pass, so the size check counts only the message from
        // this search.
        messages.clear();
        Search("安排日期", text);
        EXPECT_EQ(messages.size(), 1) << text.toStdString();
        EXPECT_TRUE(messages.value(0).contains("2011-3-28")) << messages.value(0).toStdString();
        EXPECT_EQ(Subjects(), QStringList{"甲"}) << text.toStdString();
    }
    EXPECT_TRUE(errors.isEmpty());
    // Enter in the search box searches too.
    auto* text = Child<QLineEdit>(list.get(), "TypeText");
    text->setText("2011-3-29");
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(Subjects(), QStringList{"乙"});
}

// Hiding and showing the list drops the subject filter and lists both items again, newest first.
TEST_F(DayWorkListTest, ShowingAgainForgetsTheSearch)
{
    AddItem("甲", me, "2011-03-28");
    AddItem("乙", me, "2011-03-29");
    Show();
    Search("主题", "甲");
    EXPECT_EQ(Subjects(), QStringList{"甲"});
    list->hide();
    list->show();
    EXPECT_EQ(Subjects(), (QStringList{"乙", "甲"}));
}

// Add, edit and delete are all driven through the toolbar. After each, the list must reflect the
// change without a manual refresh.
TEST_F(DayWorkListTest, AddEditAndDeleteThroughTheButtons)
{
    AddItem("第一", me, "2026-03-01");
    const int second = AddItem("第二", me, "2026-03-02");
    Show();

    OnModal([&](QDialog* dlg) {
        EXPECT_EQ(dlg->objectName(), "DayWorkForm");
        SetText(dlg, "Title", "新增的");
        SetText(dlg, "Memo1", "内容");
        Save(dlg);
        // bsSkinButton2 closes the editor after the add. The list then shows the new item at the
        // top.
        Click(Child<QPushButton>(dlg, "bsSkinButton2"));
    });
    Button("bsSkinSpeedButton1");
    EXPECT_EQ(Subjects(), (QStringList{"新增的", "第二", "第一"}));

    // Row 1 is 第二, because the new item now sits at row 0.
    SelectRow(Grid(), 1);
    OnModal([&](QDialog* dlg) {
        EXPECT_EQ(TextOf(dlg, "Title"), "第二");
        SetText(dlg, "Title", "第二改");
        Save(dlg);
    });
    Button("bsSkinSpeedButton2");
    EXPECT_EQ(Subjects(), (QStringList{"新增的", "第二改", "第一"}));
    EXPECT_EQ(Value("select Title from hb_DayWork where ID=?", {second}).toString(), "第二改");

    // Row 2 is 第一. The first confirmation is declined and must delete nothing. The second is
    // accepted.
    SelectRow(Grid(), 2);
    Answer({false});
    Button("bsSkinSpeedButton4");
    EXPECT_EQ(Subjects().size(), 3);
    Answer({true});
    Button("bsSkinSpeedButton4");
    EXPECT_EQ(questions, (QStringList{"提示|是否删除当前记录？", "提示|是否删除当前记录？"}));
    EXPECT_EQ(Subjects(), (QStringList{"新增的", "第二改"}));
    EXPECT_EQ(CountText(), "共有：2条记录");
    // Deleting adds no message. Only the add and the edit reported success.
    EXPECT_EQ(messages, (QStringList{"记录保存成功！", "记录修改成功！"}));
}

// Only another user's item exists, so the list is empty. Edit and delete must neither open an
// editor nor ask a question, and the row stays in the table.
TEST_F(DayWorkListTest, EditAndDeleteOnAnEmptyListDoNothing)
{
    AddItem("他人的", other, "2026-03-01");
    Show();
    Button("bsSkinSpeedButton2");   // no editor opens, no question is asked
    Button("bsSkinSpeedButton4");
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(CountText(), "共有：0条记录");
    EXPECT_EQ(Count("select count(*) from hb_DayWork"), 1);
}
}
