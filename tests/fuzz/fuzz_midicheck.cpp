// The game's reading of a song from the web, alone: whatever the bytes, it
// reads or refuses them without a fault, looking at no byte twice, and every
// synth call it lets through is on the allow-list with its values in bounds
// (schedulebounds.h, written apart from the reader).
#include "schedulebounds.h"
#include "songschedule.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    qint64 examined = 0;
    const std::optional<SongSchedule> song = SongSchedule::read(bytes, examined);
    if (examined > qint64(size))
        std::abort();
    if (!song)
        return 0;
    if (const char *fault = scheduleFault(*song)) {
        std::fprintf(stderr, "fuzz_midicheck: %s\n", fault);
        std::abort();
    }
    if (song->eventsRead() > SongSchedule::maxEvents || song->events().size() > std::size_t(song->eventsRead()))
        std::abort();
    // A start anywhere lies within the song, and what sets it up comes before it.
    const qint64 start = song->microsAt(double(size % 97));
    if (start < 0 || start > song->lengthMicros())
        std::abort();
    for (const SongEvent &e : song->setupBefore(start))
        if (e.atMicros >= start || e.kind == SongEvent::NoteOn)
            std::abort();
    return 0;
}
