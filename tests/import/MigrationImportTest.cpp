// Importing a team's data from spreadsheets and other programs' exports: the import keeps to the
// user's data scope, makes codes for rows without one, leaves out total rows, takes owner and
// record date from the file for users who see everything, knows other programs' titles and
// remembers a chosen mapping, shows what 更新 would change, and can be taken back.
#include "data/Schema.h"
#include "data/dmUnit.h"

#include <QDir>
#include <QFileInfo>
#include "ImportFixture.h"

#include "customers/CusPersonListUnit.h"
#include "customers/CustomerListUnit.h"
#include "files/Texts.h"

namespace {
// Adds two users to the base fixture's me and other: colleague in department 1 and manager, who
// holds role 7.
class MigrationImportTest : public ImportTest {
protected:
    void SetUp() override
    {
        // Runs first so the fixed clock, the two base users and the login exist before the extra
        // users are added.
        ImportTest::SetUp();
        // me and colleague share department 1; other is in department 2.
        colleague = AddUser("wang", "王五", "1", 1, 1);
        // The scope cases below treat the holder of this role as seeing the department's
        // customers.
        Sql("insert into hb_SysRole(ID, RoleName, FindRole, Vis) values(7, '部门经理', '1', 1)");
        manager = AddUser("zhao", "赵经理", "1", 7, 1);
    }
    // A customer with its owner's department.
    int AddOwned(const QString& code, const QString& name, int userId, const QString& phone = "010-1")
    {
        // The owner's department is copied onto the row so department-wide visibility covers it;
        // the default phone lets a test tell an updated row from an untouched one.
        const int dept = Value("select DeptID from hb_SysUser where ID=?", {userId}).toInt();
        return Sql("insert into hb_CustomerInfo(CusCode,Customer,CusPhone,UserID,UserName,DeptID,Date1) values(?,?,?,?,?,?,?)",
                   {code, name, phone, userId, "u" + QString::number(userId), dept, "2026-01-01"})
            .lastInsertId()
            .toInt();
    }
    // Opens the preview of path for kind and lets handler look at it; nothing is imported unless
    // the handler presses 导入.
    void Preview(const TImportKind& kind, const QString& path, std::function<void(QDialog*)> handler)
    {
        // The chosen file and the modal handler must be queued before ImportFromFile, which blocks
        // on the file dialog and then on the preview.
        ChooseFile(path);
        OnModal(std::move(handler));
        // Clearing the messages makes LastMessage report this import only.
        messages.clear();
        ImportFromFile(nullptr, kind);
    }
    static void Choose(QDialog* dialog, int column, const QString& target)
    {
        auto* box = Child<QComboBox>(dialog, QStringLiteral("ColumnTarget%1").arg(column));
        // findText gives -1 for a missing target, which clears the box and fails the assertion
        // below with the target's name.
        box->setCurrentIndex(box->findText(target));
        ASSERT_GE(box->currentIndex(), 0) << target.toStdString();
        // setCurrentIndex does not emit activated, which Qt emits only on user interaction, so it
        // is emitted here to run the form's handling of a user's choice.
        emit box->activated(box->currentIndex());
    }
    static void Tick(QDialog* dialog, int row, bool on)
    {
        QAbstractItemModel* model = Child<QTableView>(dialog, "ImportGrid")->model();
        // The tick lives in column 0 under the check-state role; setting it through the model is
        // what a click on the check box does.
        model->setData(model->index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
    static bool Ticked(QDialog* dialog, int row)
    {
        QAbstractItemModel* model = Child<QTableView>(dialog, "ImportGrid")->model();
        return model->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    void UndoFrom(QWidget* list, bool yes = true)
    {
        // The answer is queued before the click because the confirmation question is modal.
        Answer({yes});
        Click(Child<QToolButton>(list, "UndoImportButton"));
    }
    // 撤销导入 where there is nothing to take back: said at once, nothing asked.
    void UndoNothingFrom(QWidget* list)
    {
        // No answer is queued: with nothing to take back, the expected result is an immediate
        // message.
        Click(Child<QToolButton>(list, "UndoImportButton"));
        EXPECT_EQ(LastMessage(), "没有可以撤销的导入。");
    }
    QString Phone(int id) { return Value("select CusPhone from hb_CustomerInfo where ID=?", {id}).toString(); }

    int colleague = 0;
    int manager = 0;
};

// --- rights ------------------------------------------------------------------------------------------

TEST_F(MigrationImportTest, CustomerImportKeepsToTheDataScopeAndShowsNothingOfOthersCustomers)
{
    // One pass per data scope; each pass empties both tables and adds one customer for me,
    // colleague and other, so each pass starts from the same rows.
    const struct {
        const char* scope;
        int user;           // 0: the administrator
        bool colleagues;    // sees the department's customers
        bool others;        // sees every customer
    } cases[] = {{"own rows", -1, false, false}, {"department", -2, true, false}, {"everyone", 0, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scope);
        Sql("delete from hb_CustomerPerson");
        Sql("delete from hb_CustomerInfo");
        const int mine = AddOwned("C1", "我的公司", me);
        const int hers = AddOwned("C2", "同事的公司", colleague);
        const int theirs = AddOwned("C3", "别人的公司", other);
        // -1 logs in as me, -2 as manager, anything else as user 1, the administrator.
        LoginAs(c.user == -1 ? me : c.user == -2 ? manager : 1);
        const QString path = WriteCsv("scope.csv", {"客户编号,客户名称,电话",
                                                    "C1,我的公司,020-1",
                                                    "C2,改名,020-2",           // by code
                                                    ",别人的公司,020-3"});     // by name only
        // A row matching a customer outside the user's scope gets this state, which names neither
        // the customer nor its code.
        const QString othersState = "重复（其他人的客户）";
        Preview(CustomerImport(), path, [&](QDialog* dialog) {
            SetMode(dialog, "更新");
            const QStringList states = States(dialog);
            ASSERT_EQ(states.size(), 3);
            EXPECT_TRUE(states[0].startsWith("重复：客户编号与已有客户“我的公司”"));
            // A colleague's customer is reported by name and code only when the department is in
            // scope.
            if (c.colleagues)
                EXPECT_TRUE(states[1].startsWith("重复：客户编号与已有客户“同事的公司”（C2）")) << states[1].toStdString();
            else
                EXPECT_EQ(states[1], othersState);
            if (c.others)
                EXPECT_TRUE(states[2].startsWith("重复：客户名称与已有客户“别人的公司”（C3）")) << states[2].toStdString();
            else
                EXPECT_EQ(states[2], othersState);
            ClickImport(dialog);
        });
        // Each visible match is updated and the rest skipped: the department case updates 2 and
        // skips 1, the everyone case updates all 3.
        const int updated = 1 + c.colleagues + c.others;
        EXPECT_EQ(LastMessage(), QStringLiteral("导入0条，更新%1条，跳过%2条，错误0条").arg(updated).arg(3 - updated));
        EXPECT_EQ(Phone(mine), "020-1");
        EXPECT_EQ(Phone(hers), c.colleagues ? "020-2" : "010-1");
        EXPECT_EQ(Phone(theirs), c.others ? "020-3" : "010-1");
        // Rows matching customers outside the scope are not added as new customers either, so the
        // count stays at 3.
        EXPECT_EQ(Customers(), 3);
    }
}

TEST_F(MigrationImportTest, OthersCustomersAreSkippedEvenWhenDuplicatesAreImportedAnyway)
{
    AddOwned("C3", "别人的公司", other);
    const QString path = WriteCsv("anyway.csv", {"客户编号,客户名称", "C3,新名字", ",别人的公司", "C9,新公司"});
    // Even under 仍然导入 the rows matching another user's customer, by code or by name alone, are
    // skipped; only C9 is added.
    EXPECT_EQ(ImportFile(CustomerImport(), path, "仍然导入"), "导入1条，更新0条，跳过2条，错误0条");
    EXPECT_EQ(Customers(), 2);
    // No copy of the other user's customer is made under the importing user.
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where Customer='别人的公司' and UserID=?", {me}), 0);
}

TEST_F(MigrationImportTest, ContactImportAttachesContactsOnlyToCustomersInTheScope)
{
    const struct {
        const char* scope;
        int user;
        QStringList states;
        int added;
    } cases[] = {
        {"own rows", -1, {"新增", "重复（其他人的客户）", "重复（其他人的客户）"}, 1},
        {"department", -2, {"新增", "新增", "重复（其他人的客户）"}, 2},
        {"everyone", 0, {"新增", "新增", "新增"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scope);
        Sql("delete from hb_CustomerPerson");
        Sql("delete from hb_CustomerInfo");
        AddOwned("C1", "我的公司", me);
        AddOwned("C2", "同事的公司", colleague);
        const int theirs = AddOwned("C3", "别人的公司", other);
        LoginAs(c.user == -1 ? me : c.user == -2 ? manager : 1);
        // The third contact names its customer by name only, so scope applies to name matches as
        // well as code matches.
        const QString path = WriteCsv("contacts.csv", {"联系人,客户编号,客户名称", "甲,C1,", "乙,C2,", "丙,,别人的公司"});
        Preview(ContactImport(), path, [&](QDialog* dialog) {
            EXPECT_EQ(States(dialog), c.states);
            SetMode(dialog, "仍然导入");
            ClickImport(dialog);
        });
        EXPECT_EQ(Contacts(), c.added);
        // Only the administrator's pass attaches a contact to the other user's customer.
        EXPECT_EQ(Count("select count(*) from hb_CustomerPerson where CusID=?", {theirs}), c.added == 3 ? 1 : 0);
    }
}

// --- what a migration needs --------------------------------------------------------------------------

TEST_F(MigrationImportTest, RowsWithoutACodeGetCodesUniqueAgainstTheDatabaseAndTheFile)
{
    // Generated codes are the fixed clock's date plus a four-digit number, skipping numbers taken
    // in the database (0001 here) and in the file (0002): 甲 gets 0003, 丙 gets 0004.
    AddOwned("20260315-0001", "旧公司", other);   // codes are unique across every owner
    const QString path = WriteCsv("codes.csv", {"客户编号,客户名称", ",甲", "20260315-0002,乙", ",丙", "X1,丁"});
    EXPECT_EQ(ImportFile(CustomerImport(), path), "导入4条，更新0条，跳过0条，错误0条");
    EXPECT_EQ(Values("select CusCode from hb_CustomerInfo where UserID=? order by ID", {me}),
              (QStringList{"20260315-0003", "20260315-0002", "20260315-0004", "X1"}));

    // A file with no code column at all: every row gets one, and the preview shows it.
    Sql("delete from hb_CustomerInfo");
    // 公司名称 and 联系电话 are recognised titles, so the file maps without a code column; the states show
    // the code each row will get.
    Preview(CustomerImport(), WriteCsv("nocode.csv", {"公司名称,联系电话", "甲,1", "乙,2"}), [&](QDialog* dialog) {
        EXPECT_EQ(States(dialog),
                  (QStringList{"新增：客户编号自动生成为20260315-0001", "新增：客户编号自动生成为20260315-0002"}));
        ClickImport(dialog);
    });
    // With the table emptied, numbering starts again at 0001.
    EXPECT_EQ(Values("select CusCode from hb_CustomerInfo order by ID"), (QStringList{"20260315-0001", "20260315-0002"}));
}

TEST_F(MigrationImportTest, TotalRowsStartLeftOutAndAnyRowCanBeLeftOut)
{
    // Rows 3 to 5 have no name or a total-like name in the code column; 小计科技 begins with a total
    // word but is a real customer.
    const QString path = WriteCsv("totals.csv", {"客户编号,客户名称,年营业额",
                                                 "C1,华信,100",
                                                 "C2,Acme,200",
                                                 "C3,小计科技,50",     // a name that starts like a total
                                                 "合计,,350",
                                                 "共3家,,",
                                                 ",总计：350,"});
    Preview(CustomerImport(), path, [&](QDialog* dialog) {
        const QStringList states = States(dialog);
        ASSERT_EQ(states.size(), 6);
        for (int r : {3, 4, 5}) {
            EXPECT_FALSE(Ticked(dialog, r)) << r;
            EXPECT_TRUE(states[r].contains("像是合计行")) << states[r].toStdString();
        }
        for (int r : {0, 1, 2}) {
            EXPECT_TRUE(Ticked(dialog, r)) << r;
            EXPECT_FALSE(states[r].contains("合计行")) << states[r].toStdString();
        }
        // The three total-like rows start unticked and are counted as 不导入.
        EXPECT_TRUE(Child<QLabel>(dialog, "SummaryLabel")->text().endsWith("，不导入3行"));
        Tick(dialog, 1, false);   // Acme left out by hand
        // Unticking Acme by hand moves it from 新增 to 不导入: 2 new, 4 left out of 6.
        EXPECT_EQ(Child<QLabel>(dialog, "SummaryLabel")->text(), "共6行：新增2行，重复0行，错误0行，不导入4行");
        ClickImport(dialog);
    });
    // Every unticked row is reported as skipped.
    EXPECT_EQ(LastMessage(), "导入2条，更新0条，跳过4条，错误0条");
    EXPECT_EQ(Values("select Customer from hb_CustomerInfo order by ID"), (QStringList{"华信", "小计科技"}));
}

TEST_F(MigrationImportTest, OwnerAndDateComeFromTheFileOnlyForUsersWhoSeeEverything)
{
    // The extra argument marks this user as having left, so an owner naming them is an error.
    AddUser("wu", "吴离职", "1", 1, 1, "离职");
    const QString path = WriteCsv("owners.csv", {"客户编号,客户名称,拥有人,添加日期",
                                                 "C1,甲,李四,2020-05-06",     // display name
                                                 "C2,乙,ZHANG,2021/1/2",      // login name, any case
                                                 "C3,丙,吴离职,",             // left: not a serving user
                                                 "C4,丁,,不是日期",
                                                 "C5,戊,,"});
    // A salesperson imports as now: the columns are not offered.
    Preview(CustomerImport(), path, [&](QDialog* dialog) {
        // For a salesperson the owner and date columns stay 不导入 and their boxes do not offer those
        // targets.
        EXPECT_EQ(Targets(dialog), (QStringList{"客户编号", "客户名称", "不导入", "不导入"}));
        EXPECT_FALSE(Items(dialog, "ColumnTarget3").contains("拥有人"));
        EXPECT_FALSE(Items(dialog, "ColumnTarget4").contains("添加日期"));
    });
    // The administrator sees every customer, so the same file now maps all four columns.
    LoginAsAdmin();
    Preview(CustomerImport(), path, [&](QDialog* dialog) {
        EXPECT_EQ(Targets(dialog), (QStringList{"客户编号", "客户名称", "拥有人", "添加日期"}));
        // Empty owner and date cells are not errors; an unknown owner or an unreadable date makes
        // the row an error.
        EXPECT_EQ(States(dialog), (QStringList{"新增", "新增", "错误：拥有人“吴离职”不是在职的用户",
                                               "错误：添加日期“不是日期”不是日期", "新增"}));
        ClickImport(dialog);
    });
    EXPECT_EQ(LastMessage(), "导入3条，更新0条，跳过0条，错误2条");
    QSqlQuery q = Sql("select CusCode, UserID, UserName, DeptID, Date1 from hb_CustomerInfo order by ID");
    // C1 takes other's ID and department 2; C2 matches the login name ZHANG regardless of case and
    // its 2021/1/2 is stored as 2021-01-02; C5 falls back to the importing user and the fixed
    // clock's date.
    const QList<QStringList> expected{
        {"C1", QString::number(other), "李四", "2", "2020-05-06"},
        {"C2", QString::number(me), "张三", "1", "2021-01-02"},
        {"C5", "1", CurrentUser.UserName, CurrentUser.DeptID, "2026-03-15"},
    };
    for (const QStringList& row : expected) {
        ASSERT_TRUE(q.next());
        for (int i = 0; i < row.size(); ++i)
            EXPECT_EQ(ui::StoredText(q.value(i)), row[i]) << row[0].toStdString() << " column " << i;
    }
    EXPECT_FALSE(q.next());
}

TEST_F(MigrationImportTest, OtherProgramsTitlesAreMatched)
{
    const struct {
        const TImportKind& kind;
        QStringList titles;
        QStringList targets;
    } cases[] = {
        {CustomerImport(),
         {"公司名称", "联系电话", "手机号", "所在城市", "省", "E-mail", "详细地址", "说明"},
         {"客户名称", "电话", "手机", "地市", "省份", "邮箱", "地址", "客户描述"}},
        {CustomerImport(),
         {"单位名称", "座机", "城市", "省份", "邮箱", "备注"},
         {"客户名称", "电话", "地市", "省份", "邮箱", "客户描述"}},
        {CustomerImport(),
         {"Account Name", "Phone", "Mobile", "Email", "Website", "Industry", "Billing Street", "Billing City",
          "Billing State", "Billing Postal Code", "Description"},
         {"客户名称", "电话", "手机", "邮箱", "网站", "所属行业", "地址", "地市", "省份", "邮政编码", "客户描述"}},
        {CustomerImport(), {"企业名称", "Phone Office"}, {"客户名称", "电话"}},
        {CustomerImport(), {"Name"}, {"客户名称"}},
        {ContactImport(), {"Name", "Account Name", "Mobile", "Phone Office", "Email", "Description"},
         {"联系人", "客户名称", "手机", "电话", "邮箱", "详细介绍"}},
    };
    // The same title maps by import kind: Name becomes 客户名称 for customers and 联系人 for contacts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.titles.join(',').toStdString());
        // Each file is one title row and one row of x, so only the title matching decides the
        // targets.
        Preview(c.kind, WriteCsv("titles.csv", {c.titles.join(','), QStringList(c.titles.size(), "x").join(',')}),
                [&](QDialog* dialog) { EXPECT_EQ(Targets(dialog), c.targets); });
    }
}

TEST_F(MigrationImportTest, TheMappingChosenForASetOfTitlesIsRememberedForTheNextFile)
{
    // None of these titles is known, so all start as 不导入 until chosen by hand.
    Preview(CustomerImport(), WriteCsv("a.csv", {"代码,公司,状态", "K1,甲,x"}), [&](QDialog* dialog) {
        EXPECT_EQ(Targets(dialog), (QStringList{"不导入", "不导入", "不导入"}));
        Choose(dialog, 1, "客户编号");
        Choose(dialog, 2, "客户名称");
        ClickImport(dialog);
    });
    EXPECT_EQ(LastMessage(), "导入1条，更新0条，跳过0条，错误0条");
    // The same titles in another order: the same targets.
    Preview(CustomerImport(), WriteCsv("b.csv", {"状态,公司,代码", "x,乙,K2"}),
            [&](QDialog* dialog) { EXPECT_EQ(Targets(dialog), (QStringList{"不导入", "客户名称", "客户编号"})); });
    // Other titles, or the other import: nothing remembered.
    Preview(CustomerImport(), WriteCsv("c.csv", {"代码,公司", "K3,丙"}),
            [&](QDialog* dialog) { EXPECT_EQ(Targets(dialog), (QStringList{"不导入", "不导入"})); });
    // The same titles under the contact import reuse nothing: the mapping was kept for the
    // customer import.
    Preview(ContactImport(), WriteCsv("d.csv", {"代码,公司,状态", "K1,甲,x"}),
            [&](QDialog* dialog) { EXPECT_EQ(Targets(dialog), (QStringList{"不导入", "不导入", "不导入"})); });
}

TEST_F(MigrationImportTest, UpdateShowsWhatEachDuplicateWouldChangeAndFlagsLostLeadingZeros)
{
    // The phone begins with 0 and the zip 001234 matches the file, so only phone and address
    // differ for C1.
    const int huaxin = AddOwned("C1", "华信", me, "010020");
    Sql("update hb_CustomerInfo set CusAddress='旧地址', CusZip='001234' where ID=?", {huaxin});
    AddOwned("C2", "Acme", me, "020-1");
    const QString path = WriteCsv("update.csv", {"客户编号,客户名称,电话,地址,邮编", "C1,华信,10020,新地址,001234", "C2,Acme,020-1,,"});
    Preview(CustomerImport(), path, [&](QDialog* dialog) {
        const QStringList skipping = States(dialog);
        EXPECT_EQ(skipping[0], "重复：客户编号与已有客户“华信”（C1）相同");
        SetMode(dialog, "更新");
        // Under 更新 each duplicate lists its changes: 010020 to 10020 is flagged for losing its
        // leading zero, the equal zip is not listed, and C2's row changes nothing.
        EXPECT_EQ(States(dialog), (QStringList{"重复：客户编号与已有客户“华信”（C1）相同；将更新电话“010020”→“10020”（会丢失开头的0），"
                                               "地址“旧地址”→“新地址”",
                                               "重复：客户编号与已有客户“Acme”（C2）相同；更新后没有变化"}));
        SetMode(dialog, "跳过");
        // Switching back to 跳过 restores the plain duplicate states.
        EXPECT_EQ(States(dialog), skipping);
    });
    EXPECT_EQ(Phone(huaxin), "010020") << "the preview writes nothing";
}

// --- taking it back ----------------------------------------------------------------------------------

TEST_F(MigrationImportTest, UndoDeletesTheAddedRowsWithTheirFirstContactsAndRestoresTheUpdatedOnes)
{
    const int old = AddOwned("C0", "原有", me, "010-1");
    // A NULL address lets the undo be checked for restoring NULL rather than empty text.
    Sql("update hb_CustomerInfo set CusAddress=NULL where ID=?", {old});
    auto list = std::make_unique<TCustomerListForm>();
    // The list is shown so RowCount below reflects the refresh after the undo.
    list->show();
    const QString path = WriteCsv("c.csv", {"客户编号,客户名称,电话,地址,主联系人", "C0,原有,020-2,新地址,", "C1,新甲,,,王五", "C2,新乙,,,"});
    // C0 is updated, C1 and C2 are added, and only C1 names a main contact.
    EXPECT_EQ(ImportFile(CustomerImport(), path, "更新"), "导入2条，更新1条，跳过0条，错误0条");
    EXPECT_EQ(Contacts(), 1);
    // Another user's import is not this user's to take back.
    LoginAs(other);
    UndoNothingFrom(list.get());
    LoginAs(me);
    // Answering No leaves all three customers in place.
    UndoFrom(list.get(), false);
    EXPECT_EQ(Customers(), 3) << "answered No";
    UndoFrom(list.get());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // Question and result name the import.
    EXPECT_EQ(questions.last(), "提示|是否撤销最近一次导入“c.csv”（2026-03-15 10:20:30导入，新增2条，更新1条）？\n"
                                "导入后被修改或使用过的记录将予以保留。");
    EXPECT_EQ(LastMessage(), "已撤销导入“c.csv”（2026-03-15 10:20:30导入，新增2条，更新1条）：删除2条，恢复1条。");
    // The undone import keeps its log entry, marked with an undo time, but its row records are
    // deleted.
    EXPECT_EQ(Count("select count(*) from hb_ImportRow"), 0) << "the record of an undone import's rows goes with it";
    EXPECT_EQ(Count("select count(*) from hb_ImportLog where UndoneTime is not null"), 1);
    EXPECT_EQ(Values("select CusCode from hb_CustomerInfo"), QStringList{"C0"});
    EXPECT_EQ(Phone(old), "010-1");
    EXPECT_TRUE(Value("select CusAddress from hb_CustomerInfo where ID=?", {old}).isNull()) << "no value is no value again";
    EXPECT_EQ(Contacts(), 0);
    EXPECT_EQ(list->RowCount(), 1);
    // A second undo finds nothing, since the import is already marked undone.
    UndoNothingFrom(list.get());   // an import is taken back once
}

TEST_F(MigrationImportTest, UndoKeepsRowsChangedOrUsedSinceAndCountsThem)
{
    const int old = AddOwned("C0", "原有", me, "010-1");
    const QString path = WriteCsv("c.csv", {"客户编号,客户名称,电话,主联系人", "C0,原有,020-2,", "C1,有拜访,,甲", "C2,有订单,,",
                                            "C3,多了联系人,,乙", "C4,改过,,", "C5,没动过,,丙"});
    // C0 is updated and C1 to C5 are added; 甲, 乙 and 丙 become the first contacts of C1, C3 and C5.
    EXPECT_EQ(ImportFile(CustomerImport(), path, "更新"), "导入5条，更新1条，跳过0条，错误0条");
    auto id = [&](const QString& code) { return Value("select ID from hb_CustomerInfo where CusCode=?", {code}).toInt(); };
    // Each step below touches one imported row after the import: C0's phone, a visit for C1, an
    // order for C2, a second contact for C3, C4's memo; C5 stays untouched.
    Sql("update hb_CustomerInfo set CusPhone='030-3' where ID=?", {old});
    Sql("insert into hb_VisitInfo(CusID, CusName, UserID, Date1) values(?, '有拜访', ?, '2026-03-16')", {id("C1"), me});
    Sql("insert into hb_OrderInfo(OrderID, CusId, CusName, UserID) values('D1', ?, '有订单', ?)", {id("C2"), me});
    AddContact(id("C3"), "多了联系人", "丁", me);
    Sql("update hb_CustomerInfo set CusMemo='改了' where ID=?", {id("C4")});
    auto list = std::make_unique<TCustomerListForm>();
    UndoFrom(list.get());
    // Only C5 is deleted; the updated C0 was changed since, so it is not restored; the kept rows
    // are listed from C4 back to C0.
    EXPECT_EQ(LastMessage(), "已撤销导入“c.csv”（2026-03-15 10:20:30导入，新增5条，更新1条）：删除1条，恢复0条；"
                             "5条在导入后已被修改或使用，予以保留：改过、多了联系人、有订单、有拜访、原有。");
    EXPECT_EQ(Values("select CusCode from hb_CustomerInfo order by ID"), (QStringList{"C0", "C1", "C2", "C3", "C4"}));
    EXPECT_EQ(Phone(old), "030-3");
    // Kept customers keep their first contacts; 丙 goes with the deleted C5.
    EXPECT_EQ(Values("select PersonName from hb_CustomerPerson order by ID"), (QStringList{"甲", "乙", "丁"}));
}

TEST_F(MigrationImportTest, UndoOfARowTheFileUpdatedTwiceRestoresItsValueFromBeforeTheImport)
{
    const int old = AddOwned("C0", "原有", me, "010-1");
    const QString path = WriteCsv("twice.csv", {"客户编号,客户名称,电话", "C0,原有,020-2", "C0,原有,030-3", "C1,新的,040-4", "C1,新的,050-5"});
    // C0 is updated twice and C1 is added then updated by its second row: 1 added, 3 updated.
    EXPECT_EQ(ImportFile(CustomerImport(), path, "更新"), "导入1条，更新3条，跳过0条，错误0条");
    EXPECT_EQ(Phone(old), "030-3");
    auto list = std::make_unique<TCustomerListForm>();
    UndoFrom(list.get());
    // The undo restores 010-1, the value before the first of C0's two updates, not 020-2.
    EXPECT_EQ(Phone(old), "010-1");
    // C1 was added by this import, so it is deleted even though the file also updated it.
    EXPECT_EQ(Values("select CusCode from hb_CustomerInfo"), QStringList{"C0"});
}

TEST_F(MigrationImportTest, UndoOfAContactImport)
{
    const int acme = AddOwned("C2", "Acme", me);
    const int wang = AddContact(acme, "Acme", "王五", me);
    // The phone is set so the undo of the update to 020-2 can be checked.
    Sql("update hb_CustomerPerson set Phone='010-1' where ID=?", {wang});
    auto list = std::make_unique<TCusPersonListForm>();
    list->show();
    EXPECT_EQ(ImportFile(ContactImport(), WriteCsv("p.csv", {"联系人,客户编号,电话", "王五,C2,020-2", "李四,C2,"}), "更新"),
              "导入1条，更新1条，跳过0条，错误0条");
    // The customer list has no customer import to take back.
    auto customers = std::make_unique<TCustomerListForm>();
    // Undo is per import kind: the customer list finds no customer import, though a contact import
    // exists.
    UndoNothingFrom(customers.get());
    UndoFrom(list.get());
    EXPECT_EQ(LastMessage(), "已撤销导入“p.csv”（2026-03-15 10:20:30导入，新增1条，更新1条）：删除1条，恢复1条。");
    EXPECT_EQ(Values("select PersonName from hb_CustomerPerson"), QStringList{"王五"});
    // 王五 was updated and gets its old phone back; 李四, added by the import, is deleted.
    EXPECT_EQ(Value("select Phone from hb_CustomerPerson where ID=?", {wang}).toString(), "010-1");
}

TEST_F(MigrationImportTest, UndoKeepsCustomersOthersVisitedOrWerePaidFor)
{
    const QString path = WriteCsv("c.csv", {"客户编号,客户名称", "C1,别人拜访过", "C2,有回款", "C3,没动过"});
    EXPECT_EQ(ImportFile(CustomerImport(), path), "导入3条，更新0条，跳过0条，错误0条");
    auto id = [&](const QString& code) { return Value("select ID from hb_CustomerInfo where CusCode=?", {code}).toInt(); };
    // Rows of another user's: the undo counts them whoever recorded them.
    Sql("insert into hb_VisitInfo(CusID, CusName, UserID, Date1) values(?, '别人拜访过', ?, '2026-03-16')", {id("C1"), other});
    // A payment row with IsDel 0 counts as use, like the other user's visit above.
    Sql("insert into hb_Due(DueNum, OrderID, CusID, CusName, Amount, UserID, IsDel) values('H1', '', ?, '有回款', 10, ?, 0)",
        {id("C2"), other});
    auto list = std::make_unique<TCustomerListForm>();
    UndoFrom(list.get());
    EXPECT_TRUE(LastMessage().endsWith("：删除1条，恢复0条；2条在导入后已被修改或使用，予以保留：有回款、别人拜访过。"))
        << LastMessage().toStdString();
    // Only C3, untouched since the import, is deleted.
    EXPECT_EQ(Values("select CusCode from hb_CustomerInfo order by ID"), (QStringList{"C1", "C2"}));
}

// A large import is taken back in batches behind a progress bar that can cancel (nothing changed
// then); a customer's first contact goes with it wherever a batch ends.
TEST_F(MigrationImportTest, ALargeUndoRunsInBatchesBehindItsProgressBarAndCanBeCancelled)
{
    // Each row records both a customer and its first contact, so the undo has 2 × rows recorded
    // rows to work through.
    const int rows = 2 * UndoBatch + 300;   // a customer and its first contact each: five batches and more
    QStringList lines{"客户编号,客户名称,主联系人"};
    for (int i = 0; i < rows; ++i)
        lines << QStringLiteral("K%1,公司%1,联系人%1").arg(i);
    EXPECT_EQ(ImportFile(CustomerImport(), WriteCsv("large.csv", lines)),
              QStringLiteral("导入%1条，更新0条，跳过0条，错误0条").arg(rows));
    ASSERT_EQ(Contacts(), rows);
    // One customer in the middle is in use: kept with its first contact.
    Sql("insert into hb_OrderInfo(OrderID, CusId, CusName, UserID) values('D1', ?, '公司2500', ?)",
        {Value("select ID from hb_CustomerInfo where CusCode='K2500'"), me});
    auto list = std::make_unique<TCustomerListForm>();

    int maximum = -1;
    // The progress bar is cancelled as soon as it shows; maximum then holds its range for the
    // check below.
    CancelProgressWhenShown("UndoProgress", &maximum);
    UndoFrom(list.get());
    EXPECT_EQ(maximum, 2 * rows) << "the bar counts the recorded rows";
    // Cancelling leaves every customer and contact in place, even though the work runs in batches.
    EXPECT_EQ(LastMessage(), "撤销导入已取消，没有改动任何数据。");
    EXPECT_EQ(Customers(), rows);
    EXPECT_EQ(Contacts(), rows);

    // Run again without cancelling: the deleted count is customers only, rows − 1, with K2500
    // kept.
    UndoFrom(list.get());
    EXPECT_TRUE(LastMessage().endsWith("：删除4299条，恢复0条；1条在导入后已被修改或使用，予以保留：公司2500。"))
        << LastMessage().toStdString();
    EXPECT_EQ(Values("select CusCode from hb_CustomerInfo"), QStringList{"K2500"});
    // K2500's first contact is kept with it whichever batch it fell in.
    EXPECT_EQ(Values("select PersonName from hb_CustomerPerson"), QStringList{"联系人2500"});
    EXPECT_EQ(Count("select count(*) from hb_ImportRow"), 0);
}

TEST_F(MigrationImportTest, ADatabaseWithoutTheImportTablesGetsThemFromItsUpgrade)
{
    // The upgrade works on a database file, so it is skipped on a server.
    if (testdb::OnServer())
        GTEST_SKIP() << "a file of an earlier version, upgraded at start";
    // A file of version 0 made before imports were recorded.
    for (const char* table : {"hb_ImportRow", "hb_ImportLog", "hb_ImportMapping"})
        Sql(QStringLiteral("drop table %1").arg(table));
    // Dropping the three tables and setting user_version to 0 makes the file look like version 0.
    Sql("PRAGMA user_version=0");
    // The connection is closed before UpgradeFile rewrites the file; the backup folder is created
    // next to the database.
    dm().Close();
    ASSERT_EQ(Schema::UpgradeFile(DatabasePath(), QFileInfo(DatabasePath()).dir().filePath("backup")).problem, QString());
    // Both the import and its undo succeeding shows the upgrade recreated the import tables.
    EXPECT_EQ(ImportFile(CustomerImport(), WriteCsv("c.csv", {"客户编号,客户名称", "C1,甲"})), "导入1条，更新0条，跳过0条，错误0条");
    auto list = std::make_unique<TCustomerListForm>();
    UndoFrom(list.get());
    EXPECT_EQ(LastMessage(), "已撤销导入“c.csv”（2026-03-15 10:20:30导入，新增1条）：删除1条，恢复0条。");
    EXPECT_EQ(Customers(), 0);
}
}
