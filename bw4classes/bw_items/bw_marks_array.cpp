/*
 * Turns stored marks text into entries, and mark numbers into stored text or whole numbers. Menu
 * and field values pass through read_entries, which hands each part to read_entry; drag values are
 * tagged records and have their own reader. Nothing is kept between calls, and malformed numbers
 * become defaults, not errors.
 */
#include "bw_marks_array.h"

#include "bw_tag_record.h"

#include <cmath>
#include <limits>

QList<bw_marks_array::entry> bw_marks_array::read_entries(const QString& value, bool pad)
{
    QList<entry> entries;
    const QStringList parts = value.split("<b6w>", Qt::SkipEmptyParts);
    for (const QString& part : parts)
    {
        if (entries.size() >= max_entries)
            break;
        entries.append(read_entry(part));
    }
    // Reading an empty part gives an empty text and a mark of 0.
    while (pad && entries.size() < max_entries)
        entries.append(read_entry(QString()));
    return entries;
}

bw_marks_array::entry bw_marks_array::read_entry(const QString& part)
{
    QStringList fields = part.split("<q3m>");
    while (fields.size() < 2)
        fields.append("0");
    entry e;
    e.text = fields[0];
    e.mark_field = fields[1];
    bool whole = false;
    const int mark = e.mark_field.toInt(&whole, 10);
    e.mark = whole ? mark : 0;
    bool number = false;
    const double shown = e.mark_field.toDouble(&number);
    // A field of "250" gives mark 250 and shown 2.5; "12.5" is no whole number, so mark is 0 while
    // shown is 0.125.
    e.shown = number && std::isfinite(shown) ? shown / 100 : 0;
    return e;
}

QList<bw_marks_array::drag_entry> bw_marks_array::read_drag_entries(const QString& value)
{
    QList<drag_entry> entries;
    for (const QString& part : value.split("<b6w>"))
    {
        const bw_tag_record record(part);
        drag_entry e;
        e.sid = record.get_tag("sid");
        e.mark = record.get_tag_double("mk", 0);
        e.state = static_cast<int>(record.get_tag_int("tg", 2));
        entries.append(e);
    }
    return entries;
}

QString bw_marks_array::write_mark(double hundredths)
{
    return QString::number(hundredths, 'g', 10);
}

int bw_marks_array::whole_mark(double hundredths)
{
    if (!std::isfinite(hundredths))
        return 0;
    // Clamping comes before the cast, because converting an out-of-range double to int is
    // undefined.
    if (hundredths >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (hundredths <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(hundredths);
}
