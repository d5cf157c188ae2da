// The customer and contact lists found and sorted as Chinese users expect: the search box by
// pinyin, traditional characters, a telephone's last digits and a mail address; a click on the
// name column's title orders the rows by pinyin; the customer picker finds by pinyin too.
#include "CustomersFixture.h"

#include "customers/CusPersonListUnit.h"
#include "customers/CustomerListUnit.h"
#include "customers/getCustomerUnit.h"

#include <QHeaderView>

namespace {
// Fixture for the Chinese search and sorting cases; each test builds its own screen and lets the
// unique_ptr destroy it when the test ends.
class ChineseSearchListTest : public CustomersTest {
protected:
    template <class Screen>
    std::unique_ptr<Screen> Show()
    {
        // Any screen type with a default constructor works here; it is given a fixed size and
        // shown before being returned, so the grid has laid out its rows before a test reads them.
        auto screen = std::make_unique<Screen>();
        screen->resize(1000, 600);
        screen->show();
        return screen;
    }
    // 查找 is bsSkinSpeedButton3 on the customer list, bsSkinSpeedButton2 on the contact list.
    void Find(QWidget* list, const QString& type, const QString& text, const char* button = "bsSkinSpeedButton3")
    {
        // The field type is set before the text, and only the click runs the search, so each Find
        // replaces the rows left by the one before.
        Child<QComboBox>(list, "TypeName")->setCurrentText(type);
        Child<QLineEdit>(list, "TypeText")->setText(text);
        Click(Child<QToolButton>(list, button));
    }
    void SetPhones(int id, const QString& phone, const QString& mobile, const QString& mail)
    {
        // The four values bind to the placeholders in order: office phone, mobile, mail, then the
        // row ID.
        Sql("update hb_CustomerInfo set CusPhone=?, CusMovePhone=?, CusMail=? where ID=?", {phone, mobile, mail, id});
    }
};
}

TEST_F(ChineseSearchListTest, TheCustomerListFindsByPinyinTraditionalPhoneAndMail)
{
    // AddCustomer returns the new row's ID, which SetPhones then uses to fill the phone, mobile
    // and mail columns.
    SetPhones(AddCustomer("A1", "北京科技发展有限公司", me), "010-8888 1234", "", "Sales@BJKJ.cn");
    SetPhones(AddCustomer("A2", "張記食品行", me), "", "139-5678 1234", "");
    SetPhones(AddCustomer("A3", "上海贸易有限公司", me), "021-6666 0000", "", "info@shmy.com");
    // This name also starts with 北京 but belongs to another owner, so "BeiJing" finding only one
    // row shows that other owners' customers are left out.
    AddCustomer("X1", "北京别人的公司", other);
    auto list = Show<TCustomerListForm>();
    EXPECT_EQ(Items(list.get(), "TypeName"), (QStringList{"客户名称", "客户简称", "客户编号", "电话", "邮箱"}));
    // Worked cases: "yxgs" is the initials of 有限公司 and matches both companies; "56781234" matches
    // "139-5678 1234" because dashes and spaces are ignored; full-width ８８８８１２３４ matches "8888
    // 1234"; "1234" matches the end of both an office phone and a mobile; "SHMY" matches a
    // lower-case mail without regard to case.
    const struct {
        const char* type;
        const char* text;
        QStringList found;
    } cases[] = {
        {"客户名称", "bjkj", {"北京科技发展有限公司"}},
        {"客户名称", "BeiJing", {"北京科技发展有限公司"}},
        {"客户名称", "张记", {"張記食品行"}},
        {"客户名称", "yxgs", {"北京科技发展有限公司", "上海贸易有限公司"}},
        {"电话", "56781234", {"張記食品行"}},
        {"电话", "８８８８１２３４", {"北京科技发展有限公司"}},
        {"电话", "1234", {"北京科技发展有限公司", "張記食品行"}},
        {"邮箱", "bjkj.cn", {"北京科技发展有限公司"}},
        {"邮箱", "SHMY", {"上海贸易有限公司"}},
        {"客户名称", "gz", {}},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the type and text to any failure inside this pass, so a failed case
        // can be told apart.
        SCOPED_TRACE(std::string(c.type) + " " + c.text);
        Find(list.get(), QString::fromUtf8(c.type), QString::fromUtf8(c.text));
        EXPECT_EQ(Column(Child<QTableView>(list.get(), "bsSkinDBGrid1"), "Customer"), c.found);
    }
}

TEST_F(ChineseSearchListTest, ATitleClickOnTheNameSortsTheListByPinyin)
{
    int code = 0;
    for (const char* name : {"中国石化", "张记", "上海", "广州", "北京", "阿里"})
        AddCustomer(QStringLiteral("C%1").arg(++code), QString::fromUtf8(name), me);
    auto list = Show<TCustomerListForm>();
    QTableView* grid = Child<QTableView>(list.get(), "bsSkinDBGrid1");
    // indexOf gives -1 when the title is missing. ASSERT_GT against 0 therefore stops the test in
    // that case, and it also stops it if the name were the first column.
    const int column = Titles(grid).indexOf("客户名称");
    ASSERT_GT(column, 0);
    // sortByColumn takes the same path as a click on the header. The expected order follows the
    // pinyin: a(里), bei, guang, shang, zhang, zhong. 张 (zhang) sorts before 中 (zhong).
    grid->sortByColumn(column, Qt::AscendingOrder);
    EXPECT_EQ(Column(grid, "Customer"), (QStringList{"阿里", "北京", "广州", "上海", "张记", "中国石化"}));
    grid->sortByColumn(column, Qt::DescendingOrder);
    // For the descending order only the first row is checked; it must be the last one in pinyin
    // order.
    EXPECT_EQ(Column(grid, "Customer").first(), "中国石化");
}

TEST_F(ChineseSearchListTest, TheContactListFindsASurnameReadAsOneAndAPhone)
{
    const int customer = AddCustomer("A1", "北京科技", me);
    // 單 and 曾 read as shan and zeng when they are surnames, so their initials are s and z rather
    // than d and c.
    AddContact(customer, "北京科技", "單立人", me);
    AddContact(customer, "北京科技", "曾志伟", me);
    // The mobile is stored with spaces, and the search at 95 types it without them.
    Sql("update hb_CustomerPerson set MovePhone='138 0013 8000' where PersonName='曾志伟'");
    auto list = Show<TCusPersonListForm>();
    Find(list.get(), "联系人", "slr", "bsSkinSpeedButton2");
    EXPECT_EQ(Column(Child<QTableView>(list.get(), "bsSkinDBGrid1"), "PersonName"), QStringList{"單立人"});
    Find(list.get(), "联系人", "zzw", "bsSkinSpeedButton2");
    EXPECT_EQ(Column(Child<QTableView>(list.get(), "bsSkinDBGrid1"), "PersonName"), QStringList{"曾志伟"});
    Find(list.get(), "电话", "13800138000", "bsSkinSpeedButton2");
    EXPECT_EQ(Column(Child<QTableView>(list.get(), "bsSkinDBGrid1"), "PersonName"), QStringList{"曾志伟"});
    Find(list.get(), "客户名称", "bjkj", "bsSkinSpeedButton2");
    // A customer-name search lists every contact of that customer, here both.
    EXPECT_EQ(Column(Child<QTableView>(list.get(), "bsSkinDBGrid1"), "PersonName").size(), 2);
}

TEST_F(ChineseSearchListTest, TheCustomerPickerFindsByPinyin)
{
    // SeeEveryOwner lets the picker find X1 even though another user owns it.
    SeeEveryOwner();   // other owners' customers are picked and written for
    AddCustomer("A1", "北京科技发展有限公司", me);
    AddCustomer("X1", "上海贸易有限公司", other);
    TgetCustomerForm picker;
    picker.show();
    SetText(&picker, "CusName", "shmy");
    // SearchClick is called directly rather than through a button.
    picker.SearchClick();
    EXPECT_EQ(Column(Child<QTableView>(&picker, "bsSkinDBGrid1"), "Customer"), QStringList{"上海贸易有限公司"});
    // Upper-case "BJ" still matches the pinyin initials of 北京.
    SetText(&picker, "CusName", "BJ");
    picker.SearchClick();
    EXPECT_EQ(Column(Child<QTableView>(&picker, "bsSkinDBGrid1"), "Customer"), QStringList{"北京科技发展有限公司"});
}
