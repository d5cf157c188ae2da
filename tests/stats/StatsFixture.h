/*
 * Base fixture for the statistics tests. SetUp fixes the clock at 2026-03-15 10:20:30, inserts
 * role 7 and three users (boss holding role 7, other in department 2), and logs in as the
 * administrator. Run opens the main window lazily on its first call, triggers a menu action and
 * returns the screen hosted under a class name. Tests that change the login therefore reset main
 * first to get a fresh window. The Add helpers write rows straight into the tables, taking
 * department 2 for other and 1 for everyone else. Rows, Titles and Bars read back what a screen
 * shows.
 */
#pragma once
// Shared ground of the statistics tests: a fixed clock in the middle of a month, two salespeople
// of different departments, rows made directly in the database, and readers of the grids and
// charts of the statistics screens.
#include "TestSupport.h"

#include "data/Clock.h"
#include "app/MainUnit.h"
#include "stats/StatScreen.h"
#include "ui/BarChart.h"
#include "ui/QueryModel.h"

#include <QAction>
#include <QTableView>

#include <memory>

class StatsTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(10, 20, 30)));
        Sql("insert into hb_SysRole(ID,RoleName,FindRole,Vis) values(7,'部门经理','1',1)");
        me = AddUser("zhang", "张三", "1", 1, 1);       // own rows only
        other = AddUser("li", "李四", "1", 1, 2);
        boss = AddUser("zhao", "赵六", "1", 7, 1);      // department 1
        LoginAsAdmin();
    }
    void TearDown() override
    {
        // The window is destroyed before the base teardown runs.
        main.reset();
        TCrmTest::TearDown();
    }

    // The real main window, logged in as the current user; statistics open through its menu.
    void OpenMain()
    {
        main = std::make_unique<TMainForm>();
        main->resize(1280, 800);
        main->show();
    }
    // A window already open is reused, so a second command can land on the same hosted screen. A
    // missing or differently typed screen yields null plus a recorded failure.
    template <class T> T* Run(const char* menuItem, const char* className)
    {
        if (!main)
            OpenMain();
        main->MenuAction(QString::fromUtf8(menuItem))->trigger();
        auto* screen = qobject_cast<T*>(main->HostedScreen(QString::fromUtf8(className)));
        EXPECT_NE(screen, nullptr) << menuItem << " hosted no " << className;
        return screen;
    }

    int AddCustomer(const QString& name, int userId, const QString& date1, const QString& visState = {},
                    int deptId = -1)
    {
        // The default department follows the owner: other gets 2; me, boss and any other id, 0
        // included, get 1.
        if (deptId < 0)
            deptId = userId == other ? 2 : 1;
        // A null visState is bound as a typed null string, so the column gets NULL. LastVisDate is
        // always 2026-02-01. The new row's key is returned.
        return Sql("insert into hb_CustomerInfo(Customer,CusName,UserID,UserName,DeptID,Date1,VisState,LastVisDate) "
                   "values(?,?,?,?,?,?,?,?)",
                   {name, name, userId, UserName(userId), deptId, date1, visState.isNull() ? QVariant(QMetaType::fromType<QString>()) : visState,
                    "2026-02-01"})
            .lastInsertId()
            .toInt();
    }
    void AddVisit(int cusId, int userId = 1)
    {
        Sql("insert into hb_VisitInfo(CusID,CusName,VisDate,UserID,Date1) values(?,'x','2026-02-01',?,'2026-02-01')",
            {cusId, userId});
    }
    // A cusId of 0 binds a typed null, leaving the order without a customer. OrderIDs run SO-1,
    // SO-2, … from the counter.
    void AddOrder(int userId, const QString& date1, const QVariant& amount, int cusId = 0)
    {
        Sql("insert into hb_OrderInfo(OrderID,CusId,CusName,htMoney,UserID,UserName,DeptID,Date1) values(?,?,'x',?,?,?,?,?)",
            {QStringLiteral("SO-%1").arg(++orders), cusId == 0 ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(cusId),
             amount, userId, UserName(userId), userId == other ? 2 : 1, date1});
    }
    // The payment's Date1 is its due date, and each payment points at order SO-1. DueNum comes
    // from its own counter, as D-1, D-2, ….
    void AddPayment(const QString& dueUser, double amount, const QString& dueDate, int userId = 1, int isDel = 0)
    {
        Sql("insert into hb_Due(DueNum,OrderID,Amount,DueDate,DueUser,UserID,UserName,DeptID,Date1,IsDel) "
            "values(?,'SO-1',?,?,?,?,?,?,?,?)",
            {QStringLiteral("D-%1").arg(++payments), amount, dueDate, dueUser, userId, UserName(userId),
             userId == other ? 2 : 1, dueDate, isDel});
    }
    QString UserName(int userId) { return Value("select UseName from hb_SysUser where ID=?", {userId}).toString(); }

    // Every row of a screen's grid as the texts of its visible cells, all rows fetched.
    static QList<QStringList> Rows(const TStatScreen* screen)
    {
        TQueryModel* model = screen->Model();
        // The model fetches in batches, so every remaining batch is pulled before the rows are
        // read.
        while (model->canFetchMore())
            model->fetchMore();
        QList<QStringList> rows;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                if (!screen->Grid()->isColumnHidden(c))
                    cells << model->index(r, c).data().toString();
            rows << cells;
        }
        return rows;
    }
    static QStringList Titles(const TStatScreen* screen)
    {
        QStringList titles;
        for (int c = 0; c < screen->Model()->columnCount(); ++c)
            if (!screen->Grid()->isColumnHidden(c))
                titles << screen->Model()->headerData(c, Qt::Horizontal).toString();
        return titles;
    }
    // The chart's bars as "label=value" texts.
    static QStringList Bars(const TStatScreen* screen)
    {
        QStringList texts;
        // Values print through QString::number, so 900.0 reads "900" and 200.25 reads "200.25".
        for (const TBarChart::Bar& bar : screen->Chart()->Bars())
            texts << bar.label + QLatin1Char('=') + QString::number(bar.value);
        return texts;
    }

    // Stays null until the first Run opens the window; tests reset it to force a new login's
    // window.
    std::unique_ptr<TMainForm> main;
    int me = 0;
    int other = 0;
    int boss = 0;
    int orders = 0;
    int payments = 0;
};

// gtest uses this to print row lists in failure messages: one bracketed row per line, with its
// cells joined by " | ".
inline void PrintTo(const QList<QStringList>& rows, std::ostream* os)
{
    for (const QStringList& row : rows)
        *os << "\n  [" << row.join(" | ").toStdString() << "]";
}
