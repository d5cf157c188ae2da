// The recipient picker: searching all users' contacts, appending results with check boxes,
// ticking by click or Space, and the addresses "确定" hands back.
#include "MailFixture.h"

#include "mail/getReadMailUnit.h"

#include <QStandardItemModel>

namespace {
class RecipientPickerTest : public MailTest {
protected:
    // Collects the text of one column for every row of the picker's grid, top to bottom, so a test
    // can compare a whole column against one expected list.
    static QStringList Column(QDialog* picker, int column)
    {
        auto* grid = Child<QTableView>(picker, "DBGridEh1");
        QStringList texts;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            texts << grid->model()->index(r, column).data().toString();
        return texts;
    }
    // Turns each row's column 0 check state into 1 when fully checked and 0 otherwise, so a
    // partially checked state would count as unticked.
    static QList<int> Ticks(QDialog* picker)
    {
        auto* grid = Child<QTableView>(picker, "DBGridEh1");
        QList<int> ticks;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            ticks << (grid->model()->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked ? 1 : 0);
        return ticks;
    }
    // Fills the search box and then presses the search button, the same path a user takes, so the
    // grid is read only after that search has run.
    static void Search(QDialog* picker, const QString& text)
    {
        Child<QLineEdit>(picker, "txtFind")->setText(text);
        Click(Child<QPushButton>(picker, "bsSkinButton3"));
    }
    // Clicks 3 pixels left of and below the top-right corner of the row's first cell, which is
    // still inside it. The click goes to the viewport because the view's cells are drawn there,
    // not on the view itself.
    static void ClickTick(QDialog* picker, int row)
    {
        auto* grid = Child<QTableView>(picker, "DBGridEh1");
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.topRight() + QPoint(-3, 3));
    }
    // Registers the handler to run against the modal picker and then opens it. Seeding the result
    // with "unchanged" lets a test tell a picker closed without confirming (the string is kept)
    // from one that confirmed with nothing usable (the string becomes empty).
    QString Pick(std::function<void(QDialog*)> handler)
    {
        OnModal(std::move(handler));
        QString addresses = "unchanged";
        TgetReadMailForm::Pick(nullptr, &addresses);
        return addresses;
    }
};

TEST_F(RecipientPickerTest, SearchesEveryUsersContactsAndAppendsEachSearch)
{
    SeeEveryOwner();
    // This contact belongs to another user, so finding it in the first search shows the search
    // covers every owner once SeeEveryOwner has run.
    AddContact("甲公司", "王五", "wang@jia.test", other);
    AddContact("乙公司", "赵六", "zhao@yi.test", me);
    AddContact("丙公司", "甲方联系人", "", me);
    AddContact("丁公司", "钱七", "qian@ding.test", me);
    const QString result = Pick([&](QDialog* picker) {
        EXPECT_EQ(picker->windowTitle(), "选择收件人");
        auto* grid = Child<QTableView>(picker, "DBGridEh1");
        QStringList titles;
        for (int c = 0; c < 4; ++c)
            titles << grid->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(titles, (QStringList{"选择", "客户名称", "联系人", "邮箱"}));

        Search(picker, "");
        EXPECT_EQ(messages, QStringList{"查询条件不能为空！"});
        // With "甲", the first contact matches by customer name and the third by contact name, so
        // two rows appear, and the second has no address.
        Search(picker, "甲");   // customer name or contact name
        EXPECT_EQ(Column(picker, 1), (QStringList{"甲公司", "丙公司"}));
        EXPECT_EQ(Column(picker, 3), (QStringList{"wang@jia.test", ""}));
        ClickTick(picker, 0);
        // The grid already holds 2 rows; "公司" matches all four contacts, which become rows 3 to 6,
        // so the grid has 6 rows and row 0 keeps its tick.
        Search(picker, "公司");   // appended below, the first search's tick kept
        EXPECT_EQ(Column(picker, 2), (QStringList{"王五", "甲方联系人", "王五", "赵六", "甲方联系人", "钱七"}));
        EXPECT_EQ(Ticks(picker), (QList<int>{1, 0, 0, 0, 0, 0}));
        // As a SQL LIKE wildcard "%" would match every contact, so a row count that stays at 6
        // shows the search text is treated literally.
        Search(picker, "%");   // matched literally: no contact has it
        EXPECT_EQ(grid->model()->rowCount(), 6);
    });
    EXPECT_EQ(result, "unchanged");   // closed by the test without 确定
}

TEST_F(RecipientPickerTest, TickedRowsWithAnAddressAreJoinedOnceEach)
{
    AddContact("甲公司", "王五", "wang@jia.test", me);
    AddContact("甲公司", "无邮箱", "", me);
    // The spaces around this address are dropped in the result.
    AddContact("甲公司", "赵六", " zhao@jia.test ", me);
    // This address differs from the first only in letter case, and the result holds it once, so
    // duplicates are compared without regard to case and the first spelling is kept.
    AddContact("甲公司", "王五大写", "WANG@jia.test", me);
    AddContact("甲公司", "钱七", "qian@jia.test", me);
    const QString result = Pick([&](QDialog* picker) {
        Search(picker, "甲公司");
        auto* grid = Child<QTableView>(picker, "DBGridEh1");
        ClickTick(picker, 0);
        ClickTick(picker, 1);
        // Space ticks the current row, whichever cell of it is current.
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(2, 2));
        QTest::keyClick(grid, Qt::Key_Space);
        grid->setCurrentIndex(grid->model()->index(3, 1));
        QTest::keyClick(grid, Qt::Key_Space);
        // Ticked and cleared again.
        ClickTick(picker, 4);
        // The second click on the same box clears the tick set by the first.
        ClickTick(picker, 4);
        EXPECT_EQ(Ticks(picker), (QList<int>{1, 1, 1, 1, 0}));
        Click(Child<QPushButton>(picker, "bsSkinButton1"));
    });
    // Rows 0 to 3 are ticked: row 1 has no address and row 3 repeats row 0, which leaves two
    // addresses joined by ";" in row order, with no spaces.
    EXPECT_EQ(result, "wang@jia.test;zhao@jia.test");
}

TEST_F(RecipientPickerTest, NothingUsableTickedGivesAnEmptyResultAndCloseGivesNone)
{
    AddContact("甲公司", "无邮箱", "", me);
    // The only ticked row has no address, so confirming returns an empty string rather than
    // leaving the seed unchanged.
    EXPECT_EQ(Pick([&](QDialog* picker) {
                  Search(picker, "甲");
                  ClickTick(picker, 0);
                  Click(Child<QPushButton>(picker, "bsSkinButton1"));
              }),
              "");
    EXPECT_EQ(Pick([&](QDialog* picker) {
                  Search(picker, "甲");
                  ClickTick(picker, 0);
                  // The second button closes the picker without a result, even though a row is
                  // ticked.
                  Click(Child<QPushButton>(picker, "bsSkinButton2"));
              }),
              "unchanged");
    // Enter in the search box searches and never closes the picker; Esc closes it.
    EXPECT_EQ(Pick([&](QDialog* picker) {
                  auto* find = Child<QLineEdit>(picker, "txtFind");
                  find->setText("甲");
                  find->setFocus();
                  QTest::keyClick(find, Qt::Key_Return);
                  EXPECT_TRUE(picker->isVisible());
                  EXPECT_EQ(Column(picker, 2), QStringList{"无邮箱"});
                  QTest::keyClick(picker, Qt::Key_Escape);
              }),
              "unchanged");
}
}
