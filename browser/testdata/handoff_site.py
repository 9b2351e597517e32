#!/usr/bin/env python3
"""A loopback web site for the browser's hand-off test.

  handoff_site.py MEDIA_FOLDER PORT_FILE LOG_FILE

Pages:
  /one.html    a <video> whose HLS stream (MEDIA_FOLDER/hls) is served only
               with the page as Referer and the cookie the page's script set
  /three.html  three <video> elements
  /none.html   no media at all
  /broken.html a <video> whose stream is not media
  /twins.html  two untitled <video> elements
  /blob        neither a page nor media: application/octet-stream
Every request is logged as "PATH referer=REFERER cookie=COOKIE".
"""
import http.server
import os
import sys

media, port_file, log_file = sys.argv[1:4]
COOKIE = "session=handoff-7f3a"

PAGES = {
    "/one.html": """<!doctype html><title>One stream</title>
<script>document.cookie = "%s; path=/";</script>
<h1>One stream</h1><video title="Test pattern" src="/hls/index.m3u8" width="480" height="270"
controls></video>""" % COOKIE,
    "/three.html": """<!doctype html><title>Three videos</title><h1>Three videos</h1>
<video title="Main feature" src="/media/main.mp4" width="640" height="360"></video>
<video title="Trailer" src="/hls/index.m3u8" width="320" height="180"></video>
<video title="Teaser" width="160" height="90"><source src="/media/teaser" type="video/webm"></video>""",
    "/none.html": "<!doctype html><title>Nothing here</title><p>No video on this page.</p>",
    "/broken.html": """<!doctype html><title>Broken stream</title>
<video title="Broken" src="/broken/index.m3u8" width="320" height="180"></video>""",
    "/twins.html": """<!doctype html><title>Twins</title>
<video src="/media/first.mp4" width="320" height="180"></video>
<video src="/media/second.mp4" width="320" height="180"></video>""",
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def record(self):
        with open(log_file, "a") as log:
            log.write("%s referer=%s cookie=%s\n" % (
                self.path, self.headers.get("Referer", "-"), self.headers.get("Cookie", "-")))

    def answer(self, status, body, content_type):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        self.record()
        path = self.path.split("?")[0]
        if path in PAGES:
            return self.answer(200, PAGES[path].encode(), "text/html; charset=utf-8")
        if path == "/blob":
            return self.answer(200, bytes(range(256)) * 64, "application/octet-stream")
        if path == "/broken/index.m3u8":
            return self.answer(200, b"this is not a playlist\n", "application/vnd.apple.mpegurl")
        if path.startswith("/hls/"):
            page = "http://127.0.0.1:%d/one.html" % self.server.server_port
            if self.headers.get("Referer") != page or COOKIE not in self.headers.get("Cookie", ""):
                return self.answer(403, b"forbidden", "text/plain")
            name = os.path.basename(path)
            file = os.path.join(media, "hls", name)
            if not os.path.isfile(file):
                return self.answer(404, b"", "text/plain")
            kind = "application/vnd.apple.mpegurl" if name.endswith(".m3u8") else "video/mp2t"
            with open(file, "rb") as f:
                return self.answer(200, f.read(), kind)
        return self.answer(404, b"", "text/plain")


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_port))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
