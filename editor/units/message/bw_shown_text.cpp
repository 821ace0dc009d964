// Which texts are shown as what: cutting, wrapping places and escaping of outside texts.
#include "bw_shown_text.h"

#include <QLabel>

namespace
{
const QLatin1String cut_marker("...");
// A word longer than this gets a zero-width space, a place where a wrapped
// label may break it; a label never breaks inside a word on its own, and one
// long word would make it as wide as the word.
const int longest_unbroken_run = 40;
const QChar break_opportunity(0x200B);
}

QString bw_shown_text::shown(const QString& text)
{
    QString result = text;
    if (result.size() > maximum_length)
    {
        int keep = maximum_length - cut_marker.size();
        // Never half of a character that takes two code units.
        if (result.at(keep - 1).isHighSurrogate())
            --keep;
        result = result.left(keep) + cut_marker;
    }

    QString broken;
    broken.reserve(result.size() + result.size() / longest_unbroken_run);
    int run = 0;
    for (int i = 0; i < result.size(); ++i)
    {
        const QChar c = result.at(i);
        broken.append(c);
        if (c.isSpace() || c == break_opportunity)
        {
            run = 0;
            continue;
        }
        if (c.isHighSurrogate())
            continue;
        if (++run == longest_unbroken_run && i + 1 < result.size())
        {
            broken.append(break_opportunity);
            run = 0;
        }
    }
    return broken;
}

QString bw_shown_text::escaped(const QString& text)
{
    return shown(text).toHtmlEscaped();
}

void bw_shown_text::set_label(QLabel* label, const QString& text, e_origin origin)
{
    if (!label)
        return;
    if (origin == own_text)
    {
        label->setTextFormat(Qt::AutoText);
        label->setText(text);
        return;
    }
    label->setTextFormat(Qt::PlainText);
    label->setText(shown(text));
}
