#pragma once

#include "fetchmodule.h"
#include "httpanswer.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <curl/curl.h>

#include <map>
#include <memory>
#include <optional>

class QSocketNotifier;

// Fetches one song file over plain HTTP. It succeeds only with status 200 and
// a body that starts as a Standard MIDI File; redirects are followed a few
// times and only to other http addresses. Failing is quiet: one failed()
// signal, nothing shown or printed. Owned by, and only used on, the thread it
// lives on (the game's).
//
// libcurl does the talking, through its multi interface driven by this
// thread's event loop (a socket notifier for each socket it watches, a timer
// for its timeouts), so nothing here ever waits. Each bound of FetchLimits is
// a libcurl option or one of the callbacks below, where HttpAnswer reads what
// libcurl hands over; the two time limits are this fetch's own clocks, which
// the callbacks wind on and a test can run out. A name lookup runs on
// libcurl's resolver thread, which a dropped transfer leaves behind instead of
// waiting for it: a lookup that never answers holds neither the game nor its
// end.
class SongFetch : public QObject
{
    Q_OBJECT
public:
    explicit SongFetch(const FetchLimits &limits, QObject *parent = nullptr);
    ~SongFetch() override;

    // For the next start().
    void setLimits(const FetchLimits &limits) { m_limits = limits; }
    // Drops the fetch before it, if one is under way; the outcome is told
    // after start() has returned.
    void start(const QUrl &url);
    // Drops the transfer at once; no signal follows.
    void abort();

signals:
    void succeeded(const QByteArray &body);
    void failed();

private:
    struct Watch;

    static int watchSocket(CURL *easy, curl_socket_t socket, int what, void *self, void *);
    static int setTimeout(CURLM *multi, long ms, void *self);
    static size_t headerArrived(char *bytes, size_t size, size_t count, void *self);
    static size_t bodyArrived(char *bytes, size_t size, size_t count, void *self);
    static int progressed(void *self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t);

    void act(curl_socket_t socket, int events);
    void unwatch(curl_socket_t socket);
    void fail();
    void release();

    FetchLimits m_limits;
    CURLM *m_multi = nullptr;
    CURL *m_easy = nullptr;
    curl_slist *m_headers = nullptr;
    std::optional<HttpAnswer> m_answer;
    curl_off_t m_received = 0; // bytes of the current answer, bodies of redirects included
    bool m_refused = false;    // an address not worth a request, answered soon
    std::map<curl_socket_t, std::unique_ptr<Watch>> m_watches;
    QTimer m_curlTimer{this};
    QTimer m_overall{this};
    QTimer m_stall{this};
};
