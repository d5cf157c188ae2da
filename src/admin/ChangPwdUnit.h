#pragma once
#include "ui/EditorDialog.h"

#include <QStringList>

class QLineEdit;
class QPushButton;

// The logged-in user's own password change (caption "修改密码"); the new password counts from
// the next login. The dialog stays open after every outcome until 关闭.
class TChangPwdForm : public TEditorDialog {
    Q_OBJECT
public:
    explicit TChangPwdForm(QWidget* parent = nullptr);

    void SaveClick();   // 保存
    void CloseClick();   // 关闭

protected:
    void showEvent(QShowEvent* event) override;

private:
    // On a server where every user logs in as himself: the server checks the old password and
    // takes the new one as his login role's.
    void ChangeServerPassword();

    QLineEdit* OldPwd;
    QLineEdit* NewPwd;
    QLineEdit* NewPwd1;
    QPushButton* bsSkinButton1;
    QPushButton* bsSkinButton2;
    // The boxes as they were at the start or at the last stored change (Esc asks before it
    // discards anything else).
    QStringList savedValues;
};
