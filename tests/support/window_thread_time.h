#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <ctime>

// What the window's thread itself spends on its events, whatever else the
// machine runs: the thread's processor time from the start of each event it
// is handed to the start of the next (an event handled inside another cuts
// it, as the window answered there), and the longest of these. A busy
// machine stretches the window's wall time, not this. Made and read on the
// window's thread.
class window_thread_time : public QObject
{
public:
    window_thread_time() : last(now_ns())
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~window_thread_time() override { stop(); }
    window_thread_time(const window_thread_time&) = delete;
    window_thread_time& operator=(const window_thread_time&) = delete;

    // The longest event so far, in milliseconds; the stretch since the last
    // event counts too.
    qint64 longest_ms() const { return (watching ? std::max(longest_ns, now_ns() - last) : longest_ns) / 1000000; }
    // Ends the watch and gives the longest event.
    qint64 stop()
    {
        if (watching)
        {
            longest_ns = std::max(longest_ns, now_ns() - last);
            QCoreApplication::instance()->removeEventFilter(this);
            watching = false;
        }
        return longest_ns / 1000000;
    }

    // Which event was the longest: its receiver's class and its type.
    QString longest_event() const
    {
        return longest_class ? QStringLiteral("%1 %2").arg(QLatin1String(longest_class)).arg(longest_type) : QString();
    }

    // Whether the window's longest event with costly pictures is near the
    // same with plain ones: within twice plain and at most 100 ms above it.
    // Plain is counted as at least a frame's worth (20 ms): a window that
    // spends next to nothing on plain pictures may spend a paint on others.
    static bool near_plain(qint64 costly_ms, qint64 plain_ms)
    {
        const qint64 plain = std::max<qint64>(plain_ms, 20);
        return costly_ms <= 2 * plain && costly_ms <= plain + 100;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (QThread::currentThread() == thread())
        {
            const qint64 at = now_ns();
            if (at - last > longest_ns)
            {
                longest_ns = at - last;
                longest_class = last_class;
                longest_type = last_type;
            }
            last = at;
            last_class = watched ? watched->metaObject()->className() : nullptr;
            last_type = event->type();
        }
        return false;
    }

private:
    static qint64 now_ns()
    {
        timespec at{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &at);
        return static_cast<qint64>(at.tv_sec) * 1000000000 + at.tv_nsec;
    }

    qint64 last;
    qint64 longest_ns = 0;
    bool watching = true;
    const char* last_class = nullptr;
    int last_type = 0;
    const char* longest_class = nullptr;
    int longest_type = 0;
};
