/*
 * Builds the main window and runs the session in it. A static table drives the menu: each entry
 * opens a modal editor, hosts a screen in the central panel, runs a command or asks to exit.
 * Hosted screens come from the screen catalog, are created once, cached by class name in `hosted`
 * and swapped by hiding the current one, with the desk (TWarnForm) as the fallback. The first show
 * runs FormShow, which hosts the desk, hides what the role is not granted, fills the status bar
 * and starts the background jobs. Closing asks once, records the answer in exitConfirmed and emits
 * Exiting; ReturnToLogin clears the session and runs FormShow again after a new login.
 */
#include "app/PoolReturn.h"
#include "app/MainUnit.h"

#include "app/BackupUnit.h"
#include "data/AuditTrail.h"
#include "data/Clock.h"
#include "app/LoginUnit.h"
#include "app/ReminderUnit.h"
#include "app/ScreenCatalog.h"
#include "customers/GlobalSearchUnit.h"
#include "data/Schema.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"
#include "ui/EditorDialog.h"
#include "ui/FormParts.h"
#include "ui/GridView.h"
#include "ui/HostedScreen.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QShortcut>
#include <QSqlQuery>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// The session's user, filled at login and read here for the role, department and name.
// ReturnToLogin resets it to a default-constructed value before asking for a new user.
TCurrentUser CurrentUser;

namespace {
// Set by the constructor and returned by MainForm(); null until the window has been constructed.
TMainForm* mainForm = nullptr;

// Decides how BuildMenu wires an entry: open a submenu, add a separator, open an editor, host a
// screen, ask to exit or call a function.
enum class Kind { Submenu, Modal, Hosted, Separator, Exit, Command };

// The members left out of an entry stay as their defaults, so a short initializer such as {"N6",
// "-", Kind::Separator} has no target, mode, title or command.
struct MenuItem {
    const char* name;
    const char* caption;
    Kind kind;
    const char* target = "";      // screen class
    // Only Hosted entries use this, and ScreenHost sets a field only for these two exact values.
    // Modal entries ignore it and pass `mode` straight to the editor as its EditMode.
    const char* modeField = "";   // "EditMode" or "ReportMode"
    const char* mode = "";
    const char* title = "";       // whole caption text; empty leaves the caption unchanged
    // Called with the main window, and only for Kind::Command entries.
    void (*command)(TMainForm*) = nullptr;   // a Command entry's handler
};

// Joins string literals at compile time: TITLE("日程安排") becomes the program caption followed by
// --【日程安排】. The Menu table's first entry must be a Submenu, because BuildMenu adds every other
// entry to the last submenu it opened.
#define TITLE(t) "Vorlin客户关系管理V1.10--【" t "】"

// The whole main menu in menu order. A Submenu entry opens the top-level menu that the
// following entries belong to.
const MenuItem Menu[] = {
    {"N3", "工作计划", Kind::Submenu},
    {"DayMenu", "新增日程", Kind::Modal, "TDayWorkForm", "EditMode", "add"},
    {"DayLMenu", "日程管理", Kind::Hosted, "TDayWorkListForm", "", "", TITLE("日程安排")},
    {"N6", "-", Kind::Separator},
    {"WeekMenu", "新增周计划", Kind::Modal, "TWeekWorkForm", "EditMode", "add"},
    {"WeekLMenu", "周计划管理", Kind::Hosted, "TWeekWorkListForm", "", "", TITLE("周计划")},
    {"N9", "-", Kind::Separator},
    {"MonthMenu", "新增月计划", Kind::Modal, "TMonthWorkForm", "EditMode", "add"},
    {"MonthLMenu", "月计划管理", Kind::Hosted, "TMonthWorkListForm", "", "", TITLE("月计划")},
    {"N1", "客户管理", Kind::Submenu},
    {"CustomerMenu", "新增客户", Kind::Modal, "TCustomerInfoForm", "EditMode", "add"},
    {"CustomerLMenu", "客户管理", Kind::Hosted, "TCustomerListForm", "", "", TITLE("客户管理")},
    {"PoolMenu", "公海客户", Kind::Hosted, "TPoolForm", "", "", TITLE("公海客户")},
    {"N37", "-", Kind::Separator},
    {"CusPersonMenu", "新增联系人", Kind::Modal, "TCusPersonForm", "EditMode", "add"},
    {"CusPersonLMenu", "联系人管理", Kind::Hosted, "TCusPersonListForm", "", "", TITLE("联系人管理")},
    {"N40", "-", Kind::Separator},
    {"VisitMenu", "新增拜访记录", Kind::Modal, "TVisitInfoForm", "EditMode", "add"},
    {"VisitLMenu", "拜访记录管理", Kind::Hosted, "TVisitListForm", "", "", TITLE("拜访记录管理")},
    {"N12", "销售管理", Kind::Submenu},
    {"OrderMenu", "新增订单", Kind::Modal, "TOrderForm", "EditMode", "add"},
    {"OrderLMenu", "订单管理", Kind::Hosted, "TOrderListForm", "", "", TITLE("订单管理")},
    {"N15", "-", Kind::Separator},
    {"DueMenu", "新增回款", Kind::Modal, "TDueForm", "EditMode", "add"},
    {"DueLMenu", "回款管理", Kind::Hosted, "TDueListForm", "", "", TITLE("回款管理")},
    {"N18", "邮件管理", Kind::Submenu},
    {"eMailMenu", "发送邮件", Kind::Hosted, "TSendMailForm", "", "", TITLE("发送邮件")},
    {"eMailLMenu", "邮件管理", Kind::Hosted, "TMailListForm", "", "", TITLE("邮件管理")},
    {"N60", "-", Kind::Separator},
    {"eMailServerMenu", "邮件服务器", Kind::Modal, "TMailServerForm"},
    {"N21", "列表明细", Kind::Submenu},
    {"CustomerRMenu", "客户明细", Kind::Hosted, "TLCustomerForm", "", "", TITLE("客户明细")},
    {"CusPersonRMenu", "联系人明细", Kind::Hosted, "TLCusPersonForm", "", "", TITLE("联系人明细")},
    {"VisitRMenu", "拜访记录明细", Kind::Hosted, "TLVisitForm", "", "", TITLE("拜访记录明细")},
    {"N47", "-", Kind::Separator},
    {"OrderRMenu", "订单明细", Kind::Hosted, "TLOrderForm", "", "", TITLE("订单明细")},
    {"DueRMenu", "回款明细", Kind::Hosted, "TLDueForm", "", "", TITLE("回款明细")},
    {"N48", "-", Kind::Separator},
    {"DayRMenu", "日程明细", Kind::Hosted, "TLDayWorkForm", "", "", TITLE("日程明细")},
    {"WeekRMenu", "周计划明细", Kind::Hosted, "TLWeekWorkForm", "", "", TITLE("周计划明细")},
    {"MonthRMenu", "月计划明细", Kind::Hosted, "TLMonthWorkForm", "", "", TITLE("月计划明细")},
    {"N52", "统计报表", Kind::Submenu},
    {"CustomerTMenu", "客户增长统计", Kind::Hosted, "TRCustomerRatioForm", "ReportMode", "0", TITLE("客户增长统计")},
    {"VisitTMenu", "拜访情况统计", Kind::Hosted, "TRCustomerRatioForm", "ReportMode", "1", TITLE("拜访情况统计")},
    {"VisitFMenu", "拜访情况分析", Kind::Hosted, "TRVisitForm", "", "", TITLE("拜访情况分析")},
    {"N56", "-", Kind::Separator},
    {"CurReDueMenu", "本月回款排行榜", Kind::Hosted, "TRDueForm", "", "", TITLE("本月回款排行榜")},
    {"CurSaleMenu", "本月销售排行榜(按合同额)", Kind::Hosted, "TROrderInfoForm", "ReportMode", "0",
     TITLE("本月销售精英排行榜(按合同额)")},
    {"CurSaleCountMenu", "本月销售排行榜(按订单数)", Kind::Hosted, "TROrderInfoForm", "ReportMode", "1",
     TITLE("本月销售精英排行榜(按订单数)")},
    {"N22", "系统管理", Kind::Submenu},
    {"N23", "修改密码", Kind::Modal, "TChangPwdForm"},
    {"UserMenu", "新增用户", Kind::Modal, "TSysUserInfoForm", "EditMode", "add"},
    {"UserLMenu", "用户管理", Kind::Hosted, "TSysUserForm"},
    {"N26", "-", Kind::Separator},
    {"GoodsMenu", "产品管理", Kind::Hosted, "TProductForm", "", "", TITLE("产品管理")},
    {"RoleMenu", "权限管理", Kind::Hosted, "TSysRoleForm", "", "", TITLE("权限管理")},
    {"DeptMenu", "部门管理", Kind::Hosted, "TSysDeptForm", "EditMode", "add"},
    {"N29", "-", Kind::Separator},
    {"DatumMenu", "数据字典", Kind::Hosted, "TSysDatumForm", "EditMode", "add"},
    {"AreaMenu", "地区管理", Kind::Hosted, "TSysAreaForm", "EditMode", "add"},
    {"NeglectSettingsMenu", "久未跟进设置", Kind::Modal, "TNeglectSettingsForm"},
    {"PoolSettingsMenu", "公海设置", Kind::Modal, "TPoolSettingsForm"},
    {"MoveWorkMenu", "移交工作", Kind::Hosted, "TChangeWorkForm", "", "", TITLE("工作移交")},
    {"CompanyMenu", "公司信息", Kind::Modal, "TCompanyForm"},
    {"AuditLogMenu", "操作日志", Kind::Hosted, "TAuditLogForm", "", "", TITLE("操作日志")},
    {"BackupMenu", "备份数据库", Kind::Command, "", "", "", "", &BackupMenuClick},
    {"RestoreMenu", "恢复数据库", Kind::Command, "", "", "", "", &RestoreMenuClick},
    {"N34", "-", Kind::Separator},
    {"N35", "退出系统", Kind::Exit},
};
#undef TITLE

// Converts the table's literals as UTF-8, so the Chinese captions and titles come through intact.
QString u(const char* text) { return QString::fromUtf8(text); }
}

// Null until the TMainForm constructor has run.
TMainForm* MainForm() { return mainForm; }

QString TMainForm::VendorLine()
{
    // FormShow shows this line in the left-hand status panel.
    return ui::VendorLine();
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    // Set first, so code that runs while the window is being built can already reach it through
    // MainForm().
    mainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(Caption());
    ui::RememberWindowSizes();   // this window's and every dialog's size, per user
    BuildMenu();
    BuildToolBar();
    // Runs ShowCurrentUser again whenever the shared user notice reports a change, for example a
    // renamed department.
    connect(&ui::TCurrentUserNotice::Instance(), &ui::TCurrentUserNotice::Changed, this, &TMainForm::ShowCurrentUser);
    panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    // ScreenHost and FormShow add screens through panel->layout(), so this layout must exist
    // before any screen is hosted. The zero margins let a screen fill the workspace.
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(panel);
    BuildStatusBar();
    resize(1280, 800);
}

// Walks Menu once, adding each entry to the submenu opened most recently. Every action is stored
// by name in `actions` for MenuAction lookups and appended to actionOrder. Every action except a
// submenu's own is also mapped to its menu in menuOf.
void TMainForm::BuildMenu()
{
    QMenu* menu = nullptr;
    for (const MenuItem& item : Menu) {
        const QString name = u(item.name);
        QAction* action = nullptr;
        switch (item.kind) {
        case Kind::Submenu:
            menu = menuBar()->addMenu(u(item.caption));
            menu->setObjectName(name);
            // Qt hides separators left at a menu's edges or next to each other; ApplyPermissions
            // relies on this after it hides commands.
            menu->setSeparatorsCollapsible(true);
            // A submenu's row in the menu bar is its menuAction. ApplyPermissions recognises it
            // because it has a menu but no entry in menuOf.
            action = menu->menuAction();
            break;
        case Kind::Separator:
            action = menu->addSeparator();
            break;
        case Kind::Modal: {
            action = menu->addAction(u(item.caption));
            const QString target = u(item.target);
            const QString mode = u(item.mode);
            // The target and mode are copied into the lambda as QStrings, so the handler does not
            // depend on the loop's locals.
            connect(action, &QAction::triggered, this, ui::guarded([this, target, mode] { OpenEditor(target, mode); }));
            break;
        }
        case Kind::Hosted: {
            action = menu->addAction(u(item.caption));
            const QString target = u(item.target), field = u(item.modeField), mode = u(item.mode), title = u(item.title);
            connect(action, &QAction::triggered, this,
                    ui::guarded([this, target, field, mode, title] { ScreenHost(target, field, mode, title); }));
            break;
        }
        case Kind::Exit:
            action = menu->addAction(u(item.caption));
            connect(action, &QAction::triggered, this, [this] { ExitClick(); });
            break;
        case Kind::Command: {
            action = menu->addAction(u(item.caption));
            const auto command = item.command;
            connect(action, &QAction::triggered, this, ui::guarded([this, command] { command(this); }));
            break;
        }
        }
        // The object name is the table's name, which ApplyPermissions compares with MenuName in
        // hb_SysPower.
        action->setObjectName(name);
        actions.insert(name, action);
        actionOrder << action;
        // Submenu actions stay out of menuOf, so ApplyPermissions can tell a menu's own row from
        // the commands inside it.
        if (item.kind != Kind::Submenu)
            menuOf.insert(action, menu);
    }
}

QToolButton* TMainForm::AddToolButton(const QString& name, const QString& label, const QIcon& icon)
{
    // The bar is found by its object name, so BuildToolBar must name it ToolBar1 before adding any
    // button.
    auto* bar = findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(label);
    button->setIcon(ui::SizedIcon(icon, 32));   // one size for every icon, so the captions line up
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

namespace {
// The tool bar's buttons that repeat a menu command, with the command's name: a role sees them
// exactly when it sees the command. 返回桌面 and 退出系统 are every user's.
const std::pair<const char*, const char*> ToolButtonCommands[] = {{"SpeedButton4", "DayMenu"}, {"SpeedButton2", "N23"}};
}

// The button names given here are the ones ToolButtonCommands maps to menu commands. Renaming a
// button without changing that list leaves it ungated.
void TMainForm::BuildToolBar()
{
    auto* bar = addToolBar(QStringLiteral("工具栏"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    QStyle* s = style();
    QToolButton* desk = AddToolButton(QStringLiteral("SpeedButton1"), QStringLiteral("返回桌面"),
                                      s->standardIcon(QStyle::SP_DesktopIcon));
    QToolButton* day = AddToolButton(QStringLiteral("SpeedButton4"), QStringLiteral("新增日程"),
                                     s->standardIcon(QStyle::SP_FileDialogNewFolder));
    QToolButton* pwd = AddToolButton(QStringLiteral("SpeedButton2"), QStringLiteral("修改密码"),
                                     s->standardIcon(QStyle::SP_DialogApplyButton));
    QToolButton* quit = AddToolButton(QStringLiteral("SpeedButton3"), QStringLiteral("退出系统"),
                                      s->standardIcon(QStyle::SP_DialogCloseButton));
    connect(desk, &QToolButton::clicked, this, ui::guarded([this] { ShowDesk(); }));
    // Opens the same editor in the same mode as the DayMenu entry, just as the password button
    // below repeats N23.
    connect(day, &QToolButton::clicked, this,
            ui::guarded([this] { OpenEditor(QStringLiteral("TDayWorkForm"), QStringLiteral("add")); }));
    connect(pwd, &QToolButton::clicked, this, ui::guarded([this] { OpenEditor(QStringLiteral("TChangPwdForm"), {}); }));
    connect(quit, &QToolButton::clicked, this, [this] { ExitClick(); });

    // One box for whoever it is: customers and contacts by name, pinyin or telephone (Ctrl+F).
    auto* search = new QLineEdit(bar);
    search->setObjectName(QStringLiteral("GlobalSearch"));
    search->setPlaceholderText(QStringLiteral("查找客户、联系人（名称、拼音、电话）"));
    search->setClearButtonEnabled(true);
    search->setMaximumWidth(280);
    bar->addSeparator();
    bar->addWidget(search);
    // QKeySequence::Find is the platform's standard find key. The whole text is selected so that
    // typing replaces the previous search.
    auto* focusSearch = new QShortcut(QKeySequence::Find, this);
    connect(focusSearch, &QShortcut::activated, search, [search] {
        search->setFocus(Qt::ShortcutFocusReason);
        search->selectAll();
    });
    connect(search, &QLineEdit::returnPressed, this, ui::guarded([this, search] {
                // Blank input is ignored, so no search screen is hosted for it.
                if (search->text().trimmed().isEmpty())
                    return;
                // ScreenHost returns null when the catalog has no such class, and qobject_cast
                // returns null for any other type, so Search runs only on a real search screen. It
                // receives the untrimmed text.
                if (auto* found = qobject_cast<TGlobalSearchForm*>(
                        ScreenHost(QStringLiteral("TGlobalSearchForm"), {}, {}, Caption() + QStringLiteral("--【查找】"))))
                    found->Search(search->text());
            }));
}

void TMainForm::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StateTitle"));
    // The customer panel takes the stretch on the left. Permanent widgets sit on the right, and
    // the user panel is added last so it is rightmost.
    customerPanel = new QLabel(bar);
    customerPanel->setObjectName(QStringLiteral("Customer"));
    userPanel = new QLabel(bar);
    userPanel->setObjectName(QStringLiteral("bsSkinStatusPanel1"));
    bar->addWidget(customerPanel, 1);
    // Which database is in use: the file beside the program or a server.
    databasePanel = new QLabel(bar);
    databasePanel->setObjectName(QStringLiteral("DatabasePanel"));
    bar->addPermanentWidget(databasePanel);
    bar->addPermanentWidget(userPanel);
}

THostedScreen* TMainForm::ScreenHost(const QString& className, const QString& modeField, const QString& mode,
                                     const QString& title)
{
    // This check comes before the current screen is hidden, so asking for an unknown class leaves
    // the workspace as it was.
    if (!ScreenCatalog().Has(className))
        return nullptr;   // a screen this build does not have yet
    if (currentScreen)
        currentScreen->hide();
    // One instance per class name. CustomerTMenu and VisitTMenu share a single
    // TRCustomerRatioForm, and each hosting sets its ReportMode to "0" or "1" before showing it.
    THostedScreen* screen = hosted.value(className);
    if (!screen) {
        screen = ScreenCatalog().CreateHosted(className, panel);
        if (!screen)
            return nullptr;
        // The new screen stays hidden until its mode field is set below, because showing a screen
        // reloads it.
        screen->hide();
        panel->layout()->addWidget(screen);
        hosted.insert(className, screen);
        // A screen closed by its own 关闭 leaves the desk in the workspace, not an empty area.
        connect(screen, &THostedScreen::Closed, this, ui::guarded([this, screen, className] {
                    // Only a screen that is still current brings back the desk. The desk itself is
                    // excluded, so its own Closed signal does not host it again.
                    if (screen == currentScreen && className != QLatin1String("TWarnForm"))
                        ShowDesk();
                }));
    }
    currentScreen = screen;
    if (modeField == QLatin1String("EditMode"))
        screen->EditMode = mode;
    else if (modeField == QLatin1String("ReportMode"))
        screen->ReportMode = mode;
    screen->show();
    // An empty title keeps the caption, as for UserLMenu, whose table entry has no title.
    if (!title.isEmpty())
        setWindowTitle(title);
    return screen;
}

void TMainForm::ShowDesk()
{
    ScreenHost(QStringLiteral("TWarnForm"), {}, {}, QStringLiteral("Vorlin客户关系管理V1.10--【桌面】"));
}

void TMainForm::OpenEditor(const QString& className, const QString& editMode)
{
    // A fresh dialog on every call. deleteLater frees it once the modal Open has returned, so
    // nothing from one use carries over to the next.
    TEditorDialog* dialog = ScreenCatalog().CreateEditor(className, this);
    if (!dialog)
        return;
    // An empty mode, as for N23 or eMailServerMenu, leaves the dialog's own EditMode untouched.
    if (!editMode.isEmpty())
        dialog->EditMode = editMode;
    dialog->Open();
    dialog->deleteLater();
}

// Only hides actions and never shows them, so it expects every action to be visible beforehand, as
// it is after construction and after ReturnToLogin.
void TMainForm::ApplyPermissions()
{
    // One query for every item: the component names the role is granted.
    QSet<QString> granted;
    try {
        QSqlQuery q = dm().Run(QStringLiteral("select distinct MenuName from hb_SysPower where RoleName=?"),
                               {CurrentUser.RoleName});
        while (q.next())
            granted.insert(q.value(0).toString());
    } catch (const std::exception&) {
        // With an empty grant set the first pass hides every command, and the menu rule below then
        // hides every menu as well.
        granted.clear();   // a failed permission query grants nothing
    }
    // This also hides the submenus' own rows when they are not granted; the last loop decides
    // their visibility again.
    for (QAction* action : actionOrder)
        if (!granted.contains(action->objectName()))
            action->setVisible(false);
    // The tool bar follows the menus (the button's place in the bar is its action's).
    if (auto* bar = findChild<QToolBar*>(QStringLiteral("ToolBar1")))
        for (QAction* place : bar->actions())
            if (QWidget* button = bar->widgetForAction(place))
                for (const auto& [buttonName, command] : ToolButtonCommands)
                    if (button->objectName() == QLatin1String(buttonName)) {
                        // The button itself too: the bar, shown after this, would show every
                        // button that was not hidden itself.
                        const bool shown = granted.contains(QLatin1String(command)) && actions.contains(QLatin1String(command));
                        place->setVisible(shown);
                        button->setVisible(shown);
                    }

    // A top-level menu shows exactly when at least one of its commands does, whether or not it
    // has a row of its own: a role granted commands sees their menu, and no menu opens empty.
    // Separators of such a menu show with it; the menu folds the ones left at its edges.
    QSet<QMenu*> withCommands;
    // Collects the menus that still have a visible command after the passes above.
    for (auto it = menuOf.cbegin(); it != menuOf.cend(); ++it)
        if (!it.key()->isSeparator() && it.key()->isVisible())
            withCommands.insert(it.value());
    for (QAction* action : actionOrder) {
        // Example: a role granted only CustomerLMenu. N1's row was hidden in the first pass, but
        // its menu has a visible command, so it shows again. N37 and N40 are set visible, and the
        // menu then collapses them because they end up at its edges.
        if (QMenu* menu = action->menu(); menu && !menuOf.contains(action))
            action->setVisible(withCommands.contains(menu));
        else if (action->isSeparator())
            action->setVisible(withCommands.contains(menuOf.value(action)));
    }
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Later shows, such as restoring a minimized window, skip FormShow. ReturnToLogin calls
    // FormShow directly instead.
    if (shownOnce)
        return;
    shownOnce = true;
    ui::RunGuarded([this] { FormShow(); });
}

void TMainForm::FormShow()
{
    // Customers past their return period are in the pool before any screen lists them.
    StartPoolReturn(this);
    // The desk is created here directly, so it is in `hosted` before any menu is used.
    // Administrators skip ApplyPermissions below and see every command.
    if (ScreenCatalog().Has(QStringLiteral("TWarnForm"))) {
        THostedScreen* desk = ScreenCatalog().CreateHosted(QStringLiteral("TWarnForm"), panel);
        panel->layout()->addWidget(desk);
        hosted.insert(QStringLiteral("TWarnForm"), desk);
        currentScreen = desk;
        desk->show();
    }
    setWindowTitle(Caption());
    if (!CurrentUser.isAdministrator())
        ApplyPermissions();
    customerPanel->setText(VendorLine());
    // Set before ShowCurrentUser, which prints it.
    loginTime = Clock::now();
    ShowCurrentUser();
    databasePanel->setText(dm().DatabaseLabel());
    ApplyDatabaseKind(MenuAction(QStringLiteral("BackupMenu")), MenuAction(QStringLiteral("RestoreMenu")), dm().SysConn());
    if (CurrentUser.isAdministrator())
        ShowUpgradeRenames();
    // The operations log keeps its rows for the days set (the file's; the server's owner has a job
    // of his own). A purge that cannot run now (another writer) runs at the next login.
    try {
        // A failed purge is swallowed, so the login still completes.
        AuditTrail::PurgeOldRows();
    } catch (const std::exception&) {
    }
    // What fell due since the last session shows now, what falls due later when it does.
    StartReminders(this);
}

void TMainForm::ShowUpgradeRenames()
{
    const QStringList renamed = Schema::UnshownRenames();
    if (renamed.isEmpty())
        return;
    ui::ShowMessage(QStringLiteral("升级数据库时，以下重复的编号和登录名称已改为新的值（第一条记录保留原值），请核对：\n") +
                    renamed.join(QLatin1Char('\n')));
    // Marked only after the message has been shown, so each set of renames is shown once. An empty
    // list marks nothing.
    Schema::MarkRenamesShown();
}

void TMainForm::ShowCurrentUser()
{
    // Shows the time FormShow recorded, not the current time.
    userPanel->setText(QStringLiteral("  所属部门：") + CurrentUser.DeptName + QStringLiteral("      当前操作员：") +
                       CurrentUser.UserName + QStringLiteral("     登录日期：") +
                       loginTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void TMainForm::ExitClick()
{
    if (!ui::AskQuestion(QStringLiteral("您真的要退出系统吗？"), QStringLiteral("退出系统")))
        return;
    // Set before close(), so that FormCloseQuery does not ask a second time.
    exitConfirmed = true;
    close();
}

bool TMainForm::FormCloseQuery()
{
    // Covers every other way of closing, such as the window's close button. Once confirmed, later
    // close requests pass without a question.
    if (exitConfirmed)
        return true;
    if (ui::AskQuestion(QStringLiteral("您真的要退出系统吗？"), QStringLiteral("退出系统"))) {
        exitConfirmed = true;
        return true;
    }
    return false;
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Exiting is emitted before the event is accepted, while the window is still shown. A refused
    // question ignores the event and the window stays open.
    if (FormCloseQuery()) {
        emit Exiting();
        event->accept();
    } else
        event->ignore();
}

void TMainForm::ReturnToLogin()
{
    // The session ends: its screens go, the menu shows nothing behind the login window.
    for (THostedScreen* screen : std::as_const(hosted))
        delete screen;
    hosted.clear();
    currentScreen = nullptr;
    // Nothing of the previous user or role remains during the login.
    CurrentUser = TCurrentUser();
    AuditTrail::SetUser({}, {});
    // Also hides the submenus' own rows, so the menu bar is empty behind the login window.
    for (QAction* action : std::as_const(actionOrder))
        action->setVisible(false);
    userPanel->clear();

    TLoginForm login(this);
    if (ui::RunModal(&login) != QDialog::Accepted) {
        exitConfirmed = true;   // as at start-up: no main window without a user
        close();
        return;
    }
    // Makes every action visible again, which ApplyPermissions needs because it only hides.
    for (QAction* action : std::as_const(actionOrder))
        action->setVisible(true);
    // Repeats the first-login setup for the new user: the desk, permissions, status bar and
    // background jobs.
    FormShow();
}
