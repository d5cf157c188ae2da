#pragma once
// Shared ground of the customer screens' tests: a fixed clock, a salesperson logged in, rows made
// directly in the database, and helpers that drive grids and the customer picker by their names.
#include "TestSupport.h"

#include "data/Clock.h"
#include "ui/QueryModel.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>


class CustomersTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(10, 20, 30)));
        me = AddUser("zhang", "张三", "1", 1, 1);
        other = AddUser("li", "李四", "1", 1, 2);
        LoginAs(me);
    }

    int AddCustomer(const QString& code, const QString& customer, int userId, const QString& date1 = "2026-01-01",
                    const QString& shortName = {})
    {
        return Sql("insert into hb_CustomerInfo(CusCode,Customer,CusName,UserID,UserName,Date1) values(?,?,?,?,?,?)",
                   {code, customer, shortName, userId, "u" + QString::number(userId), date1})
            .lastInsertId()
            .toInt();
    }
    int AddContact(int cusId, const QString& cusName, const QString& person, int userId,
                   const QString& date1 = "2026-01-01")
    {
        return Sql("insert into hb_CustomerPerson(CusID,CusName,PersonName,UserID,Date1) values(?,?,?,?,?)",
                   {cusId, cusName, person, userId, date1})
            .lastInsertId()
            .toInt();
    }
    int AddVisit(int cusId, const QString& cusName, const QString& code, int userId, const QString& visDate,
                 const QString& visTime, const QString& date1 = "2026-01-01")
    {
        return Sql("insert into hb_VisitInfo(VisCode,CusID,CusName,VisDate,VisTime,UserID,Date1) values(?,?,?,?,?,?,?)",
                   {code, cusId, cusName, visDate, visTime, userId, date1})
            .lastInsertId()
            .toInt();
    }

    static QStringList Titles(QTableView* grid, int first = 0)
    {
        QStringList titles;
        for (int c = first; c < grid->model()->columnCount(); ++c)
            titles << grid->model()->headerData(c, Qt::Horizontal).toString();
        return titles;
    }

    // Types text into a widget key by key, as a person would (also characters without a key code).
    static void Type(QWidget* widget, const QString& text)
    {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(widget, &press);
            QApplication::sendEvent(widget, &release);
        }
    }

    // Queues the picker: searches for text and double-clicks the given row of the result.
    void PickCustomer(const QString& text, int row = 0)
    {
        OnModal([text, row](QDialog* picker) {
            EXPECT_EQ(picker->objectName(), "getCustomerForm");
            Child<QLineEdit>(picker, "CusName")->setText(text);
            Click(Child<QPushButton>(picker, "bsSkinButton1"));
            auto* grid = Child<QTableView>(picker, "bsSkinDBGrid1");
            ASSERT_GT(grid->model()->rowCount(), row) << "picker found too few customers for " << text.toStdString();
            DoubleClickRow(grid, row);
        });
    }

    // For a test whose user picks and writes for other owners' customers: his role sees every
    // owner (the salespeople's rights otherwise), as on the server he may write only within his
    // scope. Logs him in again under it.
    void SeeEveryOwner()
    {
        Sql("insert into hb_SysRole(ID,RoleName,FindRole,Vis) values(5,'经理','0',1)");
        Sql("insert into hb_SysPower(RoleName,MenuName) select '经理',MenuName from hb_SysPower where RoleName='业务员'");
        Sql("update hb_SysUser set RoleID=5,RoleName='经理' where ID=?", {me});
        LoginAs(me);
    }

    int me = 0;
    int other = 0;
};
