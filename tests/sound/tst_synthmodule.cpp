#include "modulefiles.h"
#include "shorttune.h"
#include "songengine.h"
#include "songschedule.h"
#include "stderrcapture.h"
#include "synthmodule.h"

#include <QFile>
#include <QtTest>

#include <dlfcn.h>

#include <atomic>
#include <cmath>

namespace {

// Whether a file whose name holds the text is mapped into this process now.
bool mapped(const QByteArray &name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(name);
}

double rms(const QVector<float> &samples)
{
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.isEmpty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

} // namespace

// The synth module as a file of its own: what it takes to be loaded, what
// stays of it when it goes, and what the game says when it is not there.
class SynthModuleTest : public QObject
{
    Q_OBJECT

private slots:
    void theModuleRefusesAnotherInterfaceVersion();
    void aMissingModuleIsSaidWithEveryFileLookedFor();
    void whatGoesAndWhatStaysWhenTheModuleIsPutAway_data();
    void whatGoesAndWhatStaysWhenTheModuleIsPutAway();
};

void SynthModuleTest::theModuleRefusesAnotherInterfaceVersion()
{
    // A module left over from another build is refused instead of called wrongly.
    void *handle = dlopen(KOV_SYNTH_MODULE, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(handle, dlerror());
    auto entry = reinterpret_cast<synthmodule::EntryFunction>(dlsym(handle, synthmodule::entryPoint));
    QVERIFY(entry);
    QCOMPARE(entry(synthmodule::interfaceVersion - 1), nullptr);
    QCOMPARE(entry(synthmodule::interfaceVersion + 1), nullptr);
    QCOMPARE(entry(0), nullptr);
    QVERIFY(entry(synthmodule::interfaceVersion) != nullptr);
    dlclose(handle);
}

void SynthModuleTest::aMissingModuleIsSaidWithEveryFileLookedFor()
{
    // Where the game looks of itself: beside the test, and in the install
    // folder relative to it; neither holds a module.
    SongEngine::setModuleFile(QString());
    const QStringList files = moduleFiles(QStringLiteral(KOV_SYNTH_MODULE_NAME));
    QCOMPARE(files.size(), 2);
    StderrCapture errors;
    {
        SongEngine engine(SongEngine::offline());
        engine.warmUp();
        engine.sync();
    }
    const QByteArray said = errors.text();
    QVERIFY2(said.startsWith("kovs21: no music or beeps: the synth module "), said.constData());
    for (const QString &file : files)
        QVERIFY2(said.contains(QFile::encodeName(file)), said.constData());
}

void SynthModuleTest::whatGoesAndWhatStaysWhenTheModuleIsPutAway_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<bool>("moduleStays");

    // The soundfont library registers GLib types, which GLib keeps for good:
    // that library stays, the module and the rest go.
    QTest::newRow("the module") << QStringLiteral(KOV_SYNTH_MODULE) << false;
    // A build of it that cannot keep the soundfont library (as where that
    // library goes by another name) must never go itself.
    QTest::newRow("one that cannot keep the soundfont library") << QStringLiteral(KOV_UNPINNED_SYNTH_MODULE) << true;
}

void SynthModuleTest::whatGoesAndWhatStaysWhenTheModuleIsPutAway()
{
    QFETCH(QString, module);
    QFETCH(bool, moduleStays);
    const QByteArray file = QFile::encodeName(module);
    QVERIFY(!mapped(file));
    SongEngine::setModuleFile(module);

    // Looked at on the engine's thread, right as it happens.
    std::atomic<int> loads{0};
    std::atomic<int> releases{0};
    std::atomic<bool> moduleMapped{false};
    std::atomic<bool> soundfontLibraryMapped{false};
    SongEngine::Options options = SongEngine::offline();
    options.releaseAfterMs = 0;
    options.moduleWatch = [&](bool loaded) {
        if (loaded) {
            ++loads;
            return;
        }
        moduleMapped.store(mapped(file));
        soundfontLibraryMapped.store(mapped("/libinstpatch-"));
        ++releases;
    };
    SongEngine engine(options);
    engine.warmUp();
    QTRY_COMPARE_WITH_TIMEOUT(releases.load(), 1, 10000);
    QCOMPARE(loads.load(), 1);
    QCOMPARE(moduleMapped.load(), moduleStays);
    QVERIFY(soundfontLibraryMapped.load());

    // Loaded again, the synth plays (the sanitizer build sees any type of
    // the soundfont library's registered twice).
    engine.startSong(*SongSchedule::read(shortTune()));
    QVERIFY(rms(engine.render(22050)) > 0.005);
    QCOMPARE(loads.load(), 2);
    // Put away again before the engine goes, which leaves it loaded.
    engine.render(2 * 44100);
    QTRY_COMPARE_WITH_TIMEOUT(releases.load(), 2, 10000);
}

QTEST_GUILESS_MAIN(SynthModuleTest)
#include "tst_synthmodule.moc"
