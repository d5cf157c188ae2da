// The main window's one search box (GlobalSearch, Ctrl+F): customers and contacts of the user's
// data scope found by name, pinyin, traditional characters or a telephone's last digits, shown in
// GlobalSearchForm's ResultGrid; a double-click opens the record.
#include "TestSupport.h"

#include "app/MainUnit.h"
#include "customers/GlobalSearchUnit.h"
#include "ui/QueryModel.h"

#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {
class GlobalSearchTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        // me must be set before AddCustomer runs, because AddCustomer picks the owner's name and
        // DeptID by comparing its user with me.
        me = AddUser("zhang", "张三", "1", 1, 1);
        other = AddUser("li", "李四", "1", 1, 2);
        const int mine = AddCustomer("北京科技发展有限公司", "010-8888 1234", me);
        AddCustomer("北京别人的公司", "010-5555 1234", other);
        AddCustomer("上海贸易有限公司", "021-6666 0000", me);
        // The contact belongs to the first customer and to me, and its name is in traditional
        // characters, so the pinyin, telephone-suffix and traditional-character searches below can
        // all reach it.
        Sql("insert into hb_CustomerPerson(CusID,CusName,PersonName,MovePhone,UserID,UserName,DeptID) "
            "values(?,'北京科技发展有限公司','單立人','139-5678 1234',?,'张三',1)",
            {mine, me});
        LoginAs(me);
        form = std::make_unique<TMainForm>();
        form->resize(1000, 640);
        form->show();
        form->activateWindow();
        // Search sends Ctrl+F to this window, so the test waits until the window is active before
        // going on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override
    {
        // The window is destroyed first, before the base class's own teardown runs.
        form.reset();
        TCrmTest::TearDown();
    }
    int AddCustomer(const QString& name, const QString& phone, int user)
    {
        Sql("insert into hb_CustomerInfo(Customer,CusPhone,UserID,UserName,DeptID) values(?,?,?,?,?)",
            {name, phone, user, user == me ? "张三" : "李四", user == me ? 1 : 2});
        // The new row's ID is taken as the table's largest ID, which holds while inserts here run
        // one at a time.
        return Value("select max(ID) from hb_CustomerInfo").toInt();
    }
    // Returns the result grid of the screen that Ctrl+F, the typed text and Return lead to, or
    // nullptr when that screen is not a TGlobalSearchForm; a failed check is recorded but the
    // helper carries on.
    QTableView* Search(const QString& text)
    {
        auto* box = form->findChild<QLineEdit*>("GlobalSearch");
        EXPECT_TRUE(box);
        QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
        // Ctrl+F must move focus to the search box; the text is then set directly rather than
        // typed key by key.
        EXPECT_TRUE(box->hasFocus());
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
        auto* screen = qobject_cast<TGlobalSearchForm*>(form->CurrentScreen());
        EXPECT_TRUE(screen);
        EXPECT_EQ(screen ? screen->objectName() : QString(), "GlobalSearchForm");
        return screen ? screen->findChild<QTableView*>("ResultGrid") : nullptr;
    }
    QStringList Rows(QTableView* grid)
    {
        QStringList rows;
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            QStringList cells;
            // Columns 2 to 6 are joined with '|', e.g. "客户|北京科技发展有限公司||010-8888 1234|张三", where an
            // empty customer cell leaves two bars together.
            for (int c = 2; c < 7; ++c)
                cells << grid->model()->index(r, c).data().toString();
            rows << cells.join('|');
        }
        return rows;
    }
    int me = 0, other = 0;
    std::unique_ptr<TMainForm> form;
};
}

TEST_F(GlobalSearchTest, FindsCustomersAndContactsOfTheScopeByWhatIsTyped)
{
    // "bjkj" finds both the customer and its contact, whose customer column names that customer.
    QTableView* grid = Search("bjkj");
    ASSERT_TRUE(grid);
    EXPECT_EQ(Titles(grid), (QStringList{"类别", "名称", "客户", "电话", "负责人"}));
    EXPECT_EQ(Rows(grid), (QStringList{"客户|北京科技发展有限公司||010-8888 1234|张三",
                                       "联系人|單立人|北京科技发展有限公司|139-5678 1234|张三"}));
    // The caller's last digits, a surname read as one, traditional characters with a blank.
    EXPECT_EQ(Rows(Search("56781234")), QStringList{"联系人|單立人|北京科技发展有限公司|139-5678 1234|张三"});
    EXPECT_EQ(Rows(Search("slr")), QStringList{"联系人|單立人|北京科技发展有限公司|139-5678 1234|张三"});
    EXPECT_EQ(Rows(Search("上海 貿易")), QStringList{"客户|上海贸易有限公司||021-6666 0000|张三"});
    // Another department's customer is outside a salesperson's scope.
    EXPECT_TRUE(Rows(Search("北京别人")).isEmpty());
    // Three phones end in 1234, but the other user's customer is outside the scope, so only my
    // customer and my contact are counted.
    EXPECT_EQ(Rows(Search("1234")).size(), 2);

    grid = Search("bjkj");
    // A picture of the window is saved only when CRM_SCREENSHOTS names a folder.
    const QString shots = qEnvironmentVariable("CRM_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath("GlobalSearchForm.png"));
}

TEST_F(GlobalSearchTest, ADoubleClickOpensTheCustomerOrTheContact)
{
    QTableView* grid = Search("bjkj");
    ASSERT_TRUE(grid);
    QStringList opened;
    // Each handler is registered just before the double-click whose dialog it records, row 0 being
    // the customer and row 1 the contact.
    OnModal([&](QDialog* dialog) { opened << dialog->objectName(); });
    DoubleClickRow(grid, 0, 3);
    OnModal([&](QDialog* dialog) { opened << dialog->objectName(); });
    DoubleClickRow(grid, 1, 3);
    EXPECT_EQ(opened, (QStringList{"SeeCustomerForm", "CusPersonForm"}));
}
