// The gateway's statement runners, fillers, splitter and visibility rule.
#include "TestSupport.h"

#include "data/DbError.h"
#include "data/SunUnit.h"
#include "data/SqlDialect.h"
#include "ui/Fillers.h"

#include <QComboBox>

namespace {
// The fixture adds nothing; the shared base supplies the database and the helpers used here.
class GatewayTest : public TCrmTest {};

// Collects a combo box's item texts in order, so a box's whole contents can be compared in one
// expectation.
QStringList BoxItems(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}
}

// Each row of the table is a query with its expected text. A missing row gives "-1". A NULL value
// or a statement that fails gives "未取得值". Numbers come back as their shortest text: 120 rather
// than 120.0, and 0.1+0.2 as 0.3.
TEST_F(GatewayTest, GetSqlValueFallbacksAndTexts)
{
    Sql("insert into hb_ProductInfo(ProductCode,ProductName,SalePrice,BuyPrice) values('P1','灯',37.5,120)");
    Sql("insert into hb_ProductInfo(ProductCode,ProductName,SalePrice) values('P2','Null价',NULL)");
    struct Case {
        const char* sql;
        QVariantList params;
        const char* expected;
    } cases[] = {
        {"select ProductName from hb_ProductInfo where ProductCode=?", {"none"}, "-1"},
        {"select SalePrice from hb_ProductInfo where ProductCode=?", {"P2"}, "未取得值"},
        {"selec ProductName frm hb_ProductInfo", {}, "未取得值"},
        {"select ProductName from hb_ProductInfo where ProductCode=?", {"P1"}, "灯"},
        {"select SalePrice from hb_ProductInfo where ProductCode=?", {"P1"}, "37.5"},
        {"select BuyPrice from hb_ProductInfo where ProductCode=?", {"P1"}, "120"},
        {"select 0.1+0.2", {}, "0.3"},
        {"select count(*) from hb_ProductInfo", {}, "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSqlValue(QString::fromUtf8(c.sql), c.params), QString::fromUtf8(c.expected)) << c.sql;
}

// GetSqlCount rounds a real value to the nearest integer, with halves going to the even one:
// 2.5→2, 3.5→4, -2.5→-2. It parses numeric text. It gives 0 for no row, NULL, non-numeric text or
// a value beyond 32 bits. The minimum int is written as -2147483647 - 1 because the literal
// 2147483648 does not fit an int.
TEST_F(GatewayTest, GetSqlCountConvertsOrFallsBackToZero)
{
    struct Case {
        const char* sql;
        int expected;
    } cases[] = {
        {"select count(1) from hb_CustomerInfo", 0},            // empty table
        {"select ID from hb_SysUser where ID=-5", 0},            // no row
        {"select 2.5", 2},                                       // halves to even
        {"select 3.5", 4},
        {"select -2.5", -2},
        {"select 2.6", 3},
        {"select '12'", 12},                                     // numeric text
        {"select 'abc'", 0},
        {"select NULL", 0},
        {"select 4294967296", 0},                                // outside 32 bits
        {"select -2147483648", -2147483647 - 1},
        {"select ID from hb_SysDept where DeptName='销售部'", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSqlCount(QString::fromUtf8(c.sql)), c.expected) << c.sql;
    // An error is no count: a guard asking "are there any?" must not hear "none".
    EXPECT_THROW(GetSqlCount("select from nowhere"), DbError);
}

// A failed statement returns false without adding to the fixture's messages or errors. Values are
// bound as parameters, so quotes and semicolons stay part of the stored text.
TEST_F(GatewayTest, ExecSqlReportsFailureAndBindsTextLiterally)
{
    EXPECT_FALSE(ExecSql("insert into hb_ProductInfo(ProductCode,ProductName,SalePrice) values(?,?,?)",
                         {"P1", "x", "abc"}));   // the REAL column refuses text
    EXPECT_FALSE(ExecSql("update nothing set a=1"));
    EXPECT_TRUE(messages.isEmpty() && errors.isEmpty());

    // The text closes a quote and a bracket and then adds a second statement. Bound as a
    // parameter, it is stored unchanged and runs nothing.
    const QString tricky = QStringLiteral("O'Brien'); delete from hb_SysUser; --");
    ASSERT_TRUE(ExecSql("insert into hb_ProductInfo(ProductCode,ProductName,SalePrice) values(?,?,?)",
                        {"P2", tricky, "12.5"}));
    EXPECT_EQ(GetSqlValue("select ProductName from hb_ProductInfo where ProductCode='P2'"), tricky);
    EXPECT_EQ(GetSqlValue("select SalePrice from hb_ProductInfo where ProductCode='P2'"), "12.5");
    // The user table still holds its single row. Only P2 is in the product table, because P1 was
    // refused.
    EXPECT_EQ(GetSqlCount("select count(*) from hb_SysUser"), 1);
    EXPECT_EQ(GetSqlCount("select count(*) from hb_ProductInfo"), 1);
}

// The typed % and _ must match themselves. "50%" finds '50% 折扣' but not '500 件', and "a_b" finds
// 'a_b' but not 'axb'.
TEST_F(GatewayTest, LikePatternsMatchTypedSignsLiterally)
{
    Sql("insert into hb_ProductInfo(ProductCode,ProductName,SalePrice) values('1','50% 折扣',1),('2','500 件',1),"
        "('3','a_b',1),('4','axb',1)");
    // Like gives the comparison on the column, and LikeContains gives the bound pattern built from
    // the typed text.
    const auto count = [](const QString& text) {
        return GetSqlCount("select count(*) from hb_ProductInfo where " + SqlDialect::Like("ProductName"),
                           {SqlDialect::LikeContains(text)});
    };
    EXPECT_EQ(count("50%"), 1);
    EXPECT_EQ(count("a_b"), 1);
    // "0" occurs in both '50% 折扣' and '500 件', so two rows match.
    EXPECT_EQ(count("0"), 2);
    // An empty text matches all four rows; a lone backslash matches none.
    EXPECT_EQ(count(""), 4);
    EXPECT_EQ(count("\\"), 0);
}

// The fillers differ in what they do to existing items and to the selection. The department box
// keeps its old items and appends. The role and datum boxes are emptied first. The datum box
// starts with "----" and selects nothing.
TEST_F(GatewayTest, FillersEmptyAddAndSelectAsEachOneShould)
{
    QComboBox dept;
    dept.addItem("旧");
    FillDeptCombo(&dept);   // appends to what is there
    EXPECT_EQ(BoxItems(dept), (QStringList{"旧", "总公司", "销售部", "市场部", "行政部"}));
    EXPECT_EQ(dept.currentIndex(), 0);

    QComboBox role;
    role.addItem("旧");
    FillRoleCombo(&role);
    EXPECT_EQ(BoxItems(role).size(), 2);
    EXPECT_FALSE(BoxItems(role).contains("旧"));
    EXPECT_TRUE(BoxItems(role).contains("管理员"));
    EXPECT_EQ(role.currentIndex(), 0);

    QComboBox datum;
    datum.addItem("旧");
    // The box holds A014's child rows plus the leading "----". A currentIndex of -1 means no item
    // is selected.
    FillDatumCombo(&datum, "A014");
    ASSERT_GT(datum.count(), 1);
    EXPECT_EQ(datum.itemText(0), "----");
    EXPECT_FALSE(BoxItems(datum).contains("旧"));
    EXPECT_EQ(datum.count() - 1, GetSqlCount("select count(*) from hb_SysCodeChild where CodeNum='A014'"));
    EXPECT_EQ(datum.currentIndex(), -1);

    QComboBox province;
    FillAreaCombo(&province, 0);
    EXPECT_EQ(province.itemText(0), "----");
    EXPECT_TRUE(BoxItems(province).contains("广东省"));
    EXPECT_EQ(province.currentIndex(), 0);

    QComboBox city;
    FillChildAreaCombo(&city, "广东省");
    EXPECT_EQ(city.itemText(0), "----");
    EXPECT_TRUE(BoxItems(city).contains("广州市"));
    EXPECT_FALSE(BoxItems(city).contains("广东省"));
    // An unknown province leaves only the "----" entry.
    FillChildAreaCombo(&city, "没有的省");
    EXPECT_EQ(BoxItems(city), QStringList{"----"});

    // The user in state 离职 is left out of the list. The name containing a quote is listed as
    // stored.
    AddUser("gone", "离职者", "1", 1, 1, "离职");
    AddUser("o'k", "王'五", "1", 1, 2);
    QComboBox users;
    FillUserCombo(&users);
    EXPECT_EQ(users.itemText(0), "");
    EXPECT_EQ(users.currentIndex(), -1);
    EXPECT_TRUE(BoxItems(users).contains("系统管理员"));
    EXPECT_TRUE(BoxItems(users).contains("王'五"));
    EXPECT_FALSE(BoxItems(users).contains("离职者"));

    QComboBox deptUsers;
    // For department "2" only 王'五 follows the empty first entry.
    FillDeptUserCombo(&deptUsers, "2");
    EXPECT_EQ(BoxItems(deptUsers), (QStringList{"", "王'五"}));
}

// With no area rows at all, the box still gets "----" and selects it.
TEST_F(GatewayTest, AreaFillerOnDatabaseWithoutAreasLeavesDashesSelected)
{
    Sql("delete from hb_SysArea");
    QComboBox box;
    FillAreaCombo(&box, 0);
    EXPECT_EQ(BoxItems(box), QStringList{"----"});
    EXPECT_EQ(box.currentIndex(), 0);
}

// Dropping the tables makes each filler's query fail. The datum filler swallows the error; the
// area, child-area and product fillers raise DbError.
TEST_F(GatewayTest, FillerErrorsAreSwallowedOrRaisedAsEachOneShould)
{
    Sql("drop table hb_SysCodeChild");
    Sql("drop table hb_SysArea");
    Sql("drop table hb_ProductInfo");
    QComboBox datum;
    datum.addItem("旧");
    EXPECT_NO_THROW(FillDatumCombo(&datum, "A001"));   // swallowed
    QComboBox area;
    EXPECT_THROW(FillAreaCombo(&area, 0), DbError);
    EXPECT_THROW(FillChildAreaCombo(&area, "广东省"), DbError);
    QComboBox product;
    EXPECT_THROW(FillProductGridCombo(&product), DbError);
}

// Empty pieces from leading, doubled or trailing separators are dropped. A separator may be
// several characters long, as "<>" shows.
TEST_F(GatewayTest, SplitStringSkipsEmptyPieces)
{
    struct Case {
        QString text, separator;
        QStringList expected;
    } cases[] = {
        {"a;;b;", ";", {"a", "b"}},
        {"", ";", {}},
        {"abc", ";", {"abc"}},
        {";;a", ";", {"a"}},
        {"x@a.cn;y@b.cn", ";", {"x@a.cn", "y@b.cn"}},
        {"北京 上海  广州", " ", {"北京", "上海", "广州"}},
        {"a<>b<><>c", "<>", {"a", "b", "c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitString(c.text, c.separator), c.expected) << c.text.toStdString();
}

// FindRole decides the scope. "1" limits rows to the user's department and "2" to the user's own
// rows. "0", an empty value or any other value adds no limit. DataScopeAnd prefixes " and " for
// appending to a where clause; DataScopeCondition gives the bare condition.
TEST_F(GatewayTest, DataScopeLimitsByRole)
{
    TCurrentUser user;
    user.UserID = "7";
    user.DeptID = "3";
    struct Case {
        const char* findRole;
        const char* andSql;
        const char* ownSql;
        QVariantList params;
    } cases[] = {
        {"0", "", "", {}},
        {"", "", "", {}},
        {"9", "", "", {}},
        {"1", " and a.DeptID=?", "a.DeptID=?", {3}},
        {"2", " and a.UserID=?", "a.UserID=?", {7}},
    };
    for (const Case& c : cases) {
        user.FindRole = c.findRole;
        // The "a." prefix qualifies each column with the query's table alias.
        const TSqlCondition a = DataScopeAnd(user, "a.");
        const TSqlCondition own = DataScopeCondition(user, "a.");
        EXPECT_EQ(a.sql, QString::fromUtf8(c.andSql)) << c.findRole;
        EXPECT_EQ(own.sql, QString::fromUtf8(c.ownSql)) << c.findRole;
        // Only the appended form's parameters are compared with the expected ids.
        EXPECT_EQ(a.params, c.params) << c.findRole;
    }
}
