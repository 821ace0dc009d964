/*
 * Reads a progress text by dropping blanks and percent signs, scaling by 100 and clamping the
 * result.
 */
#include "bw_live_progress.h"

#include <QtMath>

int bw_live_progress::hundredths(const QString& text)
{
    QString number = text;
    number.remove(QLatin1Char(' '));
    number.remove(QLatin1Char('%'));
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !qIsFinite(value))
        return 0;
    const double scaled = value * 100.0;
    if (scaled <= 0)
        return 0;
    // Clamped before rounding, so a huge number cannot overflow the int; "7.25%" passes both
    // limits and gives 725.
    if (scaled >= 10000)
        return 10000;
    return int(qRound(scaled));
}
