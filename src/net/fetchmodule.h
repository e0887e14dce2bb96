#pragma once

// The song fetch as the sound library's module gives it. The module alone
// links libcurl, and the TLS, Kerberos and other libraries under it; the song
// players load it on a thread of its own at the first song, so the game
// starts, and runs its table, without any of them. Plain C++ classes on both
// sides of the line, with Qt Core's value types: nothing that either side
// must look up in the other's meta-objects.

#include <QByteArray>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QObject;

// How much a song's web server is trusted. Whatever it does, a fetch ends
// within `overall`, never waits longer than `stall` for its next byte, and
// never holds more than `maxBytes` of body.
struct FetchLimits
{
    std::chrono::milliseconds overall{30000};
    std::chrono::milliseconds stall{10000};
    qint64 maxBytes = 4 * 1024 * 1024;
    int maxRedirects = 3;
};

namespace fetchmodule {

// Raised whenever the classes below change, so that a module left over from
// another build is refused instead of called wrongly.
constexpr int interfaceVersion = 1;

// The name the module's one exported function goes by.
constexpr const char *entryPoint = "kovs21_fetch_module";

// What a fetch tells, on the thread that made it, after start() has returned.
struct Results
{
    std::function<void(const QByteArray &body)> succeeded;
    std::function<void()> failed;
};

// Fetches one song file over plain HTTP at a time. It succeeds only with
// status 200 and a body that starts as a Standard MIDI File; redirects are
// followed a few times and only to other http addresses. Failing is quiet:
// one call of `failed`, nothing shown or printed.
class Fetch
{
public:
    virtual ~Fetch() = default;
    // Drops the fetch before it, if one is under way.
    virtual void start(const QUrl &url, const FetchLimits &limits) = 0;
    // Drops the transfer at once; nothing is told of it.
    virtual void abort() = 0;
};

class Module
{
public:
    virtual ~Module() = default;
    // A fetch whose objects live under `parent` (on its thread) until the
    // fetch is deleted.
    virtual std::unique_ptr<Fetch> newFetch(QObject *parent, Results results) = 0;
};

// The module's entry point: its one Module, or null for another interface
// version. The module keeps it for the life of the process.
using EntryFunction = Module *(*)(int version);

} // namespace fetchmodule
