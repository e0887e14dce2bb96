#!/usr/bin/env python3
"""Writes the seeds of fuzz_httpanswer into corpus-http/: answers of a song
server, good and bad, each small. The target reads each as libcurl hands an
answer to the fetch: header lines up to the body (of the answers before it
too: interims, redirects followed), then the body, its chunks undone.

    makehttpcorpus.py [FOLDER]   (default: corpus-http/ beside this script)
"""

import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
SONG = b"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk\x00\x00\x00\x04\x00\xff\x2f\x00"


def answer(status=b"200 OK", headers=(), body=SONG, version=b"HTTP/1.1", end=b"\r\n"):
    head = version + b" " + status + end + b"".join(h + end for h in headers) + end
    return head + body


def chunked(body, sizes, extension=b""):
    out, at = b"", 0
    for size in sizes:
        out += b"%x" % size + extension + b"\r\n" + body[at:at + size] + b"\r\n"
        at += size
    return out + b"0\r\nX-Trailer: yes\r\n\r\n"


SEEDS = {
    "length": answer(headers=[b"Content-Length: %d" % len(SONG), b"Content-Type: audio/midi"]),
    "to_the_end": answer(headers=[b"Server: x"]),
    "bare_line_feeds": answer(version=b"HTTP/1.0", headers=[b"content-length:%d" % len(SONG)], end=b"\n"),
    "chunked": answer(headers=[b"Transfer-Encoding: chunked"], body=chunked(SONG, [5, 10, 11])),
    "chunked_extension": answer(headers=[b"Transfer-Encoding: chunked"], body=chunked(SONG, [26], b";a=b")),
    "interim_first": answer(b"100 Continue", body=b"") + answer(headers=[b"Content-Length: %d" % len(SONG)]),
    "redirect": answer(b"302 Found", [b"Location: /dadeded/song1.mid", b"Content-Length: 4"], b"MThd"),
    "redirect_absolute": answer(b"307 Temporary Redirect", [b"Location: http://[::1]:8080/a.mid"], b""),
    "not_found": answer(b"404 Not Found", [b"Content-Length: 4"], b"MThd"),
    "not_a_song": answer(headers=[b"Content-Length: 4"], body=b"RIFF"),
    "gzip": answer(headers=[b"Content-Encoding: gzip", b"Transfer-Encoding: gzip"]),
    "too_long": answer(headers=[b"Content-Length: 999999"]),
    "cut_short": answer(headers=[b"Content-Length: 99"]),
    "moved_then_file": answer(b"308 Permanent Redirect", [b"Location: /a.mid"], b"")
    + answer(b"301 Moved Permanently", [b"Location: http://h:81/b.mid"], b"")
    + answer(headers=[b"Content-Length: %d" % len(SONG)]),
    "two_lengths": answer(headers=[b"Content-Length: %d" % len(SONG), b"Content-Length: 4"]),
    "length_list": answer(headers=[b"Content-Length: %d, %d" % (len(SONG), len(SONG))]),
    "decoded_chunks": answer(headers=[b"Transfer-Encoding: chunked", b"Content-Length: 3"]),
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "corpus-http")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name + ".http"), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
