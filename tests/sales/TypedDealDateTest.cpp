// The order's deal date typed key by key: an unfinished or emptied date is named at 保存 before any
// other check and nothing is stored; a date typed in another form is stored as that date.
#include "SalesFixture.h"

#include "sales/OrderUnit.h"
#include "ui/DateInput.h"
#include "files/Texts.h"

#include <QApplication>
#include <QToolButton>

namespace {
class TypedDealDateTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        AddCustomer("广州天河华信科技有限公司", "C-001");
        AddProduct("P-1", "扫描仪", "银", "S-200", 12.5);
    }
    // The whole text selected by keyboard, the date typed key by key, then Tab.
    static void TypeDate(TDateEdit* input, const char* text)
    {
        input->setFocus(Qt::TabFocusReason);
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input, QString::fromLatin1(text));
        QTest::keyClick(input, Qt::Key_Tab);
    }
};
}

TEST_F(TypedDealDateTest, AnUnfinishedDealDateIsNamedAndATypedOneIsStored)
{
    OnModal([&](QDialog* dialog) {
        auto* form = qobject_cast<TOrderForm*>(dialog);
        ASSERT_NE(form, nullptr);
        PickCustomer("华信");
        Click(Child<QToolButton>(form, "bsSkinSpeedButton1"));
        dialog->activateWindow();   // back from the picker
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        Child<QLineEdit>(form, "OrderID")->setText("SO-1");
        EnterLine(form, 1, "扫描仪", "2");
        auto* date = Child<TDateEdit>(form, "TumoverDate");
        auto* save = Child<QPushButton>(form, "btnSave");

        TypeDate(date, "2024-5");
        Click(save);
        EXPECT_EQ(LastMessage(), "促成日期不是有效的日期！");
        EXPECT_TRUE(date->hasFocus());

        date->setFocus();   // emptied by keyboard
        QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(date, Qt::Key_Backspace);
        EXPECT_TRUE(date->text().isEmpty());
        Click(save);
        EXPECT_EQ(LastMessage(), "促成日期不能为空！");
        EXPECT_EQ(Value("select count(*) from hb_OrderInfo").toInt(), 0);

        TypeDate(date, "2024/5/18");
        Click(save);
        EXPECT_EQ(LastMessage(), "记录添加成功！");
    });
    TOrderForm form;
    form.Open();
    EXPECT_EQ(ui::StoredText(Value("select TumoverDate from hb_OrderInfo where OrderID='SO-1'")), "2024-05-18");
}
