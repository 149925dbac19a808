#!/usr/bin/env python3
"""Runs the built verprobe in a temporary program folder against local HTTP
servers on 127.0.0.1 and checks what its text-form dialogs print, the state
files it leaves and its exit code.

usage: verprobe_runs.py VERPROBE GROUP[,GROUP...] [KVXDESK]
GROUP is one of the test classes below (Runs, SilentServer, StallingServer,
TricklingServer, Beside, BuildSettings). The time-out groups (SilentServer,
StallingServer, TricklingServer) run the checker's test build,
verprobe_shortlimits, which takes its limits from the environment (see
LimitCase). The update pages the runs expect are the build's, read from the
header that KVX_UPDATE_SERVER_HEADER names; BuildSettings configures the
sources (KVX_SOURCE_DIR) with CMake (KVX_CMAKE) in a scratch folder of its
own and builds the checker there."""

import http.server
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

VERPROBE = None
KVXDESK = None

HEADING_DE = "Die Update-Prüfung ist aufgrund folgender Fehler fehlgeschlagen:"
ERRORS_DE = {
    1: "- Die Datei 'config.txt' fehlt im Programmordner.\r\n",
    2: "- Die Datei 'config.txt' ist ungültig.\r\n",
    4: "- Die Datei 'versions.txt' fehlt im Programmordner.\r\n",
    8: "- Es wurde keine Internet-Verbindung gefunden.\r\n",
    16: "- Der Update-Server ist nicht erreichbar.\r\n",
    32: "- Die Server-Datei ist ungültig.\r\n",
}
UP_TO_DATE_DE = "Ihre Programme sind auf dem aktuellen Stand."
NO_USABLE_SERVER = {"de": "kein nutzbarer Update-Server".encode(),
                    "en": b"no usable update server",
                    "es": "servidor de actualizaciones utilizable".encode()}
EDITIONS = {"de": "DE", "en": "EN", "es": "ES"}
# What verprobe and kvxdesk take as an update-page host (as the build's
# settings check it).
USABLE_HOST = re.compile(
    r"^([A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?|\[[0-9A-Fa-f:.]+\])(:[0-9]+)?$")


def header_hosts(path):
    """The update-page hosts ("DE", "EN", "ES") and the list address
    ("ADDRESS") a build's generated header names."""
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            found = re.match(r'#define KVX_UPDATE_(HOST_(DE|EN|ES)|LIST_ADDRESS)_TEXT "(.*)"$',
                             line.strip())
            if found:
                value = found.group(3).replace('\\"', '"').replace("\\\\", "\\")
                values[found.group(2) or "ADDRESS"] = value
    return values


def page_for(host):
    """The update page a host makes, or None where it makes none."""
    if USABLE_HOST.match(host) and (":" not in host.rsplit("]", 1)[-1]
                                    or 0 < int(host.rsplit(":", 1)[1]) <= 65535):
        return "http://%s/update.php" % host
    return None


NO_MESSAGES = b"no messages"


def error_dialog(bits, heading=HEADING_DE, messages=ERRORS_DE):
    """The error dialog's text as the text form prints it."""
    lines = "".join(messages[b] for b in sorted(messages) if bits & b)
    return (heading + "\n" + lines + "[OK]\n").encode()


# --- servers ---------------------------------------------------------------------


class VersionServer:
    """http.server answering every GET with a settable status and body."""

    def __init__(self, body=b"", status=200):
        self.body = body
        self.status = status
        self.requests = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                owner.requests.append((self.requestline, self.headers.get("Host")))
                self.send_response(owner.status)
                self.send_header("Content-Type", "text/plain")
                self.end_headers()
                self.wfile.write(owner.body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        # shutdown() waits for the loop to look again: a short interval keeps
        # the many servers of a run from adding half a second each.
        self.thread = threading.Thread(target=self.httpd.serve_forever, args=(0.02,),
                                       daemon=True)
        self.thread.start()

    @property
    def address(self):
        return "127.0.0.1:%d/versions.txt" % self.httpd.server_address[1]

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class RawServer:
    """A socket server that reads the request and then behaves badly."""

    def __init__(self, behaviour):
        self.behaviour = behaviour
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(5)
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    @property
    def address(self):
        return "127.0.0.1:%d/versions.txt" % self.listener.getsockname()[1]

    def _serve(self):
        while not self.stopping.is_set():
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            with connection:
                data = b""
                while b"\r\n\r\n" not in data:
                    chunk = connection.recv(4096)
                    if not chunk:
                        break
                    data += chunk
                try:
                    self.behaviour(connection, self.stopping)
                except OSError:
                    pass

    def close(self):
        self.stopping.set()
        # Wakes the thread in accept, and makes an accept it has not reached
        # yet fail at once.
        try:
            self.listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        # The listener's number is given up only once the thread is gone:
        # closed before, it went to the next test's server while a thread
        # stopped short of its accept still held it, and that thread then
        # answered the next test's requests in this server's bad way.
        self.thread.join(30)
        self.listener.close()


def hold_open(connection, stopping):
    stopping.wait()


def free_port_address():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return "127.0.0.1:%d/versions.txt" % s.getsockname()[1]


# --- the program folder -----------------------------------------------------------


class Tree:
    """A temporary program folder with a copy of verprobe, a working folder for
    the state files and a settings folder for the main program's INI file."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="verprobe-")
        self.program = os.path.join(self.root, "bin")
        self.data = os.path.join(self.root, "data")
        self.config = os.path.join(self.root, "config")
        for folder in (self.program, self.data, self.config):
            os.makedirs(folder)
        # Under the shipped name, whichever build of the checker runs.
        shutil.copy2(VERPROBE, os.path.join(self.program, "verprobe"))
        self.opened = os.path.join(self.root, "opened.txt")

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def program_file(self, name, content):
        path = os.path.join(self.program, name)
        if os.path.isdir(path):
            shutil.rmtree(path)
        if content is None:
            if os.path.exists(path):
                os.remove(path)
            return
        with open(path, "wb") as f:
            f.write(content.encode() if isinstance(content, str) else content)

    def config_for(self, address, extra=b"\nline2\nline3\n"):
        self.program_file("config.txt", address.encode() + extra)

    def state(self, name):
        path = os.path.join(self.data, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def set_state(self, name, content):
        with open(os.path.join(self.data, name), "wb") as f:
            f.write(content)

    def language(self, value):
        folder = os.path.join(self.config, "Tarnholm - Software")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "Werkjournal.conf")
        if value is None:
            if os.path.exists(path):
                os.remove(path)
            return
        with open(path, "w") as f:
            f.write("[General]\nlanguage=%s\n\n[MainWindow]\ngeometry=@ByteArray(x)\n" % value)

    def opened_pages(self):
        if not os.path.exists(self.opened):
            return []
        with open(self.opened) as f:
            return f.read().splitlines()

    def with_graphical_form(self):
        module = os.path.join(os.path.dirname(VERPROBE), "verprobe_qtdialogs.so")
        if os.path.exists(module):
            shutil.copy2(module, self.program)

    def run(self, *args, answers=None, extra_env=None, timeout=60):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.root,
            "XDG_CONFIG_HOME": self.config,
            "VERPROBE_OPEN_LOG": self.opened,
        }
        if answers is not None:
            env["VERPROBE_ANSWERS"] = answers
        env.update(extra_env or {})
        started = time.monotonic()
        done = subprocess.run(
            [os.path.join(self.program, "verprobe")] + list(args),
            cwd=self.data, env=env, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        self.errors = done.stderr
        return done.returncode, done.stdout, time.monotonic() - started


class TreeCase(unittest.TestCase):
    def setUp(self):
        self.tree = Tree()
        self.servers = []

    def tearDown(self):
        for server in self.servers:
            server.close()
        # Keep the tree of a failed case as evidence.
        result = getattr(self._outcome, "result", None)
        failed = result is not None and any(
            case is self or getattr(case, "test_case", None) is self
            for case, _ in result.failures + result.errors)
        if failed:
            print("kept", self.tree.root, file=sys.stderr)
        else:
            self.tree.remove()

    def serve(self, body, status=200):
        server = VersionServer(body.encode() if isinstance(body, str) else body, status)
        self.servers.append(server)
        return server

    def raw(self, behaviour):
        server = RawServer(behaviour)
        self.servers.append(server)
        return server

    def assert_page_of(self, edition):
        """"Update..." opened the update page of the edition's host as the
        build names it, or, where the build names no usable one, none, and
        said so."""
        hosts = header_hosts(os.environ["KVX_UPDATE_SERVER_HEADER"])
        page = page_for(hosts[EDITIONS[edition]])
        if page:
            self.assertEqual(self.tree.opened_pages(), [page])
        else:
            self.assertEqual(self.tree.opened_pages(), [])
            self.assertIn(NO_USABLE_SERVER[edition], self.tree.errors)

    def update_dialog(self, out, server=None):
        # What the server saw and the checker said besides, should the list
        # not come: a run that failed once under stalls showed neither.
        self.assertIn(b"(101) ===\nUpdates:\n", out,
                      "requests the server saw: %r; the checker's errors: %r"
                      % (server.requests if server else None, self.tree.errors))
        start = out.index(b"Updates:\n") + len(b"Updates:\n")
        end = out.index(b"[", start)
        return out[start:end]


# --- the cases ----------------------------------------------------------------------


class Runs(TreeCase):
    def test_update_listed_and_page_opened(self):
        server = self.serve("Name:2.1\r\n")
        self.tree.config_for(server.address)
        self.tree.program_file("versions.txt", "Name:2.0\n")
        rc, out, _ = self.tree.run(answers="update")
        self.assertEqual(rc, 0)
        self.assertEqual(self.update_dialog(out), b"Name\t 2.0\t Update: 2.1\r\n")
        self.assertNotIn(b"[ ]", out, "check box shown outside automatic mode")
        self.assert_page_of("de")
        port = server.httpd.server_address[1]
        self.assertEqual(server.requests,
                         [("GET /versions.txt HTTP/1.0", "127.0.0.1:%d" % port)])
        self.assertEqual(os.listdir(self.tree.data), [])

    def test_cancel_and_close_open_nothing(self):
        server = self.serve("Name:2.1\n")
        self.tree.config_for(server.address)
        self.tree.program_file("versions.txt", "Name:2.0\n")
        for answers in ("cancel", "esc", "close", ""):
            with self.subTest(answers=answers):
                rc, out, _ = self.tree.run(answers=answers)
                self.assertEqual(rc, 0)
                self.assertIn(b"(101)", out)
                self.assertEqual(self.tree.opened_pages(), [])

    def test_comparison(self):
        filler = "".join("F%d:1\n" % i for i in range(20))
        cases = [
            ("comments, indented and empty lines skipped",
             "; Name:1.0\n Name:1.0\n\n\tName:1.0\n;Name:1.0\nName:2.0\n",
             ";Name:9\n Name:9\n\tName:9\nName:2.1\n",
             b"Name\t 2.0\t Update: 2.1\r\n"),
            ("missing from the server", "Gone:1.0\nName:2.1\n", "Name:2.1\n", None),
            ("names are case-sensitive", "name:1.0\n", "Name:2.0\n", None),
            ("installed line without colon", "Name\n", "Name:2.0\n", None),
            ("CR LF on both sides", "A:1.0\r\nB:1.0\r\n", "A:1.0\r\nB:1.1\r\n",
             b"B\t 1.0\t Update: 1.1\r\n"),
            ("order of versions.txt", "B:1\nA:1\n", "A:2\nB:2\n",
             b"B\t 1\t Update: 2\r\nA\t 1\t Update: 2\r\n"),
            ("15 server lines, 12 count", "C12:1.0\nC13:1.0\n",
             "".join("C%d:2.0\n" % i for i in range(1, 16)),
             b"C12\t 1.0\t Update: 2.0\r\n"),
            ("20 installed lines read", filler + "Name:2.0\n", "Name:2.1\n", None),
            ("escape sequences from the server not printed", "Name:2.0\n",
             "Name:2.1\x1b]0;x\x07\x1bc\x7f\n",
             b"Name\t 2.0\t Update: 2.1?]0;x??c?\r\n"),
        ]
        server = self.serve("")
        self.tree.config_for(server.address)
        for name, installed, listed, expected in cases:
            with self.subTest(name):
                server.body = listed.encode()
                self.tree.program_file("versions.txt", installed)
                rc, out, _ = self.tree.run(answers="cancel")
                self.assertEqual(rc, 0)
                if expected is None:
                    self.assertNotIn(b"(101)", out)
                    self.assertIn(b"(103)", out)
                    self.assertIn(UP_TO_DATE_DE.encode(), out)
                else:
                    self.assertEqual(self.update_dialog(out, server), expected)

    def test_errors(self):
        cases = [
            ("no config.txt", None, "A:1\n", "server", 1, False),
            ("no config.txt nor versions.txt", None, None, "server", 1 | 4, False),
            ("config.txt is a folder", "folder", "A:1\n", "server", 1, False),
            ("config.txt with two lines", "two", "A:1\n", "server", 2, True),
            ("no versions.txt", "three", None, "server", 4, True),
            ("no server", "three", "A:1\n", "none", 8 | 16 | 32, False),
            ("404 with a body", "three", "A:1\n", "404", 16, True),
        ]
        for name, config, versions, peer, bits, requested in cases:
            with self.subTest(name):
                if peer == "none":
                    address = free_port_address()
                    server = None
                else:
                    server = self.serve("<html>Not Found</html>\r\n\r\nA:2\n"
                                        if peer == "404" else "A:2\n",
                                        404 if peer == "404" else 200)
                    address = server.address
                if config is None:
                    self.tree.program_file("config.txt", None)
                elif config == "folder":
                    self.tree.program_file("config.txt", None)
                    os.makedirs(os.path.join(self.tree.program, "config.txt"))
                elif config == "two":
                    self.tree.config_for(address, b"\nline2")
                else:
                    self.tree.config_for(address)
                self.tree.program_file("versions.txt", versions)
                rc, out, _ = self.tree.run(answers="ok")
                self.assertEqual(rc, 0)
                self.assertIn(b"(102)", out)
                self.assertIn(error_dialog(bits), out)
                if server:
                    self.assertEqual(len(server.requests), 1 if requested else 0)

    def test_languages(self):
        cases = [
            ("55", "en", "- The file 'config.txt' does not exist in program folder.\r\n",
             "The check for updates failed due to the following errors:"),
            ("31", "en", "- The file 'config.txt' does not exist in program folder.\r\n",
             "The check for updates failed due to the following errors:"),
            ("54", "es", "- El archivo 'config.txt' no está en la carpeta del programa.\r\n",
             "La prueba de actualizaciones falló por los siguientes errores:"),
            ("111", "es", "- El archivo 'config.txt' no está en la carpeta del programa.\r\n",
             "La prueba de actualizaciones falló por los siguientes errores:"),
            ("42", "de", ERRORS_DE[1], HEADING_DE),
            ("53", "de", ERRORS_DE[1], HEADING_DE),
            ("abc", "de", ERRORS_DE[1], HEADING_DE),
            (None, "de", ERRORS_DE[1], HEADING_DE),
        ]
        server = self.serve("Name:2.1\n")
        self.tree.program_file("versions.txt", "Name:2.0\n")
        for value, host, line, heading in cases:
            with self.subTest(language=value):
                self.tree.language(value)
                self.tree.program_file("config.txt", None)
                rc, out, _ = self.tree.run(answers="ok")
                self.assertEqual(rc, 0)
                self.assertIn((heading + "\n" + line + "[OK]\n").encode(), out)

                self.tree.config_for(server.address)
                if os.path.exists(self.tree.opened):
                    os.remove(self.tree.opened)
                rc, out, _ = self.tree.run("-s", answers="update")
                self.assert_page_of(host)

    def test_automatic_mode_remembers_server_list(self):
        listed = b"Name:2.1\r\nOther:1.1\r\n"
        server = self.serve(listed)
        self.tree.config_for(server.address)
        self.tree.program_file("versions.txt", "Name:2.0\nOther:1.0\n")
        self.tree.set_state("msg1.txt", NO_MESSAGES)
        self.tree.set_state("msg2.txt", NO_MESSAGES)

        rc, out, _ = self.tree.run("-s", answers="tick update")
        self.assertEqual(rc, 0)
        self.assertIn(b"[x] Nicht mehr anzeigen\n", out)
        self.assertEqual(self.update_dialog(out),
                         b"Name\t 2.0\t Update: 2.1\r\nOther\t 1.0\t Update: 1.1\r\n")
        self.assertEqual(self.tree.state("versions_known.txt"), listed)
        self.assertIsNone(self.tree.state("msg1.txt"))
        self.assertIsNone(self.tree.state("msg2.txt"))

        rc, out, _ = self.tree.run("-s", answers="")
        self.assertEqual((rc, out), (0, b""), "same server list must stay silent")

        rc, out, _ = self.tree.run(answers="cancel")
        self.assertIn(b"Name\t 2.0\t Update: 2.1\r\n", out, "interactive mode ignores the list")

        server.body = b"Name:2.1\r\nOther:1.2\r\n"
        rc, out, _ = self.tree.run("-s", answers="cancel")
        self.assertEqual(self.update_dialog(out), b"Other\t 1.0\t Update: 1.2\r\n")
        self.assertEqual(self.tree.state("versions_known.txt"), listed)

    def test_long_server_list_compared_whole(self):
        # Version lines beyond byte 2000 of the list: compared whole, and
        # remembered whole, so that "Nicht mehr anzeigen" holds for them.
        comment = b";" + b"#" * 999 + b"\n"
        listed = (b"Name:2.1\n" + comment + comment + b"Other:2.1.0\n;" + b"-" * 70 + b"\n"
                  b"Last:1.1\n")
        self.assertEqual(len(listed), 2104)
        server = self.serve(listed)
        self.tree.config_for(server.address)
        self.tree.program_file("versions.txt", "Name:2.0\nOther:1.0\nLast:1.0\n")
        self.tree.set_state("msg1.txt", NO_MESSAGES)
        self.tree.set_state("msg2.txt", NO_MESSAGES)

        rc, out, _ = self.tree.run("-s", answers="tick cancel")
        self.assertEqual(rc, 0)
        self.assertEqual(self.update_dialog(out),
                         b"Name\t 2.0\t Update: 2.1\r\nOther\t 1.0\t Update: 2.1.0\r\n"
                         b"Last\t 1.0\t Update: 1.1\r\n")
        self.assertEqual(self.tree.state("versions_known.txt"), listed.replace(b"\n", b"\r\n"))

        rc, out, _ = self.tree.run("-s", answers="")
        self.assertEqual((rc, out), (0, b""), "the ticked list must stay silent")

    def test_ticked_list_of_twelve_full_lines_stays_silent(self):
        # Twelve lines of 1,000 characters, the most that is compared, the
        # versions in the last ones.
        filler = b";" + b"#" * 999 + b"\n"
        listed = filler * 10 + b"Name:2.1" + b" " * 992 + b"\nOther:" + b"1" * 993 + b"\n"
        server = self.serve(listed)
        self.tree.config_for(server.address)
        self.tree.program_file("versions.txt", "Name:2.0\nOther:1.0\n")
        self.tree.set_state("msg1.txt", NO_MESSAGES)
        rc, out, _ = self.tree.run("-s", answers="tick cancel")
        self.assertEqual(rc, 0)
        self.assertIn(b"Name\t 2.0\t Update: 2.1" + b" " * 992 + b"\r\n", self.update_dialog(out))
        self.assertIn(b"Other\t 1.0\t Update: " + b"1" * 993, self.update_dialog(out))
        rc, out, _ = self.tree.run("-s", answers="")
        self.assertEqual((rc, out), (0, b""), "the ticked list must stay silent")

        server.body = listed.replace(b"Other:1", b"Other:2")
        rc, out, _ = self.tree.run("-s", answers="cancel")
        self.assertEqual(self.update_dialog(out), b"Other\t 1.0\t Update: 2" + b"1" * 992 + b"\r\n")

    def test_junk_inside_a_line_offers_nothing(self):
        self.tree.program_file("versions.txt", "kvxdesk:2.0.0\nverprobe:2.0.0\nOther:1.0\n")
        for name, body in [("NUL", b"kvxdesk:2.0.0\0junk\nOther:1.1\n"),
                           ("lone CR", b"kvxdesk:2.0.0\rverprobe:2.1.0\nOther:1.1\n")]:
            with self.subTest(name):
                server = self.serve(body)
                self.tree.config_for(server.address)
                rc, out, _ = self.tree.run(answers="cancel")
                self.assertEqual(rc, 0)
                self.assertEqual(self.update_dialog(out), b"Other\t 1.0\t Update: 1.1\r\n")
                server.close()

    def test_settings_file_that_is_no_plain_file(self):
        # The program's settings file a FIFO or a link to a device: the run
        # neither waits nor reads without end, and takes the language from
        # the organisation's file after it.
        server = self.serve(b"Name:2.1\n")
        self.tree.config_for(server.address)
        self.tree.program_file("versions.txt", "Name:2.0\n")
        folder = os.path.join(self.tree.config, "Tarnholm - Software")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(self.tree.config, "Tarnholm - Software.conf"), "w") as f:
            f.write("[General]\nlanguage=31\n")
        path = os.path.join(folder, "Werkjournal.conf")
        for kind in ("fifo", "/dev/zero", "/dev/urandom"):
            with self.subTest(kind):
                if os.path.lexists(path):
                    os.remove(path)
                if kind == "fifo":
                    os.mkfifo(path)
                else:
                    os.symlink(kind, path)
                rc, out, elapsed = self.tree.run("-s", answers="cancel", timeout=20)
                self.assertEqual(rc, 0)
                self.assertLess(elapsed, 10)
                self.assertIn(b"Name\t 2.0\t Update: 2.1\r\n", out)
                self.assertIn(b"[ ] Don't show again", out)

    def test_undecoded_framing_is_an_invalid_file(self):
        # A chunk boundary inside a version would offer "2.1" for 2.1.0.
        def chunked(connection, stopping):
            connection.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                               b"9\r\nkvxdesk:2\r\n4\r\n.1.0\r\n0\r\n\r\n")

        server = self.raw(chunked)
        self.tree.config_for(server.address)
        self.tree.program_file("versions.txt", "kvxdesk:1.0\n")
        rc, out, _ = self.tree.run(answers="ok")
        self.assertEqual(rc, 0)
        self.assertNotIn(b"(101)", out)
        self.assertIn(error_dialog(32), out)
        server.close()

    def test_chunked_reply_with_bare_line_feeds_is_an_invalid_file(self):
        def chunked(connection, stopping):
            connection.sendall(b"HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n"
                               b"9\r\nkvxdesk:2\r\n4\r\n.1.0\r\n0\r\n\r\n")

        server = self.raw(chunked)
        self.tree.config_for(server.address)
        self.tree.program_file("versions.txt", "kvxdesk:1.0\n")
        rc, out, _ = self.tree.run(answers="ok")
        self.assertEqual(rc, 0)
        self.assertNotIn(b"(101)", out)
        self.assertIn(error_dialog(32), out)
        server.close()

    def test_framings_not_decoded_are_an_invalid_file(self):
        # Read as a list, each would offer "kvxdesk 2.0.0 Update: 2.1" where
        # the server named 2.1.0.
        chunks = b"9\r\nkvxdesk:2\r\n4\r\n.1.0\r\n0\r\n\r\n"
        cases = [("header lines ending in a bare CR",
                  b"HTTP/1.1 200 OK\rTransfer-Encoding: chunked\r\n\r\n" + chunks),
                 ("100 Continue before a chunked reply",
                  b"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n"
                  b"Transfer-Encoding: chunked\r\n\r\n" + chunks)]
        self.tree.program_file("versions.txt", "kvxdesk:2.0.0\n")
        for name, reply in cases:
            with self.subTest(name):
                server = self.raw(lambda connection, stopping, reply=reply:
                                  connection.sendall(reply))
                self.tree.config_for(server.address)
                rc, out, _ = self.tree.run("-f", answers="ok")
                self.assertEqual(rc, 0)
                self.assertNotIn(b"(101)", out)
                self.assertNotIn(b"Update:", out)
                self.assertIn(error_dialog(32), out)
                server.close()

    def test_updates_dialog_answers(self):
        listed = b"Name:2.1\n" + b"x" * 3000
        server = self.serve(listed)
        self.tree.config_for(server.address)
        self.tree.program_file("versions.txt", "Name:2.0\n")
        cases = [("tick update", True), ("tick cancel", True), ("tick esc", True),
                 ("tick close", False), ("update", False), ("tick tick cancel", False)]
        for answers, written in cases:
            with self.subTest(answers=answers):
                if os.path.exists(os.path.join(self.tree.data, "versions_known.txt")):
                    os.remove(os.path.join(self.tree.data, "versions_known.txt"))
                self.tree.set_state("msg1.txt", NO_MESSAGES)
                rc, out, _ = self.tree.run("-s", answers=answers)
                self.assertEqual(rc, 0)
                # The line beyond 1,000 characters took no part.
                self.assertEqual(self.tree.state("versions_known.txt"),
                                 b"Name:2.1\r\n" if written else None)
                self.assertIsNone(self.tree.state("msg1.txt"))

    def test_error_message_switched_off(self):
        self.tree.config_for(free_port_address())
        self.tree.program_file("versions.txt", "Name:2.0\n")

        rc, out, _ = self.tree.run("-s", answers="esc tick ok")
        self.assertEqual(rc, 0)
        self.assertIn(error_dialog(8 | 16 | 32).replace(b"[OK]", b"[ ] Nicht mehr anzeigen\n[OK]"),
                      out)
        self.assertEqual(self.tree.state("msg1.txt"), NO_MESSAGES)

        rc, out, _ = self.tree.run("-s", answers="ok")
        self.assertEqual((rc, out), (255, b""))

        for switch in ([], ["-f"], ["-x"]):
            with self.subTest(switch=switch):
                rc, out, _ = self.tree.run(*switch, answers="tick ok")
                self.assertEqual(rc, 0)
                self.assertIn(error_dialog(8 | 16 | 32), out)
                self.assertEqual(self.tree.state("msg1.txt"), NO_MESSAGES)

        cases = [("ok", None), ("tick close", b"other"), ("esc", b"other")]
        for answers, left in cases:
            with self.subTest(answers=answers):
                self.tree.set_state("msg1.txt", b"other")
                rc, out, _ = self.tree.run("-s", answers=answers)
                self.assertEqual(rc, 0)
                self.assertIn(b"(102)", out)
                self.assertEqual(self.tree.state("msg1.txt"), left)

    def test_up_to_date_message_switched_off(self):
        server = self.serve("Name:2.0\n")
        self.tree.config_for(server.address)
        self.tree.program_file("versions.txt", "Name:2.0\n")

        rc, out, _ = self.tree.run("-s", answers="tick ok")
        self.assertEqual(rc, 0)
        self.assertIn(UP_TO_DATE_DE.encode() + b"\n[ ] Nicht mehr anzeigen\n[OK]\n", out)
        self.assertTrue(out.endswith(b"[x] Nicht mehr anzeigen\n"))
        self.assertEqual(self.tree.state("msg2.txt"), NO_MESSAGES)

        rc, out, _ = self.tree.run("-s", answers="ok")
        self.assertEqual((rc, out), (0, b""))

        rc, out, _ = self.tree.run(answers="ok")
        self.assertIn(UP_TO_DATE_DE.encode(), out)

        rc, out, _ = self.tree.run("-s", answers="ok")
        self.tree.set_state("msg2.txt", b"")
        rc, out, _ = self.tree.run("-s", answers="ok")
        self.assertIn(b"(103)", out)
        self.assertIsNone(self.tree.state("msg2.txt"))

        # A remembered server list that holds no news shows nothing at all.
        self.tree.set_state("versions_known.txt", b"Name:2.0\n")
        rc, out, _ = self.tree.run("-s", answers="ok")
        self.assertEqual((rc, out), (0, b""))

    def test_interactive_mode_leaves_state_files(self):
        files = {"msg1.txt": b"no messages", "msg2.txt": b"no messages",
                 "versions_known.txt": b"Name:2.1\n"}
        server = self.serve("Name:2.1\n")
        self.tree.program_file("versions.txt", "Name:2.0\n")
        for name, content in files.items():
            self.tree.set_state(name, content)
        cases = [("updates", server.address, "Name:2.1\n", "tick update", b"(101)"),
                 ("up to date", server.address, "Name:2.0\n", "tick ok", b"(103)"),
                 ("errors", free_port_address(), "", "tick ok", b"(102)")]
        for name, address, listed, answers, dialog in cases:
            with self.subTest(name):
                server.body = listed.encode()
                self.tree.config_for(address)
                rc, out, _ = self.tree.run(answers=answers)
                self.assertEqual(rc, 0)
                self.assertIn(dialog, out)
                self.assertNotIn(b"Nicht mehr anzeigen", out)
                for state, content in files.items():
                    self.assertEqual(self.tree.state(state), content, state)

    def test_started_as_kvxdesk_starts_it(self):
        # stdin from /dev/null, no answers, the data folder as working
        # directory: whatever dialog comes, the run must end by itself.
        self.tree.with_graphical_form()
        server = self.serve("Name:2.1\n")
        self.tree.program_file("versions.txt", "Name:2.0\n")
        self.tree.set_state("msg1.txt", b"other")
        displays = [("no display", {}),
                    ("display, but Qt draws offscreen",
                     {"DISPLAY": ":97", "QT_QPA_PLATFORM": "offscreen"})]
        cases = [("updates", server.address, "Name:2.1\n", b"(101)"),
                 ("up to date", server.address, "Name:2.0\n", b"(103)"),
                 ("errors", free_port_address(), "", b"(102)")]
        for display, env in displays:
            for name, address, listed, dialog in cases:
                with self.subTest(display=display, dialog=name):
                    server.body = listed.encode()
                    self.tree.config_for(address)
                    rc, out, elapsed = self.tree.run("-s", extra_env=env, timeout=15)
                    self.assertEqual(rc, 0)
                    self.assertIn(dialog, out)
                    self.assertLess(elapsed, 10)
                    self.assertIsNone(self.tree.state("versions_known.txt"))

    def test_notice_told_only_when_asked(self):
        # kvxdesk asks to hear, on the checker's output, while a notice waits
        # for an answer; a run by hand prints no such line.
        self.tree.program_file("versions.txt", "Name:2.0\n")
        self.tree.config_for(free_port_address())
        rc, out, _ = self.tree.run("-s", extra_env={"VERPROBE_NOTICE_MARKS": "1"}, timeout=15)
        self.assertEqual(rc, 0)
        self.assertTrue(out.startswith(b"verprobe-notice: open\n"), out)
        self.assertTrue(out.endswith(b"verprobe-notice: closed\n"), out)
        self.assertIn(b"(102)", out)
        rc, out, _ = self.tree.run("-s", timeout=15)
        self.assertEqual(rc, 0)
        self.assertIn(b"(102)", out)
        self.assertNotIn(b"verprobe-notice", out)

    def test_misbehaving_servers(self):
        header = b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n"
        big = 5 * 1000 * 1000

        def flood_list(connection, stopping):
            connection.sendall(header + b"Name:2.1\n" + b"x" * big)

        def flood_garbage(connection, stopping):
            connection.sendall(b"x" * big)

        def mid_header(connection, stopping):
            connection.sendall(b"HTTP/1.0 200 OK\r\nContent-Ty")

        def nothing(connection, stopping):
            pass

        def short_of_its_length(connection, stopping):
            # Ten bytes of the hundred the header names, then the close.
            connection.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nkvxdesk:99")

        def limit_short_of_its_length(connection, stopping):
            # The checker's limit reached, the length named still unmet.
            head = b"HTTP/1.0 200 OK\r\nContent-Length: 2000000\r\n\r\n"
            connection.sendall(head + b"Name:2.1\n" + b"x" * (1024 * 1024 - len(head) - 9))
            stopping.wait()

        # A reply too long or cut short came from a server that answered:
        # the server file is invalid, and that alone.
        cases = [("5 MB version list", flood_list, 32),
                 ("cut at the limit, short of its length", limit_short_of_its_length, 32),
                 ("closes short of its length", short_of_its_length, 32),
                 ("5 MB without header", flood_garbage, 32),
                 ("closes mid-header", mid_header, 32),
                 ("closes without data", nothing, 8 | 16 | 32)]
        self.tree.program_file("versions.txt", "Name:2.0\nkvxdesk:1.0\n")
        for name, behaviour, bits in cases:
            with self.subTest(name):
                server = self.raw(behaviour)
                self.tree.config_for(server.address)
                self.tree.set_state("msg1.txt", b"")
                rc, out, elapsed = self.tree.run("-s", answers="tick ok")
                self.assertEqual(rc, 0)
                self.assertLess(elapsed, 10)
                if bits is not None:
                    self.assertNotIn(b"(101)", out)
                    self.assertIn(error_dialog(bits).replace(
                        b"[OK]", b"[ ] Nicht mehr anzeigen\n[OK]"), out)
                server.close()


class LimitCase(TreeCase):
    """Runs the checker's test build with its limits set per run: the
    receive time-out and the deadline of the download far below the shipped
    10 s and 30 s, so that a case waits a fraction of a second for the
    outcome the shipped limits give. A limit a case does not test is set far
    beyond RUN_LIMIT, and the servers hold their connections until the case
    ends: a run that ends within RUN_LIMIT was ended by the limit under test
    and by nothing else."""

    # Both count from the request, so both outlast the wait of the server
    # thread for a core on a stalled machine (stops of up to 250 ms): a first
    # byte after them would end a stalling or trickling case as a silent one.
    RECEIVE_MS = 1500
    DEADLINE_MS = 2000
    FAR_MS = 3600 * 1000
    RUN_LIMIT = 30

    def run_limited(self, receive_ms, deadline_ms, answers):
        env = {"VERPROBE_TEST_RECEIVE_MS": str(receive_ms),
               "VERPROBE_TEST_DEADLINE_MS": str(deadline_ms),
               "VERPROBE_TEST_CONNECT_MS": str(self.FAR_MS)}
        try:
            return self.tree.run(answers=answers, extra_env=env, timeout=self.RUN_LIMIT)
        except subprocess.TimeoutExpired:
            self.fail("verprobe still running after %d s: the limit under test did not "
                      "end the download" % self.RUN_LIMIT)


class SilentServer(LimitCase):
    def test_never_answers(self):
        # Only the receive time-out can end this run in time.
        server = self.raw(hold_open)
        self.tree.config_for(server.address)
        self.tree.program_file("versions.txt", "Name:2.0\n")
        rc, out, elapsed = self.run_limited(self.RECEIVE_MS, self.FAR_MS, answers="ok")
        self.assertEqual(rc, 0)
        self.assertIn(error_dialog(8 | 16 | 32), out)
        self.assertGreaterEqual(elapsed, self.RECEIVE_MS / 1000)


class StallingServer(LimitCase):
    def test_stops_sending_mid_reply(self):
        # Cut off in the middle of a line: "2." must not be offered. Only the
        # receive time-out can end this run in time.
        def stall(connection, stopping):
            connection.sendall(b"HTTP/1.0 200 OK\r\n\r\nkvxdesk:2.0.1\r\nverprobe:2.")
            stopping.wait()

        server = self.raw(stall)
        self.tree.config_for(server.address)
        self.tree.program_file("versions.txt", "kvxdesk:2.0.0\nverprobe:1.0\n")
        rc, out, elapsed = self.run_limited(self.RECEIVE_MS, self.FAR_MS, answers="ok")
        self.assertEqual(rc, 0)
        self.assertIn(error_dialog(32), out)
        self.assertNotIn(b"Update: 2.\r\n", out)
        self.assertGreaterEqual(elapsed, self.RECEIVE_MS / 1000)

    def test_holds_connection_after_whole_length(self):
        # With every limit beyond RUN_LIMIT, the run ends in time only when
        # the reply's named length ends it.
        def stall(connection, stopping):
            body = b"Name:2.1\n"
            connection.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body)
                               + body)
            stopping.wait()

        server = self.raw(stall)
        self.tree.config_for(server.address)
        self.tree.program_file("versions.txt", "Name:2.0\n")
        rc, out, elapsed = self.run_limited(self.FAR_MS, self.FAR_MS, answers="cancel")
        self.assertEqual(rc, 0)
        self.assertEqual(self.update_dialog(out), b"Name\t 2.0\t Update: 2.1\r\n")
        self.assertLess(elapsed, self.RUN_LIMIT)


class TricklingServer(LimitCase):
    def test_one_byte_at_a_time(self):
        # A byte every 20 ms never lets a receive time-out strike, and the
        # whole reply would take 56 s, beyond RUN_LIMIT: only the deadline
        # can end this run in time.
        def trickle(connection, stopping):
            reply = b"HTTP/1.0 200 OK\r\n\r\nName:2.1\n" * 100
            for byte in reply:
                connection.sendall(bytes([byte]))
                if stopping.wait(0.02):
                    return

        server = self.raw(trickle)
        self.tree.config_for(server.address)
        self.tree.program_file("versions.txt", "Name:2.0\n")
        rc, out, elapsed = self.run_limited(self.FAR_MS, self.DEADLINE_MS, answers="ok")
        self.assertEqual(rc, 0)
        self.assertIn(error_dialog(32), out)
        self.assertGreaterEqual(elapsed, self.DEADLINE_MS / 1000)


class BuildSettings(unittest.TestCase):
    """The update server's settings as a build folder takes them: configured
    again with another address, its editions follow it; a host set on purpose
    stays; the checker built there opens the page they name, and a host that
    is none gives no page but the message that the build has no usable
    update server."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="update-settings-")
        self.build = os.path.join(self.scratch, "build")
        self.home = os.path.join(self.scratch, "home")
        os.makedirs(os.path.join(self.home, "data"))
        self.opened = os.path.join(self.scratch, "opened.txt")
        self.servers = []

    def tearDown(self):
        for server in self.servers:
            server.close()
        result = getattr(self._outcome, "result", None)
        failed = result is not None and any(
            case is self for case, _ in result.failures + result.errors)
        if failed:
            print("kept", self.scratch, file=sys.stderr)
        else:
            shutil.rmtree(self.scratch, ignore_errors=True)

    def configure(self, *settings):
        done = subprocess.run(
            [os.environ["KVX_CMAKE"], "-S", os.environ["KVX_SOURCE_DIR"], "-B", self.build,
             "-DKVX_BUILD_BENCH=OFF", "-DKVX_TEST_SCRATCH=" + os.path.join(self.scratch, "t")]
            + list(settings),
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace")[-3000:])
        # CMake wraps its warnings: one line of words.
        return " ".join(done.stdout.decode(errors="replace").split())

    def hosts(self):
        return header_hosts(os.path.join(self.build, "updateserver", "kvxupdateserver.h"))

    def build_checker(self):
        done = subprocess.run(
            [os.environ["KVX_CMAKE"], "--build", self.build, "--target", "verprobe", "-j2"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace")[-3000:])

    def run_checker(self, language):
        if os.path.exists(self.opened):
            os.remove(self.opened)
        folder = os.path.join(self.home, "config", "Tarnholm - Software")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "Werkjournal.conf"), "w") as f:
            f.write("[General]\nlanguage=%s\n" % language)
        done = subprocess.run(
            [os.path.join(self.build, "bin", "verprobe")],
            cwd=os.path.join(self.home, "data"), stdin=subprocess.DEVNULL,
            env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
                 "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
                 "VERPROBE_OPEN_LOG": self.opened, "VERPROBE_ANSWERS": "update"},
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(done.returncode, 0)
        self.assertIn(b"(101)", done.stdout, done.stdout)
        pages = []
        if os.path.exists(self.opened):
            with open(self.opened) as f:
                pages = f.read().splitlines()
        return pages, done.stderr

    def server(self):
        # Lists a newer kvxdesk, so that the checker offers "Update...".
        server = VersionServer(b"kvxdesk:99.0\r\n")
        self.servers.append(server)
        return server

    def test_configured_twice(self):
        self.configure("-DKVX_UPDATE_LIST_ADDRESS=")
        self.assertEqual(self.hosts(), {"ADDRESS": "", "DE": "", "EN": "", "ES": ""})

        first = self.server()
        self.configure("-DKVX_UPDATE_LIST_ADDRESS=" + first.address)
        host = first.address.split("/")[0]
        self.assertEqual(self.hosts(),
                         {"ADDRESS": first.address, "DE": host, "EN": host, "ES": host})
        with open(os.path.join(self.build, "bin", "config.txt")) as f:
            self.assertEqual(f.readline().strip(), first.address)
        self.build_checker()
        for language in ("42", "55", "54"):
            with self.subTest(address="first", language=language):
                pages, _ = self.run_checker(language)
                self.assertEqual(pages, ["http://%s/update.php" % host])
        self.assertTrue(first.requests)

        # One edition set on purpose, then the address changed without it.
        self.configure("-DKVX_UPDATE_HOST_EN=en.updates.test")
        second = self.server()
        output = self.configure("-DKVX_UPDATE_LIST_ADDRESS=" + second.address)
        self.assertNotIn("no usable update server", output)
        host = second.address.split("/")[0]
        self.assertEqual(self.hosts(), {"ADDRESS": second.address, "DE": host,
                                        "EN": "en.updates.test", "ES": host})
        self.build_checker()
        for language, page in (("42", "http://%s/update.php" % host),
                               ("55", "http://en.updates.test/update.php"),
                               ("54", "http://%s/update.php" % host)):
            with self.subTest(address="second", language=language):
                pages, _ = self.run_checker(language)
                self.assertEqual(pages, [page])

        # A host that is none: said at the configure and by the checker.
        output = self.configure("-DKVX_UPDATE_HOST_DE=de.updates.test:99999")
        self.assertIn("no usable update server", output)
        output = self.configure("-DKVX_UPDATE_HOST_DE=de.updates.test/x")
        self.assertIn("no usable update server", output)
        self.build_checker()
        pages, errors = self.run_checker("42")
        self.assertEqual(pages, [])
        self.assertIn(NO_USABLE_SERVER["de"], errors)


class Beside(unittest.TestCase):
    def test_verprobe_beside_kvxdesk(self):
        self.assertEqual(os.path.dirname(os.path.realpath(VERPROBE)),
                         os.path.dirname(os.path.realpath(KVXDESK)))
        self.assertTrue(os.access(VERPROBE, os.X_OK))


if __name__ == "__main__":
    VERPROBE = os.path.abspath(sys.argv[1])
    if len(sys.argv) > 3:
        KVXDESK = os.path.abspath(sys.argv[3])
    suite = unittest.TestSuite(
        unittest.defaultTestLoader.loadTestsFromTestCase(globals()[group])
        for group in sys.argv[2].split(","))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
