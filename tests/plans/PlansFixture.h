#pragma once
// Shared ground of the plan and desk tests: a fixed clock, two salespeople in two departments with
// one of them logged in, and helpers that read grids and fill inputs by their names.
#include "TestSupport.h"

#include "core/Clock.h"
#include "ui/QueryModel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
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

    int Count(const QString& sql, const QVariantList& params = {}) { return Value(sql, params).toInt(); }

    // The texts of one stored field down a grid over a TQueryModel (all rows fetched).
    static QStringList Column(QTableView* grid, const QString& field)
    {
        auto* model = qobject_cast<TQueryModel*>(grid->model());
        QStringList texts;
        if (!model)
            return texts;
        while (model->canFetchMore())
            model->fetchMore();
        const int col = model->FieldIndex(field);
        for (int r = 0; r < model->rowCount(); ++r)
            texts << model->index(r, col).data().toString();
        return texts;
    }
    // The visible header titles of a grid, left to right.
    static QStringList Titles(QTableView* grid)
    {
        QStringList titles;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                titles << grid->model()->headerData(c, Qt::Horizontal).toString();
        return titles;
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
    static void SelectRow(QTableView* grid, int row)
    {
        int col = 0;
        while (col < grid->model()->columnCount() && grid->isColumnHidden(col))
            ++col;
        const QModelIndex index = grid->model()->index(row, col);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }
    static void SetText(QObject* dialog, const QString& name, const QString& text)
    {
        QWidget* w = Child(dialog, name);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(text);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            c->setCurrentText(text);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            m->setPlainText(text);
        else
            ADD_FAILURE() << "no text input " << name.toStdString();
    }
    static QString TextOf(QObject* dialog, const QString& name)
    {
        QWidget* w = Child(dialog, name);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return e->text();
        if (auto* c = qobject_cast<QComboBox*>(w))
            return c->currentText();
        if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            return m->toPlainText();
        ADD_FAILURE() << "no text input " << name.toStdString();
        return {};
    }
    static QStringList Items(QObject* parent, const QString& name)
    {
        auto* box = Child<QComboBox>(parent, name);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    static QDate DateOf(QObject* dialog, const QString& name) { return Child<QDateEdit>(dialog, name)->date(); }
    static void SetDate(QObject* dialog, const QString& name, const QDate& date)
    {
        Child<QDateEdit>(dialog, name)->setDate(date);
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
