#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <utility>

class QThread;
class EngineCore;
struct EngineLink;

// How the synth plays one song.
struct SongParams
{
    float gain = 0.2f;  // synth gain, from SongEngine::gainFor()
    int plays = 1;      // how many times through; never endless
    double rate = 1.0;  // tempo multiplier
    int balance = 0;    // -100 (left only) to 100 (right only)
    int startTick = 0;  // where the song starts
    qint64 lastTick = 0; // the song's last event, from MidiFile::lastTick()
};

struct SongEngineOptions
{
    // Empty: the General MIDI soundfont the game was built with.
    QString soundFont;
    // The audio outputs to try, in order. Empty: no device at all; the sound
    // is then pulled with SongEngine::render().
    QStringList drivers{QStringLiteral("pulseaudio"), QStringLiteral("alsa")};
    // Further string settings for the outputs (a device name, a sound server).
    QList<std::pair<QByteArray, QByteArray>> outputSettings;
    int periodSize = 1024;
    int sampleRate = 44100;
    // After a song's last event its notes are released; their tails may ring
    // this long before the song is cleared away.
    int endGraceMs = 1500;
    // How long the output stays open after a beep, so that the reels' beeps
    // a second apart do not reopen it each time.
    int idleCloseMs = 4000;
    // How long the engine, as it goes, waits for its thread: a sound system
    // that does not answer while an output opens must not hold up the game's
    // exit. (A song never holds the thread: see renderStallMs.)
    int exitWaitMs = 3000;
    // A pass of the synth that renders for longer than this (an ordinary one
    // takes a few milliseconds) is given up, and its song with it: it may
    // never end, as when a song puts the synth's player in a loop. The song
    // ends as one that cannot be played; the synth, its player and the output
    // it held are left to a thread of their own, which puts them away should
    // the pass ever end, and the next song or beep gets new ones. To stop a
    // song or go, the engine waits no more than a tenth of a second for a pass.
    int renderStallMs = 1000;
    // Once nothing has sounded for this long, the synth, the output and the
    // synth module are put away; the next song or beep loads them again.
    // Negative: kept to the end.
    int releaseAfterMs = 5000;
    // Told on the engine's thread, right after it has happened, that the
    // synth module has been loaded (true) or put away (false).
    std::function<void(bool loaded)> moduleWatch;
};

// The program's sound: one synth with a General MIDI soundfont for the song
// players, the slot machine's beep mixed in after it, and, while something
// sounds, an audio output. Everything heavy (loading the synth module with
// FluidSynth and the sound libraries, the soundfont, opening and closing the
// output) happens on a thread of its own, from the first song or beep on, so
// the game's windows never wait for it; a beep alone does not even load the
// soundfont. A while after the last sound all of it is put away again.
//
// One song sounds at a time: starting a song ends the one before. Without an
// audio device a song ends at once and a beep does nothing, both silently;
// without the synth module the same, after one line on stderr that says why.
// FluidSynth and the sound libraries print nothing. Its functions are for
// the thread that made it (the game's).
class SongEngine : public QObject
{
    Q_OBJECT
public:
    using Options = SongEngineOptions;

    // No audio device: the sound is pulled with render().
    static Options offline()
    {
        Options options;
        options.drivers.clear();
        return options;
    }

    explicit SongEngine(const Options &options = Options(), QObject *parent = nullptr);
    ~SongEngine() override;

    // The program's engine, made on first call and gone with the application.
    static SongEngine *shared();
    static bool sharedExists();
    // Puts an engine of the caller's in its place (tests render offline).
    static void setShared(SongEngine *engine);
    // Where every engine finds its synth module from now on. Empty, as at
    // the start: beside the program (a build tree), else in the place it was
    // installed to, relative to the program.
    static void setModuleFile(const QString &file);

    // The synth gain for a player volume of 0 to 100: proportional, so 50 is
    // half the amplitude of 100 and 0 is silence.
    static float gainFor(int volume, bool muted);

    // Hands over a file already read as a Standard MIDI File. The returned
    // number names the song in stopSong() and songEnded().
    quint64 startSong(const QByteArray &midi, const SongParams &params);
    // Silences the song at once, if it is still the one sounding.
    void stopSong(quint64 song);

    // A short square-wave tone of the program's own, mixed over any song.
    void beep();
    // Loads the synth and soundfont now, in the background, instead of at the
    // first song (unless a beep is sounding then).
    void warmUp();

    // Without an audio device only: renders the next frames of the synth's
    // output as interleaved stereo samples, running the songs and beeps on
    // by that much.
    QVector<float> render(int frames);
    // Returns once every earlier request has been carried out.
    void sync();

    const Options &options() const { return m_options; }

signals:
    // The song has played to its end, was ended by a newer song, or could not
    // be played at all (no soundfont, no audio device). Not sent for a song
    // ended by stopSong().
    void songEnded(quint64 song);

private:
    Options m_options;
    QThread *m_thread = nullptr;
    EngineCore *m_core = nullptr;
    std::shared_ptr<EngineLink> m_link;
    quint64 m_lastSong = 0;
};
