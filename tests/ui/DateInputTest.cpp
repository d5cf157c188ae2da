// The shared input for a date that may stay empty, driven by keys and clicks as a user would.
#include "TestSupport.h"

#include "core/Clock.h"
#include "ui/DateInput.h"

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
    QToolButton* ButtonOf(QAction* action)
    {
        for (QToolButton* b : input->findChildren<QToolButton*>())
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
