#!/usr/bin/env python3
"""The page's server (tools/web/serve.py) against what a hostile or careless client does: a
compressed copy linked out of the folder, a date from the future, a connection left open and
silent, a download dropped half-way. Each runs the real server on 127.0.0.1 over raw sockets."""
import email.utils
import http.client
import os
import pathlib
import re
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SERVER = pathlib.Path(__file__).resolve().parents[2] / "tools" / "web" / "serve.py"
# Generous: a busy machine may be slow to answer, but never this slow.
DEADLINE = 20.0
IDLE_TIMEOUT = 1.0


class Server:
    """serve.py on a folder of its own, at a free port, its log collected as it comes."""

    def __init__(self, root, *options):
        self.process = subprocess.Popen([sys.executable, str(SERVER), *options, str(root), "0"],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        said = self.process.stdout.readline()
        address = re.search(r"http://([\d.]+):(\d+)/", said)
        if not address:
            self.process.kill()
            raise AssertionError(f"the server did not start: {said}{self.process.stderr.read()}")
        self.host, self.port = address[1], int(address[2])
        self.log = []
        self.reader = threading.Thread(target=lambda: self.log.extend(self.process.stderr), daemon=True)
        self.reader.start()

    def get(self, path, headers=None):
        connection = http.client.HTTPConnection(self.host, self.port, timeout=DEADLINE)
        try:
            connection.request("GET", path, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def wait_log(self, pattern):
        """The first log line that matches, within the deadline (None if none came)."""
        deadline = time.monotonic() + DEADLINE
        while time.monotonic() < deadline:
            found = [line for line in list(self.log) if re.search(pattern, line)]
            if found:
                return found[0]
            time.sleep(0.05)
        return None

    def stop(self):
        if self.process.returncode is None:
            self.process.terminate()
            self.process.wait(DEADLINE)
            self.reader.join(DEADLINE)
            self.process.stdout.close()
            self.process.stderr.close()


class ServeTest(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.scratch = pathlib.Path(scratch.name)
        self.page = self.scratch / "page"
        self.page.mkdir()
        (self.scratch / "secret.txt").write_text("not part of the page")
        (self.page / "index.html").write_text("<p>the page</p>")
        an_hour_ago = time.time() - 3600
        os.utime(self.page / "index.html", (an_hour_ago, an_hour_ago))
        (self.page / "index.js").write_text("// the game")
        (self.page / "index.js.br").write_bytes(b"\x0b\x05\x80the game copy\x03")

    def serve(self, *options):
        server = Server(self.page, *options)
        self.addCleanup(server.stop)
        return server

    def test_copies_linked_out_of_the_folder_are_passed_over(self):
        for coding, suffix in (("br", ".br"), ("gzip", ".gz")):
            with self.subTest(coding=coding):
                link = self.page / f"index.html{suffix}"
                link.symlink_to(self.scratch / "secret.txt")
                try:
                    status, headers, body = self.serve().get("/index.html", {"Accept-Encoding": coding})
                finally:
                    link.unlink()
                self.assertEqual((status, body), (200, b"<p>the page</p>"))
                self.assertNotIn("Content-Encoding", headers)
        # A copy that is linked to a file inside the folder is still the page's.
        (self.page / "index.html.gz").symlink_to(self.page / "index.js.br")
        status, headers, body = self.serve().get("/index.html", {"Accept-Encoding": "gzip"})
        self.assertEqual((status, headers.get("Content-Encoding"), body), (200, "gzip", b"\x0b\x05\x80the game copy\x03"))

    def test_revalidation_by_date(self):
        server = self.serve()
        modified = server.get("/index.html")[1]["Last-Modified"]
        stamp = email.utils.parsedate_to_datetime(modified).timestamp()
        cases = [
            ("the file's own date", modified, 304),
            ("a later date, already past", email.utils.formatdate(stamp + 60, usegmt=True), 304),
            ("an earlier date", email.utils.formatdate(stamp - 3600, usegmt=True), 200),
            ("a date in the future", email.utils.formatdate(time.time() + 86400 * 365, usegmt=True), 200),
            ("no date at all", "yesterday", 200),
        ]
        for what, since, want in cases:
            with self.subTest(what):
                status, _, body = server.get("/index.html", {"If-Modified-Since": since})
                self.assertEqual(status, want, since)
                self.assertEqual(body, b"<p>the page</p>" if want == 200 else b"")

    def test_silent_connections_are_closed(self):
        server = self.serve("--idle-timeout", str(IDLE_TIMEOUT))
        silent = socket.create_connection((server.host, server.port), timeout=DEADLINE)
        kept = socket.create_connection((server.host, server.port), timeout=DEADLINE)
        with silent, kept:
            kept.sendall(b"GET /index.js HTTP/1.1\r\nHost: page\r\n\r\n")
            answer = b""
            while not answer.endswith(b"// the game"):
                piece = kept.recv(4096)
                self.assertTrue(piece, f"the server closed the connection before its answer ended: {answer!r}")
                answer += piece
            for what, connection in (("a connection that never asked", silent),
                                     ("a kept-alive connection after its answer", kept)):
                with self.subTest(what):
                    try:
                        self.assertEqual(connection.recv(4096), b"", f"{what} was sent more")
                    except TimeoutError:
                        self.fail(f"{what} is still open after {DEADLINE} s")
        self.assertEqual(server.get("/index.js")[0], 200, "the server no longer answers")

    def test_a_download_dropped_half_way_costs_one_line(self):
        # Larger than what the sockets' buffers hold, so the server is still sending when the
        # browser resets the connection.
        with open(self.page / "pipwick.data", "wb") as data:
            data.truncate(64 << 20)
        server = self.serve()
        dropped = socket.create_connection((server.host, server.port), timeout=DEADLINE)
        dropped.sendall(b"GET /pipwick.data HTTP/1.1\r\nHost: page\r\n\r\n")
        self.assertTrue(dropped.recv(4096).startswith(b"HTTP/1.1 200"))
        dropped.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        dropped.close()
        line = server.wait_log(r"went away|Traceback")
        self.assertIsNotNone(line, "the server said nothing of the dropped download")
        self.assertEqual(server.get("/index.js")[0], 200)
        server.stop()
        self.assertRegex(line, r"the browser went away: (Connection reset by peer|Broken pipe)")
        self.assertNotIn("Traceback (most recent call last):\n", server.log)


if __name__ == "__main__":
    unittest.main()
