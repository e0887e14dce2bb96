#include "windowmanager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#if defined(KOV_HAVE_XCB) && QT_CONFIG(xcb)
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>
#define KOV_X11 1
#endif

namespace wm {

#ifdef KOV_X11
namespace {

template<typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template<typename Reply>
XcbReply<Reply> held(Reply *reply)
{
    return XcbReply<Reply>(reply, &std::free);
}

// The game's connection to the X server, or none off X: the offscreen
// platform answers to the same interface without one.
xcb_connection_t *connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Whether the window manager is weston's own for XWayland, by the name it
// gives its supporting window. Asked once for each manager and kept: every
// show of a window would otherwise wait on the server six times for the same
// answer. A manager that takes over writes the root's supporting window anew,
// which sends the answer to be asked again.
class ManagerIdentity final : public QAbstractNativeEventFilter
{
public:
    explicit ManagerIdentity(xcb_connection_t *c) : m_c(c)
    {
        const std::string_view names[] = {"_NET_SUPPORTING_WM_CHECK", "_NET_WM_NAME", "UTF8_STRING"};
        xcb_intern_atom_cookie_t asked[3];
        for (int i = 0; i < 3; ++i)
            asked[i] = xcb_intern_atom(c, false, uint16_t(names[i].size()), names[i].data());
        xcb_atom_t *atoms[] = {&m_check, &m_name, &m_utf8};
        for (int i = 0; i < 3; ++i)
            if (const auto reply = held(xcb_intern_atom_reply(c, asked[i], nullptr)))
                *atoms[i] = reply->atom;
        qGuiApp->installNativeEventFilter(this);
    }

    bool isWeston(xcb_window_t root)
    {
        if (!m_known) {
            m_weston = ask(root);
            m_known = true;
        }
        return m_weston;
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<const xcb_property_notify_event_t *>(event)->atom == m_check)
            m_known = false;
        return false;
    }

private:
    bool ask(xcb_window_t root) const
    {
        const auto property = [this](xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
            return held(
                xcb_get_property_reply(m_c, xcb_get_property(m_c, false, window, name, type, 0, 64), nullptr));
        };
        if (m_check == XCB_ATOM_NONE || m_name == XCB_ATOM_NONE || m_utf8 == XCB_ATOM_NONE)
            return false;
        const auto supporting = property(root, m_check, XCB_ATOM_WINDOW);
        if (!supporting || supporting->format != 32 || xcb_get_property_value_length(supporting.get()) < 4)
            return false;
        const auto named =
            property(*static_cast<xcb_window_t *>(xcb_get_property_value(supporting.get())), m_name, m_utf8);
        return named && std::string_view(static_cast<const char *>(xcb_get_property_value(named.get())),
                                         xcb_get_property_value_length(named.get())) == "Weston WM";
    }

    xcb_connection_t *m_c;
    xcb_atom_t m_check = XCB_ATOM_NONE;
    xcb_atom_t m_name = XCB_ATOM_NONE;
    xcb_atom_t m_utf8 = XCB_ATOM_NONE;
    bool m_known = false;
    bool m_weston = false;
};

bool isWestonsManager(xcb_connection_t *c, xcb_window_t root)
{
    // The game's one connection to the server, for the whole run.
    static ManagerIdentity identity(c);
    return identity.isWeston(root);
}

// The X server counts in the screen's own pixels; scaling keeps each
// screen's top-left corner where it is.
QPoint fromServer(const QWidget &window, QPoint place)
{
    const QScreen *room = window.screen();
    const QPoint origin = room ? room->geometry().topLeft() : QPoint();
    const qreal scale = room ? room->devicePixelRatio() : 1.0;
    return origin + (place - origin) / scale;
}

qreal scaleOf(const QWidget &window) { return window.screen() ? window.screen()->devicePixelRatio() : 1.0; }

} // namespace

HiddenPlace HiddenPlace::of(const QWidget &window)
{
    HiddenPlace place{window.frameGeometry().topLeft(), std::nullopt};
    xcb_connection_t *c = connection();
    if (!c || !window.testAttribute(Qt::WA_WState_Created))
        return place;
    // Two waits on the server, each for questions asked together: where the
    // window stands and who frames it, then where the frame stands.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto treeAsked = xcb_query_tree(c, id);
    const auto onRootAsked = xcb_translate_coordinates(c, id, root, 0, 0);
    const auto tree = held(xcb_query_tree_reply(c, treeAsked, nullptr));
    const auto onRoot = held(xcb_translate_coordinates_reply(c, onRootAsked, nullptr));
    if (!tree || !onRoot)
        return place;
    // Qt's frame margins hold whatever a drag does to the place.
    const QPoint margins = window.geometry().topLeft() - window.frameGeometry().topLeft();
    place.frame = fromServer(window, QPoint(onRoot->dst_x, onRoot->dst_y)) - margins;
    if (tree->parent != tree->root && tree->parent != XCB_WINDOW_NONE) {
        const auto frameAsked = xcb_get_geometry(c, tree->parent);
        const auto frameOnRootAsked = xcb_translate_coordinates(c, tree->parent, tree->root, 0, 0);
        const auto frame = held(xcb_get_geometry_reply(c, frameAsked, nullptr));
        const auto frameOnRoot = held(xcb_translate_coordinates_reply(c, frameOnRootAsked, nullptr));
        if (frame && frameOnRoot) {
            place.managerFrame = QPoint(frameOnRoot->dst_x - frame->border_width, frameOnRoot->dst_y - frame->border_width);
            place.managerFrameWindow = tree->parent;
        }
    }
    return place;
}

void HiddenPlace::tellWeston(QWidget &window, QPoint shift) const
{
    xcb_connection_t *c = connection();
    if (!c || !managerFrame || managerFrameWindow == 0)
        return;
    // The frame the window was hidden in: weston keeps a hidden window in it.
    const xcb_window_t frameWindow = managerFrameWindow;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (!isWestonsManager(c, root))
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    // The place weston hears is the corner of its frame as drawn, and its
    // frame window reaches a shadow's width (its theme's margin) beyond it.
    constexpr QPoint westonShadow(32, 32);
    const qreal scale = scaleOf(window);
    const QPoint at = *managerFrame + westonShadow + shift * scale;
    xcb_configure_notify_event_t notice{};
    notice.response_type = XCB_CONFIGURE_NOTIFY;
    notice.event = frameWindow;
    notice.window = id;
    notice.above_sibling = XCB_WINDOW_NONE;
    notice.x = static_cast<int16_t>(at.x());
    notice.y = static_cast<int16_t>(at.y());
    notice.width = static_cast<uint16_t>(std::lround(window.width() * scale));
    notice.height = static_cast<uint16_t>(std::lround(window.height() * scale));
    // An event goes to the server as the protocol carries every event, 32
    // bytes, whatever its own struct measures (a configure notice's is 28):
    // xcb_send_event copies 32, so the rest is zeros of our own.
    std::array<char, 32> wire{};
    static_assert(sizeof notice <= wire.size());
    std::memcpy(wire.data(), &notice, sizeof notice);
    xcb_send_event(c, false, frameWindow, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, wire.data());
    xcb_flush(c);
}

#else

HiddenPlace HiddenPlace::of(const QWidget &window) { return {window.frameGeometry().topLeft(), std::nullopt}; }

void HiddenPlace::tellWeston(QWidget &, QPoint) const {}

#endif

void bringToFront(QWidget &window)
{
    if (!window.isVisible())
        return;
    window.raise();
    window.activateWindow();
}

} // namespace wm
