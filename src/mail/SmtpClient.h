#pragma once
// Outgoing mail over SMTP with libcurl: one connection and one message per recipient, LOGIN
// authentication, implicit TLS on port 465 and STARTTLS elsewhere whenever the server offers it.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>

struct TSmtpAccount {
    QString host;
    int port = 25;
    QString user;
    QString password;
};

struct TMailMessage {
    QString from;      // a single address, the envelope sender and the From header
    QString to;        // a single address
    QString subject;
    QString body;      // plain text; lines end with '\n'
};

// The time limits of one exchange and the certificates trusted. The program keeps the defaults;
// tests shorten the limits and trust a certificate of their own.
struct TSmtpLimits {
    int connectMs = 15000;     // giving up on a server that does not answer the connection
    int exchangeMs = 60000;    // the whole exchange of one message, farewell included
    int answerSeconds = 30;    // one reply of the server
    QString caFile;            // empty: the system's certificate store
};
TSmtpLimits& SmtpLimits();

struct TSmtpResult {
    // LoginRefused: the server refused the login, however it said so (535 or 534 to AUTH, 530 to
    // the sender, no AUTH offered and the sender refused, the connection closed after AUTH);
    // every other recipient would be refused alike.
    enum Outcome { Sent, Failed, Cancelled, LoginRefused };
    Outcome outcome = Failed;
    QString error;    // libcurl's description; never holds the account's password
    QString reply;    // the server's last reply ("535 5.7.8 Authentication credentials invalid"), if any
};

// A single plain address: something@something, without white space, control characters, angle
// brackets, commas, semicolons or quotes.
bool IsSingleAddress(const QString& text);

// The message as it goes over the wire: RFC 5322 headers (Date, From, To, Subject encoded by
// RFC 2047, Message-ID, MIME) and the UTF-8 body in base64, every line ended by CRLF.
QByteArray ComposeMessage(const TMailMessage& message, const QDateTime& now);

// Call once on the user-interface thread before the first send.
void SmtpInit();

// Sends one composed message to message.to over one connection. Safe to run on a worker thread;
// *cancel set to true ends the exchange as soon as libcurl next looks.
TSmtpResult SmtpSend(const TSmtpAccount& account, const TMailMessage& message, const QByteArray& composed,
                     const std::atomic_bool* cancel = nullptr);
