#include "songengine.h"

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

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <numbers>

namespace {

constexpr int songChannels = 16; // FluidSynth 2.3's player must not be given more
constexpr int pollMs = 50;
constexpr int noDeviceRetryMs = 10000;
// The gain at volume 100. Half of it, the level of the players' volume 50, is
// the synth's own default level, at which General MIDI songs do not clip.
constexpr float fullVolumeGain = 0.4f;

// The beep: a square-like tone (its first four odd harmonics) of 880 Hz for
// 120 ms, with a soft start and end so that it does not click.
constexpr double beepHz = 880.0;
constexpr double beepSeconds = 0.120;
constexpr double beepAttackSeconds = 0.003;
constexpr double beepReleaseSeconds = 0.015;
constexpr float beepLevel = 0.15f;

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

// The synth's large blocks (the soundfont's samples, its buffers) are made
// on the engine's thread, whose heap only gives memory back from its top when
// a free() finds more there than the trim threshold; and glibc raises both
// that threshold and the one for separate mappings as such blocks come and
// go. Fixed thresholds keep large blocks in mappings of their own, which go
// back to the system as they are freed.
void keepLargeBlocksApart()
{
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    });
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

// Lives on the engine's thread; every call into the synth module is made from
// there, except the rendering done by the audio output's own thread through
// process().
//
// The rule that keeps the heap whole: the synth, a player and the output are
// made and put away only while no output renders from the synth.
//
// The module, and with it FluidSynth and the sound libraries, is loaded at
// the first song or beep. Once nothing has sounded for a while the synth,
// the output and the module are put away again and the heap is trimmed, so a
// song's memory comes back; the next song loads them anew.
class EngineCore : public QObject
{
public:
    EngineCore(const SongEngineOptions &options, std::shared_ptr<EngineLink> link)
        : m_options(options), m_link(std::move(link))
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
        closeOutput();
        if (!ensureSynth()) {
            cannotPlay();
            return;
        }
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
        m_tick.store(-1);
        m_balance.store(std::clamp(params.balance, -100, 100));
        m_player->setTickCallback(&EngineCore::tickReached, this);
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
            if (!openOutput()) {
                scheduleRelease();
                return; // no sound here: nothing to do
            }
            if (!m_player)
                m_idle.start(m_options.idleCloseMs);
        }
        m_beepRequests.fetch_add(1);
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
        for (int done = 0; done < frames; done += block) {
            const int count = std::min(block, frames - done);
            std::fill_n(left, count, 0.0f);
            std::fill_n(right, count, 0.0f);
            float *channels[2] = {left, right};
            process(count, 0, nullptr, 2, channels);
            for (int i = 0; i < count; ++i) {
                out[2 * (done + i)] = left[i];
                out[2 * (done + i) + 1] = right[i];
            }
            m_renderedSinceEnd += count;
            checkSong();
        }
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
        keepLargeBlocksApart();
        QString why;
        for (const QString &file : moduleCandidates()) {
            if (!QFile::exists(file))
                continue;
            m_library.setFileName(file);
            if (!m_library.load()) {
                why = m_library.errorString();
                break;
            }
            auto entry = reinterpret_cast<synthmodule::EntryFunction>(m_library.resolve(synthmodule::entryPoint));
            m_module = entry ? entry(synthmodule::interfaceVersion) : nullptr;
            if (!m_module) {
                why = QStringLiteral("%1 is not this game's synth module").arg(file);
                m_library.unload();
            }
            break;
        }
        if (!m_module) {
            m_moduleRefused = true;
            if (why.isEmpty())
                why = QStringLiteral("the synth module %1 is missing")
                          .arg(moduleCandidates().join(QStringLiteral(" or ")));
            sayNoSound(why);
        }
        return m_module;
    }

    // Only while no output is open: the output's thread reads m_synth.
    bool ensureSynth()
    {
        if (m_synth)
            return true;
        if (m_unusable || !module())
            return false;
        Q_ASSERT(!m_output);
        synthmodule::SynthConfig config;
        config.sampleRate = m_options.sampleRate;
        config.gain = SongEngine::gainFor(50, false);
        const QString path = m_options.soundFont.isEmpty() ? QStringLiteral(KOV_SOUNDFONT) : m_options.soundFont;
        config.soundFont = QFile::encodeName(path).toStdString();
        m_synth = m_module->newSynth(config);
        // A soundfont that cannot be read now will not be readable later.
        m_unusable = !m_synth;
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
        for (const auto &[name, value] : m_options.outputSettings)
            config.settings.emplace_back(name.toStdString(), value.toStdString());
        config.periodSize = m_options.periodSize;
        config.sampleRate = m_options.sampleRate;
        m_output = m_module->openOutput(config, &EngineCore::outputCallback, this);
        if (m_output)
            return true;
        // No sound here; do not knock again at every beep.
        m_noDeviceUntil.setRemainingTime(noDeviceRetryMs);
        return false;
    }

    void closeOutput()
    {
        if (!m_output)
            return;
        m_output.reset(); // waits for its rendering thread
        scheduleRelease();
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
        if (m_module) {
            m_module = nullptr;
            m_library.unload();
        }
        // What the synth freed goes back to the system instead of waiting
        // in the heap for a next song that may never come.
        malloc_trim(0);
    }

    static int outputCallback(void *data, int len, int nfx, float *fx[], int nout, float *out[])
    {
        return static_cast<EngineCore *>(data)->process(len, nfx, fx, nout, out);
    }

    // Renders the next frames into zeroed buffers: the song, placed by the
    // balance, then the beep. On the output's thread, or on the engine's
    // own when there is no device.
    int process(int len, int nfx, float *fx[], int nout, float *out[])
    {
        if (nout < 1)
            return 0;
        float *left = out[0];
        float *right = nout > 1 ? out[1] : out[0];
        if (m_synth) {
            // Without buffers of their own, reverb and chorus join the dry sound.
            float *effects[4] = {left, right, left, right};
            if (nfx == 0)
                m_synth->process(len, 4, effects, nout, out);
            else
                m_synth->process(len, nfx, fx, nout, out);
            const int balance = m_balance.load(std::memory_order_relaxed);
            if (balance != 0 && left != right) {
                float *quieter = balance > 0 ? left : right;
                const float keep = 1.0f - float(std::abs(balance)) / 100.0f;
                for (int i = 0; i < len; ++i)
                    quieter[i] *= keep;
            }
        }
        mixBeep(len, left, right);
        return 0;
    }

    void mixBeep(int len, float *left, float *right)
    {
        const unsigned requests = m_beepRequests.load(std::memory_order_relaxed);
        if (requests != m_beepsStarted) {
            m_beepsStarted = requests;
            m_beepFrame = 0;
            m_beepPhase = 0.0;
        }
        const double rate = m_options.sampleRate;
        const qint64 frames = qint64(beepSeconds * rate);
        if (m_beepFrame >= frames)
            return;
        const double step = beepHz / rate;
        for (int i = 0; i < len && m_beepFrame < frames; ++i, ++m_beepFrame) {
            const double t = double(m_beepFrame) / rate;
            const double envelope = std::min({1.0, t / beepAttackSeconds, (beepSeconds - t) / beepReleaseSeconds});
            const double x = 2.0 * std::numbers::pi * m_beepPhase;
            const double wave = std::sin(x) + std::sin(3 * x) / 3 + std::sin(5 * x) / 5 + std::sin(7 * x) / 7;
            const float sample = float(beepLevel * envelope * wave);
            left[i] += sample;
            if (right != left)
                right[i] += sample;
            m_beepPhase += step;
            if (m_beepPhase >= 1.0)
                m_beepPhase -= 1.0;
        }
    }

    // From the player, on the rendering thread.
    static int tickReached(void *data, int tick)
    {
        static_cast<EngineCore *>(data)->m_tick.store(tick, std::memory_order_relaxed);
        return 0;
    }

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
        m_player->stop();
        silenceSongChannels();  // heard at once
        closeOutput();          // the player may not go while the output renders
        silenceSongChannels();  // whatever the last rendering pass still started
        m_player.reset();
        scheduleRelease();
        m_song = 0;
        m_songEnding = false;
        m_balance.store(0);
        if (tellPlayer && !told)
            notifyEnded(song);
    }

    void checkSong()
    {
        if (!m_player) {
            m_poll.stop();
            return;
        }
        if (!m_songEnding) {
            const int tick = m_tick.load(std::memory_order_relaxed);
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

    QLibrary m_library;
    synthmodule::Module *m_module = nullptr;
    bool m_moduleRefused = false; // missing or unusable: not looked for again
    std::unique_ptr<synthmodule::Synth> m_synth;
    bool m_unusable = false;
    std::unique_ptr<synthmodule::Output> m_output;
    QDeadlineTimer m_noDeviceUntil; // expired: the device may be tried

    std::unique_ptr<synthmodule::Player> m_player;
    quint64 m_song = 0;
    int m_plays = 1;
    int m_pass = 1;
    qint64 m_lastTick = 0;
    int m_seenTick = -1;
    std::atomic<int> m_tick{-1};
    std::atomic<int> m_balance{0};
    bool m_songEnding = false;
    QElapsedTimer m_endingClock;
    qint64 m_renderedSinceEnd = 0;

    std::atomic<unsigned> m_beepRequests{0};
    // The beep's own state, touched only where the sound is rendered.
    unsigned m_beepsStarted = 0;
    qint64 m_beepFrame = std::numeric_limits<qint64>::max();
    double m_beepPhase = 0.0;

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
    // An audio output that hangs while closing must not hang the game's exit:
    // then the engine goes without its thread, which ends by itself later.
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
