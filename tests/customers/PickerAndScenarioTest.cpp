// The customer picker on its own, database failures while saving, and one user's whole round
// through the main window: customer with main contact, second contact, visit, overview, delete.
#include "CustomersFixture.h"

#include "app/MainUnit.h"
#include "customers/CusPersonUnit.h"
#include "customers/CustomerInfoUnit.h"
#include "customers/VisitInfoUnit.h"
#include "customers/getCustomerUnit.h"
#include "ui/HostedScreen.h"

#include <QAction>
#include <QLabel>

namespace {
class PickerTest : public CustomersTest {
protected:
    struct Receiver : ICustomerReceiver {
        QStringList got;
        void ReceiveCustomer(int purpose, const QString& id, const QString& customer) override
        {
            got << QString::number(purpose) + "|" + id + "|" + customer;
        }
    };
};

// The search text "zx" matches one customer by its code and another by its name, in any letter
// case. The third customer matches neither, so the grid holds two rows. Double-clicking row 0
// hands back that row's ID and full name, together with the purpose 2 that Pick was given.
TEST_F(PickerTest, FindsAnyOwnersCustomerByCodeOrNameAndHandsBackTheFullName)
{
    SeeEveryOwner();   // other owners' customers are picked and written for
    const int a = AddCustomer("ZX-901", "甲公司", other, "2026-01-01", "甲");
    AddCustomer("B2", "乙公司ZX", me);
    AddCustomer("C3", "丙公司", me);
    Receiver receiver;
    // The handler is registered before Pick is called, because Pick shows the picker modally and
    // only returns once it has closed.
    OnModal([&](QDialog* picker) {
        EXPECT_EQ(picker->windowTitle(), "条件");
        auto* grid = Child<QTableView>(picker, "bsSkinDBGrid1");
        Child<QLineEdit>(picker, "CusName")->setText("zx");
        Click(Child<QPushButton>(picker, "bsSkinButton1"));
        EXPECT_EQ(Column(grid, "Customer"), (QStringList{"甲公司", "乙公司ZX"}));
        DoubleClickRow(grid, 0);
    });
    // Pick returns true only when a row was chosen, and the receiver then holds exactly one entry.
    EXPECT_TRUE(TgetCustomerForm::Pick(nullptr, 2, &receiver));
    EXPECT_EQ(receiver.got, QStringList{QString("2|%1|甲公司").arg(a)});
}

// By keyboard alone: type, Enter searches, Down enters the result, Down again, Enter chooses.
TEST_F(PickerTest, ChosenByKeyboardAlone)
{
    SeeEveryOwner();   // other owners' customers are picked and written for
    // "kb" matches the codes KB-1 and KB-2 but not X-3, so the grid holds two rows.
    AddCustomer("KB-1", "甲公司", me);
    const int second = AddCustomer("KB-2", "乙公司", other);
    AddCustomer("X-3", "丙公司", me);
    Receiver receiver;
    OnModal([&](QDialog* picker) {
        picker->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(picker));
        auto* search = Child<QLineEdit>(picker, "CusName");
        auto* grid = Child<QTableView>(picker, "bsSkinDBGrid1");
        // Typed keys must reach the search box without a click, so the box has to own the focus as
        // soon as the picker opens.
        ASSERT_TRUE(search->hasFocus()) << "the search box has the focus at once";
        QTest::keyClicks(search, "kb");
        QTest::keyClick(search, Qt::Key_Return);
        EXPECT_EQ(Column(grid, "Customer"), (QStringList{"甲公司", "乙公司"}));
        EXPECT_TRUE(picker->isVisible()) << "Enter in the search box searches, it does not close";
        // Down moves the focus from the search box into the grid. The second Down moves to row 1,
        // so Enter chooses the second customer, and that is why its ID is expected.
        QTest::keyClick(search, Qt::Key_Down);
        ASSERT_TRUE(grid->hasFocus());
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Return);
    });
    EXPECT_TRUE(TgetCustomerForm::Pick(nullptr, 1, &receiver));
    EXPECT_EQ(receiver.got, QStringList{QString("1|%1|乙公司").arg(second)});

    // Esc in the search box closes the picker without a choice.
    OnModal([&](QDialog* picker) {
        picker->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(picker));
        QTest::keyClick(Child<QLineEdit>(picker, "CusName"), Qt::Key_Escape);
    });
    // Esc makes Pick return false, and the receiver still holds only the entry from the keyboard
    // choice above.
    EXPECT_FALSE(TgetCustomerForm::Pick(nullptr, 1, &receiver));
    EXPECT_EQ(receiver.got.size(), 1);
}

TEST_F(PickerTest, LeavingWithoutChoosingChangesNothing)
{
    AddCustomer("A1", "甲公司", me);
    Receiver receiver;
    OnModal([&](QDialog* picker) {
        auto* grid = Child<QTableView>(picker, "bsSkinDBGrid1");
        // Double-clicking the still-empty grid chooses nothing, so the picker must stay open.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(10, 10));   // nothing searched yet
        EXPECT_TRUE(picker->isVisible());
        QTest::keyClick(picker, Qt::Key_Escape);
    });
    EXPECT_FALSE(TgetCustomerForm::Pick(nullptr, 1, &receiver));
    // bsSkinButton2 also closes the picker without a choice, so Pick returns false here as well.
    OnModal([&](QDialog* picker) { Click(Child<QPushButton>(picker, "bsSkinButton2")); });
    EXPECT_FALSE(TgetCustomerForm::Pick(nullptr, 0, &receiver));
    EXPECT_TRUE(receiver.got.isEmpty());

    // In an editor the customer box stays as it was.
    OnModal([&](QDialog* dlg) {
        OnModal([&](QDialog* picker) { QTest::keyClick(picker, Qt::Key_Escape); });
        Click(Child<QToolButton>(dlg, "bsSkinSpeedButton1"));
        EXPECT_EQ(TextOf(dlg, "CusName"), "");
    });
    // Open runs the outer handler, which in turn opens the picker.
    TVisitInfoForm visit;
    visit.Open();
}

// Each refusal is a database trigger named refuse_<event>_<table>, which rejects that statement so
// that the forms' failure paths run.
class SaveFailureTest : public CustomersTest {
protected:
    // A trigger that makes the database refuse the statement.
    void Refuse(const QString& event, const QString& table)
    {
        // DropRefusal must later be given this same composed name to remove the trigger.
        TCrmTest::Refuse(QString("refuse_%1_%2").arg(event, table), event, table);
    }
};

// On a refused insert the dialog stays open with its inputs. One error is reported, starting with
// the save message and carrying the database's own text.
TEST_F(SaveFailureTest, RefusedCustomerInsertReportsAndKeepsTheInputs)
{
    Refuse("insert", "hb_CustomerInfo");
    OnModal([&](QDialog* dlg) {
        SetText(dlg, "CusCode", "F1");
        SetText(dlg, "Customer", "失败公司");
        SetText(dlg, "CusPerson", "某人");
        Click(Child<QPushButton>(dlg, "btnSave"));
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(TextOf(dlg, "Customer"), "失败公司");
    });
    TCustomerInfoForm add;
    add.Open();
    EXPECT_TRUE(messages.isEmpty()) << "no success";
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("无法保存记录：数据库拒绝了这次操作")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("refused")) << "the database's own words go with it";
    // Summing both tables shows that the main contact entered on the customer form was not written
    // either.
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo") + Count("select count(*) from hb_CustomerPerson"), 0);
}

// The dialog is closed with btnClose after the failed save, so Open returns Rejected and the
// stored name is unchanged.
TEST_F(SaveFailureTest, RefusedCustomerUpdateReportsAndStaysOpen)
{
    const int id = AddCustomer("F2", "旧名", me);
    Refuse("update", "hb_CustomerInfo");
    OnModal([&](QDialog* dlg) {
        SetText(dlg, "Customer", "新名");
        Click(Child<QPushButton>(dlg, "btnSave"));
        EXPECT_TRUE(dlg->isVisible());
        Click(Child<QPushButton>(dlg, "btnClose"));
    });
    TCustomerInfoForm edit;
    edit.EditMode = "edit";
    edit.RecordID = id;
    EXPECT_EQ(edit.Open(), QDialog::Rejected);
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("无法修改记录：")) << errors[0].toStdString();
    EXPECT_EQ(Value("select Customer from hb_CustomerInfo where ID=?", {id}).toString(), "旧名");
}

// Refusing only the contact insert also leaves no customer row, so a customer and its first
// contact are saved together or not at all.
TEST_F(SaveFailureTest, RefusedFirstContactFailsTheWholeSave)
{
    Refuse("insert", "hb_CustomerPerson");
    OnModal([&](QDialog* dlg) {
        SetText(dlg, "CusCode", "F3");
        SetText(dlg, "Customer", "公司");
        SetText(dlg, "CusPerson", "某人");
        Click(Child<QPushButton>(dlg, "btnSave"));
    });
    TCustomerInfoForm add;
    add.Open();
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("无法保存记录：")) << errors[0].toStdString();
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where CusCode='F3'"), 0);
}

TEST_F(SaveFailureTest, RefusedContactInsertKeepsTheInputs)
{
    AddCustomer("C1", "某公司", me);
    Refuse("insert", "hb_CustomerPerson");
    OnModal([&](QDialog* dlg) {
        PickCustomer("某公司");
        Click(Child<QToolButton>(dlg, "bsSkinSpeedButton1"));
        SetText(dlg, "PersonName", "留下");
        Click(Child<QPushButton>(dlg, "bsSkinButton1"));
        // The typed name stays in the contact editor after the refusal, so the user can retry.
        EXPECT_EQ(TextOf(dlg, "PersonName"), "留下");
    });
    TCusPersonForm add;
    add.Open();
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("无法保存记录：")) << errors[0].toStdString();
}

// The first half refuses the visit insert, and the customer's VisState stays null. The second half
// refuses the update of the customer, and the visit itself is not kept.
TEST_F(SaveFailureTest, AFailedVisitStampsNothingAndAFailedStampFailsTheVisit)
{
    const int cus = AddCustomer("C1", "某公司", me);
    // Each call opens a fresh visit editor, chooses the customer through the picker, enters a code
    // and a state, and saves.
    auto saveVisit = [&](const QString& code) {
        OnModal([&, code](QDialog* dlg) {
            PickCustomer("某公司");
            Click(Child<QToolButton>(dlg, "bsSkinSpeedButton1"));
            SetText(dlg, "VisCode", code);
            SetText(dlg, "VisState", "已成交");
            Click(Child<QPushButton>(dlg, "bsSkinButton1"));
        });
        TVisitInfoForm add;
        add.Open();
    };
    Refuse("insert", "hb_VisitInfo");
    saveVisit("V1");
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("无法保存记录：")) << errors[0].toStdString();
    errors.clear();
    EXPECT_TRUE(Value("select VisState from hb_CustomerInfo where ID=?", {cus}).isNull()) << "no visit, no stamp";

    // The first trigger is dropped so that the visit insert would succeed and only the stamp on
    // the customer is refused.
    DropRefusal("refuse_insert_hb_VisitInfo", "hb_VisitInfo");
    Refuse("update", "hb_CustomerInfo");
    messages.clear();
    saveVisit("V2");
    // The stamp is part of the visit's save: reported, and nothing of it kept.
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("无法保存记录：")) << errors[0].toStdString();
    // No V2 row remains, so the visit insert was undone together with the refused stamp.
    EXPECT_EQ(Count("select count(*) from hb_VisitInfo where VisCode='V2'"), 0);
}

// One user's round through the main window's commands and the screens alone.
class CustomerRoundTest : public CustomersTest {
protected:
    void TearDown() override
    {
        // The main window is destroyed before the fixture's own teardown runs.
        form.reset();
        CustomersTest::TearDown();
    }
    // The command is triggered by its action's object name. The method returns the screen the main
    // window hosts afterwards, which callers check with ASSERT_TRUE before use.
    THostedScreen* Command(const char* name)
    {
        form->MenuAction(name)->trigger();
        return form->CurrentScreen();
    }
    std::unique_ptr<TMainForm> form;
};

TEST_F(CustomerRoundTest, AddFindContactVisitOverviewAndDelete)
{
    form = std::make_unique<TMainForm>();
    form->show();

    // 新增客户 from the menu: a customer with a main contact.
    OnModal([&](QDialog* dlg) {
        EXPECT_EQ(dlg->objectName(), "CustomerInfoForm");
        SetText(dlg, "CusCode", "R-1");
        SetText(dlg, "Customer", "环游贸易有限公司");
        SetText(dlg, "CusPerson", "周主管");
        Click(Child<QPushButton>(dlg, "btnSave"));
        Click(Child<QPushButton>(dlg, "btnClose"));
    });
    // The new-customer dialog is modal, so trigger returns only after the handler above has saved
    // and closed it.
    form->MenuAction("CustomerMenu")->trigger();

    // 客户管理: find it.
    THostedScreen* customers = Command("CustomerLMenu");
    ASSERT_TRUE(customers);
    EXPECT_EQ(customers->objectName(), "CustomerListForm");
    EXPECT_EQ(form->windowTitle(), "Vorlin客户关系管理V1.10--【客户管理】");
    Child<QComboBox>(customers, "TypeName")->setCurrentText("客户编号");
    Child<QLineEdit>(customers, "TypeText")->setText("R-");
    Click(Child<QToolButton>(customers, "bsSkinSpeedButton3"));
    EXPECT_EQ(Column(Child<QTableView>(customers, "bsSkinDBGrid1"), "Customer"), QStringList{"环游贸易有限公司"});

    // 新增联系人 and 新增拜访记录 from the menu, each choosing the customer in the picker.
    OnModal([&](QDialog* dlg) {
        EXPECT_EQ(dlg->objectName(), "CusPersonForm");
        PickCustomer("环游");
        Click(Child<QToolButton>(dlg, "bsSkinSpeedButton1"));
        SetText(dlg, "PersonName", "吴助理");
        Click(Child<QPushButton>(dlg, "bsSkinButton1"));
        Click(Child<QPushButton>(dlg, "bsSkinButton2"));
    });
    form->MenuAction("CusPersonMenu")->trigger();
    OnModal([&](QDialog* dlg) {
        EXPECT_EQ(dlg->objectName(), "VisitInfoForm");
        PickCustomer("R-1");
        Click(Child<QToolButton>(dlg, "bsSkinSpeedButton1"));
        SetText(dlg, "VisCode", "BF-1");
        SetText(dlg, "VisPerson", "周主管");
        Click(Child<QPushButton>(dlg, "bsSkinButton1"));
        Click(Child<QPushButton>(dlg, "bsSkinButton2"));
    });
    form->MenuAction("VisitMenu")->trigger();
    // There is one success message for each save: the customer, the contact and the visit.
    EXPECT_EQ(messages, (QStringList{"记录保存成功！", "记录保存成功！", "记录保存成功！"}));

    // The overview from the customer list shows both contacts and the visit.
    customers = Command("CustomerLMenu");
    auto* grid = Child<QTableView>(customers, "bsSkinDBGrid1");
    OnModal([&](QDialog* dlg) {
        EXPECT_EQ(Column(Child<QTableView>(dlg, "bsSkinDBGrid1"), "PersonName").size(), 2);
        EXPECT_EQ(Column(Child<QTableView>(dlg, "bsSkinDBGrid2"), "VisPerson"), QStringList{"周主管"});
        Click(Child<QPushButton>(dlg, "btnClose"));
    });
    // The overview lists two contacts: the main contact entered with the customer and the one
    // added through the contact form.
    DoubleClickRow(grid, 0);

    // Deleting is refused until both contacts are deleted on the contact list.
    Click(Child<QToolButton>(customers, "bsSkinSpeedButton4"));
    EXPECT_EQ(LastMessage(), "请先删除联系人，再删除此客户！");
    THostedScreen* contacts = Command("CusPersonLMenu");
    ASSERT_TRUE(contacts);
    EXPECT_EQ(Child<QLabel>(contacts, "SumCount")->text(), "共:2条记录 ");
    // Two yes answers are queued, one for each delete confirmation that follows.
    Answer({true, true});
    Click(Child<QToolButton>(contacts, "bsSkinSpeedButton3"));
    Click(Child<QToolButton>(contacts, "bsSkinSpeedButton3"));
    EXPECT_EQ(Child<QLabel>(contacts, "SumCount")->text(), "共:0条记录 ");

    customers = Command("CustomerLMenu");
    Answer({true});
    Click(Child<QToolButton>(customers, "bsSkinSpeedButton4"));
    // The customer list writes its count in a different format from the contact list, so each
    // screen is matched with its own text.
    EXPECT_EQ(Child<QLabel>(customers, "SumCount")->text(), "共：0 条记录 ");
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo"), 0);
    // The visit row is kept after its customer is deleted.
    EXPECT_EQ(Count("select count(*) from hb_VisitInfo"), 1) << "the visit record stays";
    EXPECT_TRUE(errors.isEmpty());
}
}
