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

    const CURLcode code = curl_easy_perform(curl);
    // Once the server has taken the message, a connection lost afterwards (no answer to QUIT)
    // does not change the outcome.
    curl_easy_cleanup(curl);
    curl_slist_free_all(recipients);

    if (code == CURLE_OK)
        result.outcome = TSmtpResult::Sent;
    else if (code == CURLE_ABORTED_BY_CALLBACK && watch.cancelled)
        result.outcome = TSmtpResult::Cancelled;
    else if (code == CURLE_LOGIN_DENIED)
        result.outcome = TSmtpResult::LoginRefused;
    result.error = code == CURLE_OK ? QString()
                   : errorText[0] ? QString::fromUtf8(errorText)
                                  : QString::fromUtf8(curl_easy_strerror(code));
    return result;
}
