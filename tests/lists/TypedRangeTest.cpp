// The condition dialog's range typed key by key and chosen by its quick ranges, on the day schedule
// list: the rows found are those of the range typed; each list opens its dialog again with what it
// last confirmed; an unfinished date is named and nothing is searched.
#include "ListsFixture.h"

#include "lists/DetailLists.h"
#include "files/Texts.h"

#include <QApplication>

namespace {
class TypedRangeTest : public ListsTest {
protected:
    void SetUp() override
    {
        ListsTest::SetUp();
        // A Sunday: this week runs from Monday 7 December to today.
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(16, 0, 0)));
    }

    // Four items in December, one on each side of it, and one long before.
    void AddItems()
    {
        for (const QDate& day : {QDate(2026, 12, 1), QDate(2026, 12, 10), QDate(2026, 12, 20), QDate(2026, 12, 31),
                                 QDate(2026, 11, 30), QDate(2027, 1, 1), QDate(2025, 6, 1)})
            AddRow(days, day, 1, 0, {"Title"}, {"项目 " + day.toString("yyyy-MM-dd")});
    }
    static void Activate(QDialog* dialog)
    {
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    }
    // The whole text selected by keyboard, the date typed key by key, then Tab.
    static void TypeDate(QDialog* dialog, const QString& name, const char* text)
    {
        auto* input = Child<TDateEdit>(dialog, name);
        input->setFocus(Qt::TabFocusReason);
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input, QString::fromLatin1(text));
        QTest::keyClick(input, Qt::Key_Tab);
        EXPECT_FALSE(input->hasFocus()) << "Tab leaves " << name.toStdString();
    }
    // The range a dialog shows, and a range, as texts (readable in failure messages).
    static QStringList Range(QDialog* dialog)
    {
        return {ui::DateText(Child<TDateEdit>(dialog, "startDate")->date()),
                ui::DateText(Child<TDateEdit>(dialog, "endDate")->date())};
    }
    static QStringList Dates(const QDate& start, const QDate& end) { return {ui::DateText(start), ui::DateText(end)}; }
    // The next dialog must open with this range and this text of its UserName filter; it is cancelled.
    void ExpectOpening(const QDate& start, const QDate& end, const QString& userName)
    {
        OnModal([=](QDialog* dialog) {
            EXPECT_EQ(Range(dialog), Dates(start, end));
            EXPECT_EQ(TextOf(dialog, "UserName"), userName);
            Cancel(dialog);
        });
    }

    const TDetailListConfig& days = DetailListConfig(TDetailKind::DayWork);
};
}

TEST_F(TypedRangeTest, ARangeTypedInAnyFormFindsTheRowsOfThatRange)
{
    AddItems();
    TDetailListForm* list = Make("TLDayWorkForm");
    struct Case {
        const char* start;
        const char* end;
    };
    const Case cases[] = {{"2026-12-01", "2026-12-31"}, {"20261201", "20261231"}, {"2026/12/1", "2026/12/31"},
                          {"2026-12-1", "2026-12-31"}};
    bool first = true;
    for (const Case& c : cases) {
        OnModal([&](QDialog* dialog) {
            Activate(dialog);
            TypeDate(dialog, "startDate", c.start);
            TypeDate(dialog, "endDate", c.end);
            Confirm(dialog);
            EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.start;
        });
        if (first)
            Show(list);
        else
            Find(list);
        first = false;
        EXPECT_EQ(list->Condition.Text().params.mid(0, 2), (QVariantList{"2026-12-01", "2027-01-01"})) << c.start << " " << c.end;
        EXPECT_EQ(CountText(list), "共有：4条记录") << c.start << " " << c.end;
        EXPECT_EQ(list->Model()->rowCount(), 4);
    }
}

TEST_F(TypedRangeTest, QuickRangesSetBothDatesWithWeeksFromMonday)
{
    AddItems();
    TDetailListForm* list = Make("TLDayWorkForm");
    struct Case {
        const char* button;
        const char* caption;
        QDate start;
        QDate end;
        int rows;
    };
    const Case cases[] = {
        {"RangeToday", "今天", QDate(2026, 12, 13), QDate(2026, 12, 13), 0},
        {"RangeWeek", "本周", QDate(2026, 12, 7), QDate(2026, 12, 13), 1},
        {"RangeMonth", "本月", QDate(2026, 12, 1), QDate(2026, 12, 31), 4},
        {"RangeYear", "本年", QDate(2026, 1, 1), QDate(2026, 12, 31), 5},
        // From the earliest stored date to the latest (after today here).
        {"RangeAll", "全部", QDate(2025, 6, 1), QDate(2027, 1, 1), 7},
    };
    bool first = true;
    for (const Case& c : cases) {
        OnModal([&](QDialog* dialog) {
            auto* button = Child<QToolButton>(dialog, c.button);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), QString::fromUtf8(c.caption));
            // Start from dates far from every range, so that each button must set both.
            Child<TDateEdit>(dialog, "startDate")->setDate(QDate(2001, 2, 3));
            Child<TDateEdit>(dialog, "endDate")->setDate(QDate(2001, 2, 4));
            Click(button);
            EXPECT_EQ(Range(dialog), Dates(c.start, c.end)) << c.caption;
            Confirm(dialog);
        });
        if (first)
            Show(list);
        else
            Find(list);
        first = false;
        EXPECT_EQ(list->Model()->rowCount(), c.rows) << c.caption;
    }
}

TEST_F(TypedRangeTest, AllRangesFromTheEarliestDateTheRoleMaySeeAndFromTodayOnAnEmptyList)
{
    // Only rows of the salesman's own: the older row of another user does not widen the range.
    Sql("insert into hb_SysRole(ID,RoleName,FindRole,Vis) values(61,'业务','2',1)");
    const int salesman = AddUser("wang", "王五", "1", 61, 1);
    AddRow(days, QDate(2026, 10, 5), salesman, 1);
    AddRow(days, QDate(2026, 11, 2), salesman, 1);
    AddRow(days, QDate(2024, 1, 1), 1, 0);
    LoginAs(salesman);
    ASSERT_EQ(CurrentUser.FindRole, "2");

    TDetailListForm* list = Make("TLDayWorkForm");
    OnModal([&](QDialog* dialog) {
        Click(Child<QToolButton>(dialog, "RangeAll"));
        EXPECT_EQ(Range(dialog), Dates(QDate(2026, 10, 5), QDate(2026, 12, 13))) << "to today, the later end";
        Confirm(dialog);
    });
    Show(list);
    EXPECT_EQ(CountText(list), "共有：2条记录");

    // A list with no row at all: today.
    TDetailListForm* weeks = Make("TLWeekWorkForm");
    OnModal([&](QDialog* dialog) {
        Child<TDateEdit>(dialog, "startDate")->setDate(QDate(2001, 2, 3));
        Click(Child<QToolButton>(dialog, "RangeAll"));
        EXPECT_EQ(Range(dialog), Dates(QDate(2026, 12, 13), QDate(2026, 12, 13)));
        Cancel(dialog);
    });
    Show(weeks);
}

TEST_F(TypedRangeTest, EachListOpensItsDialogWithTheRangeAndFiltersItLastConfirmed)
{
    AddItems();
    TDetailListForm* list = Make("TLDayWorkForm");
    OnModal([&](QDialog* dialog) {
        EXPECT_EQ(Range(dialog), Dates(QDate(2026, 12, 13), QDate(2026, 12, 13))) << "the first time: today";
        Activate(dialog);
        TypeDate(dialog, "startDate", "2026-12-01");
        TypeDate(dialog, "endDate", "2026-12-31");
        Child<QLineEdit>(dialog, "UserName")->setText("张");
        Confirm(dialog);
    });
    Show(list);
    const TSqlCondition confirmed = list->Condition.Text();

    // Cancelled after changes: the changes are not kept, the confirmed inputs are.
    OnModal([&](QDialog* dialog) {
        EXPECT_EQ(Range(dialog), Dates(QDate(2026, 12, 1), QDate(2026, 12, 31)));
        EXPECT_EQ(TextOf(dialog, "UserName"), "张");
        Click(Child<QToolButton>(dialog, "RangeYear"));
        Child<QLineEdit>(dialog, "UserName")->clear();
        Cancel(dialog);
    });
    Find(list);
    EXPECT_EQ(list->Condition.Text().params, confirmed.params);

    // Showing the screen again asks with the same inputs.
    list->hide();
    ExpectOpening(QDate(2026, 12, 1), QDate(2026, 12, 31), "张");
    Show(list);

    // The week and the month plans share a dialog class, not its inputs.
    const TDetailListConfig& weekConfig = DetailListConfig(TDetailKind::WeekWork);
    TDetailListForm* weeks = Make("TLWeekWorkForm");
    TDetailListForm* months = Make("TLMonthWorkForm");
    ConfirmNext(weekConfig, QDate(2026, 1, 1), QDate(2026, 6, 30), {{"UserName", "李"}});
    Show(weeks);
    ExpectOpening(QDate(2026, 12, 13), QDate(2026, 12, 13), "");
    Show(months);
    ExpectOpening(QDate(2026, 1, 1), QDate(2026, 6, 30), "李");
    Find(weeks);
}

TEST_F(TypedRangeTest, AnUnfinishedDateIsNamedAndNothingIsSearched)
{
    AddItems();
    TDetailListForm* list = Make("TLDayWorkForm");
    OnModal([&](QDialog* dialog) {
        Activate(dialog);
        TypeDate(dialog, "startDate", "2026-12");
        TypeDate(dialog, "endDate", "2026-12-31");
        Confirm(dialog);
        EXPECT_EQ(LastMessage(), "起始日期不是有效的日期！");
        EXPECT_TRUE(Child<TDateEdit>(dialog, "startDate")->hasFocus());
        EXPECT_NE(dialog->result(), QDialog::Accepted);

        // Emptied: a range needs both ends.
        auto* end = Child<TDateEdit>(dialog, "endDate");
        TypeDate(dialog, "startDate", "2026-12-01");
        end->setFocus();
        QTest::keyClick(end, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(end, Qt::Key_Backspace);
        Confirm(dialog);
        EXPECT_EQ(LastMessage(), "截止日期不能为空！");
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        Cancel(dialog);
    });
    Show(list);
    EXPECT_TRUE(list->Condition.isEmpty()) << "nothing was searched";
    EXPECT_EQ(list->Model()->rowCount(), 0);
}
