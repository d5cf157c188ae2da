// Importing customers from the customer list: the preview with every row's state before anything
// is written, the duplicate check against the database and within the file under each mode, the
// mandatory fields, dictionary values, column targets, the first contact, a cancel and a failure
// that leave the database as it was, the round trip through an exported .xlsx, and importing the
// same file twice.
#include "ImportFixture.h"

#include "customers/CustomerListUnit.h"
#include "ui/XlsExport.h"
#include "ui/XlsxExport.h"

#include <QApplication>
#include <QProgressDialog>
#include <QSqlRecord>
#include <QTimer>

namespace {
// Like the visit list, the customer list is kept in a member and destroyed before the base
// teardown.
class CustomerImportTest : public ImportTest {
protected:
    void ShowList()
    {
        list = std::make_unique<TCustomerListForm>();
        list->resize(1000, 600);
        list->show();
    }
    void TearDown() override
    {
        list.reset();
        ImportTest::TearDown();
    }
    QStringList StoredNames()
    {
        // Names in ID order, i.e. the order in which the rows were inserted.
        QStringList names;
        QSqlQuery q = Sql("select Customer from hb_CustomerInfo order by ID");
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
    std::unique_ptr<TCustomerListForm> list;
};

TEST_F(CustomerImportTest, ThePreviewShowsEveryRowsStateAndNothingIsWrittenBeforeImport)
{
    AddCustomer("C001", "华信科技", me);
    AddCustomer("C002", "Acme Ltd", me);
    ShowList();
    // The count taken before the preview proves the preview writes nothing.
    const int before = Customers();
    const QString path = WriteCsv("customers.csv", {
        "客户编号,客户名称,主联系人,客户类型,电话,无关的列",
        "C001,另一个名字,,,,x",              // the code is taken
        "C010,ＡＣＭＥ　ltd ,,,,",            // full-width and case: the name is taken
        "C011,新公司,王五,企业客户,010-2,",
        "C012, 新公司 ,,,,",                  // the same name as the row above
        "C011,又一个,,,,",                    // the same code as a row above
        ",没有编号,,,,",                      // gets a code made from the date
        "C013,,,,,",
        "C014,类型不明,,外星客户,,",         // not an entry of 客户类型: imported as typed
        "C015,少一列,,,",
    });
    ImportThrough(list.get(), path, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "导入客户");
        // A header matching no field, such as 无关的列, is set to 不导入.
        EXPECT_EQ(Targets(dialog), (QStringList{"客户编号", "客户名称", "主联系人", "客户类型", "电话", "不导入"}));
        EXPECT_EQ(Child<QTableView>(dialog, "ImportGrid")->model()->headerData(0, Qt::Horizontal).toString(), "状态");
        EXPECT_EQ(States(dialog), (QStringList{
                                      "重复：客户编号与已有客户“华信科技”（C001）相同",
                                      "重复：客户名称与已有客户“Acme Ltd”（C002）相同",
                                      "新增",
                                      "重复：客户名称与第4行相同",
                                      "重复：客户编号与第4行相同",
                                      "新增：客户编号自动生成为20260315-0001",
                                      "错误：客户名称不能为空",
                                      "新增：客户类型“外星客户”不在字典中",
                                      "错误：只有5列，标题有6列",
                                  }));
        // The three new rows are C011, 没有编号 and 类型不明, including the two new rows that carry a
        // note.
        EXPECT_EQ(Child<QLabel>(dialog, "SummaryLabel")->text(), "共9行：新增3行，重复4行，错误2行");
        EXPECT_EQ(Items(dialog, "DuplicateMode"), (QStringList{"跳过", "更新", "仍然导入"}));
        // 跳过 is the default mode.
        EXPECT_EQ(Child<QComboBox>(dialog, "DuplicateMode")->currentText(), "跳过");
        EXPECT_EQ(Customers(), before) << "the preview writes nothing";
        ClickImport(dialog);
    });
    EXPECT_EQ(LastMessage(), "导入3条，更新0条，跳过4条，错误2条");
    EXPECT_EQ(StoredNames(), (QStringList{"华信科技", "Acme Ltd", "新公司", "没有编号", "类型不明"}));
    // A generated code is the import day followed by a four-digit sequence starting at 0001.
    EXPECT_EQ(Value("select CusCode from hb_CustomerInfo where Customer='没有编号'").toString(), "20260315-0001");
    // The list reloaded: it shows the user's own, with the three new ones.
    EXPECT_EQ(list->RowCount(), 5);
    // A value missing from the dictionary is stored as typed, not dropped.
    EXPECT_EQ(Value("select CusType from hb_CustomerInfo where CusCode='C014'").toString(), "外星客户");
}

TEST_F(CustomerImportTest, EachDuplicateModeDoesWhatItSays)
{
    const QStringList lines{
        "客户编号,客户名称,电话,地址",
        "C001,华信科技新名,020-9,",        // the code of a stored customer
        "C020,acme ltd,,新地址",            // the name of a stored customer
        "C021,新公司,021-1,上海",
        "C022,新公司,,杭州",                // the name of the row above
    };
    // One expectation per duplicate mode, read after that mode's import.
    const struct {
        const char* mode;
        const char* summary;
        QStringList names;        // every stored customer afterwards, in key order
        const char* c001Phone;    // after the import
        const char* acmeAddress;
        const char* newAddress;   // of the first 新公司
    } cases[] = {
        {"跳过", "导入1条，更新0条，跳过3条，错误0条", {"华信科技", "Acme Ltd", "新公司"}, "010-1", "旧地址", "上海"},
        // 更新 overwrites only what the row fills: C001 keeps its address, Acme its phone; the
        // second 新公司 updates the first.
        {"更新", "导入1条，更新3条，跳过0条，错误0条", {"华信科技新名", "acme ltd", "新公司"}, "020-9", "新地址", "杭州"},
        // 仍然导入 stores the name duplicates but never a second customer with a taken code.
        {"仍然导入", "导入3条，更新0条，跳过1条，错误0条", {"华信科技", "Acme Ltd", "acme ltd", "新公司", "新公司"}, "010-1",
         "旧地址", "上海"},
    };
    // Each mode starts from the same two stored customers, and SCOPED_TRACE labels failures with
    // the mode.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Sql("delete from hb_CustomerPerson");
        Sql("delete from hb_CustomerInfo");
        AddCustomer("C001", "华信科技", me);
        const int acme = AddCustomer("C002", "Acme Ltd", me);
        Sql("update hb_CustomerInfo set CusAddress='旧地址' where ID=?", {acme});
        // Under 跳过, only C021 is imported: C001 matches by code, C020 by name, and C022 by name
        // against C021, which gives 导入1 跳过3.
        EXPECT_EQ(ImportFile(CustomerImport(), WriteCsv("dup.csv", lines), c.mode), c.summary);
        EXPECT_EQ(StoredNames(), c.names);
        EXPECT_EQ(Value("select CusPhone from hb_CustomerInfo where CusCode='C001'").toString(), c.c001Phone);
        EXPECT_EQ(Value("select CusAddress from hb_CustomerInfo where ID=?", {acme}).toString(), c.acmeAddress);
        EXPECT_EQ(Value("select CusAddress from hb_CustomerInfo where CusCode='C021'").toString(), c.newAddress);
        // An update leaves the record date alone.
        EXPECT_EQ(Value("select Date1 from hb_CustomerInfo where CusCode='C001'").toString(), "2026-01-01");
        // In every mode, a taken code still yields a single customer.
        EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where CusCode='C001'"), 1);
    }
}

TEST_F(CustomerImportTest, NewCustomersAreTheUsersWithTheirFirstContactAsTheEditorMakesIt)
{
    // The quoted last field keeps its embedded newline as one value, as ThreeYearInfo shows.
    const QString path = WriteCsv("c.csv", {"客户编号,客户名称,担任职务,主联系人,手机,电话,邮箱,省份,三年目标",
                                            "C1,华信,经理,王五,139,010-1,w@x.cn,北京,\"翻一番\nand more\"",
                                            "C2,无联系人,,,,,,,"});
    // Owner fields are taken from the current user: UserID, UserName, DeptName and today's Date1.
    EXPECT_EQ(ImportFile(CustomerImport(), path), "导入2条，更新0条，跳过0条，错误0条");
    QSqlQuery c = Sql("select * from hb_CustomerInfo where CusCode='C1'");
    ASSERT_TRUE(c.next());
    const std::pair<const char*, const char*> expected[] = {
        {"CusCode", "C1"},        {"Customer", "华信"},  {"CusDept", "经理"},       {"CusPerson", "王五"},
        {"CusMovePhone", "139"},  {"CusPhone", "010-1"}, {"CusMail", "w@x.cn"},     {"CusCountry", "北京"},
        {"ThreeYearInfo", "翻一番\nand more"},           {"UserName", "张三"},      {"Date1", "2026-03-15"}};
    for (const auto& [column, text] : expected)
        EXPECT_EQ(c.value(column).toString(), QString::fromUtf8(text)) << column;
    EXPECT_EQ(c.value("UserID").toInt(), me);
    EXPECT_EQ(c.value("DeptName").toString(), CurrentUser.DeptName);
    // A column absent from the file leaves its field empty rather than null-derived text.
    EXPECT_EQ(c.value("CusName").toString(), "") << "fields the file does not fill are empty";

    QSqlQuery p = Sql("select * from hb_CustomerPerson");
    ASSERT_TRUE(p.next());
    EXPECT_EQ(p.value("PersonName").toString(), "王五");
    EXPECT_EQ(p.value("CusDept").toString(), "经理");
    // The first contact is tied to the new customer's ID and carries the name, position, phones
    // and mail from the same row.
    EXPECT_EQ(p.value("CusID").toInt(), c.value("ID").toInt());
    EXPECT_EQ(p.value("CusName").toString(), "华信");
    EXPECT_EQ(p.value("MovePhone").toString(), "139");
    EXPECT_EQ(p.value("Phone").toString(), "010-1");
    EXPECT_EQ(p.value("eMail").toString(), "w@x.cn");
    EXPECT_EQ(p.value("UserID").toInt(), me);
    EXPECT_EQ(p.value("Date1").toString(), "2026-03-15");
    EXPECT_FALSE(p.next()) << "a customer without a main contact gets no contact";
}

TEST_F(CustomerImportTest, AColumnsTargetCanBeChangedAndEachFieldHasOneColumn)
{
    const QString path = WriteCsv("c.csv", {"编码,公司,客户名称", "C1,华信,旧名"});
    // The file is queued for the file dialog, and the preview handler is registered before
    // ImportFromFile opens it.
    ChooseFile(path);
    OnModal([&](QDialog* dialog) {
        // 编码 and 公司 match nothing; 客户名称 does.
        EXPECT_EQ(Targets(dialog), (QStringList{"不导入", "不导入", "客户名称"}));
        EXPECT_EQ(States(dialog), QStringList{"新增：客户编号自动生成为20260315-0001"});
        auto choose = [&](int column, const QString& target) {
            auto* box = Child<QComboBox>(dialog, QStringLiteral("ColumnTarget%1").arg(column));
            box->setCurrentIndex(box->findText(target));
            // setCurrentIndex alone does not emit activated, which Qt emits only on user choice,
            // so the signal is emitted to make the preview react.
            emit box->activated(box->currentIndex());
        };
        choose(1, "客户编号");
        EXPECT_EQ(States(dialog), QStringList{"新增"});
        // Giving 客户名称 to column 2 takes it from column 3, so 华信 is imported and 旧名 is not.
        choose(2, "客户名称");   // takes the field from the third column
        EXPECT_EQ(Targets(dialog), (QStringList{"客户编号", "客户名称", "不导入"}));
        ClickImport(dialog);
    });
    ImportFromFile(nullptr, CustomerImport());
    EXPECT_EQ(StoredNames(), QStringList{"华信"});
}

TEST_F(CustomerImportTest, AFileThatCannotBeReadIsToldAndNoPreviewOpens)
{
    // CSV text under an .xlsx name cannot be read. The import is refused with the reason, and no
    // preview opens.
    const QString fake = WriteFile("fake.xlsx", "客户编号,客户名称\r\nC1,华信\r\n");
    ChooseFile(fake);
    EXPECT_FALSE(ImportFromFile(nullptr, CustomerImport()));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("无法读取文件“fake.xlsx”：")) << messages[0].toStdString();
    // A file with titles but no data rows is refused with its own message.
    ChooseFile(WriteCsv("titles.csv", {"客户编号,客户名称"}));
    EXPECT_FALSE(ImportFromFile(nullptr, CustomerImport()));
    EXPECT_EQ(LastMessage(), "文件“titles.csv”中没有数据行！");
    EXPECT_EQ(Customers(), 0);
}

TEST_F(CustomerImportTest, ImportingTheSameFileTwiceAddsNothingTheSecondTime)
{
    const QString path = WriteCsv("c.csv", {"客户编号,客户名称,主联系人", "C1,华信,王五", "C2,Acme,"});
    EXPECT_EQ(ImportFile(CustomerImport(), path), "导入2条，更新0条，跳过0条，错误0条");
    // On the second import, both rows match stored codes and are skipped under the default mode.
    EXPECT_EQ(ImportFile(CustomerImport(), path), "导入0条，更新0条，跳过2条，错误0条");
    EXPECT_EQ(Customers(), 2);
    // Only C1 had a main contact, so one contact exists.
    EXPECT_EQ(Contacts(), 1);
}

TEST_F(CustomerImportTest, ACancelledImportLeavesNothing)
{
    QStringList lines{"客户编号,客户名称,主联系人"};
    // 1500 rows make the import long enough for the progress dialog to show.
    for (int i = 0; i < 1500; ++i)
        lines << QStringLiteral("K%1,公司%1,人%1").arg(i);
    bool barSeen = false;
    ChooseFile(WriteCsv("many.csv", lines));
    OnModal([&](QDialog* dialog) {
        // Cancelling is set up before the click. barSeen must end true, which proves the bar
        // appeared.
        CancelProgress("ImportProgress", barSeen);
        ClickImport(dialog);
        // After a cancel the preview stays open, so its result is still Rejected, and
        // ImportFromFile reports false.
        EXPECT_EQ(dialog->result(), QDialog::Rejected) << "the dialog stays open after a cancel";
    });
    EXPECT_FALSE(ImportFromFile(nullptr, CustomerImport()));
    EXPECT_TRUE(barSeen);
    EXPECT_EQ(LastMessage(), "导入已取消，没有写入任何数据。");
    EXPECT_EQ(Customers(), 0);
    EXPECT_EQ(Contacts(), 0);
}

TEST_F(CustomerImportTest, AFailureHalfwayLeavesTheDatabaseAsItWas)
{
    AddCustomer("C0", "原有", me, "老王");
    // This refuses only the insert of the customer named 坏, so the second data row fails after the
    // first was written.
    Refuse("refuse", "insert", "hb_CustomerInfo", "new.Customer='坏'", "refused by test");
    const QString path = WriteCsv("c.csv", {"客户编号,客户名称,主联系人", "C1,好,甲", "C2,坏,乙", "C3,也好,丙"});
    ChooseFile(path);
    OnModal([&](QDialog* dialog) { ClickImport(dialog); });
    EXPECT_FALSE(ImportFromFile(nullptr, CustomerImport()));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("导入失败，没有写入任何数据")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("refused by test"));
    // The whole import is undone: 好 and its contact 甲 are gone, and only the earlier 原有 remains.
    EXPECT_EQ(StoredNames(), QStringList{"原有"});
    EXPECT_EQ(Contacts(), 0);
}

TEST_F(CustomerImportTest, AnXlsxExportedFromTheListImportsBackUnchanged)
{
    // Every field of the list's grid filled, with texts a spreadsheet might mangle.
    const QStringList fields{"CusCode",   "Customer",     "CusName",     "CusPerson",  "CusDept",     "CusType",
                             "CusSource", "CusBind",      "CusBuyType",  "CusSumPerson", "CusSumMoney", "CusBusiness",
                             "CusYearMoney", "CusPhone",  "CusFax",      "CusMovePhone", "CusMail",   "CusAddress"};
    // 00123 tests a leading zero, "华信, \"北京\"" a comma and quotes, 0 a bare number, and "北京\n海淀" a
    // newline, all texts a spreadsheet might change.
    const QList<QStringList> rows{
        {"00123", "华信, \"北京\"", "华信", "王五", "经理", "企业客户", "展会", "合作客户", "贸易型", "50人以下",
         "100万-500万", "信息技术", "其他规模", "010-12345678", "0", "13800138000", "w@x.cn", "北京\n海淀"},
        {"C-2", "O'Brien 100%", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""},
    };
    for (const QStringList& row : rows) {
        // One placeholder per field, joined to match the column list.
        QStringList marks(fields.size(), "?");
        QVariantList values(row.begin(), row.end());
        // UserID is me, so the list shows both rows and exports them.
        values << me << "2025-12-01";
        Sql(QStringLiteral("insert into hb_CustomerInfo(%1,UserID,Date1) values(%2,?,?)").arg(fields.join(','), marks.join(',')),
            values);
    }
    ShowList();
    // The export writes exactly what the list's grid shows.
    ASSERT_EQ(ui::WriteXlsxFile(Path("list.xlsx"), ui::GridSource(list->Grid())).result, ui::TExportResult::Written);
    auto stored = [&] {
        QList<QStringList> all;
        // Rows are read in CusCode order, field by field as text, so before and after compare cell
        // by cell.
        QSqlQuery q = Sql(QStringLiteral("select %1 from hb_CustomerInfo order by CusCode").arg(fields.join(',')));
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < fields.size(); ++i)
                row << q.value(i).toString();
            all << row;
        }
        return all;
    };
    const QList<QStringList> before = stored();
    // Emptying the table lets the reimport insert the rows rather than meet them as duplicates.
    Sql("delete from hb_CustomerInfo");

    ImportThrough(list.get(), Path("list.xlsx"), [&](QDialog* dialog) {
        // 添加日期 is the import's own date: it matches no field.
        EXPECT_EQ(Targets(dialog).last(), "不导入");
        // 其他规模 is missing from the 年营业额 dictionary, but it is still imported as typed.
        EXPECT_EQ(States(dialog), (QStringList{"新增：年营业额“其他规模”不在字典中", "新增"}));
        ClickImport(dialog);
    });
    EXPECT_EQ(LastMessage(), "导入2条，更新0条，跳过0条，错误0条");
    // Every field compares equal, so the round trip changed no text.
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(list->RowCount(), 2);
}
}
