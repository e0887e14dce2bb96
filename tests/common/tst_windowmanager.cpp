#include "widgets.h"

#include <QHash>
#include <QMenuBar>
#include <QSocketNotifier>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

// A game window shown again under a stand-in for weston's window manager for
// XWayland, in a private X server (run by tests/support/in_xserver.sh): what
// the window manager hears, and where the window then stands.
namespace {

template<typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> held(Reply *reply)
{
    return {reply, &std::free};
}

// Does what weston's window manager does with a program's windows, on its own
// connection to the server: it frames each window it maps (a shadow, then a
// title bar above and a border around), the frame as drawn where the program
// asked; a window that asks for no place it frames in the corner and, once it
// is up, puts where it likes. It keeps a hidden window in its frame and maps
// it again where it last heard the frame as drawn stood, and takes no request
// to move a framed window. Its own placing and a drag move the frame window
// and tell the program nothing, and it then keeps the frame window's corner
// as the place it heard of (so without a word from the program the window
// would come back a shadow's width up and left). It hears of a place from a
// configure notice that a program sends its frame, and keeps every such
// notice as the 32 bytes that came.
class FakeWeston final : public QObject
{
public:
    static constexpr int shadow = 32;
    static constexpr int border = 6;
    static constexpr int titleBar = 27;
    static inline const QPoint ownPlace{300, 200}; // where it puts a window that asks for none

    explicit FakeWeston(const QByteArray &name) : m_c(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        // Only one manager may redirect the root's windows: a failure here
        // means another one is running.
        const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        if (held(xcb_request_check(m_c, xcb_change_window_attributes_checked(m_c, m_root, XCB_CW_EVENT_MASK,
                                                                                &rootMask))))
            return;
        const xcb_window_t check = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, check, m_root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t supporting = atom("_NET_SUPPORTING_WM_CHECK");
        for (xcb_window_t on : {m_root, check})
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, on, supporting, XCB_ATOM_WINDOW, 32, 1, &check);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, check, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                            uint32_t(name.size()), name.constData());
        xcb_flush(m_c);
        m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_c), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &FakeWeston::pump);
        m_running = true;
    }

    ~FakeWeston() override
    {
        delete m_notifier;
        xcb_disconnect(m_c);
    }

    bool running() const { return m_running; }

    // Handles every event that has come.
    void pump()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
            handle(event);
            std::free(event);
        }
        xcb_flush(m_c);
    }

    // Where the window's frame stands, by the server.
    QPoint frameOf(xcb_window_t client)
    {
        const auto geometry = held(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, m_frames.value(client)), nullptr));
        pump();
        return geometry ? QPoint(geometry->x, geometry->y) : QPoint(-1, -1);
    }

    bool shows(xcb_window_t client)
    {
        const xcb_window_t frame = m_frames.value(client);
        const auto attributes =
            frame ? held(xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, frame), nullptr))
                  : held<xcb_get_window_attributes_reply_t>(nullptr);
        pump();
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // The player drags the window by its title bar: the frame moves, and the
    // program is told nothing.
    void drag(xcb_window_t client, QPoint by) { moveFrame(client, frameOf(client) + by); }

    // Puts a window that asked for no place where the manager likes, once it
    // is up, telling the program nothing.
    void placeItself(xcb_window_t client) { moveFrame(client, ownPlace); }

    // Every configure notice a program sent, as the 32 bytes of an X event.
    QList<QByteArray> notices;

private:
    void moveFrame(xcb_window_t client, QPoint to)
    {
        const uint32_t place[] = {uint32_t(to.x()), uint32_t(to.y())};
        xcb_configure_window(m_c, m_frames.value(client), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
        m_heard[client] = to;
        xcb_flush(m_c);
    }

    xcb_atom_t atom(const char *name)
    {
        const auto reply = held(xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, false, uint16_t(std::strlen(name)), name),
                                                      nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // Whether the program asked for a place (WM_NORMAL_HINTS: USPosition or PPosition).
    bool asksForAPlace(xcb_window_t window)
    {
        const auto hints = held(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, false, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 1), nullptr));
        if (!hints || xcb_get_property_value_length(hints.get()) < 4)
            return false;
        return *static_cast<uint32_t *>(xcb_get_property_value(hints.get())) & (1u | 4u);
    }

    void handle(xcb_generic_event_t *event)
    {
        const bool sent = event->response_type & 0x80;
        switch (event->response_type & 0x7f) {
        case XCB_MAP_REQUEST:
            map(reinterpret_cast<xcb_map_request_event_t *>(event)->window);
            break;
        case XCB_CONFIGURE_REQUEST:
            configure(*reinterpret_cast<xcb_configure_request_event_t *>(event));
            break;
        case XCB_UNMAP_NOTIFY: {
            const auto *unmap = reinterpret_cast<xcb_unmap_notify_event_t *>(event);
            if (!sent && m_frames.contains(unmap->window) && unmap->event == m_frames.value(unmap->window))
                xcb_unmap_window(m_c, m_frames.value(unmap->window));
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto *notice = reinterpret_cast<xcb_configure_notify_event_t *>(event);
            if (sent && m_frames.contains(notice->window)) {
                notices.append(QByteArray(reinterpret_cast<const char *>(event), 32));
                m_heard[notice->window] = QPoint(notice->x, notice->y);
            }
            break;
        }
        default:
            break;
        }
    }

    void map(xcb_window_t client)
    {
        xcb_window_t frame = m_frames.value(client);
        if (!frame) {
            const auto geometry = held(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, client), nullptr));
            if (!geometry)
                return;
            const QPoint at = asksForAPlace(client) ? QPoint(geometry->x, geometry->y) : QPoint();
            frame = xcb_generate_id(m_c);
            const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
            xcb_create_window(m_c, XCB_COPY_FROM_PARENT, frame, m_root, int16_t(at.x() - shadow),
                              int16_t(at.y() - shadow), uint16_t(geometry->width + 2 * (shadow + border)),
                              uint16_t(geometry->height + titleBar + border + 2 * shadow), 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
            xcb_change_save_set(m_c, XCB_SET_MODE_INSERT, client);
            xcb_reparent_window(m_c, client, frame, shadow + border, shadow + titleBar);
            m_frames.insert(client, frame);
            m_heard.insert(client, at);
        }
        // Mapped again where it last heard the frame as drawn stood.
        const QPoint at = m_heard.value(client) - QPoint(shadow, shadow);
        const uint32_t place[] = {uint32_t(at.x()), uint32_t(at.y())};
        xcb_configure_window(m_c, frame, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
        xcb_map_window(m_c, client);
        xcb_map_window(m_c, frame);
        xcb_flush(m_c);
    }

    void configure(const xcb_configure_request_event_t &request)
    {
        const xcb_window_t frame = m_frames.value(request.window);
        if (!frame) {
            // Not framed yet: as the program asks.
            const std::pair<uint16_t, int32_t> fields[] = {
                {XCB_CONFIG_WINDOW_X, request.x},
                {XCB_CONFIG_WINDOW_Y, request.y},
                {XCB_CONFIG_WINDOW_WIDTH, request.width},
                {XCB_CONFIG_WINDOW_HEIGHT, request.height},
            };
            uint16_t mask = 0;
            QList<uint32_t> values;
            for (const auto &[bit, value] : fields) {
                if (request.value_mask & bit) {
                    mask |= bit;
                    values.append(uint32_t(value));
                }
            }
            xcb_configure_window(m_c, request.window, mask, values.constData());
            return;
        }
        // Framed: its size, never its place.
        if (request.value_mask & (XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT)) {
            const uint32_t size[] = {request.width, request.height};
            xcb_configure_window(m_c, request.window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
            const uint32_t frameSize[] = {uint32_t(request.width + 2 * (shadow + border)),
                                          uint32_t(request.height + titleBar + border + 2 * shadow)};
            xcb_configure_window(m_c, frame, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, frameSize);
        }
    }

    xcb_connection_t *m_c;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    QSocketNotifier *m_notifier = nullptr;
    bool m_running = false;
    QHash<xcb_window_t, xcb_window_t> m_frames; // client -> frame
    QHash<xcb_window_t, QPoint> m_heard;        // client -> where it last heard the frame stood
};

} // namespace

class WindowManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void aWindowShownAgainComesBackWhereWestonHadIt_data()
    {
        QTest::addColumn<bool>("placed");  // by the game, or left to the manager
        QTest::addColumn<QPoint>("dragBy"); // what the player did while it was up

        QTest::newRow("placed by the game, left there") << true << QPoint();
        QTest::newRow("placed by the game, then dragged") << true << QPoint(70, 45);
        QTest::newRow("placed by weston") << false << QPoint();
        QTest::newRow("placed by weston, then dragged") << false << QPoint(-60, 30);
    }

    void aWindowShownAgainComesBackWhereWestonHadIt()
    {
        QFETCH(bool, placed);
        QFETCH(QPoint, dragBy);

        FakeWeston weston("Weston WM");
        QVERIFY2(weston.running(), "no X server, or another window manager runs on it");
        ui::Frame window(QStringLiteral("frmtest"), QStringLiteral("Test"), ui::Border::FixedSingle, 4500, 3000,
                         QColor(0, 128, 0));
        ui::menu(window.menuBar(), QStringLiteral("mnufile"), QStringLiteral("&File"));
        window.finishFrame();
        if (placed)
            window.placeAt(3000, 2250); // 200, 150 pixels
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto id = xcb_window_t(window.winId());
        if (!placed)
            weston.placeItself(id);
        QPoint frame = placed ? QPoint(200, 150 - window.menuWidget()->sizeHint().height())
                                    - QPoint(FakeWeston::shadow, FakeWeston::shadow)
                              : FakeWeston::ownPlace;
        QTRY_COMPARE(weston.frameOf(id), frame);
        if (!dragBy.isNull()) {
            weston.drag(id, dragBy);
            frame += dragBy;
            QTRY_COMPARE(weston.frameOf(id), frame);
        }

        for (int round = 0; round < 2; ++round) {
            window.hide();
            QTRY_VERIFY(!weston.shows(id));
            window.show();
            QTRY_VERIFY(weston.shows(id));
            QCOMPARE(weston.frameOf(id), frame);
        }

        // What it heard, each time: the frame's place as drawn (inside its
        // shadow) and the window's size, in an X event of 32 bytes whose last
        // four, beyond the notice's own 28, are zero.
        QCOMPARE(weston.notices.size(), 2);
        for (const QByteArray &bytes : std::as_const(weston.notices)) {
            xcb_configure_notify_event_t notice;
            std::memcpy(&notice, bytes.constData(), sizeof notice);
            QCOMPARE(QPoint(notice.x, notice.y), frame + QPoint(FakeWeston::shadow, FakeWeston::shadow));
            QCOMPARE(notice.window, id);
            QCOMPARE(QSize(notice.width, notice.height), window.size());
            QCOMPARE(notice.border_width, 0);
            QCOMPARE(notice.override_redirect, 0);
            QCOMPARE(bytes.mid(sizeof notice), QByteArray(32 - sizeof notice, '\0'));
        }
    }

    void anotherManagerIsToldNothing()
    {
        FakeWeston other("Mutter");
        QVERIFY2(other.running(), "no X server, or another window manager runs on it");
        ui::Frame window(QStringLiteral("frmtest"), QStringLiteral("Test"), ui::Border::FixedSingle, 4500, 3000,
                         QColor(0, 128, 0));
        window.finishFrame();
        window.placeAt(3000, 2250);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto id = xcb_window_t(window.winId());
        window.hide();
        QTRY_VERIFY(!other.shows(id));
        window.show();
        QTRY_VERIFY(other.shows(id));
        QVERIFY(other.notices.isEmpty());
    }

    // Each show under weston tells it where its frame stands; the manager's
    // name is asked once, and a show then sends the notice alone, and no
    // request that waits on the server. Counted by the requests the game's
    // connection sends between two of the test's own (their sequence numbers).
    void theManagersNameIsAskedOnce()
    {
        FakeWeston weston("Weston WM");
        QVERIFY2(weston.running(), "no X server, or another window manager runs on it");
        ui::Frame window(QStringLiteral("frmtest"), QStringLiteral("Test"), ui::Border::FixedSingle, 4500, 3000,
                         QColor(0, 128, 0));
        window.finishFrame();
        window.placeAt(3000, 2250);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto id = xcb_window_t(window.winId());
        QTRY_VERIFY(weston.shows(id));

        auto *c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        const auto sequence = [c] {
            const auto cookie = xcb_get_input_focus(c);
            xcb_discard_reply(c, cookie.sequence);
            return cookie.sequence;
        };
        const wm::HiddenPlace place = wm::HiddenPlace::of(window);
        QVERIFY(place.managerFrame);
        QList<unsigned> sent;
        for (int show = 0; show < 3; ++show) {
            const unsigned before = sequence();
            place.tellWeston(window, QPoint());
            sent.append(sequence() - before - 1);
        }
        // The first show may still ask who the manager is; every later one only tells.
        QCOMPARE(sent.mid(1), QList<unsigned>({1, 1}));
        QTRY_COMPARE(weston.notices.size(), 3);
    }

    // A panel across the top of the screen: the window manager's work area
    // (_NET_WORKAREA) begins below it. A title bar dragged under the panel
    // comes back at the top of the work area, where the player can take
    // hold of it again, not merely on the screen.
    void aTitleBarDraggedUnderATopPanelComesBackInsideTheWorkArea()
    {
        constexpr int panel = 40;
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(c));
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const auto atom = [c](const char *name) {
            const auto reply = held(
                xcb_intern_atom_reply(c, xcb_intern_atom(c, false, uint16_t(std::strlen(name)), name), nullptr));
            return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        };
        const xcb_atom_t workArea = atom("_NET_WORKAREA");
        const uint32_t area[] = {0, panel, screen->width_in_pixels, uint32_t(screen->height_in_pixels - panel)};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, workArea, XCB_ATOM_CARDINAL, 32, 4, area);
        xcb_flush(c);
        const auto panelGone = qScopeGuard([&] {
            xcb_delete_property(c, screen->root, workArea);
            xcb_flush(c);
            xcb_disconnect(c);
        });

        ui::Frame window(QStringLiteral("frmtest"), QStringLiteral("Test"), ui::Border::FixedSingle, 4500, 3000,
                         QColor(0, 128, 0));
        window.finishFrame();
        window.placeAt(3000, 2250);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.screen()->availableGeometry().top(), panel);
        QVERIFY(window.screen()->geometry().top() < panel);

        window.move(150, panel / 2); // under the panel, yet on the screen
        QTRY_COMPARE(window.frameGeometry().topLeft(), QPoint(150, panel / 2));
        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.frameGeometry().topLeft(), QPoint(150, panel));
    }
};

QTEST_MAIN(WindowManagerTest)
#include "tst_windowmanager.moc"
