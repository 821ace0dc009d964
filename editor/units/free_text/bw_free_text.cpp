/*
 * Steps from one less-than sign to the next and refuses the text at the first tag-like follower; a
 * sign ending the text passes.
 */
#include "bw_free_text.h"

bool bw_free_text::acceptable(const QString& text)
{
    const int size = text.size();
    for (int i = text.indexOf(QLatin1Char('<')); i >= 0 && i + 1 < size; i = text.indexOf(QLatin1Char('<'), i + 1))
    {
        const QChar next = text.at(i + 1);
        if (next.isLetterOrNumber() || next == QLatin1Char('_') || next == QLatin1Char('/'))
            return false;
    }
    return true;
}
