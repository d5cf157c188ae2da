#pragma once
#include "customers/getCustomerUnit.h"
#include "sales/getOrderUnit.h"
#include "ui/EditorDialog.h"

#include <functional>

class QComboBox;
class TDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The payment editor (caption "回款记录"): records payments one after another in "add" mode, or
// shows the stored payment RecordID (hb_Due.id) in "see" mode.
class TDueForm : public TEditorDialog, public ICustomerReceiver, public IOrderReceiver {
    Q_OBJECT
public:
    explicit TDueForm(QWidget* parent = nullptr);

    QString CusID;   // the chosen customer's ID as text

    void ReceiveCustomer(int pickPurpose, const QString& id, const QString& customer) override;
    void ReceiveOrder(const QString& orderId, const QString& cusId, const QString& cusName,
                      const QString& outstanding) override;

    void btnSaveClick();
    void btnCloseClick();
    void PickCustomerClick();   // "..."
    void PickOrderClick();   // "..."
    void SaveRecord();

public:
    // A payment as the editor stores it: its row (columns of hb_Due from DueNum to DueDate, in the
    // order of the insert) and the raise of its order's received amount, in one transaction. The
    // raise is one update of the stored amount, so payments saved at the same moment by several
    // users all count. The amount is stored rounded to the fen. The order is held first and its
    // open amount read inside the transaction: an amount above it is stored only when overpaid
    // (given the amount and the open amount) agrees; false when it did not and nothing is stored.
    // Raises DbError.
    static bool StorePayment(const QVariantList& payment, const QString& orderId, double amount,
                             const std::function<bool(double amount, double open)>& overpaid = {});
    // The question asked before a payment above the order's open amount is stored.
    static QString OverpaidQuestion(double amount, double open);

private:
    // StorePayment's transaction, on the row's values with the writer's after them.
    static bool StoreHeldPayment(const QVariantList& stored, const QString& orderId, double amount,
                                 const std::function<bool(double amount, double open)>& overpaid);
    void ShowRecord();
    void ClearRecord();

protected:
    void FormShow() override;

private:
    QLineEdit* DueNum;
    QLineEdit* OrderID;
    QToolButton* bsSkinSpeedButton2;
    QLineEdit* CusName;
    QToolButton* bsSkinSpeedButton1;
    QComboBox* MethordName;
    QLineEdit* Amount;
    QComboBox* DueUser;
    TDateEdit* DueDate;
    QPlainTextEdit* Remarks;
    QPushButton* btnSave;
    QPushButton* btnClose;
};
