// The conventions the shared blocks give every screen: read-only inputs, number and date checks,
// fitted grid columns, editor sizes, tool buttons, and where message boxes go.
#include "TestSupport.h"

#include "data/dmUnit.h"
#include "ui/DateInput.h"
#include "ui/EditorDialog.h"
#include "ui/FormParts.h"
#include "ui/InputRules.h"
#include "ui/QueryModel.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A small editor on the blocks: labelled inputs in the shared rows, 保存 and 关闭.
class TSampleEditor : public TEditorDialog {
public:
    // Lays out eight inputs in four rows of two labelled columns. With withMemo it adds a memo
    // named Memo1 on a fifth row, which the size test treats as the only part that may grow in
    // height.
    explicit TSampleEditor(bool withMemo)
    {
        auto* grid = new QGridLayout;
        code = ui::Text(this, "Code");
        name = ui::Text(this, "Name");
        // Made read-only at construction, so the shared read-only look and focus policy apply
        // before any test touches it; the tab test expects Tab from Code to skip it and land on
        // Price.
        name->setReadOnly(true);
        price = ui::Number(this, "Price");
        // The third argument is the name the number check uses in its fault message: a bad cost is
        // reported as 成本价格, not by its row label 产品成本 (see the fourth case below).
        cost = ui::Number(this, "Cost", "成本价格");
        birthday = new TDateInput(this, "Birthday");
        kind = ui::Choice(this, "Kind", {"甲", "乙"});
        last = ui::Text(this, "Last");
        ui::Row(grid, 0, 0, "编号：", code);
        ui::Row(grid, 0, 1, "客户名称：", name);
        ui::Row(grid, 1, 0, "销售价格：", price);
        ui::Row(grid, 1, 1, "产品成本：", cost);
        ui::Row(grid, 2, 0, "出生日期：", birthday);
        ui::Row(grid, 2, 1, "类别：", kind);
        ui::Row(grid, 3, 0, "备注：", last);
        if (withMemo)
            ui::Row(grid, 4, 0, "详细介绍：", ui::Memo(this, "Memo1"), false, 2);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(grid);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(ui::Button(this, "btnSave", "保存"));
        buttons->addWidget(ui::Button(this, "btnClose", "关闭"));
        layout->addLayout(buttons);
    }
    // Goes through SaveByMode so that the number and date checks run first; saved then shows
    // whether they let the save reach SaveRecord.
    void Save() { SaveByMode(); }
    int saved = 0;

    QLineEdit *code, *name, *price, *cost, *last;
    TDateInput* birthday;
    QComboBox* kind;

protected:
    // Only counts, writing nothing, so each case can tell whether a save got past the checks.
    void SaveRecord() override { ++saved; }
};

class BlocksTest : public TCrmTest {
protected:
    // Shows the window and waits until it is active, since Tab moves and QApplication::focusWidget
    // are only checked there. The assertion fails the test but returns only from this helper.
    static void Activate(QWidget* w)
    {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    // The active palette's base colour, by which the tests tell a read-only input's look from a
    // writable one's.
    static QColor Base(const QWidget* w) { return w->palette().color(QPalette::Active, QPalette::Base); }
};
}

TEST_F(BlocksTest, AReadOnlyInputLooksReadOnlyAndTabPassesOverIt)
{
    TSampleEditor editor(false);
    Activate(&editor);
    editor.code->setFocus();
    QTest::keyClick(editor.code, Qt::Key_Tab);
    EXPECT_TRUE(editor.price->hasFocus()) << "the read-only customer name is skipped";
    EXPECT_NE(Base(editor.name), Base(editor.code));
    // A click still reaches it, so that its text can be copied.
    EXPECT_EQ(editor.name->focusPolicy(), Qt::ClickFocus);

    // Made writable again, it looks and tabs like any input.
    editor.name->setReadOnly(false);
    EXPECT_EQ(Base(editor.name), Base(editor.code));
    editor.code->setFocus();
    QTest::keyClick(editor.code, Qt::Key_Tab);
    EXPECT_TRUE(editor.name->hasFocus());

    // The same for a choice box whose text is read-only and for a multi-line box.
    editor.kind->lineEdit()->setReadOnly(true);
    EXPECT_EQ(editor.kind->focusPolicy(), Qt::ClickFocus);
    // A plain QPlainTextEdit not made by ui::Memo still gets the read-only colour and click focus,
    // so the convention reaches multi-line boxes made directly as well.
    QPlainTextEdit memo;
    const QColor writable = Base(&memo);
    memo.setReadOnly(true);
    EXPECT_NE(Base(&memo), writable);
    EXPECT_EQ(memo.focusPolicy(), Qt::ClickFocus);
}

TEST_F(BlocksTest, ANumberOrDateThatIsNotOneIsNamedAndNothingIsSaved)
{
    struct Case {
        const char* price;
        const char* cost;
        const char* birthday;
        const char* message;   // empty: saved
        // The objectName of the input expected to hold the focus after a refused save.
        const char* focused;
    };
    const Case cases[] = {
        {"12.5", "3", "1985-06-15", "", ""},
        {"", "", "", "", ""},                                           // empty inputs are no fault
        {"abc", "3", "", "销售价格不是有效的数字！", "Price"},         // named by its label
        {"12", "十元", "", "成本价格不是有效的数字！", "Cost"},         // named as marked
        {"12", "3", "1985-6", "出生日期不是有效的日期！", "Birthday"},
    };
    TSampleEditor editor(false);
    Activate(&editor);
    // One editor serves every case; messages and saved are reset each time, and all three inputs
    // are set anew so no earlier case's text leaks in.
    for (const Case& c : cases) {
        messages.clear();
        editor.saved = 0;
        editor.price->setText(c.price);
        editor.cost->setText(c.cost);
        editor.birthday->setText(c.birthday);
        editor.Save();
        // An empty message (first character zero) means the save must go through with no box
        // shown.
        if (*c.message == 0) {
            EXPECT_TRUE(messages.isEmpty()) << c.price << c.cost << c.birthday;
            EXPECT_EQ(editor.saved, 1);
        } else {
            EXPECT_EQ(messages, QStringList{c.message});
            EXPECT_EQ(editor.saved, 0) << c.message;
            EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focused) << "the faulty input gets the focus";
        }
    }
    // The last case left price at "12", so it reads as 12.0; once cleared, the input gives a null
    // value rather than 0.
    EXPECT_EQ(ui::NumberValue(editor.price).toDouble(), 12.0);
    editor.price->clear();
    EXPECT_TRUE(ui::NumberValue(editor.price).isNull());
}

TEST_F(BlocksTest, GridColumnsFitTheFirstRowsUpToACap)
{
    dm();
    TQueryModel model;
    QTableView grid;
    ui::SetupGrid(&grid);
    grid.setModel(&model);
    model.SetTitles({"编号", "客户名称", "备注"});
    const QString name = "广州天河华信科技有限公司第一分公司";
    // The memo is 200 copies of one character, far wider than the cap, so its column should stop
    // at exactly 320 pixels.
    model.Open("select ? as Code, ? as Customer, ? as Memo", {"C1", name, QString(200, QChar(0x5B57))});
    ui::FitColumns(&grid);
    const QFontMetrics metrics(grid.font());
    EXPECT_GE(grid.columnWidth(1), metrics.horizontalAdvance(name)) << "the whole name is readable";
    EXPECT_GT(grid.columnWidth(1), grid.horizontalHeader()->sectionSizeHint(1)) << "wider than its title";
    EXPECT_EQ(grid.columnWidth(2), 320) << "a long text is capped";
    EXPECT_GE(grid.columnWidth(0), grid.horizontalHeader()->sectionSizeHint(0)) << "a short column keeps its title readable";
    EXPECT_EQ(grid.horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive) << "the user can still drag";

    // A reloaded model is fitted again once the event loop runs, without a call.
    model.Open("select ? as Code, ? as Customer, ? as Memo", {"C2", "短", ""});
    // Narrowed by hand after a short reload; the next reload with the long name must widen it
    // again on its own, once qWait(0) lets queued events run.
    grid.setColumnWidth(1, 33);
    QTest::qWait(0);
    model.Open("select ? as Code, ? as Customer, ? as Memo", {"C2", name, ""});
    QTest::qWait(0);
    EXPECT_GE(grid.columnWidth(1), metrics.horizontalAdvance(name));
}

TEST_F(BlocksTest, EditorsKeepEveryInputVisibleAndGrowOnlyIntoMemos)
{
    TSampleEditor plain(false);
    Activate(&plain);
    EXPECT_GE(plain.minimumWidth(), plain.layout()->sizeHint().width());
    EXPECT_GE(plain.minimumHeight(), plain.layout()->sizeHint().height());
    // Without a memo, maximum height equals minimum height, so the dialog cannot be stretched into
    // empty space.
    EXPECT_EQ(plain.maximumHeight(), plain.minimumHeight()) << "nothing to grow into: no empty band";
    plain.resize(plain.minimumWidth() + 300, plain.minimumHeight());
    QTest::qWait(0);
    EXPECT_GT(plain.code->width(), plain.code->sizeHint().width()) << "inputs take the extra width";

    TSampleEditor withMemo(true);
    Activate(&withMemo);
    // With a memo, the dialog may grow by more than 200 pixels in height.
    EXPECT_GT(withMemo.maximumHeight(), withMemo.minimumHeight() + 200);
    auto* memo = withMemo.findChild<QPlainTextEdit*>("Memo1");
    const int before = memo->height();
    // Of the 150 extra pixels, the memo must take at least 140; the test leaves 10 pixels of
    // slack.
    withMemo.resize(withMemo.width(), withMemo.height() + 150);
    QTest::qWait(0);
    EXPECT_GE(memo->height(), before + 140) << "the memo takes the room";
}

TEST_F(BlocksTest, ToolButtonsShareOneIconSizeAndCaptionPlace)
{
    QWidget bar;
    QList<QToolButton*> buttons;
    // Four different standard icons share one caption, so any difference in size hint could only
    // come from the icons.
    for (auto icon : {QStyle::SP_FileIcon, QStyle::SP_DesktopIcon, QStyle::SP_TrashIcon, QStyle::SP_DialogCloseButton})
        buttons << ui::ToolButton(&bar, "b", "新增", icon);
    for (QToolButton* b : buttons) {
        EXPECT_EQ(b->iconSize(), QSize(ui::ToolIconSize, ui::ToolIconSize));
        // The icon's first available size must be the tool size itself, so it is never scaled from
        // another size.
        EXPECT_EQ(b->icon().availableSizes().value(0), QSize(ui::ToolIconSize, ui::ToolIconSize));
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_EQ(b->sizeHint(), buttons.first()->sizeHint()) << "same caption, same place";
    }
}

TEST_F(BlocksTest, MessageBoxesGoToTheWindowThatRaisedThem)
{
    QWidget main;
    main.resize(800, 600);
    Activate(&main);
    // With only main active, message boxes are parented to it.
    EXPECT_EQ(ui::BoxParent(), &main);
    TSampleEditor editor(false);
    // Keeping its own window flags, the editor stays a separate window while being a child of
    // main. With the focus inside it, boxes go to the editor.
    editor.setParent(&main, editor.windowFlags());
    Activate(&editor);
    editor.code->setFocus();
    EXPECT_EQ(ui::BoxParent(), &editor);
}
