// Tagged-text operations on any text and key. The first line of the input is
// the key (a "." makes it a path); the rest is the record's text.
#include "bw_tag_record.h"

#include <cstdint>
#include <cstdlib>

namespace
{
bool simple_key(const QString& key)
{
    if (key.isEmpty())
        return false;
    for (const QChar c : key)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const int line_end = bytes.indexOf('\n');
    const QString key = QString::fromUtf8(line_end < 0 ? bytes : bytes.left(line_end));
    const QString text = line_end < 0 ? QString() : QString::fromUtf8(bytes.mid(line_end + 1));

    const bw_tag_record record(text);
    const QString value = record.get_tag(key);
    record.get_tag_int(key, 7);
    record.get_tag_double(key, 7);
    record.get_tag_list(key, QStringLiteral(","));
    record.get_tag_list_skip_empty(key, QStringLiteral("bwv66qk"));
    record.get_tag_utf8(key);

    // Series reads move forward only, and end.
    qint64 position = 0;
    for (QString v = record.read_tag_at(position, key); !v.isEmpty(); v = record.read_tag_at(position, key))
        if (position <= 0 || position > record.data.size())
            std::abort();
    int int_position = 0;
    QString name;
    for (;;)
    {
        const int before = int_position;
        if (record.next_element(key, int_position, name).isEmpty())
            break;
        if (int_position <= before || int_position > record.data.size())
            std::abort();
    }

    // take_tag gives what get_tag gives, path or not.
    bw_tag_record taken(text);
    if (taken.take_tag(key) != value)
        std::abort();

    // A value set under a key the text does not hold reads back.
    bw_tag_record written(text);
    written.set_tag(key, QStringLiteral("v"));
    if (simple_key(key) && !text.contains(QLatin1Char('<') + key + QLatin1Char('>')) &&
        written.get_tag(key) != QStringLiteral("v"))
        std::abort();
    written.set_tag(key + QStringLiteral(".inner"), value);
    written.remove_tag(key);
    written.take_tag(key);
    return 0;
}
