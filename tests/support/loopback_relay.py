#!/usr/bin/python3
"""A TCP relay on 127.0.0.1 between the program and a loopback server, for tests: it forwards raw
bytes both ways, so the program's TLS still ends at the server behind it. Commands come one a line on
its standard input and are answered "OK <command>" on its standard output once they hold:

  pass     forward every new connection; connections held so far are closed
  refuse   close the listening socket: connections are refused until "pass" opens it again
  swallow  the next connection that carries a request is forwarded until the server has recorded
           the request (a new req-*.json in --server-record) and starts to answer; then the client's
           connection is closed without a byte of that answer. Then back to "pass".
  hold     each new connection is accepted and held: nothing is forwarded, nothing answered

Each connection held adds held-<n> to --record, each answer swallowed swallowed-<n>.

Prints "PORT <n>" once listening. Ends when its standard input closes (the test is gone) or after
--max-seconds, whichever comes first.
"""
import argparse
import itertools
import os
import select
import socket
import sys
import threading

counter = itertools.count(1)


def mark(folder, prefix):
    path = os.path.join(folder, "%s-%04d" % (prefix, next(counter)))
    with open(path + ".tmp", "w", encoding="utf-8"):
        pass
    os.replace(path + ".tmp", path)


def requests_recorded(folder):
    return sum(1 for name in os.listdir(folder) if name.startswith("req-") and name.endswith(".json"))


def close(sock):
    try:
        sock.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    sock.close()


class Relay:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.mode = "pass"
        self.held = []
        self.listener = None
        self.port = 0
        self.listen()

    def listen(self):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", self.port))
        listener.listen(16)
        listener.settimeout(0.1)
        self.port = listener.getsockname()[1]
        self.listener = listener
        threading.Thread(target=self.accept, args=(listener,), daemon=True).start()

    def accept(self, listener):
        while True:
            with self.lock:
                if self.listener is not listener:
                    return
            try:
                client, _ = listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            client.settimeout(None)
            with self.lock:
                mode = self.mode
                if mode == "hold":
                    self.held.append(client)
            if mode == "hold":
                mark(self.args.record, "held")
                continue
            threading.Thread(target=self.forward, args=(client,), daemon=True).start()

    def forward(self, client):
        try:
            server = socket.create_connection(("127.0.0.1", self.args.target_port), timeout=10)
        except OSError:
            close(client)
            return
        server.settimeout(None)
        recorded_before = requests_recorded(self.args.server_record)
        try:
            while True:
                readable, _, _ = select.select([client, server], [], [], 1.0)
                for source in readable:
                    data = source.recv(65536)
                    if not data:
                        return
                    if source is server and self.swallows(recorded_before):
                        mark(self.args.record, "swallowed")
                        return
                    (server if source is client else client).sendall(data)
        except OSError:
            pass
        finally:
            close(client)
            close(server)

    def swallows(self, recorded_before):
        """True for bytes of an answer that are to be swallowed: the server has recorded a request
        on this connection, and a swallow is pending; the swallow is then spent."""
        with self.lock:
            if self.mode != "swallow":
                return False
            if requests_recorded(self.args.server_record) <= recorded_before:
                return False
            self.mode = "pass"
            return True

    def command(self, line):
        with self.lock:
            if line == "refuse":
                listener, self.listener = self.listener, None
            else:
                listener = None
            if line in ("pass", "swallow", "hold"):
                self.mode = line
            held = self.held if line == "pass" else []
            if line == "pass":
                self.held = []
            reopen = line == "pass" and self.listener is None
        if listener is not None:
            # A plain close leaves the socket listening while the accept thread's poll still holds
            # it; a shutdown stops it at once, so "OK refuse" means refused.
            close(listener)
        for sock in held:
            close(sock)
        if reopen:
            self.listen()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--target-port", type=int, required=True)
    parser.add_argument("--server-record", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--max-seconds", type=float, default=1800)
    args = parser.parse_args()

    relay = Relay(args)
    timer = threading.Timer(args.max_seconds, lambda: os._exit(0))
    timer.daemon = True
    timer.start()
    print("PORT %d" % relay.port, flush=True)
    for line in sys.stdin:
        line = line.strip()
        if line in ("pass", "refuse", "swallow", "hold"):
            relay.command(line)
            print("OK %s" % line, flush=True)
        elif line:
            print("UNKNOWN %s" % line, flush=True)
    os._exit(0)


if __name__ == "__main__":
    main()
