#pragma once

#include <QApplication>
#include <QThread>
#include <QtTest>

#include <time.h>

// The window thread's own processor time in its longest event: what a row
// judges the window's responsiveness by. Wall time between the window's
// ticks also holds every wait for a processor, which a busy machine gives
// any thread at any time; the processor time the window's thread spends
// inside one event is what its own work costs. Each event delivered from
// the event loop is timed with its thread's clock, the events it sends
// meanwhile included in it. Needs the test program's application to be
// bw_test_event_cpu::application (BW_TEST_EVENT_CPU_MAIN).
class bw_test_event_cpu
{
public:
    class application : public QApplication
    {
    public:
        using QApplication::QApplication;
        bool notify(QObject* receiver, QEvent* event) override
        {
            if (depth > 0 || QThread::currentThread() != thread())
                return QApplication::notify(receiver, event);
            ++depth;
            // The receiver may be gone once its event is had.
            const char* kind = receiver->metaObject()->className();
            const int type = event->type();
            const qint64 before = thread_ns();
            const bool done = QApplication::notify(receiver, event);
            const qint64 spent = thread_ns() - before;
            --depth;
            if (spent > longest_ns)
            {
                longest_ns = spent;
                longest_what = QStringLiteral("event %1 to a %2").arg(type).arg(QLatin1String(kind));
            }
            return done;
        }
    };

    // Starts a watch: the longest event from now on.
    static void restart()
    {
        longest_ns = 0;
        longest_what.clear();
    }
    static qint64 longest_ms() { return longest_ns / 1000000; }
    // The longest event's type and receiver, as a row reports it.
    static QString longest_event() { return longest_what; }
    // The calling thread's processor time.
    static qint64 thread_ns()
    {
        timespec at{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &at);
        return static_cast<qint64>(at.tv_sec) * 1000000000 + at.tv_nsec;
    }
    // Within 2 times the plain figure and at most 100 ms above it.
    static bool near(qint64 costly_ms, qint64 plain_ms)
    {
        return costly_ms <= 2 * plain_ms && costly_ms <= plain_ms + 100;
    }

private:
    static inline int depth = 0;
    static inline qint64 longest_ns = 0;
    static inline QString longest_what;
};

// QTEST_MAIN with the application that times each event.
#define BW_TEST_EVENT_CPU_MAIN(TestObject)                                                                             \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        bw_test_event_cpu::application app(argc, argv);                                                               \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        QTEST_DISABLE_KEYPAD_NAVIGATION                                                                                \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
