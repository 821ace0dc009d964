#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

#include "bw_tag_record.h"

// The local link's log lines, with a budget per minute. Any process on the
// machine can make the link write a line (a refused message, a dropped
// connection), so a flood must not fill the editor's log; one budget serves
// the whole process because the lines go to one log.
class bw_link_log
{
public:
    // Enough for every line a real exchange writes in a minute.
    static constexpr int lines_per_minute = 30;
    static constexpr qint64 minute_ms = 60 * 1000;

    // Writes the line in category editor when the minute's budget allows; a
    // line left out is counted, and the count is written before the first
    // line of a later minute. True when the line was written.
    static bool write(e_log_level level, const QString& text);

    // Seam: milliseconds of a clock that never goes back. Tests move it; an
    // empty function restores the real one.
    static void set_clock(std::function<qint64()> clock);
    // Starts a fresh minute with nothing left out.
    static void reset();
    // Lines left out in the current minute.
    static int left_out();
};
