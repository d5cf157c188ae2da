// The detail lists' name filters find names as Chinese users type them (pinyin, traditional
// characters, blanks), and their grids sort a name column by pinyin.
#include "ListsFixture.h"

#include "lists/DetailLists.h"

#include <QHeaderView>

namespace {
class ChineseDetailSearchTest : public ListsTest {};
}

TEST_F(ChineseDetailSearchTest, NameFiltersMatchPinyinAndTraditionalCharacters)
{
    const QDate today(2024, 5, 20);
    // Each entry names a list's screen class, the kind whose configuration it reads and the column
    // its first filter searches; all three search CusName.
    const struct {
        const char* screen;
        TDetailKind kind;
        QString nameColumn;
    } lists[] = {
        {"TLCustomerForm", TDetailKind::Customer, "CusName"},
        {"TLOrderForm", TDetailKind::Order, "CusName"},
        {"TLDueForm", TDetailKind::Due, "CusName"},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.screen);
        const TDetailListConfig& config = DetailListConfig(l.kind);
        // Three rows share the day, owner and department, so only their names decide what a typed
        // text finds; 上海贸易 should match none of the texts below.
        const qlonglong beijing = AddRow(config, today, 1, 0, {l.nameColumn}, {"北京科技"});
        const qlonglong zhangji = AddRow(config, today, 1, 0, {l.nameColumn}, {"張記 食品"});
        AddRow(config, today, 1, 0, {l.nameColumn}, {"上海贸易"});
        // Each typed text with the keys it should find: initials, whole pinyin in mixed case, and
        // simplified characters without the blank against the stored 張記 食品.
        for (const auto& [typed, found] : {std::pair<QString, QList<qlonglong>>{"bjkj", {beijing}},
                                           {"BeiJing", {beijing}},
                                           {"张记食品", {zhangji}},
                                           {"zj", {zhangji}}}) {
            SCOPED_TRACE(typed.toStdString());
            // A fresh list for every text; its dialog is confirmed with today as both ends and the
            // text in the first filter's edit.
            TDetailListForm* list = Make(l.screen);
            ConfirmNext(config, today, today, {{config.filters.first().edit, typed}});
            Show(list);
            EXPECT_EQ(Keys(list), found);
        }
    }
}
