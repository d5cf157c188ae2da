#pragma once
// Shared ground of the administration screens' tests: a fixed clock, the administrator logged in,
// screens shown as windows of their own, and helpers that drive trees, grids and inputs by name.
#include "TestSupport.h"

#include "data/Clock.h"
#include "ui/QueryModel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTreeWidget>

#include <memory>

class AdminTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(9, 30, 0)));
        LoginAsAdmin();
    }
    void TearDown() override
    {
        EXPECT_TRUE(errors.isEmpty()) << "standard error box: " << errors.join(" | ").toStdString();
        TCrmTest::TearDown();
    }

    // A hosted screen shown on its own (its show event loads it), with the mode the main window sets.
    template <class T> std::unique_ptr<T> Show(const QString& editMode = QStringLiteral("add"))
    {
        auto screen = std::make_unique<T>();
        screen->EditMode = editMode;
        screen->resize(1100, 700);
        screen->show();
        return screen;
    }
    template <class T> static void Reshow(T& screen, const QString& editMode = QStringLiteral("add"))
    {
        screen.hide();
        screen.EditMode = editMode;
        screen.show();
    }

    // The sentences of the error boxes shown so far (without the engine's detail), taken away so
    // that the test's end finds none left.
    QStringList TakeErrors()
    {
        QStringList sentences;
        for (const QString& error : errors)
            sentences << error.section(QLatin1Char('\n'), 0, 0);
        errors.clear();
        return sentences;
    }

    static void Press(QObject* screen, const QString& button) { Click(Child<QAbstractButton>(screen, button)); }

    // The tree as indented lines ("  " per level), to compare whole shapes.
    static QStringList Outline(QTreeWidget* tree)
    {
        QStringList lines;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            int depth = 0;
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                ++depth;
            lines << QString(depth * 2, QLatin1Char(' ')) + (*it)->text(0);
        }
        return lines;
    }
    // The occurrence-th node (in tree order) showing text.
    static QTreeWidgetItem* Node(QTreeWidget* tree, const QString& text, int occurrence = 0)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text && occurrence-- == 0)
                return *it;
        ADD_FAILURE() << "no node " << text.toStdString();
        return nullptr;
    }
    // A real click on a node.
    static void ClickNode(QTreeWidget* tree, QTreeWidgetItem* node)
    {
        ASSERT_NE(node, nullptr);
        QCoreApplication::sendPostedEvents();   // pending layouts settle before the node is aimed at
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        EXPECT_EQ(tree->currentItem(), node) << "the click missed " << node->text(0).toStdString();
    }
    static void ClickNode(QTreeWidget* tree, const QString& text, int occurrence = 0)
    {
        ClickNode(tree, Node(tree, text, occurrence));
    }
    static QStringList ChildTexts(QTreeWidgetItem* node)
    {
        QStringList texts;
        for (int i = 0; node && i < node->childCount(); ++i)
            texts << node->child(i)->text(0);
        return texts;
    }


    // The row of a grid whose field shows text (-1 when none does).
    static int RowOf(QTableView* grid, const QString& field, const QString& text)
    {
        return Column(grid, field).indexOf(text);
    }

    int AddDept(const QString& name, int topId = 0, int xh = 9)
    {
        return Sql("insert into hb_SysDept(DeptName,TopID,Date1,xh) values(?,?,'2026-01-01',?)", {name, topId, xh})
            .lastInsertId()
            .toInt();
    }
    int AddArea(const QString& name, int topId, int xh = 9)
    {
        return Sql("insert into hb_SysArea(AreaName,TopID,xh) values(?,?,?)", {name, topId, xh}).lastInsertId().toInt();
    }
};
