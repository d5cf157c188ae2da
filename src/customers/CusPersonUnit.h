#pragma once
#include "customers/getCustomerUnit.h"
#include "ui/EditorDialog.h"

class QComboBox;
class TDateInput;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The contact editor (caption "联系人信息"): adds contacts of a customer one after another, or
// changes the contact the list had selected.
class TCusPersonForm : public TEditorDialog, public ICustomerReceiver {
    Q_OBJECT
public:
    explicit TCusPersonForm(QWidget* parent = nullptr);

    QString CustomerID;

    void SaveClick();   // 保存
    void CloseClick();   // 关闭
    void PickCustomerClick();   // "..."

    void ReceiveCustomer(int pickPurpose, const QString& id, const QString& customer) override;

    // The birthday stays empty (stored as Null) until one is typed or chosen; its calendar opens
    // this many years back.
    static constexpr int BirthdayYearsBack = 30;

protected:
    void FormShow() override;

private:
    void ShowRecord();
    void HoldCustomer();
    void SaveRecord() override;
    void EditRecord() override;
    void ClearRecord();
    QVariantList StoredValues() const;
    static QStringList StoredColumns();
    QWidget* Input(const QString& column) const;

    QLineEdit *PersonName, *CusName, *CusDept, *JG, *JSR, *JSRGX, *ZW, *MovePhone, *Phone, *eMail, *QQ, *MSN, *Address,
        *PersonLike, *LW, *StuentMemo, *LikeClass;
    TDateInput* Birthday;
    QComboBox *Sex, *XQ, *Likes, *TD;
    QPlainTextEdit* Memo1;
    QToolButton* bsSkinSpeedButton1;
    QPushButton* bsSkinButton1;
    QPushButton* bsSkinButton2;
};
