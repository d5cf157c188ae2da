// Importing contacts from the contact list: each row finds its customer by code or full name, a
// customer not found (or not told apart) is an error, a contact the customer already has is a
// duplicate, birthdays are dates, and the list reloads with the new contacts.
#include "ImportFixture.h"

#include "customers/CusPersonListUnit.h"

namespace {
class ContactImportTest : public ImportTest {};

TEST_F(ContactImportTest, RowsFindTheirCustomerAndDuplicatesAreShownBeforeImport)
{
    const int huaxin = AddCustomer("C001", "华信科技", me);
    const int acme = AddCustomer("C002", "Acme Ltd", me);
    AddCustomer("C003", "同名公司", me);
    AddCustomer("C004", "同名公司", me);
    AddContact(huaxin, "华信科技", "王五", other);
    auto list = std::make_unique<TCusPersonListForm>();
    list->show();
    const QString path = WriteCsv("contacts.csv", {
        "联系人,客户编号,客户名称,出生日期,性别,手机",
        "赵六,C001,,1990-5-17,男,139",         // by code
        "钱七,,ａｃｍｅ ltd,,女,",              // by name, full-width and case
        "王五,,华信科技,,,",                    // the customer has him already
        "孙八,C404,,,,",                        // no such customer
        "周九,,同名公司,,,",                    // two customers bear the name
        "吴十,C003,同名公司,,,",                // the code tells them apart
        "郑一,C002,,不是日期,,",                // imported without the birthday
        ",C002,,,,",
        "赵六,C001,,,,",                        // the same as the first row
        "冯二,C002,,,未知,",                    // not one of the choices: imported as typed
    });
    ImportThrough(list.get(), path, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "导入联系人");
        EXPECT_EQ(Targets(dialog), (QStringList{"联系人", "客户编号", "客户名称", "出生日期", "性别", "手机"}));
        EXPECT_EQ(States(dialog), (QStringList{
                                      "新增",
                                      "新增",
                                      "重复：客户“华信科技”（C001）已有联系人“王五”",
                                      "错误：找不到客户“C404”",
                                      "错误：有2个客户名为“同名公司”，请填写客户编号",
                                      "新增",
                                      "新增：出生日期“不是日期”无法识别，生日留空",
                                      "错误：联系人不能为空",
                                      "重复：与第2行相同",
                                      "新增：性别“未知”不在选项中",
                                  }));
        EXPECT_EQ(Contacts(), 1) << "the preview writes nothing";
        ClickImport(dialog);
    });
    EXPECT_EQ(LastMessage(), "导入5条，更新0条，跳过2条，错误3条");
    QSqlQuery q = Sql("select PersonName, CusID, CusName, Birthday, Sex, MovePhone, UserID, Date1 from hb_CustomerPerson "
                      "where ID>1 order by ID");
    const QList<QVariantList> expected{
        {"赵六", huaxin, "华信科技", "1990-05-17", "男", "139", me, "2026-03-15"},
        // The customer's full name as stored, not as the file spelled it.
        {"钱七", acme, "Acme Ltd", "", "女", "", me, "2026-03-15"},
        {"吴十", Value("select ID from hb_CustomerInfo where CusCode='C003'").toInt(), "同名公司", "", "", "", me,
         "2026-03-15"},
        {"郑一", acme, "Acme Ltd", "", "", "", me, "2026-03-15"},
        {"冯二", acme, "Acme Ltd", "", "未知", "", me, "2026-03-15"},
    };
    for (const QVariantList& row : expected) {
        ASSERT_TRUE(q.next());
        for (int i = 0; i < row.size(); ++i)
            EXPECT_EQ(q.value(i).toString(), row[i].toString()) << row[0].toString().toStdString() << " column " << i;
    }
    EXPECT_FALSE(q.next());
    // The list shows the user's own contacts, the five new ones among them.
    EXPECT_EQ(list->RowCount(), 5);
}

TEST_F(ContactImportTest, UpdateOverwritesTheFilledFieldsOfTheContactAndTheSameFileTwiceAddsNothing)
{
    const int acme = AddCustomer("C002", "Acme Ltd", me);
    const int wang = AddContact(acme, "Acme Ltd", "王五", me);
    Sql("update hb_CustomerPerson set Phone='010-1', eMail='old@x.cn' where ID=?", {wang});
    const QString path = WriteCsv("c.csv", {"联系人,客户编号,电话,邮箱", "王五,C002,,new@x.cn", "李四,C002,020-2,"});
    EXPECT_EQ(ImportFile(ContactImport(), path, "更新"), "导入1条，更新1条，跳过0条，错误0条");
    EXPECT_EQ(Value("select Phone from hb_CustomerPerson where ID=?", {wang}).toString(), "010-1");
    EXPECT_EQ(Value("select eMail from hb_CustomerPerson where ID=?", {wang}).toString(), "new@x.cn");
    EXPECT_EQ(ImportFile(ContactImport(), path), "导入0条，更新0条，跳过2条，错误0条");
    EXPECT_EQ(Contacts(), 2);
}
}
