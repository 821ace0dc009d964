// Form submissions from the preview pages: any request gives tagged text
// whose elements have acceptable names and end where they should.
#include "bw_tag_record.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString request = bw_tag_record::utf8_text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const bw_tag_record tags(bw_tag_record::form_body_to_tags(request));

    // Walk the elements: each begins with an allowed name and its value holds
    // no closing tag of its own, so reading them one by one uses up the text.
    int position = 0;
    int count = 0;
    while (position < tags.data.size())
    {
        if (tags.data.at(position) != QLatin1Char('<'))
            std::abort();
        const int name_end = tags.data.indexOf(QLatin1Char('>'), position);
        if (name_end < 0)
            std::abort();
        const QString name = tags.data.mid(position + 1, name_end - position - 1);
        if (name.isEmpty() || name.size() > 64)
            std::abort();
        for (const QChar c : name)
            if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                  (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_')))
                std::abort();
        const int close = tags.data.indexOf(QLatin1String("</") + name + QLatin1Char('>'), name_end);
        if (close < 0)
            std::abort();
        position = close + name.size() + 3;
        if (++count > 200)
            std::abort();
    }
    return 0;
}
