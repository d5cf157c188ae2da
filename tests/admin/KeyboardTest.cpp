// The administration screens at the keyboard: Tab in reading order through every editor, Enter
// saving in the small editors, Delete in a list asking as 删除 does, Esc asking before typed
// changes are discarded, and the cursor put into the input a "…不能为空！" message names.
#include "AdminFixture.h"

#include "admin/ChangPwdUnit.h"
#include "admin/ChangeWorkUnit.h"
#include "admin/ProductUnit.h"
#include "admin/SysAreaUnit.h"
#include "admin/SysDatumUnit.h"
#include "admin/SysDeptUnit.h"
#include "admin/SysRoleUnit.h"
#include "admin/SysUserInfoUnit.h"
#include "admin/SysUserUnit.h"
#include "app/LoginUnit.h"
#include "mail/sendMailUnit.h"

#include <QApplication>
#include <QPushButton>
#include <QToolButton>

namespace {
class KeyboardTest : public AdminTest {
protected:
    // The widgets Tab visits, once round from first back to it (a date box that first steps
    // through its own sections counts once).
    static QList<QWidget*> TabRound(QWidget* window, QWidget* first)
    {
        // Focus is given with a Tab reason, then read back from the window, because the widget
        // that really holds focus can differ from first, for instance a child inside it.
        first->setFocus(Qt::TabFocusReason);
        QWidget* start = window->focusWidget();
        QList<QWidget*> round{start};
        // The 80-press cap turns a focus chain that never returns to its start into a reported
        // failure instead of an endless loop.
        for (int presses = 0; presses < 80; ++presses) {
            QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
            QWidget* now = window->focusWidget();
            // Coming back to the start closes the round, and the start is not listed a second
            // time.
            if (now == start)
                return round;
            // Only repeats in a row are skipped, so a widget that keeps focus over several presses
            // is listed once. Three presses inside Birthday give one entry, not three.
            if (now != round.last())
                round << now;
        }
        // The failure is non-fatal and the partial round is still returned, so the comparison in
        // the test also shows how far Tab got.
        ADD_FAILURE() << "Tab never came back to " << first->objectName().toStdString();
        return round;
    }
    // The names of the round's widgets that are among names, in the order Tab reached them.
    static QStringList Named(const QList<QWidget*>& round, const QStringList& names)
    {
        QStringList seen;
        for (QWidget* w : round) {
            // The line edit of an editable choice box stands for the box.
            while (w && !names.contains(w->objectName()) && !w->isWindow())
                w = w->parentWidget();
            // Unlisted widgets are dropped, so extra stops in the chain do not fail a test; only
            // the order of the listed ones counts. A box and its own line edit reached in turn
            // count once.
            if (w && names.contains(w->objectName()) && (seen.isEmpty() || seen.last() != w->objectName()))
                seen << w->objectName();
        }
        return seen;
    }
    static void Key(QWidget* window, const QString& input, Qt::Key key)
    {
        QWidget* w = Child<QWidget>(window, input);
        // The input gets focus before the key, so the window handles the key as if it were typed
        // there.
        w->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(w, key);
    }
    // The inputs a new user needs in the user editor.
    static void NewUser(QDialog* dlg, const QString& login, const QString& name)
    {
        // No password is set here; callers that save a new user fill Pwd themselves.
        SetText(dlg, "LogName", login);
        SetText(dlg, "UseName", name);
        auto* role = Child<QComboBox>(dlg, "RoleName");
        role->setCurrentIndex(role->findText("业务员"));
    }
    static QString Focused(QWidget* window)
    {
        return window->focusWidget() ? window->focusWidget()->objectName() : QStringLiteral("<none>");
    }
};

// An editor to walk: how to show it, and its inputs and buttons in reading order.
struct Editor {
    const char* name;
    // When open is empty, dialog is used instead: the dialog is shown modally and walked while it
    // is up.
    std::function<QWidget*()> open;   // a hosted screen (shown), or nullptr for a dialog
    std::function<QDialog*()> dialog;
    // The first name is where the Tab round starts. The walked names must equal this whole list,
    // so a name missing from the chain or out of order fails.
    QStringList reading;
};
}

TEST_F(KeyboardTest, TabFollowsTheReadingOrderInEveryEditor)
{
    // The hosted screens stay owned here until the test ends, so each one stays alive after its
    // walk.
    std::vector<std::unique_ptr<QWidget>> screens;
    // hosted turns a factory into an opener. make is captured by value and screens by reference,
    // and each call creates, stores, sizes and shows one screen.
    auto hosted = [&](auto make) {
        return [&, make]() -> QWidget* {
            screens.emplace_back(make());
            QWidget* w = screens.back().get();
            w->resize(1100, 700);
            w->show();
            return w;
        };
    };
    const Editor editors[] = {
        {"user editor", nullptr, [] { return new TSysUserInfoForm; },
         {"LogName", "UseName", "Pwd", "Birthday", "DeptName", "RoleName", "Phone", "MovePhone", "eMail", "QQ", "Address",
          "State", "btnSave", "btnClose"}},
        {"password", nullptr, [] { return new TChangPwdForm; },
         {"OldPwd", "NewPwd", "NewPwd1", "bsSkinButton1", "bsSkinButton2"}},
        {"departments", hosted([] { return new TSysDeptForm; }), nullptr,
         {"DeptTreeView", "DeptName", "xh", "bsSkinSpeedButton1", "bsSkinSpeedButton2", "bsSkinSpeedButton4",
          "bsSkinSpeedButton3"}},
        {"areas", hosted([] { return new TSysAreaForm; }), nullptr,
         {"AreaTreeView", "AreaName", "xh", "bsSkinSpeedButton1", "bsSkinSpeedButton2", "bsSkinSpeedButton3",
          "bsSkinSpeedButton4"}},
        {"dictionary", hosted([] { return new TSysDatumForm; }), nullptr,
         {"CodeTreeView", "Datum", "xh", "bsSkinDBGrid1", "bsSkinSpeedButton1", "bsSkinSpeedButton2", "bsSkinSpeedButton3",
          "bsSkinSpeedButton4"}},
        {"products", hosted([] { return new TProductForm; }), nullptr,
         {"bsSkinDBGrid1", "ProductCode", "ProductName", "Type1", "Colors", "cpxh", "BuyPrice", "SalePrice", "Units",
          "bsSkinSpeedButton1", "bsSkinSpeedButton2", "bsSkinSpeedButton3", "bsSkinSpeedButton4"}},
        {"roles", hosted([] { return new TSysRoleForm; }), nullptr,
         {"bsSkinDBGrid1", "RoleName", "FindRole2", "DayMenu", "MonthLMenu", "CustomerMenu", "VisitLMenu", "OrderMenu",
          "CustomerRMenu", "eMailMenu", "CustomerTMenu", "UserMenu", "MoveWorkMenu", "bsSkinSpeedButton1",
          "bsSkinSpeedButton4"}},
        {"work transfer", hosted([] { return new TChangeWorkForm; }), nullptr,
         {"OldPerson", "bsSkinButton1", "bsSkinDBGrid1", "NewPerson", "bsSkinButton2", "NewPerson1", "bsSkinButton3"}},
        {"mail", hosted([] { return new TSendMailForm; }), nullptr,
         {"bsSkinSpeedButton1", "bsSkinSpeedButton3", "SendMail", "bsSkinSpeedButton5", "MailTitle", "MailBody"}},
    };
    for (const Editor& editor : editors) {
        SCOPED_TRACE(editor.name);
        QStringList walked;
        auto walk = [&](QWidget* window) {
            // Every round starts at the editor's first reading entry. Named keeps only the entries
            // listed for that editor.
            const QList<QWidget*> round = TabRound(window, Child<QWidget>(window, editor.reading.first()));
            walked = Named(round, editor.reading);
        };
        if (editor.open) {
            walk(editor.open());
        } else {
            // The handler is registered before Open, because the walk has to run while the modal
            // dialog is showing. It fills walked by reference before Open returns.
            OnModal([&](QDialog* dlg) { walk(dlg); });
            std::unique_ptr<QDialog> dlg(editor.dialog());
            // The cast treats every dialog factory in the table as returning a TEditorDialog.
            static_cast<TEditorDialog*>(dlg.get())->Open();
        }
        EXPECT_EQ(walked, editor.reading);
    }
    // The mail screen asked for its settings on showing.
    EXPECT_EQ(messages, QStringList{"请您先配置SMPT服务器信息！"});
}

// Enter in the name or order input saves. The dictionary needs a code node chosen first, so that
// the entry is stored under that code, which the last query checks.
TEST_F(KeyboardTest, EnterSavesInTheTreeEditors)
{
    TSysDeptForm depts;
    depts.show();
    SetText(&depts, "DeptName", "财务部");
    // Return is used here and keypad Enter for the areas, so both keys are covered.
    Key(&depts, "DeptName", Qt::Key_Return);
    TSysAreaForm areas;
    areas.show();
    SetText(&areas, "AreaName", "浙江省");
    SetText(&areas, "xh", "4");
    Key(&areas, "xh", Qt::Key_Enter);
    TSysDatumForm datum;
    datum.show();
    ClickNode(datum.TreeView(), "紧急程度");
    SetText(&datum, "Datum", "特急");
    Key(&datum, "Datum", Qt::Key_Return);
    // Each of the three saves reports exactly once.
    EXPECT_EQ(messages, QStringList(3, "记录保存成功！"));
    EXPECT_EQ(Count("select count(*) from hb_SysDept where DeptName='财务部'"), 1);
    // No area node was chosen, and the query expects the new area at TopID 0.
    EXPECT_EQ(Count("select count(*) from hb_SysArea where AreaName='浙江省' and TopID=0"), 1);
    EXPECT_EQ(Count("select count(*) from hb_SysCodeChild where Datum='特急' and CodeNum='A016'"), 1);
}

TEST_F(KeyboardTest, EnterSavesInTheUserAndPasswordEditorsButNotOnItsCloseButton)
{
    OnModal([&](QDialog* dlg) {
        NewUser(dlg, "zhang", "张三");
        SetText(dlg, "Pwd", "pw");   // a new user needs a password
        SetText(dlg, "Phone", "010-1234");
        // Return in an ordinary input saves. The dialog stays open with its inputs emptied, which
        // the next line checks.
        Key(dlg, "Phone", Qt::Key_Return);
        EXPECT_EQ(TextOf(dlg, "LogName"), "") << "saved and ready for the next user";
        SetText(dlg, "LogName", "li");
        // The same key on the close button must close the dialog instead of saving the typed "li".
        Key(dlg, "btnClose", Qt::Key_Return);   // Enter on 关闭 closes without saving
    });
    TSysUserInfoForm editor;
    editor.EditMode = "add";
    // The dialog left through 关闭, so Open reports Rejected even though one user was saved.
    EXPECT_EQ(editor.Open(), QDialog::Rejected);
    EXPECT_EQ(Count("select count(*) from hb_SysUser where LogName='zhang' and Phone='010-1234'"), 1);
    EXPECT_EQ(Count("select count(*) from hb_SysUser where LogName='li'"), 0);
    // A single message proves that the Enter on 关闭 saved nothing.
    EXPECT_EQ(messages, QStringList{"记录保存成功！"});

    messages.clear();
    OnModal([&](QDialog* dlg) {
        SetText(dlg, "OldPwd", "admin");
        SetText(dlg, "NewPwd", "n3w");
        SetText(dlg, "NewPwd1", "n3w");
        // Keypad Enter in the last password input saves. The second button is clicked afterwards
        // so that Open returns.
        Key(dlg, "NewPwd1", Qt::Key_Enter);
        Click(Child<QPushButton>(dlg, "bsSkinButton2"));
    });
    TChangPwdForm pwd;
    pwd.Open();
    EXPECT_EQ(messages, QStringList{"密码修改成功，下次请用新密码登录系统！"});
}

TEST_F(KeyboardTest, DeleteInAListAsksAsTheDeleteButtonDoes)
{
    // These rows make sure the users, roles and products screens each have a row to delete. 临时 is
    // given Vis 1 so that the role grid lists it.
    AddUser("zhang", "张三", "1");
    Sql("insert into hb_SysRole(RoleName,FindRole,Vis) values('临时','2',1)");
    Sql("insert into hb_ProductInfo(ProductCode,ProductName,SalePrice) values('P1','产品一',10)");
    struct Screen {
        const char* name;
        std::function<QWidget*()> ready;   // the screen shown with a row or node current
        // The object name of the widget that gets the Delete key.
        const char* list;
        QString rows;                      // what the answer No must leave as it is
    };
    // Screens are kept alive here so each can be used after it is made.
    std::vector<std::unique_ptr<QWidget>> keep;
    auto show = [&](QWidget* w) {
        keep.emplace_back(w);
        w->resize(1100, 700);
        w->show();
        return w;
    };
    const Screen screens[] = {
        {"departments",
         [&] {
             auto* w = static_cast<TSysDeptForm*>(show(new TSysDeptForm));
             ClickNode(w->TreeView(), "行政部");
             return w;
         },
         "DeptTreeView", "select count(*) from hb_SysDept"},
        {"areas",
         [&] {
             auto* w = static_cast<TSysAreaForm*>(show(new TSysAreaForm));
             ClickNode(w->TreeView(), "玄武区");
             return w;
         },
         "AreaTreeView", "select count(*) from hb_SysArea"},
        {"dictionary",
         [&] {
             auto* w = static_cast<TSysDatumForm*>(show(new TSysDatumForm));
             SelectRow(w->Grid(), 0);
             return w;
         },
         "bsSkinDBGrid1", "select count(*) from hb_SysCodeChild"},
        {"users",
         [&] {
             auto* w = static_cast<TSysUserForm*>(show(new TSysUserForm));
             SelectRow(w->Grid(), RowOf(w->Grid(), "LogName", "zhang"));
             return w;
         },
         "bsSkinDBGrid1", "select count(*) from hb_SysUser"},
        {"roles",
         [&] {
             QWidget* w = show(new TSysRoleForm);
             auto* grid = Child<QTableView>(w, "bsSkinDBGrid1");
             SelectRow(grid, RowOf(grid, "RoleName", "临时"));
             return w;
         },
         "bsSkinDBGrid1", "select count(*) from hb_SysRole"},
        {"products",
         [&] {
             QWidget* w = show(new TProductForm);
             SelectRow(Child<QTableView>(w, "bsSkinDBGrid1"), 0);
             return w;
         },
         "bsSkinDBGrid1", "select count(*) from hb_ProductInfo"},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        // Questions are cleared per screen, so the check below sees only this screen's first
        // question.
        questions.clear();
        QWidget* w = s.ready();
        // The count is taken after the screen is ready, so it already includes any rows that
        // showing the screen wrote.
        const int before = Count(s.rows);
        // The queued No answers the next question, so the first Delete must leave the count
        // unchanged. The queued Yes then removes exactly one row.
        Answer({false});
        Key(w, s.list, Qt::Key_Delete);
        EXPECT_EQ(questions, QStringList{"提示|是否删除当前记录？"});
        EXPECT_EQ(Count(s.rows), before);
        Answer({true});
        Key(w, s.list, Qt::Key_Delete);
        EXPECT_EQ(Count(s.rows), before - 1);
    }
}

TEST_F(KeyboardTest, EscAsksBeforeTypedChangesAreDiscarded)
{
    const int zhang = AddUser("zhang", "张三", "1");
    // Nothing typed: Esc closes at once.
    OnModal([&](QDialog* dlg) { Key(dlg, "LogName", Qt::Key_Escape); });
    TSysUserInfoForm untouched;
    EXPECT_EQ(untouched.Open(), QDialog::Rejected);
    EXPECT_TRUE(questions.isEmpty());

    // Typed: asked; No keeps the dialog and what was typed, Yes closes it and stores nothing.
    OnModal([&](QDialog* dlg) {
        SetText(dlg, "Phone", "139");
        Answer({false});
        Key(dlg, "Phone", Qt::Key_Escape);
        // Answering No leaves the dialog open with no result set, and the typed text kept.
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
        EXPECT_EQ(TextOf(dlg, "Phone"), "139");
        Answer({true});
        // The second Esc comes from a different input, so the question does not depend on where
        // focus is. Yes then closes the dialog.
        Key(dlg, "Address", Qt::Key_Escape);
    });
    TSysUserInfoForm edited;
    edited.EditMode = "edit";
    edited.RecordID = zhang;
    EXPECT_EQ(edited.Open(), QDialog::Rejected);
    EXPECT_EQ(questions, QStringList(2, "提示|是否放弃所做的修改？"));
    // The typed "139" was discarded, so the stored phone is still empty.
    EXPECT_EQ(Value("select Phone from hb_SysUser where ID=?", {zhang}).toString(), "");

    // After an add was stored, the emptied boxes hold nothing to lose.
    questions.clear();
    OnModal([&](QDialog* dlg) {
        NewUser(dlg, "wang", "王五");
        SetText(dlg, "Pwd", "pw");
        // Saving an add empties the inputs, so the Esc that follows finds nothing to lose and asks
        // nothing.
        Click(Child<QPushButton>(dlg, "btnSave"));
        Key(dlg, "LogName", Qt::Key_Escape);
    });
    TSysUserInfoForm added;
    EXPECT_EQ(added.Open(), QDialog::Rejected);
    EXPECT_TRUE(questions.isEmpty());

    // The password dialog alike.
    OnModal([&](QDialog* dlg) {
        SetText(dlg, "OldPwd", "admin");
        Answer({true});
        // The one change is the typed old password, and that alone is enough for the question.
        Key(dlg, "OldPwd", Qt::Key_Escape);
    });
    TChangPwdForm pwd;
    EXPECT_EQ(pwd.Open(), QDialog::Rejected);
    EXPECT_EQ(questions, QStringList{"提示|是否放弃所做的修改？"});
}

TEST_F(KeyboardTest, TheCursorGoesToTheInputAnEmptyMessageNames)
{
    struct Case {
        const char* message;
        const char* input;
    };
    // The user editor, field by field.
    OnModal([&](QDialog* dlg) {
        const Case cases[] = {{"登录名称不能为空！", "LogName"}, {"用户名称不能为空！", "UseName"}, {"所属角色不能为空！", "RoleName"}};
        for (const Case& c : cases) {
            messages.clear();
            // Focus is moved away before each click, so the check sees focus being moved to the
            // reported input.
            Child<QWidget>(dlg, "Address")->setFocus();
            // Each save reports only the first empty required input.
            Click(Child<QPushButton>(dlg, "btnSave"));
            EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(Focused(dlg), QString::fromUtf8(c.input));
            // The reported input is filled so that the next click reaches the next case. RoleName
            // is a choice box and stays unfilled, as the last case.
            if (QString::fromUtf8(c.input) != QLatin1String("RoleName"))
                SetText(dlg, QString::fromUtf8(c.input), "x");
        }
    });
    TSysUserInfoForm user;
    user.Open();

    OnModal([&](QDialog* dlg) {
        // bsSkinButton1 is the saving button here. The old password is checked first, then the new
        // one.
        Click(Child<QPushButton>(dlg, "bsSkinButton1"));
        EXPECT_EQ(Focused(dlg), "OldPwd");
        SetText(dlg, "OldPwd", "admin");
        Click(Child<QPushButton>(dlg, "bsSkinButton1"));
        EXPECT_EQ(Focused(dlg), "NewPwd");
    });
    TChangPwdForm pwd;
    pwd.Open();
    // Only the last two messages are compared, so earlier messages in the list do not matter.
    EXPECT_EQ(messages.mid(messages.size() - 2), (QStringList{"旧密码不能为空！", "新密码不能为空！"}));

    // Hosted screens: the name of a department, an area, an entry, a role, a product; the
    // receiver of a transfer.
    TSysDeptForm dept;
    dept.show();
    // bsSkinSpeedButton2 is the save command on these screens. With nothing typed, the name input
    // is the one reported.
    Press(&dept, "bsSkinSpeedButton2");
    EXPECT_EQ(Focused(&dept), "DeptName");
    TSysRoleForm role;
    role.show();
    Press(&role, "bsSkinSpeedButton2");
    EXPECT_EQ(Focused(&role), "RoleName");
    TProductForm product;
    product.show();
    // The code is filled, so the empty name is what the product save reports.
    SetText(&product, "ProductCode", "P9");
    Press(&product, "bsSkinSpeedButton2");
    EXPECT_EQ(Focused(&product), "ProductName");
    TChangeWorkForm transfer;
    transfer.show();
    // Each transfer button checks its own receiver box, and the cursor goes to that box.
    Press(&transfer, "bsSkinButton2");
    EXPECT_EQ(Focused(&transfer), "NewPerson");
    Press(&transfer, "bsSkinButton3");
    EXPECT_EQ(Focused(&transfer), "NewPerson1");
    EXPECT_EQ(messages.mid(messages.size() - 5), (QStringList{"部门名称不能为空！", "角色名称不能为空！", "产品名称不能为空！",
                                                               "接收人不能为空！", "接收人不能为空！"}));

    // The login window.
    TLoginForm login;
    login.show();
    Child<QLineEdit>(&login, "txtPwd")->setFocus();
    // With the name empty, focus moves from the password input to the name. Once a name is given,
    // the empty password is named and focused instead.
    Click(Child<QToolButton>(&login, "SpeedButton2"));
    EXPECT_EQ(Focused(&login), "txtName");
    Child<QLineEdit>(&login, "txtName")->setText("admin");
    Click(Child<QToolButton>(&login, "SpeedButton2"));
    EXPECT_EQ(Focused(&login), "txtPwd");
}
