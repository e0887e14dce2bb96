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
class SongSchedule;
struct EngineLink;

// How the synth plays one song. A song plays once, at its own tempo, from its
// start: no setting multiplies what it may cost.
struct SongParams
{
    float gain = 0.2f; // synth gain, from SongEngine::gainFor()
    int balance = 0;   // -100 (left only) to 100 (right only)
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
    // Frames rendered at a time, and how many such pieces the sound server
    // holds: 2 x 2048 frames are 93 ms, the longest a beep waits to be heard,
    // at about 22 passes a second.
    int periodSize = 2048;
    int periods = 2;
    int sampleRate = 44100;
    // After a song's last event its notes are released; their tails may ring
    // this long, in sound rendered, before the song is cleared away.
    int endGraceMs = 1500;
    // How long the output stays open after the last sound, so that the
    // reels' beeps a second apart do not reopen it each time.
    int idleCloseMs = 4000;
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
// output) happens on a thread of its own (EngineCore), from the first song or
// beep on, so the game's windows never wait for it; a beep alone does not
// even load the soundfont. A while after the last sound all of it is put away
// again.
//
// The game plays a song itself: the synth is handed the calls of the song's
// SongSchedule at their frames (SongMix), never the song's file.
//
// One song sounds at a time: starting a song ends the one before. Without an
// audio device, or when the output dies under it, a song fails and a beep
// does nothing, both silently; without the synth module the same, after one
// line on stderr that says why. FluidSynth and the sound libraries print
// nothing. Owned by the thread that made it (the game's).
class SongEngine : public QObject
{
    Q_OBJECT
public:
    using Options = SongEngineOptions;

    // The most notes that sound at once: KOV's Song needs 96, and a pass of
    // the synth costs in proportion to them.
    static constexpr int polyphony = 128;

    // No audio device: the sound is pulled with render().
    static Options offline()
    {
        Options options;
        options.drivers.clear();
        return options;
    }

    explicit SongEngine(const Options &options = Options(), QObject *parent = nullptr);
    // Waits for nothing outside the game: should the engine's thread be
    // waiting on the sound server or the disk, the thread is left to end by
    // itself, and it reaches nothing of the engine's then.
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

    // Plays a song read by SongSchedule. The returned number names the song
    // in stopSong(), songEnded() and songFailed().
    quint64 startSong(const SongSchedule &schedule, const SongParams &params = SongParams());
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
    // The song has played to its end, or was ended by a newer song. Not sent
    // for a song ended by stopSong().
    void songEnded(quint64 song);
    // The song could not be played (no synth module, no soundfont, no audio
    // device), or its output died under it (the sound server went away).
    void songFailed(quint64 song);

private:
    Options m_options;
    QThread *m_thread = nullptr;
    EngineCore *m_core = nullptr;
    std::shared_ptr<EngineLink> m_link;
    quint64 m_lastSong = 0;
};
