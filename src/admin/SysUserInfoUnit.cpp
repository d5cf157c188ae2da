/*
 * The user editor's dialog: it fills the department and role lists from their tables, shows a
 * stored user when changing or viewing one, and checks the inputs before it writes the user's row.
 * The lists hold each row's key as item data, so a user is stored and shown by DeptID and RoleID,
 * with the chosen text kept alongside. A save runs in one transaction: the login-name check, the
 * insert or update, and on the server the matching login role. Loaded holds the row as read, which
 * EditRecord updates against and takes the previous login name from; shownValues is the baseline
 * Esc compares with.
 */
#include "admin/SysUserInfoUnit.h"

#include "admin/EditorKeys.h"
#include "data/PasswordHash.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "data/ServerUnit.h"
#include "data/SunUnit.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "ui/DateInput.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"
#include "files/Texts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QDate NewDialogBirthday(2011, 3, 10);
const qlonglong AdministratorRole = 0;

// A choose-only list whose items carry the keys of their rows.
QComboBox* KeyedChoice(QWidget* parent, const QString& name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(false);
    return box;
}

// Column 1 of each row becomes the item's text and column 0 its key, so every query given here
// must select the key first and the name second.
void FillKeyed(QComboBox* box, const QString& sql)
{
    box->clear();
    QSqlQuery q = dm().Run(sql);
    while (q.next())
        box->addItem(q.value(1).toString(), q.value(0).toLongLong());
}

void SelectKey(QComboBox* box, const QVariant& key)
{
    // A null key and a key missing from the list both leave nothing chosen, since findData gives
    // -1 when no item carries the key.
    box->setCurrentIndex(key.isNull() ? -1 : box->findData(key.toLongLong()));
}

// Nothing chosen gives a null QVariant, which StoredValues writes as an empty DeptID or RoleID.
QVariant ChosenKey(const QComboBox* box) { return box->currentIndex() < 0 ? QVariant() : box->currentData(); }

// The user's row as the editor shows and compares it. On the server the stored password is not
// readable by the program's users, so the columns are named; the file's row is read whole.
QSqlRecord LoadUser(qlonglong id)
{
    // Outside the server the row is read whole through LoadRow; the server path names its columns
    // and leaves Pwd out. A missing row throws Gone in both paths.
    if (!SqlDialect::IsServer())
        return dm().LoadRow(QStringLiteral("hb_SysUser"), id);
    QSqlQuery q = dm().Run(QStringLiteral("select ID,LogName,UseName,DeptID,DeptName,RoleID,RoleName,Birthday,Phone,"
                                          "MovePhone,eMail,QQ,Address,State from hb_SysUser where ID=?"),
                           {id});
    if (!q.next())
        throw DbError(DbError::Kind::Gone, QStringLiteral("hb_SysUser ID=%1").arg(id));
    return q.record();
}

// On the server, the login role of the row just written, in the same transaction: a password
// typed here becomes the role's password (an empty box sets none).
void SyncRole(const QString& previous, const QString& login, const QString& password)
{
    // An empty password is passed on as a null QString, so the role's password is left unset
    // rather than set to an empty one.
    if (SqlDialect::IsServer())
        server::SyncUserRole(dm().SysConn(), previous, login, password.isEmpty() ? QString() : password);
}
}

TSysUserInfoForm::TSysUserInfoForm(QWidget* parent)
    : TEditorDialog(parent), LogName(ui::Text(this, QStringLiteral("LogName"))),
      UseName(ui::Text(this, QStringLiteral("UseName"))), Pwd(ui::Text(this, QStringLiteral("Pwd"))),
      DeptName(KeyedChoice(this, QStringLiteral("DeptName"))), RoleName(KeyedChoice(this, QStringLiteral("RoleName"))),
      Birthday(new TDateInput(this, QStringLiteral("Birthday"))), Phone(ui::Text(this, QStringLiteral("Phone"))),
      MovePhone(ui::Text(this, QStringLiteral("MovePhone"))), eMail(ui::Text(this, QStringLiteral("eMail"))),
      QQ(ui::Text(this, QStringLiteral("QQ"))), Address(ui::Text(this, QStringLiteral("Address"))),
      State(KeyedChoice(this, QStringLiteral("State"))), btnSave(ui::Button(this, QStringLiteral("btnSave"), QStringLiteral("保存"))),
      btnClose(ui::Button(this, QStringLiteral("btnClose"), QStringLiteral("关闭")))
{
    setObjectName(QStringLiteral("SysUserInfoForm"));
    HistoryTable = QStringLiteral("hb_SysUser");
    setWindowTitle(QStringLiteral("用户信息"));
    // Without a close button in the title bar, the dialog is left by 关闭 or by Esc, which
    // DialogKeys handles below.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    // A birth date may stay empty (its input's own button clears it); its calendar opens decades back.
    Birthday->SetYearsBack(30);
    // The date a new user's dialog starts with; ShowRecord replaces it with the stored date.
    Birthday->SetDate(NewDialogBirthday);

    State->addItems({QStringLiteral("在职"), QStringLiteral("离职")});
    State->setCurrentIndex(0);

    auto* grid = new QGridLayout;
    int r = 0;
    ui::Row(grid, r, 0, QStringLiteral("登录名称："), LogName, true);
    ui::Row(grid, r++, 1, QStringLiteral("用户名称："), UseName, true);
    ui::Row(grid, r, 0, QStringLiteral("用户密码："), Pwd);
    ui::Row(grid, r++, 1, QStringLiteral("出生日期："), Birthday);
    ui::Row(grid, r, 0, QStringLiteral("所属部门："), DeptName, true);
    ui::Row(grid, r++, 1, QStringLiteral("所属角色："), RoleName, true);
    ui::Row(grid, r, 0, QStringLiteral("联系电话："), Phone);
    ui::Row(grid, r++, 1, QStringLiteral("移动电话："), MovePhone);
    ui::Row(grid, r, 0, QStringLiteral("电子邮箱："), eMail);
    ui::Row(grid, r++, 1, QStringLiteral("QQ："), QQ);
    ui::Row(grid, r, 0, QStringLiteral("联系地址："), Address);
    ui::Row(grid, r++, 1, QStringLiteral("状态："), State);

    auto* buttons = ui::ButtonRow({btnSave, btnClose});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(560);

    // Save runs through ui::guarded; close only rejects.
    connect(btnSave, &QPushButton::clicked, this, ui::guarded([this] { btnSaveClick(); }));
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    // Reading order: left column, then right column, row by row.
    keys::TabChain({LogName, UseName, Pwd, Birthday, DeptName, RoleName, Phone, MovePhone, eMail, QQ, Address, State,
                    btnSave, btnClose});
    keys::DialogKeys(
        this,
        [this] {
            // Enter saves only where 保存 is shown, so it does nothing in the "see" mode, which
            // hides the button.
            if (!btnSave->isHidden())
                btnSaveClick();
        },
        [this] { return keys::Snapshot(this) != shownValues; });
}

void TSysUserInfoForm::showEvent(QShowEvent* event)
{
    TEditorDialog::showEvent(event);
    // Centred on the primary screen once shown; with no primary screen the dialog stays where it
    // opened.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TSysUserInfoForm::FormShow()
{
    // The lists are filled before ShowRecord, because SelectKey can only find a key the list
    // already holds. A new user starts in the first department, if there is one.
    FillKeyed(DeptName, QStringLiteral("select ID,DeptName from hb_SysDept order by xh,ID"));
    DeptName->setCurrentIndex(DeptName->count() > 0 ? 0 : -1);
    FillKeyed(RoleName, QStringLiteral("select ID,RoleName from hb_SysRole order by RoleName,ID"));
    RoleName->setCurrentIndex(-1);   // a new user's role is always chosen on purpose
    if (EditMode == QLatin1String("edit"))
        ShowRecord();
    if (EditMode == QLatin1String("see")) {
        ShowRecord();
        btnSave->hide();
        btnClose->hide();
        // The "see" mode turns every line edit read-only and disables the three lists, so nothing
        // can be changed.
        for (QLineEdit* e : findChildren<QLineEdit*>())
            e->setReadOnly(true);
        for (QWidget* w : std::initializer_list<QWidget*>{DeptName, RoleName, State})
            w->setEnabled(false);
        // Nothing to save here: the frame's close command leaves.
        setWindowFlags(windowFlags() | Qt::WindowCloseButtonHint);
    }
    // Taken last, after ShowRecord, so Esc compares with the record as shown and not with the
    // empty form.
    shownValues = keys::Snapshot(this);
}

void TSysUserInfoForm::ShowRecord()
{
    // Kept whole: EditRecord updates against it and reads the previous login name from it.
    Loaded = LoadUser(RecordID);
    const QSqlRecord& q = Loaded;
    LogName->setText(q.value(QStringLiteral("LogName")).toString());
    UseName->setText(q.value(QStringLiteral("UseName")).toString());
    Pwd->clear();   // the stored password is never shown
    // By key: a renamed department or role still finds the user's own row.
    SelectKey(DeptName, q.value(QStringLiteral("DeptID")));
    SelectKey(RoleName, q.value(QStringLiteral("RoleID")));
    const QDate birthday = ui::StoredDate(q.value(QStringLiteral("Birthday")));
    Birthday->SetDate(birthday);
    Phone->setText(q.value(QStringLiteral("Phone")).toString());
    MovePhone->setText(q.value(QStringLiteral("MovePhone")).toString());
    eMail->setText(q.value(QStringLiteral("eMail")).toString());
    QQ->setText(q.value(QStringLiteral("QQ")).toString());
    Address->setText(q.value(QStringLiteral("Address")).toString());
    // State is matched by its text; a stored text not among the list's items leaves nothing
    // chosen.
    State->setCurrentIndex(State->findText(q.value(QStringLiteral("State")).toString()));
}

void TSysUserInfoForm::btnSaveClick()
{
    // An unchosen list yields an empty string, which Required refuses just like an empty text box.
    auto chosen = [](const QComboBox* box) { return box->currentIndex() < 0 ? QString() : box->currentText(); };
    // The checks stop at the first refusal, in this order: login, user name, role, department,
    // state.
    if (!keys::Required(LogName, LogName->text(), QStringLiteral("登录名称不能为空！")) ||
        !keys::Required(UseName, UseName->text(), QStringLiteral("用户名称不能为空！")) ||
        !keys::Required(RoleName, chosen(RoleName), QStringLiteral("所属角色不能为空！")) ||
        !keys::Required(DeptName, chosen(DeptName), QStringLiteral("所属部门不能为空！")) ||
        !keys::Required(State, State->currentText(), QStringLiteral("状态不能为空！")))
        return;
    if (!CheckAccount())
        return;
    // Reached only after the mandatory inputs and CheckAccount have passed.
    SaveByMode();
}

void TSysUserInfoForm::btnCloseClick() { reject(); }

bool TSysUserInfoForm::CheckAccount()
{
    // -1 for a new user, the record's ID when changing one; the "see" mode never saves.
    const qlonglong self = EditMode == QLatin1String("edit") ? RecordID : -1;
    // Whether the login name is taken is decided inside the save's transaction (NameTaken).
    if (self < 0 && Pwd->text().isEmpty()) {
        ui::ShowMessage(QStringLiteral("密码不能为空！"));
        Pwd->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Only the logged-in user's own row is checked here. Example: user 5 is logged in and edits
    // row 5, whose stored RoleID is 0; choosing the role with key 3 is refused, while keeping key
    // 0 passes.
    if (self > 0 && QString::number(self) == CurrentUser.UserID) {
        if (State->currentText() != QStringLiteral("在职")) {
            ui::ShowMessage(QStringLiteral("不能将当前登录用户设为离职！"));
            return false;
        }
        // The role stored in the table, not the one in the box, decides whether this user is now
        // the administrator.
        const int storedRole = GetSqlCount(QStringLiteral("select RoleID from hb_SysUser where ID=?"), {self});
        if (storedRole == AdministratorRole && ChosenKey(RoleName).toLongLong() != AdministratorRole) {
            ui::ShowMessage(QStringLiteral("不能取消当前登录用户的管理员角色！"));
            return false;
        }
    }
    return true;
}

namespace {
const QString NameTakenText = QStringLiteral("此登录名称已被其他用户使用！");

// Inside the save's transaction: another serving user with this login name (compared as the login
// compares it, without regard to case) refuses the save with the check's sentence.
void RefuseTakenName(const QString& login, qlonglong self)
{
    // self is -1 for a new user, so every serving row with the name counts; for an edit the user's
    // own row is left out. Only rows in state 在职 count, so a name held only by users who left can
    // be taken again.
    if (GetSqlCount(QStringLiteral("select count(1) from hb_SysUser where ") + SqlDialect::SameName(QStringLiteral("LogName")) +
                        QStringLiteral(" and State='在职' and ID<>?"),
                    {login, self}) > 0)
        throw DbError(DbError::Kind::Duplicate, NameTakenText, QStringLiteral("hb_SysUser LogName=%1").arg(login));
}

// A refusal of the unique index (another administrator stored the name meanwhile) gets the
// check's sentence; anything else the standard one.
void ShowSaveFailure(const QString& action, const DbError& e)
{
    if (e.IsDuplicateKey())
        ui::ShowMessage(NameTakenText);
    else
        ui::ShowFailure(action, e);
}
}

QStringList TSysUserInfoForm::StoredColumns() const
{
    // Must stay in step with StoredValues: the two lists pair up by position, 13 entries each,
    // e.g. entry 2 is DeptID with ChosenKey(DeptName).
    return {QStringLiteral("LogName"), QStringLiteral("UseName"),  QStringLiteral("DeptID"), QStringLiteral("DeptName"),
            QStringLiteral("RoleID"),  QStringLiteral("RoleName"), QStringLiteral("Birthday"), QStringLiteral("Phone"),
            QStringLiteral("MovePhone"), QStringLiteral("eMail"),  QStringLiteral("QQ"),      QStringLiteral("Address"),
            QStringLiteral("State")};
}

QVariantList TSysUserInfoForm::StoredValues() const
{
    // The date input's own stored form, which keeps an emptied birth date distinct from a real
    // date.
    const QVariant birthday = Birthday->StoredValue();
    return {LogName->text(),        UseName->text(), ChosenKey(DeptName), DeptName->currentText(),
            ChosenKey(RoleName),    RoleName->currentText(), birthday,    Phone->text(),
            MovePhone->text(),      eMail->text(),   QQ->text(),          Address->text(),
            State->currentText()};
}

void TSysUserInfoForm::SaveRecord()
{
    QStringList columns = StoredColumns();
    QVariantList values = StoredValues();
    // A new user always stores a hashed password; CheckAccount has already refused an empty box.
    columns << QStringLiteral("Pwd");
    values << HashLoginPassword(Pwd->text());
    try {
        TTransaction transaction;
        // The name check, the insert and the role sync share one transaction, and nothing is
        // committed unless all three succeed.
        RefuseTakenName(LogName->text(), -1);
        dm().InsertRow(QStringLiteral("hb_SysUser"), columns, values);
        // A new user has no earlier login name, so the new one is passed as the previous one too.
        SyncRole(LogName->text(), LogName->text(), Pwd->text());
        transaction.commit();
    } catch (const DbError& e) {
        ShowSaveFailure(QStringLiteral("无法保存记录"), e);
        return;
    }
    ui::ShowMessage(QStringLiteral("记录保存成功！"));
    // Only the text boxes are emptied; department, role, birth date and state keep their choice
    // for the next user.
    ClearRecord();
    // Taken again so Esc does not ask about the choices kept from the user just added.
    shownValues = keys::Snapshot(this);
    LogName->setFocus(Qt::OtherFocusReason);   // ready for the next user
}

void TSysUserInfoForm::ClearRecord()
{
    for (QLineEdit* e : {LogName, UseName, Pwd, Phone, MovePhone, eMail, QQ, Address})
        e->clear();
}

void TSysUserInfoForm::EditRecord()
{
    QStringList columns = StoredColumns();
    QVariantList values = StoredValues();
    // An empty box keeps the stored password.
    if (!Pwd->text().isEmpty()) {
        columns << QStringLiteral("Pwd");
        values << HashLoginPassword(Pwd->text());
    }
    // Read from the row as loaded, so the server role can follow a change of login name.
    const QString previous = Loaded.value(QStringLiteral("LogName")).toString();
    try {
        TTransaction transaction;
        RefuseTakenName(LogName->text(), RecordID);
        dm().UpdateLoaded(QStringLiteral("hb_SysUser"), columns, values, Loaded);
        SyncRole(previous, LogName->text(), Pwd->text());
        transaction.commit();
    } catch (const DbError& e) {
        ShowSaveFailure(QStringLiteral("无法修改记录"), e);
        return;
    }
    ui::ShowMessage(QStringLiteral("记录修改成功！"));
    // The dialog closes after a change, unlike after an add.
    accept();
}
