#pragma once
// Shared ground of the plan and desk tests: a fixed clock, two salespeople in two departments with
// one of them logged in, and helpers that read grids and fill inputs by their names.
#include "TestSupport.h"

#include "data/Clock.h"
#include "ui/QueryModel.h"
#include "ui/DateInput.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

class PlansTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(10, 20, 30)));
        me = AddUser("zhang", "张三", "1", 1, 1);
        other = AddUser("li", "李四", "1", 1, 2);
        LoginAs(me);
    }


    // The stored field names behind the visible columns.
    static QStringList Fields(QTableView* grid)
    {
        auto* model = qobject_cast<TQueryModel*>(grid->model());
        QStringList fields;
        for (int c = 0; model && c < model->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                fields << model->record().fieldName(c);
        return fields;
    }
    static QDate DateOf(QObject* dialog, const QString& name) { return Child<TDateEdit>(dialog, name)->date(); }
    static void SetDate(QObject* dialog, const QString& name, const QDate& date)
    {
        Child<TDateEdit>(dialog, name)->setDate(date);
    }
    static QString Caption(QObject* dialog, QWidget* input)
    {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->buddy() == input)
                return label->text();
        return {};
    }

    int me = 0;
    int other = 0;
};
