// Posted answers: any answer written with the escape words reads back as
// typed (line ends as one newline) and holds no "<"; any posted text reads
// back without a fault.
#include "bw_answer_escape.h"
#include "bw_tag_record.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = bw_tag_record::utf8_text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString typed = text;
    typed.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    typed.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QString escaped = bw_answer_escape::escape(text);
    if (escaped.contains(QLatin1Char('<')) || escaped.contains(QLatin1Char(',')) ||
        bw_answer_escape::unescape(escaped) != typed)
        std::abort();
    // An answer without "<" and without a typed word is written with the six
    // words alone, byte for byte as before. (Its words may still meet so that
    // "__bw_b__" shows across two of them: "__'bw_b'" does.)
    if (!typed.contains(QLatin1Char('<')) && !typed.contains(QLatin1String("__bw_")))
    {
        QString six = typed;
        six.replace(QLatin1Char('"'), QLatin1String("__bw_d_quote__"));
        six.replace(QLatin1Char('\''), QLatin1String("__bw_s_quote__"));
        six.replace(QLatin1Char(','), QLatin1String("__bw_comma__"));
        six.replace(QLatin1Char(' '), QLatin1String("__bw_space__"));
        six.replace(QLatin1Char('+'), QLatin1String("__bw_plus__"));
        six.replace(QLatin1Char('\n'), QLatin1String("__bw_return__"));
        if (escaped != six)
            std::abort();
    }
    bw_answer_escape::unescape(text);
    return 0;
}
