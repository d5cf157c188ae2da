// The work transfer: the user boxes under each data scope, both transfers and what they move,
// names refused before anything is written, users told apart by key, and one unit of work.
#include "AdminFixture.h"

#include "admin/ChangeWorkUnit.h"
#include "customers/CusPersonListUnit.h"
#include "customers/CustomerListUnit.h"

#include <QPushButton>

namespace {
// Fixture for the work-transfer form: it adds role 20 (部门经理), four users and four customers, each
// with contacts, plus one order, and each test reads ownership back through SQL. 张三, 李四 and 赵六 are
// in department 1 and 王五 in department 2; 赵六 is stored as 离职, so he should only be able to hand
// work over.
class ChangeWorkTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        Sql("insert into hb_SysRole(ID,RoleName,FindRole,Vis) values(20,'部门经理','1',1)");
        zhang = AddUser("zhang", "张三", "1", 1, 1);
        li = AddUser("li", "李四", "1", 1, 1);
        wang = AddUser("wang", "王五", "1", 1, 2);
        zhao = AddUser("zhao", "赵六", "1", 1, 1, "离职");
        // 张三 owns two customers (c1, c2), 李四 owns c3 and 王五 owns c4. Only c4 is in department 2,
        // so the department manager's scope should cover c1 to c3.
        c1 = AddCustomer("甲公司", zhang, 1);
        c2 = AddCustomer("乙公司", zhang, 1);
        c3 = AddCustomer("丙公司", li, 1);
        c4 = AddCustomer("丁公司", wang, 2);
        // Contacts are owned apart from their customers. 甲二 is 李四's contact at 张三's c1, so a
        // selected transfer of c1 must also move a contact of another user. 丙一 shows that a full
        // transfer moves 张三's contacts even where the customer stays.
        AddContact(c1, "甲一", zhang);
        AddContact(c1, "甲二", li);
        AddContact(c2, "乙一", zhang);
        AddContact(c3, "丙一", zhang);   // 张三's contact at 李四's customer
        AddContact(c4, "丁一", wang);
        // The order belongs to 张三, so the full transfer can check that orders keep their owner.
        Sql("insert into hb_OrderInfo(OrderID,CusId,CusName,htMoney,UserID,UserName) values('D1',?,'甲公司',100,?,'张三')",
            {c1, zhang});
    }
    void TearDown() override
    {
        // Destroys the form before the base teardown, so no open form outlives the fixture's
        // cleanup.
        form.reset();
        AdminTest::TearDown();
    }
    // insert…select copies ID and UseName from hb_SysUser, so the stored owner name always matches
    // the user row. The key of the new row comes from lastInsertId.
    int AddCustomer(const QString& name, int userId, int deptId)
    {
        return Sql("insert into hb_CustomerInfo(CusCode,Customer,UserID,UserName,DeptID,Date1) "
                   "select ?,?,ID,UseName,?,'2026-01-01' from hb_SysUser where ID=?",
                   {name, name, deptId, userId})
            .lastInsertId()
            .toInt();
    }
    int AddContact(int cusId, const QString& person, int userId)
    {
        return Sql("insert into hb_CustomerPerson(CusID,PersonName,UserID,UserName,Date1) "
                   "select ?,?,ID,UseName,'2026-01-01' from hb_SysUser where ID=?",
                   {cusId, person, userId})
            .lastInsertId()
            .toInt();
    }
    // The grid is looked up again on every call, so tests that reset the form must call Open
    // before using grid.
    void Open()
    {
        form = Show<TChangeWorkForm>();
        grid = Child<QTableView>(form.get(), "bsSkinDBGrid1");
    }
    // Unlike SetText, this only picks an existing list item; a missing text fails the test. Typed
    // names outside the list are tested through SetText instead.
    void Choose(const QString& box, const QString& text)
    {
        auto* combo = Child<QComboBox>(form.get(), box);
        const int i = combo->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        combo->setCurrentIndex(i);
    }
    // Buttons 1, 2 and 3 are query, transfer all and transfer selected.
    void Query() { Press(form.get(), "bsSkinButton1"); }
    void TransferAll() { Press(form.get(), "bsSkinButton2"); }
    void TransferSelected() { Press(form.get(), "bsSkinButton3"); }
    // Owner of each customer, and of each contact, as "name:UserID/UserName".
    QStringList Owners(const QString& table, const QString& nameColumn)
    {
        QStringList rows;
        // Table and column names are spliced in with arg, so only the fixed names from Customers
        // and Contacts are passed. Rows come in ID order, e.g. "甲公司:2/张三".
        QSqlQuery q = Sql(QStringLiteral("select %1,UserID,UserName from %2 order by ID").arg(nameColumn, table));
        while (q.next())
            rows << q.value(0).toString() + ":" + q.value(1).toString() + "/" + q.value(2).toString();
        return rows;
    }
    QStringList Customers() { return Owners("hb_CustomerInfo", "Customer"); }
    QStringList Contacts() { return Owners("hb_CustomerPerson", "PersonName"); }
    // How many rows the user's own customer and contact lists show.
    QPair<int, int> ListsOf(int userId)
    {
        LoginAs(userId);
        TCustomerListForm customers;
        customers.show();
        TCusPersonListForm contacts;
        contacts.show();
        return {customers.RowCount(), contacts.RowCount()};
    }

    std::unique_ptr<TChangeWorkForm> form;
    QTableView* grid = nullptr;
    int zhang = 0, li = 0, wang = 0, zhao = 0;
    int c1 = 0, c2 = 0, c3 = 0, c4 = 0;
};
}

TEST_F(ChangeWorkTest, BoxesHoldTheUsersOfTheScope)
{
    Open();
    // Anyone can hand over, also who has left; only serving users receive.
    EXPECT_EQ(Items(form.get(), "OldPerson"), (QStringList{"", "系统管理员", "张三", "李四", "王五", "赵六（离职）"}));
    EXPECT_EQ(Items(form.get(), "NewPerson"), (QStringList{"", "系统管理员", "张三", "李四", "王五", "公海"}));
    EXPECT_EQ(Items(form.get(), "NewPerson1"), Items(form.get(), "NewPerson"));
    EXPECT_EQ(TextOf(form.get(), "OldPerson"), "");
    Query();
    EXPECT_EQ(Titles(grid), (QStringList{"客户名称", "拥用人", "添加日期", "拜访情况", "最新拜访日期"}));
    EXPECT_EQ(Column(grid, "Customer"), (QStringList{"甲公司", "乙公司", "丙公司", "丁公司"}));

    // A department manager: his department's users and customers.
    form.reset();
    // A manager of department 1 sees only that department's users and himself, so neither 系统管理员
    // nor 王五 appears.
    LoginAs(AddUser("boss", "经理", "1", 20, 1));
    Open();
    EXPECT_EQ(Items(form.get(), "OldPerson"), (QStringList{"", "张三", "李四", "赵六（离职）", "经理"}));
    EXPECT_EQ(Items(form.get(), "NewPerson"), (QStringList{"", "张三", "李四", "经理", "公海"}));
    Query();
    EXPECT_EQ(Column(grid, "Customer"), (QStringList{"甲公司", "乙公司", "丙公司"}));

    // A salesperson sees and hands over only his own customers.
    form.reset();
    LoginAs(zhang);
    Open();
    EXPECT_EQ(Items(form.get(), "OldPerson"), (QStringList{"", "张三"}));
    Query();
    EXPECT_EQ(Column(grid, "Customer"), (QStringList{"甲公司", "乙公司"}));
}

TEST_F(ChangeWorkTest, TransferAllMovesEveryCustomerAndContactOfTheOldOwner)
{
    // Before the transfer, 张三 has 2 customers and 3 contacts (甲一, 乙一, 丙一), and 李四 has 1 customer
    // (丙公司) and 1 contact (甲二).
    EXPECT_EQ(ListsOf(zhang), qMakePair(2, 3));
    EXPECT_EQ(ListsOf(li), qMakePair(1, 1));
    LoginAsAdmin();
    Open();
    Query();
    Choose("OldPerson", "张三");
    Choose("NewPerson", "李四");
    // Queues a Yes for the confirmation question that TransferAll asks.
    Answer({true});
    TransferAll();
    EXPECT_EQ(questions, QStringList{"提示|确定要移交全部工作吗？"});
    EXPECT_EQ(messages, QStringList{"工作已移交完毕！"});
    // In these strings 2, 3 and 4 are the keys of 张三, 李四 and 王五. Every row of 张三 moves to 李四; 王五's
    // rows stay.
    EXPECT_EQ(Customers(), (QStringList{"甲公司:3/李四", "乙公司:3/李四", "丙公司:3/李四", "丁公司:4/王五"}));
    EXPECT_EQ(Contacts(), (QStringList{"甲一:3/李四", "甲二:3/李四", "乙一:3/李四", "丙一:3/李四", "丁一:4/王五"}));
    EXPECT_EQ(Value("select UserID from hb_OrderInfo where OrderID='D1'").toInt(), zhang) << "orders keep their owner";
    EXPECT_EQ(Column(grid, "UserName"), (QStringList{"李四", "李四", "李四", "王五"})) << "the grid is reloaded";

    EXPECT_EQ(ListsOf(zhang), qMakePair(0, 0));
    // 李四 now has c1 to c3, which is 3 customers, and 甲一, 甲二, 乙一, 丙一, which is 4 contacts.
    EXPECT_EQ(ListsOf(li), qMakePair(3, 4));
}

TEST_F(ChangeWorkTest, TransferSelectedMovesThatCustomerWithAllItsContacts)
{
    Open();
    Query();
    SelectRow(grid, RowOf(grid, "Customer", "甲公司"));
    Choose("NewPerson1", "王五");
    TransferSelected();
    EXPECT_EQ(messages, QStringList{"工作已移交完毕！"});
    EXPECT_EQ(Customers(), (QStringList{"甲公司:4/王五", "乙公司:2/张三", "丙公司:3/李四", "丁公司:4/王五"}));
    // Both of 甲公司's contacts, whoever owned them; 张三's other contacts stay his.
    EXPECT_EQ(Contacts(), (QStringList{"甲一:4/王五", "甲二:4/王五", "乙一:2/张三", "丙一:2/张三", "丁一:4/王五"}));
    // 王五 gains 甲公司 with both its contacts: 2 customers and 3 contacts. 张三 keeps 乙公司 with 乙一 and
    // 丙一.
    EXPECT_EQ(ListsOf(wang), qMakePair(2, 3));
    EXPECT_EQ(ListsOf(zhang), qMakePair(1, 2));
}

TEST_F(ChangeWorkTest, LeaverHandsOverToAServingUser)
{
    const int left = AddCustomer("戊公司", zhao, 1);
    AddContact(left, "戊一", zhao);
    Open();
    Choose("OldPerson", "赵六（离职）");
    Choose("NewPerson", "张三");
    Answer({true});
    TransferAll();
    EXPECT_EQ(messages, QStringList{"工作已移交完毕！"});
    EXPECT_EQ(Value("select UserName from hb_CustomerInfo where ID=?", {left}).toString(), "张三");
    EXPECT_EQ(Value("select UserID from hb_CustomerPerson where PersonName='戊一'").toInt(), zhang);
}

TEST_F(ChangeWorkTest, NamesOutsideTheListsAreRefusedBeforeAnythingIsWritten)
{
    const QStringList customers = Customers(), contacts = Contacts();
    Open();
    Query();
    // Both boxes are empty here, yet the receiver message comes first, so the receiver is checked
    // before the old owner.
    TransferAll();                                   // no receiver
    SetText(form.get(), "NewPerson", "李四");
    TransferAll();                                   // no old owner
    SetText(form.get(), "OldPerson", "张三");
    SetText(form.get(), "NewPerson", "不存在的人");
    TransferAll();
    SetText(form.get(), "NewPerson", "赵六");         // has left: cannot receive
    TransferAll();
    SetText(form.get(), "OldPerson", "某人");
    SetText(form.get(), "NewPerson", "李四");
    TransferAll();
    TransferSelected();                              // no receiver
    SetText(form.get(), "NewPerson1", "李四");
    // With a receiver but no selected row there is no message, which is why eight attempts yield
    // seven messages.
    TransferSelected();                              // no customer selected: nothing happens
    SelectRow(grid, 0);
    // The receiving name must match exactly; an inserted blank makes it unknown.
    SetText(form.get(), "NewPerson1", "李 四");
    TransferSelected();
    EXPECT_EQ(messages, (QStringList{"接收人不能为空！", "移交人不能为空！", "接收人不存在，请从列表中选择！",
                                     "接收人不存在，请从列表中选择！", "移交人不存在，请从列表中选择！", "接收人不能为空！",
                                     "接收人不存在，请从列表中选择！"}));
    EXPECT_EQ(Customers(), customers);
    EXPECT_EQ(Contacts(), contacts);

    // A department manager cannot hand over to a user of another department by typing the name.
    form.reset();
    messages.clear();
    LoginAs(AddUser("boss", "经理", "1", 20, 1));
    Open();
    // 王五 belongs to department 2, outside the manager's scope, so typing his name is refused just
    // like an unknown name.
    SetText(form.get(), "OldPerson", "张三");
    SetText(form.get(), "NewPerson", "王五");
    TransferAll();
    EXPECT_EQ(messages, QStringList{"接收人不存在，请从列表中选择！"});
    EXPECT_EQ(Customers(), customers);
}

TEST_F(ChangeWorkTest, UsersOfTheSameNameAreToldApartByKey)
{
    const int first = AddUser("zw1", "张伟", "1", 1, 1);
    const int second = AddUser("zw2", "张伟", "1", 1, 2);
    Open();
    EXPECT_TRUE(Items(form.get(), "NewPerson").contains("张伟（zw1）"));
    EXPECT_TRUE(Items(form.get(), "NewPerson").contains("张伟（zw2）"));
    Choose("OldPerson", "张三");
    // A bare display name shared by two users is ambiguous, so it is refused with its own message.
    // The list items tell the two apart by login name.
    SetText(form.get(), "NewPerson", "张伟");
    TransferAll();
    EXPECT_EQ(messages, QStringList{"有多个用户名为“张伟”，请从列表中选择！"});
    Choose("NewPerson", "张伟（zw2）");
    Answer({true});
    TransferAll();
    EXPECT_EQ(LastMessage(), "工作已移交完毕！");
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where UserID=?", {second}), 2);
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where UserID=?", {first}), 0);
    // The customer stores the receiver's display name, while the key decides which of the two
    // users owns it.
    EXPECT_EQ(Value("select UserName from hb_CustomerInfo where ID=?", {c1}).toString(), "张伟");
}

TEST_F(ChangeWorkTest, FailedSecondUpdateUndoesTheFirst)
{
    const QStringList customers = Customers();
    // With every update of hb_CustomerPerson refused, both kinds of transfer fail at the contacts
    // step. The customer rows then read as before, so the customer update done first is undone
    // too.
    Refuse("keep_contacts", "update", "hb_CustomerPerson", {}, "kept");
    Open();
    Choose("OldPerson", "张三");
    Choose("NewPerson", "李四");
    Answer({true});
    TransferAll();
    Query();
    SelectRow(grid, 0);
    Choose("NewPerson1", "李四");
    TransferSelected();
    EXPECT_TRUE(messages.isEmpty());
    // Each failed transfer reports one error and no success message, so two attempts give two
    // errors.
    EXPECT_EQ(TakeErrors(), QStringList(2, "无法移交工作：数据库拒绝了这次操作，请把详细信息告诉系统管理员。"));
    EXPECT_EQ(Customers(), customers);
}

TEST_F(ChangeWorkTest, RecordsFollowTheReceiverIntoHisDepartment)
{
    // 王五 works in 市场部 (2); 张三's customers and contacts are 销售部's (1) until handed over.
    auto departments = [&](const QString& table, const QString& where, const QVariantList& params) {
        // Joins DeptID and DeptName with the SQL || operator, so each row reads like "2/市场部".
        return Values(QStringLiteral("select DeptID || '/' || DeptName from %1 where %2 order by ID").arg(table, where), params);
    };
    Sql("update hb_CustomerInfo set DeptName='销售部' where DeptID=1");
    Sql("update hb_CustomerInfo set DeptName='市场部' where DeptID=2");
    // Gives 王五's own contact department 2, so all of 王五's contacts can be checked for one
    // department after the transfer.
    Sql("update hb_CustomerPerson set DeptID=2,DeptName='市场部' where UserID=?", {wang});
    Open();
    Choose("OldPerson", "张三");
    Choose("NewPerson", "王五");
    // Answering No to the question writes nothing.
    Answer({false});
    TransferAll();
    EXPECT_TRUE(messages.isEmpty()) << "No keeps everything as it was";
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where UserID=?", {zhang}), 2);

    Answer({true});
    TransferAll();
    EXPECT_EQ(messages, QStringList{"工作已移交完毕！"});
    EXPECT_EQ(departments("hb_CustomerInfo", "UserID=?", {wang}), (QStringList{"2/市场部", "2/市场部", "2/市场部"}));
    // The four contacts are 王五's 丁一 plus 张三's 甲一, 乙一 and 丙一, all now in 市场部.
    EXPECT_EQ(departments("hb_CustomerPerson", "UserID=?", {wang}), (QStringList(4, "2/市场部")));
    EXPECT_EQ(departments("hb_CustomerInfo", "ID=?", {c3}), QStringList{"1/销售部"}) << "李四's customer stays";

    // One customer back to 李四 of 销售部: it and both of its contacts.
    Query();
    SelectRow(grid, RowOf(grid, "Customer", "甲公司"));
    Choose("NewPerson1", "李四");
    TransferSelected();
    // The selected transfer back to 李四 returns c1 and both its contacts to department 1, including
    // 甲二, which 李四 had kept all along.
    EXPECT_EQ(departments("hb_CustomerInfo", "ID=?", {c1}), QStringList{"1/销售部"});
    EXPECT_EQ(departments("hb_CustomerPerson", "CusID=?", {c1}), (QStringList{"1/销售部", "1/销售部"}));

    // 市场部's manager finds 乙公司 among his department's customers now, and not 甲公司.
    form.reset();
    // The list follows the customers' departments: 乙公司 moved to department 2, and 甲公司 moved back
    // to department 1.
    LoginAs(AddUser("boss2", "市场经理", "1", 20, 2));
    Open();
    Query();
    EXPECT_EQ(Column(grid, "Customer"), (QStringList{"乙公司", "丁公司"}));
}
