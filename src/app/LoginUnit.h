#pragma once
#include <QDialog>
#include <QSqlQuery>

class QLabel;
class QLineEdit;
class QToolButton;

// Fills CurrentUser from a row whose first six columns are the user's ID, UseName, DeptID,
// DeptName and his role's RoleName and FindRole.
void TakeUser(const QSqlQuery& row);

// The login window: identifies the user against the user table and fills CurrentUser.
class TLoginForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginForm(QWidget* parent = nullptr);

    // Checks the typed name and password against the active users; on success fills
    // CurrentUser and closes the window (accepted).
    void CheckLogin();

    // The hint under the password: the delivered administrator account, with its password only
    // while that is still the delivered one.
    static QString HintText();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoginClick();   // 登录
    void CancelClick();   // 取消
    // The login on a server where every user logs in as himself.
    void SignInToServer();
    // True when the server's database is of this program's version; otherwise says why not (an
    // administrator must upgrade it, or the program is older than the database).
    bool ServerVersionFits();

    QLineEdit* txtName;
    QLineEdit* txtPwd;
    QLabel* Label3;
    QToolButton* SpeedButton2;
    QToolButton* SpeedButton1;
};
