// The song fetch's module: SongFetch over Qt Network. Loaded at run time by
// the song players (see fetchmodule.h).
#include "fetchmodule.h"
#include "songfetch.h"

#include <QNetworkAccessManager>
#include <QPointer>

#include <utility>

namespace {

// A player's network access and its fetch, as the player kept them before
// they moved here: children of the player, so that they go with it.
class HttpFetch final : public fetchmodule::Fetch
{
public:
    HttpFetch(QObject *parent, fetchmodule::Results results)
        : m_network(new QNetworkAccessManager(parent)),
          m_fetch(new SongFetch(m_network, FetchLimits(), parent)),
          m_results(std::move(results))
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

    ~HttpFetch() override
    {
        // The fetch first: it drops its reply, which the network access owns.
        delete m_fetch;
        delete m_network;
    }

    void start(const QUrl &url, const FetchLimits &limits) override
    {
        m_fetch->setLimits(limits);
        m_fetch->start(url);
    }

    void abort() override { m_fetch->abort(); }

private:
    QPointer<QNetworkAccessManager> m_network;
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
    static HttpFetchModule module;
    return &module;
}
