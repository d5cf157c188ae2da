// The mail server settings dialog: loading, the checks, one row per user, the scrambled password
// that is never shown and kept when both password boxes stay empty.
#include "MailFixture.h"

#include "mail/MailServerUnit.h"

namespace {
// Drives the server settings dialog through its widget names.
class MailServerTest : public MailTest {
protected:
    // Opens the dialog; handler runs while it is shown.
    void OpenDialog(std::function<void(QDialog*)> handler)
    {
        // The handler must be queued before Open, which blocks in the dialog's modal loop.
        OnModal(std::move(handler));
        TMailServerForm form;
        form.Open();
    }
    static void Fill(QDialog* dlg, const QString& server, const QString& port, const QString& account,
                     const QString& pwd, const QString& pwd1)
    {
        SetText(dlg, "ServerName", server);
        SetText(dlg, "ServerAddress", port);
        SetText(dlg, "MailName", account);
        SetText(dlg, "MailPwd", pwd);
        SetText(dlg, "MailPwd1", pwd1);
    }
    // Reads the stored password column, which holds EncodePassword output or an empty string.
    QString HashLoginPassword(int userId)
    {
        return Value("select MailPwd from hb_MailServer where UserID=?", {userId}).toString();
    }
};

TEST_F(MailServerTest, FirstSaveInsertsLaterSavesUpdateAndThePasswordIsNeverShown)
{
    // Another user's row exists first, so the checks below show that the dialog loads and writes
    // only the logged-in user's row.
    StoreSettings(other, "smtp.other.test", 587, "li@other.test", "lipw");
    OpenDialog([&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "邮箱服务器设置");
        for (const char* name : {"ServerName", "ServerAddress", "MailName", "MailPwd", "MailPwd1"})
            EXPECT_EQ(TextOf(dlg, name), "") << name;
        EXPECT_EQ(Child<QLineEdit>(dlg, "MailPwd")->echoMode(), QLineEdit::Password);
        Fill(dlg, "smtp.example.test", "25", "zhang@example.test", "密码pw", "密码pw");
        Click(Child<QPushButton>(dlg, "bsSkinButton1"));
        EXPECT_TRUE(dlg->isVisible());   // stays open after a save
        Click(Child<QPushButton>(dlg, "bsSkinButton2"));
    });
    EXPECT_EQ(messages, QStringList{"记录保存成功！"});
    QSqlQuery row = Sql("select ServerName,ServerAddress,MailName,MailPwd from hb_MailServer where UserID=?", {me});
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString(), "smtp.example.test");
    EXPECT_EQ(row.value(1).toInt(), 25);
    // The port is stored as a number, not as the text typed (both drivers give each value the
    // type it is stored with).
    const int portType = row.value(1).typeId();
    // Drivers return different integer types, so any integer type passes but text does not.
    EXPECT_TRUE(portType == QMetaType::LongLong || portType == QMetaType::ULongLong || portType == QMetaType::Int)
        << row.value(1).typeName();
    EXPECT_EQ(row.value(2).toString(), "zhang@example.test");
    EXPECT_EQ(row.value(3).toString(), EncodePassword("密码pw"));

    // Reopened: everything but the password; saving with empty password boxes keeps it.
    messages.clear();
    OpenDialog([&](QDialog* dlg) {
        EXPECT_EQ(TextOf(dlg, "ServerName"), "smtp.example.test");
        EXPECT_EQ(TextOf(dlg, "ServerAddress"), "25");
        EXPECT_EQ(TextOf(dlg, "MailName"), "zhang@example.test");
        EXPECT_EQ(TextOf(dlg, "MailPwd"), "");
        EXPECT_EQ(TextOf(dlg, "MailPwd1"), "");
        // Both password boxes stay empty here, so the save must keep the earlier password, as the
        // next check shows.
        SetText(dlg, "ServerAddress", "465");
        Click(Child<QPushButton>(dlg, "bsSkinButton1"));
        EXPECT_EQ(HashLoginPassword(me), EncodePassword("密码pw"));
        SetText(dlg, "MailPwd", "new");
        SetText(dlg, "MailPwd1", "new");
        Click(Child<QPushButton>(dlg, "bsSkinButton1"));
    });
    EXPECT_EQ(messages, (QStringList{"记录保存成功！", "记录保存成功！"}));
    // Still one row: a later save updates this user's row instead of inserting another.
    EXPECT_EQ(Count("select count(*) from hb_MailServer where UserID=?", {me}), 1);
    EXPECT_EQ(Value("select ServerAddress from hb_MailServer where UserID=?", {me}).toInt(), 465);
    EXPECT_EQ(HashLoginPassword(me), EncodePassword("new"));
    // The other user's account is untouched.
    EXPECT_EQ(HashLoginPassword(other), EncodePassword("lipw"));
    EXPECT_EQ(Value("select ServerName from hb_MailServer where UserID=?", {other}).toString(), "smtp.other.test");
}

TEST_F(MailServerTest, EachCheckStopsTheSaveWithItsMessage)
{
    struct Case {
        const char* server;
        const char* port;
        const char* account;
        const char* pwd;
        const char* pwd1;
        const char* message;
    };
    // Covers a space-only server name, passwords differing only in letter case, and both ends just
    // outside the port range, 0 and 65536.
    const Case cases[] = {
        {"", "25", "a@b.c", "x", "x", "服务器名不能为空！"},
        {"   ", "25", "a@b.c", "x", "x", "服务器名不能为空！"},
        {"smtp.b.c", "", "a@b.c", "x", "x", "端口不能为空！"},
        {"smtp.b.c", "25", "", "x", "x", "账号不能为空！"},
        {"smtp.b.c", "25", "a@b.c", "Secret", "secret", "密码不一至，请您好重新录入！"},
        {"smtp.b.c", "0", "a@b.c", "x", "x", "端口必须是1到65535之间的数字！"},
        {"smtp.b.c", "65536", "a@b.c", "x", "x", "端口必须是1到65535之间的数字！"},
    };
    for (const Case& c : cases) {
        messages.clear();
        OpenDialog([&](QDialog* dlg) {
            Fill(dlg, c.server, c.port, c.account, c.pwd, c.pwd1);
            Click(Child<QPushButton>(dlg, "bsSkinButton1"));
            EXPECT_TRUE(dlg->isVisible());
        });
        // Exactly one message: the first failing check stops the save.
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)}) << c.server << "|" << c.port << "|" << c.pwd;
        // A failed check leaves the table empty, since no row existed before.
        EXPECT_EQ(Count("select count(*) from hb_MailServer"), 0);
    }
}

TEST_F(MailServerTest, PortBoxTakesDigitsOnlyAndEmptyPasswordsMayBeSavedFirst)
{
    OpenDialog([&](QDialog* dlg) {
        auto* port = Child<QLineEdit>(dlg, "ServerAddress");
        port->setFocus();
        // Only digits get through the box, so "2a5-'x" leaves "25".
        QTest::keyClicks(port, "2a5-'x");
        EXPECT_EQ(port->text(), "25");
        SetText(dlg, "ServerName", "smtp.b.c");
        SetText(dlg, "MailName", "o'brien@b.c");   // a quote mark is stored like any other text
        Click(Child<QPushButton>(dlg, "bsSkinButton1"));
    });
    EXPECT_EQ(messages, QStringList{"记录保存成功！"});
    EXPECT_EQ(Value("select MailName from hb_MailServer where UserID=?", {me}).toString(), "o'brien@b.c");
    // Empty password boxes on a first save store an empty string.
    EXPECT_EQ(HashLoginPassword(me), "");
}

TEST_F(MailServerTest, RefusedStatementReportsAndKeepsTheRow)
{
    StoreSettings(me, "smtp.b.c", 25, "a@b.c", "pw");
    // Makes the database refuse update statements on hb_MailServer; the row already exists, so the
    // save would be an update.
    Refuse("refuse", "update", "hb_MailServer");
    OpenDialog([&](QDialog* dlg) {
        SetText(dlg, "ServerName", "smtp.changed.c");
        Click(Child<QPushButton>(dlg, "bsSkinButton1"));
        // The typed text stays in the dialog after the refused save.
        EXPECT_EQ(TextOf(dlg, "ServerName"), "smtp.changed.c");
    });
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_EQ(errors.size(), 1);
    // The error begins with the fixed text for a refused statement, followed by details.
    EXPECT_TRUE(errors[0].startsWith("无法保存记录：数据库拒绝了这次操作，请把详细信息告诉系统管理员。")) << errors[0].toStdString();
    // The stored row keeps its old server name.
    EXPECT_EQ(Value("select ServerName from hb_MailServer where UserID=?", {me}).toString(), "smtp.b.c");
}
}
