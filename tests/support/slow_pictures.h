#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "bw_image_worker.h"

// While it lives, the window's timer ticks; stop gives the longest gap
// between its ticks.
class window_ticks
{
public:
    window_ticks()
    {
        since.start();
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [this] { longest = std::max(longest, since.restart()); });
        tick.start();
    }
    virtual ~window_ticks() = default;
    window_ticks(const window_ticks&) = delete;
    window_ticks& operator=(const window_ticks&) = delete;
    virtual qint64 stop()
    {
        // The stretch since the last tick counts too.
        if (tick.isActive())
            longest = std::max(longest, since.elapsed());
        tick.stop();
        return longest;
    }

private:
    QElapsedTimer since;
    QTimer tick;
    qint64 longest = 0;
};

// The same while pictures come from a worker that sleeps on each.
class slow_pictures : public window_ticks
{
public:
    explicit slow_pictures(double deadline_factor = 0.1)
    {
        bw_image_worker::set_test_fault(bw_image_worker::test_fault::slow);
        bw_image_worker::set_deadline_factor(deadline_factor);
    }
    ~slow_pictures() override { slow_pictures::stop(); }
    qint64 stop() override
    {
        bw_image_worker::set_test_fault(bw_image_worker::test_fault::none);
        bw_image_worker::set_deadline_factor(1);
        return window_ticks::stop();
    }
};

// The window's ticks, with pictures from a slow worker or as they come.
inline std::unique_ptr<window_ticks> ticks_while(bool slow, double deadline_factor)
{
    if (slow)
        return std::make_unique<slow_pictures>(deadline_factor);
    return std::make_unique<window_ticks>();
}
