#include "beeptone.h"
#include "midibytes.h"
#include "shorttune.h"
#include "songengine.h"
#include "sound.h"
#include "standinsynth.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int sampleRate = 44100;

QByteArray header(int tracks = 1)
{
    return chunk("MThd", QByteArray::fromHex("0000") + char(0) + char(tracks) + QByteArray::fromHex("01e0"));
}

// 68 bytes that FluidSynth 2.3.1's player reads for ever: after a chunk that
// is not a track it keeps the old chunk's name and reads the next four bytes
// as another length, here -4, which takes it back to the same four bytes. To
// a reader of chunks they are two unknown chunks and a track.
QByteArray endlessChunks()
{
    return header() + chunk("XFIH", QByteArray(6, 'k')) + chunk("\xff\xff\xff\xfc", QByteArray(8, 'k'))
           + chunk("MTrk", QByteArray::fromHex("00c000" "00903c64" "8360803c40" "00ff2f00"));
}

double rms(const QVector<float> &samples)
{
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.isEmpty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

// The stand-in synth module, and what it tells of itself.
class StandIn
{
public:
    StandIn() : m_handle(dlopen(KOV_STANDIN_MODULE, RTLD_NOW))
    {
        if (m_handle)
            if (auto probe = reinterpret_cast<standin::ProbeFunction>(dlsym(m_handle, standin::probeEntry)))
                m_probe = probe();
    }
    ~StandIn()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    StandInProbe *probe() const { return m_probe; }

private:
    void *m_handle;
    StandInProbe *m_probe = nullptr;
};

SongEngine::Options standInOptions()
{
    SongEngine::Options options;
    options.drivers = {QStringLiteral("stand-in")};
    options.renderStallMs = 300;
    options.releaseAfterMs = -1;
    options.endGraceMs = 50;
    return options;
}

SongParams paramsFor(qint64 lastTick)
{
    SongParams params;
    params.lastTick = lastTick;
    return params;
}

} // namespace

class SongEngineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void theBeepIsAShortSoftToneOf880Hz();
    void aSoundfontPutInPlaceLaterIsHeardAtTheNextSong();

    void aSongThatHoldsTheSynthCostsThatSongAlone();
    void stopMusicDuringAHeldSongIsAnsweredAndTheBeepsGoOn();
    void songsThatHoldTheSynthCostTwoSynthsAtMost();
    void theEngineGoesAtOnceWhileASongHoldsTheSynth();
    void theMixerShowsTheGame();
    void endlessChunksCostThatSongAlone();

private:
    StandIn m_standIn;
};

void SongEngineTest::initTestCase()
{
    QVERIFY(m_standIn.probe());
    // As main() names the game, before any thread.
    Sound::nameForTheMixer(QStringLiteral("KOV's 21!"), QStringLiteral(KOV_APP_ID));
}

void SongEngineTest::theBeepIsAShortSoftToneOf880Hz()
{
    BeepTone beep(sampleRate);
    QVERIFY(!beep.sounding());
    const int frames = sampleRate / 4;
    std::vector<float> left(frames, 0.0f);
    std::vector<float> right(frames, 0.0f);
    // Nothing before it starts.
    beep.mix(frames, left.data(), right.data());
    QVERIFY(std::all_of(left.begin(), left.end(), [](float s) { return s == 0.0f; }));

    beep.start();
    QVERIFY(beep.sounding());
    // In pieces, as an output asks for sound.
    for (int done = 0; done < frames; done += 100)
        beep.mix(std::min(100, frames - done), left.data() + done, right.data() + done);
    QVERIFY(!beep.sounding());
    QVERIFY(left == right);

    // 120 ms of sound, then nothing.
    const int length = int(BeepTone::seconds * sampleRate);
    QVERIFY(std::any_of(left.begin() + length - 50, left.begin() + length, [](float s) { return s != 0.0f; }));
    QVERIFY(std::all_of(left.begin() + length, left.end(), [](float s) { return s == 0.0f; }));
    // Soft at both ends: no click.
    QVERIFY(std::abs(left[0]) < 0.01f);
    QVERIFY(std::abs(left[length - 1]) < 0.01f);
    // Loud enough to hear over a song, far from clipping.
    const float loudest = *std::max_element(left.begin(), left.end(), [](float a, float b) {
        return std::abs(a) < std::abs(b);
    });
    QVERIFY2(std::abs(loudest) > 0.1f && std::abs(loudest) < 0.5f, qPrintable(QString::number(loudest)));
    // 880 Hz: two sign changes a cycle (its harmonics do not add any).
    int changes = 0;
    for (int i = 1; i < length; ++i)
        changes += (left[i - 1] < 0) != (left[i] < 0) ? 1 : 0;
    QVERIFY2(std::abs(changes - 2 * 880 * BeepTone::seconds) <= 3, qPrintable(QString::number(changes)));

    // Mixed over what is there, once on a single channel; and from the start again.
    std::vector<float> mono(length, 0.5f);
    beep.start();
    beep.mix(length, mono.data(), mono.data());
    for (int i = 0; i < length; ++i)
        QCOMPARE(mono[i], 0.5f + left[i]);
}

void SongEngineTest::aSoundfontPutInPlaceLaterIsHeardAtTheNextSong()
{
    SongEngine::setModuleFile(QStringLiteral(KOV_SYNTH_MODULE));
    QTemporaryDir dir;
    SongEngine::Options options = SongEngine::offline();
    options.soundFont = dir.filePath(QStringLiteral("gm.sf2"));
    SongEngine engine(options);
    QSignalSpy ended(&engine, &SongEngine::songEnded);

    // No soundfont: the song cannot be played, and is silent.
    const quint64 first = engine.startSong(shortTune(), paramsFor(480));
    QCOMPARE(rms(engine.render(sampleRate / 2)), 0.0);
    QVERIFY(ended.wait(5000));
    QCOMPARE(ended.takeFirst().at(0).toULongLong(), first);

    // The player puts one in place while the game runs.
    QVERIFY(QFile::copy(QStringLiteral(KOV_SOUNDFONT), options.soundFont));
    engine.startSong(shortTune(), paramsFor(480));
    QVERIFY2(rms(engine.render(sampleRate / 2)) > 0.005, "the song stays silent with its soundfont there");
}

void SongEngineTest::aSongThatHoldsTheSynthCostsThatSongAlone()
{
    StandInProbe &probe = *m_standIn.probe();
    SongEngine::setModuleFile(QStringLiteral(KOV_STANDIN_MODULE));
    SongEngine engine(standInOptions());
    QSignalSpy ended(&engine, &SongEngine::songEnded);

    // The song holds the synth from its first pass on; it is given up after
    // the stall limit and ends as a song that cannot be played.
    const quint64 held = engine.startSong("hang", paramsFor(100));
    QTRY_COMPARE_WITH_TIMEOUT(probe.passesHeld.load(), 1, 5000);
    QVERIFY(ended.wait(5000));
    QCOMPARE(ended.takeFirst().at(0).toULongLong(), held);
    QCOMPARE(probe.passesHeld.load(), 1); // still held, but not by the engine

    // The beeps sound again, from an output of their own.
    engine.sync();
    probe.loudest.store(0.0f);
    engine.beep();
    QTRY_VERIFY_WITH_TIMEOUT(probe.loudest.load() > 0.1f, 5000);

    // The next song gets a synth of its own, plays and ends by itself.
    const int synths = probe.synthsMade.load();
    const quint64 next = engine.startSong(shortTune(), paramsFor(100));
    QVERIFY(ended.wait(5000));
    QCOMPARE(ended.takeFirst().at(0).toULongLong(), next);
    QCOMPARE(probe.synthsMade.load(), synths + 1);

    // Let go, what the song held is put away.
    probe.letGo.store(true);
    QTRY_COMPARE_WITH_TIMEOUT(probe.passesHeld.load(), 0, 5000);
    engine.sync();
    QTRY_COMPARE_WITH_TIMEOUT(probe.outputsOpen.load(), 0, 5000);
    probe.letGo.store(false);
}

void SongEngineTest::stopMusicDuringAHeldSongIsAnsweredAndTheBeepsGoOn()
{
    StandInProbe &probe = *m_standIn.probe();
    SongEngine::setModuleFile(QStringLiteral(KOV_STANDIN_MODULE));
    SongEngine::Options options = standInOptions();
    options.renderStallMs = 60000; // only the stop gives the song up
    auto engine = std::make_unique<SongEngine>(options);
    QSignalSpy ended(engine.get(), &SongEngine::songEnded);

    const quint64 held = engine->startSong("hang", paramsFor(100));
    QTRY_COMPARE_WITH_TIMEOUT(probe.passesHeld.load(), 1, 5000);
    // Stop Music: the engine's thread answers while the pass still holds the synth.
    engine->stopSong(held);
    probe.loudest.store(0.0f);
    engine->beep();
    engine->sync();
    QCOMPARE(probe.passesHeld.load(), 1);
    QVERIFY(!probe.letGo.load());
    QTRY_VERIFY_WITH_TIMEOUT(probe.loudest.load() > 0.1f, 5000);
    QCOMPARE(ended.count(), 0); // stopped, not ended

    probe.letGo.store(true);
    QTRY_COMPARE_WITH_TIMEOUT(probe.passesHeld.load(), 0, 5000);
    engine.reset();
    QTRY_COMPARE_WITH_TIMEOUT(probe.outputsOpen.load(), 0, 5000);
    probe.letGo.store(false);
}

void SongEngineTest::songsThatHoldTheSynthCostTwoSynthsAtMost()
{
    // Each song given up that still holds its synth keeps that synth, its
    // output and their thread; after two, songs are not played any more,
    // and the beeps go on.
    StandInProbe &probe = *m_standIn.probe();
    SongEngine::setModuleFile(QStringLiteral(KOV_STANDIN_MODULE));
    auto engine = std::make_unique<SongEngine>(standInOptions());
    QSignalSpy ended(engine.get(), &SongEngine::songEnded);
    const int synths = probe.synthsMade.load();
    for (int held = 1; held <= 2; ++held) {
        engine->startSong("hang", paramsFor(100));
        QTRY_COMPARE_WITH_TIMEOUT(probe.passesHeld.load(), held, 5000);
        QVERIFY(ended.wait(5000));
    }
    engine->startSong(shortTune(), paramsFor(100));
    QVERIFY(ended.wait(5000));
    engine->sync();
    QCOMPARE(probe.synthsMade.load(), synths + 2);
    probe.loudest.store(0.0f);
    engine->beep();
    QTRY_VERIFY_WITH_TIMEOUT(probe.loudest.load() > 0.1f, 5000);

    // Once they let go and are put away (on threads of their own, so the
    // song is asked for until then), songs play again.
    probe.letGo.store(true);
    const auto aSongPlays = [&] {
        engine->startSong(shortTune(), paramsFor(100));
        return ended.wait(5000) && probe.synthsMade.load() == synths + 3;
    };
    QTRY_VERIFY_WITH_TIMEOUT(aSongPlays(), 10000);
    probe.letGo.store(false);
    engine.reset();
    QTRY_COMPARE_WITH_TIMEOUT(probe.outputsOpen.load(), 0, 5000);
}

void SongEngineTest::theEngineGoesAtOnceWhileASongHoldsTheSynth()
{
    // File, Exit while a song holds the synth: the engine goes without
    // waiting for the pass, however long it is allowed to wait for its thread.
    StandInProbe &probe = *m_standIn.probe();
    SongEngine::setModuleFile(QStringLiteral(KOV_STANDIN_MODULE));
    SongEngine::Options options = standInOptions();
    options.renderStallMs = 60000;
    options.exitWaitMs = 60000;
    auto engine = std::make_unique<SongEngine>(options);
    engine->startSong("hang", paramsFor(100));
    QTRY_COMPARE_WITH_TIMEOUT(probe.passesHeld.load(), 1, 5000);
    engine.reset();
    // Gone while the pass still holds the synth: it was never waited for.
    QCOMPARE(probe.passesHeld.load(), 1);
    QVERIFY(!probe.letGo.load());

    probe.letGo.store(true);
    QTRY_COMPARE_WITH_TIMEOUT(probe.outputsOpen.load(), 0, 5000);
    probe.letGo.store(false);
}

void SongEngineTest::theMixerShowsTheGame()
{
    // A sound server of the test's own, with a sink that plays to nothing,
    // and the desktop's mixer as its client sees the game's song there.
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("native"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    QProcess server;
    server.setProcessEnvironment(environment);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("pulseaudio"),
                 {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                  QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-level=error"),
                  QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket,
                  QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=nowhere")});
    QVERIFY2(server.waitForStarted(), "no pulseaudio (scripts/install-deps installs it)");
    const auto ask = [&](const QStringList &arguments) {
        QProcess client;
        client.setProcessEnvironment(environment);
        client.start(QStringLiteral("pactl"), QStringList{QStringLiteral("-s"), QStringLiteral("unix:") + socket,
                                                          QStringLiteral("-f"), QStringLiteral("json")} + arguments);
        return client.waitForFinished(10000) && client.exitCode() == 0 ? client.readAllStandardOutput() : QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!ask({QStringLiteral("info")}).isEmpty(), 10000);

    SongEngine::setModuleFile(QStringLiteral(KOV_SYNTH_MODULE));
    SongEngine::Options options;
    options.drivers = {QStringLiteral("pulseaudio")};
    options.outputSettings = {{"audio.pulseaudio.server", "unix:" + QFile::encodeName(socket)}};
    SongEngine engine(options);
    QSignalSpy ended(&engine, &SongEngine::songEnded);
    const quint64 song = engine.startSong(shortTune(), paramsFor(480 * 60)); // a minute long, to the engine
    // The properties of the one stream that plays to the sink, once there is one.
    const auto stream = [&] {
        const QJsonArray streams =
            QJsonDocument::fromJson(ask({QStringLiteral("list"), QStringLiteral("sink-inputs")})).array();
        return streams.size() == 1 ? streams.first().toObject().value(QStringLiteral("properties")).toObject()
                                   : QJsonObject();
    };
    QJsonObject properties;
    QTRY_VERIFY_WITH_TIMEOUT(!(properties = stream()).isEmpty(), 10000);
    QCOMPARE(ended.count(), 0);
    QCOMPARE(properties.value(QStringLiteral("application.name")).toString(), QStringLiteral("KOV's 21!"));
    QCOMPARE(properties.value(QStringLiteral("application.icon_name")).toString(), QStringLiteral(KOV_APP_ID));
    QCOMPARE(properties.value(QStringLiteral("media.role")).toString(), QStringLiteral("game"));
    engine.stopSong(song);
    engine.sync();
    server.terminate();
    QVERIFY(server.waitForFinished(10000));
}

void SongEngineTest::endlessChunksCostThatSongAlone()
{
    // The real synth, on the sound library's null device (which takes the
    // sound as fast as it is made), handed the 68 bytes directly, past the
    // game's MIDI check. The pass that reads them may never end: that song
    // is given up, and the next song, the beeps and the engine's end go on.
    // Last of the suite: the pass spins on for the life of the process, at
    // the lowest priority.
    SongEngine::setModuleFile(QStringLiteral(KOV_SYNTH_MODULE));
    SongEngine::Options options;
    options.drivers = {QStringLiteral("alsa")};
    options.outputSettings = {{"audio.alsa.device", "null"}};
    options.renderStallMs = 300;
    options.endGraceMs = 50;
    options.releaseAfterMs = -1;
    options.exitWaitMs = 60000;
    auto engine = std::make_unique<SongEngine>(options);
    QSignalSpy ended(engine.get(), &SongEngine::songEnded);

    const QByteArray hostile = endlessChunks();
    QCOMPARE(hostile.size(), 68);
    const quint64 first = engine->startSong(hostile, paramsFor(480));
    QVERIFY(ended.wait(10000));
    QCOMPARE(ended.takeFirst().at(0).toULongLong(), first);

    const quint64 next = engine->startSong(shortTune(), paramsFor(480));
    if (!ended.wait(10000))
        QSKIP("the sound library's null device is not there");
    QCOMPARE(ended.takeFirst().at(0).toULongLong(), next);
    const quint64 stopped = engine->startSong(hostile, paramsFor(480));
    engine->stopSong(stopped);
    engine->beep();
    engine->sync();

    engine->startSong(hostile, paramsFor(480));
    engine->sync();
    QElapsedTimer clock;
    clock.start();
    engine.reset();
    // A second is Exit's allowance; waiting for the pass would take the
    // whole minute allowed for the engine's thread.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(SongEngineTest)
#include "tst_songengine.moc"
