/*
 * Marks the stored words in each block of text Qt passes in, ignoring case and skipping words
 * under three characters; the list is read at every call, so a change to it shows only after a
 * rehighlight.
 */
#include "bw_syntax_highlighter.h"

#include <QBrush>
#include <QColor>

bw_syntax_highlighter::bw_syntax_highlighter(QObject* parent) : QSyntaxHighlighter(parent)
{
    format.setBackground(QBrush(QColor(Qt::yellow), Qt::SolidPattern));
}

void bw_syntax_highlighter::highlightBlock(const QString& text)
{
    if (text.size() < 3)
        return;
    for (const QString& word : qAsConst(words))
    {
        if (word.size() < 3)
            continue;
        // Overlapping occurrences count, so "aaa" in "aaaa" is marked twice.
        int count = 0;
        for (int at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(word, at + 1, Qt::CaseInsensitive))
            ++count;
        int from = 0;
        for (int i = 0; i < count; ++i)
        {
            const int at = text.indexOf(word, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            setFormat(at, word.size(), format);
            // The same step as in the counting loop, so both meet the same matches: positions 0
            // and 1 for "aaa" in "aaaa".
            from = at + 1;
        }
    }
}
