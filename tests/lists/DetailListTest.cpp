// The eight detail lists: dialogs, conditions, grids and exports, from one table of the lists.
#include "ListsFixture.h"

#include "app/MainUnit.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "lists/DetailLists.h"
#include "ui/GridView.h"
#include "files/Texts.h"
#include "ui/DateInput.h"

#include <QMenu>
#include <QSqlField>

namespace {
// One list of the table: fields and titles run in parallel, one title for each visible grid column
// in order, and filterColumns names the columns that the dialog's filters search, in the same
// order as filters.
struct ListCase {
    QString className, screen, dialog, dialogClass, caption, confirm;
    QString table, dateColumn, dateLabel, startName, endName;
    QList<QPair<QString, QString>> filters;   // label -> edit
    QStringList filterColumns;
    QStringList fields, titles;
    QString file, menu, title;
};

// Eight cases; the week and month plan lists share the fields, titles and dialog class, and differ
// in table, file, menu and window title.
QList<ListCase> Cases()
{
    // The main window's title for each list; the menu test compares it once %1 holds the list's
    // name.
    const QString w = QStringLiteral("Vorlin客户关系管理V1.10--【%1】");
    const QStringList planFields{"PlanCode", "PlanTitle", "PlanMemo", "PlanFlag", "PlanReason",
                                 "PlanJY",   "StartDate", "EndDate",  "UserName", "Date1"};
    const QStringList planTitles{"编号", "期号", "计划内容", "完成情况", "未完成原因", "意见或建议", "开始日期", "结束日期", "制定人", "制定日期"};
    return {
        {"TLCustomerForm", "LCustomerForm", "LCustomerCForm", "TLCustomerCForm", "条件", "确定", "hb_CustomerInfo", "Date1",
         "添加日期：", "startDate", "endDate", {{"客户名称：", "CusName"}, {"拥有人：", "UserName"}}, {"CusName", "UserName"},
         {"CusCode", "Customer", "CusDept", "CusPerson", "CusType", "CusBind", "CusSource", "CusBuyType", "CusSumPerson",
          "CusSumMoney", "CusBusiness", "CusYearMoney", "CusCountry", "CusArea", "CusChildArea", "CusPhone", "CusFax",
          "CusMovePhone", "CusMail", "CusAddress", "UserName", "Date1"},
         {"客户编号", "客户名称", "担任职务", "主联系人", "客户类型", "客户关系", "客户来源", "经营模式", "人员规模", "注册资金", "所属行业",
          "年营业额", "省份", "地市", "县区", "电话", "传真", "手机", "电子邮箱", "联系地址", "拥有人", "添加日期"},
         "客户明细表.xls", "CustomerRMenu", w.arg("客户明细")},
        {"TLCusPersonForm", "LCusPersonForm", "LCusPersonCForm", "TLCusPersonCForm", "条件", "保存", "hb_CustomerPerson", "Date1",
         "添加日期：", "startdate", "endDate", {{"客户名称：", "CusName"}, {"联系人名：", "PersonName"}, {"拥  有  人：", "UserName"}},
         {"CusName", "PersonName", "UserName"},
         {"PersonName", "Birthday", "CusName", "CusDept", "Sex", "ZW", "MovePhone", "Phone", "eMail", "Address", "PersonLike",
          "Memo1", "UserName", "Date1"},
         {"联系人", "出生日期", "所属客户", "所属部门", "性别", "职务", "手机", "电话", "邮箱", "地址", "爱好", "详细描述", "拥有人", "添加日期"},
         "联系人明细表.xls", "CusPersonRMenu", w.arg("联系人明细")},
        {"TLVisitForm", "LVisitForm", "LVisitCForm", "TLVisitCForm", QString(93, QLatin1Char('\\')), "保存", "hb_VisitInfo",
         "VisDate", "拜访日期：", "startDate", "endDate", {{"客户名称：", "CusName"}, {"拥  有  人：", "UserName"}},
         {"CusName", "UserName"},
         {"VisCode", "CusName", "VisPerson", "VisType", "Product", "VisState", "VisDate", "VisTime", "NextDate", "NextTime",
          "GTMB", "GTNR", "UserName"},
         {"编号", "客户名称", "接待人", "接触方式", "针对产品", "拜访情况", "拜访日期", "拜访时间", "下次拜访日期", "下次拜访时间", "沟通目标",
          "沟通内容", "拥有人"},
         "拜访记录取明细表.xls", "VisitRMenu", w.arg("拜访记录明细")},
        {"TLOrderForm", "LOrderForm", "LOrderCForm", "TLOrderCForm", "条件", "保存", "hb_OrderInfo", "TumoverDate", "促成日期：",
         "startDate", "endDate", {{"客户名称：", "CusName"}, {"业  务  员：", "UserName"}}, {"CusName", "UserName"},
         {"OrderID", "CusName", "OrderType", "PayType", "OrderState", "TumoverDate", "htMoney", "yfMoney", "UserName"},
         {"订单编号", "客户名称", "订单来源", "支付方式", "订单状态", "促成日期", "合同金额", "已付金额", "业务员"},
         "订单明细表.xls", "OrderRMenu", w.arg("订单明细")},
        {"TLDueForm", "LDueForm", "LDueCForm", "TLDueCForm", " 条件 ", "保存", "hb_Due", "DueDate", "回款日期：", "startDate",
         "endDate", {{"客户名称：", "CusName"}, {"回  款  人：", "DueUser"}}, {"CusName", "DueUser"},
         {"DueNum", "OrderID", "CusName", "Amount", "DueDate", "DueUser", "MethordName", "Remarks"},
         {"编号", "订单编号", "客户名称", "回款金额", "回款日期", "回款人", "汇款方式", "备注"},
         "回款明细表.xls", "DueRMenu", w.arg("回款明细")},
        {"TLDayWorkForm", "LDayWorkForm", "LDayWorkCForm", "TLDayWorkCForm", "条件", "保存", "hb_DayWork", "PlantDate", "安排日期：",
         "startDate", "endDate", {{"制  定  人：", "UserName"}}, {"UserName"},
         {"State", "Title", "Memo1", "PlantDate", "PlantTime", "UserName"},
         {"紧急程度", "主题", "内容", "安排日期", "安排时间", "安排人"},
         "日程安排.xls", "DayRMenu", w.arg("日程明细")},
        {"TLWeekWorkForm", "LWeekWorkForm", "LWeekWorkCForm", "TLWeekWorkCForm", "条件", "保存", "hb_WeekWork", "Date1",
         "制定日期：", "startDate", "endDate", {{"制  定  人：", "UserName"}}, {"UserName"}, planFields, planTitles,
         "周计划.xls", "WeekRMenu", w.arg("周计划明细")},
        {"TLMonthWorkForm", "LMonthWorkForm", "LWeekWorkCForm", "TLWeekWorkCForm", "条件", "保存", "hb_MonthWork", "Date1",
         "制定日期：", "startDate", "endDate", {{"制  定  人：", "UserName"}}, {"UserName"}, planFields, planTitles,
         "月计划.xls", "MonthRMenu", w.arg("月计划明细")},
    };
}

// Adds to the shared list fixture a way to read each list table's column types from the database
// itself, so the values the test writes fit every column.
class DetailListTest : public ListsTest {
protected:
    // The kind of value each column of table holds ("REAL", "INTEGER" or "TEXT"), by the column's
    // name as the lists spell it (the server folds the stored names to lower case).
    static QMap<QString, QString> ColumnTypes(const QString& table)
    {
        // ColumnTypes collects every field of each case that uses this table, so a table shared by
        // two cases would get the fields of both.
        QMap<QString, QString> types;
        const QSqlRecord record = dm().SysConn().record(StoredNames({table}).first());
        for (const ListCase& c : Cases())
            if (c.table == table)
                for (const QString& field : c.fields) {
                    const int i = record.indexOf(field);   // without regard to case
                    // A field the stored table lacks fails the test and is skipped, so later
                    // lookups of its type fall back to an empty string and its value is written as
                    // text.
                    EXPECT_GE(i, 0) << table.toStdString() << " has no " << field.toStdString();
                    if (i < 0)
                        continue;
                    // The tag follows the type the driver reports for the field: for example a
                    // double column gives REAL and a 64-bit integer gives INTEGER, while any type
                    // not listed gives TEXT.
                    switch (record.field(i).metaType().id()) {
                    case QMetaType::Double: types.insert(field, "REAL"); break;
                    case QMetaType::Int:
                    case QMetaType::LongLong: types.insert(field, "INTEGER"); break;
                    // Date columns of their own type (the server's); the file keeps them as text.
                    case QMetaType::QDate: types.insert(field, "DATE"); break;
                    case QMetaType::QTime: types.insert(field, "TIME"); break;
                    case QMetaType::QDateTime: types.insert(field, "DATETIME"); break;
                    default: types.insert(field, "TEXT");
                    }
                }
        return types;
    }
};

// Every list: its dialog as the tables give it, the condition it builds, the rows it lists, its
// grid, its export and its close button.
TEST_F(DetailListTest, EachListAsItsTableDescribesIt)
{
    // The fixed day that every date below counts from; the dialog's range becomes yesterday to
    // today.
    const QDate today(2024, 5, 20);
    for (const ListCase& c : Cases()) {
        SCOPED_TRACE(c.className.toStdString());
        const QMap<QString, QString> types = ColumnTypes(c.table);

        // Row A carries a value in every shown column; the others only what the filters read.
        QStringList columns;
        QVariantList values;
        // Collects each shown column that neither the date nor a filter sets, with a value made
        // from its index so each column differs: a REAL field at index 9 gets 109.5, an INTEGER
        // one at index 3 gets 10.
        for (int i = 0; i < c.fields.size(); ++i) {
            const QString& f = c.fields[i];
            if (f == c.dateColumn || c.filterColumns.contains(f))
                continue;
            columns << f;
            if (types.value(f) == "REAL")
                values << 100.5 + i;
            else if (types.value(f) == "INTEGER")
                values << 7 + i;
            else if (types.value(f) == "DATE")
                values << QStringLiteral("2023-04-%1").arg(10 + i);
            else if (types.value(f) == "TIME")
                values << QStringLiteral("08:%1:00").arg(10 + i);
            else if (types.value(f) == "DATETIME")
                values << QStringLiteral("2023-04-05 08:%1:00").arg(10 + i);
            else
                values << QStringLiteral("值%1").arg(f);
        }
        // The filter text 甲%_' is contained in match only if % and _ are taken literally; if they
        // were wildcards it would also be contained in likeWildcards.
        const QString match = QStringLiteral("x甲%_'y");
        const QString likeWildcards = QStringLiteral("x甲AB'y");   // matches only if % and _ were wildcards
        // add inserts one row dated day, owned by user 1 in department 0, with filterValues in the
        // filter columns and, when full, every other shown column; it returns Insert's key.
        auto add = [&](const QDate& day, const QStringList& filterValues, bool full = false) {
            QStringList cols = c.filterColumns;
            QVariantList vals;
            for (const QString& v : filterValues)
                vals << v;
            if (full) {
                cols += columns;
                vals += values;
            }
            return Insert(c.table, QStringList{c.dateColumn, "UserID", "DeptID"} + cols,
                   QVariantList{ui::DateText(day), 1, 0} + vals);
        };
        // Six rows: only a (today, every column filled) and b (yesterday) should be found; the
        // others fall before the range, after it, fail the last filter by its wildcard text, or
        // fail the first filter.
        QStringList all(c.filterColumns.size(), match);
        QStringList lastWrong = all, firstWrong = all;
        lastWrong.last() = likeWildcards;
        firstWrong.first() = QStringLiteral("其他");
        add(today.addDays(-2), all);
        const qlonglong b = add(today.addDays(-1), all);
        const qlonglong a = add(today, all, true);
        add(today, lastWrong);
        add(today, firstWrong);
        add(today.addDays(1), all);

        TDetailListForm* list = Make(c.className);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->objectName(), c.screen);
        // Runs when the list opens its condition dialog: checks the dialog against the case, then
        // enters a range and filter texts and confirms.
        OnModal([&](QDialog* dialog) {
            EXPECT_EQ(dialog->objectName(), c.dialog);
            EXPECT_STREQ(dialog->metaObject()->className(), c.dialogClass.toUtf8().constData());
            EXPECT_EQ(dialog->windowTitle(), c.caption);
            // The dialog offers no close button in its title bar, so it can be closed only through
            // its own buttons.
            EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
            QStringList labels;
            for (QLabel* label : dialog->findChildren<QLabel*>())
                labels << label->text();
            QStringList expectedLabels{c.dateLabel, "至"};
            for (const auto& [label, edit] : c.filters)
                expectedLabels << label;
            // Labels in the order findChildren returns them: the date label, 至, then each filter's
            // label.
            EXPECT_EQ(labels, expectedLabels);
            // Both pickers start at today and show it in the same yyyy-MM-dd form that DateText
            // gives.
            for (const QString& name : {c.startName, c.endName}) {
                auto* picker = Child<TDateEdit>(dialog, name);
                ASSERT_NE(picker, nullptr);
                EXPECT_EQ(picker->date(), today);
                EXPECT_EQ(picker->text(), ui::DateText(today)) << "shown as yyyy-MM-dd";
            }
            // Edits that are date inputs are left out, so only the filters' edits remain; they
            // must match the filters in order.
            QStringList edits;
            for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
                if (!qobject_cast<TDateInput*>(edit))
                    edits << edit->objectName();
            QStringList expectedEdits;
            for (const auto& [label, edit] : c.filters)
                expectedEdits << edit;
            EXPECT_EQ(edits, expectedEdits);
            EXPECT_EQ(Child<QPushButton>(dialog, "bsSkinButton1")->text(), c.confirm);
            EXPECT_EQ(Child<QPushButton>(dialog, "bsSkinButton2")->text(), "关闭");

            // Start moves to yesterday while the end stays today, and every filter gets the same
            // text with %, _ and a quote.
            Child<TDateEdit>(dialog, c.startName)->setDate(today.addDays(-1));
            for (const auto& [label, edit] : c.filters)
                Child<QLineEdit>(dialog, edit)->setText(QStringLiteral("甲%_'"));
            Confirm(dialog);
        });
        Show(list);

        // Date range, then (for the administrator) no scope, then the filters in order.
        QString condition = QStringLiteral("%1>=? and %1<?").arg(c.dateColumn);
        // The end parameter is the day after the chosen end, so the < comparison takes in all of
        // today: 2024-05-20 gives 2024-05-21.
        QVariantList params{"2024-05-19", "2024-05-21"};
        for (const QString& column : c.filterColumns) {
            // As a search of the column's text (through its trigram index, where it has one).
            const SqlDialect::Condition search = SqlDialect::Contains(list->Config().table, {column}, QStringLiteral("甲%_'"));
            EXPECT_TRUE(search.params.contains(QStringLiteral("%甲\\%\\_'%")));
            condition += QStringLiteral(" and ") + search.sql;
            params << search.params;
        }
        // The whole condition must be the date range followed by each filter's piece in
        // filterColumns order, with parameters in the same order.
        EXPECT_EQ(list->Condition.Text().sql, condition);
        EXPECT_EQ(list->Condition.Text().params, params);

        // Row a is today's and b yesterday's, so a comes first.
        EXPECT_EQ(Keys(list), (QList<qlonglong>{a, b})) << "newest first, in range, both filters";
        EXPECT_EQ(CountText(list), "共有：2条记录");
        EXPECT_EQ(VisibleTitles(list), c.titles);

        // Row A as the grid shows it, and as the file holds it.
        QTableView* grid = Grid(list);
        // shown counts visible columns only; the nth visible column must hold fields[n], and
        // hidden columns are skipped.
        int shown = 0;
        QVariantList fileRow;
        for (int col = 0; col < grid->model()->columnCount(); ++col) {
            if (grid->isColumnHidden(col))
                continue;
            const QString field = c.fields[shown++];
            QVariant stored;
            // The value row a was given for this field: today for the date column, match for
            // filter columns, otherwise its entry in values.
            if (field == c.dateColumn)
                stored = ui::DateText(today);
            else if (c.filterColumns.contains(field))
                stored = match;
            else
                stored = values[columns.indexOf(field)];
            const bool real = types.value(field) == "REAL";
            // Amounts (by their titles) as amounts, other numbers in the shortest form.
            const bool amount = real && ui::IsAmountTitle(grid->model()->headerData(col, Qt::Horizontal).toString());
            // A REAL column whose title counts as an amount is shown through AmountText, other
            // REAL columns through NumberText, and anything else as stored text.
            const QString text = amount ? ui::AmountText(stored.toDouble()) : real ? ui::NumberText(stored.toDouble()) : stored.toString();
            EXPECT_EQ(grid->model()->index(0, col).data().toString(), text) << field.toStdString();
            // In the file REAL columns hold numbers and every other column keeps the inserted
            // value, so dates and times stay text.
            fileRow << (real ? QVariant(stored.toDouble()) : stored);
        }
        // Every field was found in a visible column, so the grid shows no more and no fewer than
        // the case lists.
        EXPECT_EQ(shown, c.fields.size());

        // Export runs the export; fileDialogs records the file name each save dialog offered.
        const QList<QVariantList> cells = Export(list);
        ASSERT_FALSE(fileDialogs.isEmpty());
        EXPECT_EQ(fileDialogs.last(), c.file);
        // The title row, then a and b in the grid's order, so cells[1] is row a.
        ASSERT_EQ(cells.size(), 3) << "titles and two rows";
        QStringList fileTitles;
        for (const QVariant& v : cells[0])
            fileTitles << v.toString();
        EXPECT_EQ(fileTitles, c.titles);
        EXPECT_EQ(cells[1], fileRow);

        // The speed button is the screen's 关闭 button.
        Click(Child<QToolButton>(list, "bsSkinSpeedButton3"));
        EXPECT_FALSE(list->isVisible()) << "关闭 closes the screen";
    }
}

// The main window's eight menu items host the lists, each asking for its condition first.
TEST_F(DetailListTest, EachMenuItemHostsItsListAndAsksForItsCondition)
{
    // One main window hosts each list in turn, so each menu item replaces the screen the previous
    // one showed.
    TMainForm main;
    main.show();
    for (const ListCase& c : Cases()) {
        SCOPED_TRACE(c.menu.toStdString());
        bool asked = false;
        // asked turns true only if the dialog that opens is this list's condition dialog; it is
        // confirmed either way so the list can show.
        OnModal([&](QDialog* dialog) {
            asked = dialog->objectName() == c.dialog;
            Confirm(dialog);
        });
        QAction* item = main.MenuAction(c.menu);
        ASSERT_NE(item, nullptr);
        item->trigger();
        EXPECT_TRUE(asked);
        ASSERT_NE(main.CurrentScreen(), nullptr);
        // The hosted screen must be the case's class; static_cast below relies on this.
        EXPECT_STREQ(main.CurrentScreen()->metaObject()->className(), c.className.toUtf8().constData());
        EXPECT_EQ(main.windowTitle(), c.title);
        // No rows were added in this test, so the confirmed condition finds none.
        EXPECT_EQ(CountText(static_cast<TDetailListForm*>(main.CurrentScreen())), "共有：0条记录");
    }
}
}
