#pragma once

#include <QString>

// Hears of every lookup in a tagged-text record that finds no element, with
// the key and the record looked in. Nothing listens in the programs; a test
// that drives the whole editor listens to catch texts the installed
// specification lacks (a missing text shows as nothing at all).
class bw_missing_key_watch
{
public:
    using handler = void (*)(const QString& key, const QString& record);

    static void set(handler listener) { current = listener; }
    static void report(const QString& key, const QString& record)
    {
        if (current)
            current(key, record);
    }

private:
    static inline handler current = nullptr;
};
