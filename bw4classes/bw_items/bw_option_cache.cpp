#include "bw_option_cache.h"

#include <QHash>

#include <cmath>

namespace
{
struct cached_text
{
    // Holding the text keeps its buffer alive, so a record sharing that
    // buffer has the same text without comparing it.
    QString text;
    QHash<QString, QString> values;
};

// A screen reads its options and its style's settings in turn.
constexpr int kept_texts = 4;

cached_text& cache_of(const QString& text)
{
    static cached_text cache[kept_texts];
    static int next = 0;
    for (cached_text& c : cache)
        if (c.text.constData() == text.constData() && c.text.size() == text.size())
            return c;
    for (cached_text& c : cache)
        if (c.text == text)
        {
            c.text = text;
            return c;
        }
    cached_text& c = cache[next];
    next = (next + 1) % kept_texts;
    c.text = text;
    c.values.clear();
    return c;
}
}

QString bw_option_cache::get_tag(const bw_tag_record& options, const QString& key)
{
    cached_text& c = cache_of(options.data);
    const auto found = c.values.constFind(key);
    if (found != c.values.constEnd())
        return *found;
    const QString value = options.get_tag(key);
    c.values.insert(key, value);
    return value;
}

double bw_option_cache::get_tag_double(const bw_tag_record& options, const QString& key, double default_value)
{
    bool ok = false;
    const double value = get_tag(options, key).toDouble(&ok);
    return ok && std::isfinite(value) ? value : default_value;
}
