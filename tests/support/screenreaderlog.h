#pragma once

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

// The screen reader's end of the program, for tests that run without one:
// switches the program's accessibility on, as a reader does when it comes,
// and records what reaches the platform's bridge to the reader. It listens
// where the real bridge does, behind everything the program puts in between
// (the quiet clock's filter), so it hears exactly what a reader would.
class ScreenReaderLog
{
public:
    ScreenReaderLog();
    ~ScreenReaderLog();
    ScreenReaderLog(const ScreenReaderLog &) = delete;
    ScreenReaderLog &operator=(const ScreenReaderLog &) = delete;

    // The words of each notification shown, in order: what a reader says
    // unasked.
    QStringList announcements;
    // The notifications and the message boxes, in the order they came up, as
    // Orca says them: a notification's words, a box as "alert" and its text.
    QStringList heard;
    // Every event, as "objectName: event type".
    QStringList events;
    // The changes of text told, as "objectName: at N -'removed' +'inserted'".
    QStringList textChanges;

    QStringList takeAnnouncements();
    QStringList takeHeard();
    // What the objects of the last n announcements say now: a reader that gets
    // to an announcement late reads its words then.
    QStringList wordsNow(int n) const;
    // The events about the object of that name.
    QStringList eventsOf(const QString &objectName) const;

    static void record(QAccessibleEvent *event);

private:
    QList<QPointer<QObject>> m_announcers;
};
