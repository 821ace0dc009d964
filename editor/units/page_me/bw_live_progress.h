#pragma once

#include <QString>

// A test's progress as the server writes it ("45.5", "100 %", "7.25%") in
// hundredths of a percent, 0 to 10000: the one reading of every page that
// shows a live test's progress bar.
class bw_live_progress
{
public:
    // Blanks and "%" dropped, read as a decimal number; 0 when it is none.
    static int hundredths(const QString& text);
};
