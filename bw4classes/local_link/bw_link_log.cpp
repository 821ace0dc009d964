/*
 * Limits log lines with one counter shared by the whole process. The minute is a window opened by
 * a line, not a clock minute, and it is renewed only when write() is called, so a summary of
 * dropped lines waits for the next line.
 */
#include "bw_link_log.h"

#include <QElapsedTimer>

namespace
{
struct budget
{
    std::function<qint64()> clock;
    bool started = false;
    qint64 minute_start = 0;
    int written = 0;
    int left_out = 0;
};

budget& state()
{
    static budget b;
    return b;
}

qint64 now()
{
    budget& b = state();
    if (b.clock)
        return b.clock();
    // Started on first use, so real time counts from the first call.
    static QElapsedTimer real;
    if (!real.isValid())
        real.start();
    return real.elapsed();
}
}

bool bw_link_log::write(e_log_level level, const QString& text)
{
    budget& b = state();
    const qint64 at = now();
    bw_tag_record log;
    // A window opened at 5000 ends at 65000. A time before its start, possible after set_clock(),
    // also opens a new one.
    if (!b.started || at - b.minute_start >= minute_ms || at < b.minute_start)
    {
        // The summary goes straight to the log and uses none of the new budget.
        if (b.left_out > 0)
            log.write_log(log_warning,
                          QStringLiteral("editor: ") + QString::number(b.left_out) +
                              QStringLiteral(" local link log lines were left out in the last minute"),
                          log_editor);
        b.started = true;
        b.minute_start = at;
        b.written = 0;
        b.left_out = 0;
    }
    if (b.written >= lines_per_minute)
    {
        ++b.left_out;
        return false;
    }
    ++b.written;
    log.write_log(level, text, log_editor);
    return true;
}

void bw_link_log::set_clock(std::function<qint64()> clock)
{
    state().clock = std::move(clock);
}

void bw_link_log::reset()
{
    budget& b = state();
    b.started = false;
    b.minute_start = 0;
    b.written = 0;
    b.left_out = 0;
}

int bw_link_log::left_out()
{
    return state().left_out;
}
