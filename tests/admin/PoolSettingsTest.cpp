// The pool's rules (公海设置) and 移交工作 to the pool.
#include "AdminFixture.h"

#include "admin/ChangeWorkUnit.h"
#include "admin/PoolSettingsUnit.h"
#include "data/CustomerPool.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {
// No extra state; the base fixture's helpers and records are enough.
class PoolSettingsTest : public AdminTest {};

TEST_F(PoolSettingsTest, SavesThePeriodsTheLimitAndEachTypesOwnPeriod)
{
    TPoolSettingsForm form;
    OnModal([&](QDialog* dialog) {
        EXPECT_EQ(dialog->objectName(), "PoolSettingsForm");
        // A fresh store reads back as 0 for both rules.
        EXPECT_EQ(TextOf(dialog, "ReturnDays"), "0");
        EXPECT_EQ(TextOf(dialog, "MaxOwned"), "0");
        auto* grid = Child<QTableWidget>(dialog, "TypeDaysGrid");
        QStringList types;
        for (int r = 0; r < grid->rowCount(); ++r)
            types << grid->item(r, 0)->text();
        EXPECT_EQ(types, (QStringList{"企业客户", "个人客户", "代理商", "政府机构"}));
        SetText(dialog, "ReturnDays", "30");
        SetText(dialog, "MaxOwned", "50");
        // Days0 to Days3 follow the grid's rows in order. Days1 and Days3 stay empty.
        SetText(dialog, "Days0", "0");    // 企业客户 never return
        SetText(dialog, "Days2", "15");   // 代理商 after 15 days
        // The picture goes to the temporary folder, and no check reads it.
        dialog->grab().save(QDir::temp().filePath("PoolSettingsForm.png"));
        Click(Child<QPushButton>(dialog, "btnSave"));
        // reject only lets Open return; the save has already happened.
        dialog->reject();
    });
    form.Open();
    EXPECT_EQ(LastMessage(), "保存成功！");
    const pool::TSettings saved = pool::LoadSettings();
    EXPECT_EQ(saved.returnDays, 30);
    EXPECT_EQ(saved.maxOwned, 50);
    // Only types with a filled box are stored, and 0 is kept as a real value rather than treated
    // as empty.
    EXPECT_EQ(saved.typeDays, (QMap<QString, int>{{"企业客户", 0}, {"代理商", 15}}));

    // Shown again: what was saved; an empty type box falls back to the pool's period.
    TPoolSettingsForm again;
    OnModal([&](QDialog* dialog) {
        EXPECT_EQ(TextOf(dialog, "ReturnDays"), "30");
        EXPECT_EQ(TextOf(dialog, "Days0"), "0");
        EXPECT_EQ(TextOf(dialog, "Days1"), "");
        EXPECT_EQ(TextOf(dialog, "Days2"), "15");
        SetText(dialog, "Days2", "");
        Click(Child<QPushButton>(dialog, "btnSave"));
        dialog->reject();
    });
    again.Open();
    // Emptying a box removes that type's entry, so it falls back to the pool's period.
    EXPECT_EQ(pool::LoadSettings().typeDays, (QMap<QString, int>{{"企业客户", 0}}));
}

TEST_F(PoolSettingsTest, RefusesWhatIsNoWholeNumberAndKeepsTheRulesAsTheyWere)
{
    const struct {
        const char* input;
        const char* text;
    } cases[] = {{"ReturnDays", "-1"}, {"MaxOwned", "abc"}, {"ReturnDays", ""}, {"Days1", "2.5"}};
    for (const auto& c : cases) {
        TPoolSettingsForm form;
        OnModal([&](QDialog* dialog) {
            // ReturnDays is set to 30 before the bad value, so a save that went through would show
            // as 30 instead of the untouched 0.
            SetText(dialog, "ReturnDays", "30");
            SetText(dialog, c.input, c.text);
            Click(Child<QPushButton>(dialog, "btnSave"));
            dialog->reject();
        });
        form.Open();
        // The message only has to mention 整数, so its exact wording may vary per input.
        EXPECT_TRUE(LastMessage().contains("整数")) << c.input << "=" << c.text << ": " << LastMessage().toStdString();
        EXPECT_EQ(pool::LoadSettings().returnDays, 0) << c.input << "=" << c.text;
    }
}

TEST_F(PoolSettingsTest, HandsALeaversCustomersToThePool)
{
    // The leaver's state makes the box list the leaver as "赵六（离职）".
    const int leaver = AddUser("zhao", "赵六", "1", 1, 1, "离职");
    const int keeper = AddUser("li", "李四", "1", 1, 1);
    // Each customer copies its owner's ID and name from hb_SysUser, and its new ID is returned.
    const auto add = [&](const QString& name, int owner) {
        return Sql("insert into hb_CustomerInfo(CusCode,Customer,UserID,UserName,DeptID,DeptName,Date1) "
                   "select ?,?,ID,UseName,1,'销售部','2026-01-01' from hb_SysUser where ID=?",
                   {name, name, owner})
            .lastInsertId()
            .toInt();
    };
    // c belongs to the keeper and shows that other owners' customers stay put.
    const int a = add("甲公司", leaver), b = add("乙公司", leaver), c = add("丙公司", keeper);
    Sql("insert into hb_CustomerPerson(CusID,PersonName,UserID,UserName,Date1) values(?,'甲一',?,'赵六','2026-01-01')", {a, leaver});
    auto form = Show<TChangeWorkForm>();
    auto* old = Child<QComboBox>(form.get(), "OldPerson");
    old->setCurrentIndex(old->findText("赵六（离职）"));
    auto* to = Child<QComboBox>(form.get(), "NewPerson");
    // ASSERT because setCurrentIndex(-1) would leave no receiver and make the rest meaningless.
    ASSERT_GE(to->findText("公海"), 0);
    to->setCurrentIndex(to->findText("公海"));
    // The queued Yes answers the confirmation of the handover.
    Answer({true});
    Press(form.get(), "bsSkinButton2");
    EXPECT_EQ(LastMessage(), "工作已移交完毕！");
    EXPECT_EQ(Values("select Customer from hb_CustomerInfo where UserID is null and DeptID is null order by ID"),
              (QStringList{"甲公司", "乙公司"}));
    EXPECT_EQ(Value("select UserID from hb_CustomerInfo where ID=?", {c}).toInt(), keeper);
    // The contact stays with whoever had it; the move is recorded per customer with the leaver.
    EXPECT_EQ(Value("select UserID from hb_CustomerPerson where CusID=?", {a}).toInt(), leaver);
    EXPECT_EQ(Values("select CusID || ':' || Action || ':' || OwnerName from hb_PoolLog order by CusID"),
              (QStringList{QString("%1:移交:赵六").arg(a), QString("%1:移交:赵六").arg(b)}));
}
}
