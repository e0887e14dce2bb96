// The game's check of a song from the web, alone: whatever the bytes, it reads
// or refuses them without a fault, in time linear in their length, and what
// it accepts keeps within the song limits and reads the same once more.
#include "midifile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<MidiFile> file = MidiFile::read(bytes);
    if (!file)
        return 0;
    const QByteArray &playable = file->playable();
    if (playable.size() > MidiFile::maxPlayableBytes || playable.size() > bytes.size())
        std::abort();
    if (file->eventCount() > MidiFile::maxEvents || file->trackCount() > MidiFile::maxTracks)
        std::abort();
    const double seconds = file->seconds();
    if (!std::isfinite(seconds) || seconds < 0 || seconds > MidiFile::maxSeconds)
        std::abort();
    if (file->tickAt(seconds) < 0 || file->tickAt(seconds / 2) > file->lastTick() + 1)
        std::abort();
    // The synth is given the header and tracks alone: read again, they are
    // the same song.
    const std::optional<MidiFile> again = MidiFile::read(playable);
    if (!again || again->playable() != playable || again->lastTick() != file->lastTick()
        || again->eventCount() != file->eventCount() || again->seconds() != seconds)
        std::abort();
    return 0;
}
