#pragma once

// One factor for every interval of objects, items and screens (edit points,
// key, redisplay and track timers, highlight removal, deferred deletions,
// animations). It is 1 in the product; a test sets it in its own process to
// run the same timers faster. It is never read from outside the process.
class bw_time_scale
{
public:
    // The interval to use for a nominal one in milliseconds: scaled, rounded,
    // never below 0 (a nominal 0 stays 0, a positive one at least 1).
    static int ms(int nominal);
    static double factor();
    // Factors at or below 0 are refused (the factor stays as it was).
    static void set_factor(double factor);
};
