// Contacts: the editor's starting values, choosing the customer through the picker, add-and-stay,
// the birthday left empty, editing, and the contact list.
#include "CustomersFixture.h"

#include "customers/CusPersonListUnit.h"
#include "customers/CusPersonUnit.h"

#include "ui/DateInput.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QLabel>

namespace {
// Fixture for the contact editor. Each test drives the modal dialog through a handler registered
// before it opens.
class CusPersonTest : public CustomersTest {
protected:
    // The handler is queued with OnModal before Open, so it is in place when the dialog appears.
    // Mode and RecordID are set first, and the value Open returns is passed back.
    int OpenEditor(const QString& mode, int recordId, std::function<void(QDialog*)> handler)
    {
        OnModal(std::move(handler));
        TCusPersonForm dlg;
        dlg.EditMode = mode;
        dlg.RecordID = recordId;
        return dlg.Open();
    }
    // bsSkinButton1 is the save button; the tests press bsSkinButton2 when they want to close
    // without saving.
    static void Save(QDialog* dlg) { Click(Child<QPushButton>(dlg, "bsSkinButton1")); }
    // Presses "..." and chooses, in the picker, the first customer found for text.
    void ChooseCustomer(QDialog* dlg, const QString& text)
    {
        // The answer for the picker is queued first, because pressing bsSkinSpeedButton1 opens the
        // picker at once.
        PickCustomer(text);
        Click(Child<QToolButton>(dlg, "bsSkinSpeedButton1"));
    }
};

TEST_F(CusPersonTest, EditorStartsWithTheChoiceDefaultsAndNoBirthday)
{
    OpenEditor("add", 0, [&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "联系人信息");
        EXPECT_EQ(Items(dlg, "Sex"), (QStringList{"男", "女"}));
        EXPECT_EQ(Items(dlg, "XQ"), (QStringList{"个人需求", "企业需求"}));
        EXPECT_EQ(Items(dlg, "Likes"), (QStringList{"是", "否", "很少学习"}));
        EXPECT_EQ(Items(dlg, "TD"), (QStringList{"认同", "不认同", "未表态"}));
        EXPECT_EQ(TextOf(dlg, "Sex"), "男");
        EXPECT_EQ(TextOf(dlg, "XQ"), "企业需求");
        EXPECT_EQ(TextOf(dlg, "Likes"), "是");
        EXPECT_EQ(TextOf(dlg, "TD"), "认同");
        // An empty text means no date is shown, which differs from a default or today's date.
        EXPECT_TRUE(Child<TDateInput>(dlg, "Birthday")->text().isEmpty()) << "no date shown";
        // The customer name is read-only, so it can be filled only through the picker.
        EXPECT_TRUE(Child<QLineEdit>(dlg, "CusName")->isReadOnly());
    });
}

TEST_F(CusPersonTest, MandatoryNameAndCustomer)
{
    AddCustomer("C1", "某公司", me);
    OpenEditor("add", 0, [&](QDialog* dlg) {
        Save(dlg);
        SetText(dlg, "PersonName", "王");
        // The first save is refused for the missing name. With the name set, this second save is
        // refused for the missing customer, so both messages appear in that order.
        Save(dlg);   // no customer chosen
    });
    EXPECT_EQ(messages, (QStringList{"联系人不能为空！", "客户名称不能为空！"}));
    // Neither refused save writes a row.
    EXPECT_EQ(Count("select count(*) from hb_CustomerPerson"), 0);
}

TEST_F(CusPersonTest, TwoContactsInOneDialogBelongToTheChosenCustomer)
{
    SeeEveryOwner();   // other owners' customers are picked and written for
    // The customer belongs to another user; the picker finds it by a text of its code only.
    const int cus = AddCustomer("GZ-778", "广州远方实业有限公司", other, "2026-01-01", "远方");
    AddCustomer("SZ-001", "深圳公司", other);
    OpenEditor("add", 0, [&](QDialog* dlg) {
        ChooseCustomer(dlg, "778");
        EXPECT_EQ(TextOf(dlg, "CusName"), "广州远方实业有限公司") << "the full name, not the short name";
        // The apostrophe must be stored exactly, as checked at 212.
        SetText(dlg, "PersonName", "O'Neil");
        SetText(dlg, "CusDept", "采购部");
        SetText(dlg, "Sex", "女");
        SetText(dlg, "TD", "未表态");
        SetText(dlg, "ZW", "经理");
        SetText(dlg, "MovePhone", "139");
        // The input is named StuentMemo, but it is stored in the StudentMemo column (see 218).
        SetText(dlg, "StuentMemo", "销售课");
        SetText(dlg, "Memo1", "备注");
        SetText(dlg, "QQ", "123");
        Save(dlg);
        EXPECT_EQ(LastMessage(), "记录保存成功！");
        // In add mode a successful save keeps the dialog open for the next contact.
        EXPECT_TRUE(dlg->isVisible());
        // ClearRecord empties the per-contact inputs and keeps the customer, department and choices.
        for (const char* cleared : {"PersonName", "ZW", "MovePhone", "QQ", "StuentMemo", "Memo1"})
            EXPECT_EQ(TextOf(dlg, cleared), "") << cleared;
        EXPECT_EQ(TextOf(dlg, "CusName"), "广州远方实业有限公司");
        EXPECT_EQ(TextOf(dlg, "CusDept"), "采购部");
        EXPECT_EQ(TextOf(dlg, "Sex"), "女");
        EXPECT_EQ(TextOf(dlg, "TD"), "未表态");
        SetText(dlg, "PersonName", "第二人");
        Save(dlg);
    });
    EXPECT_EQ(messages, (QStringList{"记录保存成功！", "记录保存成功！"}));
    QSqlQuery q = Sql("select * from hb_CustomerPerson order by ID");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("PersonName").toString(), "O'Neil");
    EXPECT_EQ(q.value("CusID").toInt(), cus);
    EXPECT_EQ(q.value("CusName").toString(), "广州远方实业有限公司");
    EXPECT_EQ(q.value("Sex").toString(), "女");
    // XQ and Likes were never touched, so their default choices are what is stored.
    EXPECT_EQ(q.value("XQ").toString(), "企业需求");
    EXPECT_EQ(q.value("Likes").toString(), "是");
    EXPECT_EQ(q.value("StudentMemo").toString(), "销售课");
    EXPECT_EQ(q.value("Memo1").toString(), "备注");
    EXPECT_TRUE(q.value("Birthday").isNull()) << "no birthday chosen stores Null";
    // The contact's UserID, UserName and DeptName are those of the logged-in user, not of the
    // customer's owner (other).
    EXPECT_EQ(q.value("UserID").toInt(), me);
    EXPECT_EQ(q.value("UserName").toString(), "张三");
    EXPECT_EQ(q.value("DeptName").toString(), "销售部");
    EXPECT_EQ(q.value("Date1").toString(), "2026-03-15");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("PersonName").toString(), "第二人");
    EXPECT_EQ(q.value("CusID").toInt(), cus);
    EXPECT_EQ(q.value("CusDept").toString(), "采购部");
    // ZW was cleared after the first save, so the second contact stores it empty.
    EXPECT_TRUE(q.value("ZW").toString().isEmpty());
}

TEST_F(CusPersonTest, ChosenBirthdayIsStoredAndLoadedBack)
{
    AddCustomer("C1", "某公司", me);
    OpenEditor("add", 0, [&](QDialog* dlg) {
        ChooseCustomer(dlg, "某公司");
        SetText(dlg, "PersonName", "有生日");
        Child<TDateInput>(dlg, "Birthday")->SetDate(QDate(1980, 7, 9));
        Save(dlg);
    });
    const int id = Value("select ID from hb_CustomerPerson where PersonName='有生日'").toInt();
    // The chosen date is stored as yyyy-MM-dd text.
    EXPECT_EQ(Value("select Birthday from hb_CustomerPerson where ID=?", {id}).toString(), "1980-07-09");
    OpenEditor("edit", id, [&](QDialog* dlg) {
        EXPECT_EQ(Child<TDateInput>(dlg, "Birthday")->Date(), QDate(1980, 7, 9));
        // bsSkinButton2 closes the dialog without saving.
        Click(Child<QPushButton>(dlg, "bsSkinButton2"));
    });
}

TEST_F(CusPersonTest, EditLoadsTheRowAndCanMoveItToAnotherCustomer)
{
    SeeEveryOwner();   // other owners' customers are picked and written for
    const int first = AddCustomer("C1", "原客户", me);
    const int second = AddCustomer("C2", "新客户", me);
    // The contact starts out owned by other and dated 2020-01-01. After the edit it expects UserID
    // me and Date1 2026-03-15, so saving an edit rewrites both.
    const int id = AddContact(first, "原客户", "李联系", other, "2020-01-01");
    Sql("update hb_CustomerPerson set Sex='女',TD='不认同',StudentMemo='课一',Phone='020' where ID=?", {id});
    const int result = OpenEditor("edit", id, [&](QDialog* dlg) {
        EXPECT_EQ(TextOf(dlg, "PersonName"), "李联系");
        EXPECT_EQ(TextOf(dlg, "CusName"), "原客户");
        EXPECT_EQ(TextOf(dlg, "Sex"), "女");
        EXPECT_EQ(TextOf(dlg, "TD"), "不认同");
        EXPECT_EQ(TextOf(dlg, "StuentMemo"), "课一");
        // This row has no birthday, so the editor must show it empty rather than some date.
        EXPECT_TRUE(Child<TDateInput>(dlg, "Birthday")->text().isEmpty());
        ChooseCustomer(dlg, "新客户");
        SetText(dlg, "Phone", "021");
        Save(dlg);
    });
    // An edit save closes the dialog as Accepted, unlike add mode, which stays open.
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(messages, QStringList{"记录修改成功！"});
    QSqlQuery q = Sql("select * from hb_CustomerPerson where ID=?", {id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("CusID").toInt(), second);
    EXPECT_EQ(q.value("CusName").toString(), "新客户");
    EXPECT_EQ(q.value("Phone").toString(), "021");
    // StudentMemo was loaded and then written back unchanged.
    EXPECT_EQ(q.value("StudentMemo").toString(), "课一");
    EXPECT_TRUE(q.value("Birthday").isNull());
    EXPECT_EQ(q.value("UserID").toInt(), me);
    EXPECT_EQ(q.value("Date1").toString(), "2026-03-15");
    // The edit updates the existing row; no second row is inserted.
    EXPECT_EQ(Count("select count(*) from hb_CustomerPerson"), 1);
}

// Fixture for the contact list. It holds the form so that the helpers can reach its grid, its
// count label and its buttons.
class CusPersonListTest : public CustomersTest {
protected:
    void Show()
    {
        list = std::make_unique<TCusPersonListForm>();
        list->resize(900, 500);
        list->show();
    }
    void TearDown() override
    {
        // The form is destroyed before the base class's TearDown runs.
        list.reset();
        CustomersTest::TearDown();
    }
    QTableView* Grid() { return Child<QTableView>(list.get(), "bsSkinDBGrid1"); }
    QStringList People() { return Column(Grid(), "PersonName"); }
    QString CountText() { return Child<QLabel>(list.get(), "SumCount")->text(); }
    void Button(const char* name) { Click(Child<QToolButton>(list.get(), name)); }
    // On this list bsSkinSpeedButton2 runs the search for the chosen type and text.
    void Find(const QString& type, const QString& text)
    {
        Child<QComboBox>(list.get(), "TypeName")->setCurrentText(type);
        Child<QLineEdit>(list.get(), "TypeText")->setText(text);
        Button("bsSkinSpeedButton2");
    }
    std::unique_ptr<TCusPersonListForm> list;
};

TEST_F(CusPersonListTest, ListsOwnContactsAndSearchesByCustomerOrName)
{
    // An apostrophe and a percent sign in the name test how the search handles quoting and
    // wildcard characters.
    const int c = AddCustomer("C1", "O'Brien 50%", me);
    AddContact(c, "O'Brien 50%", "王五", me, "2026-02-01");
    AddContact(c, "O'Brien 50%", "赵六", me, "2026-01-01");
    // The contact's own CusName differs from its customer's name. The "O'Brien" search at 324 does
    // not find it, so the customer-name search goes by the contact's stored CusName.
    AddContact(c, "另一家", "钱_七", me, "2026-03-01");
    AddContact(c, "O'Brien 50%", "别人的", other, "2026-01-01");
    Show();
    EXPECT_EQ(list->objectName(), "CusPersonListForm");
    // The rows are in Date1 order, oldest first: 赵六 (01-01), 王五 (02-01), 钱_七 (03-01). 别人的 belongs
    // to other and is not listed.
    EXPECT_EQ(People(), (QStringList{"赵六", "王五", "钱_七"}));
    // The count label ends with a space.
    EXPECT_EQ(CountText(), "共:3条记录 ");
    EXPECT_EQ(Titles(Grid(), 1), (QStringList{"客户名称", "联系人", "出生日期", "所属部门", "性别", "联系电话", "手机",
                                              "电子邮箱", "地址"}));
    struct Case {
        QString type, text;
        QStringList expected;
    };
    // "_" and "%" are matched as plain characters: "_" finds only 钱_七, and "%" finds nothing. "0%"
    // still matches inside "50%". The type 其他 filters nothing, so all three contacts are listed.
    const Case cases[] = {
        {"客户名称", "O'Brien", {"赵六", "王五"}},
        {"客户名称", "50%", {"赵六", "王五"}},
        {"客户名称", "0%", {"赵六", "王五"}},
        {"联系人", "_", {"钱_七"}},
        {"联系人", "王", {"王五"}},
        {"联系人", "%", {}},
        {"其他", "王", {"赵六", "王五", "钱_七"}},
    };
    for (const Case& k : cases) {
        Find(k.type, k.text);
        EXPECT_EQ(People(), k.expected) << k.type.toStdString() << " " << k.text.toStdString();
        // The count label follows every search.
        EXPECT_EQ(CountText(), QString("共:%1条记录 ").arg(k.expected.size()));
    }
}

TEST_F(CusPersonListTest, DeleteAsksAndEmptyListDoesNothing)
{
    const int c = AddCustomer("C1", "某公司", me);
    AddContact(c, "某公司", "甲", me, "2026-01-01");
    AddContact(c, "某公司", "乙", me, "2026-01-02");
    Show();
    // Row 1 is 乙, because rows are in date order.
    SelectRow(Grid(), 1);
    // Answer queues replies for the questions to come: no to the first delete, yes to the second.
    Answer({false, true});
    Button("bsSkinSpeedButton3");
    EXPECT_EQ(People(), (QStringList{"甲", "乙"}));
    SelectRow(Grid(), 1);
    Button("bsSkinSpeedButton3");
    EXPECT_EQ(People(), QStringList{"甲"});
    EXPECT_EQ(questions, (QStringList{"提示|是否删除当前记录？", "提示|是否删除当前记录？"}));
    // Deleting a contact leaves its customer in place.
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo"), 1) << "nothing else is deleted";

    // After a search that finds nothing, neither delete nor edit asks a question or changes a row.
    Find("联系人", "没有这个人");
    questions.clear();
    Button("bsSkinSpeedButton3");   // 删除
    Button("bsSkinSpeedButton5");   // 修改
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(Count("select count(*) from hb_CustomerPerson"), 1);
}

TEST_F(CusPersonListTest, AddAndEditFromTheListReload)
{
    const int c = AddCustomer("C1", "某公司", me);
    AddContact(c, "某公司", "甲", me, "2026-01-01");
    Show();
    // The handler picks the customer by its code, C1. After the save the add dialog stays open, so
    // it also closes it with bsSkinButton2.
    OnModal([&](QDialog* dlg) {
        EXPECT_EQ(dlg->objectName(), "CusPersonForm");
        PickCustomer("C1");
        Click(Child<QToolButton>(dlg, "bsSkinSpeedButton1"));
        SetText(dlg, "PersonName", "新人");
        Click(Child<QPushButton>(dlg, "bsSkinButton1"));
        Click(Child<QPushButton>(dlg, "bsSkinButton2"));
    });
    Button("bsSkinSpeedButton1");
    // Once the dialog closes the list reloads, and the new contact appears after 甲 by date.
    EXPECT_EQ(People(), (QStringList{"甲", "新人"}));

    SelectRow(Grid(), 0);
    OnModal([&](QDialog* dlg) {
        EXPECT_EQ(TextOf(dlg, "PersonName"), "甲");
        SetText(dlg, "PersonName", "甲改");
        // An edit save closes the dialog itself, so no close click follows.
        Click(Child<QPushButton>(dlg, "bsSkinButton1"));
    });
    // bsSkinSpeedButton5 edits the selected row (row 0, 甲).
    Button("bsSkinSpeedButton5");
    EXPECT_EQ(People(), (QStringList{"甲改", "新人"}));
    // Editing from the list rewrites Date1 as well.
    EXPECT_EQ(Value("select Date1 from hb_CustomerPerson where PersonName='甲改'").toString(), "2026-03-15");
}
}

// The birthday as a new user enters it: by Tab and typing, without dashes, letters refused, the
// calendar opening decades back, and the clear button taking it back.
TEST_F(CusPersonTest, BirthdayByKeyboardTypingAndClearing)
{
    const int cus = AddCustomer("C1", "某公司", me);
    OpenEditor("add", 0, [&](QDialog* dlg) {
        dlg->activateWindow();
        // The key presses below reach the inputs only when the dialog window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
        auto* birthday = Child<TDateInput>(dlg, "Birthday");
        auto* person = Child<QLineEdit>(dlg, "PersonName");
        person->setFocus();
        Type(person, "王五");
        // A single Tab must move from the name input to the birthday.
        QTest::keyClick(person, Qt::Key_Tab);
        ASSERT_TRUE(birthday->hasFocus()) << "Tab from the name reaches the birthday";
        // The digits are accepted and formatted with dashes, and the trailing letters are dropped,
        // giving 1985-06-15 at 410.
        QTest::keyClicks(birthday, "19850615XY");
        QTest::keyClick(birthday, Qt::Key_Tab);
        EXPECT_FALSE(birthday->hasFocus()) << "one Tab leaves the birthday";
        // The read-only customer name is not a Tab stop.
        EXPECT_FALSE(Child<QLineEdit>(dlg, "CusName")->hasFocus()) << "the picker-filled name is passed over";
        EXPECT_EQ(birthday->text(), "1985-06-15");
        // The calendar of an empty birthday opens thirty years back, not at this month.
        birthday->Clear();
        birthday->ShowCalendar();
        // With the tests' dates in 2026, thirty years back gives 1996.
        EXPECT_EQ(birthday->Calendar()->yearShown(), 1996);
        // Escape closes the calendar without choosing, so the birthday stays empty.
        QTest::keyClick(birthday->Calendar()->findChild<QAbstractItemView*>(), Qt::Key_Escape);
        EXPECT_TRUE(birthday->text().isEmpty());
        birthday->setFocus();
        // A date without leading zeros is accepted and stored as 1985-06-15 (see 424).
        QTest::keyClicks(birthday, "1985-6-15");
        ChooseCustomer(dlg, "某公司");
        Save(dlg);
    });
    EXPECT_EQ(messages, QStringList{"记录保存成功！"});
    const int id = Value("select ID from hb_CustomerPerson where CusID=?", {cus}).toInt();
    EXPECT_EQ(Value("select Birthday from hb_CustomerPerson where ID=?", {id}).toString(), "1985-06-15");

    // Editing: the clear button empties the birthday, which is then stored as Null.
    OpenEditor("edit", id, [&](QDialog* dlg) {
        auto* birthday = Child<TDateInput>(dlg, "Birthday");
        EXPECT_EQ(birthday->text(), "1985-06-15");
        QToolButton* clear = nullptr;
        // The clear button is found among the tool buttons by its default action being the input's
        // ClearAction.
        for (QToolButton* b : birthday->findChildren<QToolButton*>())
            if (b->defaultAction() == birthday->ClearAction())
                clear = b;
        ASSERT_NE(clear, nullptr);
        Click(clear);
        Save(dlg);
    });
    EXPECT_TRUE(Value("select Birthday from hb_CustomerPerson where ID=?", {id}).isNull());

    // An unfinished birthday is named and nothing is written.
    messages.clear();
    OpenEditor("edit", id, [&](QDialog* dlg) {
        // "1985-6" has no day. The save is refused with the message at 447, and the dialog stays
        // open.
        QTest::keyClicks(Child<TDateInput>(dlg, "Birthday"), "1985-6");
        Save(dlg);
        EXPECT_TRUE(dlg->isVisible());
    });
    EXPECT_EQ(messages, QStringList{"出生日期不是有效的日期！"});
    // The refused save leaves the Null from the previous edit in place.
    EXPECT_TRUE(Value("select Birthday from hb_CustomerPerson where ID=?", {id}).isNull());
}
