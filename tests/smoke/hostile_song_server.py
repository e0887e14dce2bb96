#!/usr/bin/env python3
"""A song server that misbehaves on purpose, for the hostile-server smoke test.

    hostile_song_server.py MODE SONGS_FOLDER REQUESTS_LOG

Listens on 127.0.0.1 at a free port, writes the port on its first line of
output, and appends each request line to REQUESTS_LOG. Every answer ends
within a minute and the server itself within ten, whatever the client does.

Modes (one a run): a song from SONGS_FOLDER sent plainly, `song:NAME`; or a
way to misbehave:
  drip            a MIDI header, then one byte a second
  chunked         an endless chunked body of MIDI-looking bytes
  lying_length    a length of 100000 and a whole song of 13 KB, then it hangs up
  cut             half of a song, then it hangs up
  oversize        4 MiB and one byte of a song
  redirect_loop   a redirect to the same address, for ever
  redirect_file   a redirect to file:///etc/passwd
  redirect_ftp    a redirect to an ftp address
  gzip_bomb       64 MiB of a song's bytes compressed to 64 KiB, as gzip
  garbage         random bytes and no HTTP at all
  endless_headers header lines without end
  endless_status  a status line without end
"""
import gzip
import os
import random
import socket
import socketserver
import sys
import threading
import time

mode = sys.argv[1]
songs = sys.argv[2]
requests_log = sys.argv[3]
ANSWER_SECONDS = 60


def song(name="song1.mid"):
    with open(os.path.join(songs, name), "rb") as f:
        return f.read()


class Handler(socketserver.BaseRequestHandler):
    def send(self, data):
        self.request.sendall(data)

    def forever(self, chunk_of, pause=0.0):
        """Sends chunk_of(i) again and again until the client goes or time is up."""
        deadline = time.monotonic() + ANSWER_SECONDS
        i = 0
        while time.monotonic() < deadline:
            self.send(chunk_of(i))
            i += 1
            if pause:
                time.sleep(pause)

    def handle(self):
        self.request.settimeout(ANSWER_SECONDS)
        head = b""
        while b"\r\n\r\n" not in head and len(head) < 65536:
            data = self.request.recv(4096)
            if not data:
                return
            head += data
        with open(requests_log, "a") as log:
            log.write(head.split(b"\r\n")[0].decode("latin-1") + "\n")
        try:
            self.answer()
        except OSError:
            pass  # the client hung up, as it should

    def answer(self):
        ok = b"HTTP/1.1 200 OK\r\nContent-Type: audio/midi\r\nConnection: close\r\n"
        if mode.startswith("song:"):
            body = song(mode[5:])
            self.send(ok + b"Content-Length: %d\r\n\r\n" % len(body) + body)
        elif mode == "drip":
            self.send(ok + b"Content-Length: 100000\r\n\r\nMThd")
            self.forever(lambda i: b"\0", pause=1.0)
        elif mode == "chunked":
            block = (b"MThd" + bytes(65532))
            self.send(ok + b"Transfer-Encoding: chunked\r\n\r\n")
            self.forever(lambda i: b"%x\r\n" % len(block) + block + b"\r\n")
        elif mode == "lying_length":
            self.send(ok + b"Content-Length: 100000\r\n\r\n" + song())
        elif mode == "cut":
            body = song()
            self.send(ok + b"Content-Length: %d\r\n\r\n" % len(body) + body[: len(body) // 2])
        elif mode == "oversize":
            body = song()
            body += bytes(4 * 1024 * 1024 + 1 - len(body))
            self.send(ok + b"Content-Length: %d\r\n\r\n" % len(body) + body)
        elif mode.startswith("redirect_"):
            target = {"redirect_loop": b"/dadeded/song1.mid", "redirect_file": b"file:///etc/passwd",
                      "redirect_ftp": b"ftp://127.0.0.1/dadeded/song1.mid"}[mode]
            self.send(b"HTTP/1.1 302 Found\r\nLocation: " + target + b"\r\nContent-Length: 0\r\n"
                      b"Connection: close\r\n\r\n")
        elif mode == "gzip_bomb":
            body = gzip.compress(song() + bytes(64 * 1024 * 1024), compresslevel=9)
            self.send(ok + b"Content-Encoding: gzip\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
        elif mode == "garbage":
            noise = random.Random(21)
            self.forever(lambda i: bytes(noise.getrandbits(8) for _ in range(1024)), pause=0.01)
        elif mode == "endless_headers":
            self.send(b"HTTP/1.1 200 OK\r\n")
            self.forever(lambda i: b"X-Filler-%d: %s\r\n" % (i, b"a" * 64))
        elif mode == "endless_status":
            self.send(b"HTTP/1.1 200 ")
            self.forever(lambda i: b"O" * 4096)
        else:
            raise SystemExit("unknown mode " + mode)


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


with Server(("127.0.0.1", 0), Handler) as server:
    print(server.server_address[1], flush=True)
    # Ends by itself, whoever forgets it.
    threading.Timer(600, server.shutdown).start()
    server.serve_forever()
