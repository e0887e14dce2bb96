// A song server's answers as the fetch's callbacks get them from libcurl:
// whole header lines (of interim answers and followed redirects too) up to the
// body, then the body in pieces. Whatever the bytes and however they are cut,
// the reader comes to the same outcome, says on each line and piece what it
// keeps, keeps within its limits, and takes only a MIDI file, once the
// transfer has ended.
#include "httpanswer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr qint64 maxBytes = 4096;

struct Read
{
    HttpAnswer::Outcome outcome;
    QByteArray body;
};

void check(bool holds)
{
    if (!holds)
        std::abort();
}

// The body's pieces: all at once, a byte at a time, or sizes from a fixed
// sequence that depends on the length alone.
Read readIn(QByteArrayView bytes, int cut)
{
    HttpAnswer reader(maxBytes, "MThd");
    qsizetype at = 0;
    while (at < bytes.size() && !reader.inBody() && reader.outcome() == HttpAnswer::Outcome::Reading) {
        const qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            break;
        check(reader.headerLine(bytes.sliced(at, end + 1 - at)) == (reader.outcome() == HttpAnswer::Outcome::Reading));
        at = end + 1;
    }
    quint32 state = quint32(bytes.size()) * 2654435761u + 1;
    while (reader.inBody() && at < bytes.size()) {
        qsizetype step = bytes.size();
        if (cut == 1)
            step = 1;
        else if (cut == 2)
            step = 1 + (state = state * 1103515245u + 12345u) % 700;
        step = std::min(step, bytes.size() - at);
        check(reader.bodyBytes(bytes.sliced(at, step)) == (reader.outcome() == HttpAnswer::Outcome::Reading));
        at += step;
    }
    check(reader.outcome() != HttpAnswer::Outcome::Body);
    const HttpAnswer::Outcome outcome = reader.ended();
    check(outcome != HttpAnswer::Outcome::Reading && outcome == reader.outcome());
    // A refusal stays.
    check(outcome == HttpAnswer::Outcome::Body || !reader.headerLine("HTTP/1.1 200 OK\r\n"));
    return {outcome, outcome == HttpAnswer::Outcome::Body ? reader.takeBody() : QByteArray()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Read whole = readIn(bytes, 0);
    if (whole.outcome == HttpAnswer::Outcome::Body)
        check(whole.body.startsWith("MThd") && whole.body.size() <= maxBytes && whole.body.size() <= bytes.size()
              && bytes.endsWith(whole.body));
    for (const int cut : {1, 2}) {
        const Read pieces = readIn(bytes, cut);
        check(pieces.outcome == whole.outcome && pieces.body == whole.body);
    }
    return 0;
}
