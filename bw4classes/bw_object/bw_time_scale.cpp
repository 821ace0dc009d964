/*
 * Multiplies nominal timer intervals by one factor shared across the process; at 0.01 an interval
 * of 30 gives 0.3, rounds to 0 and becomes 1.
 */
#include "bw_time_scale.h"

#include <cmath>

namespace
{
double time_factor = 1.0;
}

int bw_time_scale::ms(int nominal)
{
    if (nominal <= 0)
        return 0;
    const long scaled = std::lround(nominal * time_factor);
    return scaled < 1 ? 1 : static_cast<int>(scaled);
}

double bw_time_scale::factor()
{
    return time_factor;
}

void bw_time_scale::set_factor(double factor)
{
    if (factor > 0)
        time_factor = factor;
}
