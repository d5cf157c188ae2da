#pragma once
// Shared ground of the mail tests: a real SMTP server on 127.0.0.1 (aiosmtpd, started per test on
// a free port and stopped again), short time limits, a salesperson logged in, settings and
// contacts made directly in the database, and helpers that drive the compose screen.
#include "TestSupport.h"

#include "data/Clock.h"
#include "data/SunUnit.h"
#include "mail/SmtpClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

// One run of tests/mail/smtp_server.py. Messages it accepted are read back as its JSON records.
class TSmtpServer {
public:
    static constexpr const char* User = "sender@example.test";
    static constexpr const char* Password = "s3cret密码";

    explicit TSmtpServer(const QStringList& extra = {})
    {
        // __FILE__ is relative to the test's build folder when the build uses relative paths (ccache).
        const QFileInfo source(QDir(QCoreApplication::applicationDirPath()), QStringLiteral(__FILE__));
        const QString script = source.dir().filePath(QStringLiteral("smtp_server.py"));
        QStringList args{script, QStringLiteral("--outdir"), out.path(), QStringLiteral("--user"), QString::fromUtf8(User),
                         QStringLiteral("--password"), QString::fromUtf8(Password)};
        args << extra;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("/usr/bin/python3"), args);
        if (!process.waitForStarted(5000)) {
            ADD_FAILURE() << "the test SMTP server did not start";
            return;
        }
        QElapsedTimer waited;
        waited.start();
        while (!process.canReadLine() && waited.elapsed() < 15000 && process.state() == QProcess::Running)
            process.waitForReadyRead(200);
        port = process.readLine().trimmed().toInt();
        if (port <= 0)
            ADD_FAILURE() << "the test SMTP server reported no port (is python3-aiosmtpd installed?)";
    }
    ~TSmtpServer()
    {
        process.kill();
        process.waitForFinished(5000);
    }

    bool Running() const { return port > 0; }
    // The messages accepted so far, in order.
    QList<QJsonObject> Messages() const
    {
        QList<QJsonObject> list;
        const QDir dir(out.path());
        for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                list << QJsonDocument::fromJson(file.readAll()).object();
        }
        return list;
    }
    QStringList Recipients() const
    {
        QStringList all;
        for (const QJsonObject& m : Messages())
            for (const auto& r : m.value("rcpt_tos").toArray())
                all << r.toString();
        return all;
    }

    int port = 0;

private:
    QTemporaryDir out;
    QProcess process;
};

// A port on 127.0.0.1 where nothing listens.
inline int UnusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t length = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    ::close(fd);
    return ntohs(addr.sin_port);
}

class MailTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(10, 20, 30)));
        me = AddUser("zhang", "张三", "1", 1, 1);
        other = AddUser("li", "李四", "1", 1, 2);
        LoginAs(me);
        SmtpLimits() = TSmtpLimits{3000, 10000, 3, {}};
    }
    // For a test of every user's contacts or mail: his role sees every owner (the salespeople's
    // rights otherwise), as on the server a salesperson's own scope holds him to his own rows.
    // Logs him in again under it.
    void SeeEveryOwner()
    {
        Sql("insert into hb_SysRole(ID,RoleName,FindRole,Vis) values(5,'经理','0',1)");
        Sql("insert into hb_SysPower(RoleName,MenuName) select '经理',MenuName from hb_SysPower where RoleName='业务员'");
        Sql("update hb_SysUser set RoleID=5,RoleName='经理' where ID=?", {me});
        LoginAs(me);
    }
    void TearDown() override
    {
        SmtpLimits() = TSmtpLimits{};
        TCrmTest::TearDown();
    }

    void StoreSettings(int userId, const QString& host, int port, const QString& account, const QString& password)
    {
        Sql("insert into hb_MailServer(ServerName,ServerAddress,MailName,MailPwd,UserID) values(?,?,?,?,?)",
            {host, port, account, EncodePassword(password), userId});
    }
    void StoreSettings(const TSmtpServer& server, const QString& password = QString::fromUtf8(TSmtpServer::Password))
    {
        StoreSettings(me, "127.0.0.1", server.port, TSmtpServer::User, password);
    }
    int AddContact(const QString& cusName, const QString& person, const QString& mail, int userId)
    {
        return Sql("insert into hb_CustomerPerson(CusName,PersonName,eMail,UserID,Date1) values(?,?,?,?,?)",
                   {cusName, person, mail, userId, "2026-01-01"})
            .lastInsertId()
            .toInt();
    }

    static void SetText(QObject* screen, const QString& name, const QString& text)
    {
        QWidget* w = Child(screen, name);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(text);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            m->setPlainText(text);
        else
            ADD_FAILURE() << "no text input " << name.toStdString();
    }
    static QString TextOf(QObject* screen, const QString& name)
    {
        QWidget* w = Child(screen, name);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return e->text();
        if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            return m->toPlainText();
        ADD_FAILURE() << "no text input " << name.toStdString();
        return {};
    }

    int me = 0;
    int other = 0;
};
