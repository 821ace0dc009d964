// Text objects: their results text, their framed background, the rich text
// turned into HTML, and plain text.
#include "bw_main_app.h"

#include "build_text.h"

namespace
{
// Type 0 falls to the default and opens nothing, so a style of that type stands outside lists.
// Types 1 to 3 open a ul and 4 to 6 an ol, the split that list_close depends on to pick the
// matching end.
QString list_open(int type)
{
    switch (type)
    {
    case 1: return QStringLiteral("<ul type=\"disc\">\n");
    case 2: return QStringLiteral("<ul type=\"circle\">\n");
    case 3: return QStringLiteral("<ul type=\"square\">\n");
    case 4: return QStringLiteral("<ol type=\"1\">\n");
    case 5: return QStringLiteral("<ol type=\"a\">\n");
    case 6: return QStringLiteral("<ol type=\"A\">\n");
    default: return QString();
    }
}

QString list_close(int type)
{
    if (type > 3)
        return QStringLiteral("\n</ol>");
    if (type > 0)
        return QStringLiteral("\n</ul>");
    return QString();
}

// Takes what follows the last bws separator, which is the run field of a stored paragraph; 5 is
// the separator's length. A paragraph without a separator is returned whole.
QString paragraph_text(const QString& paragraph)
{
    const int at = paragraph.lastIndexOf(QLatin1String("<bws>"));
    return at < 0 ? paragraph : paragraph.mid(at + 5);
}
}

// paragraph_lines puts a newline after each paragraph, and simplified() folds it to one blank and
// trims the ends, so paragraphs "A" and "B" give "A B".
QString bw_main_app::plain_text(const QString& bwml)
{
    return paragraph_lines(bwml).simplified();
}

QString bw_main_app::paragraph_lines(const QString& bwml)
{
    QString text = bwml;
    // The run separators go without a blank in their place, because a word may change its
    // character style halfway.
    text.remove(QLatin1String("<bwf>"));
    QString out;
    for (const QString& paragraph : text.split(QLatin1String("<bwb>")))
        out += paragraph_text(paragraph) + QLatin1Char('\n');
    return out;
}

// Each paragraph holds a style number, a comma list of character style numbers and the runs they
// belong to. Neighbouring paragraphs of one list type share one list: types 1, 1, 0 open a list,
// keep it open for the second paragraph and close it before the third.
QString bw_main_app::rich_text_html(const QString& bwml) const
{
    QString out;
    // The type of the list now open, 0 for none.
    int current = 0;
    const QStringList paragraphs = bwml.split(QLatin1String("<bwb>"));
    for (int i = 0; i < paragraphs.size(); ++i)
    {
        const QStringList parts = paragraphs.at(i).split(QLatin1String("<bws>"));
        if (parts.size() < 3)
            continue;
        // Without styles each paragraph is skipped and the result is empty; the fallback to style
        // 0 below needs at least one entry.
        if (m_paragraph_styles.isEmpty())
            continue;
        // A style the visual style lacks (after a change to a style of fewer
        // paragraph styles) is built in style 0, as the editor shows it: what
        // the author sees is published.
        bool ok = false;
        int s = parts.at(0).toInt(&ok, 10);
        if (!ok || s < 0 || s >= m_paragraph_styles.size())
            s = 0;
        const paragraph_style& style = m_paragraph_styles.at(s);
        if (i > 0)
        {
            // The old list is closed before the new one opens further down. When current is 0,
            // list_close adds nothing.
            if (style.list_type != current)
                out += list_close(current);
            out += QLatin1Char('\n');
        }
        if (style.list_type != current)
        {
            out += list_open(style.list_type);
            current = style.list_type;
        }
        out += style.start_tag;
        const QStringList runs = parts.at(2).split(QLatin1String("<bwf>"));
        QStringList numbers = parts.at(1).split(QLatin1Char(','));
        // Missing numbers count as 0, so that at(j) stays in range: three runs with the list "2"
        // get 2, 0, 0. Surplus numbers are ignored.
        while (numbers.size() < runs.size())
            numbers.append(QStringLiteral("0"));
        for (int j = 0; j < runs.size(); ++j)
        {
            bool c_ok = false;
            int c = numbers.at(j).toInt(&c_ok, 10);
            // An unreadable or unknown number falls back to 0, and style 0 is written without
            // character tags.
            if (!c_ok || c < 0 || c >= style.char_start_tags.size())
                c = 0;
            // Author text, shown as written: never as markup.
            const QString run = build_text::html_text(runs.at(j));
            // Only the start tags were checked for range above, so char_end_tags must be at least
            // as long.
            if (c > 0)
                out += style.char_start_tags.at(c) + run + style.char_end_tags.at(c);
            else
                out += run;
        }
        out += style.end_tag;
    }
    // Closes a list that runs to the last paragraph.
    out += list_close(current);
    return out;
}

// Feeds two outputs: the object's part of the results text and its HTML on the page. The results
// part comes first, so a text that is hidden or a note still reaches the results although nothing
// is drawn for it.
void bw_main_app::build_text_object(screen_build& screen, const bw_tag_record& object, const QString& id)
{
    // results_text_parts runs parallel to results_text_list and must already hold an entry at k,
    // since it is written by index.
    const int k = screen.results_text_list.indexOf(id);
    if (k >= 0)
    {
        QString slot;
        // The first listed text becomes the header of the results; the others take the plain
        // template.
        if (k == 0)
        {
            slot = m_state.results_template.get_tag(screen.preparation() ? QStringLiteral("prep_screen_header")
                                                                         : QStringLiteral("screen_header"));
            screen.header_placed = true;
        }
        else
            slot = m_state.results_template.get_tag(QStringLiteral("plain_text"));
        slot.replace(QLatin1String("__text__"), screen.object_texts.value(id));
        screen.results_text_parts[k] = slot;
    }

    if (object.get_tag_int(QStringLiteral("hidden"), 0) == 2)
        return;
    // Notes show in previews of single screens only.
    if (object.get_tag_int(QStringLiteral("note"), 0) == 2 &&
        (m_publish_type == 5 || m_publish_type == 6 || m_publish_type == 7 || m_publish_type == 9))
        return;
    const QString shown = visibility(screen, id);
    const qint64 left = object.get_tag_int(QStringLiteral("position.left"), 100);
    const qint64 top = object.get_tag_int(QStringLiteral("position.top"), 100);
    const qint64 width = object.get_tag_int(QStringLiteral("position.width"), 100);
    const qint64 height = object.get_tag_int(QStringLiteral("position.height"), 100);
    const QString layer = QString::number(object.get_tag_int(QStringLiteral("layer"), 1));

    const qint64 background = object.get_tag_int(QStringLiteral("background_style"), 0);
    // The setting counts from 1 and the stored styles from 0: a value of 3 reads shape_styles.ss2,
    // and 0 means no frame.
    if (background > 0)
    {
        const bw_tag_record style(m_style_settings.get_tag(QStringLiteral("shape_styles.ss") + QString::number(background - 1)));
        if (!style.is_empty())
        {
            // The frame is drawn around the text box and grows with its line width. With w 2 and a
            // box of 100 by 100 at 100, 100, the outer shape is 106 wide and 112 high at left 93
            // and top 94, and the inner one is 102 by 108, set in by 2.
            const qint64 w = style.get_tag_int(QStringLiteral("line_width"), 0);
            QString frame = m_templates.value(QStringLiteral("shape"));
            frame.replace(QLatin1String("__va_insert__"), QString());
            frame.replace(QLatin1String("__id__"), id + QStringLiteral("_shape"));
            frame.replace(QLatin1String("__visibility__"), shown);
            frame.replace(QLatin1String("__height2__"), QString::number(height + 10 - w));
            frame.replace(QLatin1String("__width2__"), QString::number(width + 4 - w));
            frame.replace(QLatin1String("__left2__"), QString::number(w));
            frame.replace(QLatin1String("__top2__"), QString::number(w));
            frame.replace(QLatin1String("__height__"), QString::number(height + w + 10));
            frame.replace(QLatin1String("__width__"), QString::number(width + w + 4));
            frame.replace(QLatin1String("__left__"), QString::number(left - w - 5));
            frame.replace(QLatin1String("__top__"), QString::number(top - w - 4));
            frame.replace(QLatin1String("__line_colour__"), style.get_tag(QStringLiteral("line_colour")));
            frame.replace(QLatin1String("__bg_colour__"), style.get_tag(QStringLiteral("fill_colour")));
            frame.replace(QLatin1String("__z_index__"), layer);
            // The frame goes in ahead of the text with the same layer number; at equal z-index the
            // later element is painted on top.
            screen.inner_html += frame;
        }
    }

    QString text = m_templates.value(QStringLiteral("text"));
    text.replace(QLatin1String("__id__"), id);
    text.replace(QLatin1String("__visibility__"), shown);
    text.replace(QLatin1String("__z_index__"), layer);
    text.replace(QLatin1String("__height__"), QString::number(height));
    text.replace(QLatin1String("__width__"), QString::number(width));
    text.replace(QLatin1String("__left__"), QString::number(left));
    text.replace(QLatin1String("__top__"), QString::number(top));
    // Last: the text is author text and may hold a placeholder's word.
    text.replace(QLatin1String("__text__"), rich_text_html(object.get_tag(QStringLiteral("bwml"))));
    screen.inner_html += text;
}
