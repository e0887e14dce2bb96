#include "songengine.h"

#include "enginecore.h"
#include "songschedule.h"
#include "synthlibrary.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <thread>

namespace {

// The gain at volume 100. Half of it, the level of the players' volume 50, is
// the synth's own default level, at which General MIDI songs do not clip.
constexpr float fullVolumeGain = 0.4f;

QPointer<SongEngine> g_shared;

} // namespace

SongEngine::SongEngine(const Options &options, QObject *parent) : QObject(parent), m_options(options)
{
    m_link = std::make_shared<EngineLink>();
    m_link->facade = this;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("songs"));
    m_core = new EngineCore(m_options, m_link);
    m_core->moveToThread(m_thread);
    // The thread puts its core away itself as it ends: directly, not as an
    // event, for once the application object is gone (the program's engine
    // goes with it) no event reaches the engine's thread any more.
    EngineCore *core = m_core;
    connect(
        m_thread, &QThread::finished, m_thread,
        [core, link = m_link] {
            delete core; // closes the output, puts the synth away
            const std::lock_guard lock(link->mutex);
            link->threadEnded = true;
            link->changed.notify_all();
        },
        Qt::DirectConnection);
    m_thread->start();
}

SongEngine::~SongEngine()
{
    m_thread->quit();
    bool ended = false;
    {
        // The thread's own steps are short (a pass of the synth is bounded);
        // a step that waits on the sound server or the disk is not waited for.
        std::unique_lock lock(m_link->mutex);
        m_link->facade = nullptr;
        m_link->changed.wait(lock, [this] { return m_link->threadEnded || m_link->outside > 0; });
        ended = m_link->threadEnded;
    }
    if (ended) {
        m_thread->wait();
        delete m_thread;
        return;
    }
    // The thread ends by itself once the outside lets it go; its object goes then.
    std::thread([thread = m_thread] {
        thread->wait();
        delete thread;
    }).detach();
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
    SynthLibrary::setModuleFile(file);
}

float SongEngine::gainFor(int volume, bool muted)
{
    if (muted)
        return 0.0f;
    return fullVolumeGain * float(std::clamp(volume, 0, 100)) / 100.0f;
}

quint64 SongEngine::startSong(const SongSchedule &schedule, const SongParams &params)
{
    const quint64 song = ++m_lastSong;
    EngineCore *core = m_core;
    auto shared = std::make_shared<const SongSchedule>(schedule);
    QMetaObject::invokeMethod(
        core, [core, song, shared, params] { core->start(song, shared, params); }, Qt::QueuedConnection);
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
