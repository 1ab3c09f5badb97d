#!/usr/bin/env python3
"""Serves the browser build over HTTP/1.1 and prints its address.

Usage: serve.py [--bind ADDRESS] [--idle-timeout SECONDS] [BUILD_DIR [PORT]]   (PORT 0 takes a free one)

Only 127.0.0.1 is listened on unless --bind says otherwise. A file is sent as its brotli
(.br) or gzip (.gz) copy when the browser accepts that encoding and the copy is at least as
new as the file, else as it is. Every answer may be stored but is checked again before reuse
(the page's files keep their names from build to build), by its ETag or its date; an unchanged
file costs a 304. Only the page's kinds of files inside the folder are served, copies included
(a link that leads out of the folder is not followed); nothing is listed. A connection that
says nothing for --idle-timeout seconds (30 by default), or stops taking what it is sent, is
closed; a browser that goes away mid-answer costs one line in the log.
"""
import argparse
import email.utils
import http.server
import os
import shutil
import stat as filemode
import sys
import time
import urllib.parse

# The kinds of files a page is made of; anything else in the folder (the build's own files) is not served.
TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".png": "image/png",
}
# The licences that go with the page, named as they are in the sources.
LICENCE_TYPE = "text/plain; charset=utf-8"
# The compressed copies, in the order preferred when the browser likes several equally.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))
# How long a connection may say nothing, or take nothing of an answer, before it is closed: each
# open connection holds a thread.
IDLE_TIMEOUT = 30.0


def content_type(file):
    """The file's type, or None when it is not one of the page's files."""
    name = os.path.basename(file)
    if name == "LICENSE" or name.startswith("LICENSE."):
        return LICENCE_TYPE
    return TYPES.get(os.path.splitext(name)[1])


def accepted_encodings(header):
    """The quality the browser gives each coding in an Accept-Encoding header: {coding: q}."""
    qualities = {}
    for item in header.split(","):
        coding, *parameters = [part.strip() for part in item.split(";")]
        if not coding:
            continue
        quality = 1.0
        for parameter in parameters:
            name, _, value = parameter.partition("=")
            if name.strip().lower() == "q":
                try:
                    quality = float(value)
                except ValueError:
                    quality = 0.0
        qualities[coding.lower()] = quality
    return qualities


def choose_encoding(header, available):
    """The coding to send: the best-liked of `available` (and "identity"), or None if none is acceptable."""
    qualities = accepted_encodings(header or "")
    star = qualities.get("*")

    def quality(coding):
        if coding in qualities:
            return qualities[coding]
        if star is not None:
            return star
        return 1.0 if coding == "identity" else 0.0

    choices = [coding for coding in available if quality(coding) > 0] + ["identity"]
    best = max(choices, key=lambda coding: (quality(coding), -choices.index(coding)))
    return best if quality(best) > 0 else None


def inside(root, name):
    """The real path of `name` when it is a regular file inside `root` (itself a real path), else None."""
    file = os.path.realpath(name)
    if os.path.commonpath([file, root]) != root or not os.path.isfile(file):
        return None
    return file


def open_regular(file):
    """`file` opened for reading with its status, or None when it is gone or no longer a regular file."""
    try:
        body = open(file, "rb")
    except OSError:
        return None
    stat = os.fstat(body.fileno())
    if not filemode.S_ISREG(stat.st_mode):
        body.close()
        return None
    return body, stat


class PageHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "pipwick-serve"
    root = "."
    timeout = IDLE_TIMEOUT

    def handle(self):
        try:
            super().handle()
        except (ConnectionError, TimeoutError) as error:
            # Browsers drop downloads they no longer want; that is no fault of the server's.
            self.log_error("the browser went away: %s", error.strerror or "timed out")

    def do_GET(self):
        self.answer(send_body=True)

    def do_HEAD(self):
        self.answer(send_body=False)

    def page_file(self):
        """The file the request names inside the folder, or None."""
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith("/"):
            path += "index.html"
        if "\0" in path or any(part in ("..", ".") for part in path.split("/")):
            return None
        file = inside(self.root, os.path.join(self.root, path.lstrip("/")))
        return file if file is not None and content_type(file) is not None else None

    def fresh_copies(self, file, original):
        """The compressed copies of `file` inside the folder and no older than it: {coding: real path}."""
        copies = {}
        for coding, suffix in ENCODINGS:
            copy = inside(self.root, file + suffix)
            if copy is not None and os.stat(copy).st_mtime_ns >= original.st_mtime_ns:
                copies[coding] = copy
        return copies

    def answer(self, send_body):
        file = self.page_file()
        opened = open_regular(file) if file is not None else None
        if opened is None:
            self.send_error(404)
            return
        plain, original = opened
        with plain:
            self.answer_with(file, plain, original, send_body)

    def answer_with(self, file, plain, original, send_body):
        """Answers with the plain file (open as `plain`) or the copy the browser likes best."""
        copies = self.fresh_copies(file, original)
        coding = choose_encoding(self.headers.get("Accept-Encoding"), list(copies))
        if coding is None:
            self.send_error(406, explain="The file is only here as " + ", ".join(["identity", *copies]))
            return
        opened = open_regular(copies[coding]) if coding in copies else (plain, original)
        if opened is None:
            self.send_error(404)
            return
        body, stat = opened
        try:
            self.send_file(body, stat, coding, content_type(file), send_body)
        finally:
            if body is not plain:
                body.close()

    def send_file(self, body, stat, coding, kind, send_body):
        """The 200 with `body` (open, with its status `stat`), or a 304 when the browser has it."""
        etag = f'"{stat.st_mtime_ns:x}-{stat.st_size:x}-{coding}"'
        headers = {
            "Content-Type": kind,
            "Vary": "Accept-Encoding",
            "ETag": etag,
            "Last-Modified": email.utils.formatdate(stat.st_mtime, usegmt=True),
            "Cache-Control": "no-cache",
        }
        if coding != "identity":
            headers["Content-Encoding"] = coding
        if self.not_modified(etag, stat.st_mtime):
            self.send_response(304)
            for name in ("Vary", "ETag", "Last-Modified", "Cache-Control"):
                self.send_header(name, headers[name])
            self.end_headers()
            return
        self.send_response(200)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(stat.st_size))
        self.end_headers()
        if send_body:
            shutil.copyfileobj(body, self.wfile)

    def not_modified(self, etag, modified):
        """Whether the browser's own copy is this one: by its ETag if it names one, else by its date
        (one later than now is no date this file could have had, and is passed over)."""
        tags = self.headers.get("If-None-Match")
        if tags is not None:
            return tags.strip() == "*" or etag in [tag.strip().removeprefix("W/") for tag in tags.split(",")]
        since = self.headers.get("If-Modified-Since")
        if since is None:
            return False
        try:
            date = email.utils.parsedate_to_datetime(since).timestamp()
        except (TypeError, ValueError):
            return False
        return date <= time.time() and int(modified) <= date


def main():
    parser = argparse.ArgumentParser(description="Serves the browser build.")
    parser.add_argument("folder", nargs="?", default="build-web")
    parser.add_argument("port", nargs="?", type=int, default=8080)
    parser.add_argument("--bind", default="127.0.0.1", help="the address to listen on (default: 127.0.0.1 only)")
    parser.add_argument("--idle-timeout", type=float, default=IDLE_TIMEOUT, metavar="SECONDS",
                        help=f"close a connection that is silent this long (default: {IDLE_TIMEOUT:g})")
    options = parser.parse_args()
    PageHandler.root = os.path.realpath(options.folder)
    PageHandler.timeout = options.idle_timeout
    with http.server.ThreadingHTTPServer((options.bind, options.port), PageHandler) as server:
        host, port = server.server_address[:2]
        print(f"Pipwick is served at http://{host}:{port}/ (Control+C stops)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    sys.exit(main())
