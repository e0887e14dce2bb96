#include "accessibility.h"

#include "announcer.h"
#include "controlstate.h"
#include "keyboardkeeper.h"
#include "messages.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QStringList>

#include <utility>

namespace ui {

namespace {

// One announcement: a child of the window without size or paint. Orca
// presents an object of the notification role whole the moment it is shown;
// changes of name or text elsewhere than at the focus it lets pass unsaid.
class Notice final : public QWidget
{
public:
    explicit Notice(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("announcement"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 0, 0);
        hide();
    }

    QString words;
    qint64 shownAt = 0;
};

qint64 steadyNow()
{
    static QElapsedTimer since;
    if (!since.isValid())
        since.start();
    return since.elapsed();
}

qint64 (*g_noticeClock)() = steadyNow;

class NoticeAccessible final : public QAccessibleWidget
{
public:
    explicit NoticeAccessible(Notice *notice) : QAccessibleWidget(notice, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const Notice *>(widget())->words;
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *noticeFactory(const QString &, QObject *object)
{
    if (auto *notice = dynamic_cast<Notice *>(object))
        return new NoticeAccessible(notice);
    return nullptr;
}

const char *const kHiddenFromReader = "hiddenFromReader";

// Shown on the screen, but not to a reader: it tells the reader what another
// control already says.
class UnseenAccessible final : public QAccessibleWidget
{
public:
    explicit UnseenAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
};

QAccessibleInterface *unseenFactory(const QString &, QObject *object)
{
    if (object && object->isWidgetType() && object->property(kHiddenFromReader).toBool())
        return new UnseenAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

// The announcements of one window, in the order said: what is said in one go
// is one notification.
//
// What Orca 43 does with them: it reads a notification's words when it gets
// round to the event and queues all it says, never cutting a notification
// off for the next; so a notification shown just before a message box is
// said whole, and then the box ("alert ..."). Qt makes the box the active
// window before it lets the table go, and Orca, which stops speaking when its
// active window goes, lets the table go unremarked. It does stop when the box
// goes, and the table is in front again only a moment later: so what is said
// under a box, or after its OK, is told once the window is in front again.
class NoticeBoard final : public QObject
{
public:
    NoticeBoard(QWidget *client, Announcer &announcer, MessageService &messages)
        : QObject(client), m_client(client), m_messages(messages)
    {
        static const bool factoryInstalled = [] {
            QAccessible::installFactory(noticeFactory);
            return true;
        }();
        Q_UNUSED(factoryInstalled);
        connect(&announcer, &Announcer::said, this, &NoticeBoard::hold);
        connect(&messages, &MessageService::opened, this, &NoticeBoard::beforeMessage);
        client->window()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
            tellLater();
        // What was told stays told: shown again with its window, a notice
        // would be read out again.
        if (event->type() == QEvent::Hide)
            for (Notice *notice : std::as_const(m_notices))
                notice->hide();
        return false;
    }

private:
    // Long enough for a reader, however busy, to have read a notice shown
    // before its words are changed for a new one.
    static constexpr qint64 kReadWithinMs = 60000;
    // Notices kept for a window at most, whatever a minute brings: the oldest
    // goes first when they are all fresh.
    static constexpr qsizetype kMostNotices = 16;

    struct Held
    {
        QString text;
        const QObject *line;
    };

    void hold(const QString &text, const QObject *line)
    {
        // A line's remark that nobody could see, its window hidden, is old
        // news once the line says another.
        if (line && !m_client->window()->isVisible())
            m_held.removeIf([line](const Held &h) { return h.line == line; });
        m_held.append({text, line});
        m_fresh = true;
        // Said from inside a handler: all it says goes together, once it has
        // let the event loop run.
        tellLater();
    }

    void tellLater() { QMetaObject::invokeMethod(this, &NoticeBoard::tellIfInFront, Qt::QueuedConnection); }

    bool inFront() const
    {
        const QWidget *window = m_client->window();
        return window->isVisible() && window->isActiveWindow() && !QApplication::activeModalWidget()
               && !m_messages.isOpen();
    }

    void tellIfInFront()
    {
        m_fresh = false;
        if (inFront())
            tell();
    }

    // A message comes up just after something was said here: that is what
    // brought it, so it goes first, with all that waited before it. A hidden
    // window shows no reader anything; its words wait for it.
    void beforeMessage()
    {
        if (m_fresh && m_client->window()->isVisible())
            tell();
    }

    void tell()
    {
        m_fresh = false;
        if (m_held.isEmpty())
            return;
        QStringList words;
        for (const Held &h : std::exchange(m_held, {}))
            words << h.text;
        Notice *notice = freeNotice();
        notice->hide();
        notice->words = words.join(QLatin1Char(' '));
        notice->shownAt = g_noticeClock();
        notice->show();
    }

    // A notice keeps its words until a reader has surely read them.
    Notice *freeNotice()
    {
        const qint64 now = g_noticeClock();
        Notice *oldest = nullptr;
        for (Notice *notice : std::as_const(m_notices)) {
            if (now - notice->shownAt >= kReadWithinMs)
                return notice;
            if (!oldest || notice->shownAt < oldest->shownAt)
                oldest = notice;
        }
        if (m_notices.size() >= kMostNotices)
            return oldest;
        m_notices << new Notice(m_client);
        return m_notices.last();
    }

    QWidget *m_client;
    MessageService &m_messages;
    QList<Held> m_held;
    // Something was said that the reader has not been offered yet: a message
    // that comes up before it is (a box later in the same handler, or a
    // settlement posted ahead of the telling) is what it brought.
    bool m_fresh = false;
    QList<Notice *> m_notices;
};

// The quiet box being rewritten by the program at this moment, if any.
QWidget *g_rewriting = nullptr;
QAccessible::UpdateHandler g_nextHandler = nullptr;

void quietFilter(QAccessibleEvent *event)
{
    if (g_rewriting && event->object() == g_rewriting)
        return;
    if (g_nextHandler) {
        g_nextHandler(event);
        return;
    }
    // Nothing else listens in the program: the platform's own bridge to the
    // screen reader takes the event, as it would without this filter.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(quietFilter);
}

const char *const kQuietRewrites = "quietRewrites";

} // namespace

void setNoticeClock(qint64 (*now)()) { g_noticeClock = now ? now : steadyNow; }

void announce(QWidget *client, Announcer &announcer, MessageService &messages)
{
    new NoticeBoard(client, announcer, messages);
}

void hideFromReader(QWidget *widget)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(unseenFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    widget->setProperty(kHiddenFromReader, true);
    // An interface made for it before (a reader listening as it was built) goes.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
    if (made && !dynamic_cast<UnseenAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void keepKeyboardPlace(QWidget *client) { new KeyboardKeeper(client); }

void keepRewritesQuiet(QLineEdit *box)
{
    box->setProperty(kQuietRewrites, true);
    // Put in front of whatever handler there is now, once: the filter passes
    // everything else on to it.
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(quietFilter);
    if (previous != quietFilter)
        g_nextHandler = previous;
}

QuietRewrite::QuietRewrite(QWidget *widget) : m_previous(g_rewriting)
{
    if (widget && widget->property(kQuietRewrites).toBool())
        g_rewriting = widget;
}

QuietRewrite::~QuietRewrite() { g_rewriting = m_previous; }

void nameWithValue(QWidget *widget, ControlState &state,
                   std::function<QString(const QString &text)> name)
{
    auto rename = [widget, &state, name = std::move(name)] {
        widget->setAccessibleName(name(state.text()));
    };
    rename();
    QObject::connect(&state, &ControlState::changed, widget, rename);
}

} // namespace ui
