#include "mail/sendMailUnit.h"

#include "data/Clock.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "mail/getReadMailUnit.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"
#include "files/Texts.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The send's progress: 取消, Esc and the close button only ask the send to stop (Stop); the dialog
// stays up, keeping every other window from input, until the exchange under way has ended.
class TSendProgress : public QProgressDialog {
public:
    TSendProgress(QWidget* parent, std::function<void()> stop) : QProgressDialog(parent), Stop(std::move(stop))
    {
        auto* button = new QPushButton(QStringLiteral("取消"), this);
        button->setObjectName(QStringLiteral("btnCancel"));
        setCancelButton(button);
        // The dialog's own handling would hide it at once: the button and the Esc shortcut only
        // ask to stop.
        QObject::disconnect(button, nullptr, this, nullptr);
        QObject::disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
        connect(button, &QPushButton::clicked, this, [this] { reject(); });
        connect(this, &QProgressDialog::canceled, this, [this] { reject(); });
    }

protected:
    void reject() override
    {
        setLabelText(QStringLiteral("正在取消……"));
        Stop();
    }
    bool event(QEvent* event) override
    {
        // Esc comes to keyPressEvent (and so to reject) instead of the dialog's own shortcut.
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return QProgressDialog::event(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        reject();
    }

private:
    std::function<void()> Stop;
};
}

TSendMailForm::TSendMailForm(QWidget* parent)
    : THostedScreen(parent), SendMail(ui::Text(this, QStringLiteral("SendMail"))), ReadMail(new QPlainTextEdit(this)),
      bsSkinSpeedButton5(new QToolButton(this)), MailTitle(ui::Text(this, QStringLiteral("MailTitle"))),
      MailBody(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("SendMailForm"));

    QWidget* bar = ui::ToolBar(this);
    bsSkinSpeedButton1 = ui::AddToolButton(bar, QStringLiteral("bsSkinSpeedButton1"), QStringLiteral("发送"),
                                           QStyle::SP_ArrowRight);
    bsSkinSpeedButton3 = ui::AddToolButton(bar, QStringLiteral("bsSkinSpeedButton3"), QStringLiteral("关闭"),
                                           QStyle::SP_DialogCloseButton);
    ui::EndToolBar(bar);

    // The recipients are only ever set by the picker: read-only, skipped by Tab.
    ReadMail->setObjectName(QStringLiteral("ReadMail"));
    ReadMail->setReadOnly(true);
    ReadMail->setFocusPolicy(Qt::ClickFocus);
    ReadMail->setFixedHeight(52);
    ReadMail->setStyleSheet(QStringLiteral("QPlainTextEdit { background: palette(window); }"));
    bsSkinSpeedButton5->setObjectName(QStringLiteral("bsSkinSpeedButton5"));
    bsSkinSpeedButton5->setText(QStringLiteral("..."));
    MailBody->setObjectName(QStringLiteral("MailBody"));
    MailBody->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MailBody->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MailBody->setTabChangesFocus(true);

    auto* recipients = new QHBoxLayout;
    recipients->addWidget(ReadMail, 1);
    recipients->addWidget(bsSkinSpeedButton5, 0, Qt::AlignTop);
    auto* grid = new QGridLayout;
    grid->addWidget(ui::Caption(this, QStringLiteral("发件人：")), 0, 0);
    grid->addWidget(SendMail, 0, 1);
    grid->addWidget(ui::Caption(this, QStringLiteral("收件人：")), 1, 0, Qt::AlignTop);
    grid->addLayout(recipients, 1, 1);
    grid->addWidget(ui::Caption(this, QStringLiteral("标    题：")), 2, 0);
    grid->addWidget(MailTitle, 2, 1);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addLayout(grid);
    layout->addWidget(MailBody, 1);

    connect(bsSkinSpeedButton1, &QToolButton::clicked, this, ui::guarded([this] { SendClick(); }));
    connect(bsSkinSpeedButton3, &QToolButton::clicked, this, [this] { CloseClick(); });
    connect(bsSkinSpeedButton5, &QToolButton::clicked, this, ui::guarded([this] { PickRecipientsClick(); }));
}

void TSendMailForm::FormShow() { LoadServer(); }

bool TSendMailForm::LoadServer()
{
    if (ReadServer(true))
        return true;
    ui::ShowMessage(QStringLiteral("请您先配置SMPT服务器信息！"));
    return false;
}

// The user's settings as stored now. False, and the kept values unchanged, when there are none
// or the port is not a usable number.
bool TSendMailForm::ReadServer(bool fillSender)
{
    QSqlQuery q = dm().Run(QStringLiteral("select ServerName,ServerAddress,MailName,MailPwd from hb_MailServer where UserID=?"),
                           {CurrentUser.UserID.toLongLong()});
    if (!q.next())
        return false;
    bool number = false;
    const int port = q.value(1).toString().toInt(&number);
    if (!number || port < 1 || port > 65535 || q.value(0).toString().trimmed().isEmpty())
        return false;
    const QString password = DecodePassword(q.value(3).toString());
    SmtpHost = q.value(0).toString().trimmed();
    SmtpPort = QString::number(port);
    SmtpUser = q.value(2).toString();
    SmtpPassword = password;
    if (fillSender)
        SendMail->setText(SmtpUser);
    return true;
}

QStringList TSendMailForm::Recipients() const
{
    QStringList recipients;
    QSet<QString> seen;
    for (const QString& piece : SplitString(ReadMail->toPlainText(), QStringLiteral(";"))) {
        const QString address = piece.trimmed();
        if (address.isEmpty() || seen.contains(address.toLower()))
            continue;
        seen.insert(address.toLower());
        recipients << address;
    }
    return recipients;
}

void TSendMailForm::SendClick()
{
    if (sending)
        return;
    if (!ReadServer(false)) {
        ui::ShowMessage(QStringLiteral("请您先配置SMPT服务器信息！"));
        return;
    }
    const QStringList recipients = Recipients();
    if (recipients.isEmpty()) {
        ui::ShowMessage(QStringLiteral("收件人不能为空！"));
        return;
    }
    if (!IsSingleAddress(SendMail->text().trimmed())) {
        ui::ShowMessage(QStringLiteral("发件人必须是一个有效的邮箱地址！"));
        return;
    }

    FailedList.clear();
    failed.clear();
    int sent = 0;
    bool loginRefused = false;
    QString reason;   // why the first recipient failed, or the login was refused
    QDateTime sentAt;
    sending = true;
    cancel = false;
    bsSkinSpeedButton1->setEnabled(false);
    {
        // One step per recipient; the dialog keeps every other window from input while it runs.
        TSendProgress progress(this, [this] { cancel = true; });
        progress.setObjectName(QStringLiteral("SendProgress"));
        progress.setWindowTitle(QStringLiteral("发送邮件"));
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setRange(0, int(recipients.size()));
        progress.setMinimumDuration(0);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        progress.setMinimumWidth(360);
        progress.show();
        for (int i = 0; i < recipients.size(); ++i) {
            const QString& recipient = recipients[i];
            if (cancel || loginRefused) {
                MarkFailed(recipient);   // not tried after 取消, nor with an account the server refused
                continue;
            }
            progress.setLabelText(QStringLiteral("正在发送给 %1（%2/%3）").arg(recipient).arg(i + 1).arg(recipients.size()));
            progress.setValue(i);
            const TSmtpResult result = SendOne(recipient);
            switch (result.outcome) {
            case TSmtpResult::Sent:
                ++sent;
                sentAt = Clock::now();
                break;
            case TSmtpResult::LoginRefused:
                MarkFailed(recipient);
                loginRefused = true;
                reason = result.reply.isEmpty() ? result.error : result.reply;
                break;
            case TSmtpResult::Failed:
                MarkFailed(recipient);
                if (reason.isEmpty())
                    reason = result.reply.isEmpty() ? result.error : result.reply;
                break;
            case TSmtpResult::Cancelled:
                MarkFailed(recipient);
                break;
            }
        }
        progress.setValue(int(recipients.size()));
    }
    bsSkinSpeedButton1->setEnabled(true);
    sending = false;

    // The log first, with the time the mail went out (the last message taken by the server, else
    // the end of the attempt), then one summary.
    SaveSentMail(sentAt.isValid() ? sentAt : Clock::now());   // a failure is said in a box of its own
    const QString because = reason.isEmpty() ? QString() : QStringLiteral("\n原因：") + reason;
    if (loginRefused && sent == 0)
        ui::ShowMessage(QStringLiteral("邮箱服务器拒绝了登录，邮件未发送！") + because);
    else if (failed.isEmpty())
        ui::ShowMessage(QStringLiteral("邮件发送成功！"));
    else if (sent == 0)
        ui::ShowMessage(failed.join(QStringLiteral("、")) + QStringLiteral("的邮件发送失败！") + because);
    else
        ui::ShowMessage(failed.join(QStringLiteral("、")) + QStringLiteral("的邮件发送失败，其余邮件发送成功！") + because);
}

void TSendMailForm::MarkFailed(const QString& recipient)
{
    FailedList += QLatin1Char(',') + recipient;
    failed << recipient;
}

// One connection and one message for one address. The exchange runs on a worker thread while
// the progress dialog stays responsive, so 取消 can end it.
TSmtpResult TSendMailForm::SendOne(const QString& recipient)
{
    if (!IsSingleAddress(recipient))
        return {TSmtpResult::Failed, QStringLiteral("不是有效的邮箱地址：") + recipient, {}};   // refused without a connection
    const TSmtpAccount account{SmtpHost, SmtpPort.toInt(), SmtpUser, SmtpPassword};
    const TMailMessage message{SendMail->text().trimmed(), recipient, MailTitle->text(), MailBody->toPlainText()};
    const QByteArray composed = ComposeMessage(message, Clock::now());

    SmtpInit();
    TSmtpResult result;
    QEventLoop loop;
    QThread* worker = QThread::create([&] { result = SmtpSend(account, message, composed, &cancel); });
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    return result;
}

bool TSendMailForm::SaveSentMail(const QDateTime& sentAt)
{
    QString body = MailBody->toPlainText();
    if (!body.isEmpty() && !body.endsWith(QLatin1Char('\n')))
        body += QLatin1Char('\n');   // every line ended by a line break
    // The day and the time of sending.
    const QDateTime now = sentAt;
    const QStringList columns{"SendMail", "ReadMail", "MailTitle", "MailBody", "Date1", "SendFail", "SendState", "UserID", "UserName", "SendTime"};
    const QVariantList values{SendMail->text(), ReadMail->toPlainText(), MailTitle->text(), body, ui::DateText(now.date()),
                              FailedList, 1, CurrentUser.UserID.toLongLong(), CurrentUser.UserName, ui::TimeText(now.time())};
    const auto store = [&] {
        dm().Run(QStringLiteral("insert into hb_MailBody(%1) values(%2)")
                     .arg(columns.join(QLatin1Char(',')), QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                 values);
    };
    try {
        store();
    } catch (const DbError& e) {
        ui::ShowFailure(QStringLiteral("邮件已处理，但发送记录无法保存"), e);
        return false;
    }
    return true;
}

void TSendMailForm::CloseClick() { close(); }

void TSendMailForm::PickRecipientsClick()
{
    QString addresses;
    if (TgetReadMailForm::Pick(this, &addresses))
        ReadMail->setPlainText(addresses);
}
