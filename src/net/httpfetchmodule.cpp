// The song fetch's module: SongFetch on libcurl. Loaded at run time by the
// song players (see fetchmodule.h).
#include "fetchmodule.h"
#include "songfetch.h"

#include <QPointer>

#include <curl/curl.h>

#include <utility>

namespace {

// A player's fetch, as the player kept it before it moved here: a child of
// the player, so that it goes with it.
class HttpFetch final : public fetchmodule::Fetch
{
public:
    HttpFetch(QObject *parent, fetchmodule::Results results)
        : m_fetch(new SongFetch(FetchLimits(), parent)), m_results(std::move(results))
    {
        QObject::connect(m_fetch, &SongFetch::succeeded, m_fetch, [this](const QByteArray &body) {
            if (m_results.succeeded)
                m_results.succeeded(body);
        });
        QObject::connect(m_fetch, &SongFetch::failed, m_fetch, [this] {
            if (m_results.failed)
                m_results.failed();
        });
    }

    ~HttpFetch() override { delete m_fetch; }

    void start(const QUrl &url, const FetchLimits &limits) override
    {
        m_fetch->setLimits(limits);
        m_fetch->start(url);
    }

    void abort() override { m_fetch->abort(); }

private:
    QPointer<SongFetch> m_fetch;
    const fetchmodule::Results m_results;
};

class HttpFetchModule final : public fetchmodule::Module
{
public:
    std::unique_ptr<fetchmodule::Fetch> newFetch(QObject *parent, fetchmodule::Results results) override
    {
        return std::make_unique<HttpFetch>(parent, std::move(results));
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) fetchmodule::Module *kovs21_fetch_module(int version)
{
    if (version != fetchmodule::interfaceVersion)
        return nullptr;
    // Once, on the loader's thread, before any fetch; libcurl is never
    // cleaned up, as a resolver thread it left behind may still use it.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    static HttpFetchModule module;
    return ready ? &module : nullptr;
}
