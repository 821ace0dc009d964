/*
 * Scans once from left to right for "__", appending the stretch before each match and then its
 * value; inserted values are never searched.
 */
#include "bw_text_fill.h"

#include <QStringView>

QString bw_text_fill::fill(const QString& text, const QList<QPair<QString, QString>>& values)
{
    QString out;
    out.reserve(text.size());
    int from = 0;
    for (;;)
    {
        const int at = text.indexOf(QLatin1String("__"), from);
        if (at < 0)
            break;
        bool matched = false;
        for (const auto& pair : values)
        {
            if (QStringView(text).mid(at).startsWith(pair.first))
            {
                out += QStringView(text).mid(from, at - from);
                out += pair.second;
                from = at + pair.first.size();
                matched = true;
                break;
            }
        }
        if (!matched)
        {
            // Only one underscore is passed over, so with the key "__a__" the text "___a__" still
            // matches at index 1.
            out += QStringView(text).mid(from, at + 1 - from);
            from = at + 1;
        }
    }
    out += QStringView(text).mid(from);
    return out;
}
