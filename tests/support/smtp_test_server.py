#!/ usr / bin / python3
"""A loopback SMTP server for tests (aiosmtpd) that requires STARTTLS and a login before it takes a
message, and saves each message it takes for the test to read.

The first line of standard input is "user:password" (so the password is in no file and no argument
list); the server then ends when its standard input closes, or after --max-seconds. It prints
"PORT <n>" once listening on 127.0.0.1.

--mode starttls: STARTTLS offered and required, AUTH only after it (the normal case).
--mode plain: no STARTTLS at all, AUTH offered in the clear (a client must not log in here).

Records in --record: "commands.log", one line per command received ("EHLO", "STARTTLS", "AUTH",
"MAIL", "RCPT", "DATA", ...), "auth.log", one line per login ("ok <user>" or "refused <user>"), and
per message taken "message-<n>.json": envelope, decoded headers, the text part and each attachment
(its name, type, transfer encoding and bytes in base64), and "message-<n>.eml", the message as
received.
"""
import argparse
import asyncio
import base64
import email
import email.policy
import json
import os
import ssl
import sys
import threading

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        self.lock = threading.Lock()

    def line(self, name, text):
        with self.lock:
            with open(os.path.join(self.folder, name), "a", encoding="utf-8") as f:
                f.write(text + "\n")

    def message(self, envelope):
        raw = envelope.original_content or envelope.content
        if isinstance(raw, str):
            raw = raw.encode("utf-8")
        parsed = email.message_from_bytes(raw, policy=email.policy.default)
        text = None
        text_charset = None
        text_encoding = None
        attachments = []
        for part in parsed.walk():
            if part.is_multipart():
                continue
            if part.get_filename() is not None:
                attachments.append({
                    "filename": part.get_filename(),
                    "content_type": part.get_content_type(),
                    "encoding": part.get("Content-Transfer-Encoding", ""),
                    "base64": base64.b64encode(part.get_payload(decode=True) or b"").decode("ascii"),
                })
            elif text is None and part.get_content_type() == "text/plain":
                text = part.get_content()
                text_charset = part.get_content_charset()
                text_encoding = part.get("Content-Transfer-Encoding", "")
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": list(envelope.rcpt_tos),
            "subject": str(parsed.get("Subject", "")),
            "from": str(parsed.get("From", "")),
            "from_name": parsed["From"].addresses[0].display_name if parsed.get("From") else "",
            "from_address": parsed["From"].addresses[0].addr_spec if parsed.get("From") else "",
            "to": str(parsed.get("To", "")),
            "header_names": [name for name, _ in parsed.items()],
            "raw_headers": raw.split(b"\r\n\r\n", 1)[0].decode("ascii", "replace"),
            "text": text,
            "text_charset": text_charset,
            "text_encoding": text_encoding,
            "attachments": attachments,
        }
        with self.lock:
            self.count += 1
            base = os.path.join(self.folder, "message-%d" % self.count)
            with open(base + ".eml", "wb") as f:
                f.write(raw)
            with open(base + ".json.part", "w", encoding="utf-8") as f:
                json.dump(record, f)
            os.replace(base + ".json.part", base + ".json")


class Handler:
    def __init__(self, recorder):
        self.recorder = recorder

    async def handle_DATA(self, server, session, envelope):
        self.recorder.message(envelope)
        return "250 OK"


def make_server_class(recorder):
    class Server(SMTP):
        pass

#Every command is recorded before aiosmtpd handles it.
    for verb in ("EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "RSET", "NOOP", "QUIT", "VRFY"):
        original = getattr(SMTP, "smtp_" + verb)

        def wrapped(self, arg, _verb=verb, _original=original):
            recorder.line("commands.log", _verb)
            return _original(self, arg)

        setattr(Server, "smtp_" + verb, wrapped)
    return Server


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--record", required=True)
    parser.add_argument("--mode", choices=("starttls", "plain"), default="starttls")
    parser.add_argument("--max-seconds", type=int, default=600)
    args = parser.parse_args()

    user, _, password = sys.stdin.readline().rstrip("\n").partition(":")
    recorder = Recorder(args.record)

    def authenticator(server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword):
            recorder.line("auth.log", "refused " + mechanism)
            return AuthResult(success=False, handled=False)
        login = auth_data.login.decode("utf-8", "replace")
        ok = login == user and auth_data.password.decode("utf-8", "replace") == password
        recorder.line("auth.log", ("ok " if ok else "refused ") + login)
        return AuthResult(success=ok, handled=False)

    tls = None
    if args.mode == "starttls":
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(args.cert, args.key)

    server_class = make_server_class(recorder)
    handler = Handler(recorder)

    def factory():
        if tls is not None:
            return server_class(handler, hostname="localhost", tls_context=tls, require_starttls=True,
                                auth_required=True, auth_require_tls=True, authenticator=authenticator)
        return server_class(handler, hostname="localhost", auth_required=True, auth_require_tls=False,
                            authenticator=authenticator)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)

    def wait_for_stdin():
        sys.stdin.read()
        loop.call_soon_threadsafe(loop.stop)

    threading.Thread(target=wait_for_stdin, daemon=True).start()
    loop.call_later(args.max_seconds, loop.stop)
    loop.run_forever()
    server.close()


if __name__ == "__main__":
    main()
