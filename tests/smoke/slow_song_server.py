#!/usr/bin/env python3
"""A song server for the Exit smoke test that never finishes a song.

Listens on 127.0.0.1 at a free port, writes the port on its first line of
output, and appends each path asked for to the file given as its argument.
`trickle` answers with the headers of a large MIDI file and then one byte a
second; `stall` accepts the connection and never answers at all.
"""
import http.server
import socketserver
import sys
import time

mode = sys.argv[1]
requests_log = sys.argv[2]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(requests_log, "a") as log:
            log.write(self.path + "\n")
        if mode == "stall":
            time.sleep(3600)
            return
        self.send_response(200)
        self.send_header("Content-Type", "audio/midi")
        self.send_header("Content-Length", "100000")
        self.end_headers()
        self.wfile.write(b"MThd")
        self.wfile.flush()
        for _ in range(3600):
            time.sleep(1)
            self.wfile.write(b"\0")
            self.wfile.flush()

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


with Server(("127.0.0.1", 0), Handler) as server:
    print(server.server_address[1], flush=True)
    server.serve_forever()
