#include "songengine.h"

#include "beeptone.h"
#include "modulefiles.h"
#include "synthmodule.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <malloc.h> // malloc_trim
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

constexpr int songChannels = 16; // FluidSynth 2.3's player must not be given more
constexpr int pollMs = 50;
constexpr int noDeviceRetryMs = 10000;
// The gain at volume 100. Half of it, the level of the players' volume 50, is
// the synth's own default level, at which General MIDI songs do not clip.
constexpr float fullVolumeGain = 0.4f;
// To stop a song, close the output or go, the engine's thread waits this
// long for a pass of the synth under way to end before it gives the pass up;
// an ordinary pass takes a few milliseconds.
constexpr int passWaitMs = 100;
// Each pass given up that has not ended keeps a synth and a thread of its own;
// past this many, songs are not played any more (the beeps go on).
constexpr int maxStranded = 2;

QPointer<SongEngine> g_shared;

std::mutex g_moduleFileMutex;
QString g_moduleFile; // empty: beside the program, or where it was installed

// The module's file, by the rules of SongEngine::setModuleFile().
QStringList moduleCandidates()
{
    {
        const std::lock_guard lock(g_moduleFileMutex);
        if (!g_moduleFile.isEmpty())
            return {g_moduleFile};
    }
    return moduleFiles(QStringLiteral(KOV_SYNTH_MODULE_NAME));
}

// The game's only line on stderr about sound, and only once: why there is none.
void sayNoSound(const QString &why)
{
    static std::once_flag once;
    std::call_once(once, [&why] {
        std::fprintf(stderr, "kovs21: no music or beeps: %s\n", qPrintable(why));
        std::fflush(stderr);
    });
}

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// What the engine's thread shares with the engine. The engine may give up
// waiting for its thread and go while the thread is still stuck in a sound
// output; the thread then finds the engine gone here and cleans up after
// itself once the output lets go.
struct EngineLink
{
    std::mutex mutex;
    SongEngine *facade = nullptr; // null once the engine has gone
    bool threadEnded = false;
    bool coreOrphaned = false;    // the thread deletes the core as it ends
};

namespace {

// All that the sound output's thread touches as it renders: the synth (while
// it renders a song), the song's position and balance, and the beep. A pass
// holds the lock while it renders; the engine's thread takes it to touch the
// synth or its player, so the two never meet inside the synth. Should a pass
// not end, the engine gives it up with its mix (EngineCore::strand()).
struct Mix
{
    explicit Mix(int sampleRate) : beep(sampleRate) {}

    static int render(void *data, int len, int nfx, float *fx[], int nout, float *out[])
    {
        return static_cast<Mix *>(data)->process(len, nfx, fx, nout, out);
    }

    // From the player, as it passes on the rendering thread.
    static int tickReached(void *data, int tick)
    {
        static_cast<Mix *>(data)->tick.store(tick, std::memory_order_relaxed);
        return 0;
    }

    // Renders the next frames into zeroed buffers: the song, placed by the
    // balance, then the beep.
    int process(int len, int nfx, float *fx[], int nout, float *out[])
    {
        if (nout < 1)
            return 0;
        float *left = out[0];
        float *right = nout > 1 ? out[1] : out[0];
        renderThread.store(gettid(), std::memory_order_relaxed);
        passStartedMs.store(steadyMs());
        // While the engine's thread waits for the synth it gets it at the end
        // of this pass: an output that renders flat out would otherwise take
        // the lock again before that thread wakes.
        if (engineWaiting.load() == 0) {
            const std::lock_guard guard(lock);
            if (synth) {
                // Without buffers of their own, reverb and chorus join the dry sound.
                float *effects[4] = {left, right, left, right};
                if (nfx == 0)
                    synth->process(len, 4, effects, nout, out);
                else
                    synth->process(len, nfx, fx, nout, out);
                const int placed = balance.load(std::memory_order_relaxed);
                if (placed != 0 && left != right) {
                    float *quieter = placed > 0 ? left : right;
                    const float keep = 1.0f - float(std::abs(placed)) / 100.0f;
                    for (int i = 0; i < len; ++i)
                        quieter[i] *= keep;
                }
            }
        }
        passStartedMs.store(0);
        const unsigned requests = beepRequests.load(std::memory_order_relaxed);
        if (requests != beepsStarted) {
            beepsStarted = requests;
            beep.start();
        }
        beep.mix(len, left, right);
        return 0;
    }

    // A pass has been rendering for longer than the limit.
    bool stalled(int limitMs) const
    {
        const qint64 started = passStartedMs.load();
        return started != 0 && steadyMs() - started > limitMs;
    }

    std::timed_mutex lock;
    std::atomic<int> engineWaiting{0};
    synthmodule::Synth *synth = nullptr;  // under the lock
    std::atomic<qint64> passStartedMs{0}; // when the pass under way began; 0: none
    std::atomic<pid_t> renderThread{0};
    std::atomic<int> tick{-1};
    std::atomic<int> balance{0};
    std::atomic<unsigned> beepRequests{0};
    // The beep's own state, touched only where the sound is rendered.
    unsigned beepsStarted = 0;
    BeepTone beep;
};

} // namespace

// Lives on the engine's thread; every call into the synth module is made from
// there, except the rendering done by the audio output's own thread through
// the mix.
//
// The rules that keep the heap whole: the synth, a player and the output are
// made and put away only while no output renders from the synth; while one
// does, the synth and its player are touched only under the mix's lock. And
// nothing waits for a pass of the synth without end: one that renders for too
// long is given up, with all it may touch.
//
// The module, and with it FluidSynth and the sound libraries, is loaded at
// the first song or beep. Once nothing has sounded for a while the synth,
// the output and the module are put away again and the heap is trimmed, so a
// song's memory comes back; the next song loads them anew.
class EngineCore : public QObject
{
public:
    EngineCore(const SongEngineOptions &options, std::shared_ptr<EngineLink> link)
        : m_options(options), m_link(std::move(link)), m_mix(std::make_unique<Mix>(options.sampleRate))
    {
        m_poll.setInterval(pollMs);
        connect(&m_poll, &QTimer::timeout, this, &EngineCore::checkSong);
        m_idle.setSingleShot(true);
        connect(&m_idle, &QTimer::timeout, this, [this] {
            if (!m_player)
                closeOutput();
        });
        m_release.setSingleShot(true);
        connect(&m_release, &QTimer::timeout, this, &EngineCore::releaseIfQuiet);
    }

    ~EngineCore() override { shutdown(); }

    void start(quint64 song, const QByteArray &midi, const SongParams &params)
    {
        m_release.stop();
        endSong(true);
        const auto cannotPlay = [this, song] {
            notifyEnded(song);
            scheduleRelease();
        };
        if (!offline() && !m_noDeviceUntil.hasExpired()) {
            cannotPlay(); // nothing to play it on
            return;
        }
        if (m_stranded->load() >= maxStranded) {
            cannotPlay(); // songs that never end have cost enough
            return;
        }
        closeOutput();
        if (!ensureSynth()) {
            cannotPlay();
            return;
        }
        // No output renders now: the synth and the new player are this thread's.
        m_player = m_synth->newPlayer();
        if (!m_player) {
            cannotPlay();
            return;
        }
        m_song = song;
        m_plays = std::max(1, params.plays);
        m_lastTick = params.lastTick;
        m_pass = 1;
        m_seenTick = -1;
        m_mix->tick.store(-1);
        m_mix->balance.store(std::clamp(params.balance, -100, 100));
        m_player->setTickCallback(&Mix::tickReached, m_mix.get());
        m_player->setPlays(m_plays);
        if (params.rate != 1.0)
            m_player->setRate(params.rate);
        bool ok = m_player->load(midi.constData(), size_t(midi.size()));
        if (ok && params.startTick > 0)
            m_player->seek(params.startTick);
        m_synth->setGain(std::clamp(params.gain, 0.0f, 10.0f));
        ok = ok && m_player->play();
        // The output opens only now that the player runs.
        if (!ok || (!offline() && !openOutput())) {
            endSong(true);
            return;
        }
        m_poll.start();
    }

    void stop(quint64 song)
    {
        if (song != 0 && song == m_song)
            endSong(false);
    }

    void beep()
    {
        if (!offline()) {
            m_release.stop();
            if (m_player && m_mix->stalled(m_options.renderStallMs))
                giveUpSong();
            if (!openOutput()) {
                scheduleRelease();
                return; // no sound here: nothing to do
            }
            if (!m_player)
                m_idle.start(m_options.idleCloseMs);
        }
        m_mix->beepRequests.fetch_add(1);
    }

    void warmUp()
    {
        if (!m_output)
            ensureSynth();
        scheduleRelease();
    }

    QVector<float> render(int frames)
    {
        QVector<float> out(qsizetype(std::max(frames, 0)) * 2, 0.0f);
        if (!offline())
            return out;
        constexpr int block = 64;
        float left[block];
        float right[block];
        m_mix->synth = m_synth.get();
        for (int done = 0; done < frames; done += block) {
            const int count = std::min(block, frames - done);
            std::fill_n(left, count, 0.0f);
            std::fill_n(right, count, 0.0f);
            float *channels[2] = {left, right};
            m_mix->process(count, 0, nullptr, 2, channels);
            for (int i = 0; i < count; ++i) {
                out[2 * (done + i)] = left[i];
                out[2 * (done + i) + 1] = right[i];
            }
            m_renderedSinceEnd += count;
            checkSong();
        }
        m_mix->synth = nullptr;
        return out;
    }

    void shutdown()
    {
        endSong(false);
        closeOutput();
        // Last, as putting the song and the output away schedules a release.
        m_poll.stop();
        m_idle.stop();
        m_release.stop();
        m_synth.reset();
        // The module is left loaded: as the engine goes, unloading it would
        // give nothing back worth the risk of a library's exit handlers.
    }

private:
    bool offline() const { return m_options.drivers.isEmpty(); }

    // On the engine's thread, at the first use: the caller carries on without
    // sound when it cannot be had.
    synthmodule::Module *module()
    {
        if (m_module || m_moduleRefused)
            return m_module;
        QString why;
        m_module = loadModule<synthmodule::Module>(m_library, moduleCandidates(), synthmodule::entryPoint,
                                                   synthmodule::interfaceVersion, QStringLiteral("synth"), why);
        if (!m_module) {
            m_moduleRefused = true;
            sayNoSound(why);
        } else if (m_options.moduleWatch) {
            m_options.moduleWatch(true);
        }
        return m_module;
    }

    // Only while no output is open: the output's thread renders from m_synth.
    bool ensureSynth()
    {
        if (m_synth)
            return true;
        if (!module())
            return false;
        Q_ASSERT(!m_output);
        synthmodule::SynthConfig config;
        config.sampleRate = m_options.sampleRate;
        config.gain = SongEngine::gainFor(50, false);
        const QString path = m_options.soundFont.isEmpty() ? QStringLiteral(KOV_SOUNDFONT) : m_options.soundFont;
        config.soundFont = QFile::encodeName(path).toStdString();
        // Without a soundfont there is no synth; the player may put one in
        // place while the game runs, so the next song looks again.
        m_synth = m_module->newSynth(config);
        return m_synth != nullptr;
    }

    bool openOutput()
    {
        if (m_output)
            return true;
        if (offline() || !m_noDeviceUntil.hasExpired() || !module())
            return false;
        synthmodule::OutputConfig config;
        for (const QString &driver : m_options.drivers)
            config.drivers.push_back(driver.toStdString());
        // The sound server's mixer shows what the sound is for (and the
        // game's name and icon, Sound::nameForTheMixer()).
        config.settings.emplace_back("audio.pulseaudio.media-role", "game");
        for (const auto &[name, value] : m_options.outputSettings)
            config.settings.emplace_back(name.toStdString(), value.toStdString());
        config.periodSize = m_options.periodSize;
        config.sampleRate = m_options.sampleRate;
        // No output renders yet: the mix is this thread's.
        m_mix->synth = m_synth.get();
        m_output = m_module->openOutput(config, &Mix::render, m_mix.get());
        if (m_output)
            return true;
        m_mix->synth = nullptr;
        // No sound here; do not knock again at every beep.
        m_noDeviceUntil.setRemainingTime(noDeviceRetryMs);
        return false;
    }

    void closeOutput()
    {
        if (!m_output)
            return;
        {
            // From here on no pass enters the synth, so the close waits for no song.
            const auto lock = lockMix();
            if (!lock.owns_lock())
                return; // given up, and the output with it
            m_mix->synth = nullptr;
        }
        m_output.reset(); // waits for its rendering thread
        scheduleRelease();
    }

    // The mix to this thread alone, for touching the synth or its player.
    // While an output renders, a pass under way gets a short while to end;
    // one that takes longer is given up with the synth, its player and the
    // output, which are gone when the returned lock does not own the mix.
    std::unique_lock<std::timed_mutex> lockMix(bool giveUp = true)
    {
        std::unique_lock lock(m_mix->lock, std::defer_lock);
        if (!m_output) {
            lock.lock(); // nothing renders but this thread
            return lock;
        }
        m_mix->engineWaiting.fetch_add(1);
        const bool taken = lock.try_lock_for(std::chrono::milliseconds(passWaitMs));
        m_mix->engineWaiting.fetch_sub(1);
        if (!taken && giveUp)
            strand();
        return lock;
    }

    // A pass that does not end holds the output's thread inside the synth.
    // The synth, its player, the output and their mix go to a thread of their
    // own, which puts them away should the pass ever end; until it has, the
    // module stays. The engine goes on with a new mix, and the next song with
    // a new synth.
    void strand()
    {
        struct Stranded
        {
            std::unique_ptr<synthmodule::Output> output;
            std::unique_ptr<synthmodule::Player> player;
            std::unique_ptr<synthmodule::Synth> synth;
            std::unique_ptr<Mix> mix;
        };
        auto stranded = std::make_unique<Stranded>(
            Stranded{std::move(m_output), std::move(m_player), std::move(m_synth), std::move(m_mix)});
        m_mix = std::make_unique<Mix>(m_options.sampleRate);
        // The pass may spin for good: it gets only the time that nothing else wants.
        if (const pid_t thread = stranded->mix->renderThread.load()) {
            const sched_param idle{};
            sched_setscheduler(thread, SCHED_IDLE, &idle);
        }
        m_stranded->fetch_add(1);
        std::thread([stranded = std::move(stranded), count = m_stranded]() mutable {
            stranded->output.reset(); // waits for the pass
            stranded->player.reset();
            stranded->synth.reset();
            stranded.reset();
            count->fetch_sub(1);
        }).detach();
        m_poll.stop();
        m_idle.stop();
    }

    // The song's pass has rendered past the limit: the song goes as one that
    // cannot be played, and what it held is given up.
    void giveUpSong()
    {
        const quint64 song = m_song;
        const bool told = m_songEnding;
        strand();
        m_song = 0;
        m_songEnding = false;
        scheduleRelease();
        if (!told)
            notifyEnded(song);
    }

    // Nothing sounds now: unless something does again soon, the synth, the
    // module and the memory they held go back.
    void scheduleRelease()
    {
        if (!m_player && !m_output && m_options.releaseAfterMs >= 0)
            m_release.start(m_options.releaseAfterMs);
    }

    void releaseIfQuiet()
    {
        if (m_player || m_output)
            return;
        m_synth.reset();
        // A synth that was given up may still run the module's code.
        if (m_module && m_stranded->load() == 0) {
            m_module = nullptr;
            m_library.unload();
            if (m_options.moduleWatch)
                m_options.moduleWatch(false);
        }
        // What the synth freed goes back to the system instead of waiting
        // in the heap for a next song that may never come.
        malloc_trim(0);
    }

    // Under the mix's lock, or with no output.
    void silenceSongChannels()
    {
        for (int channel = 0; channel < songChannels; ++channel)
            m_synth->allSoundsOff(channel);
    }

    // Lets every note of the song ring out, held down by a pedal or not.
    void releaseSongChannels()
    {
        for (int channel = 0; channel < songChannels; ++channel)
            m_synth->releaseNotes(channel);
    }

    // Stops the song, silences it and puts its player away.
    void endSong(bool tellPlayer)
    {
        m_poll.stop();
        if (!m_player) {
            m_song = 0;
            return;
        }
        const quint64 song = m_song;
        const bool told = m_songEnding;
        if (const auto lock = lockMix(); lock.owns_lock()) {
            m_player->stop();
            silenceSongChannels(); // heard at once
        }
        closeOutput(); // the player may not go while the output renders
        if (m_player) {
            silenceSongChannels(); // whatever the last rendering pass still started
            m_player.reset();
        }
        scheduleRelease();
        m_song = 0;
        m_songEnding = false;
        m_mix->balance.store(0);
        if (tellPlayer && !told)
            notifyEnded(song);
    }

    void checkSong()
    {
        if (!m_player) {
            m_poll.stop();
            return;
        }
        if (!offline() && m_mix->stalled(m_options.renderStallMs)) {
            giveUpSong();
            return;
        }
        if (!m_songEnding) {
            // A pass that keeps the synth longer is looked at again at the next poll.
            const auto lock = lockMix(false);
            if (!lock.owns_lock())
                return;
            const int tick = m_mix->tick.load(std::memory_order_relaxed);
            if (tick >= 0 && tick < m_seenTick)
                ++m_pass; // the song began again for its next play
            m_seenTick = tick;
            // This version of the synth holds a song open until its last
            // voice falls silent: a note the song never releases would
            // drone for ever. So its notes are released here, once the last
            // play has passed the last event.
            const bool past = tick >= 0 && m_pass >= m_plays && tick >= m_lastTick;
            if (past || m_player->done()) {
                releaseSongChannels();
                m_songEnding = true;
                m_endingClock.start();
                m_renderedSinceEnd = 0;
                notifyEnded(m_song);
            }
        }
        if (m_songEnding) {
            const bool over = offline()
                ? m_renderedSinceEnd * 1000 >= qint64(m_options.endGraceMs) * m_options.sampleRate
                : m_endingClock.elapsed() >= m_options.endGraceMs;
            if (over)
                endSong(false);
        }
    }

    void notifyEnded(quint64 song)
    {
        if (song == 0)
            return;
        // Under the lock the engine cannot go between the look and the post;
        // an event posted before it goes is dropped with it.
        const std::lock_guard lock(m_link->mutex);
        if (SongEngine *facade = m_link->facade)
            QMetaObject::invokeMethod(facade, [facade, song] { emit facade->songEnded(song); }, Qt::QueuedConnection);
    }

    const SongEngineOptions m_options;
    const std::shared_ptr<EngineLink> m_link;
    std::unique_ptr<Mix> m_mix;

    QLibrary m_library;
    synthmodule::Module *m_module = nullptr;
    bool m_moduleRefused = false; // missing or unusable: not looked for again
    std::unique_ptr<synthmodule::Synth> m_synth;
    std::unique_ptr<synthmodule::Output> m_output;
    QDeadlineTimer m_noDeviceUntil; // expired: the device may be tried
    // Given-up passes whose things are not yet put away.
    const std::shared_ptr<std::atomic<int>> m_stranded = std::make_shared<std::atomic<int>>(0);

    std::unique_ptr<synthmodule::Player> m_player;
    quint64 m_song = 0;
    int m_plays = 1;
    int m_pass = 1;
    qint64 m_lastTick = 0;
    int m_seenTick = -1;
    bool m_songEnding = false;
    QElapsedTimer m_endingClock;
    qint64 m_renderedSinceEnd = 0;

    QTimer m_poll{this};
    QTimer m_idle{this};
    QTimer m_release{this};
};

SongEngine::SongEngine(const Options &options, QObject *parent) : QObject(parent), m_options(options)
{
    m_link = std::make_shared<EngineLink>();
    m_link->facade = this;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("songs"));
    m_core = new EngineCore(m_options, m_link);
    m_core->moveToThread(m_thread);
    // The synth is put away on its own thread as that thread ends. Directly,
    // not as an event: once the application object is gone (the program's
    // engine goes with it), no event reaches the engine's thread any more.
    EngineCore *core = m_core;
    connect(
        m_thread, &QThread::finished, m_thread,
        [core, link = m_link] {
            core->shutdown();
            bool orphaned = false;
            {
                const std::lock_guard lock(link->mutex);
                link->threadEnded = true;
                orphaned = link->coreOrphaned;
            }
            if (orphaned)
                delete core;
        },
        Qt::DirectConnection);
    // Only for a thread the engine gave up on: where an event loop is still
    // running, it puts the thread's object away once the thread has ended.
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();
}

SongEngine::~SongEngine()
{
    m_thread->quit();
    // A sound system that keeps an output opening must not hang the game's
    // exit: then the engine goes without its thread, which ends by itself
    // later. (A song does not hold the thread: a pass of the synth that does
    // not end is given up at once as the engine goes.)
    const bool ended = m_thread->wait(std::max(m_options.exitWaitMs, 0));
    {
        const std::lock_guard lock(m_link->mutex);
        m_link->facade = nullptr;
        if (!ended && !m_link->threadEnded) {
            m_link->coreOrphaned = true;
            return;
        }
    }
    m_thread->wait();
    delete m_core;
    delete m_thread;
}

SongEngine *SongEngine::shared()
{
    if (!g_shared && QCoreApplication::instance())
        g_shared = new SongEngine(Options(), QCoreApplication::instance());
    return g_shared;
}

bool SongEngine::sharedExists()
{
    return !g_shared.isNull();
}

void SongEngine::setShared(SongEngine *engine)
{
    g_shared = engine;
}

void SongEngine::setModuleFile(const QString &file)
{
    const std::lock_guard lock(g_moduleFileMutex);
    g_moduleFile = file;
}

float SongEngine::gainFor(int volume, bool muted)
{
    if (muted)
        return 0.0f;
    return fullVolumeGain * float(std::clamp(volume, 0, 100)) / 100.0f;
}

quint64 SongEngine::startSong(const QByteArray &midi, const SongParams &params)
{
    const quint64 song = ++m_lastSong;
    EngineCore *core = m_core;
    QMetaObject::invokeMethod(
        core, [core, song, midi, params] { core->start(song, midi, params); }, Qt::QueuedConnection);
    return song;
}

void SongEngine::stopSong(quint64 song)
{
    EngineCore *core = m_core;
    QMetaObject::invokeMethod(core, [core, song] { core->stop(song); }, Qt::QueuedConnection);
}

void SongEngine::beep()
{
    EngineCore *core = m_core;
    QMetaObject::invokeMethod(core, [core] { core->beep(); }, Qt::QueuedConnection);
}

void SongEngine::warmUp()
{
    EngineCore *core = m_core;
    QMetaObject::invokeMethod(core, [core] { core->warmUp(); }, Qt::QueuedConnection);
}

QVector<float> SongEngine::render(int frames)
{
    QVector<float> out;
    EngineCore *core = m_core;
    QMetaObject::invokeMethod(
        core, [core, frames, &out] { out = core->render(frames); }, Qt::BlockingQueuedConnection);
    return out;
}

void SongEngine::sync()
{
    QMetaObject::invokeMethod(m_core, [] {}, Qt::BlockingQueuedConnection);
}
