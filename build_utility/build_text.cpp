// Text helpers shared by the page stretches of the build.
#include "build_text.h"

#include "bw_text_fill.h"

// Turns "bw_object1a-2b" into "bw1a2b". Ids that differ only in their hyphens come out the same.
QString build_text::shortened_id(const QString& id)
{
    QString out = id;
    out.replace(QLatin1String("bw_object"), QLatin1String("bw"));
    out.remove(QLatin1Char('-'));
    return out;
}

QString build_text::shortened_selection(const QString& entry)
{
    QString out = entry;
    out.replace(QLatin1String("bw_object"), QLatin1String("bw"));
    // A hyphen right after a colon is parked under a word that has no hyphen itself, so it
    // survives the removal below: "bw_object1-2:-1" becomes "bw12:-1".
    out.replace(QLatin1String(":-"), QLatin1String("bw_special_minus"));
    out.remove(QLatin1Char('-'));
    out.replace(QLatin1String("bw_special_minus"), QLatin1String(":-"));
    return out;
}

bool build_text::is_safe_id(const QString& id)
{
    if (id.isEmpty())
        return false;
    for (const QChar c : id)
    {
        const ushort u = c.unicode();
        // ASCII only: QChar::isLetterOrNumber would also let accented and other non-Latin letters
        // through.
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

// The check runs on the shortened form, so hyphens in the id do not fail it. Any other character
// outside the set, or an empty id, gives an empty string that callers must expect.
QString build_text::shortened_link(const QString& id)
{
    const QString out = shortened_id(id);
    return is_safe_id(out) ? out : QString();
}

// For text between tags only: quotes pass unchanged, so attribute values need html_attribute. Text
// that is already escaped gets escaped a second time.
QString build_text::html_text(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
    {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else
            out += c;
    }
    return out;
}

QString build_text::html_attribute(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
    {
        switch (c.unicode())
        {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c; break;
        }
    }
    return out;
}

// Escapes the inside of a script literal in either kind of quote; the caller adds the quotes
// themselves.
QString build_text::script_string(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text)
    {
        switch (c.unicode())
        {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\'': out += QLatin1String("\\'"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        // Older script engines treat these two separators as line ends, which would break off the
        // literal.
        case 0x2028: out += QLatin1String("\\u2028"); break;
        case 0x2029: out += QLatin1String("\\u2029"); break;
        // Keeps a closing script tag in the text from ending the script block, while the script
        // still reads the same character.
        case '<': out += QLatin1String("\\u003C"); break;
        default: out += c; break;
        }
    }
    return out;
}

// Normalises a whole number, so "007" gives "7". Empty text, "2.5" or a value beyond 64 bits gives
// "0".
QString build_text::mark_text(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return QString::number(ok ? value : 0);
}

QString build_text::real_text(double value)
{
    // Six significant digits without trailing zeros: 2.50 gives "2.5", but 1234567 gives
    // "1.23457e+06".
    return QString::number(value, 'g', 6);
}

QString build_text::fill(const QString& text, const QList<QPair<QString, QString>>& values)
{
    return bw_text_fill::fill(text, values);
}

QString build_text::image_suffix(const QByteArray& image)
{
    // A PNG file has one byte before these letters, hence the start at 1. Data too short for the
    // test, even empty, falls through to the .jpg default.
    if (image.mid(1, 3) == "PNG")
        return QStringLiteral(".png");
    if (image.startsWith("GIF"))
        return QStringLiteral(".gif");
    return QStringLiteral(".jpg");
}
