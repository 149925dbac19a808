#!/usr/bin/env python3
"""kvxtool update-check against servers on 127.0.0.1 whose header never ends
(one line without end, header lines without end, "100 Continue" answers
without end), then against a good one: each flood ends at the header bound
within seconds, as "nicht erreichbar", and the good server is reachable. An
interim answer in small letters, which the transfer library reads as the
final one, ends as an unreadable status line, not at the header bound.

usage: kvxtool_updatecheck.py KVXTOOL [serve KIND]
With "serve KIND" it only serves that flood on a free port (printed) until
it has sent 512 MB or stood 60 s, for measuring the harness by hand."""

import socket
import subprocess
import sys
import threading
import time

MAX_SENT = 512 << 20
MAX_SECONDS = 60

FLOODS = {
    "endless-line": (b"HTTP/1.1 200 OK\r\nX-Flood: ", b"x" * 65536),
    "many-lines": (b"HTTP/1.1 200 OK\r\n",
                   b"X-Flood: 0123456789abcdef0123456789abcdef\r\n" * 1560),
    "continue": (b"", b"HTTP/1.1 100 Continue\r\n\r\n" * 2520),
    "small-continue": (b"http/1.1 100 Continue\r\n\r\nhttp/1.1 200 OK\r\nContent-Length: 2\r\n"
                       b"Connection: close\r\n\r\nok", None),
    "good": (b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok", None),
}


def serve(kind):
    """Listens on a free port; answers every connection with the flood,
    stopping by itself after MAX_SENT bytes or MAX_SECONDS."""
    head, block = FLOODS[kind]
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(5)
    listener.settimeout(1)
    started = time.monotonic()

    def answer(connection):
        with connection:
            connection.settimeout(5)
            try:
                data = b""
                while b"\r\n\r\n" not in data:
                    chunk = connection.recv(4096)
                    if not chunk:
                        return
                    data += chunk
                connection.sendall(head)
                sent = len(head)
                while block and sent < MAX_SENT and time.monotonic() - started < MAX_SECONDS:
                    connection.sendall(block)
                    sent += len(block)
            except OSError:
                pass

    def loop():
        while time.monotonic() - started < MAX_SECONDS:
            try:
                connection, _ = listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            threading.Thread(target=answer, args=(connection,), daemon=True).start()
        listener.close()

    threading.Thread(target=loop, daemon=True).start()
    return listener.getsockname()[1]


def main():
    kvxtool = sys.argv[1]
    if len(sys.argv) == 4 and sys.argv[2] == "serve":
        print(serve(sys.argv[3]), flush=True)
        time.sleep(MAX_SECONDS)
        return 0
    failures = 0
    cases = (("endless-line", False, "Kopf über seine Grenze"),
             ("many-lines", False, "Kopf über seine Grenze"),
             ("continue", False, "Kopf über seine Grenze"),
             ("small-continue", False, "Statuszeile unlesbar"), ("good", True, "Status erhalten"))
    for kind, reachable, end in cases:
        port = serve(kind)
        started = time.monotonic()
        done = subprocess.run([kvxtool, "update-check", "http://127.0.0.1:%d/update.php" % port],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        elapsed = time.monotonic() - started
        out = done.stdout.decode()
        expected = "Antwort: erreichbar" if reachable else "Antwort: nicht erreichbar"
        ok = (expected in out and "Ende: " + end in out and (done.returncode == 0) == reachable
              and elapsed < 5)
        print("%s: %s in %.2f s, exit %d\n%s" % (kind, "ok" if ok else "FAILED", elapsed,
                                                 done.returncode, out))
        failures += not ok
    print("%d passed, %d failed" % (len(cases) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
