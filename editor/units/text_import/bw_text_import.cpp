/*
 * Turns the bytes of an import file into rows of cells, or refuses the whole file with a text key
 * and no rows. parse checks the size, decodes UTF-8, cuts the text into lines and lets accepted
 * filter them by rule set. Lines that pass go to split_line, which separates the cells and
 * shortens them through cut_cell. Nothing is shared between calls.
 */
#include "bw_text_import.h"

#include <QTextCodec>

namespace
{
// Cut at a character boundary: a surrogate pair is never split.
QString cut_cell(const QString& cell)
{
    if (cell.size() <= bw_text_import::max_cell_length)
        return cell;
    int length = bw_text_import::max_cell_length;
    // With a high surrogate at index 99 the cell keeps 99 UTF-16 units, since the other half of
    // the pair would fall outside.
    if (cell.at(length - 1).isHighSurrogate())
        --length;
    return cell.left(length);
}

bool accepted(const QString& line, bw_text_import::rules rule_set)
{
    if (rule_set == bw_text_import::rules::users)
        return line.size() >= 10 && (line.contains(QLatin1Char('\t')) || line.contains(QLatin1Char(',')));
    return line.size() > 2;
}
}

bw_text_import::result bw_text_import::parse(const QByteArray& bytes, rules rule_set)
{
    result out;
    if (bytes.size() > max_file_bytes)
    {
        out.ok = false;
        out.error_key = too_large_key;
        return out;
    }
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);

    QTextCodec* codec = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text = codec->toUnicode(body.constData(), body.size(), &state);
    // remainingChars counts an incomplete sequence at the end of the file. NUL is valid UTF-8, so
    // it needs its own test.
    if (state.invalidChars > 0 || state.remainingChars > 0 || body.contains('\0'))
    {
        out.ok = false;
        out.error_key = not_text_key;
        return out;
    }

    int start = 0;
    const int size = text.size();
    // After a final line break start equals size; the empty line read there is rejected by
    // accepted, and start then passes size.
    while (start <= size)
    {
        int end = start;
        while (end < size && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        const QString line = text.mid(start, end - start);
        if (accepted(line, rule_set))
        {
            // Tested before the append: row 20000 is kept, and one more accepted line refuses the
            // file.
            if (out.rows.size() == max_rows)
            {
                out.ok = false;
                out.error_key = too_large_key;
                out.rows.clear();
                return out;
            }
            out.rows.append(split_line(line));
        }
        if (end < size && text.at(end) == QLatin1Char('\r') && end + 1 < size && text.at(end + 1) == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    return out;
}

QStringList bw_text_import::split_line(const QString& line)
{
    QStringList cells;
    QString cell;
    int sections = 0;
    bool quoting = true;
    const int size = line.size();
    int i = 0;
    while (i < size)
    {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"'))
        {
            const int close = quoting && sections < max_quoted_sections ? line.indexOf(QLatin1Char('"'), i + 1) : -1;
            if (close < 0)
            {
                // An unclosed quote ends quoting; later quotes are only dropped.
                if (quoting && sections < max_quoted_sections)
                    quoting = false;
                ++i;
                continue;
            }
            for (int k = i + 1; k < close; ++k)
            {
                // A tab separates cells even inside quotes, while a comma there is text: a,"b,c"
                // gives a and b,c.
                if (line.at(k) == QLatin1Char('\t'))
                {
                    cells.append(cut_cell(cell));
                    cell.clear();
                }
                else
                    cell.append(line.at(k));
            }
            ++sections;
            i = close + 1;
            continue;
        }
        if (c == QLatin1Char(',') || c == QLatin1Char('\t'))
        {
            cells.append(cut_cell(cell));
            cell.clear();
        }
        else
            cell.append(c);
        ++i;
    }
    // The last cell has no separator after it, so "a," gives a and an empty cell.
    cells.append(cut_cell(cell));
    return cells;
}
