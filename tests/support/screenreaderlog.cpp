/*
 * Records the accessibility events that reach a bridge plugin linked into the test program, so a
 * test can read what a screen reader would be told. Constructing a ScreenReaderLog makes it the
 * global log and switches the platform's accessibility on. The imported plugin then makes a
 * LogBridge, whose updates go to the static record, which appends to the current log's lists and
 * drops events while no log exists. The take methods empty a list as they return it, and wordsNow
 * rereads the announcing objects through guarded pointers.
 */
#include "screenreaderlog.h"

#include <QAccessibleBridge>
#include <QAccessibleBridgePlugin>
#include <QMetaEnum>
#include <QtPlugin>
#include <algorithm>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

// Set by the constructor and cleared by the destructor; record drops every event while it is null.
ScreenReaderLog *g_log = nullptr;

// The platform hands every event that no handler of the program took to the
// accessibility bridges it found, as it does to the reader's own bridge.
class LogBridge final : public QAccessibleBridge
{
public:
    void setRootObject(QAccessibleInterface *) override {}
    // The bridge keeps no state of its own: each event goes straight to the static record.
    void notifyAccessibilityUpdate(QAccessibleEvent *event) override { ScreenReaderLog::record(event); }
};

// The platform keeps the bridge it made until the program ends, and on some
// platforms never deletes it: held here, it is still in hand at the end.
LogBridge *g_bridge = nullptr;

} // namespace

class ScreenReaderLogBridgePlugin final : public QAccessibleBridgePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QAccessibleBridgeFactoryInterface_iid FILE "screenreaderlog.json")
public:
    // The new bridge is also kept in g_bridge, so it is still reachable at the end of the program.
    QAccessibleBridge *create(const QString &) override { return g_bridge = new LogBridge; }
};

// Imports the plugin statically, so the platform can find the bridge without any plugin directory.
Q_IMPORT_PLUGIN(ScreenReaderLogBridgePlugin)

ScreenReaderLog::ScreenReaderLog()
{
    g_log = this;
    // Without a reader on the bus Qt passes no event on at all.
    if (QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
        platform->setActive(true);
}

ScreenReaderLog::~ScreenReaderLog() { g_log = nullptr; }

// std::exchange hands back the list gathered so far and leaves an empty one, so a second call
// straight after returns nothing.
QStringList ScreenReaderLog::takeAnnouncements() { return std::exchange(announcements, {}); }

QStringList ScreenReaderLog::takeHeard() { return std::exchange(heard, {}); }

QStringList ScreenReaderLog::wordsNow(int n) const
{
    QStringList out;
    // Starts n entries from the end, clamped at 0: with 3 announcers, n = 5 reads all 3 and n = 1
    // reads only the last. The take methods never empty m_announcers, so this counts over every
    // announcement since construction.
    for (qsizetype i = std::max<qsizetype>(0, m_announcers.size() - n); i < m_announcers.size(); ++i) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(m_announcers[i]);
        // A deleted announcer leaves a null QPointer, for which no interface is found, and
        // "(gone)" is written instead of a name.
        out << (iface ? iface->text(QAccessible::Name) : QStringLiteral("(gone)"));
    }
    return out;
}

QStringList ScreenReaderLog::eventsOf(const QString &objectName) const
{
    QStringList out;
    for (const QString &e : events)
        if (e.startsWith(objectName + QStringLiteral(": ")))
            out << e;
    return out;
}

void ScreenReaderLog::record(QAccessibleEvent *event)
{
    if (!g_log)
        return;
    QObject *object = event->object();
    const QString type = QString::fromLatin1(QMetaEnum::fromType<QAccessible::Event>().valueToKey(event->type()));
    g_log->events << QStringLiteral("%1: %2").arg(object ? object->objectName() : QStringLiteral("?"), type);
    // Events with no object are logged under "?", both here and in the event line above.
    const QString name = object ? object->objectName() : QStringLiteral("?");
    auto change = [&](int at, const QString &removed, const QString &inserted) {
        g_log->textChanges << QStringLiteral("%1: at %2 -'%3' +'%4'").arg(name).arg(at).arg(removed, inserted);
    };
    // The three text event classes carry different parts of a change; the part an event lacks is
    // logged as ''. For example, inserting "ab" at 3 logs "field: at 3 -'' +'ab'".
    if (event->type() == QAccessible::TextUpdated) {
        const auto *e = static_cast<QAccessibleTextUpdateEvent *>(event);
        change(e->changePosition(), e->textRemoved(), e->textInserted());
    } else if (event->type() == QAccessible::TextInserted) {
        const auto *e = static_cast<QAccessibleTextInsertEvent *>(event);
        change(e->changePosition(), QString(), e->textInserted());
    } else if (event->type() == QAccessible::TextRemoved) {
        const auto *e = static_cast<QAccessibleTextRemoveEvent *>(event);
        change(e->changePosition(), e->textRemoved(), QString());
    }
    QAccessibleInterface *iface = event->accessibleInterface();
    // An event with no interface is still logged as an event and as a text change above, but it
    // cannot be an announcement or an alert.
    if (!iface)
        return;
    // Only a notification becoming shown counts as an announcement. Its words go to both lists,
    // and its object is kept for wordsNow.
    if (event->type() == QAccessible::ObjectShow && iface->role() == QAccessible::Notification) {
        const QString words = iface->text(QAccessible::Name);
        g_log->announcements << words;
        g_log->heard << words;
        g_log->m_announcers << object;
    } else if (event->type() == QAccessible::Alert) {
        // An alert goes only to heard, prefixed with "alert ", so heard interleaves notifications
        // and alerts in the order they arrived.
        g_log->heard << QStringLiteral("alert ") + iface->text(QAccessible::Name);
    }
}

#include "screenreaderlog.moc"
