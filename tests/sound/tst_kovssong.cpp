#include "songengine.h"
#include "songmix.h"
#include "songschedule.h"
#include "synthmodule.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int sampleRate = 44100;
constexpr double window = 3.0;    // seconds of sound judged at a time
constexpr double audible = 0.005; // rms of every window of the song at volume 50 (-46 dB)
constexpr double clipping = 1.0;  // full scale of the output

// The dealer's song as the game ships it, laid out as its server's paths.
QByteArray shippedSong()
{
    QFile file(QStringLiteral(KOV_SONGS_DIR "/dadeded/song1.mid"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What was heard in one stretch of the song.
struct Stretch
{
    double from = 0;
    double rms = 0;
    float peak = 0;
};

// The whole song through the game's synth at a player volume, in stretches of
// `window` seconds, and when the synth said the song had ended.
struct Rendering
{
    QList<Stretch> stretches;
    double endedAt = -1;
};

Rendering render(const QByteArray &midi, int volume, double limit)
{
    const std::optional<SongSchedule> schedule = SongSchedule::read(midi);
    Rendering result;
    if (!schedule)
        return result;
    SongEngine engine(SongEngine::offline());
    QSignalSpy ended(&engine, &SongEngine::songEnded);
    SongParams params;
    params.gain = SongEngine::gainFor(volume, false);
    engine.startSong(*schedule, params);

    const int frames = int(window * sampleRate);
    for (double at = 0; at < limit && result.endedAt < 0; at += window) {
        const QVector<float> samples = engine.render(frames);
        Stretch stretch;
        stretch.from = at;
        double sum = 0;
        for (float sample : samples) {
            sum += double(sample) * sample;
            stretch.peak = std::max(stretch.peak, std::abs(sample));
        }
        stretch.rms = std::sqrt(sum / double(samples.size()));
        result.stretches.append(stretch);
        // The song's end arrives as an event of this thread.
        QCoreApplication::processEvents();
        if (!ended.isEmpty())
            result.endedAt = at + window;
    }
    return result;
}

// The whole song through the game's mix on a synth of its own with so many
// voices, straight from the synth module, and the most voices it sounded at once.
struct VoicedRendering
{
    QVector<float> samples;
    int mostVoices = 0;
};

VoicedRendering renderWithVoices(const SongSchedule &schedule, int polyphony)
{
    VoicedRendering result;
    void *handle = dlopen(KOV_SYNTH_MODULE, RTLD_NOW | RTLD_LOCAL);
    auto entry = handle ? reinterpret_cast<synthmodule::EntryFunction>(dlsym(handle, synthmodule::entryPoint))
                        : nullptr;
    synthmodule::Module *module = entry ? entry(synthmodule::interfaceVersion) : nullptr;
    if (!module)
        return result;
    synthmodule::SynthConfig config;
    config.sampleRate = sampleRate;
    config.polyphony = polyphony;
    config.soundFont = KOV_SOUNDFONT;
    std::unique_ptr<synthmodule::Synth> synth = module->newSynth(config);
    if (synth) {
        SongMix mix(sampleRate);
        mix.setSynth(synth.get());
        mix.startSong(std::make_shared<const SongSchedule>(schedule), SongEngine::gainFor(50, false), 0);
        constexpr int piece = 4096;
        std::vector<float> left(piece), right(piece);
        const qint64 frames = schedule.lengthMicros() * sampleRate / 1000000 + sampleRate;
        for (qint64 done = 0; done < frames; done += piece) {
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            float *out[2] = {left.data(), right.data()};
            mix.process(piece, 0, nullptr, 2, out);
            result.samples.append(QVector<float>(left.begin(), left.end()));
            result.mostVoices = std::max(result.mostVoices, mix.progress().voices);
        }
        mix.setSynth(nullptr);
    }
    synth.reset();
    dlclose(handle);
    return result;
}

} // namespace

class KovsSongTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SongEngine::setModuleFile(QStringLiteral(KOV_SYNTH_MODULE)); }
    void generatorWritesTheShippedSong();
    void shippedSongIsAStrictMidiFileOfOneToTwoMinutes();
    void shippedSongIsHeardThroughoutAndNeverClips_data();
    void shippedSongIsHeardThroughoutAndNeverClips();
    void noNoteOfTheShippedSongIsStolen();
};

void KovsSongTest::generatorWritesTheShippedSong()
{
    // The song in the repository is exactly what the generator writes, so
    // whoever changes the tune regenerates it (`make songs`).
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString written = dir.filePath(QStringLiteral("song1.mid"));
    QProcess generator;
    generator.start(QStringLiteral(KOV_PYTHON), {QStringLiteral(KOV_SONG_GENERATOR), written});
    QVERIFY(generator.waitForFinished(60000));
    QCOMPARE(generator.exitStatus(), QProcess::NormalExit);
    QCOMPARE(generator.exitCode(), 0);
    QCOMPARE(generator.readAllStandardError(), QByteArray());

    QFile file(written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.isEmpty());
    QVERIFY2(bytes == shippedSong(), "songs/dadeded/song1.mid is not what tools/gensong writes: run make songs");
}

void KovsSongTest::shippedSongIsAStrictMidiFileOfOneToTwoMinutes()
{
    const std::optional<SongSchedule> song = SongSchedule::read(shippedSong());
    QVERIFY(song);
    QVERIFY(song->trackCount() > 1);
    const double seconds = song->lengthMicros() / 1e6;
    QVERIFY2(seconds >= 60 && seconds <= 120, qPrintable(QString::number(seconds)));
    // All it asks passes the allow-list but its bank 0, the bank the synth
    // starts with: a program for each instrument's track, every note.
    int programs = 0;
    int notesOn = 0;
    int notesOff = 0;
    for (const SongEvent &e : song->events()) {
        programs += e.kind == SongEvent::Program;
        notesOn += e.kind == SongEvent::NoteOn;
        notesOff += e.kind == SongEvent::NoteOff;
    }
    QCOMPARE(programs, song->trackCount() - 1);
    QVERIFY(notesOn > 500);
    QCOMPARE(notesOff, notesOn);
}

void KovsSongTest::shippedSongIsHeardThroughoutAndNeverClips_data()
{
    QTest::addColumn<int>("volume");
    QTest::newRow("volume 50, as the players are made") << 50;
    QTest::newRow("volume 100") << 100;
}

void KovsSongTest::shippedSongIsHeardThroughoutAndNeverClips()
{
    QFETCH(int, volume);
    const std::optional<SongSchedule> file = SongSchedule::read(shippedSong());
    QVERIFY(file);
    const double seconds = double(file->lengthMicros()) / 1e6;
    const Rendering heard = render(shippedSong(), volume, 130);

    // The synth plays it to its end, within the one to two minutes.
    QVERIFY2(heard.endedAt >= 60 && heard.endedAt <= 120 + window, qPrintable(QString::number(heard.endedAt)));
    QVERIFY(heard.endedAt >= seconds);

    const double floor = audible * volume / 50;
    for (const Stretch &stretch : heard.stretches) {
        const QString where = QStringLiteral("at %1 s: rms %2, peak %3")
                                  .arg(stretch.from).arg(stretch.rms).arg(stretch.peak);
        // No gap of silence anywhere in the song, its held last chord included.
        if (stretch.from + window <= seconds)
            QVERIFY2(stretch.rms > floor, qPrintable(where));
        QVERIFY2(stretch.peak < clipping, qPrintable(where));
    }
}

void KovsSongTest::noNoteOfTheShippedSongIsStolen()
{
    // A synth steals the quietest note when a song asks for more voices than
    // it has: with voices to spare, the song sounds exactly as with twice as many.
    const std::optional<SongSchedule> schedule = SongSchedule::read(shippedSong());
    QVERIFY(schedule);
    const VoicedRendering game = renderWithVoices(*schedule, SongEngine::polyphony);
    const VoicedRendering ample = renderWithVoices(*schedule, 2 * SongEngine::polyphony);
    QVERIFY(!game.samples.isEmpty());
    QVERIFY2(game.mostVoices < SongEngine::polyphony, qPrintable(QString::number(game.mostVoices)));
    QCOMPARE(ample.mostVoices, game.mostVoices);
    QVERIFY2(game.samples == ample.samples, "the game's synth sounds KOV's Song otherwise than one with more voices");
}

QTEST_GUILESS_MAIN(KovsSongTest)
#include "tst_kovssong.moc"
