// Finding names as Chinese users type them: pinyin initials and full pinyin in either case, a
// surname read as a surname, traditional and simplified characters, full-width forms, blanks, the
// last digits of a telephone number; and names sorted by pinyin. The keys are stored beside the
// names, queued by triggers when a name is written and made by the program before a search.
#include "TestSupport.h"

#include "data/SearchKeys.h"
#include "data/Select.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"

#include <QElapsedTimer>

namespace {
class ChineseSearchTest : public TCrmTest {
protected:
    qlonglong AddCustomer(const QString& name, const QString& phone = {}, int user = 7)
    {
        Sql("insert into hb_CustomerInfo(Customer,CusName,CusPhone,UserID) values(?,?,?,?)", {name, QString(), phone, user});
        return Value("select max(ID) from hb_CustomerInfo").toLongLong();
    }
    // The names of table's rows that a search of column for text finds, in name order.
    QStringList Found(const QString& table, const QString& nameColumn, const QString& column, const QString& text)
    {
        const SqlDialect::Condition search = SqlDialect::Contains(table, {column}, text);
        return Values(QStringLiteral("select %1 from %2 where %3 order by %1").arg(nameColumn, table, search.sql), search.params);
    }
};
}

TEST_F(ChineseSearchTest, FindsNamesByWhatAChineseUserTypes)
{
    AddCustomer("北京科技发展有限公司");
    AddCustomer("上海贸易有限公司");
    AddCustomer("华中信息技术有限公司");
    AddCustomer("張記食品行");
    AddCustomer("张记五金店");
    AddCustomer("第１２１４０号商店");
    AddCustomer("重庆银行");
    AddCustomer("ABC Trading");
    struct Case {
        const char* typed;
        QStringList found;
    };
    const Case cases[] = {
        {"bjkj", {"北京科技发展有限公司"}},                       // initials
        {"BJKJ", {"北京科技发展有限公司"}},                       // in capitals
        {"beijing", {"北京科技发展有限公司"}},                    // full pinyin
        {"BeiJingKeJi", {"北京科技发展有限公司"}},
        {"hzxx", {"华中信息技术有限公司"}},
        {"华中 信息", {"华中信息技术有限公司"}},                  // blanks ignored
        {"華中信息", {"华中信息技术有限公司"}},                   // traditional typed
        {"张记", {"张记五金店", "張記食品行"}},                   // traditional stored
        {"張記", {"张记五金店", "張記食品行"}},
        {"12140", {"第１２１４０号商店"}},                        // full-width stored
        {"１２１４０", {"第１２１４０号商店"}},                    // full-width typed
        {"cqyh", {"重庆银行"}},                                   // the readings ICU gives
        {"chongqingyinhang", {"重庆银行"}},                       // a further reading of 行
        {"abc tr", {"ABC Trading"}},
        {"bj", {"北京科技发展有限公司"}},                         // two letters: no trigram, still found
        {"北", {"北京科技发展有限公司"}},
        {"yxgs", {"上海贸易有限公司", "北京科技发展有限公司", "华中信息技术有限公司"}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QStringList expected = c.found;
        std::sort(expected.begin(), expected.end());
        QStringList found = Found("hb_CustomerInfo", "Customer", "Customer", QString::fromUtf8(c.typed));
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected);
    }
}

TEST_F(ChineseSearchTest, ReadsAPersonsSurnameAsASurname)
{
    Sql("insert into hb_CustomerPerson(CusName,PersonName,UserID) values('北京科技','單立人',7),('北京科技','曾志伟',7),"
        "('北京科技','沈阳',7),('北京科技','王单',7)");
    EXPECT_EQ(Found("hb_CustomerPerson", "PersonName", "PersonName", "slr"), QStringList{"單立人"});
    EXPECT_EQ(Found("hb_CustomerPerson", "PersonName", "PersonName", "zengzhiwei"), QStringList{"曾志伟"});
    EXPECT_EQ(Found("hb_CustomerPerson", "PersonName", "PersonName", "shenyang"), QStringList{"沈阳"});
    // The common reading is kept too; the customer's name is searched by its own key.
    EXPECT_EQ(Found("hb_CustomerPerson", "PersonName", "PersonName", "dlr"), QStringList{"單立人"});
    EXPECT_EQ(Found("hb_CustomerPerson", "PersonName", "CusName", "bjkj").size(), 4);
    EXPECT_TRUE(Found("hb_CustomerPerson", "PersonName", "PersonName", "bjkj").isEmpty());
}

TEST_F(ChineseSearchTest, FindsAPhoneByItsLastDigitsHoweverItWasStored)
{
    AddCustomer("甲公司", "139-5678 1234");
    AddCustomer("乙公司", "(010) 8888-1234");
    Sql("update hb_CustomerInfo set CusMovePhone='１３８００１３８０００' where Customer='乙公司'");
    const struct {
        const char* typed;
        QStringList found;
    } cases[] = {
        {"56781234", {"甲公司"}},
        {"５６７８１２３４", {"甲公司"}},
        {"139-5678-1234", {"甲公司"}},
        {"1234", {"乙公司", "甲公司"}},
        {"13800138000", {"乙公司"}},
        {"88881234", {"乙公司"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(Found("hb_CustomerInfo", "Customer", "CusPhone", QString::fromUtf8(c.typed)), c.found);
    }
}

TEST_F(ChineseSearchTest, KeysFollowNamesWrittenLaterOnEveryKeyedTable)
{
    const qlonglong id = AddCustomer("北京科技");
    Sql("insert into hb_OrderInfo(OrderID,CusName,UserID) values('D1','北京科技',7)");
    Sql("insert into hb_Due(DueNum,CusName,Amount,UserID) values('H1','北京科技',1,7)");
    EXPECT_EQ(Found("hb_OrderInfo", "OrderID", "CusName", "bjkj"), QStringList{"D1"});
    EXPECT_EQ(Found("hb_Due", "DueNum", "CusName", "bjkj"), QStringList{"H1"});
    EXPECT_EQ(Found("hb_CustomerInfo", "Customer", "Customer", "bjkj"), QStringList{"北京科技"});

    Sql("update hb_CustomerInfo set Customer='上海贸易' where ID=?", {id});
    Sql("update hb_OrderInfo set CusName='上海贸易'");
    EXPECT_TRUE(Found("hb_CustomerInfo", "Customer", "Customer", "bjkj").isEmpty());
    EXPECT_EQ(Found("hb_CustomerInfo", "Customer", "Customer", "shmy"), QStringList{"上海贸易"});
    EXPECT_EQ(Found("hb_OrderInfo", "OrderID", "CusName", "shmy"), QStringList{"D1"});
    EXPECT_EQ(Count("select count(*) from hb_SearchKeyQueue"), 0);
    Sql("delete from hb_CustomerInfo where ID=?", {id});
    EXPECT_EQ(Count("select count(*) from hb_SearchKeyQueue"), 0);
}

TEST_F(ChineseSearchTest, SortsNamesByPinyin)
{
    for (const char* name : {"中国石化", "张记", "上海", "广州", "北京", "阿里"})
        AddCustomer(QString::fromUtf8(name));
    SearchKeys::CatchUp();
    EXPECT_EQ(Values("select Customer from hb_CustomerInfo order by SortName, ID"),
              (QStringList{"阿里", "北京", "广州", "上海", "张记", "中国石化"}));
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where SortName is null"), 0);
}

TEST_F(ChineseSearchTest, MakesAKeyInMicroseconds)
{
    const QStringList names{"北京科技发展有限公司", "華中信息技術有限公司", "ＡＢＣ贸易（上海）有限公司", "单立人", "重庆银行股份有限公司"};
    SearchKeys::NameKey(names.first());   // the transliterators are made once per thread
    QElapsedTimer timer;
    timer.start();
    constexpr int rounds = 2000;
    for (int i = 0; i < rounds; ++i)
        for (const QString& name : names)
            SearchKeys::NameKey(name + QString::number(i));
    const double perKey = double(timer.nsecsElapsed()) / 1000.0 / (rounds * names.size());
    std::printf("name key: %.1f µs\n", perKey);
    EXPECT_LT(perKey, 200.0);
    // Names never seen, each character's readings already known (the generator's kind of names).
    timer.restart();
    for (int i = 0; i < rounds; ++i)
        SearchKeys::NameKey(QStringLiteral("广州天河科技%1有限公司").arg(i));
    const double plain = double(timer.nsecsElapsed()) / 1000.0 / rounds;
    std::printf("name key without a word of several readings: %.1f µs\n", plain);
    EXPECT_LT(plain, 100.0);
}

// A click on a name column's title orders the list by the name's pinyin, read from an index in
// that order (no sort of the owner's rows).
TEST_F(ChineseSearchTest, ANameColumnSortsByPinyinFromAnIndex)
{
    for (const char* name : {"中国石化", "张记", "上海", "广州", "北京", "阿里"})
        AddCustomer(QString::fromUtf8(name));
    AddCustomer("北京", {}, 8);   // another owner's
    SearchKeys::CatchUp();
    const TSelect list = TSelect().Columns({"ID", "Customer", "CusName"}).From("hb_CustomerInfo").Where("UserID=?", {7})
                             .OrderBy({TOrderTerm::Desc("Date1"), TOrderTerm::Desc("ID")}).Key("ID");
    const TStatement ascending = list.OrderedBy(1, false).Whole();
    EXPECT_EQ(Values("select Customer from (" + ascending.sql + ") q", ascending.params),
              (QStringList{"阿里", "北京", "广州", "上海", "张记", "中国石化"}));
    const TStatement descending = list.OrderedBy(1, true).Whole();
    EXPECT_EQ(Values("select Customer from (" + descending.sql + ") q", descending.params).first(), "中国石化");
    // The short name is no name the keys sort: its own order.
    EXPECT_FALSE(list.OrderedBy(2, false).Whole().sql.contains("SortName"));

    FillForPlans("hb_CustomerInfo", {"Date1"});
    const TStatement page = list.OrderedBy(1, false).Page(0, 256);
    const TQueryPlan plan = TQueryPlan::Of(page.sql, page.params);
    EXPECT_FALSE(plan.Sorts()) << plan.text.toStdString();
    EXPECT_TRUE(plan.UsesIndex("ix_CustomerInfo_User_SortName")) << plan.text.toStdString();
}

// Orders and payments are found by their numbers, typed in either width and case.
TEST_F(ChineseSearchTest, FindsOrdersAndPaymentsByTheirNumbers)
{
    Sql("insert into hb_OrderInfo(OrderID,CusName,UserID) values('DD-12140','北京科技',7),('DD-20001','上海贸易',7)");
    Sql("insert into hb_Due(DueNum,CusName,Amount,UserID) values('HK-12140','北京科技',1,7),('HK-9','上海贸易',1,7)");
    EXPECT_EQ(Found("hb_OrderInfo", "OrderID", "OrderID", "１２１４０"), QStringList{"DD-12140"});
    EXPECT_EQ(Found("hb_OrderInfo", "OrderID", "OrderID", "dd-2"), QStringList{"DD-20001"});
    EXPECT_EQ(Found("hb_OrderInfo", "OrderID", "OrderID", "DD"), (QStringList{"DD-12140", "DD-20001"}));
    EXPECT_EQ(Found("hb_Due", "DueNum", "DueNum", "hk-１２"), QStringList{"HK-12140"});
    EXPECT_EQ(Found("hb_Due", "DueNum", "DueNum", "9"), QStringList{"HK-9"});
}
