#include "mail/SmtpClient.h"

#include <QDeadlineTimer>
#include <QUrl>
#include <QUuid>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

TSmtpLimits& SmtpLimits()
{
    static TSmtpLimits limits;
    return limits;
}

bool IsSingleAddress(const QString& text)
{
    if (text.isEmpty())
        return false;
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    if (at <= 0 || at == text.size() - 1)
        return false;
    for (const QChar ch : text) {
        if (ch.isSpace() || ch.category() == QChar::Other_Control || ch.category() == QChar::Other_Format)
            return false;
        if (QStringLiteral("<>,;\"()[]\\").contains(ch))
            return false;
    }
    return true;
}

namespace {
const QByteArray crlf("\r\n");

// The subject as RFC 2047 encoded words ("=?UTF-8?B?...?="), each at most 75 characters and never
// splitting a character, folded onto continuation lines. Plain short ASCII stays as it is.
QByteArray SubjectHeader(QString subject)
{
    for (QChar& ch : subject)
        if (ch.category() == QChar::Other_Control || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator)
            ch = QLatin1Char(' ');
    // Text that looks like an encoded word is encoded too, so that it is shown as typed.
    bool plain = subject.size() <= 60 && !subject.contains(QStringLiteral("=?"));
    for (const QChar ch : subject)
        if (ch.unicode() < 0x20 || ch.unicode() > 0x7e)
            plain = false;
    if (plain || subject.isEmpty())
        return "Subject: " + subject.toLatin1() + crlf;

    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < subject.size(); ++i) {
        const qsizetype length = subject[i].isHighSurrogate() && i + 1 < subject.size() ? 2 : 1;
        const QByteArray bytes = subject.mid(i, length).toUtf8();
        i += length - 1;
        if (chunk.size() + bytes.size() > 39) {   // 39 bytes -> 52 base64 characters, a word of 64
            words << chunk;
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        words << chunk;
    QByteArray header = "Subject:";
    for (const QByteArray& word : words) {
        if (header != "Subject:")
            header += crlf;
        header += " =?UTF-8?B?" + word.toBase64() + "?=";
    }
    return header + crlf;
}

QByteArray MessageIdDomain(const QString& from)
{
    const QString domain = from.mid(from.lastIndexOf(QLatin1Char('@')) + 1);
    const QByteArray ace = QUrl::toAce(domain);
    return ace.isEmpty() ? QByteArray("localhost") : ace;
}

struct Upload {
    QByteArray data;
    qsizetype offset = 0;
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const size_t room = size * count;
    const size_t left = size_t(upload->data.size() - upload->offset);
    const size_t n = left < room ? left : room;
    std::memcpy(buffer, upload->data.constData() + upload->offset, n);
    upload->offset += qsizetype(n);
    return n;
}

// Looked at by libcurl about once a second, also while it waits for the server's farewell: ends
// the exchange on 取消 and once the whole exchange has used up its time.
struct Watch {
    const std::atomic_bool* cancel;
    QDeadlineTimer deadline;
    bool cancelled = false;
};

// What the exchange showed of the login, read from libcurl's trace of the protocol's lines (the
// client's AUTH lines are only noted, never kept: they carry the password).
struct Exchange {
    bool authOffered = false;   // the last EHLO answer offered AUTH
    bool authSent = false;
    bool authAccepted = false;  // 235
    bool atSender = false;      // the last command was MAIL FROM
    QString reply;              // the server's last refusal (4xx, 5xx), else its last reply line
    bool refused = false;       // reply is a refusal
    bool senderRefused = false; // the refusal answered MAIL FROM

    void Heard(const QByteArray& line)
    {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.isEmpty())
            return;
        if (text.size() > 4 && text.mid(4).startsWith(QLatin1String("AUTH"), Qt::CaseInsensitive) && text.startsWith(QLatin1String("250")))
            authOffered = true;
        if (text.startsWith(QLatin1String("235")))
            authAccepted = true;
        // The answer to QUIT after a refusal does not hide the refusal.
        if (text.startsWith(u'4') || text.startsWith(u'5')) {
            reply = text;
            refused = true;
            senderRefused = atSender;
        } else if (!refused) {
            reply = text;
        }
    }
    void Said(const QByteArray& line)
    {
        const QByteArray upper = line.left(10).toUpper();
        if (upper.startsWith("EHLO"))
            authOffered = false;   // a new greeting (after STARTTLS) offers anew
        else if (upper.startsWith("AUTH "))
            authSent = true;
        if (upper.startsWith("MAIL FROM:"))
            atSender = true;
        else if (upper.startsWith("RCPT TO:") || upper.startsWith("DATA") || upper.startsWith("QUIT"))
            atSender = false;
    }
};

int Trace(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    const QByteArray bytes(data, qsizetype(size));
    if (type == CURLINFO_HEADER_IN)
        for (const QByteArray& line : bytes.split('\n'))
            exchange->Heard(line);
    else if (type == CURLINFO_HEADER_OUT)
        exchange->Said(bytes);
    return 0;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* watch = static_cast<Watch*>(user);
    if (watch->cancel && watch->cancel->load())
        watch->cancelled = true;
    return watch->cancelled || watch->deadline.hasExpired() ? 1 : 0;
}

// Where libcurl connects: smtps:// on port 465 (TLS from the first byte), smtp:// elsewhere.
QByteArray ServerUrl(const TSmtpAccount& account)
{
    QUrl url;
    url.setScheme(account.port == 465 ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    url.setHost(account.host.trimmed(), QUrl::StrictMode);
    url.setPort(account.port);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url.toEncoded();
}
}

QByteArray ComposeMessage(const TMailMessage& message, const QDateTime& now)
{
    QByteArray text;
    text += "Date: " + now.toString(Qt::RFC2822Date).toLatin1() + crlf;
    text += "From: " + message.from.toUtf8() + crlf;
    text += "To: " + message.to.toUtf8() + crlf;
    text += SubjectHeader(message.subject);
    text += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' +
            MessageIdDomain(message.from) + '>' + crlf;
    text += "MIME-Version: 1.0" + crlf;
    text += "Content-Type: text/plain; charset=UTF-8" + crlf;
    text += "Content-Transfer-Encoding: base64" + crlf;
    text += crlf;

    QString body = message.body;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray encoded = body.toUtf8().toBase64();
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        text += encoded.mid(i, 76) + crlf;
    return text;
}

void SmtpInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TSmtpResult SmtpSend(const TSmtpAccount& account, const TMailMessage& message, const QByteArray& composed,
                     const std::atomic_bool* cancel)
{
    SmtpInit();
    TSmtpResult result;
    const QByteArray url = ServerUrl(account);
    if (url.isEmpty() || account.port < 1 || account.port > 65535) {
        result.error = QStringLiteral("invalid server address");
        return result;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = QStringLiteral("libcurl could not start");
        return result;
    }
    const TSmtpLimits limits = SmtpLimits();
    const QByteArray user = account.user.toUtf8(), password = account.password.toUtf8();
    const QByteArray from = '<' + message.from.toUtf8() + '>';
    const QByteArray to = '<' + message.to.toUtf8() + '>';
    const QByteArray caFile = limits.caFile.toLocal8Bit();
    curl_slist* recipients = curl_slist_append(nullptr, to.constData());
    Upload upload{composed};
    char errorText[CURL_ERROR_SIZE] = {};
    Watch watch{cancel, QDeadlineTimer(limits.exchangeMs)};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_PROXY, "");   // never a proxy from the environment
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(limits.connectMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(limits.exchangeMs));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(limits.answerSeconds));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &watch);
    // The connection is closed inside the exchange, where the time limit and 取消 still apply.
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    Exchange exchange;
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, Trace);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);   // the trace goes to Trace only

    const CURLcode code = curl_easy_perform(curl);
    // Once the server has taken the message, a connection lost afterwards (no answer to QUIT)
    // does not change the outcome.
    curl_easy_cleanup(curl);
    curl_slist_free_all(recipients);

    // A refused login, however the server says it: a refusal of AUTH (535, 534, no mechanism in
    // common), "authentication required" (530 or 5.7.0) to the sender, a server that offered no
    // AUTH and then refused the sender, or the connection closed after AUTH before its answer.
    const bool connectionLost = code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR || code == CURLE_GOT_NOTHING ||
                                code == CURLE_WEIRD_SERVER_REPLY || code == CURLE_OPERATION_TIMEDOUT ||
                                code == CURLE_PARTIAL_FILE;
    const bool refusedSender = exchange.refused && !exchange.authAccepted &&
                               (exchange.reply.startsWith(QLatin1String("530")) ||
                                (exchange.senderRefused && exchange.reply.startsWith(u'5') &&
                                 (exchange.reply.mid(4).startsWith(QLatin1String("5.7.")) || (!exchange.authOffered && !account.user.isEmpty()))));
    if (code == CURLE_OK)
        result.outcome = TSmtpResult::Sent;
    else if (code == CURLE_ABORTED_BY_CALLBACK && watch.cancelled)
        result.outcome = TSmtpResult::Cancelled;
    else if (code == CURLE_LOGIN_DENIED || refusedSender || (exchange.authSent && !exchange.authAccepted && connectionLost))
        result.outcome = TSmtpResult::LoginRefused;
    if (code != CURLE_OK)
        result.reply = exchange.reply;
    if (result.outcome == TSmtpResult::LoginRefused && exchange.authSent && !exchange.authAccepted && connectionLost)
        result.reply = QStringLiteral("服务器在验证登录时断开了连接");
    else if (result.outcome == TSmtpResult::LoginRefused && !exchange.authOffered && !exchange.authSent)
        result.reply = QStringLiteral("服务器没有提供登录验证（AUTH）") + (exchange.reply.isEmpty() ? QString() : QStringLiteral("：") + exchange.reply);
    result.error = code == CURLE_OK ? QString()
                   : errorText[0] ? QString::fromUtf8(errorText)
                                  : QString::fromUtf8(curl_easy_strerror(code));
    return result;
}
