#pragma once
#include "customers/getCustomerUnit.h"
#include "ui/EditorDialog.h"

class QComboBox;
class TDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TTimeEdit;
class QToolButton;
class TAttachmentBlock;

// The visit editor (caption "拜访情况"): records visits of a customer one after another, or changes
// the visit the list had selected; every save stamps the customer with the visit's state and date.
class TVisitInfoForm : public TEditorDialog, public ICustomerReceiver {
    Q_OBJECT
public:
    explicit TVisitInfoForm(QWidget* parent = nullptr);

    QString CustomerID;

    void SaveClick();   // 保存
    void CloseClick();   // 关闭
    void PickCustomerClick();   // "..."

    void ReceiveCustomer(int pickPurpose, const QString& id, const QString& customer) override;

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowRecord();
    void HoldCustomer();
    void SaveRecord() override;
    void EditRecord() override;
    void ClearRecord();
    QVariantList StoredValues() const;
    static QStringList StoredColumns();
    void StampCustomer();
    // The two notes as they are now, and as they were last shown (loaded or cleared).
    QString Notes() const;
    QString shownNotes;

    QLineEdit *VisCode, *CusName, *VisPerson;
    QComboBox *VisType, *VisState;
    TDateEdit *VisDate, *NextDate;
    TTimeEdit *VisTime, *NextTime;
    QPlainTextEdit *GTMB, *GTNR;
    QToolButton* bsSkinSpeedButton1;
    QPushButton* bsSkinButton1;
    QPushButton* bsSkinButton2;
    TAttachmentBlock* Attachments;   // the stored visit's documents
};
