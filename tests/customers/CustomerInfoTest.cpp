// The customer editor: mandatory inputs, what an add stores, the first contact, duplicate codes,
// the area cascade and editing the list's selected customer.
#include "CustomersFixture.h"

#include "customers/CustomerInfoUnit.h"
#include "customers/CustomerListUnit.h"
#include "customers/SeeCustomerUnit.h"

#include <QGridLayout>
#include <QLabel>
#include <QSet>
#include <QSqlRecord>

namespace {
class CustomerInfoTest : public CustomersTest {
protected:
    // Opens a fresh editor in add mode and runs handler on it while it is shown.
    int OpenAdd(std::function<void(QDialog*)> handler)
    {
        // The handler has to be queued before Open, because Open runs the dialog modally and only
        // returns once the handler (or the dialog itself) has closed it.
        OnModal(std::move(handler));
        TCustomerInfoForm dlg;
        dlg.EditMode = "add";
        // The result is the dialog's exit code, which the edit test compares with
        // QDialog::Accepted; an add that stays open ends only when the handler clicks 关闭.
        return dlg.Open();
    }
    // Every save path goes through the button named btnSave, so validation and storage run exactly
    // as they do for a user.
    static void Save(QDialog* dlg) { Click(Child<QPushButton>(dlg, "btnSave")); }
};

// The stored date is the fixture's fixed clock (2026-03-15 10:20:30) as a date only. The owner
// columns come from the logged-in user me, created in SetUp as 张三 with department 1.
TEST_F(CustomerInfoTest, AddStoresInputsOwnerAndTodayAndStaysOpen)
{
    OpenAdd([&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "客户信息");
        SetText(dlg, "CusCode", "C001");
        SetText(dlg, "Customer", "广州天河贸易有限公司");
        SetText(dlg, "CusName", "天河贸易");
        SetText(dlg, "CusPhone", "020-1234");
        SetText(dlg, "CusMemo", "第一行\n第二行");
        SetText(dlg, "QZTZ", "竞争 ");
        auto* type = Child<QComboBox>(dlg, "CusType");
        type->setCurrentIndex(type->findText("代理商"));
        SetText(dlg, "CusBusiness", "自填行业");   // typed text that is not in the list
        Save(dlg);
        EXPECT_EQ(messages, QStringList{"记录保存成功！"});
        // An add leaves the inputs filled, so the handler must click 关闭 itself; otherwise the
        // modal loop in OpenAdd would not end.
        EXPECT_TRUE(dlg->isVisible()) << "the editor stays open after an add";
        EXPECT_EQ(TextOf(dlg, "Customer"), "广州天河贸易有限公司");
        Click(Child<QPushButton>(dlg, "btnClose"));
    });
    QSqlQuery q = Sql("select * from hb_CustomerInfo where CusCode='C001'");
    ASSERT_TRUE(q.next());
    const QSqlRecord r = q.record();
    EXPECT_EQ(r.value("Customer").toString(), "广州天河贸易有限公司");
    EXPECT_EQ(r.value("CusName").toString(), "天河贸易");
    EXPECT_EQ(r.value("CusPhone").toString(), "020-1234");
    EXPECT_EQ(r.value("CusMemo").toString(), "第一行\n第二行");
    EXPECT_EQ(r.value("QZTZ").toString(), "竞争 ") << "nothing is trimmed";
    EXPECT_EQ(r.value("CusType").toString(), "代理商");
    EXPECT_EQ(r.value("CusBusiness").toString(), "自填行业");
    // A dictionary box nobody touched has empty current text (see the next test), and that empty
    // text is what gets stored, not the leading "----" entry.
    EXPECT_EQ(r.value("CusSource").toString(), "") << "an untouched dictionary box stores empty text";
    // The area boxes start on "----" and nothing was chosen, so all three store the dashes
    // literally.
    for (const char* area : {"CusCountry", "CusArea", "CusChildArea"})
        EXPECT_EQ(r.value(area).toString(), "----") << area;
    EXPECT_EQ(r.value("UserID").toInt(), me);
    EXPECT_EQ(r.value("UserName").toString(), "张三");
    EXPECT_EQ(r.value("DeptID").toInt(), 1);
    EXPECT_EQ(r.value("DeptName").toString(), "销售部");
    EXPECT_EQ(r.value("Date1").toString(), "2026-03-15");
    EXPECT_TRUE(r.value("VisState").isNull());
    // CusPerson was left empty, and only a non-empty main contact creates an hb_CustomerPerson
    // row.
    EXPECT_EQ(Count("select count(*) from hb_CustomerPerson"), 0) << "no main contact, no contact row";
}

TEST_F(CustomerInfoTest, DictionaryBoxesListDashesFirstAndShowNothingChosen)
{
    OpenAdd([&](QDialog* dlg) {
        // Each dictionary box lists "----" before its values; the order of the remaining items
        // follows the dictionary rows.
        EXPECT_EQ(Items(dlg, "CusType"), (QStringList{"----", "企业客户", "个人客户", "代理商", "政府机构"}));
        EXPECT_EQ(Items(dlg, "CusSumPerson").first(), "----");
        EXPECT_EQ(Items(dlg, "CusSumPerson").at(1), "50人以下") << "人员规模 comes from A012";
        EXPECT_EQ(Items(dlg, "CusYearMoney").at(1), "100万以下") << "年营业额 comes from A011";
        // All eight boxes show nothing chosen even though "----" is their first item, which is why
        // an untouched box stores "" in the add test.
        for (const char* box : {"CusType", "CusSource", "CusBind", "CusBuyType", "CusSumPerson", "CusSumMoney",
                                "CusBusiness", "CusYearMoney"})
            EXPECT_EQ(TextOf(dlg, box), "") << box;
        EXPECT_EQ(Items(dlg, "CusCountry"), (QStringList{"----", "广东省", "江苏省", "北京市"}));
        EXPECT_EQ(TextOf(dlg, "CusCountry"), "----");
        // City and county hold only "----" until a province is chosen, because the cascade fills
        // them from the selection above.
        EXPECT_EQ(Items(dlg, "CusArea"), QStringList{"----"});
        EXPECT_EQ(Items(dlg, "CusChildArea"), QStringList{"----"});
    });
}

TEST_F(CustomerInfoTest, MandatoryCodeAndNameBlanksPass)
{
    // message is the single prompt expected, and stored says whether one customer row (and its
    // contact) is added.
    struct Case {
        QString code, customer, message;
        bool stored;
    };
    // Blank checks run code first. With both fields empty, only 客户编号不能为空！ appears. Whitespace-only
    // inputs count as filled: " " and "  " pass and are stored untrimmed.
    const Case cases[] = {
        {"", "某公司", "客户编号不能为空！", false},
        {"C1", "", "客户名称不能为空！", false},
        {"", "", "客户编号不能为空！", false},
        {" ", "  ", "记录保存成功！", true},
    };
    for (const Case& c : cases) {
        messages.clear();
        // The customer count is taken fresh for each case, since each case opens a new editor and
        // only a stored case changes it.
        const int before = Count("select count(*) from hb_CustomerInfo");
        OpenAdd([&](QDialog* dlg) {
            SetText(dlg, "CusCode", c.code);
            SetText(dlg, "Customer", c.customer);
            SetText(dlg, "CusPerson", "王经理");
            Save(dlg);
        });
        EXPECT_EQ(messages, QStringList{c.message}) << c.code.toStdString() << "|" << c.customer.toStdString();
        EXPECT_EQ(Count("select count(*) from hb_CustomerInfo"), before + (c.stored ? 1 : 0));
        // The contact count is absolute, not relative: the only storing case is the last one, so
        // it stays 0 through the refused cases and becomes 1 after the whitespace case.
        EXPECT_EQ(Count("select count(*) from hb_CustomerPerson"), c.stored ? 1 : 0);
    }
}

TEST_F(CustomerInfoTest, MainContactBecomesFirstContactOfTheNewCustomer)
{
    // Another customer of the same user already exists; it must not receive a contact.
    const int older = AddCustomer("C9", "旧客户", me);
    OpenAdd([&](QDialog* dlg) {
        SetText(dlg, "CusCode", "C10");
        SetText(dlg, "Customer", "深圳南山科技有限公司");
        SetText(dlg, "CusName", "南山科技");
        SetText(dlg, "CusPerson", "王经理");
        SetText(dlg, "CusDept", "总经理");
        SetText(dlg, "CusMovePhone", "13800000000");
        SetText(dlg, "CusPhone", "0755-1");
        SetText(dlg, "CusMail", "wang@example.com");
        Save(dlg);
    });
    // The new customer is found by its code, and its ID must be a real key (greater than 0) before
    // the contact's CusID can be compared with it.
    const int id = Value("select ID from hb_CustomerInfo where CusCode='C10'").toInt();
    ASSERT_GT(id, 0);
    QSqlQuery q = Sql("select * from hb_CustomerPerson");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("CusID").toInt(), id);
    // The contact's CusName copies the full name typed into Customer, while CusName in the
    // customer row holds the short name.
    EXPECT_EQ(q.value("CusName").toString(), "深圳南山科技有限公司") << "the full name, not the short name";
    EXPECT_EQ(q.value("PersonName").toString(), "王经理");
    EXPECT_EQ(q.value("CusDept").toString(), "总经理");
    EXPECT_EQ(q.value("MovePhone").toString(), "13800000000");
    EXPECT_EQ(q.value("Phone").toString(), "0755-1");
    EXPECT_EQ(q.value("eMail").toString(), "wang@example.com");
    EXPECT_EQ(q.value("UserID").toInt(), me);
    EXPECT_EQ(q.value("DeptName").toString(), "销售部");
    EXPECT_EQ(q.value("Date1").toString(), "2026-03-15");
    EXPECT_FALSE(q.next()) << "exactly one contact";
    // Together with "exactly one contact" above, this proves the older customer of the same user
    // received nothing.
    EXPECT_EQ(Count("select count(*) from hb_CustomerPerson where CusID=?", {older}), 0);
}

TEST_F(CustomerInfoTest, CodeAlreadyStoredIsRefusedAndSecondSaveStoresNothing)
{
    // A customer already holds the code; another must not be added with it, and no customer may
    // receive its contact. A unique index holds codes on both engines (an upgrade renamed the
    // duplicates that earlier data held).
    AddCustomer("DUP", "甲公司", other);
    // The count expected after the refusal is still the single row AddCustomer made.
    const int stored = 1;
    OpenAdd([&](QDialog* dlg) {
        SetText(dlg, "CusCode", "DUP");
        SetText(dlg, "Customer", "丙公司");
        SetText(dlg, "CusPerson", "赵");
        Save(dlg);
        // A refused save keeps the editor open, the same as a successful add.
        EXPECT_TRUE(dlg->isVisible());
    });
    EXPECT_EQ(messages, QStringList{"此客户编号已存在！"});
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where CusCode='DUP'"), stored);
    EXPECT_EQ(Count("select count(*) from hb_CustomerPerson"), 0);

    // 保存 pressed twice on the same inputs stores the customer and its contact once: the second
    // save changes the row the first one added.
    messages.clear();
    OpenAdd([&](QDialog* dlg) {
        SetText(dlg, "CusCode", "NEW1");
        SetText(dlg, "Customer", "丁公司");
        SetText(dlg, "CusPerson", "钱");
        Save(dlg);
        // The second click must update the row made by the first; a second insert would be refused
        // as a duplicate code or would double the contact.
        Save(dlg);
    });
    EXPECT_EQ(messages, (QStringList{"记录保存成功！", "记录保存成功！"}));
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where CusCode='NEW1'"), 1);
    EXPECT_EQ(Count("select count(*) from hb_CustomerPerson where PersonName='钱'"), 1);
}

TEST_F(CustomerInfoTest, QuotesAndPercentAreStoredAsTyped)
{
    OpenAdd([&](QDialog* dlg) {
        SetText(dlg, "CusCode", "Q'1");
        // The apostrophe, percent sign and double quotes have to survive storage literally; both
        // lookups bind the values instead of building SQL text.
        SetText(dlg, "Customer", "O'Brien 50% \"Ltd\"");
        SetText(dlg, "CusPerson", "D'Arcy");
        Save(dlg);
    });
    EXPECT_EQ(messages, QStringList{"记录保存成功！"});
    EXPECT_EQ(Value("select Customer from hb_CustomerInfo where CusCode=?", {"Q'1"}).toString(), "O'Brien 50% \"Ltd\"");
    // The contact's CusName copy must also arrive unaltered, so the second write path keeps the
    // characters too.
    EXPECT_EQ(Value("select CusName from hb_CustomerPerson where PersonName=?", {"D'Arcy"}).toString(),
              "O'Brien 50% \"Ltd\"");
}

TEST_F(CustomerInfoTest, AreaCascadeFollowsTheChosenProvinceAndCity)
{
    OpenAdd([&](QDialog* dlg) {
        auto* country = Child<QComboBox>(dlg, "CusCountry");
        auto* area = Child<QComboBox>(dlg, "CusArea");
        // Down moves the box one entry: the items are ----, 广东省, 江苏省, 北京市, so the first press
        // selects 广东省 and the press at 209 selects 江苏省.
        QTest::keyClick(country, Qt::Key_Down);   // ---- -> 广东省
        EXPECT_EQ(country->currentText(), "广东省");
        // Choosing a province refills the city list with "----" plus that province's cities and
        // leaves the city on "----", so the county list holds only "----".
        EXPECT_EQ(Items(dlg, "CusArea"), (QStringList{"----", "广州市", "深圳市"}));
        EXPECT_EQ(area->currentText(), "----");
        EXPECT_EQ(Items(dlg, "CusChildArea"), QStringList{"----"});

        QTest::keyClick(area, Qt::Key_Down);   // ---- -> 广州市
        EXPECT_EQ(Items(dlg, "CusChildArea"), (QStringList{"----", "天河区", "越秀区"}));
        // A county is chosen here so that the next province change has something to empty.
        QTest::keyClick(Child<QComboBox>(dlg, "CusChildArea"), Qt::Key_Down);

        QTest::keyClick(country, Qt::Key_Down);   // -> 江苏省: the city list is refilled, the county emptied
        EXPECT_EQ(Items(dlg, "CusArea"), (QStringList{"----", "南京市", "苏州市"}));
        EXPECT_EQ(Items(dlg, "CusChildArea"), QStringList{"----"});
        // The county's text resets as well as its list, so a county from the old province cannot
        // be saved under the new one.
        EXPECT_EQ(TextOf(dlg, "CusChildArea"), "----");

        QTest::keyClick(area, Qt::Key_Down);   // -> 南京市
        QTest::keyClick(Child<QComboBox>(dlg, "CusChildArea"), Qt::Key_Down);   // -> 玄武区
        SetText(dlg, "CusCode", "A1");
        SetText(dlg, "Customer", "南京客户");
        Save(dlg);
    });
    QSqlQuery q = Sql("select CusCountry,CusArea,CusChildArea from hb_CustomerInfo where CusCode='A1'");
    ASSERT_TRUE(q.next());
    // What is stored is the text shown in each box after the cascade: 江苏省, then 南京市, then 玄武区.
    EXPECT_EQ(q.value(0).toString(), "江苏省");
    EXPECT_EQ(q.value(1).toString(), "南京市");
    EXPECT_EQ(q.value(2).toString(), "玄武区");
}

TEST_F(CustomerInfoTest, TypingAProvinceNameRefillsTheCities)
{
    OpenAdd([&](QDialog* dlg) {
        auto* country = Child<QComboBox>(dlg, "CusCountry");
        // The edit line starts with "----"; clearing it keeps the typed name from being appended
        // to the dashes.
        country->lineEdit()->clear();
        // The keys are sent one character at a time, so the city list has to follow the typed
        // text, not only a selection from the list.
        Type(country->lineEdit(), "北京市");
        EXPECT_EQ(Items(dlg, "CusArea"), (QStringList{"----", "市辖区"}));
    });
}

TEST_F(CustomerInfoTest, EditShowsTheSelectedCustomerKeepsItsCodeAndAddDateAndRestampsItsOwner)
{
    SeeEveryOwner();   // other owners' customers are picked and written for
    // The row belongs to other, with an add date of 2020-05-05 and short name 旧简称, so the test can
    // tell which fields the edit keeps and which it restamps.
    const int id = AddCustomer("E1", "旧名称", other, "2020-05-05", "旧简称");
    Sql("update hb_CustomerInfo set CusCountry='广东省',CusArea='广州市',CusChildArea='天河区',CusType='代理商',"
        "ThreeYearInfo='三年' where ID=?",
        {id});
    // The contact holds its own copy of the customer name, which the rename must update.
    const int contact = AddContact(id, "旧名称", "联系人甲", other);
    OnModal([&](QDialog* dlg) {
        // In edit mode the code cannot be changed, which is why CusCode stays E1 after the save.
        EXPECT_TRUE(Child<QLineEdit>(dlg, "CusCode")->isReadOnly());
        EXPECT_EQ(TextOf(dlg, "CusCode"), "E1");
        EXPECT_EQ(TextOf(dlg, "Customer"), "旧名称");
        EXPECT_EQ(TextOf(dlg, "CusName"), "旧简称");
        EXPECT_EQ(TextOf(dlg, "CusType"), "代理商");
        EXPECT_EQ(TextOf(dlg, "ThreeYearInfo"), "三年");
        EXPECT_EQ(TextOf(dlg, "CusCountry"), "广东省");
        EXPECT_EQ(TextOf(dlg, "CusArea"), "广州市");
        EXPECT_EQ(Items(dlg, "CusArea"), QStringList{"----"}) << "loading does not run the cascade";
        SetText(dlg, "Customer", "新名称");
        Click(Child<QPushButton>(dlg, "btnSave"));
    });
    // The handler queued above runs when this edit-mode dialog shows; RecordID selects the row to
    // load.
    TCustomerInfoForm dlg;
    dlg.EditMode = "edit";
    dlg.RecordID = id;
    // Unlike an add, a successful edit returns QDialog::Accepted and closes the editor.
    EXPECT_EQ(dlg.Open(), QDialog::Accepted) << "a successful edit closes the editor";
    EXPECT_EQ(messages, QStringList{"记录修改成功！"});
    QSqlQuery q = Sql("select * from hb_CustomerInfo where ID=?", {id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("Customer").toString(), "新名称");
    EXPECT_EQ(q.value("CusCode").toString(), "E1");
    // CusArea keeps 广州市 even though its list held only "----", because loading sets the box text
    // without running the cascade.
    EXPECT_EQ(q.value("CusArea").toString(), "广州市");
    EXPECT_EQ(q.value("Date1").toString(), "2020-05-05") << "the date it was added stays";
    // The row was owned by other; after the save, UserID names me.
    EXPECT_EQ(q.value("UserID").toInt(), me) << "the owner columns name the user who saved last";
    // The edit updated the existing row rather than inserting a second one.
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo"), 1);
    EXPECT_EQ(Value("select CusName from hb_CustomerPerson where ID=?", {contact}).toString(), "新名称")
        << "the contact's copy of the name follows the rename";
}

// The labels of the editor and the overview in reading order, each with the name of its input:
// the same arrangement in both, the overview naming the position "担务职务：".
TEST_F(CustomerInfoTest, EditorAndOverviewLabelTheirInputsInTheSameArrangement)
{
    // Walks a layout row by row, left to right, into nested layouts (an item spanning columns once).
    QSet<QLayoutItem*> seen;
    // Grid layouts are scanned row-major, other layouts in item order. An item spanning two
    // columns is returned by itemAtPosition at both (r,0) and (r,1), and seen records it only at
    // the first.
    std::function<void(QLayout*, QStringList&)> walk = [&walk, &seen](QLayout* layout, QStringList& labels) {
        auto take = [&](QLayoutItem* item) {
            if (seen.contains(item))
                return;
            seen.insert(item);
            // Only a label with a buddy counts. Its entry is the label's text joined to the
            // buddy's object name, for example "客户编号：" + "CusCode" gives "客户编号：CusCode". Any other
            // item that is a layout is walked into.
            if (auto* label = qobject_cast<QLabel*>(item->widget()); label && label->buddy())
                labels << label->text() + label->buddy()->objectName();
            else if (item->layout())
                walk(item->layout(), labels);
        };
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            for (int r = 0; r < grid->rowCount(); ++r)
                for (int c = 0; c < grid->columnCount(); ++c)
                    if (QLayoutItem* item = grid->itemAtPosition(r, c))
                        take(item);
        } else {
            for (int i = 0; i < layout->count(); ++i)
                take(layout->itemAt(i));
        }
    };
    // The two expected lists differ only in the caption before CusDept, so deptCaption carries
    // that one entry.
    auto expected = [](const QString& deptCaption) {
        return QStringList{"客户编号：CusCode",   "客户简称：CusName",      "客户名称：Customer",     deptCaption + "CusDept",
                           "主联系人：CusPerson", "客户类型：CusType",      "客户来源：CusSource",    "客户关系：CusBind",
                           "经营模式：CusBuyType", "人员规模：CusSumPerson", "注册资金：CusSumMoney", "所属行业：CusBusiness",
                           "年营业额：CusYearMoney", "省份：CusCountry",      "地市：CusArea",          "县区：CusChildArea",
                           "邮政编码：CusZip",    "区号：CusAreaNum",       "电话：CusPhone",         "传真：CusFax",
                           "手机：CusMovePhone",  "邮箱：CusMail",          "网站：CusInter",         "地址：CusAddress",
                           "客户描述：CusMemo",   "三年目标：ThreeYearInfo", "潜在挑战：QZTZ"};
    };
    TCustomerInfoForm editor;
    QStringList labels;
    walk(editor.layout(), labels);
    EXPECT_EQ(labels, expected("担任职务："));

    TSeeCustomerForm overview;
    labels.clear();
    // The overview's labels are read from the layout of its tab page bsSkinTabSheet1, not from the
    // whole form.
    walk(overview.findChild<QWidget*>("bsSkinTabSheet1")->layout(), labels);
    EXPECT_EQ(labels, expected("担务职务："));
}

}
