#!/usr/bin/python3
"""A small SMTP server for the mail tests, on 127.0.0.1 only.

It listens on the given port (0: a free one), prints the port on the first line of its output
and then writes every message it accepts as a JSON file into --outdir: the envelope, whether
the session was encrypted, the account that logged in, and the subject and body as decoded by
Python's own mail parser. It runs until it is killed.
"""
import argparse
import asyncio
import json
import logging
import os
import ssl
import sys
from email import policy
from email.parser import BytesParser

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--outdir", required=True)
    ap.add_argument("--user", default="sender@example.test")
    ap.add_argument("--password", default="secret")
    ap.add_argument("--refuse", action="append", default=[], help="a recipient refused with 550")
    ap.add_argument("--stall-data", type=float, default=0, help="seconds to wait before answering DATA")
    ap.add_argument("--drop-data", action="store_true", help="break the connection instead of answering DATA")
    ap.add_argument("--quit", choices=("answer", "drop", "stall"), default="answer",
                    help="after a message: answer QUIT, break the connection, or never answer")
    ap.add_argument("--starttls", nargs=2, metavar=("CERT", "KEY"), help="offer STARTTLS")
    ap.add_argument("--implicit-tls", nargs=2, metavar=("CERT", "KEY"), help="TLS from the first byte")
    ap.add_argument("--refuse-login", choices=("534", "530", "no-auth", "drop"),
                    help="refuse every login: 534 to AUTH; 530 to MAIL with no AUTH offered (it is offered only"
                         " after a STARTTLS that is not offered); no AUTH offered and the sender refused with"
                         " 553; or the connection closed when AUTH comes")
    args = ap.parse_args()
    # The server's own log (refused handshakes, deprecation notes) would only clutter the test output.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    logging.getLogger("asyncio").setLevel(logging.CRITICAL)

    count = 0

    def authenticator(server, session, envelope, mechanism, auth_data):
        if args.refuse_login == "534":
            return AuthResult(success=False, handled=False, message="534 5.7.9 Application-specific password required")
        if args.refuse_login == "drop":
            server.transport.abort()
            return AuthResult(success=False, handled=True)
        if (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == args.user
                and auth_data.password.decode() == args.password):
            return AuthResult(success=True, auth_data=auth_data.login.decode())
        # handled=False makes the server answer 535; without it there is no answer at all
        return AuthResult(success=False, handled=False)

    class Handler:
        async def handle_MAIL(self, server, session, envelope, address, mail_options):
            if args.refuse_login == "no-auth":
                return "553 5.7.1 Sender not authorised"
            envelope.mail_from = address
            envelope.mail_options.extend(mail_options)
            return "250 OK"

        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address in args.refuse:
                return "550 5.1.1 No such user here"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            nonlocal count
            if args.stall_data:
                await asyncio.sleep(args.stall_data)
            if args.drop_data:
                server.transport.abort()
                return "250 never heard"
            raw = envelope.original_content or envelope.content
            msg = BytesParser(policy=policy.default).parsebytes(raw)
            body = msg.get_body(preferencelist=("plain",))
            record = {
                "mail_from": envelope.mail_from,
                "rcpt_tos": envelope.rcpt_tos,
                "tls": session.ssl is not None or server.transport.get_extra_info("ssl_object") is not None,
                "login": session.auth_data if session.authenticated else None,
                "subject": str(msg["subject"]) if msg["subject"] is not None else None,
                "from": str(msg["from"]),
                "to": str(msg["to"]),
                "date": str(msg["date"]) if msg["date"] is not None else None,
                "message_id": msg["message-id"],
                "content_type": msg.get_content_type(),
                "charset": msg.get_content_charset(),
                "transfer_encoding": msg["content-transfer-encoding"],
                "body": body.get_content() if body is not None else None,
                "raw": raw.decode("ascii", "replace"),
            }
            count += 1
            path = os.path.join(args.outdir, "%04d.json" % count)
            with open(path + ".tmp", "w", encoding="utf-8") as f:
                json.dump(record, f, ensure_ascii=False)
            os.replace(path + ".tmp", path)
            return "250 Message accepted for delivery"

        async def handle_QUIT(self, server, session, envelope):
            if args.quit == "drop":
                server.transport.abort()
            elif args.quit == "stall":
                await asyncio.sleep(60)
            return "221 Bye"

    def context(pair):
        if not pair:
            return None
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(pair[0], pair[1])
        return ctx

    starttls = context(args.starttls)

    # Without TLS on offer, requiring TLS for AUTH keeps AUTH out of the EHLO answer.
    hidden = args.refuse_login in ("530", "no-auth")

    def factory():
        return SMTP(Handler(), hostname="mail.test", tls_context=starttls, require_starttls=False,
                    auth_required=args.refuse_login == "530", auth_require_tls=hidden, authenticator=authenticator)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(
        loop.create_server(factory, host="127.0.0.1", port=args.port, ssl=context(args.implicit_tls)))
    print(server.sockets[0].getsockname()[1], flush=True)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    sys.exit(main())
