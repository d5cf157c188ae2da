// Every date and time input of every screen, typed into as a person types: the whole text selected,
// a date or time typed key by key in each of the usual forms, then Tab. The value must be exactly
// what was typed and the focus must have left the input. Each editor of the screen catalogue is
// opened, and each detail list's condition dialog through its list; any date or time box of
// another kind than the shared inputs fails the test.
#include "TestSupport.h"

#include "data/Clock.h"
#include "app/ScreenCatalog.h"
#include "lists/DetailList.h"
#include "ui/DateInput.h"
#include "ui/EditorDialog.h"
#include "ui/HostedScreen.h"

#include <QApplication>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QMap>

#include <gtest/gtest-spi.h>

#include <memory>

namespace {
struct TTypedDate {
    const char* typed;
    QDate date;
};
struct TTypedTime {
    const char* typed;
    QTime time;
};

// The forms people type. The last of each list differs from the one before it in every part, so
// that a part left over from the previous value shows.
const TTypedDate TypedDates[] = {
    {"2026-12-15", QDate(2026, 12, 15)}, {"2026/12/15", QDate(2026, 12, 15)}, {"20261215", QDate(2026, 12, 15)},
    {"2026-1-5", QDate(2026, 1, 5)},     {"2027-1-31", QDate(2027, 1, 31)},   {"2026-12-31", QDate(2026, 12, 31)},
    {"2024-2-29", QDate(2024, 2, 29)},   {"19991108", QDate(1999, 11, 8)},
};
const TTypedTime TypedTimes[] = {
    {"14:30", QTime(14, 30, 0)}, {"1430", QTime(14, 30, 0)},   {"9:05", QTime(9, 5, 0)},
    {"14:30:15", QTime(14, 30, 15)}, {"0930", QTime(9, 30, 0)}, {"23:59:59", QTime(23, 59, 59)},
    {"930", QTime(9, 30, 0)},
};

// The date and time inputs each window must have (by objectName); a window not listed may have
// none. A window that lost one of these, or built it of another kind, fails.
const QMap<QString, QStringList> ExpectedDates{
    {"DayWorkForm", {"PlantDate"}},
    {"WeekWorkForm", {"StartDate", "EndDate"}},
    {"MonthWorkForm", {"StartDate", "EndDate"}},
    {"SysUserInfoForm", {"Birthday"}},
    {"CusPersonForm", {"Birthday"}},
    {"VisitInfoForm", {"VisDate", "NextDate"}},
    {"OrderForm", {"TumoverDate"}},
    {"DueForm", {"DueDate"}},
    {"LCustomerCForm", {"startDate", "endDate"}},
    {"LCusPersonCForm", {"startdate", "endDate"}},
    {"LVisitCForm", {"startDate", "endDate"}},
    {"LOrderCForm", {"startDate", "endDate"}},
    {"LDueCForm", {"startDate", "endDate"}},
    {"LDayWorkCForm", {"startDate", "endDate"}},
    {"LWeekWorkCForm", {"startDate", "endDate"}},
};
const QMap<QString, QStringList> ExpectedTimes{
    {"DayWorkForm", {"PlantTime"}},
    {"VisitInfoForm", {"VisTime", "NextTime"}},
};

class TypedDatesTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(16, 0, 0)));
        LoginAsAdmin();
    }

    // Selects the whole text by keyboard, types text key by key and leaves with Tab.
    static void TypeAndTab(QLineEdit* input, const char* text)
    {
        input->setFocus(Qt::TabFocusReason);
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input, QString::fromLatin1(text));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }

    // Every check on one window: no foreign date or time box, the expected inputs there, and every
    // date and time input typed into in every form.
    void CheckWindow(QWidget* window)
    {
        const QString name = window->objectName();
        SCOPED_TRACE(name.toStdString());
        visited << name;

        for (QDateTimeEdit* box : window->findChildren<QDateTimeEdit*>())
            ADD_FAILURE() << name.toStdString() << " holds a " << box->metaObject()->className() << " '"
                          << box->objectName().toStdString() << "', not the shared date or time input";

        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));

        QStringList dates, times;
        for (TDateInput* input : window->findChildren<TDateInput*>()) {
            dates << input->objectName();
            if (input->isReadOnly() || !input->isEnabled() || !input->isVisibleTo(window))
                continue;
            for (const TTypedDate& t : TypedDates) {
                TypeAndTab(input, t.typed);
                EXPECT_EQ(input->Date(), t.date) << input->objectName().toStdString() << ": typed " << t.typed;
                EXPECT_EQ(input->text(), t.date.toString("yyyy-MM-dd")) << input->objectName().toStdString();
                EXPECT_FALSE(input->hasFocus()) << input->objectName().toStdString() << ": Tab left it, typed " << t.typed;
                EXPECT_TRUE(QApplication::focusWidget() && window->isAncestorOf(QApplication::focusWidget()))
                    << "the focus stays in the window";
                ++typedInputs;
            }
        }
        for (TTimeEdit* input : window->findChildren<TTimeEdit*>()) {
            times << input->objectName();
            if (input->isReadOnly() || !input->isEnabled() || !input->isVisibleTo(window))
                continue;
            for (const TTypedTime& t : TypedTimes) {
                TypeAndTab(input, t.typed);
                EXPECT_EQ(input->time(), t.time) << input->objectName().toStdString() << ": typed " << t.typed;
                EXPECT_EQ(input->text(), t.time.toString("HH:mm:ss")) << input->objectName().toStdString();
                EXPECT_FALSE(input->hasFocus()) << input->objectName().toStdString() << ": Tab left it, typed " << t.typed;
                ++typedInputs;
            }
        }
        for (const QString& expected : ExpectedDates.value(name))
            EXPECT_TRUE(dates.contains(expected)) << name.toStdString() << " has no date input " << expected.toStdString();
        for (const QString& expected : ExpectedTimes.value(name))
            EXPECT_TRUE(times.contains(expected)) << name.toStdString() << " has no time input " << expected.toStdString();
    }

    QStringList visited;
    int typedInputs = 0;
};
}

TEST_F(TypedDatesTest, EveryDateAndTimeInputOfEveryScreenTakesWhatIsTyped)
{
    const TScreenCatalog& catalog = ScreenCatalog();

    // The editors, opened as their menu commands open them (a new record).
    for (const QString& className : catalog.EditorNames()) {
        std::unique_ptr<TEditorDialog> editor(catalog.CreateEditor(className, nullptr));
        ASSERT_NE(editor, nullptr) << className.toStdString();
        editor->EditMode = QStringLiteral("add");
        OnModal([this](QDialog* dialog) { CheckWindow(dialog); });
        editor->Open();
    }

    // The hosted screens: each detail list asks for its condition on showing; every other screen is
    // checked itself.
    for (const QString& className : catalog.HostedNames()) {
        std::unique_ptr<THostedScreen> screen(catalog.CreateHosted(className, nullptr));
        ASSERT_NE(screen, nullptr) << className.toStdString();
        if (qobject_cast<TDetailListForm*>(screen.get())) {
            OnModal([this](QDialog* dialog) { CheckWindow(dialog); });
            screen->show();
            QTest::qWait(0);
            continue;
        }
        for (QDateTimeEdit* box : screen->findChildren<QDateTimeEdit*>())
            ADD_FAILURE() << className.toStdString() << " holds a " << box->metaObject()->className()
                          << ", not the shared date or time input";
        if (!screen->findChildren<TDateInput*>().isEmpty() || !screen->findChildren<TTimeEdit*>().isEmpty()) {
            screen->show();
            QTest::qWait(0);
            CheckWindow(screen.get());
        }
    }

    // Every window that must have date inputs was reached (the shared week and month dialog once
    // per list), and the typing really happened.
    for (const QString& name : ExpectedDates.keys())
        EXPECT_TRUE(visited.contains(name)) << name.toStdString() << " was never opened";
    EXPECT_GT(typedInputs, 0);
}

// The guard itself: a window holding a plain date box is reported.
TEST_F(TypedDatesTest, APlainDateBoxIsReported)
{
    QDialog dialog;
    dialog.setObjectName("PlainForm");
    new QDateEdit(&dialog);
    dialog.show();
    EXPECT_NONFATAL_FAILURE(CheckWindow(&dialog), "not the shared date or time input");
}
