#!/usr/bin/env python3
"""An HTTP proxy on 127.0.0.1 for tests that serves every URL it is asked for
from one local folder (by the URL's file name), whatever its host, and
answers a file name "status-NNN" with that status: the media's
host need not exist, so a request that does not go through this proxy
fails; asked directly, it serves as the origin. Each request line is
appended to LOG. It leaves by itself after
SECONDS.

    logging_proxy.py FOLDER PORTFILE LOG [SECONDS]
"""
import http.server
import os
import re
import sys
import threading
import urllib.parse

folder, port_file, log_file = sys.argv[1:4]
lifetime = float(sys.argv[4]) if len(sys.argv) > 4 else 120.0
log_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def note(self):
        with log_lock, open(log_file, "a") as log:
            log.write(self.requestline + "\n")

    def do_GET(self):
        self.note()
        # A proxy request names the whole URL; a request to this server as
        # the origin only the path (the request line in the log tells them
        # apart).
        target = urllib.parse.urlsplit(self.path)
        name = os.path.basename(urllib.parse.unquote(target.path))
        refusal = re.match(r"status-(\d{3})", name)
        if refusal:
            # A refusal with a page, as servers send it.
            body = b"<html><body>refused</body></html>"
            self.send_response(int(refusal.group(1)))
            if refusal.group(1) == "401":
                self.send_header("WWW-Authenticate", 'Basic realm="media"')
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as media:
            data = media.read()
        first, last = 0, len(data) - 1
        match = re.match(r"bytes=(\d+)-(\d*)", self.headers.get("Range", ""))
        if match:
            first = int(match.group(1))
            if match.group(2):
                last = min(last, int(match.group(2)))
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, len(data)))
        else:
            self.send_response(200)
        body = data[first:last + 1]
        playlist = name.endswith(".m3u8")
        self.send_header("Content-Type",
                         "application/vnd.apple.mpegurl" if playlist else "video/mp4")
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
threading.Timer(lifetime, server.shutdown).start()
with open(port_file + ".tmp", "w") as out:
    out.write(str(server.server_address[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
