// An import file of any bytes under both rule sets: the rows never outnumber
// the lines, every cell is bounded and holds no separator, line end or quote.
#include "bw_text_import.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void check(const QByteArray& bytes, bw_text_import::rules rule_set)
{
    const bw_text_import::result r = bw_text_import::parse(bytes, rule_set);
    if (!r.ok)
    {
        if (r.error_key.isEmpty() || !r.rows.isEmpty())
            abort();
        return;
    }
    if (r.rows.size() > bytes.count('\n') + bytes.count('\r') + 1)
        abort();
    for (const QStringList& cells : r.rows)
    {
        // n separators make n + 1 cells, so a line of separators alone has
        // one cell more than it has characters.
        if (cells.isEmpty() || cells.size() > bytes.size() + 1)
            abort();
        for (const QString& cell : cells)
        {
            if (cell.size() > bw_text_import::max_cell_length)
                abort();
            if (cell.contains(QLatin1Char('\t')) || cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'))
                || cell.contains(QLatin1Char('"')))
                abort();
            if (!cell.isEmpty() && cell.at(cell.size() - 1).isHighSurrogate())
                abort();
        }
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    check(bytes, bw_text_import::rules::users);
    check(bytes, bw_text_import::rules::frame);
    return 0;
}
