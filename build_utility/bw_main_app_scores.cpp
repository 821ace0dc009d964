// Score displays: beside each answer element, the screen's overall score,
// and the sizes the scripts place their drawing by.
#include "bw_main_app.h"

namespace
{
// Fills the bar template shared by the element scores and the overall score. x and y are the top
// left corner of the bar's frame, and the other parts are placed from there. The style record is
// read under "score." for the colours in both uses.
QString percent_score(QString snippet, qint64 x, qint64 y, qint64 sw, qint64 sh, qint64 max_sw, qint64 score_sh,
                      const bw_tag_record& style, const QString& id)
{
    const QString s = QStringLiteral("score.");
    snippet.replace(QLatin1String("__top__"), QString::number(y));
    snippet.replace(QLatin1String("__left__"), QString::number(x));
    // The shade reaches 40 past the bar on the left and right, 5 above it and 15 below. A bar 80
    // wide at x 244 has a shade from 204 to 364.
    snippet.replace(QLatin1String("__shade_left__"), QString::number(x - 40));
    snippet.replace(QLatin1String("__shade_top__"), QString::number(y - 5));
    snippet.replace(QLatin1String("__shade_width__"), QString::number(sw + 80));
    snippet.replace(QLatin1String("__shade_height__"), QString::number(sh + 20));
    snippet.replace(QLatin1String("__width__"), QString::number(sw));
    snippet.replace(QLatin1String("__height__"), QString::number(sh));
    // The bar fills the frame inside a line of 1 on each side, so it is 2 smaller both ways and
    // starts 1 further in.
    snippet.replace(QLatin1String("__bar_width__"), QString::number(sw - 2));
    snippet.replace(QLatin1String("__bar_height__"), QString::number(sh - 2));
    // The smallest value stands in the shade to the left of the bar, the largest 5 past its right
    // end.
    snippet.replace(QLatin1String("__min_left__"), QString::number(x - 35));
    snippet.replace(QLatin1String("__max_left__"), QString::number(max_sw + x + 5));
    snippet.replace(QLatin1String("__bar_top__"), QString::number(y + 1));
    snippet.replace(QLatin1String("__bar_left__"), QString::number(x + 1));
    snippet.replace(QLatin1String("__score_top__"), QString::number(score_sh + y + 1));
    snippet.replace(QLatin1String("__bg_colour__"), style.get_tag(s + QStringLiteral("fill_colour")));
    snippet.replace(QLatin1String("__bar_colour__"), style.get_tag(s + QStringLiteral("bar_colour")));
    snippet.replace(QLatin1String("__font_colour__"), style.get_tag(s + QStringLiteral("font_colour")));
    snippet.replace(QLatin1String("__line_colour__"), style.get_tag(s + QStringLiteral("line_colour")));
    snippet.replace(QLatin1String("__shade_colour__"), style.get_tag(s + QStringLiteral("shade_colour")));
    snippet.replace(QLatin1String("__id__"), id);
    return snippet;
}
}

// Type 1 gives a text only, at the right of the element; the higher types give a bar whose place
// depends on the type. Type 0 or less gives an empty string, so the result can be added to the
// page unchecked.
QString bw_main_app::make_score_display(int type, int left, int top, int width, int height, const QString& id) const
{
    if (type <= 0)
        return QString();
    if (type == 1)
    {
        QString snippet = m_templates.value(QStringLiteral("percent_text"));
        snippet.replace(QLatin1String("__top__"), QString::number(top - 12));
        snippet.replace(QLatin1String("__left__"), QString::number(left + width));
        snippet.replace(QLatin1String("__shade_colour__"), m_style_settings.get_tag(QStringLiteral("score.shade_colour")));
        snippet.replace(QLatin1String("__id__"), id);
        return snippet;
    }
    const qint64 sw = m_style_settings.get_tag_int(QStringLiteral("score.width"), 80);
    const qint64 sh = m_style_settings.get_tag_int(QStringLiteral("score.height"), 18);
    // The place for types not named below is at the right. The 44 is the shade's 40 and a gap of
    // 4: an element at left 100 with width 100 has its bar at 244.
    qint64 x = left + width + 44;
    qint64 y = top - 12;
    switch (type)
    {
    case 3:
        // The mirror image at the left: the bar's width, the shade and the same gap of 4 come off
        // the element's left edge.
        x = left - sw - 44;
        break;
    case 4:
        x = left;
        // Below the element, the shade starts 5 above the bar and so keeps 9 clear of the element.
        y = top + height + 14;
        break;
    case 5:
        x = left;
        // Above the element, the shade ends 15 below the bar, which leaves 5 free: with top 100
        // and height 18 the bar is at 62 and the shade ends at 95.
        y = top - sh - 20;
        break;
    default:
        break;
    }
    return percent_score(m_templates.value(QStringLiteral("percent_score")), x, y, sw, sh,
                         m_style_settings.get_tag_int(QStringLiteral("score.width"), 0),
                         m_style_settings.get_tag_int(QStringLiteral("score.height"), 0), m_style_settings, id);
}

// Places the bar by the screen's size instead of an element's, under the fixed id "overall_score".
QString bw_main_app::overall_score_display() const
{
    const qint64 w = m_style_settings.get_tag_int(QStringLiteral("score.overall_width"), 100);
    const qint64 h = m_style_settings.get_tag_int(QStringLiteral("score.overall_height"), 20);
    const qint64 width = m_state.screen_width;
    const qint64 height = m_state.screen_height;
    // The start values are the lower left corner, which stays for position numbers not named
    // below; the cases change only what differs.
    qint64 x = 37;
    qint64 y = height - h - 17;
    switch (m_style_settings.get_tag_int(QStringLiteral("score.overall_position"), 0))
    {
    case 0:
        // Centred at the bottom: on a screen of 800 by 600, a bar of 100 by 20 is at x 350 and y
        // 563.
        x = width / 2 - w / 2;
        break;
    case 1:
        y = 17;
        break;
    case 2:
        x = width - w - 37;
        y = 17;
        break;
    case 4:
        x = width - w - 37;
        break;
    default:
        break;
    }
    // The placeholders read the sizes again with the element display's defaults.
    const qint64 sw = m_style_settings.get_tag_int(QStringLiteral("score.overall_width"), 80);
    const qint64 sh = m_style_settings.get_tag_int(QStringLiteral("score.overall_height"), 18);
    return percent_score(m_templates.value(QStringLiteral("percent_score")), x, y, sw, sh,
                         m_style_settings.get_tag_int(QStringLiteral("score.overall_width"), 0),
                         m_style_settings.get_tag_int(QStringLiteral("score.overall_height"), 0), m_style_settings,
                         QStringLiteral("overall_score"));
}

// Gives the scripts a bar's width and height and then the offsets 44, -12, 20 and 14 that
// make_score_display uses. A change to an offset there must be made here too, or the two no longer
// agree. Without style settings the result is "[80,18,44,-12,20,14]".
QString bw_main_app::score_size() const
{
    return QLatin1Char('[') + QString::number(m_style_settings.get_tag_int(QStringLiteral("score.width"), 80)) +
           QLatin1Char(',') + QString::number(m_style_settings.get_tag_int(QStringLiteral("score.height"), 18)) +
           QStringLiteral(",44,-12,20,14]");
}
