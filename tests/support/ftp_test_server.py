#!/usr/bin/python3
"""A stand-in for the update server, for tests: FTP on 127.0.0.1 only, with explicit TLS required
on the control and the data connections (or plain FTP with --plain), one account, read-only, over
the folder --root.

--cut NAME sends only the first half of every file called NAME and then ends the data connection,
as a transfer cut off half-way looks to the client.

Every command the server receives is appended to --record as one line "<command> <argument>" (the
password left out), so a test sees what was asked for.

Prints "PORT <n>" once listening. Ends when its standard input closes (the test is gone) or after
--max-seconds, whichever comes first.
"""
import argparse
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


class ReadableWhileAccepting(TLS_DTPHandler):
    """Debian 12's pyftpdlib 1.5.7 leaves a data connection out of the read set while its TLS
    handshake is under way, so libcurl's ClientHello is never answered and the connection is reset
    (pyftpdlib issue 604). The upstream fix keeps it readable while accepting."""

    def readable(self):
        if getattr(self, "_ssl_accepting", False):
            return True
        return super().readable()


class HalfFile:
    """The first half of a file, then its end."""

    def __init__(self, file_obj):
        self._file = file_obj
        self._left = os.fstat(file_obj.fileno()).st_size // 2
        self.name = file_obj.name
        self.closed = False

    def read(self, size=-1):
        if self._left <= 0:
            return b""
        if size is None or size < 0 or size > self._left:
            size = self._left
        chunk = self._file.read(size)
        self._left -= len(chunk)
        return chunk

    def seek(self, *args):
        return self._file.seek(*args)

    def fileno(self):
        return self._file.fileno()

    def close(self):
        self.closed = True
        self._file.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--plain", action="store_true")
    parser.add_argument("--cut", default="")
    parser.add_argument("--record", required=True)
    parser.add_argument("--max-seconds", type=float, default=240)
    args = parser.parse_args()

    record_lock = threading.Lock()

    def record(line):
        with record_lock:
            with open(args.record, "a", encoding="utf-8") as out:
                out.write(line + "\n")

    class CuttingFS(AbstractedFS):
        def open(self, filename, mode):
            f = super().open(filename, mode)
            if args.cut and os.path.basename(filename) == args.cut and "r" in mode:
                return HalfFile(f)
            return f

    base = FTPHandler if args.plain else TLS_FTPHandler

    class Handler(base):
        def pre_process_command(self, line, cmd, arg):
            record("%s %s" % (cmd, "" if cmd == "PASS" else (arg or "")))
            return super().pre_process_command(line, cmd, arg)

    # The cut file is read through a Python object, never sent by the kernel.
    Handler.use_sendfile = False

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elr")
    Handler.authorizer = authorizer
    Handler.abstracted_fs = CuttingFS
    Handler.banner = "Qv-NFe test update server"
    if not args.plain:
        Handler.certfile = args.cert
        Handler.keyfile = args.key
        Handler.tls_control_required = True
        Handler.tls_data_required = True
        Handler.dtp_handler = ReadableWhileAccepting

    import logging
    logging.basicConfig(level=logging.CRITICAL)

    server = FTPServer(("127.0.0.1", 0), Handler)

    def watch_stdin():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    threading.Timer(args.max_seconds, lambda: os._exit(0)).start()
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(timeout=0.5)


if __name__ == "__main__":
    main()
