// The desk as the workspace's home: its panels' titles count their rows, an item entered for today
// through 新增日程 shows at once, and a screen closed by its own 关闭 leaves the desk, not an empty
// workspace.
#include "PlansFixture.h"

#include "app/MainUnit.h"
#include "app/WarnUnit.h"

#include <QGroupBox>

namespace {
class DeskTest : public PlansTest {
protected:
    QStringList Titles(QWidget* desk)
    {
        QStringList titles;
        for (QGroupBox* box : desk->findChildren<QGroupBox*>())
            titles << box->title();
        return titles;
    }
    void AddItem(const QString& title, const QString& date)
    {
        Sql("insert into hb_DayWork(Title,Memo1,PlantDate,PlantTime,UserID) values(?,'内容',?,'09:00:00',?)", {title, date, me});
    }
};
}

TEST_F(DeskTest, PanelTitlesCountTheirRowsAndANewItemForTodayShowsAtOnce)
{
    AddItem("早会", "2026-03-15");
    AddItem("明天的事", "2026-03-16");
    TMainForm form;
    form.show();
    auto* desk = qobject_cast<TWarnForm*>(form.CurrentScreen());
    ASSERT_NE(desk, nullptr);
    EXPECT_EQ(Titles(desk), (QStringList{"最新回款（0）", "本月销售精英排行榜(前10名)（0）", "日程提醒（1）", "客户生日提醒（0）",
                                         "产品到期提醒（0）", "久未跟进客户（0）"}));

    // 新增日程 from the tool bar, two items saved (one of them today) before 关闭.
    OnModal([&](QDialog* dialog) {
        SetText(dialog, "Title", "午饭");
        SetText(dialog, "Memo1", "和客户");
        Click(Child<QPushButton>(dialog, "bsSkinButton1"));
        SetText(dialog, "Title", "下周");
        SetText(dialog, "Memo1", "出差");
        SetDate(dialog, "PlantDate", QDate(2026, 3, 20));
        Click(Child<QPushButton>(dialog, "bsSkinButton1"));
        Click(Child<QPushButton>(dialog, "bsSkinButton2"));
    });
    Click(Child<QToolButton>(&form, "SpeedButton4"));
    EXPECT_EQ(Column(Child<QTableView>(desk, "DayGrid"), StoredNames({"Title"}).first()), (QStringList{"早会", "午饭"}));
    EXPECT_TRUE(Titles(desk).contains("日程提醒（2）")) << Titles(desk).join(' ').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(DeskTest, AScreenClosedByItsOwnCloseButtonLeavesTheDesk)
{
    TMainForm form;
    form.show();
    QWidget* desk = form.CurrentScreen();
    ASSERT_NE(desk, nullptr);
    form.MenuAction("DayLMenu")->trigger();
    QWidget* list = form.CurrentScreen();
    ASSERT_EQ(list->objectName(), "DayWorkListForm");
    Click(Child<QToolButton>(list, "bsSkinSpeedButton5"));   // 关闭
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(form.CurrentScreen(), desk);
    EXPECT_TRUE(desk->isVisible());
    EXPECT_EQ(form.windowTitle(), "Vorlin客户关系管理V1.10--【桌面】");

    // Hosting another screen hides the list without closing it: no detour to the desk.
    form.MenuAction("DayLMenu")->trigger();
    form.MenuAction("WeekLMenu")->trigger();
    EXPECT_EQ(form.CurrentScreen()->objectName(), "WeekWorkListForm");
    EXPECT_FALSE(desk->isVisible());
}
