// The day schedule with its date and time typed key by key, as a person enters an item: what was
// typed is what the database holds and what the editor shows again; an unfinished date or time is
// named and nothing is stored.
#include "PlansFixture.h"

#include "plans/DayWorkUnit.h"
#include "ui/DateInput.h"
#include "files/Texts.h"

#include <QApplication>

namespace {
class TypedScheduleTest : public PlansTest {
protected:
    void SetUp() override
    {
        PlansTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(9, 12, 34)));
    }

    void OpenEditor(const QString& mode, int recordId, std::function<void(QDialog*)> handler)
    {
        OnModal([handler = std::move(handler)](QDialog* dlg) {
            dlg->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
            handler(dlg);
        });
        TDayWorkForm dlg;
        dlg.EditMode = mode;
        dlg.RecordID = recordId;
        dlg.Open();
    }
    // The whole text selected by keyboard, then typed key by key.
    static void Type(QWidget* input, const char* text)
    {
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input, QString::fromLatin1(text));
    }
    // The date and time typed one after the other, as from the keyboard: the date, Tab, the time, Tab.
    static void TypeWhen(QDialog* dlg, const char* date, const char* time)
    {
        auto* plantDate = Child<TDateEdit>(dlg, "PlantDate");
        auto* plantTime = Child<TTimeEdit>(dlg, "PlantTime");
        plantDate->setFocus(Qt::TabFocusReason);
        Type(plantDate, date);
        QTest::keyClick(plantDate, Qt::Key_Tab);
        EXPECT_TRUE(plantTime->hasFocus()) << "one Tab goes from the date to the time";
        Type(QApplication::focusWidget(), time);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_FALSE(plantTime->hasFocus());
    }
    static void Save(QDialog* dlg) { Click(Child<QPushButton>(dlg, "bsSkinButton1")); }
    // PlantDate and PlantTime of an item as the database holds them.
    QStringList Stored(int id)
    {
        QSqlQuery q = Sql("select PlantDate,PlantTime,Date1 from hb_DayWork where ID=?", {id});
        EXPECT_TRUE(q.next());
        return {ui::StoredText(q.value(0)), ui::StoredText(q.value(1)), ui::StoredText(q.value(2))};
    }
};
}

TEST_F(TypedScheduleTest, ATypedDateAndTimeAreWhatIsStoredAndShownAgain)
{
    OpenEditor("add", 0, [&](QDialog* dlg) {
        SetText(dlg, "Title", "报价");
        SetText(dlg, "Memo1", "带上样品");
        TypeWhen(dlg, "2026-12-15", "16:00");
        Save(dlg);
    });
    EXPECT_EQ(messages, QStringList{"记录保存成功！"});
    const int id = Value("select max(ID) from hb_DayWork").toInt();
    EXPECT_EQ(Stored(id), (QStringList{"2026-12-15", "16:00:00", "2026-12-13"}));

    // Shown again for an edit; other forms typed over it are stored as typed too.
    OpenEditor("edit", id, [&](QDialog* dlg) {
        EXPECT_EQ(Child<TDateEdit>(dlg, "PlantDate")->text(), "2026-12-15");
        EXPECT_EQ(Child<TTimeEdit>(dlg, "PlantTime")->text(), "16:00:00");
        TypeWhen(dlg, "20270131", "0930");
        Save(dlg);
    });
    EXPECT_EQ(LastMessage(), "记录修改成功！");
    EXPECT_EQ(Stored(id), (QStringList{"2027-01-31", "09:30:00", "2026-12-13"}));

    OpenEditor("edit", id, [&](QDialog* dlg) {
        TypeWhen(dlg, "2027/2/5", "9:05");
        Save(dlg);
    });
    EXPECT_EQ(Stored(id), (QStringList{"2027-02-05", "09:05:00", "2026-12-13"}));
}

TEST_F(TypedScheduleTest, AnUnfinishedDateOrTimeIsNamedAndNothingIsStored)
{
    OpenEditor("add", 0, [&](QDialog* dlg) {
        SetText(dlg, "Title", "报价");
        SetText(dlg, "Memo1", "带上样品");
        TypeWhen(dlg, "2026-12", "16:00");
        Save(dlg);
        EXPECT_EQ(LastMessage(), "安排日期不是有效的日期！");
        EXPECT_TRUE(Child<TDateEdit>(dlg, "PlantDate")->hasFocus()) << "the date named gets the focus";

        TypeWhen(dlg, "2026-12-15", "16:");
        Save(dlg);
        EXPECT_EQ(LastMessage(), "安排时间不是有效的时间！");
        EXPECT_TRUE(Child<TTimeEdit>(dlg, "PlantTime")->hasFocus());

        // Emptied: a date and a time of an item must be set.
        auto* plantDate = Child<TDateEdit>(dlg, "PlantDate");
        plantDate->setFocus();
        QTest::keyClick(plantDate, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(plantDate, Qt::Key_Delete);
        Save(dlg);
        EXPECT_EQ(LastMessage(), "安排日期不能为空！");
    });
    EXPECT_EQ(Count("select count(*) from hb_DayWork"), 0);
}
