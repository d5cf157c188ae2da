// Substring searches through the trigram indexes (SqlDialect::Contains): the same rows as the plain
// "like" / "ilike" over every column, whatever the text holds, with the index kept in step with
// inserts, changes and deletes, and looked up instead of reading the table.
#include "TestSupport.h"

#include "data/Schema.h"
#include "data/SearchKeys.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"

#include <QDir>
#include <QFileInfo>

namespace {
class SearchTest : public TCrmTest {
protected:
    // The keys of table's rows that the plain substring match finds in any of columns.
    QStringList Plain(const QString& table, const QString& key, const QStringList& columns, const QString& text)
    {
        QStringList likes;
        QVariantList params;
        for (const QString& column : columns) {
            likes << SqlDialect::Like(column);
            params << SqlDialect::LikeContains(text);
        }
        // Names are matched by their search keys too, the folded text as a plain substring.
        QStringList keys;
        for (const QString& column : columns)
            if (const QString key = SearchKeys::KeyColumn(table, column); !key.isEmpty() && !keys.contains(key))
                keys << key;
        const QString folded = SearchKeys::Folded(text);
        for (const QString& key : keys)
            if (!folded.isEmpty()) {
                likes << SqlDialect::Like(key);
                params << SqlDialect::LikeContains(folded);
            }
        return Values(QStringLiteral("select %1 from %2 where %3 order by %1").arg(key, table, likes.join(" or ")), params);
    }
    QStringList Searched(const QString& table, const QString& key, const QStringList& columns, const QString& text)
    {
        const SqlDialect::Condition search = SqlDialect::Contains(table, columns, text);
        return Values(QStringLiteral("select %1 from %2 where %3 order by %1").arg(key, table, search.sql), search.params);
    }

    void AddCustomer(const QVariant& customer, const QVariant& shortName, const QVariant& code, int user = 7)
    {
        Sql("insert into hb_CustomerInfo(Customer,CusName,CusCode,UserID) values(?,?,?,?)", {customer, shortName, code, user});
    }

    // Texts that a trigram lookup could get wrong: letters in either case (ASCII, which "like"
    // folds on the file, and others, which it does not), the marks "like" escapes, a double quote
    // (the lookup's own quote), spaces, and texts too short for a trigram.
    const QStringList texts{"天河科技", "天河", "科", "有限公司", "abc", "ABC TR", "Trading", "50%", "%_纯", "\\棉", "_b", "a_b",
                            "\"Hi\"", "ÉCLAIR", "éclair", " spaced", "d  n", "xyz", "C00", "00", ""};
};
}

TEST_F(SearchTest, FindsWhatThePlainMatchFindsInEveryColumn)
{
    AddCustomer("广州天河科技有限公司", "天河科技", "C001");
    AddCustomer("GuangZhou ABC Trading", "ABC", "C002");
    AddCustomer("abc trading 50% off", "abc", "c003");
    AddCustomer("100%_纯\\棉有限公司", "纯棉", "C_004");
    AddCustomer("Say \"Hi\" Ltd", "Hi", "C005");
    AddCustomer("Éclair SARL", "Éclair", "C006");
    AddCustomer("éclair sarl", "éclair", "C007");
    AddCustomer("a_b", "aXb", "C008");
    AddCustomer(QVariant(), "  spaced  name", "C009");
    AddCustomer("", QVariant(), QVariant());
    Sql("insert into hb_CustomerPerson(CusName,PersonName) values('天河科技有限公司','张 ABC'),('Trading Co','李_b'),(NULL,'éclair')");
    Sql("insert into hb_Due(CusName,Amount) values('广州天河科技',1),('50% Trading',2),('abc',3)");
    Sql("insert into hb_DayWork(Title) values('拜访天河科技'),('\"Hi\" 50%'),('aXb')");

    struct Target {
        const char* table;
        const char* key;
        QStringList columns;
    };
    const Target targets[] = {
        {"hb_CustomerInfo", "ID", {"Customer"}},
        {"hb_CustomerInfo", "ID", {"CusName"}},
        {"hb_CustomerInfo", "ID", {"CusCode"}},
        {"hb_CustomerInfo", "ID", {"CusCode", "Customer"}},   // the customer picker
        {"hb_CustomerPerson", "ID", {"CusName", "PersonName"}},
        {"hb_Due", "id", {"CusName"}},
        {"hb_DayWork", "ID", {"Title"}},
        {"hb_CustomerInfo", "ID", {"CusDept"}},   // no index over it: the plain match
    };
    int found = 0;
    for (const Target& t : targets)
        for (const QString& text : texts) {
            SCOPED_TRACE(QStringLiteral("%1 %2 \"%3\"").arg(t.table, t.columns.join(','), text).toStdString());
            const QStringList plain = Plain(t.table, t.key, t.columns, text);
            EXPECT_EQ(Searched(t.table, t.key, t.columns, text), plain);
            found += int(plain.size());
        }
    // The fixture does hold matches for the texts (the comparison is not one of empty results).
    EXPECT_EQ(Plain("hb_CustomerInfo", "ID", {"Customer"}, "天河科技").size(), 1);
    EXPECT_EQ(Plain("hb_CustomerInfo", "ID", {"Customer"}, "abc").size(), 2);
    EXPECT_EQ(Plain("hb_CustomerInfo", "ID", {"Customer"}, "a_b").size(), 1);
    EXPECT_GT(found, 50);
}

TEST_F(SearchTest, FollowsInsertsChangesAndDeletes)
{
    AddCustomer("旧名称贸易公司", "旧名", "C1");
    AddCustomer("保留的贸易公司", "保留", "C2");
    const QString kept = Value("select ID from hb_CustomerInfo where CusCode='C2'").toString();
    const QString renamed = Value("select ID from hb_CustomerInfo where CusCode='C1'").toString();
    EXPECT_EQ(Searched("hb_CustomerInfo", "ID", {"Customer"}, "贸易公司"), QStringList({renamed, kept}));

    Sql("update hb_CustomerInfo set Customer='新名称实业公司' where ID=?", {renamed.toLongLong()});
    EXPECT_EQ(Searched("hb_CustomerInfo", "ID", {"Customer"}, "旧名称"), QStringList());
    EXPECT_EQ(Searched("hb_CustomerInfo", "ID", {"Customer"}, "新名称"), QStringList({renamed}));
    // A change of another column leaves the searched ones findable.
    Sql("update hb_CustomerInfo set CusPhone='123' where ID=?", {kept.toLongLong()});
    EXPECT_EQ(Searched("hb_CustomerInfo", "ID", {"Customer"}, "保留的"), QStringList({kept}));

    Sql("delete from hb_CustomerInfo where ID=?", {renamed.toLongLong()});
    EXPECT_EQ(Searched("hb_CustomerInfo", "ID", {"Customer"}, "新名称"), QStringList());
    AddCustomer("新名称实业公司", "新", "C3");
    const QString added = Value("select ID from hb_CustomerInfo where CusCode='C3'").toString();
    EXPECT_EQ(Searched("hb_CustomerInfo", "ID", {"Customer"}, "新名称"), QStringList({added}));
    EXPECT_EQ(Searched("hb_CustomerInfo", "ID", {"Customer", "CusName"}, "公司"),
              Plain("hb_CustomerInfo", "ID", {"Customer", "CusName"}, "公司"));
}

// A search of three characters or more looks its rows up in the index; a shorter one cannot and
// is the plain match, as before.
TEST_F(SearchTest, ThreeCharactersOrMoreAreLookedUpInTheIndex)
{
    // A known gap, not a pass: under the row policies the server checks each row's policy before
    // a "like", which is not leakproof, so it cannot look the text up in the trigram index and
    // reads the user's rows instead. Until the search reads through a view that applies the scope
    // itself, there is no index plan to hold here.
    if (testdb::OnServer())
        GTEST_SKIP() << "the trigram index is not used for a scoped login (like is not leakproof under row policies)";
    FillForPlans("hb_CustomerInfo", {"Date1"});
    for (const char* column : {"Customer", "CusName", "CusCode"}) {
        SCOPED_TRACE(column);
        const SqlDialect::Condition search = SqlDialect::Contains("hb_CustomerInfo", {column}, "天河科技");
        const TQueryPlan plan = TQueryPlan::Of("select count(*) from hb_CustomerInfo where " + search.sql, search.params);
        EXPECT_FALSE(plan.ReadsAWholeTable()) << plan.text.toStdString();
        if (testdb::OnServer())
            EXPECT_TRUE(plan.UsesIndex(QStringLiteral("ix_CustomerInfo_%1_trgm").arg(column))) << plan.text.toStdString();
        else
            EXPECT_TRUE(plan.text.contains("hb_CustomerInfoSearch")) << plan.text.toStdString();
    }
    // The name and its search key, each matched as it is.
    const SqlDialect::Condition shortText = SqlDialect::Contains("hb_CustomerInfo", {"Customer"}, "天河");
    EXPECT_EQ(shortText.sql, QStringLiteral("((%1) or (%2))").arg(SqlDialect::Like("Customer"), SqlDialect::Like("SearchName")));
    EXPECT_EQ(shortText.params, (QVariantList{SqlDialect::LikeContains("天河"), SqlDialect::LikeContains("天河")}));
    const SqlDialect::Condition unkeyed = SqlDialect::Contains("hb_DayWork", {"Title"}, "天河");
    EXPECT_EQ(unkeyed.sql, SqlDialect::Like("Title"));
    EXPECT_EQ(unkeyed.params, QVariantList{SqlDialect::LikeContains("天河")});
}

// A database file made before the search indexes gets them from its upgrade, filled with the rows
// it holds.
TEST_F(SearchTest, ADatabaseWithoutTheSearchIndexGetsItFromItsUpgrade)
{
    if (testdb::OnServer())
        GTEST_SKIP() << "the server's indexes are part of its schema";
    for (const char* trigger : {"Insert", "Delete", "Update"})
        Sql(QStringLiteral("drop trigger hb_CustomerInfoSearch_%1").arg(trigger));
    Sql("drop table hb_CustomerInfoSearch");
    AddCustomer("广州天河科技有限公司", "天河科技", "C001");
    AddCustomer("深圳南山贸易有限公司", "南山", "C002");
    Sql("PRAGMA user_version=0");
    dm().Close();
    ASSERT_EQ(Schema::UpgradeFile(DatabasePath(), QFileInfo(DatabasePath()).dir().filePath("backup")).problem, QString());
    EXPECT_TRUE(SqlDialect::Contains("hb_CustomerInfo", {"Customer"}, "天河科技").sql.contains("match"));
    EXPECT_EQ(Searched("hb_CustomerInfo", "ID", {"Customer"}, "天河科技").size(), 1);
    // Kept in step from now on.
    AddCustomer("天河科技二厂", "天河二厂", "C003");
    EXPECT_EQ(Searched("hb_CustomerInfo", "ID", {"Customer"}, "天河科技").size(), 2);
}
