// A name service that misbehaves on purpose, around getaddrinfo: a test
// program links it in, a game is started with it preloaded (LD_PRELOAD).
//
//   a name under held.test   never answers: until the test lets those held
//                            go (kov_release_lookups), or KOV_LOOKUP_HOLD_SECONDS
//                            have passed when that is set, then "try again";
//   a name under slow.test   answers "try again" after KOV_LOOKUP_SECONDS
//                            (8 unless set), as a resolver that only times out;
//   any other name           is looked up as usual.
//
// With KOV_LOOKUP_LOG set, each held or slow lookup appends "held NAME" as it
// starts and "answered NAME" as it gives up to that file.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

namespace {

// Never destroyed: the program may end while a lookup still waits on them,
// and destroying a condition variable waits for its waiters.
struct Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    int waiting = 0;
    unsigned releases = 0;
};
Shared &g = *new Shared;

bool endsWith(const char *name, const char *suffix)
{
    const size_t length = std::strlen(name);
    const size_t suffixLength = std::strlen(suffix);
    return length >= suffixLength && strcasecmp(name + length - suffixLength, suffix) == 0;
}

void note(const char *what, const char *name)
{
    const char *log = std::getenv("KOV_LOOKUP_LOG");
    if (!log)
        return;
    const std::string line = std::string(what) + ' ' + name + '\n';
    const int file = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file >= 0) {
        (void)!write(file, line.data(), line.size());
        close(file);
    }
}

long seconds(const char *variable, long otherwise)
{
    const char *value = std::getenv(variable);
    return value && *value ? std::strtol(value, nullptr, 10) : otherwise;
}

// Waits as the name says, then answers that the name service failed for now.
int misbehave(const char *node, bool held)
{
    note("held", node);
    {
        std::unique_lock lock(g.mutex);
        ++g.waiting;
        g.changed.notify_all();
        const long hold = held ? seconds("KOV_LOOKUP_HOLD_SECONDS", -1) : seconds("KOV_LOOKUP_SECONDS", 8);
        const auto letGo = [held, since = g.releases] { return held && g.releases != since; };
        if (hold < 0)
            g.changed.wait(lock, letGo);
        else
            g.changed.wait_for(lock, std::chrono::seconds(hold), letGo);
        --g.waiting;
        g.changed.notify_all();
    }
    note("answered", node);
    return EAI_AGAIN;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int getaddrinfo(const char *node, const char *service,
                                                       const struct addrinfo *hints, struct addrinfo **result)
{
    if (node && endsWith(node, ".held.test"))
        return misbehave(node, true);
    if (node && endsWith(node, ".slow.test"))
        return misbehave(node, false);
    using Lookup = int (*)(const char *, const char *, const struct addrinfo *, struct addrinfo **);
    static const auto next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return next ? next(node, service, hints, result) : EAI_FAIL;
}

// How many lookups are being held or slowed right now.
__attribute__((visibility("default"))) int kov_waiting_lookups()
{
    std::lock_guard lock(g.mutex);
    return g.waiting;
}

// Lets every lookup held now go.
__attribute__((visibility("default"))) void kov_release_lookups()
{
    std::lock_guard lock(g.mutex);
    ++g.releases;
    g.changed.notify_all();
}

} // extern "C"
