/*
 * Turns an answer into text free of the table's special characters and back again, with one table
 * driving both directions and the script copy of it. Escaping looks up single characters, while
 * unescaping looks for whole words at each position. The two undo each other, apart from line
 * ends, which come back as plain newlines.
 */
#include "bw_answer_escape.h"

#include <QStringList>

namespace
{
struct escape_word
{
    QChar character;
    QLatin1String word;
    // Only as the "b" of a typed "__bw_".
    bool in_typed_word;
};

// The first six are the words every server decodes; the last two protect
// the rare answer that holds "<" or a typed word.
const escape_word table[] = {
    {QLatin1Char('"'), QLatin1String("__bw_d_quote__"), false},
    {QLatin1Char('\''), QLatin1String("__bw_s_quote__"), false},
    {QLatin1Char(','), QLatin1String("__bw_comma__"), false},
    {QLatin1Char(' '), QLatin1String("__bw_space__"), false},
    {QLatin1Char('+'), QLatin1String("__bw_plus__"), false},
    {QLatin1Char('\n'), QLatin1String("__bw_return__"), false},
    {QLatin1Char('<'), QLatin1String("__bw_lt__"), false},
    {QLatin1Char('b'), QLatin1String("__bw_b__"), true},
};

// Each word in the table begins with these five characters, and the slices below are cut to that
// length; change them together.
const QLatin1String word_start("__bw_");

const escape_word* entry_of(QChar c)
{
    for (const escape_word& e : table)
        if (e.character == c)
            return &e;
    return nullptr;
}
}

QString bw_answer_escape::escape(const QString& answer)
{
    QString text = answer;
    // Pairs go first: the other way round, one Windows line end would become two newlines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i)
    {
        const escape_word* e = entry_of(text.at(i));
        // The "b" is the third character of the typed start, so the slice begins two back, and
        // qMin keeps it within the text. A typed "__bw_" becomes "____bw_b__w_"; unescape copies
        // two underscores, reads "__bw_b__" as "b" and copies "w_".
        if (e && (!e->in_typed_word || (i >= 2 && QStringRef(&text, i - 2, qMin(5, text.size() - i + 2)) == word_start)))
            out += e->word;
        else
            out += text.at(i);
    }
    return out;
}

QString bw_answer_escape::unescape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    int i = 0;
    while (i < text.size())
    {
        const escape_word* found = nullptr;
        // A quick test that spares most positions the table search. A start that no word
        // completes, such as "__bw_x", is copied one character at a time.
        if (QStringRef(&text, i, qMin(5, text.size() - i)) == word_start)
        {
            for (const escape_word& e : table)
                if (QStringRef(&text, i, qMin(e.word.size(), text.size() - i)) == e.word)
                {
                    found = &e;
                    break;
                }
        }
        if (found)
        {
            out += found->character;
            i += found->word.size();
        }
        else
        {
            out += text.at(i);
            ++i;
        }
    }
    return out;
}

QString bw_answer_escape::script_table()
{
    QStringList rows;
    for (const escape_word& e : table)
    {
        // Each character sits in a single-quoted script string, which a bare newline or apostrophe
        // would break.
        const QString character = e.character == QLatin1Char('\n')   ? QStringLiteral("\\n")
                                  : e.character == QLatin1Char('\'') ? QStringLiteral("\\'")
                                                                     : QString(e.character);
        rows << QStringLiteral("['") + character + QStringLiteral("','") + e.word + QStringLiteral("',") +
                    QLatin1Char(e.in_typed_word ? '1' : '0') + QLatin1Char(']');
    }
    return QLatin1Char('[') + rows.join(QLatin1Char(',')) + QLatin1Char(']');
}
