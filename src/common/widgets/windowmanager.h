#pragma once

#include <QPoint>

#include <cstdint>
#include <optional>

class QWidget;

// What the game asks of the X server and its window manager beyond what Qt
// does for every program, so that a window shown again comes back where the
// player left it. Off X (Wayland itself, the offscreen tests) and in a build
// without xcb, there is no server to ask: the place is Qt's own, and no
// manager is told anything.
namespace wm {

// Where a window stood as it was hidden.
struct HiddenPlace
{
    // Its frame's top-left corner as Qt counts it (the client's place less
    // Qt's frame margins), what QWidget::move() takes.
    QPoint frame;
    // The top-left corner of the window manager's own frame window, in the
    // server's pixels, where a manager frames the window.
    std::optional<QPoint> managerFrame;
    // That frame window, the X server's id of it.
    std::uint32_t managerFrameWindow = 0;

    // Reads both off the X server, where there is one: a manager that moves a
    // frame without telling the window (weston's, after a drag or where it
    // placed a window itself) leaves Qt's own idea of the place behind, and
    // the server knows better.
    static HiddenPlace of(const QWidget &window);

    // Weston's window manager for XWayland keeps a hidden window in its frame
    // and maps it again at the last place it heard of, which is where its own
    // frame window stood, shadow included, and takes no request to move it:
    // it would map the window wherever it last heard of, not where the player
    // left it. As the window is shown again, this tells it that its frame
    // window stands where it stood at the hide, moved by `shift` (Qt's
    // pixels). Other managers let go of a hidden window and place it anew from
    // the window's own request; they are told nothing, as a made-up notice is
    // no business of theirs.
    void tellWeston(QWidget &window, QPoint shift) const;
};

// Puts a window that a command has just shown, or left shown, in front of the
// game's other windows and gives it the keyboard. A window manager that
// guards against windows stealing the keyboard may map a window under the one
// that has it (metacity maps Card Values under the table behind Game Info,
// yet makes it the active window once Game Info goes): the raise and the
// activation, asked for after the command's last show and hide, settle both.
void bringToFront(QWidget &window);

} // namespace wm
