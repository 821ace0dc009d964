// The pages that frame a run: the frame page, the style sheet and the end
// page made from the results template.
#include "bw_main_app.h"

#include "build_text.h"

#include <QDateTime>

namespace
{
// Put as it stands into the frame page wherever __build_version__ occurs, with no HTML escaping.
const char* const build_version = "4.3.000";
}

// Formats the local time at the moment of the call, with the pattern taken from the database
// settings.
QString bw_main_app::created_text() const
{
    return QDateTime::currentDateTime().toString(m_database_settings.get_tag(QStringLiteral("date_format_long_no_day")));
}

// Reads the screen sizes and the results template from m_state, so these must be set before the
// call. The three pages go through add_file, so the call must also come before build_reply
// collects the file lists.
void bw_main_app::build_frame_pages()
{
    m_state.page_title = m_content_record.get_tag(QStringLiteral("name")).remove(QLatin1Char('"'));

    QString page = m_templates.value(QStringLiteral("frame_page"));
    page.replace(QLatin1String("__build_version__"), QLatin1String(build_version));
    // Only the preview server gives a run a token, as it serves the start page.
    if (m_publish_type < 1 || m_publish_type > 6)
        page.replace(QLatin1String("__run_token__"), QString());
    // Types 8 and 9, which build_reply sends as a pack, keep these placeholders unfilled in
    // index.html.
    if (m_publish_type != 8 && m_publish_type != 9)
    {
        // One pass: the title is the author's and may hold a placeholder's word.
        QList<QPair<QString, QString>> values = {
            {QStringLiteral("__title__"), build_text::html_attribute(m_state.page_title)},
            {QStringLiteral("__user_display_name__"), QString()},
            {QStringLiteral("__exam_status__"), QStringLiteral("0")},
            {QStringLiteral("__try_again_screen_number_list__"), QStringLiteral("[]")},
            {QStringLiteral("__screen_scores__"), QString()},
            {QStringLiteral("__t_record__"), QString()},
            {QStringLiteral("__qalist__"), QString()},
            {QStringLiteral("__pre_screen_answers__"), QString()},
            {QStringLiteral("__screen_confidence__"), QString()},
            {QStringLiteral("__screen_times__"), QString()},
            {QStringLiteral("__screen_position__"), QString()},
            {QStringLiteral("__extratime__"), QStringLiteral("0")},
            {QStringLiteral("__view_result__"), QString()},
        };
        // For the other types that reach this point, __screen_number_list__ stays in the page.
        if (m_publish_type == 7)
            values.append({QStringLiteral("__screen_number_list__"), QString()});
        page = build_text::fill(page, values);
    }
    // The page gets a little more room than the screen itself: a screen 800 wide gives 806.
    page.replace(QLatin1String("__width__"), QString::number(m_state.screen_width + 6));
    page.replace(QLatin1String("__height__"), QString::number(m_state.screen_height + 6));
    page.replace(QLatin1String("__control_height__"), QString::number(m_state.control_button_height + 2));
    add_file(QStringLiteral("index.html"), page.toUtf8());

    QString css = m_style_settings.get_tag(QStringLiteral("css"));
    // Cuts the first QComboBox rule out of the style sheet, from the selector to its closing
    // brace. For "QComboBox {a}", p is 0 and q is 12, so 13 characters go. Without a closing brace
    // the text stays as it is.
    const int p = css.indexOf(QLatin1String("QComboBox"));
    if (p >= 0)
    {
        const int q = css.indexOf(QLatin1Char('}'), p);
        if (q >= 0)
            css.remove(p, q - p + 1);
    }
    add_file(QStringLiteral("style.css"), css.toUtf8());

    // Works on a copy, since results_line reads its line templates from the same
    // m_state.results_template.
    QString end_page = m_state.results_template.data;
    end_page.replace(QLatin1String("__created__"), created_text());
    add_file(QStringLiteral("end_exam.html"), end_page.toUtf8());
}
