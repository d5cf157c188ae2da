#include "sales/DueUnit.h"

#include "data/Clock.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "data/SqlDialect.h"
#include "data/SunUnit.h"
#include "data/CustomerCopies.h"
#include "data/dmUnit.h"
#include "files/Money.h"
#include "ui/FormParts.h"
#include "ui/DateInput.h"
#include "ui/InputRules.h"
#include "ui/Dialogs.h"
#include "ui/Fillers.h"
#include "files/Texts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Selects a line edit's whole text when it gets the focus, by a click too (the click's own caret
// placement comes first, the selection after it).
class TSelectOnFocus : public QObject {
public:
    explicit TSelectOnFocus(QLineEdit* edit) : QObject(edit), edit(edit) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == edit && event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, edit, [e = edit] { e->selectAll(); });
        return false;
    }

private:
    QLineEdit* edit;
};
}

namespace {
QToolButton* pickButton(QWidget* parent, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("..."));
    return button;
}

QHBoxLayout* withButton(QLineEdit* edit, QToolButton* button)
{
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(button);
    return row;
}
}

TDueForm::TDueForm(QWidget* parent)
    : TEditorDialog(parent), DueNum(new QLineEdit(this)), OrderID(new QLineEdit(this)),
      bsSkinSpeedButton2(pickButton(this, "bsSkinSpeedButton2")), CusName(new QLineEdit(this)),
      bsSkinSpeedButton1(pickButton(this, "bsSkinSpeedButton1")), MethordName(new QComboBox(this)),
      Amount(new QLineEdit(this)), DueUser(new QComboBox(this)), DueDate(new TDateEdit(this)),
      Remarks(new QPlainTextEdit(this)), btnSave(new QPushButton(QStringLiteral("保存"), this)),
      btnClose(new QPushButton(QStringLiteral("关闭"), this))
{
    setObjectName(QStringLiteral("DueForm"));
    HistoryTable = QStringLiteral("hb_Due");
    setWindowTitle(QStringLiteral("回款记录"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(460, 400);

    DueNum->setObjectName(QStringLiteral("DueNum"));
    OrderID->setObjectName(QStringLiteral("OrderID"));
    OrderID->setReadOnly(true);
    CusName->setObjectName(QStringLiteral("CusName"));
    CusName->setReadOnly(true);
    MethordName->setObjectName(QStringLiteral("MethordName"));
    MethordName->setEditable(true);
    MethordName->setInsertPolicy(QComboBox::NoInsert);
    Amount->setObjectName(QStringLiteral("Amount"));
    ui::MarkNumber(Amount, QStringLiteral("回款金额"));
    // The amount filled in from the order is taken whole by what is typed over it.
    Amount->installEventFilter(new TSelectOnFocus(Amount));
    DueUser->setObjectName(QStringLiteral("DueUser"));
    DueUser->setEditable(false);
    DueDate->setObjectName(QStringLiteral("DueDate"));
    ui::SetCaption(DueDate, QStringLiteral("回款日期"));
    // A new payment is dated today; the date then stays from one save to the next.
    DueDate->setDate(Clock::today());
    Remarks->setObjectName(QStringLiteral("Remarks"));
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnSave->setAutoDefault(false);
    btnClose->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(ui::Caption(this, QStringLiteral("单据编号："), true), 0, 0);
    grid->addWidget(DueNum, 0, 1);
    grid->addWidget(ui::Caption(this, QStringLiteral("订单编号：")), 1, 0);
    grid->addLayout(withButton(OrderID, bsSkinSpeedButton2), 1, 1);
    grid->addWidget(ui::Caption(this, QStringLiteral("客户名称："), true), 2, 0);
    grid->addLayout(withButton(CusName, bsSkinSpeedButton1), 2, 1);
    grid->addWidget(ui::Caption(this, QStringLiteral("回款方式：")), 3, 0);
    grid->addWidget(MethordName, 3, 1);
    grid->addWidget(ui::Caption(this, QStringLiteral("回款金额："), true), 4, 0);
    grid->addWidget(Amount, 4, 1);
    grid->addWidget(ui::Caption(this, QStringLiteral("回  款  人："), true), 5, 0);
    grid->addWidget(DueUser, 5, 1);
    grid->addWidget(ui::Caption(this, QStringLiteral("回款日期：")), 6, 0);
    grid->addWidget(DueDate, 6, 1);
    grid->addWidget(ui::Caption(this, QStringLiteral("备注：")), 7, 0, Qt::AlignTop);
    grid->addWidget(Remarks, 7, 1);

    auto* buttons = ui::ButtonRow({btnSave, btnClose});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    connect(btnSave, &QPushButton::clicked, this, ui::guarded([this] { btnSaveClick(); }));
    connect(btnClose, &QPushButton::clicked, this, ui::guarded([this] { btnCloseClick(); }));
    connect(bsSkinSpeedButton1, &QToolButton::clicked, this, ui::guarded([this] { PickCustomerClick(); }));
    connect(bsSkinSpeedButton2, &QToolButton::clicked, this, ui::guarded([this] { PickOrderClick(); }));
}

void TDueForm::FormShow()
{
    FillDatumCombo(MethordName, QStringLiteral("A014"));
    FillUserCombo(DueUser);
    btnSave->setVisible(true);
    btnClose->setVisible(true);
    if (EditMode == QLatin1String("see")) {
        btnSave->setVisible(false);
        btnClose->setVisible(false);
        // Shown read-only; Esc or the window's close button ends it.
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        for (QLineEdit* edit : {DueNum, Amount})
            edit->setReadOnly(true);
        Remarks->setReadOnly(true);
        DueDate->setReadOnly(true);
        MethordName->setEnabled(false);
        DueUser->setEnabled(false);
        bsSkinSpeedButton1->setEnabled(false);
        bsSkinSpeedButton2->setEnabled(false);
        ShowRecord();
    }
}

void TDueForm::ReceiveCustomer(int, const QString& id, const QString& customer)
{
    CusID = id;
    CusName->setText(customer);
}

void TDueForm::ReceiveOrder(const QString& orderId, const QString& cusId, const QString& cusName,
                            const QString& outstanding)
{
    OrderID->setText(orderId);
    CusID = cusId;
    CusName->setText(cusName);
    Amount->setText(outstanding);
}

void TDueForm::PickCustomerClick() { TgetCustomerForm::Pick(this, 3, this); }

void TDueForm::PickOrderClick() { TgetOrderForm::Pick(this, this); }

void TDueForm::btnCloseClick() { reject(); }

void TDueForm::btnSaveClick()
{
    if (DueNum->text().isEmpty()) {
        ui::ShowMessage(QStringLiteral("单据编号不能为空！"));
        return;
    }
    if (CusName->text().isEmpty()) {
        ui::ShowMessage(QStringLiteral("客户名称不能为空！"));
        return;
    }
    if (Amount->text().isEmpty()) {
        ui::ShowMessage(QStringLiteral("回款金额不能为空！"));
        return;
    }
    if (DueUser->currentText().isEmpty()) {
        ui::ShowMessage(QStringLiteral("回款人不能为空！"));
        return;
    }
    if (!ui::CheckInputs(this))   // an amount that is not a number is named before anything is written
        return;
    if (EditMode != QLatin1String("add"))
        return;
    // Whether the number is taken is decided inside the save's transaction (StorePayment).
    SaveRecord();
}

void TDueForm::SaveRecord()
{
    const auto amount = ui::ParseNumber(Amount->text());
    bool numericCustomer = false;
    const qlonglong customerId = CusID.toLongLong(&numericCustomer);
    if (!amount) {   // CheckInputs has named it already; nothing to store
        ui::ShowMessage(QStringLiteral("回款金额不是有效的数字！"));
        return;
    }
    bool stored = false;
    try {
        stored = StorePayment({DueNum->text(), OrderID->text(),
                               numericCustomer ? QVariant(customerId) : QVariant(QMetaType::fromType<qlonglong>()),
                               CusName->text(), MethordName->currentText(), *amount, DueUser->currentText(),
                               Remarks->toPlainText(), ui::DateText(DueDate->date())},
                              OrderID->text(), *amount,
                              [](double paid, double open) { return ui::AskQuestion(OverpaidQuestion(paid, open)); });
    } catch (const DbError& e) {
        // Another user stored the same number since: the sentence of the check.
        if (e.IsDuplicateKey()) {
            ui::ShowMessage(QStringLiteral("此单据编号已存在，无法添加记录！"));
            return;
        }
        ui::ShowFailure(QStringLiteral("无法保存记录"), e);
        return;
    }
    if (!stored) {   // declined: the amount stays to be corrected
        Amount->setFocus(Qt::OtherFocusReason);
        Amount->selectAll();
        return;
    }
    ui::ShowMessage(QStringLiteral("记录已保存！"));
    ClearRecord();
}

QString TDueForm::OverpaidQuestion(double amount, double open)
{
    return QStringLiteral("回款金额%1大于未付金额%2，是否继续？").arg(ui::NumberText(amount), ui::NumberText(open));
}

bool TDueForm::StorePayment(const QVariantList& payment, const QString& orderId, double amount,
                            const std::function<bool(double amount, double open)>& overpaid)
{
    // The payment and the raise of its order's paid amount are stored together. The order is held
    // first: its open amount is read and decided on while no other payment can change it, and a
    // payment for an order (or a customer) that another user deleted meanwhile is refused instead
    // of pointing at nothing.
    amount = money::Rounded(amount);
    // The writer and the day of writing, after the payment's own values.
    QVariantList stored = payment + QVariantList{CurrentUser.UserID.toLongLong(), CurrentUser.UserName,
                                                 CurrentUser.DeptID.toLongLong(), CurrentUser.DeptName,
                                                 ui::DateText(Clock::today())};
    stored[5] = amount;
    const QString numberTaken = QStringLiteral("此单据编号已存在，无法添加记录！");
    try {
        return StoreHeldPayment(stored, orderId, amount, overpaid);
    } catch (const DbError& e) {
        // Another user stored the same number meanwhile: the unique index says what the check says.
        if (e.IsDuplicateKey() && e.Sentence() != numberTaken)
            throw DbError(DbError::Kind::Duplicate, numberTaken, e.Detail());
        throw;
    }
}

bool TDueForm::StoreHeldPayment(const QVariantList& stored, const QString& orderId, double amount,
                                const std::function<bool(double amount, double open)>& overpaid)
{
    const QVariantList& payment = stored;
    const auto orderGone = [&] {
        return DbError(DbError::Kind::Gone, QStringLiteral("此订单已被其他用户删除，回款没有保存！"),
                       QStringLiteral("hb_OrderInfo OrderID=%1").arg(orderId));
    };
    const QString customerGone = QStringLiteral("此客户已被其他用户删除，回款没有保存！");
    bool confirmed = false;   // the user said yes to paying more than the order's open amount
    TTransaction transaction;
    // A number any user's payment bears already (a reversal row shares its payment's number).
    if (GetSqlCount(QStringLiteral("select count(1) from %1 where DueNum=?").arg(SqlDialect::Everyone(QStringLiteral("hb_Due"))),
                    {payment.value(0)}) > 0)
        throw DbError(DbError::Kind::Duplicate, QStringLiteral("此单据编号已存在，无法添加记录！"),
                      QStringLiteral("hb_Due DueNum=%1").arg(payment.value(0).toString()));
    if (!orderId.isEmpty()) {
        const std::optional<TOrderMoney> order = HoldOrder(orderId);
        if (!order)
            throw orderGone();
        const qint64 open = money::Fen(order->total) - money::Fen(order->paid);
        if (money::Fen(amount) > open) {
            if (overpaid && !overpaid(amount, money::Yuan(open)))
                return false;
            confirmed = true;
        }
    }
    if (const QString onServer = SqlDialect::AddPayment(); !onServer.isEmpty()) {
        // The server stores the payment with the order's raise and checks the amount again, the
        // order held, against the user's answer.
        QSqlQuery result = dm().Run(onServer, stored + QVariantList{confirmed});
        const int outcome = result.next() ? result.value(0).toInt() : 1;
        if (outcome == 1)
            throw orderGone();
        if (outcome == 2)
            throw DbError(DbError::Kind::Gone, customerGone, QStringLiteral("hb_CustomerInfo ID=%1").arg(payment.value(2).toString()));
        transaction.commit();
        return true;
    }
    if (!orderId.isEmpty() &&
        dm().Change(QStringLiteral("update hb_OrderInfo set yfMoney=coalesce(yfMoney,0)+? where OrderID=?"), {amount, orderId}) == 0)
        throw orderGone();
    if (const QVariant customer = payment.value(2); !customer.isNull())
        dm().HoldRows(QStringLiteral("hb_CustomerInfo"), QStringLiteral("ID"), customer, customerGone);
    dm().Run(QStringLiteral("insert into hb_Due(DueNum,OrderID,CusID,CusName,MethordName,Amount,DueUser,Remarks,"
                            "DueDate,UserID,UserName,DeptID,DeptName,Date1,IsDel) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,0)"),
             stored);
    transaction.commit();
    return true;
}

void TDueForm::ClearRecord()
{
    DueNum->clear();
    OrderID->clear();
    CusName->clear();
    CusID.clear();
    MethordName->setCurrentIndex(-1);
    MethordName->clearEditText();
    Amount->clear();
    DueUser->setCurrentIndex(DueUser->count() > 0 ? 0 : -1);
    Remarks->clear();
}

void TDueForm::ShowRecord()
{
    QSqlQuery q = dm().Run(QStringLiteral("select DueNum,OrderID,CusID,CusName,MethordName,Amount,DueUser,Remarks,DueDate "
                                          "from %1 where id=?").arg(SqlDialect::Everyone(QStringLiteral("hb_Due"))),
                           {RecordID});
    if (!q.next())
        return;
    DueNum->setText(q.value(0).toString());
    OrderID->setText(q.value(1).toString());
    CusID = q.value(2).toString();
    CusName->setText(q.value(3).toString());
    MethordName->setCurrentText(q.value(4).toString());
    Amount->setText(ui::CellText(q.value(5)));
    // A payer who no longer serves is not among the choices and shows empty.
    DueUser->setCurrentIndex(DueUser->findText(q.value(6).toString()));
    Remarks->setPlainText(q.value(7).toString());
    DueDate->setDate(ui::StoredDate(q.value(8)));
}
