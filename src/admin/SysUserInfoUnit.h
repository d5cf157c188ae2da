#pragma once
#include "ui/EditorDialog.h"

class QComboBox;
class TDateInput;
class QLineEdit;
class QPushButton;

// The user editor (caption "用户信息"): adds users one after another, changes the user the list
// had selected, or shows it. Department and role are chosen from their lists, by key.
class TSysUserInfoForm : public TEditorDialog {
    Q_OBJECT
public:
    explicit TSysUserInfoForm(QWidget* parent = nullptr);

    void btnSaveClick();
    void btnCloseClick();

protected:
    void FormShow() override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowRecord();
    void SaveRecord() override;
    void EditRecord() override;
    void ClearRecord();
    // The checks that come after the mandatory inputs: a login name no other serving user holds,
    // and no change that would lock the logged-in user out.
    bool CheckAccount();
    QStringList StoredColumns() const;
    QVariantList StoredValues() const;

    QLineEdit* LogName;
    QLineEdit* UseName;
    QLineEdit* Pwd;
    QComboBox* DeptName;
    QComboBox* RoleName;
    TDateInput* Birthday;
    QLineEdit* Phone;
    QLineEdit* MovePhone;
    QLineEdit* eMail;
    QLineEdit* QQ;
    QLineEdit* Address;
    QComboBox* State;
    QPushButton* btnSave;
    QPushButton* btnClose;
    // What the inputs held when the dialog was filled (or after the last add): Esc asks before it
    // discards anything typed since.
    QStringList shownValues;
};
