#!/usr/bin/python3
"""A loopback HTTP proxy for tests that requires a user and password (Basic) and tunnels CONNECT
requests to 127.0.0.1 only.

The first line of standard input is "user:password" (so the password is in no file and no argument
list); the proxy then ends when its standard input closes, or after --max-seconds. It prints
"PORT <n>" once listening, and one line per CONNECT: "CONNECT ok <target>" or "CONNECT refused".
"""
import argparse
import base64
import os
import select
import socket
import socketserver
import sys
import threading

output_lock = threading.Lock()


def say(line):
    with output_lock:
        print(line, flush=True)


def read_head(sock):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(4096)
        if not chunk:
            return None
        data += chunk
        if len(data) > 65536:
            return None
    return data


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        client = self.request
        while True:
            head = read_head(client)
            if head is None:
                return
            lines = head.split(b"\r\n\r\n", 1)[0].decode("latin-1").split("\r\n")
            parts = lines[0].split(" ")
            headers = {}
            for line in lines[1:]:
                name, _, value = line.partition(":")
                headers[name.strip().lower()] = value.strip()
            if len(parts) < 2 or parts[0] != "CONNECT":
                client.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                return
            if headers.get("proxy-authorization", "") != "Basic " + self.server.expected:
                say("CONNECT refused")
                client.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                               b"Proxy-Authenticate: Basic realm=\"test\"\r\nContent-Length: 0\r\n\r\n")
                continue
            host, _, port = parts[1].rpartition(":")
            if host not in ("127.0.0.1", "localhost"):
                client.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                return
            try:
                upstream = socket.create_connection(("127.0.0.1", int(port)), timeout=10)
            except OSError:
                client.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                return
            say("CONNECT ok " + parts[1])
            client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            self.relay(client, upstream)
            return

    @staticmethod
    def relay(a, b):
        sockets = [a, b]
        try:
            while True:
                readable, _, _ = select.select(sockets, [], [], 60)
                if not readable:
                    return
                for s in readable:
                    data = s.recv(65536)
                    if not data:
                        return
                    (b if s is a else a).sendall(data)
        except OSError:
            return
        finally:
            b.close()


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--max-seconds", type=float, default=600)
    args = parser.parse_args()
    credentials = sys.stdin.buffer.readline().rstrip(b"\r\n")

    server = Server(("127.0.0.1", 0), Handler)
    server.expected = base64.b64encode(credentials).decode("ascii")

    def watch_stdin():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    timer = threading.Timer(args.max_seconds, lambda: os._exit(0))
    timer.daemon = True
    timer.start()
    say("PORT %d" % server.server_address[1])
    server.serve_forever()


if __name__ == "__main__":
    main()
