#!/usr/bin/python3
"""A stand-in for the authority's web services, for tests: HTTPS on 127.0.0.1 only, with a test
certificate, requiring a client certificate from the test CA.

Answers come from a JSON script file, read anew for every request, so a test changes them between
calls:  {"paths": {"/ws/x.asmx": {"status": 200, "content_type": "...", "body_base64": "...",
"hang": false, "location": ""}}}. A path not in the script gets 404 with an HTML page. "hang" reads the request and
never answers (until the client goes away).

A POST whose body is not a well-formed SOAP 1.2 envelope is refused, as the authority refuses it:
HTTP 400 with an HTML page, whatever the script says.

Every connection and every request is recorded as a JSON file in the record folder (written to a
temporary name and renamed): conn-<n>.json {"handshake": "ok" | "failed: ..."} and req-<n>.json
{"method", "path", "headers": [[name, value]...], "body_base64", "client_sha256", "envelope"}, where
"envelope" is "ok", "malformed: <reason>" or "" (not a POST).

Prints "PORT <n>" once listening. Ends when its standard input closes (the test is gone) or after
--max-seconds, whichever comes first.
"""
import argparse
import base64
import hashlib
import http.server
import itertools
import json
import os
import select
import socketserver
import ssl
import sys
import threading
import time
import xml.etree.ElementTree as ElementTree

SOAP12_ENVELOPE = "{http://www.w3.org/2003/05/soap-envelope}Envelope"

counter = itertools.count(1)
counter_lock = threading.Lock()


def next_number():
    with counter_lock:
        return next(counter)


def record(folder, name, content):
    path = os.path.join(folder, name)
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        json.dump(content, f)
    os.replace(path + ".tmp", path)


def check_envelope(body):
    try:
        root = ElementTree.fromstring(body)
    except ElementTree.ParseError as error:
        return "malformed: %s" % error
    if root.tag != SOAP12_ENVELOPE:
        return "malformed: the document element is %s" % root.tag
    return "ok"


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "SefazTest/1.0"

    def log_message(self, fmt, *args):  # quiet
        pass

    def do_POST(self):
        self.answer()

    def do_GET(self):
        self.answer()

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        peer = self.connection.getpeercert(binary_form=True)
        envelope = check_envelope(body) if self.command == "POST" else ""
        record(self.server.record_dir, "req-%04d.json" % next_number(), {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body_base64": base64.b64encode(body).decode("ascii"),
            "client_sha256": hashlib.sha256(peer).hexdigest() if peer else "",
            "envelope": envelope,
        })
        if envelope not in ("", "ok"):
            self.reply(400, "text/html; charset=utf-8", b"<html><body><h1>400 Bad Request</h1></body></html>")
            return
        try:
            with open(self.server.script_file, encoding="utf-8") as f:
                script = json.load(f)
        except (OSError, ValueError):
            script = {}
        entry = script.get("paths", {}).get(self.path)
        if entry is None:
            self.reply(404, "text/html; charset=utf-8", b"<html><body><h1>404 Not Found</h1></body></html>")
            return
        if entry.get("hang"):
            self.hang()
            return
        self.reply(int(entry.get("status", 200)), entry.get("content_type", "application/soap+xml; charset=utf-8"),
                   base64.b64decode(entry.get("body_base64", "")), entry.get("location", ""))

    def reply(self, status, content_type, body, location=""):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if location:
            self.send_header("Location", location)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def hang(self):
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            readable, _, _ = select.select([self.connection], [], [], 0.5)
            if readable:
                try:
                    if not self.connection.recv(1):
                        return
                except (OSError, ssl.SSLError):
                    return


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def finish_request(self, request, client_address):
        # The handshake runs in the connection's own thread, so a client that stalls holds up no one.
        number = next_number()
        try:
            tls = self.tls_context.wrap_socket(request, server_side=True)
        except (OSError, ssl.SSLError) as error:
            record(self.record_dir, "conn-%04d.json" % number, {"handshake": "failed: %s" % error})
            return
        record(self.record_dir, "conn-%04d.json" % number, {"handshake": "ok"})
        try:
            self.RequestHandlerClass(tls, client_address, self)
        finally:
            try:
                tls.close()
            except OSError:
                pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--client-ca", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--max-seconds", type=float, default=600)
    args = parser.parse_args()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    context.load_verify_locations(args.client_ca)
    context.verify_mode = ssl.CERT_REQUIRED

    server = Server(("127.0.0.1", 0), Handler)
    server.tls_context = context
    server.script_file = args.script
    server.record_dir = args.record

    def watch_stdin():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    timer = threading.Timer(args.max_seconds, lambda: os._exit(0))
    timer.daemon = True
    timer.start()
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
