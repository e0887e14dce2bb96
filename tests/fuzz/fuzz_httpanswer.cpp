// A song server's answer, read as the fetch reads it: whatever the bytes and
// however the network cuts them, the reader comes to the same outcome, keeps
// within its limits, and once the connection ends it has decided.
#include "httpanswer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr qint64 maxBytes = 4096;

struct Read
{
    HttpAnswer::Outcome outcome;
    QByteArray value;
};

// The pieces: all at once, a byte at a time, or sizes from a fixed sequence
// that depends on the length alone.
Read readIn(QByteArrayView bytes, int cut)
{
    HttpAnswer reader(maxBytes, "MThd");
    quint32 state = quint32(bytes.size()) * 2654435761u + 1;
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype step = bytes.size();
        if (cut == 1)
            step = 1;
        else if (cut == 2)
            step = 1 + (state = state * 1103515245u + 12345u) % 700;
        step = std::min(step, bytes.size() - at);
        const HttpAnswer::Outcome outcome = reader.read(bytes.sliced(at, step));
        if (outcome != reader.outcome())
            std::abort();
        at += step;
    }
    const HttpAnswer::Outcome outcome = reader.closed();
    if (outcome == HttpAnswer::Outcome::Reading)
        std::abort();
    if (outcome == HttpAnswer::Outcome::Body)
        return {outcome, reader.takeBody()};
    if (outcome == HttpAnswer::Outcome::Redirect)
        return {outcome, reader.location()};
    return {outcome, {}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Read whole = readIn(bytes, 0);
    if (whole.outcome == HttpAnswer::Outcome::Body
        && (!whole.value.startsWith("MThd") || whole.value.size() > maxBytes || whole.value.size() > bytes.size()))
        std::abort();
    if (whole.outcome == HttpAnswer::Outcome::Redirect && whole.value.isEmpty())
        std::abort();
    for (const int cut : {1, 2}) {
        const Read pieces = readIn(bytes, cut);
        if (pieces.outcome != whole.outcome || pieces.value != whole.value)
            std::abort();
    }
    return 0;
}
