#pragma once
#include <functional>
#include "ui/EditorDialog.h"

class QLineEdit;
class QPushButton;

// The user's own outgoing-mail account (caption "邮箱服务器设置"): server, port, account and
// password, one row of hb_MailServer per user. The stored password is never shown again.
class TMailServerForm : public TEditorDialog {
    Q_OBJECT
public:
    explicit TMailServerForm(QWidget* parent = nullptr);

    void SaveClick();   // 保存
    void CloseClick();   // 关闭

protected:
    void FormShow() override;

private:
    void LoadSettings();
    bool CheckInputs();
    void InsertSettings();
    void UpdateSettings();
    // Runs a save of the settings and tells how it went.
    void ReportSaved(const std::function<void()>& store);

    QLineEdit* ServerName;
    QLineEdit* ServerAddress;
    QLineEdit* MailName;
    QLineEdit* MailPwd;
    QLineEdit* MailPwd1;
    QPushButton* bsSkinButton1;
    QPushButton* bsSkinButton2;
};
