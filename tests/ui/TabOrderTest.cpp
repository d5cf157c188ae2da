// Tab through every editor of the screen catalogue as a person reads it: the editor opens with the
// focus in its first input, and each Tab moves to the next input to the right on the same line,
// else to the first one on the next line, the buttons last.
#include "TestSupport.h"

#include "data/Clock.h"
#include "app/ScreenCatalog.h"
#include "ui/EditorDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest-spi.h>

#include <memory>

namespace {
class TabOrderTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(16, 0, 0)));
        LoginAsAdmin();
    }

    // Where a widget stands on the screen.
    static QRect Place(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }
    // a comes before b as a person reads: a line above, or on the same line (the two overlap in
    // height by most of the smaller one) further left.
    static bool ReadsBefore(const QWidget* a, const QWidget* b)
    {
        const QRect ra = Place(a), rb = Place(b);
        const int overlap = std::min(ra.bottom(), rb.bottom()) - std::max(ra.top(), rb.top());
        const bool sameLine = overlap > std::min(ra.height(), rb.height()) / 2;
        return sameLine ? ra.left() < rb.left() : ra.top() < rb.top();
    }
    static QString Name(const QWidget* w)
    {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    }

    // The widgets Tab visits from the first one, once round.
    static QList<QWidget*> TabWalk(QWidget* window)
    {
        QList<QWidget*> walk;
        QWidget* start = QApplication::focusWidget();
        if (!start || !window->isAncestorOf(start))
            return walk;
        QWidget* current = start;
        for (int i = 0; i < 80; ++i) {
            walk << current;
            QTest::keyClick(current, Qt::Key_Tab);
            current = QApplication::focusWidget();
            if (!current || current == start || walk.contains(current))
                break;
        }
        return walk;
    }

    void CheckEditor(QDialog* window)
    {
        const QString name = window->objectName();
        SCOPED_TRACE(name.toStdString());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget* first = QApplication::focusWidget();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(qobject_cast<QAbstractButton*>(first), nullptr)
            << name.toStdString() << " opens with the focus on " << Name(first).toStdString() << ", not in an input";
        const QList<QWidget*> walk = TabWalk(window);
        QStringList names;
        for (const QWidget* w : walk)
            names << Name(w);
        // Inputs in reading order, then the button row in reading order.
        auto isButton = [](const QWidget* w) { return qobject_cast<const QPushButton*>(w) != nullptr; };
        for (int i = 1; i < walk.size(); ++i) {
            const QWidget* before = walk[i - 1];
            const QWidget* after = walk[i];
            if (isButton(before) && !isButton(after))
                ADD_FAILURE() << name.toStdString() << ": an input after the buttons: " << names.join(" → ").toStdString();
            else if (isButton(before) == isButton(after) && !ReadsBefore(before, after))
                ADD_FAILURE() << name.toStdString() << ": " << Name(before).toStdString() << " → " << Name(after).toStdString()
                              << " goes back against the reading order: " << names.join(" → ").toStdString();
        }
        window->reject();
    }
};

TEST_F(TabOrderTest, EveryEditorTabsInReadingOrderFromItsFirstInput)
{
    const TScreenCatalog& catalog = ScreenCatalog();
    int checked = 0;
    for (const QString& className : catalog.EditorNames()) {
        std::unique_ptr<TEditorDialog> editor(catalog.CreateEditor(className, nullptr));
        ASSERT_NE(editor, nullptr) << className.toStdString();
        editor->EditMode = QStringLiteral("add");
        OnModal([&](QDialog* dialog) {
            CheckEditor(dialog);
            ++checked;
        });
        editor->Open();
    }
    EXPECT_EQ(checked, catalog.EditorNames().size());
}

// The check itself: an editor that opens on its button, or whose lower line is reached before the
// upper one, is reported.
TEST_F(TabOrderTest, AnEditorTabbingAgainstTheReadingOrderIsReported)
{
    // The failures CheckEditor reports on dialog, caught instead of failing this test.
    auto reported = [this](QDialog* dialog) {
        testing::TestPartResultArray results;
        {
            testing::ScopedFakeTestPartResultReporter catcher(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                              &results);
            dialog->show();
            CheckEditor(dialog);
        }
        QStringList texts;
        for (int i = 0; i < results.size(); ++i)
            texts << QString::fromUtf8(results.GetTestPartResult(i).message());
        return texts.join("\n");
    };
    QDialog dialog;
    dialog.setObjectName("BackwardsForm");
    auto* save = new QPushButton("保存", &dialog);
    auto* lower = new QLineEdit(&dialog);
    lower->setObjectName("Lower");
    auto* upper = new QLineEdit(&dialog);
    upper->setObjectName("Upper");
    auto* grid = new QGridLayout(&dialog);
    grid->addWidget(upper, 0, 0);
    grid->addWidget(lower, 1, 0);
    grid->addWidget(save, 2, 0);
    EXPECT_TRUE(reported(&dialog).contains("opens with the focus on QPushButton")) << reported(&dialog).toStdString();
    lower->setFocus();
    const QString backwards = reported(&dialog);
    EXPECT_TRUE(backwards.contains("Lower → Upper goes back against the reading order")) << backwards.toStdString();
    // In reading order nothing is reported.
    QWidget::setTabOrder(upper, lower);
    QWidget::setTabOrder(lower, save);
    upper->setFocus();
    EXPECT_EQ(reported(&dialog), "");
}
}
