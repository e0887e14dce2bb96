#include "songfetch.h"

#include <QSocketNotifier>

#include <utility>

namespace {

const QByteArray midiMagic("MThd");

bool isHttp(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("http") && !url.host().isEmpty();
}

} // namespace

// The notifiers of one socket libcurl watches.
struct SongFetch::Watch
{
    QSocketNotifier *read = nullptr;
    QSocketNotifier *write = nullptr;
};

SongFetch::SongFetch(const FetchLimits &limits, QObject *parent) : QObject(parent), m_limits(limits)
{
    // Named, so that a test can read the limits off the running clocks.
    m_overall.setObjectName(QStringLiteral("overall"));
    m_stall.setObjectName(QStringLiteral("stall"));
    for (QTimer *clock : {&m_overall, &m_stall, &m_curlTimer})
        clock->setSingleShot(true);
    connect(&m_overall, &QTimer::timeout, this, &SongFetch::fail);
    connect(&m_stall, &QTimer::timeout, this, &SongFetch::fail);
    connect(&m_curlTimer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });

    m_multi = curl_multi_init();
    if (m_multi) {
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &SongFetch::watchSocket);
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &SongFetch::setTimeout);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    }
    // The plain file, never compressed: a compressed body could swell far
    // past what was received. One request a connection, as a redirect's body
    // is not wanted.
    m_headers = curl_slist_append(m_headers, "Accept-Encoding: identity");
    m_headers = curl_slist_append(m_headers, "Connection: close");
}

SongFetch::~SongFetch()
{
    release();
    if (m_multi)
        curl_multi_cleanup(m_multi);
    curl_slist_free_all(m_headers);
}

void SongFetch::start(const QUrl &url)
{
    release();
    m_easy = isHttp(url) && m_multi && m_headers ? curl_easy_init() : nullptr;
    bool set = m_easy != nullptr;
    const auto option = [this, &set](CURLoption option, auto value) {
        set = set && curl_easy_setopt(m_easy, option, value) == CURLE_OK;
    };
    const QByteArray address = url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    option(CURLOPT_URL, address.constData());
    // Plain HTTP/1.1 only, also where a redirect points, and at most so many
    // redirects; no proxy, whatever the environment says, so that no proxy
    // is ever looked for.
    option(CURLOPT_PROTOCOLS_STR, "http");
    option(CURLOPT_REDIR_PROTOCOLS_STR, "http");
    option(CURLOPT_FOLLOWLOCATION, 1L);
    option(CURLOPT_MAXREDIRS, long(m_limits.maxRedirects));
    option(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    option(CURLOPT_HTTP09_ALLOWED, 0L);
    option(CURLOPT_PROXY, "");
    option(CURLOPT_HTTPHEADER, m_headers);
    option(CURLOPT_HTTP_CONTENT_DECODING, 0L);
    option(CURLOPT_USERAGENT, "kovs21");
    option(CURLOPT_FORBID_REUSE, 1L);
    // A transfer dropped during its name lookup leaves the resolver's thread
    // behind rather than waiting for it.
    option(CURLOPT_QUICK_EXIT, 1L);
    option(CURLOPT_NOSIGNAL, 1L);
    // The size limit, on a length the server gives and on the bytes as they
    // come (the bodies of redirects, which libcurl reads past, too).
    option(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_limits.maxBytes));
    option(CURLOPT_NOPROGRESS, 0L);
    option(CURLOPT_XFERINFOFUNCTION, &SongFetch::progressed);
    option(CURLOPT_XFERINFODATA, this);
    option(CURLOPT_HEADERFUNCTION, &SongFetch::headerArrived);
    option(CURLOPT_HEADERDATA, this);
    option(CURLOPT_WRITEFUNCTION, &SongFetch::bodyArrived);
    option(CURLOPT_WRITEDATA, this);
    m_answer.emplace(m_limits.maxBytes, midiMagic);
    m_received = 0;
    if (!set || curl_multi_add_handle(m_multi, m_easy) != CURLM_OK) {
        // Not even worth a request; still answer after the caller has returned.
        release();
        m_refused = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (std::exchange(m_refused, false))
                    emit failed();
            },
            Qt::QueuedConnection);
        return;
    }
    m_overall.start(m_limits.overall);
    m_stall.start(m_limits.stall);
}

void SongFetch::abort()
{
    release();
}

// libcurl's wishes for a socket: to hear when it can read, write, or both,
// or no more of it.
int SongFetch::watchSocket(CURL *, curl_socket_t socket, int what, void *self, void *)
{
    auto *fetch = static_cast<SongFetch *>(self);
    if (what == CURL_POLL_REMOVE) {
        fetch->unwatch(socket);
        return 0;
    }
    std::unique_ptr<Watch> &watch = fetch->m_watches[socket];
    if (!watch) {
        watch = std::make_unique<Watch>();
        watch->read = new QSocketNotifier(socket, QSocketNotifier::Read, fetch);
        watch->write = new QSocketNotifier(socket, QSocketNotifier::Write, fetch);
        connect(watch->read, &QSocketNotifier::activated, fetch, [fetch, socket] { fetch->act(socket, CURL_CSELECT_IN); });
        connect(watch->write, &QSocketNotifier::activated, fetch,
                [fetch, socket] { fetch->act(socket, CURL_CSELECT_OUT); });
    }
    watch->read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    watch->write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
    return 0;
}

int SongFetch::setTimeout(CURLM *, long ms, void *self)
{
    auto *fetch = static_cast<SongFetch *>(self);
    if (ms < 0)
        fetch->m_curlTimer.stop();
    else
        fetch->m_curlTimer.start(int(ms));
    return 0;
}

size_t SongFetch::headerArrived(char *bytes, size_t size, size_t count, void *self)
{
    auto *fetch = static_cast<SongFetch *>(self);
    fetch->m_stall.start(fetch->m_limits.stall);
    const size_t length = size * count;
    return fetch->m_answer->headerLine(QByteArrayView(bytes, qsizetype(length))) ? length : 0;
}

size_t SongFetch::bodyArrived(char *bytes, size_t size, size_t count, void *self)
{
    auto *fetch = static_cast<SongFetch *>(self);
    fetch->m_stall.start(fetch->m_limits.stall);
    const size_t length = size * count;
    return fetch->m_answer->bodyBytes(QByteArrayView(bytes, qsizetype(length))) ? length : 0;
}

int SongFetch::progressed(void *self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto *fetch = static_cast<SongFetch *>(self);
    if (received != fetch->m_received) {
        fetch->m_received = received;
        fetch->m_stall.start(fetch->m_limits.stall);
    }
    return received > fetch->m_limits.maxBytes ? 1 : 0;
}

// Lets libcurl act on a socket that is ready, or on its timeout, and tells
// the outcome once the transfer is over. Nothing of the fetch may be touched
// after a signal: its receiver may have started another or deleted it.
void SongFetch::act(curl_socket_t socket, int events)
{
    if (!m_easy)
        return;
    int running = 0;
    curl_multi_socket_action(m_multi, socket, events, &running);
    bool ended = false;
    CURLcode result = CURLE_OK;
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy) {
            ended = true;
            result = message->data.result;
        }
    }
    if (!ended)
        return;
    const bool whole = result == CURLE_OK && m_answer->ended() == HttpAnswer::Outcome::Body;
    const QByteArray body = whole ? m_answer->takeBody() : QByteArray();
    release();
    if (whole)
        emit succeeded(body);
    else
        emit failed();
}

void SongFetch::unwatch(curl_socket_t socket)
{
    const auto found = m_watches.find(socket);
    if (found == m_watches.end())
        return;
    for (QSocketNotifier *notifier : {found->second->read, found->second->write}) {
        // Not at once: this may run inside the notifier's own signal.
        notifier->setEnabled(false);
        notifier->disconnect(this);
        notifier->deleteLater();
    }
    m_watches.erase(found);
}

void SongFetch::fail()
{
    release();
    emit failed();
}

void SongFetch::release()
{
    m_refused = false;
    m_overall.stop();
    m_stall.stop();
    if (m_easy) {
        curl_multi_remove_handle(m_multi, m_easy);
        curl_easy_cleanup(m_easy);
        m_easy = nullptr;
    }
    m_curlTimer.stop();
    while (!m_watches.empty())
        unwatch(m_watches.begin()->first);
    m_answer.reset();
}
