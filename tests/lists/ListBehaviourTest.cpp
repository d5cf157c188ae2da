// How the detail lists behave around their conditions: data scope, the shared week/month dialog,
// cancelled and failing conditions, colours, read-only grids, long exports and query plans.
#include "ListsFixture.h"

#include "data/DbError.h"
#include "data/SqlDialect.h"
#include "lists/DetailLists.h"
#include "sales/DueUnit.h"
#include "files/Texts.h"

#include <QColor>
#include <QComboBox>

namespace {
class ListBehaviourTest : public ListsTest {
protected:
    const TDetailListConfig& customers = DetailListConfig(TDetailKind::Customer);

    // Roles with each kind of data scope, and a user of each.
    void AddScopedUsers()
    {
        // FindRole gives each role's data scope; the cases below expect 1 for the department, 2
        // for the user's own rows and 3 for every row.
        Sql("insert into hb_SysRole(ID,RoleName,FindRole,Vis) values(60,'部门经理','1',1),(61,'业务','2',1),(62,'总监','3',1)");
        // The salespeople's rights, which the server checks on every write as the menus do.
        for (const char* role : {"部门经理", "业务", "总监"})
            Sql("insert into hb_SysPower(RoleName,MenuName) select ?,MenuName from hb_SysPower where RoleName='业务员'", {role});
        // The scope parameters below expect deptUser and ownUser in department 2 and allUser in
        // department 3.
        deptUser = AddUser("d", "部门甲", "1", 60, 2);
        ownUser = AddUser("o", "本人乙", "1", 61, 2);
        allUser = AddUser("a", "总监丙", "1", 62, 3);
    }
    int deptUser = 0, ownUser = 0, allUser = 0;
};

TEST_F(ListBehaviourTest, TheRolesDataScopeLimitsEveryCondition)
{
    AddScopedUsers();
    const QDate today(2024, 5, 20);
    // Four rows of the same day and name, differing only in owner and department; the
    // administrator's row is in department 0.
    const qlonglong own = AddRow(customers, today, ownUser, 2, {"CusName"}, {"甲方"});
    const qlonglong colleague = AddRow(customers, today, deptUser, 2, {"CusName"}, {"甲方"});
    const qlonglong other = AddRow(customers, today, allUser, 3, {"CusName"}, {"甲方"});
    const qlonglong admins = AddRow(customers, today, 1, 0, {"CusName"}, {"甲方"});

    // Each user with the scope piece expected in the condition, its parameter if any, and the rows
    // it should see, newest first.
    struct Case {
        int user;
        QString scope;
        QVariant value;
        QList<qlonglong> rows;
    } cases[] = {
        {deptUser, " and DeptID=?", qlonglong(2), {colleague, own}},   // "1": the department's rows
        {ownUser, " and UserID=?", qlonglong(ownUser), {own}},        // "2": the user's own rows
        {allUser, "", {}, {admins, other, colleague, own}},           // anything else: every row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        LoginAs(c.user);
        TDetailListForm* list = Make("TLCustomerForm");
        ConfirmNext(customers, today, today, {{"CusName", "甲"}});
        Show(list);
        // The scope piece comes right after the date range, before the text filters (the name
        // matched as typed and by its search key).
        const SqlDialect::Condition name = SqlDialect::Contains(customers.table, {"CusName"}, "甲");
        EXPECT_TRUE(name.sql.contains(SqlDialect::Like("CusName")));
        EXPECT_EQ(list->Condition.Text().sql, "Date1>=? and Date1<?" + c.scope + " and " + name.sql);
        // Parameters follow the SQL's order: the date range, the scope value only when there is
        // one, then the name search's parameters.
        QVariantList params{"2024-05-20", "2024-05-21"};
        if (c.value.isValid())
            params << c.value;
        params << name.params;
        EXPECT_EQ(list->Condition.Text().params, params);
        EXPECT_EQ(Keys(list), c.rows);
    }
}

TEST_F(ListBehaviourTest, ThePaymentListsDepartmentScopeReadsWhatThePaymentEditorWrote)
{
    AddScopedUsers();
    // The customer and order are the user's who sees only his own rows: within both payers' scopes.
    const int cus = int(Insert("hb_CustomerInfo", {"Customer", "CusName", "UserID", "DeptID"}, {"华信科技", "华信", ownUser, 2}));
    Insert("hb_OrderInfo", {"OrderID", "CusId", "CusName", "htMoney", "yfMoney", "UserID", "DeptID"},
           {"SO-1", cus, "华信", 1000.0, 0.0, ownUser, 2});
    // Two payments entered by users of two departments through the editor.
    auto enter = [&](int user, const QString& number, const QString& amount) {
        LoginAs(user);
        OnModal([&](QDialog* dialog) {
            auto* form = qobject_cast<TDueForm*>(dialog);
            ASSERT_NE(form, nullptr);
            form->ReceiveOrder("SO-1", QString::number(cus), "华信", "1000");
            Child<QLineEdit>(form, "DueNum")->setText(number);
            Child<QLineEdit>(form, "Amount")->setText(amount);
            auto* payer = Child<QComboBox>(form, "DueUser");
            payer->setCurrentIndex(payer->findText("部门甲"));
            Click(Child<QPushButton>(form, "btnSave"));
        });
        TDueForm editor;
        editor.EditMode = "add";
        editor.Open();
    };
    // Both payments name the same payer, and the entering users are in different departments.
    enter(ownUser, "D-1", "100");   // department 2
    enter(allUser, "D-2", "200");   // department 3
    EXPECT_EQ(messages, (QStringList{"记录已保存！", "记录已保存！"}));
    // D-1 carries department 2; the list below must show deptUser D-1 only, though D-2 names the
    // same payer.
    EXPECT_EQ(Value("select DeptID from hb_Due where DueNum='D-1'").toInt(), 2);

    LoginAs(deptUser);
    const TDetailListConfig& dues = DetailListConfig(TDetailKind::Due);
    TDetailListForm* list = Make("TLDueForm");
    ConfirmNext(dues, QDate(2024, 5, 20), QDate(2024, 5, 20));
    Show(list);
    ASSERT_EQ(Keys(list).size(), 1);
    EXPECT_EQ(list->Model()->FieldValue(0, "DueNum").toString(), "D-1");
}

TEST_F(ListBehaviourTest, WeekAndMonthPlansShareOneDialogButKeepTheirOwnConditions)
{
    const TDetailListConfig& weeks = DetailListConfig(TDetailKind::WeekWork);
    const TDetailListConfig& months = DetailListConfig(TDetailKind::MonthWork);
    // The week row falls on the 13th; month rows fall on the 1st and the 13th, so only the month
    // row of the 1st lies in the month list's range.
    const qlonglong week = AddRow(weeks, QDate(2024, 5, 13));
    const qlonglong month = AddRow(months, QDate(2024, 5, 1));
    AddRow(months, QDate(2024, 5, 13));

    TDetailListForm* weekList = Make("TLWeekWorkForm");
    TDetailListForm* monthList = Make("TLMonthWorkForm");
    // kind keeps ListKind as each showing of the shared dialog sets it: empty for the week list, 0
    // for the month list.
    QString kind = "unset";
    OnModal([&](QDialog* dialog) {
        auto* shared = qobject_cast<TLWeekWorkCForm*>(dialog);
        ASSERT_NE(shared, nullptr);
        kind = shared->ListKind;
        SetRange(dialog, weeks, QDate(2024, 5, 13), QDate(2024, 5, 19));
        Confirm(dialog);
    });
    Show(weekList);
    EXPECT_EQ(kind, "");
    OnModal([&](QDialog* dialog) {
        auto* shared = qobject_cast<TLWeekWorkCForm*>(dialog);
        ASSERT_NE(shared, nullptr);
        kind = shared->ListKind;
        SetRange(dialog, months, QDate(2024, 5, 1), QDate(2024, 5, 1));
        Confirm(dialog);
    });
    Show(monthList);
    EXPECT_EQ(kind, "0");

    EXPECT_EQ(Keys(weekList), QList<qlonglong>{week}) << "the month list's condition never reaches the week list";
    EXPECT_EQ(Keys(monthList), QList<qlonglong>{month});
    // The second parameter is the day after the chosen end: 13 to 19 May gives 2024-05-20.
    EXPECT_EQ(weekList->Condition.Text().params.mid(0, 2), (QVariantList{"2024-05-13", "2024-05-20"}));
    EXPECT_EQ(monthList->Condition.Text().params.mid(0, 2), (QVariantList{"2024-05-01", "2024-05-02"}));

    // A new condition of the week list leaves the month list as it was.
    ConfirmNext(weeks, QDate(2024, 5, 1), QDate(2024, 5, 31));
    // A new range for the week list alone; the month list's parameters and rows must stay as they
    // were.
    Find(weekList);
    EXPECT_EQ(monthList->Condition.Text().params.mid(0, 2), (QVariantList{"2024-05-01", "2024-05-02"}));
    EXPECT_EQ(Keys(monthList), QList<qlonglong>{month});
}

TEST_F(ListBehaviourTest, AStartAfterTheEndFindsNothing)
{
    AddRow(customers, QDate(2024, 5, 20));
    AddRow(customers, QDate(2024, 5, 21));
    TDetailListForm* list = Make("TLCustomerForm");
    // Start 21 May, end 20 May: no row can satisfy both comparisons.
    ConfirmNext(customers, QDate(2024, 5, 21), QDate(2024, 5, 20));
    Show(list);
    EXPECT_TRUE(Keys(list).isEmpty());
    EXPECT_EQ(CountText(list), "共有：0条记录");
}

TEST_F(ListBehaviourTest, DatesStoredWithATimeOfDayCountForTheirDay)
{
    // Orders carry their record date with a time; a one-day range on it finds that day's rows.
    const qlonglong row = Insert("hb_OrderInfo", {"TumoverDate", "UserID", "DeptID"}, {"2024-05-20 17:45:00", 1, 0});
    // A row at midnight of the next day is left out, since the end parameter 2024-05-21 is
    // exclusive.
    Insert("hb_OrderInfo", {"TumoverDate", "UserID", "DeptID"}, {"2024-05-21 00:00:00", 1, 0});
    TDetailListForm* list = Make("TLOrderForm");
    ConfirmNext(DetailListConfig(TDetailKind::Order), QDate(2024, 5, 20), QDate(2024, 5, 20));
    Show(list);
    EXPECT_EQ(Keys(list), QList<qlonglong>{row});
}

TEST_F(ListBehaviourTest, NothingIsQueriedOrExportedBeforeAFirstConditionAndClosingKeepsTheLastOne)
{
    const qlonglong first = AddRow(customers, QDate(2024, 5, 20));
    TDetailListForm* list = Make("TLCustomerForm");

    // The first dialog cancelled: no rows, no count, and an export holds the titles only.
    CancelNext();
    // The first condition dialog is cancelled, so the list has no condition yet.
    Show(list);
    EXPECT_EQ(list->Model()->columnCount(), 0) << "nothing was queried";
    EXPECT_TRUE(list->Condition.isEmpty());
    EXPECT_EQ(CountText(list), "");
    // An export then holds only the title row, one cell for each of the configuration's columns.
    const QList<QVariantList> cells = Export(list);
    ASSERT_EQ(cells.size(), 1);
    EXPECT_EQ(cells[0].size(), customers.columns.size());
    EXPECT_EQ(cells[0].first().toString(), "客户编号");

    // Confirmed once, then 查找 and showing again cancelled: the condition stays and its rows
    // are read again.
    ConfirmNext(customers, QDate(2024, 5, 20), QDate(2024, 5, 20));
    Find(list);
    EXPECT_EQ(Keys(list), QList<qlonglong>{first});
    const TSqlCondition confirmed = list->Condition.Text();

    // A row added after the condition was confirmed is found once a cancelled Find reruns the same
    // condition.
    const qlonglong second = AddRow(customers, QDate(2024, 5, 20));
    CancelNext();
    Find(list);
    EXPECT_EQ(list->Condition.Text().sql, confirmed.sql);
    EXPECT_EQ(list->Condition.Text().params, confirmed.params);
    EXPECT_EQ(Keys(list), (QList<qlonglong>{second, first}));
    EXPECT_EQ(CountText(list), "共有：2条记录");

    // Hiding and showing again with the dialog cancelled also reruns the kept condition, now
    // finding all three rows.
    list->hide();
    const qlonglong third = AddRow(customers, QDate(2024, 5, 20));
    CancelNext();
    Show(list);
    EXPECT_EQ(Keys(list), (QList<qlonglong>{third, second, first}));
}

TEST_F(ListBehaviourTest, AConditionThatFailsKeepsThePreviousRowsCountAndCondition)
{
    const qlonglong row = AddRow(customers, QDate(2024, 5, 20));
    TDetailListForm* list = Make("TLCustomerForm");
    ConfirmNext(customers, QDate(2024, 5, 20), QDate(2024, 5, 20));
    Show(list);
    const TSqlCondition good = list->Condition.Text();

    // A condition that names a missing column throws DbError, and the list keeps its previous
    // condition, rows and count.
    EXPECT_THROW(list->ApplyCondition(TDetailCondition{{}, {{"NoSuchColumn=?", {1}}}}), DbError);
    EXPECT_EQ(list->Condition.Text().sql, good.sql);
    EXPECT_EQ(Keys(list), QList<qlonglong>{row});
    EXPECT_EQ(list->RowCount(), 1);
    EXPECT_EQ(CountText(list), "共有：1条记录");

    // A later showing cancelled reruns the good condition without an error.
    list->hide();
    // Showing again with the dialog cancelled reruns the good condition, and no error is shown.
    CancelNext();
    Show(list);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    EXPECT_EQ(Keys(list), QList<qlonglong>{row});
}

TEST_F(ListBehaviourTest, PaymentRowsAreColouredByTheirState)
{
    const TDetailListConfig& dues = DetailListConfig(TDetailKind::Due);
    // IsDel: 1 for a payment that was reversed, -1 for its reversal, 0 for a plain payment.
    const QStringList extra{"DueNum", "Amount", "IsDel"};
    AddRow(dues, QDate(2024, 5, 20), 1, 0, extra, {"D-1", 100.0, 1});    // reversed since
    AddRow(dues, QDate(2024, 5, 20), 1, 0, extra, {"D-1", -100.0, -1});  // the reversal
    AddRow(dues, QDate(2024, 5, 20), 1, 0, extra, {"D-2", 50.0, 0});
    TDetailListForm* list = Make("TLDueForm");
    ConfirmNext(dues, QDate(2024, 5, 20), QDate(2024, 5, 20));
    Show(list);
    QAbstractItemModel* model = Grid(list)->model();
    auto colour = [&](int row, int col) { return model->index(row, col).data(Qt::ForegroundRole).value<QColor>(); };
    // Columns 1 through the configuration's column count are checked in each row; column 0 is not.
    for (int col = 1; col <= dues.columns.size(); ++col) {
        EXPECT_EQ(colour(0, col), QColor(0, 0, 0));
        EXPECT_EQ(colour(1, col), QColor("#ff0000"));
        EXPECT_EQ(colour(2, col), QColor("#000080"));
    }
}

TEST_F(ListBehaviourTest, TheGridsAreReadOnly)
{
    const qlonglong row = AddRow(customers, QDate(2024, 5, 20), 1, 0, {"CusCode"}, {"C-1"});
    TDetailListForm* list = Make("TLCustomerForm");
    ConfirmNext(customers, QDate(2024, 5, 20), QDate(2024, 5, 20));
    Show(list);
    QTableView* grid = Grid(list);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    // Ctrl+Delete, F2 and typing must change nothing: the row stays, its code stays, and no
    // question is asked.
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::keyClicks(grid, "X");
    EXPECT_EQ(Value("select count(*) from hb_CustomerInfo").toInt(), 1);
    EXPECT_EQ(Value("select CusCode from hb_CustomerInfo where ID=?", {row}).toString(), "C-1");
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(ListBehaviourTest, AnExportWritesEveryRowNotOnlyThoseTheGridFetched)
{
    // A recursive query inserts 1,200 customers dated the same day, coded C1 to C1200, with
    // CusSumMoney set to the same number.
    Sql("with recursive n(i) as (select 1 union all select i+1 from n where i<1200) "
        "insert into hb_CustomerInfo(CusCode,CusSumMoney,Date1,UserID,DeptID) select 'C'||i,i,'2024-05-20',1,0 from n");
    TDetailListForm* list = Make("TLCustomerForm");
    ConfirmNext(customers, QDate(2024, 5, 20), QDate(2024, 5, 20));
    Show(list);
    EXPECT_EQ(CountText(list), "共有：1200条记录");
    // The grid must hold fewer rows than the count, so the export cannot rely on what the grid has
    // fetched.
    ASSERT_LT(list->Model()->rowCount(), 1200) << "the grid should fetch lazily";
    // A current row is set so the export can be shown to leave it where it was.
    Grid(list)->selectRow(3);

    const QList<QVariantList> cells = Export(list, "all.xls");
    ASSERT_EQ(cells.size(), 1201);
    // Newest first: C1200 heads the file and C1 ends it.
    EXPECT_EQ(cells[1].first().toString(), "C1200");   // newest first
    EXPECT_EQ(cells[1200].first().toString(), "C1");
    // Column 9 is CusSumMoney, filled with the row's number.
    EXPECT_EQ(cells[1][9].toString(), "1200") << "a text column holding digits stays text";
    EXPECT_EQ(ui::CurrentRow(Grid(list)), 3) << "the current row stays";
}

// Every list, for every kind of data scope, reads its rows through an index: no scan of the
// table and no sort of all matching rows before the first ones show.
TEST_F(ListBehaviourTest, EveryListsQueriesUseAnIndex)
{
    AddScopedUsers();
    const struct {
        QString className;
        TDetailKind kind;
    } lists[] = {{"TLCustomerForm", TDetailKind::Customer}, {"TLCusPersonForm", TDetailKind::CusPerson},
                 {"TLVisitForm", TDetailKind::Visit},       {"TLOrderForm", TDetailKind::Order},
                 {"TLDueForm", TDetailKind::Due},           {"TLDayWorkForm", TDetailKind::DayWork},
                 {"TLWeekWorkForm", TDetailKind::WeekWork}, {"TLMonthWorkForm", TDetailKind::MonthWork}};
    for (const auto& l : lists) {
        const TDetailListConfig& config = DetailListConfig(l.kind);
        // Each list's table gets filler rows, with its date column passed to FillForPlans.
        FillForPlans(config.table, {config.dateColumn});
        // The searched column filled as in a database in use: with the filler rows' names empty
        // the server's planner took a search to match almost nothing and now and then preferred
        // the trigram index to the date index.
        if (testdb::OnServer()) {
            const QString column = config.filters.first().column;
            // Empty names get 名称 followed by the row's key, and analyze refreshes the planner's
            // statistics.
            Sql(QString("update %1 set %2='名称'||%3 where %2 is null").arg(config.table, column, config.key));
            Sql("analyze " + config.table);
        }
    }
    for (const auto& l : lists) {
        const TDetailListConfig& config = DetailListConfig(l.kind);
        // Each user with the columns the plan's search is expected to lead with: none for every
        // row, DeptID for the department, UserID for a user's own rows.
        for (const auto& [user, lead] : {std::pair{allUser, QStringList()}, std::pair{deptUser, QStringList{"DeptID"}},
                                         std::pair{ownUser, QStringList{"UserID"}}}) {
            SCOPED_TRACE((l.className + " " + lead.join(' ')).toStdString());
            LoginAs(user);
            TDetailListForm* list = Make(l.className);
            ConfirmNext(config, QDate(2024, 5, 1), QDate(2024, 5, 31), {{config.filters.first().edit, "x"}});
            Show(list);
            // The rows query is planned with the SQL and bound values the grid actually ran; the
            // count statement is planned with its own SQL and parameters.
            const QSqlQuery shown = list->Model()->query();
            const TQueryPlan rows = TQueryPlan::Of(shown.lastQuery(), shown.boundValues());
            const TStatement counted = list->Statement().Count();
            const TQueryPlan count = TQueryPlan::Of(counted.sql, counted.params);
            for (const TQueryPlan* p : {&rows, &count}) {
                // Both the rows and the count must search by the lead columns and the date column,
                // without reading the table from end to end.
                EXPECT_TRUE(p->Searches(lead, config.dateColumn)) << p->text.toStdString();
                EXPECT_FALSE(p->ScansFromEndToEnd()) << p->text.toStdString();
            }
            // The rows query must not sort, so the first rows can show before all matches are
            // read.
            EXPECT_FALSE(rows.Sorts()) << rows.text.toStdString();
        }
    }
}
}

namespace {
TEST_F(ListBehaviourTest, EnterInTheDialogConfirmsAndEscapeCloses)
{
    const qlonglong row = AddRow(customers, QDate(2024, 5, 20), 1, 0, {"CusName"}, {"华信"});
    TDetailListForm* list = Make("TLCustomerForm");
    // Return in the name edit confirms the dialog, so the condition ends with the name's LIKE
    // pattern.
    OnModal([](QDialog* dialog) {
        auto* name = Child<QLineEdit>(dialog, "CusName");
        name->setFocus();
        name->setText("华");
        QTest::keyClick(name, Qt::Key_Return);
    });
    Show(list);
    EXPECT_EQ(Keys(list), QList<qlonglong>{row});
    EXPECT_EQ(list->Condition.Text().params.last(), "%华%");

    OnModal([](QDialog* dialog) {
        Child<QLineEdit>(dialog, "CusName")->setText("无此客户");
        // Escape closes the dialog unconfirmed: the changed name never reaches the condition, and
        // the kept condition is rerun.
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    Find(list);
    EXPECT_EQ(list->Condition.Text().params.last(), "%华%") << "Esc closes like 关闭";
    EXPECT_EQ(Keys(list), QList<qlonglong>{row});
}
}
