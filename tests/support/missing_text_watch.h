#pragma once
// Lookups of a text that the installed specification lacks, as the main-job
// tests watch for them: a person would see the key, or nothing.

#include <QSet>
#include <QString>
#include <QStringList>

#include "bw_missing_key_watch.h"

namespace missing_text_watch
{
// Lookups that found nothing in the specification or one of its sections.
inline QStringList missing;
// Start of every section of the installed specification, to tell a lookup in
// the texts from one in data.
inline QSet<QString> record_starts;

inline QString record_start(const QString& record)
{
    return record.left(160);
}

// Text keys by the specification's naming; other elements of a section are
// settings and definitions, several of them optional.
inline bool text_key(const QString& key)
{
    const QString last = key.section(QLatin1Char('.'), -1);
    for (const char* end : {"_label", "_warning", "_question", "_message", "_tooltip", "_title"})
        if (last.endsWith(QLatin1String(end)))
            return true;
    return false;
}

inline void note(const QString& key, const QString& record)
{
    if (!text_key(key) || record.size() < 160 || !record_starts.contains(record_start(record)))
        return;
    if (!missing.contains(key))
        missing.append(key);
}

// Every element of the specification that holds elements, as a text record
// the program may look in.
inline void collect_sections(const QString& text, int depth)
{
    if (depth > 3)
        return;
    record_starts.insert(record_start(text));
    int at = 0;
    while (true)
    {
        const int open = text.indexOf(QLatin1Char('<'), at);
        if (open < 0)
            return;
        const int close = text.indexOf(QLatin1Char('>'), open);
        if (close < 0)
            return;
        const QString name = text.mid(open + 1, close - open - 1);
        if (name.startsWith(QLatin1Char('/')) || name.isEmpty())
        {
            at = close + 1;
            continue;
        }
        const int end = text.indexOf(QStringLiteral("</") + name + QLatin1Char('>'), close);
        if (end < 0)
        {
            at = close + 1;
            continue;
        }
        const QString value = text.mid(close + 1, end - close - 1);
        if (value.contains(QLatin1Char('<')) && value.size() >= 160)
            collect_sections(value, depth + 1);
        at = end + name.size() + 3;
    }
}

// Watches every lookup from now on; false when the specification has too few
// sections to tell texts from data.
inline bool start(const QString& specification)
{
    collect_sections(specification, 0);
    bw_missing_key_watch::set(note);
    return record_starts.size() > 10;
}
} // namespace missing_text_watch
