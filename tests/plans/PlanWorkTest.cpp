// Week and month plans, one implementation configured twice: every case runs on both kinds, and
// the two kinds share no data.
#include "PlansFixture.h"

#include "plans/MonthWorkListUnit.h"
#include "plans/MonthWorkUnit.h"
#include "plans/WeekWorkListUnit.h"
#include "plans/WeekWorkUnit.h"

namespace {
// Describes one plan kind: its table, the object names of its list and editor, the editor caption,
// the caption of the PlanJY input, the expected grid titles, and factories for the list and the
// editor. The factories return new objects, which the fixture puts into unique_ptrs.
struct Kind {
    const char* label;
    QString table, listName, editorName, caption, jyLabel;
    QStringList titles;
    std::function<TListScreen*()> newList;
    std::function<TEditorDialog*()> newEditor;
};

const Kind Kinds[] = {
    {"Week", "hb_WeekWork", "WeekWorkListForm", "WeekWorkForm", "周计划", "意见建议：",
     {"编号", "期号", "内容", "本周完成情况", "未完成原因", "意见建议", "开始日期", "结束日期"},
     [] { return new TWeekWorkListForm; }, [] { return new TWeekWorkForm; }},
    {"Month", "hb_MonthWork", "MonthWorkListForm", "MonthWorkForm", "月计划", "意见或建议：",
     {"编号", "期号", "本月计划", "本月完成情况", "未完成原因", "意见或建议", "开始日期", "结束日期"},
     [] { return new TMonthWorkListForm; }, [] { return new TMonthWorkForm; }},
};

// Each TEST_P runs once per entry in Kinds. kind() returns the entry for the current run.
class PlanWorkTest : public PlansTest, public testing::WithParamInterface<Kind> {
protected:
    const Kind& kind() const { return GetParam(); }
    // Works like the day-work helper, but builds the editor through the kind's factory. The
    // unique_ptr destroys the dialog when this returns.
    int OpenEditor(const QString& mode, int recordId, std::function<void(QDialog*)> handler)
    {
        OnModal(std::move(handler));
        std::unique_ptr<TEditorDialog> dlg(kind().newEditor());
        dlg->EditMode = mode;
        dlg->RecordID = recordId;
        return dlg->Open();
    }
    static void Save(QDialog* dlg) { Click(Child<QPushButton>(dlg, "bsSkinButton1")); }
    // Inserts a plan for the given user, dated 2026-03-02 to 2026-03-08 and entered on 2026-01-01,
    // and returns its ID. A non-empty table argument writes into that table instead, which lets a
    // test plant a row of the other kind.
    int AddPlan(const QString& code, const QString& title, int userId, const QString& table = {})
    {
        return Sql(QString("insert into %1(PlanCode,PlanTitle,PlanMemo,StartDate,EndDate,UserID,UserName,DeptID,Date1)"
                           " values(?,?,?,?,?,?,?,?,?)")
                       .arg(table.isEmpty() ? kind().table : table),
                   {code, title, "计划" + code, "2026-03-02", "2026-03-08", userId, "u" + QString::number(userId), 1,
                    "2026-01-01"})
            .lastInsertId()
            .toInt();
    }

    // Replaces any earlier list with a new one of the current kind.
    void Show()
    {
        list.reset(kind().newList());
        list->resize(1000, 500);
        list->show();
    }
    // The list is released before the PlansTest teardown.
    void TearDown() override
    {
        list.reset();
        PlansTest::TearDown();
    }
    QTableView* Grid() { return Child<QTableView>(list.get(), "bsSkinDBGrid1"); }
    QStringList Codes() { return Column(Grid(), "PlanCode"); }
    QString CountText() { return Child<QLabel>(list.get(), "Label1")->text(); }
    void Button(const char* name) { Click(Child<QToolButton>(list.get(), name)); }
    // The type is set through setCurrentText, so a name that is not in the list, such as "别的", can
    // be tried. Per the expected results, such a type applies no filter.
    void Search(const QString& type, const QString& text)
    {
        Child<QComboBox>(list.get(), "TypeName")->setCurrentText(type);
        Child<QLineEdit>(list.get(), "TypeText")->setText(text);
        Button("bsSkinSpeedButton3");
    }
    std::unique_ptr<TListScreen> list;
};

// Both dates start at today, 2026-03-15. Only the PlanJY caption differs between the kinds. The
// number is checked before the label: the first save reports the number, and the second, with a
// number typed, reports the label. Neither save stores a row.
TEST_P(PlanWorkTest, EditorCaptionLabelsAndMandatoryInputs)
{
    OpenEditor("add", 0, [&](QDialog* dlg) {
        EXPECT_EQ(dlg->objectName(), kind().editorName);
        EXPECT_EQ(dlg->windowTitle(), kind().caption);
        EXPECT_EQ(DateOf(dlg, "StartDate"), QDate(2026, 3, 15));
        EXPECT_EQ(DateOf(dlg, "EndDate"), QDate(2026, 3, 15));
        const QStringList inputs{"PlanCode", "PlanTitle", "StartDate", "EndDate", "PlanMemo", "PlanFlag", "PlanReason", "PlanJY"};
        QStringList captions;
        for (const QString& name : inputs)
            captions << Caption(dlg, Child(dlg, name));
        EXPECT_EQ(captions, (QStringList{"编号：", "期号：", "开始日期：", "结束日期：", "计划内容：", "完成情况：",
                                         "未完成原因：", kind().jyLabel}));
        Save(dlg);
        SetText(dlg, "PlanCode", "P1");
        Save(dlg);
    });
    EXPECT_EQ(messages, (QStringList{"编号不能为空！", "期号不能为空！"}));
    EXPECT_EQ(Count("select count(*) from " + kind().table), 0);
}

// The same number and label are saved twice. Both rows are kept, so neither field has to be
// unique.
TEST_P(PlanWorkTest, PlansAddedOneAfterAnotherAsEntered)
{
    OpenEditor("add", 0, [&](QDialog* dlg) {
        SetText(dlg, "PlanCode", "P'1");
        SetText(dlg, "PlanTitle", "2026年第'11期");
        SetDate(dlg, "StartDate", QDate(2026, 3, 20));
        SetDate(dlg, "EndDate", QDate(2026, 3, 29));
        SetText(dlg, "PlanMemo", "拜访十家\n报价三家");
        SetText(dlg, "PlanFlag", "完成 80%");
        SetText(dlg, "PlanReason", "出差");
        SetText(dlg, "PlanJY", "无");
        Save(dlg);
        EXPECT_EQ(LastMessage(), "记录保存成功！");
        EXPECT_TRUE(dlg->isVisible());
        // After a save, every text input is cleared, while the start and end dates keep their
        // values.
        for (const char* name : {"PlanCode", "PlanTitle", "PlanMemo", "PlanFlag", "PlanReason", "PlanJY"})
            EXPECT_EQ(TextOf(dlg, name), "") << name;
        EXPECT_EQ(DateOf(dlg, "StartDate"), QDate(2026, 3, 20));
        EXPECT_EQ(DateOf(dlg, "EndDate"), QDate(2026, 3, 29));
        SetText(dlg, "PlanCode", "P'1");   // the same number and label again: both are kept
        SetText(dlg, "PlanTitle", "2026年第'11期");
        Save(dlg);
    });
    EXPECT_EQ(messages, (QStringList{"记录保存成功！", "记录保存成功！"}));
    QSqlQuery q = Sql("select * from " + kind().table + " order by ID");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("PlanCode").toString(), "P'1");
    EXPECT_EQ(q.value("PlanTitle").toString(), "2026年第'11期");
    EXPECT_EQ(q.value("StartDate").toString(), "2026-03-20");
    EXPECT_EQ(q.value("EndDate").toString(), "2026-03-29");
    EXPECT_EQ(q.value("PlanMemo").toString(), "拜访十家\n报价三家");
    EXPECT_EQ(q.value("PlanFlag").toString(), "完成 80%");
    EXPECT_EQ(q.value("PlanReason").toString(), "出差");
    EXPECT_EQ(q.value("PlanJY").toString(), "无");
    EXPECT_EQ(q.value("UserID").toInt(), me);
    EXPECT_EQ(q.value("UserName").toString(), "张三");
    EXPECT_EQ(q.value("DeptID").toInt(), 1);
    EXPECT_EQ(q.value("DeptName").toString(), "销售部");
    // Date1 is today, the entry date. The owner fields come from the logged-in user.
    EXPECT_EQ(q.value("Date1").toString(), "2026-03-15");
    ASSERT_TRUE(q.next());
    // The second plan was saved without content, so its memo reads back empty.
    EXPECT_EQ(q.value("PlanMemo").toString(), "");
    EXPECT_FALSE(q.next());
}

// Inserts and updates on this kind's table are both refused. The add keeps its input. The edit
// ends as Rejected. The two errors arrive in order: save first, then modify.
TEST_P(PlanWorkTest, RefusedInsertAndEditKeepTheDialogOpen)
{
    const int id = AddPlan("P1", "一期", me);
    Refuse("refuse_i", "insert", kind().table);
    Refuse("refuse_u", "update", kind().table);
    OpenEditor("add", 0, [&](QDialog* dlg) {
        SetText(dlg, "PlanCode", "P2");
        SetText(dlg, "PlanTitle", "二期");
        Save(dlg);
        EXPECT_EQ(TextOf(dlg, "PlanCode"), "P2");
    });
    const int result = OpenEditor("edit", id, [&](QDialog* dlg) { Save(dlg); });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(messages.isEmpty()) << "no success";
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith("无法保存记录：")) << errors[0].toStdString();
    EXPECT_TRUE(errors[1].startsWith("无法修改记录：")) << errors[1].toStdString();
}

// X belongs to another user and W sits in the other kind's table, so the list shows only C, B and
// A, the last added first.
TEST_P(PlanWorkTest, ListSearchEditAndDelete)
{
    AddPlan("A", "2026-03", me);
    AddPlan("B", "2026-03上", me);
    AddPlan("C", "2026-03", me);
    AddPlan("X", "2026-03", other);
    AddPlan("W", "2026-03", me, kind().table == "hb_WeekWork" ? "hb_MonthWork" : "hb_WeekWork");
    Show();
    EXPECT_EQ(list->objectName(), kind().listName);
    EXPECT_EQ(Titles(Grid()), kind().titles);
    EXPECT_EQ(Fields(Grid()), StoredNames(QStringList{"PlanCode", "PlanTitle", "PlanMemo", "PlanFlag", "PlanReason", "PlanJY",
                                           "StartDate", "EndDate"}));
    EXPECT_EQ(Codes(), (QStringList{"C", "B", "A"}));
    EXPECT_EQ(CountText(), "共有：3条记录");
    EXPECT_EQ(Items(list.get(), "TypeName"), QStringList{"期号"});
    EXPECT_EQ(TextOf(list.get(), "TypeName"), "期号");

    struct Case {
        QString type, text;
        QStringList expected;
    };
    // The label must match as a whole. "2026-03" finds C and A but not B's "2026-03上", and a part
    // such as "2026" finds nothing. Quoted text is just a label that matches nothing.
    const Case cases[] = {
        {"期号", "2026-03", {"C", "A"}},   // whole label, not a part of one
        {"期号", "2026", {}},
        {"期号", "2026-03' or '1'='1", {}},
        {"期号", "", {"C", "B", "A"}},
        {"别的", "2026", {"C", "B", "A"}},
    };
    for (const Case& c : cases) {
        Search(c.type, c.text);
        EXPECT_EQ(Codes(), c.expected) << c.type.toStdString() << " " << c.text.toStdString();
        EXPECT_EQ(CountText(), QString("共有：%1条记录").arg(c.expected.size()));
    }

    // With the filter active, row 1 is A, since the rows are C then A.
    Search("期号", "2026-03");
    SelectRow(Grid(), 1);
    OnModal([&](QDialog* dlg) {
        EXPECT_EQ(TextOf(dlg, "PlanCode"), "A");
        EXPECT_EQ(TextOf(dlg, "PlanMemo"), "计划A");
        EXPECT_EQ(DateOf(dlg, "StartDate"), QDate(2026, 3, 2));
        EXPECT_EQ(DateOf(dlg, "EndDate"), QDate(2026, 3, 8));
        SetText(dlg, "PlanFlag", "已完成");
        SetDate(dlg, "EndDate", QDate(2026, 3, 31));
        Save(dlg);
    });
    Button("bsSkinSpeedButton2");
    EXPECT_EQ(LastMessage(), "记录修改成功！");
    // The filtered list is kept after the edit. The update must leave the owner and the entry date
    // of 2026-01-01 untouched.
    EXPECT_EQ(Codes(), (QStringList{"C", "A"})) << "the search stays after an edit";
    QSqlQuery q = Sql("select PlanFlag,EndDate,UserID,Date1 from " + kind().table + " where PlanCode='A'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "已完成");
    EXPECT_EQ(q.value(1).toString(), "2026-03-31");
    EXPECT_EQ(q.value(2).toInt(), me);
    EXPECT_EQ(q.value(3).toString(), "2026-01-01");
    // The table still holds A, B, C and X, so the edit added no row.
    EXPECT_EQ(Count("select count(*) from " + kind().table), 4);

    // Row 0 is C. Deleting it leaves A in the filtered list, 3 rows in this table plus 1 in the
    // other.
    SelectRow(Grid(), 0);
    Answer({true});
    Button("bsSkinSpeedButton4");
    EXPECT_EQ(Codes(), QStringList{"A"});
    EXPECT_EQ(Count("select count(*) from hb_WeekWork") + Count("select count(*) from hb_MonthWork"), 4)
        << "one row deleted, the other kind's plan untouched";
    EXPECT_EQ(Count("select count(*) from " + kind().table + " where PlanCode='C'"), 0);
}

// X belongs to another user, so the list starts empty. Edit and delete must ask nothing, and an
// add from the list must refresh it to show N1.
TEST_P(PlanWorkTest, AddFromTheListRefreshesItAndEmptyListIgnoresEditAndDelete)
{
    AddPlan("X", "一期", other);
    Show();
    EXPECT_EQ(CountText(), "共有：0条记录");
    Button("bsSkinSpeedButton2");
    Button("bsSkinSpeedButton4");
    EXPECT_TRUE(questions.isEmpty());
    OnModal([&](QDialog* dlg) {
        EXPECT_EQ(dlg->objectName(), kind().editorName);
        SetText(dlg, "PlanCode", "N1");
        SetText(dlg, "PlanTitle", "新一期");
        Save(dlg);
    });
    Button("bsSkinSpeedButton1");
    EXPECT_EQ(Codes(), QStringList{"N1"});
    EXPECT_EQ(CountText(), "共有：1条记录");
}

// The lambda names each instantiation by the kind's label.
INSTANTIATE_TEST_SUITE_P(Kinds, PlanWorkTest, testing::ValuesIn(Kinds),
                         [](const testing::TestParamInfo<Kind>& info) { return std::string(info.param.label); });
}
