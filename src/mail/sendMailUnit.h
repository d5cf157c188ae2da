#pragma once
#include "mail/SmtpClient.h"
#include "ui/HostedScreen.h"

#include <QStringList>

#include <atomic>

class QLineEdit;
class QPlainTextEdit;
class QProgressDialog;
class QToolButton;

// The compose screen: one plain-text message sent over SMTP, as a message of its own, to every
// address picked from the contacts, with the user's account of hb_MailServer; every send is
// logged in hb_MailBody with the addresses that failed.
class TSendMailForm : public THostedScreen {
    Q_OBJECT
public:
    explicit TSendMailForm(QWidget* parent = nullptr);

    // Kept for the whole run, shared by all showings.
    QString SmtpHost;
    QString SmtpPort;
    QString SmtpUser;
    QString SmtpPassword;
    QString FailedList;   // ",addr" per failed recipient of the current send (as the log stores it)

    void SendClick();   // 发送
    void CloseClick();   // 关闭
    void PickRecipientsClick();   // "..."

    bool LoadServer();
    // Logs the send, sent at sentAt; says only a failure of the log (the send's one summary
    // follows it).
    bool SaveSentMail(const QDateTime& sentAt);

protected:
    void FormShow() override;

private:
    bool ReadServer(bool fillSender);
    // The pieces of the recipients field, trimmed, each address once.
    QStringList Recipients() const;
    TSmtpResult SendOne(const QString& recipient);
    void MarkFailed(const QString& recipient);
    QStringList failed;   // the failed recipients of the current send

    QLineEdit* SendMail;
    QPlainTextEdit* ReadMail;
    QToolButton* bsSkinSpeedButton5;
    QLineEdit* MailTitle;
    QPlainTextEdit* MailBody;
    QToolButton* bsSkinSpeedButton1;
    QToolButton* bsSkinSpeedButton3;
    bool sending = false;
    std::atomic_bool cancel = false;
};
