// The compose screen against a real SMTP server on 127.0.0.1: one message per recipient, readable
// Chinese, the failure of one recipient, refused logins, unreachable servers, encryption, time
// limits, 取消, and the log row of every send.
#include "MailFixture.h"

#include "mail/sendMailUnit.h"
#include "files/Texts.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>

namespace {
// The subject is long and made entirely of non-ASCII text, so its encoded header has to be split
// across lines to keep each line within 78 characters.
const QString Subject = "第一季度新产品推介会邀请函：欢迎贵公司莅临指导，共商合作大计（请回复）";
// The body mixes line breaks, an empty line and both quote characters, so both the sent text and
// the logged copy can be checked for changes.
const QString Body = "尊敬的客户：\n"
                     "您好！我公司定于二〇二六年三月二十日举办新产品推介会，届时将展示全系列新品，并有技术人员现场讲解，"
                     "诚邀贵公司派员参加。会议地点在公司总部三楼会议室，时间为上午九点至十一点半，请于三月十八日前回复。\n"
                     "\n"
                     "此致\n敬礼 'quoted' \"double\"";

class SendMailTest : public MailTest {
protected:
    // Each test gets a new compose screen, so field contents never carry over from one test to the
    // next.
    void SetUp() override
    {
        MailTest::SetUp();
        screen = std::make_unique<TSendMailForm>();
    }
    void TearDown() override
    {
        // The screen is destroyed before the base class's teardown runs.
        screen.reset();
        MailTest::TearDown();
    }

    void Compose(const QString& recipients, const QString& subject = Subject, const QString& body = Body)
    {
        SetText(screen.get(), "ReadMail", recipients);
        SetText(screen.get(), "MailTitle", subject);
        SetText(screen.get(), "MailBody", body);
    }
    void Send() { Click(Child<QToolButton>(screen.get(), "bsSkinSpeedButton1")); }
    // Rows are ordered by ID, so they come back in send order; the tests read the columns by their
    // position in this list.
    QSqlQuery LogRows() { return Sql("select SendMail,ReadMail,MailTitle,MailBody,Date1,SendFail,SendState,UserID,UserName "
                                     "from hb_MailBody order by ID"); }

    std::unique_ptr<TSendMailForm> screen;
};

TEST_F(SendMailTest, TwoRecipientsGetSeparateReadableMessagesAndTheSendIsLogged)
{
    TSmtpServer server;
    ASSERT_TRUE(server.Running());
    StoreSettings(server);
    screen->show();
    // Showing the screen fills the sender field from the stored settings.
    EXPECT_EQ(TextOf(screen.get(), "SendMail"), TSmtpServer::User);
    Compose("wang@jia.test;zhao@yi.test");
    Send();
    EXPECT_EQ(messages, QStringList{"邮件发送成功！"});

    // The server keeps one message for each recipient, and each message lists only its own
    // recipient in rcpt_tos.
    const QList<QJsonObject> received = server.Messages();
    ASSERT_EQ(received.size(), 2);
    const QStringList to{"wang@jia.test", "zhao@yi.test"};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject& m = received[i];
        SCOPED_TRACE(to[i].toStdString());
        EXPECT_EQ(m["rcpt_tos"].toArray().toVariantList(), QVariantList{to[i]});
        EXPECT_EQ(m["mail_from"].toString(), TSmtpServer::User);
        EXPECT_EQ(m["login"].toString(), TSmtpServer::User);
        EXPECT_EQ(m["from"].toString(), TSmtpServer::User);
        EXPECT_EQ(m["to"].toString(), to[i]);
        EXPECT_EQ(m["subject"].toString(), Subject);
        // Text in canonical form: CRLF line ends inside the encoding.
        EXPECT_EQ(m["body"].toString(), QString(Body).replace("\n", "\r\n"));
        EXPECT_EQ(m["content_type"].toString(), "text/plain");
        EXPECT_EQ(m["charset"].toString(), "utf-8");
        EXPECT_FALSE(m["date"].toString().isEmpty());
        EXPECT_TRUE(m["message_id"].toString().startsWith("<"));
        EXPECT_FALSE(m["tls"].toBool());   // the server offers no STARTTLS
        // Short lines only, ended by CRLF, so no server refuses the message.
        for (const QString& line : m["raw"].toString().split("\r\n"))
            EXPECT_LE(line.size(), 78) << line.toStdString();
        // This pattern finds a line feed not preceded by a carriage return, so every line end in
        // the raw message must be CRLF.
        EXPECT_FALSE(m["raw"].toString().contains(QRegularExpression("[^\r]\n")));
    }

    QSqlQuery log = LogRows();
    ASSERT_TRUE(log.next());
    EXPECT_EQ(log.value(0).toString(), TSmtpServer::User);
    EXPECT_EQ(log.value(1).toString(), "wang@jia.test;zhao@yi.test");
    EXPECT_EQ(log.value(2).toString(), Subject);
    // The logged body is the typed text followed by one extra newline.
    EXPECT_EQ(log.value(3).toString(), Body + "\n");
    EXPECT_EQ(ui::StoredText(log.value(4)), "2026-03-15");
    EXPECT_EQ(ui::StoredText(Value("select SendTime from hb_MailBody")), "10:20:30") << "the time of sending";
    // SendFail stays empty when every recipient succeeded, and SendState is 1.
    EXPECT_EQ(log.value(5).toString(), "");
    EXPECT_EQ(log.value(6).toInt(), 1);
    EXPECT_EQ(log.value(7).toInt(), me);
    EXPECT_EQ(log.value(8).toString(), "张三");
    EXPECT_FALSE(log.next());
    // The inputs stay as they were.
    EXPECT_EQ(TextOf(screen.get(), "MailTitle"), Subject);
    EXPECT_EQ(TextOf(screen.get(), "ReadMail"), "wang@jia.test;zhao@yi.test");
}

TEST_F(SendMailTest, RefusedRecipientFailsAloneAndALaterGoodSendLogsNoFailure)
{
    TSmtpServer server({"--refuse", "nobody@jia.test"});
    ASSERT_TRUE(server.Running());
    StoreSettings(server);
    screen->show();
    Compose("nobody@jia.test;wang@jia.test");
    Send();
    // One summary, with the server's reason.
    EXPECT_EQ(messages, QStringList{"nobody@jia.test的邮件发送失败，其余邮件发送成功！\n原因：550 5.1.1 No such user here"});
    // The refused recipient gets nothing, while the other recipient of the same send is still
    // delivered.
    EXPECT_EQ(server.Recipients(), QStringList{"wang@jia.test"});

    messages.clear();
    Compose("wang@jia.test");
    Send();
    EXPECT_EQ(messages, QStringList{"邮件发送成功！"});
    QSqlQuery log = LogRows();
    ASSERT_TRUE(log.next());
    EXPECT_EQ(log.value(5).toString(), ",nobody@jia.test");
    ASSERT_TRUE(log.next());
    // The later send's row records no failure, so a failure is not carried over to the next send.
    EXPECT_EQ(log.value(5).toString(), "");
}

TEST_F(SendMailTest, WrongPasswordIsToldOnceAndNothingIsTriedFurther)
{
    TSmtpServer server;
    ASSERT_TRUE(server.Running());
    StoreSettings(server, "wrong");
    screen->show();
    Compose("a@jia.test;b@jia.test;c@jia.test");
    QElapsedTimer took;
    took.start();
    Send();
    EXPECT_LT(took.elapsed(), 3000);   // refused at once, not after a time limit
    EXPECT_EQ(messages, QStringList{"邮箱服务器拒绝了登录，邮件未发送！\n原因：535 5.7.8 Authentication credentials invalid"});
    EXPECT_TRUE(server.Messages().isEmpty());
    // The log keeps the attempt, every recipient failed.
    EXPECT_EQ(Value("select SendFail from hb_MailBody").toString(), ",a@jia.test,b@jia.test,c@jia.test");

    // Put right, the same mail goes out.
    Sql("update hb_MailServer set MailPwd=? where UserID=?", {EncodePassword(TSmtpServer::Password), me});
    messages.clear();
    // The fields still hold the earlier mail, and the corrected password is read from the table at
    // this send.
    Send();
    EXPECT_EQ(messages, QStringList{"邮件发送成功！"});
    EXPECT_EQ(server.Recipients(), (QStringList{"a@jia.test", "b@jia.test", "c@jia.test"}));
}

TEST_F(SendMailTest, UnreachableServerFailsEachRecipient)
{
    // UnusedPort supplies a port the test expects nothing to be listening on, so every connection
    // attempt fails.
    StoreSettings(me, "127.0.0.1", UnusedPort(), "me@jia.test", "pw");
    screen->show();
    Compose("a@jia.test;b@jia.test");
    Send();
    // None went out: the summary says so, without "其余…成功".
    ASSERT_EQ(messages.size(), 1) << messages.join(" | ").toStdString();
    // Failed recipients are joined by "、", and when none succeeded the summary has no clause about
    // the others.
    EXPECT_TRUE(messages[0].startsWith("a@jia.test、b@jia.test的邮件发送失败！\n原因：")) << messages[0].toStdString();
    // A log row is written even though nothing went out.
    EXPECT_EQ(Count("select count(*) from hb_MailBody"), 1);
}

TEST_F(SendMailTest, RecipientsAreTrimmedSentOnceAndMalformedOnesFailWithoutAConnection)
{
    TSmtpServer server;
    ASSERT_TRUE(server.Running());
    StoreSettings(server);
    screen->show();
    const QString field = " wang@jia.test ;;WANG@jia.test;bad address@jia.test;x<y>@jia.test;noat;zhao@yi.test\n";
    Compose(field);
    Send();
    EXPECT_EQ(server.Recipients(), (QStringList{"wang@jia.test", "zhao@yi.test"}));
    // The three malformed addresses are named together, but the reason given is only the first
    // one's.
    EXPECT_EQ(messages, QStringList{"bad address@jia.test、x<y>@jia.test、noat的邮件发送失败，其余邮件发送成功！\n"
                                    "原因：不是有效的邮箱地址：bad address@jia.test"});
    // The log keeps the recipient field exactly as typed, untrimmed.
    EXPECT_EQ(Value("select ReadMail from hb_MailBody").toString(), field);
}

TEST_F(SendMailTest, NothingIsSentOrLoggedWithoutSettingsRecipientsOrAUsableSender)
{
    TSmtpServer server;
    ASSERT_TRUE(server.Running());
    screen->show();   // no settings yet
    // Showing the screen without stored settings already prompts, and Send repeats the same
    // prompt.
    EXPECT_EQ(messages, QStringList{"请您先配置SMPT服务器信息！"});
    Compose("wang@jia.test");
    messages.clear();
    Send();
    EXPECT_EQ(messages, QStringList{"请您先配置SMPT服务器信息！"});

    StoreSettings(server);
    struct Case {
        QString recipients;
        QString sender;
        QString message;
    };
    // Recipients that are empty or only separators count as none. The sender must be one bare
    // address: empty, two addresses, an embedded CRLF with a second header line, or a display name
    // with angle brackets are all rejected.
    const Case cases[] = {
        {"", TSmtpServer::User, "收件人不能为空！"},
        {" ; ;", TSmtpServer::User, "收件人不能为空！"},
        {"wang@jia.test", "", "发件人必须是一个有效的邮箱地址！"},
        {"wang@jia.test", "a@b.test, c@d.test", "发件人必须是一个有效的邮箱地址！"},
        {"wang@jia.test", "a@b.test\r\nBcc: evil@x.test", "发件人必须是一个有效的邮箱地址！"},
        {"wang@jia.test", "张三 <a@b.test>", "发件人必须是一个有效的邮箱地址！"},
    };
    for (const Case& c : cases) {
        messages.clear();
        Compose(c.recipients);
        SetText(screen.get(), "SendMail", c.sender);
        Send();
        EXPECT_EQ(messages, QStringList{c.message}) << c.recipients.toStdString() << "|" << c.sender.toStdString();
    }
    // None of the rejected attempts reached the server or wrote a log row.
    EXPECT_TRUE(server.Messages().isEmpty());
    EXPECT_EQ(Count("select count(*) from hb_MailBody"), 0);
}

TEST_F(SendMailTest, SendUsesTheSettingsAsStoredThenAndKeepsTheTypedSender)
{
    TSmtpServer server;
    ASSERT_TRUE(server.Running());
    StoreSettings(server, "wrong");
    screen->show();
    SetText(screen.get(), "SendMail", "sales@jia.test");
    // The password is put right while the screen stays open.
    Sql("update hb_MailServer set MailPwd=? where UserID=?", {EncodePassword(TSmtpServer::Password), me});
    Compose("wang@jia.test");
    Send();
    EXPECT_EQ(messages, QStringList{"邮件发送成功！"});
    ASSERT_EQ(server.Messages().size(), 1);
    // The typed sender replaces the stored user in both the envelope and the From header, and it
    // is also what gets logged.
    EXPECT_EQ(server.Messages()[0]["mail_from"].toString(), "sales@jia.test");
    EXPECT_EQ(server.Messages()[0]["from"].toString(), "sales@jia.test");
    EXPECT_EQ(TextOf(screen.get(), "SendMail"), "sales@jia.test");
    EXPECT_EQ(Value("select SendMail from hb_MailBody").toString(), "sales@jia.test");

    // Settings removed meanwhile: nothing goes out.
    messages.clear();
    Sql("delete from hb_MailServer");
    // With the settings row gone, the send stops at the settings prompt, and the server still
    // holds only the earlier message.
    Send();
    EXPECT_EQ(messages, QStringList{"请您先配置SMPT服务器信息！"});
    EXPECT_EQ(server.Messages().size(), 1);
}

TEST_F(SendMailTest, LineBreaksInTheSubjectNeverReachAHeader)
{
    TSmtpServer server;
    ASSERT_TRUE(server.Running());
    StoreSettings(server);
    screen->show();
    // The subject carries a CRLF followed by a header-like text.
    Compose("wang@jia.test", "Hello\r\nBcc: evil@x.test", "x");
    Send();
    ASSERT_EQ(server.Messages().size(), 1);
    const QJsonObject m = server.Messages()[0];
    EXPECT_EQ(server.Recipients(), QStringList{"wang@jia.test"});
    // No line of the raw message may begin with "Bcc:" in any letter case, so the line break never
    // starts a header line.
    EXPECT_FALSE(m["raw"].toString().contains(QRegularExpression("(^|\r\n)Bcc:", QRegularExpression::CaseInsensitiveOption)));
    // The subject's text survives, and simplified() folds the surviving line break into one space.
    EXPECT_EQ(m["subject"].toString().simplified(), "Hello Bcc: evil@x.test");
}

// A certificate for 127.0.0.1 made for this test only.
struct TTestCertificate {
    TTestCertificate()
    {
        cert = dir.filePath("cert.pem");
        key = dir.filePath("key.pem");
        QProcess openssl;
        openssl.setStandardOutputFile(QProcess::nullDevice());
        openssl.setStandardErrorFile(QProcess::nullDevice());
        openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt",
                                                     "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out",
                                                     cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                                     "subjectAltName=IP:127.0.0.1", "-batch"});
        const bool made = openssl.waitForFinished(30000) && openssl.exitCode() == 0;
        EXPECT_TRUE(made) << "openssl could not make the test certificate";
    }
    // dir is built before the constructor body runs, so the file paths point into an existing
    // temporary folder that disappears with the object.
    QTemporaryDir dir;
    QString cert, key;
};

TEST_F(SendMailTest, StartTlsIsUsedWhenOfferedAndTheCertificateIsChecked)
{
    TTestCertificate certificate;
    TSmtpServer server({"--starttls", certificate.cert, certificate.key});
    ASSERT_TRUE(server.Running());
    StoreSettings(server);
    screen->show();

    // Not trusted by the system's store: refused, nothing goes out in clear text instead.
    Compose("wang@jia.test");
    // The self-signed certificate is not in the system store, so the handshake fails and the mail
    // is not sent without encryption instead.
    Send();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("wang@jia.test的邮件发送失败！\n原因：")) << messages.first().toStdString();
    EXPECT_TRUE(server.Messages().isEmpty());

    messages.clear();
    // Naming the certificate as the CA file makes it trusted, and the same fields are sent again.
    SmtpLimits().caFile = certificate.cert;
    Send();
    EXPECT_EQ(messages, QStringList{"邮件发送成功！"});
    ASSERT_EQ(server.Messages().size(), 1);
    EXPECT_TRUE(server.Messages()[0]["tls"].toBool());
    EXPECT_EQ(server.Messages()[0]["subject"].toString(), Subject);
}

TEST_F(SendMailTest, Port465SpeaksTlsFromTheStart)
{
    TTestCertificate certificate;
    TSmtpServer server({"--port", "465", "--implicit-tls", certificate.cert, certificate.key});
    // Port 465 may be taken or need privileges, so the test is skipped rather than failed when the
    // server cannot start there.
    if (!server.Running())
        GTEST_SKIP() << "port 465 on 127.0.0.1 is not available to this test";
    StoreSettings(server);
    SmtpLimits().caFile = certificate.cert;
    screen->show();
    Compose("wang@jia.test");
    Send();
    EXPECT_EQ(messages, QStringList{"邮件发送成功！"});
    ASSERT_EQ(server.Messages().size(), 1);
    EXPECT_TRUE(server.Messages()[0]["tls"].toBool());
}

TEST_F(SendMailTest, AServerThatStopsAnsweringIsGivenUpWithinTheLimit)
{
    TSmtpServer server({"--stall-data", "30"});
    ASSERT_TRUE(server.Running());
    StoreSettings(server);
    // The server holds the DATA exchange for 30 seconds; these limits must end the attempt well
    // before that, within the 6000 ms checked below.
    SmtpLimits().exchangeMs = 1500;
    SmtpLimits().answerSeconds = 1;
    screen->show();
    Compose("wang@jia.test");
    QElapsedTimer took;
    took.start();
    Send();
    EXPECT_LT(took.elapsed(), 6000);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("wang@jia.test的邮件发送失败！\n原因：")) << messages.first().toStdString();
}

TEST_F(SendMailTest, AConnectionLostBeforeTheServerTookTheMessageFailsAfterwardsItCountsAsSent)
{
    // Dropping the connection during DATA fails the recipient, while a drop or stall after the
    // message was taken still counts as sent. The one-second answer limit keeps each case under
    // 4000 ms.
    SmtpLimits().answerSeconds = 1;
    struct Case {
        QStringList options;
        bool sent;
    };
    const Case cases[] = {
        {{"--drop-data"}, false},
        {{"--quit", "drop"}, true},
        {{"--quit", "stall"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        TSmtpServer server(c.options);
        ASSERT_TRUE(server.Running());
        // Each case starts its own server, so the old settings row is deleted and the new server's
        // settings are stored.
        Sql("delete from hb_MailServer");
        StoreSettings(server);
        screen->show();
        Compose("wang@jia.test");
        messages.clear();
        QElapsedTimer took;
        took.start();
        Send();
        EXPECT_LT(took.elapsed(), 4000);
        if (c.sent)
            EXPECT_EQ(messages, QStringList{"邮件发送成功！"});
        else
            EXPECT_TRUE(messages.size() == 1 && messages.first().startsWith("wang@jia.test的邮件发送失败！\n原因："))
                << messages.join(" | ").toStdString();
    }
}

TEST_F(SendMailTest, CancelEndsTheSendMarksTheRestFailedAndStillLogs)
{
    TSmtpServer server({"--stall-data", "30"});
    ASSERT_TRUE(server.Running());
    StoreSettings(server);
    // Both limits are set far beyond the 5000 ms checked below, so only the cancel can end the
    // send in time.
    SmtpLimits().exchangeMs = 20000;
    SmtpLimits().answerSeconds = 20;
    screen->show();
    Compose("a@jia.test;b@jia.test;c@jia.test");
    // 取消 clicked, or Esc pressed: the dialog stays up until the exchange under way has ended.
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Esc" : "取消");
        messages.clear();
        bool wasModal = false, sendDisabled = false, stillUp = false;
        QString label;
        // The timer fires inside the progress dialog's modal loop during Send. It checks that the
        // dialog is application-modal with the send button disabled, cancels, and then checks that
        // the dialog is still up, because the exchange under way has to end first.
        QTimer::singleShot(600, [&] {
            auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(progress, nullptr);
            wasModal = progress->windowModality() == Qt::ApplicationModal && progress->isVisible();
            sendDisabled = !Child<QToolButton>(screen.get(), "bsSkinSpeedButton1")->isEnabled();
            label = progress->labelText();
            if (byEscape) {
                QTest::keyClick(progress, Qt::Key_Escape);
            } else {
                QPushButton* cancel = nullptr;
                for (auto* button : progress->findChildren<QPushButton*>())
                    if (button->text() == "取消")
                        cancel = button;
                ASSERT_NE(cancel, nullptr);
                Click(cancel);
            }
            stillUp = progress->isVisible() && QApplication::activeModalWidget() == progress;
        });
        QElapsedTimer took;
        took.start();
        Send();
        EXPECT_LT(took.elapsed(), 5000);
        EXPECT_TRUE(wasModal);
        EXPECT_TRUE(sendDisabled);
        EXPECT_TRUE(stillUp);
        EXPECT_TRUE(label.contains("a@jia.test")) << label.toStdString();
        // After a cancel every recipient is reported as failed, and no reason line is added.
        EXPECT_EQ(messages, QStringList{"a@jia.test、b@jia.test、c@jia.test的邮件发送失败！"});
        // Once Send returns, the send button is enabled again and no modal window is left.
        EXPECT_TRUE(Child<QToolButton>(screen.get(), "bsSkinSpeedButton1")->isEnabled());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // Each of the two runs logged its own row with all three recipients failed.
    EXPECT_EQ(Count("select count(*) from hb_MailBody where SendFail=?", {",a@jia.test,b@jia.test,c@jia.test"}), 2);
}

// However the server refuses the login, it is named once, with the server's reason, and nothing
// further is tried.
TEST_F(SendMailTest, ALoginRefusedInAnyWayIsNamedOnceWithTheServersReason)
{
    const struct {
        const char* mode;
        const char* reason;
    } cases[] = {
        {"534", "534 5.7.9 Application-specific password required"},
        {"530", "服务器没有提供登录验证（AUTH）：530 5.7.0 Authentication required"},
        {"no-auth", "服务器没有提供登录验证（AUTH）：553 5.7.1 Sender not authorised"},
        {"drop", "服务器在验证登录时断开了连接"},
    };
    // The two-second answer limit bounds the "drop" case, keeping every case under the 3000 ms
    // checked below.
    SmtpLimits().answerSeconds = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TSmtpServer server({"--refuse-login", c.mode});
        ASSERT_TRUE(server.Running());
        // Both tables are emptied so that the stored settings and the single SendFail row read
        // below belong to this case only.
        Sql("delete from hb_MailServer");
        Sql("delete from hb_MailBody");
        StoreSettings(server);
        screen->show();
        Compose("a@jia.test;b@jia.test;c@jia.test");
        messages.clear();
        QElapsedTimer took;
        took.start();
        Send();
        EXPECT_LT(took.elapsed(), 3000);
        EXPECT_EQ(messages, QStringList{QStringLiteral("邮箱服务器拒绝了登录，邮件未发送！\n原因：") + QString::fromUtf8(c.reason)});
        EXPECT_TRUE(server.Messages().isEmpty());
        EXPECT_EQ(Value("select SendFail from hb_MailBody").toString(), ",a@jia.test,b@jia.test,c@jia.test");
    }
}

// The log's time is when the mail went out, not when its summary was closed.
TEST_F(SendMailTest, TheLogsTimeIsWhenTheMailWasSent)
{
    TSmtpServer server;
    ASSERT_TRUE(server.Running());
    StoreSettings(server);
    screen->show();
    Compose("wang@jia.test");
    QString loggedWhileShown;
    // The responder records each prompt's text, reads the logged time while the summary is on
    // screen, and then moves the fixed clock later. A log written after the box closes would
    // therefore show the later time.
    ui::SetResponder([&](const ui::Prompt& prompt, QString*) {
        messages << prompt.text;
        loggedWhileShown = ui::StoredText(Value("select SendTime from hb_MailBody"));
        Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(10, 25, 0)));   // the box is read for a while
        return true;
    });
    Send();
    EXPECT_EQ(messages, QStringList{"邮件发送成功！"});
    EXPECT_EQ(loggedWhileShown, "10:20:30") << "logged before the summary";
    EXPECT_EQ(ui::StoredText(Value("select SendTime from hb_MailBody")), "10:20:30");
}
}
