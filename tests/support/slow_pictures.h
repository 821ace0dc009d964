#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "bw_image_worker.h"
#include "window_thread_time.h"

// While it lives, the window's timer ticks every 5 ms. Given a widget, a key
// is also pressed on it every 10 ms from a thread of its own, as a person's
// keys come whatever the window is doing. stop gives the longest gap
// between the ticks; finish gives that, the longest wait of a press until
// the widget had it, and the window thread's longest event in processor
// time, the one of these a loaded machine does not stretch. The widget
// outlives the watch.
class window_ticks : public QObject
{
public:
    struct figures
    {
        qint64 gap_ms = 0;
        qint64 key_ms = 0;
        int presses = 0;
        qint64 cpu_ms = 0;
    };

    explicit window_ticks(QWidget* keys_to = nullptr) : target(keys_to)
    {
        clock.start();
        since_tick.start();
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout,
                         [this] { found.gap_ms = std::max(found.gap_ms, since_tick.restart()); });
        tick.start();
        if (!target)
            return;
        pressing = true;
        target->installEventFilter(this);
        presser = std::thread([this] {
            while (pressing.load())
            {
                QCoreApplication::postEvent(target, new timed_press(clock.nsecsElapsed()));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~window_ticks() override { finish(); }
    window_ticks(const window_ticks&) = delete;
    window_ticks& operator=(const window_ticks&) = delete;

    qint64 stop() { return finish().gap_ms; }
    // The window thread's longest event: its receiver's class and type.
    QString longest_event() const { return thread_time.longest_event(); }
    figures finish()
    {
        if (!tick.isActive())
            return found;
        if (pressing.exchange(false))
        {
            presser.join();
            // The presses still on their way count as they are had.
            QCoreApplication::sendPostedEvents(target, QEvent::KeyPress);
            target->removeEventFilter(this);
        }
        // The stretch since the last tick counts too.
        found.gap_ms = std::max(found.gap_ms, since_tick.elapsed());
        found.cpu_ms = thread_time.stop();
        tick.stop();
        ended();
        return found;
    }

protected:
    // Runs once, when the watch stops.
    virtual void ended() {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* press = watched == target && event->type() == QEvent::KeyPress ? dynamic_cast<timed_press*>(event)
                                                                              : nullptr;
        if (!press)
            return false;
        found.key_ms = std::max(found.key_ms, (clock.nsecsElapsed() - press->made_at) / 1000000);
        ++found.presses;
        return true;
    }

private:
    // A key press that knows when it was made.
    class timed_press : public QKeyEvent
    {
    public:
        explicit timed_press(qint64 at) : QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier), made_at(at) {}
        const qint64 made_at;
    };

    QWidget* target;
    window_thread_time thread_time;
    QElapsedTimer clock;
    QElapsedTimer since_tick;
    QTimer tick;
    figures found;
    std::atomic<bool> pressing{false};
    std::thread presser;
};

// The same while pictures come from a worker that sleeps on each.
class slow_pictures : public window_ticks
{
public:
    explicit slow_pictures(double deadline_factor = 0.1, QWidget* keys_to = nullptr) : window_ticks(keys_to)
    {
        bw_image_worker::set_test_fault(bw_image_worker::test_fault::slow);
        bw_image_worker::set_deadline_factor(deadline_factor);
    }
    ~slow_pictures() override { finish(); }

protected:
    void ended() override
    {
        bw_image_worker::set_test_fault(bw_image_worker::test_fault::none);
        bw_image_worker::set_deadline_factor(1);
    }
};

// The window's ticks, with pictures from a slow worker or as they come.
inline std::unique_ptr<window_ticks> ticks_while(bool slow, double deadline_factor)
{
    if (slow)
        return std::make_unique<slow_pictures>(deadline_factor);
    return std::make_unique<window_ticks>();
}
