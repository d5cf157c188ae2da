/*
 * Runs the customer picker. Pick builds a picker on the stack, sets its purpose and receiver, and
 * returns true only when the dialog is accepted. SearchClick looks up customers whose code or name
 * contains the typed text. Choose hands the chosen row's ID and name, together with PickPurpose,
 * to the receiver.
 */
#include "customers/getCustomerUnit.h"

#include "data/SqlDialect.h"
#include <QLineEdit>
#include "ui/Dialogs.h"
#include "ui/QueryModel.h"


TgetCustomerForm::TgetCustomerForm(QWidget* parent) : TPickerDialog(parent, QStringLiteral("getCustomerForm"), 520) {}

bool TgetCustomerForm::Pick(QWidget* opener, int pickPurpose, ICustomerReceiver* receiver)
{
    TgetCustomerForm picker(opener);
    picker.PickPurpose = pickPurpose;
    picker.Receiver = receiver;
    return picker.Open() == QDialog::Accepted;
}

void TgetCustomerForm::SearchClick()
{
    const SqlDialect::Condition search = SqlDialect::Contains(
        QStringLiteral("hb_CustomerInfo"), {QStringLiteral("CusCode"), QStringLiteral("Customer")}, CusName->text());
    xxQuery->SetTitles({QStringLiteral("客户编号"), QStringLiteral("客户名称")}, 1);
    // Every customer's code and name, or those of a data scope (whose condition needs the owner
    // columns: the table itself, which the server limits to the same scope).
    const QString table = Scope.isEmpty() ? SqlDialect::Everyone(QStringLiteral("hb_CustomerInfo")) : QStringLiteral("hb_CustomerInfo");
    // The search condition is parenthesised and the scope's SQL is appended after it, so the
    // scope's parameters follow the search's in the bound list.
    xxQuery->Open(QStringLiteral("select ID,CusCode,Customer from ") + table + QStringLiteral(" where (") + search.sql +
                      QStringLiteral(")") + Scope.sql,
                  search.params + Scope.params);
    ShowResult(1);
}

void TgetCustomerForm::Choose(int row)
{
    const QString id = xxQuery->FieldValue(row, QStringLiteral("ID")).toString();
    const QString customer = xxQuery->FieldValue(row, QStringLiteral("Customer")).toString();
    // Without a receiver the choice goes nowhere.
    if (Receiver)
        Receiver->ReceiveCustomer(PickPurpose, id, customer);
}
