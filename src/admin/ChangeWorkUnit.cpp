/*
 * Hands customers from one user to another, or to the shared pool. FormShow fills the giver box
 * and the two receiver boxes within the current user's scope and appends the pool item to each
 * receiver box. LoadCustomers lists the customers in scope. TransferAll and TransferSelected
 * resolve the boxes through ChosenUser and call HandOver, which writes the new owner in one
 * transaction. After a successful hand-over, the list is reloaded.
 */
#include "admin/ChangeWorkUnit.h"

#include "admin/EditorKeys.h"
#include "data/CurrentUser.h"
#include "data/CustomerPool.h"
#include "data/DbError.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"
#include "ui/QueryModel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const int NameRole = Qt::UserRole + 1;   // the user's own name, beside the key in Qt::UserRole
// The receivers' last item: the shared customer pool, whose key no user has.
const qlonglong PoolKey = -1;
// PoolKey is -1; real user keys come from hb_SysUser.ID, and HandOver tests for this value to take
// the pool route.
const QString PoolItem = QStringLiteral("公海");

void AddPoolItem(QComboBox* box)
{
    box->addItem(PoolItem, PoolKey);
    // The pool item also carries its text as its NameRole name, so ChosenUser finds it whether
    // "公海" was picked or typed.
    box->setItemData(box->count() - 1, PoolItem, NameRole);
    // Index -1 with empty edit text leaves the box showing nothing chosen, rather than the last
    // item added.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}

// Fills box with the users that cond admits, an empty item first and nothing chosen. Each item
// carries the user's key; a name that several users of the list share shows the login name, and
// a user who has left shows so.
void FillUsers(QComboBox* box, const TSqlCondition& cond, bool servingOnly)
{
    QString where = servingOnly ? QStringLiteral("State='在职'") : QStringLiteral("1=1");
    // The extra condition is joined with "and" and its parameters go straight to Run, so cond must
    // use only "?" placeholders in its own order.
    if (!cond.isEmpty())
        where += QStringLiteral(" and ") + cond.sql;
    QSqlQuery q = dm().Run(
        QStringLiteral("select ID,UseName,LogName,State from hb_SysUser where %1 order by ID").arg(where), cond.params);
    struct Row {
        qlonglong id;
        QString name, login, state;
    };
    QList<Row> rows;
    QHash<QString, int> uses;
    while (q.next()) {
        rows.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
        ++uses[rows.last().name];
    }
    box->clear();
    box->addItem(QString());
    for (const Row& row : rows) {
        QStringList notes;
        if (uses.value(row.name) > 1)
            notes << row.login;
        if (row.state != QStringLiteral("在职"))
            notes << row.state;
        const QString text = notes.isEmpty() ? row.name : row.name + QStringLiteral("（") + notes.join(QStringLiteral("，")) + QStringLiteral("）");
        box->addItem(text, row.id);
        // NameRole keeps the bare name beside the decorated text; HandOver writes this name into
        // the records and ChosenUser matches typed names against it.
        box->setItemData(box->count() - 1, row.name, NameRole);
    }
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}
}

TChangeWorkForm::TChangeWorkForm(QWidget* parent)
    : THostedScreen(parent), OldPerson(ui::Choice(this, QStringLiteral("OldPerson"))),
      NewPerson(ui::Choice(this, QStringLiteral("NewPerson"))), NewPerson1(ui::Choice(this, QStringLiteral("NewPerson1"))),
      bsSkinButton1(ui::Button(this, QStringLiteral("bsSkinButton1"), QStringLiteral("查询"))),
      bsSkinButton2(ui::Button(this, QStringLiteral("bsSkinButton2"), QStringLiteral("全部移交"))),
      bsSkinButton3(ui::Button(this, QStringLiteral("bsSkinButton3"), QStringLiteral("移交"))),
      bsSkinDBGrid1(new QTableView(this)), xxQuery(new TQueryModel(this))
{
    setObjectName(QStringLiteral("ChangeWorkForm"));
    bsSkinDBGrid1->setObjectName(QStringLiteral("bsSkinDBGrid1"));
    ui::SetupGrid(bsSkinDBGrid1);
    bsSkinDBGrid1->setModel(xxQuery);
    for (QComboBox* box : {OldPerson, NewPerson, NewPerson1})
        box->setMinimumWidth(180);

    auto* top = new QHBoxLayout;
    top->addWidget(OldPerson);
    top->addWidget(bsSkinButton1);
    top->addStretch(1);

    auto* bottom = new QGridLayout;
    bottom->addWidget(new QLabel(QStringLiteral("全部移交给："), this), 0, 0, Qt::AlignRight);
    bottom->addWidget(NewPerson, 0, 1);
    bottom->addWidget(bsSkinButton2, 0, 2);
    bottom->addWidget(new QLabel(QStringLiteral("将选中的记录移交给："), this), 1, 0, Qt::AlignRight);
    bottom->addWidget(NewPerson1, 1, 1);
    bottom->addWidget(bsSkinButton3, 1, 2);
    bottom->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(bsSkinDBGrid1, 1);
    layout->addLayout(bottom);

    connect(bsSkinButton1, &QPushButton::clicked, this, ui::guarded([this] { LoadCustomers(); }));
    connect(bsSkinButton2, &QPushButton::clicked, this, ui::guarded([this] { TransferAll(); }));
    connect(bsSkinButton3, &QPushButton::clicked, this, ui::guarded([this] { TransferSelected(); }));
    connect(OldPerson->lineEdit(), &QLineEdit::returnPressed, this, ui::guarded([this] { LoadCustomers(); }));
    bsSkinDBGrid1->setTabKeyNavigation(false);   // arrows move in the grid, Tab moves on
    // Reading order: the strip above the grid, the grid, the two strips under it.
    keys::TabChain({OldPerson, bsSkinButton1, bsSkinDBGrid1, NewPerson, bsSkinButton2, NewPerson1, bsSkinButton3});
}

void TChangeWorkForm::FormShow()
{
    // Under the department scope only the department's users; under the personal scope one hands
    // over only one's own customers. Anyone may have left and still hand over; only serving users
    // receive.
    TSqlCondition dept, own;
    // FindRole "1" scopes both the givers and the receivers; "2" limits only the giver box to
    // oneself and leaves receivers unlimited. Any other value lists every user. Givers include
    // users who have left; receivers are serving users only.
    if (CurrentUser.FindRole == QLatin1String("1"))
        dept = own = DataScopeCondition(CurrentUser);
    else if (CurrentUser.FindRole == QLatin1String("2"))
        own = {QStringLiteral("ID=?"), {CurrentUser.UserID.toLongLong()}};
    FillUsers(OldPerson, own, false);
    FillUsers(NewPerson, dept, true);
    FillUsers(NewPerson1, dept, true);
    AddPoolItem(NewPerson);
    AddPoolItem(NewPerson1);
}

void TChangeWorkForm::LoadCustomers()
{
    const TSqlCondition scope = DataScopeCondition(CurrentUser);
    xxQuery->SetTitles({QStringLiteral("客户名称"), QStringLiteral("拥用人"), QStringLiteral("添加日期"),
                        QStringLiteral("拜访情况"), QStringLiteral("最新拜访日期")},
                       1);
    xxQuery->Open(TSelect()
                      .Columns({QStringLiteral("ID"), QStringLiteral("Customer"), QStringLiteral("UserName"), QStringLiteral("Date1"),
                                QStringLiteral("VisState"), QStringLiteral("LastVisDate")})
                      .From(QStringLiteral("hb_CustomerInfo"))
                      .Where(scope)
                      .OrderBy({QStringLiteral("ID")})
                      .Key(QStringLiteral("ID")));
    // The ID column is selected but hidden, since TransferSelected reads the customer key from it
    // through FieldValue.
    bsSkinDBGrid1->setColumnHidden(0, true);
}

std::optional<TChangeWorkForm::User> TChangeWorkForm::ChosenUser(const QComboBox* box, const QString& missingMessage) const
{
    const QString typed = box->currentText().trimmed();
    QList<int> exact, byName;
    // Starting at 1 skips the empty first item that FillUsers adds.
    for (int i = 1; i < box->count(); ++i) {
        if (box->itemText(i) == typed)
            exact << i;
        if (box->itemData(i, NameRole).toString() == typed)
            byName << i;
    }
    // One exact match of the decorated text wins. Otherwise the bare name decides. For example,
    // with "张三（zs1）" and "张三（zs2）" in the list, typing "张三" gives no exact match and two name
    // matches, which is refused as ambiguous. Typing "张三（zs1）" finds exactly one.
    const QList<int>& found = exact.size() == 1 ? exact : byName;
    if (found.size() > 1) {
        ui::ShowMessage(QStringLiteral("有多个用户名为“%1”，请从列表中选择！").arg(typed));
        return std::nullopt;
    }
    if (found.isEmpty()) {
        ui::ShowMessage(missingMessage);
        return std::nullopt;
    }
    // itemData with no role reads Qt::UserRole, where addItem stored the user key.
    return User{box->itemData(found.first()).toLongLong(), box->itemData(found.first(), NameRole).toString()};
}

bool TChangeWorkForm::HandOver(const User& to, const QString& customerWhere, const QString& contactWhere,
                               const QVariant& key, bool customerMustExist)
{
    try {
        if (to.id == PoolKey) {
            // To the pool: the customers lose their owner; their contacts stay as they are.
            TTransaction transaction;
            // The pool route tells a whole-owner hand-over from a single customer by the condition
            // text. It then passes the old user's key or the customer's key in the matching
            // argument, with 0 in the other.
            const bool all = customerWhere == QLatin1String("UserID=?");
            const QString reason = all ? QStringLiteral("移交工作：%1的全部客户").arg(OldPerson->currentText().trimmed())
                                       : QStringLiteral("移交工作");
            const int moved = pool::HandToPool(CurrentUser, all ? key.toLongLong() : 0, all ? 0 : key.toLongLong(), reason);
            // For a single customer, nothing moved means the customer no longer exists, and
            // throwing keeps the transaction from committing.
            if (customerMustExist && moved < 1)
                throw DbError(DbError::Kind::Gone, QStringLiteral("customer"));
            return transaction.commit();
        }
        TTransaction transaction;
        // The records go to the receiver's department with him: department-scoped lists find
        // them there. His department as stored now, read where the transaction holds it.
        QSqlQuery receiver = dm().Run(QStringLiteral("select DeptID,DeptName from hb_SysUser where ID=? and State='在职'"), {to.id});
        if (!receiver.next())
            throw DbError(DbError::Kind::Gone, QStringLiteral("接收人已被删除或已离职！"), QStringLiteral("hb_SysUser ID=%1").arg(to.id));
        const QVariant deptId = receiver.value(0), deptName = receiver.value(1);
        // The four new owner values come first and key last, matching the four "?" in set and the
        // single "?" in each where condition.
        const QVariantList owner{to.id, to.name, deptId, deptName, key};
        QSqlQuery customers = dm().Run(
            QStringLiteral("update hb_CustomerInfo set UserID=?,UserName=?,DeptID=?,DeptName=? where ") + customerWhere, owner);
        // Only the customer update is checked. A customer without contacts updates no contact
        // rows, and that is not an error.
        if (customerMustExist && customers.numRowsAffected() < 1)
            throw DbError(DbError::Kind::Gone, QStringLiteral("customer"));
        dm().Run(QStringLiteral("update hb_CustomerPerson set UserID=?,UserName=?,DeptID=?,DeptName=? where ") + contactWhere,
                 owner);
        return transaction.commit();
    } catch (const DbError& e) {
        ui::ShowFailure(QStringLiteral("无法移交工作"), e);
        return false;
    }
}

void TChangeWorkForm::TransferAll()
{
    // The receiver is checked before the giver, so with both boxes empty the receiver's message is
    // the one shown.
    if (!keys::Required(NewPerson, NewPerson->currentText(), QStringLiteral("接收人不能为空！")) ||
        !keys::Required(OldPerson, OldPerson->currentText(), QStringLiteral("移交人不能为空！")))
        return;
    const auto oldUser = ChosenUser(OldPerson, QStringLiteral("移交人不存在，请从列表中选择！"));
    if (!oldUser)
        return;
    const auto newUser = ChosenUser(NewPerson, QStringLiteral("接收人不存在，请从列表中选择！"));
    if (!newUser)
        return;
    if (!ui::AskQuestion(QStringLiteral("确定要移交全部工作吗？")))
        return;
    // Every customer of the old owner, and every contact he owns.
    const bool done = HandOver(*newUser, QStringLiteral("UserID=?"), QStringLiteral("UserID=?"), oldUser->id, false);
    if (done) {   // a failure has been told by HandOver
        ui::ShowMessage(QStringLiteral("工作已移交完毕！"));
        LoadCustomers();
    }
}

void TChangeWorkForm::TransferSelected()
{
    if (!keys::Required(NewPerson1, NewPerson1->currentText(), QStringLiteral("接收人不能为空！")))
        return;
    const int row = ui::CurrentRow(bsSkinDBGrid1);
    // With no row selected the click does nothing, without a message.
    if (row < 0)
        return;
    const auto newUser = ChosenUser(NewPerson1, QStringLiteral("接收人不存在，请从列表中选择！"));
    if (!newUser)
        return;
    const qlonglong cusId = xxQuery->FieldValue(row, QStringLiteral("ID")).toLongLong();
    // The customer and all of its contacts, whoever owned them.
    const bool done = HandOver(*newUser, QStringLiteral("ID=?"), QStringLiteral("CusID=?"), cusId, true);
    if (done) {   // a failure has been told by HandOver
        ui::ShowMessage(QStringLiteral("工作已移交完毕！"));
        LoadCustomers();
    }
}
