// The shared date and time inputs, driven by keys and clicks as a user would.
#include "TestSupport.h"

#include "data/Clock.h"
#include "ui/DateInput.h"
#include "ui/InputRules.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
class DateInputTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(10, 0, 0)));
        auto* layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        input = new TDateInput(&window, "Birthday");
        after = new QLineEdit(&window);
        for (QWidget* w : {static_cast<QWidget*>(before), static_cast<QWidget*>(input), static_cast<QWidget*>(after)})
            layout->addWidget(w);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        input->setFocus();
    }

    // The button the line edit shows for one of its actions.
    QToolButton* ButtonOf(QAction* action) { return ButtonOf(input, action); }
    static QToolButton* ButtonOf(QLineEdit* edit, QAction* action)
    {
        for (QToolButton* b : edit->findChildren<QToolButton*>())
            if (b->defaultAction() == action)
                return b;
        return nullptr;
    }

    QWidget window;
    QLineEdit* before = nullptr;
    TDateInput* input = nullptr;
    QLineEdit* after = nullptr;
};
}

TEST_F(DateInputTest, OnlyDatesCanBeTypedWithOrWithoutZerosAndDashes)
{
    struct Case {
        const char* typed;
        const char* shown;    // the text after leaving the input
        QDate date;           // invalid: nothing storable yet
    };
    const Case cases[] = {
        {"1985-6-15", "1985-06-15", QDate(1985, 6, 15)},
        {"1985-06-15", "1985-06-15", QDate(1985, 6, 15)},
        {"19850615", "1985-06-15", QDate(1985, 6, 15)},
        {"1985/6/5", "1985-06-05", QDate(1985, 6, 5)},
        {"19850615XY", "1985-06-15", QDate(1985, 6, 15)},   // letters are refused
        {"abc", "", QDate()},
        {"1985-13-1", "1985-01-01", QDate(1985, 1, 1)},      // no month 13: the 3 is refused
        {"20240230", "2024023", QDate()},                     // no 30 February: the 0 is refused
        {"1985-6", "1985-6", QDate()},                        // unfinished: kept, but not a date
        {"2024-02-29", "2024-02-29", QDate(2024, 2, 29)},
    };
    for (const Case& c : cases) {
        input->setFocus();
        input->clear();
        QTest::keyClicks(input, c.typed);
        QTest::keyClick(input, Qt::Key_Tab);
        EXPECT_EQ(input->text(), c.shown) << c.typed;
        EXPECT_EQ(input->Date(), c.date) << c.typed;
        EXPECT_EQ(input->IsComplete(), c.date.isValid() || QString(c.shown).isEmpty()) << c.typed;
        EXPECT_TRUE(after->hasFocus()) << "Tab leaves the input: " << c.typed;
        EXPECT_TRUE(after->text().isEmpty()) << "nothing typed landed elsewhere";
    }
}

TEST_F(DateInputTest, TabAndShiftTabMoveOnAtOnce)
{
    QTest::keyClicks(input, "2011-3-28");
    QTest::keyClick(input, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    input->setFocus();
    QTest::keyClick(input, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
    EXPECT_EQ(input->StoredValue().toString(), "2011-03-28");
}

TEST_F(DateInputTest, TheSmallButtonClearsTheDateAndEmptyIsStoredAsNull)
{
    QToolButton* clear = ButtonOf(input->ClearAction());
    ASSERT_NE(clear, nullptr);
    EXPECT_FALSE(clear->isVisible()) << "nothing to clear yet";
    input->SetDate(QDate(1980, 7, 9));
    EXPECT_TRUE(clear->isVisible());
    Click(clear);
    EXPECT_TRUE(input->text().isEmpty());
    EXPECT_FALSE(input->Date().isValid());
    EXPECT_TRUE(input->StoredValue().isNull());
    EXPECT_EQ(input->StoredValue().typeId(), QMetaType::QString) << "a null text, as a text column takes it";
    // A read-only date offers neither button.
    input->SetDate(QDate(1980, 7, 9));
    input->setReadOnly(true);
    EXPECT_FALSE(clear->isVisible());
    EXPECT_FALSE(ButtonOf(input->CalendarAction())->isVisible());
}

TEST_F(DateInputTest, CalendarOpensYearsBackWhileEmptyAndATypedYearTurnsIt)
{
    input->SetYearsBack(30);
    QTest::keyClick(input, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(input->CalendarVisible());
    QCalendarWidget* calendar = input->Calendar();
    EXPECT_EQ(calendar->yearShown(), 1996);
    EXPECT_EQ(calendar->monthShown(), 3);

    // The year button of the calendar's bar turns into a box; typing 1985 and Enter shows 1985.
    auto* yearButton = calendar->findChild<QToolButton*>("qt_calendar_yearbutton");
    ASSERT_NE(yearButton, nullptr);
    Click(yearButton);
    auto* yearEdit = calendar->findChild<QSpinBox*>("qt_calendar_yearedit");
    ASSERT_NE(yearEdit, nullptr);
    ASSERT_TRUE(yearEdit->isVisible());
    yearEdit->selectAll();
    QTest::keyClicks(yearEdit, "1985");
    QTest::keyClick(yearEdit, Qt::Key_Return);
    EXPECT_EQ(calendar->yearShown(), 1985);
    EXPECT_EQ(calendar->monthShown(), 3);
    EXPECT_TRUE(input->text().isEmpty()) << "turning pages chooses nothing";

    // Enter on the calendar chooses the day it shows selected.
    calendar->setSelectedDate(QDate(1985, 3, 20));
    QTest::keyClick(calendar->findChild<QAbstractItemView*>(), Qt::Key_Return);
    EXPECT_FALSE(input->CalendarVisible());
    EXPECT_EQ(input->Date(), QDate(1985, 3, 20));

    // With a date set the calendar opens on it; Esc closes it and keeps the date.
    input->ShowCalendar();
    EXPECT_EQ(calendar->yearShown(), 1985);
    QTest::keyClick(calendar->findChild<QAbstractItemView*>(), Qt::Key_Escape);
    EXPECT_FALSE(input->CalendarVisible());
    EXPECT_EQ(input->Date(), QDate(1985, 3, 20));
}

TEST_F(DateInputTest, RequiredDatePickersLeaveOnTabToo)
{
    auto* date = new TDateEdit(&window, "VisDate");
    auto* time = new TTimeEdit(&window, "VisTime");
    auto* last = new QLineEdit(&window);
    window.layout()->addWidget(date);
    window.layout()->addWidget(time);
    window.layout()->addWidget(last);
    for (QWidget* w : {static_cast<QWidget*>(date), static_cast<QWidget*>(time), static_cast<QWidget*>(last)})
        w->show();
    date->setFocus();
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_TRUE(time->hasFocus()) << "not walking year, month and day first";
    QTest::keyClick(time, Qt::Key_Tab);
    EXPECT_TRUE(last->hasFocus());
    QTest::keyClick(last, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(time->hasFocus());
}

TEST_F(DateInputTest, TimesAreReadWholeWhenCommittedAndOnlyTimesCanBeTyped)
{
    auto* time = new TTimeEdit(&window, "PlantTime");
    window.layout()->addWidget(time);
    time->show();
    time->setTime(QTime(16, 47, 12));
    struct Case {
        const char* typed;
        const char* shown;   // the text after leaving the input
        QTime time;          // invalid: nothing storable
    };
    const Case cases[] = {
        {"14:30", "14:30:00", QTime(14, 30, 0)},      // the colon does not skip the minutes
        {"1430", "14:30:00", QTime(14, 30, 0)},
        {"0930", "09:30:00", QTime(9, 30, 0)},        // the old seconds are not kept
        {"9:05", "09:05:00", QTime(9, 5, 0)},
        {"14:30:15", "14:30:15", QTime(14, 30, 15)},
        {"143015", "14:30:15", QTime(14, 30, 15)},
        {"930", "09:30:00", QTime(9, 30, 0)},
        {"9", "09:00:00", QTime(9, 0, 0)},            // a lone hour is the whole hour
        {"9:5", "9:5", QTime()},                      // minutes have two digits: unfinished
        {"9:7", "9:", QTime()},                       // no minute 70 or above: the 7 is refused
        {"14:3", "14:3", QTime()},
        {"24:00", "2400", QTime()},                   // no hour 24: the colon is refused
        {"12:60", "12:0", QTime()},                   // no minute 60 or above: the 6 is refused
        {"1a2:b3c0", "12:30:00", QTime(12, 30, 0)},   // letters are refused
        {"1234567", "12:34:56", QTime(12, 34, 56)},   // a seventh digit is refused
        {"99", "09:00:00", QTime(9, 0, 0)},           // 99 can become no time: the second 9 is refused
    };
    for (const Case& c : cases) {
        time->setFocus();
        QTest::keyClick(time, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(time, QString::fromUtf8(c.typed));
        QTest::keyClick(time, Qt::Key_Tab);
        EXPECT_EQ(time->text(), QString::fromUtf8(c.shown)) << c.typed;
        EXPECT_EQ(time->time(), c.time) << c.typed;
        EXPECT_FALSE(time->hasFocus()) << "Tab leaves the input: " << c.typed;
    }
}

TEST_F(DateInputTest, ADateThatMustBeSetHasNoClearButtonAndIsNamedWhenEmptiedOrUnfinished)
{
    auto* date = new TDateEdit(&window, "PlantDate");
    auto* time = new TTimeEdit(&window, "PlantTime");
    ui::SetCaption(date, "安排日期");
    ui::SetCaption(time, "安排时间");
    window.layout()->addWidget(date);
    window.layout()->addWidget(time);
    date->show();
    time->show();
    EXPECT_EQ(date->date(), QDate(2026, 3, 15)) << "starts at today";
    EXPECT_FALSE(ButtonOf(date, date->ClearAction())->isVisible());
    EXPECT_TRUE(ButtonOf(date, date->CalendarAction())->isVisible());
    input->SetDate(QDate(1980, 7, 9));   // the optional input beside it is complete throughout

    struct Case {
        const char* dateText;
        const char* timeText;
        const char* message;   // empty: the inputs pass
        QWidget* focus;
    };
    const Case cases[] = {
        {"", "10:00", "安排日期不能为空！", date},
        {"2026-12", "10:00", "安排日期不是有效的日期！", date},
        {"2026-12-15", "", "安排时间不能为空！", time},
        {"2026-12-15", "10:0", "安排时间不是有效的时间！", time},
        {"2026-12-15", "10:00", "", nullptr},
    };
    for (const Case& c : cases) {
        date->setText(c.dateText);
        time->setText(c.timeText);
        after->setFocus();
        messages.clear();
        const bool passed = ui::CheckInputs(&window);
        EXPECT_EQ(passed, QString(c.message).isEmpty()) << c.dateText << " " << c.timeText;
        EXPECT_EQ(LastMessage(), QString::fromUtf8(c.message)) << c.dateText << " " << c.timeText;
        if (c.focus) {
            EXPECT_TRUE(c.focus->hasFocus()) << "the input named gets the focus";
        }
    }

    // F4 opens its calendar too; a day chosen there is the date.
    date->setFocus();
    QTest::keyClick(date, Qt::Key_F4);
    ASSERT_TRUE(date->CalendarVisible());
    date->Calendar()->setSelectedDate(QDate(2026, 12, 24));
    QTest::keyClick(date->Calendar()->findChild<QAbstractItemView*>(), Qt::Key_Return);
    EXPECT_EQ(date->date(), QDate(2026, 12, 24));
}
