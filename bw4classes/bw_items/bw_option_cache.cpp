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

cached_text& cache()
{
    static cached_text the_cache;
    return the_cache;
}
}

QString bw_option_cache::get_tag(const bw_tag_record& options, const QString& key)
{
    cached_text& c = cache();
    const QString& text = options.data;
    if (text.constData() != c.text.constData() || text.size() != c.text.size())
    {
        if (text != c.text)
            c.values.clear();
        c.text = text;
    }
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
