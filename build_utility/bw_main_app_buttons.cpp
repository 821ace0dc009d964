// Answer elements the candidate clicks: select buttons, hotspots and
// true/false buttons.
#include "bw_main_app.h"

#include "build_text.h"

#include <QFileInfo>

#include <cmath>

namespace
{
// Adds the quotes and escapes nothing, so the id must hold no quote or backslash; ids that pass
// build_text::is_safe_id meet this.
QString quoted(const QString& id)
{
    return QLatin1Char('\'') + id + QLatin1Char('\'');
}

// Registers one answer element by adding one entry to each of seven lists, which keeps its values
// at matching places. The name goes in plain for object_names and quoted for element_ids; the
// type, answers and marks are written as script expressions, so the caller passes them ready to
// use.
void append_lists(screen_build& screen, const QString& name, const QString& type, const QString& user,
                  const QString& initial, const QString& correct, const QString& marks)
{
    screen.object_names.append(name);
    screen.element_types.append(type);
    screen.element_ids.append(quoted(name));
    screen.user_answers.append(user);
    screen.initial_values.append(initial);
    screen.correct_answers.append(correct);
    screen.element_marks.append(marks);
}
}

// Fills the button template, adds it to the page and then registers the element for answers and
// marks. The pictures come either from the object itself (style 100) or from a numbered style in
// the style settings, and that choice also decides where the size is read.
void bw_main_app::build_select_button(screen_build& screen, const bw_tag_record& object, const QString& id)
{
    QString snippet = m_templates.value(QStringLiteral("button"));
    snippet.replace(QLatin1String("__id__"), id);
    const qint64 left = object.get_tag_int(QStringLiteral("position.left"), 100);
    const qint64 top = object.get_tag_int(QStringLiteral("position.top"), 100);
    qint64 width = 0;
    qint64 height = 0;
    // The image a selected button shows, when the build has one.
    QString selected_image;
    const qint64 style = object.get_tag_int(QStringLiteral("style"), 0);
    // The object carries its own pictures in cf0 to cf2, written under the numbers 1 to 3. With id
    // "sb" and PNG data, cf0 becomes "buttons/sb1.png" and cf2 becomes "buttons/sb3.png".
    if (style == 100)
    {
        QString suffix;
        for (int n = 0; n < 3; ++n)
        {
            const QByteArray image =
                QByteArray::fromBase64(object.get_tag(QStringLiteral("cf") + QString::number(n)).toLatin1());
            // A missing picture decodes to no bytes and is passed over: no file is added and the
            // suffix stays as it was.
            if (image.size() < 20)
                continue;
            suffix = build_text::image_suffix(image);
            add_file(QStringLiteral("buttons/") + id + QString::number(n + 1) + suffix, image);
            if (n == 2)
                selected_image = QStringLiteral("buttons/") + id + QStringLiteral("3") + suffix;
        }
        snippet.replace(QLatin1String("__file_name__"), id);
        snippet.replace(QLatin1String("__suffix__"), suffix);
        width = object.get_tag_int(QStringLiteral("position.width"), 100);
        height = object.get_tag_int(QStringLiteral("position.height"), 100);
    }
    else
    {
        // The pictures of a numbered style are shared between buttons, so the style also gives the
        // size and the object's own width and height are not read.
        const QString base = QStringLiteral("button_styles.bs") + QString::number(style);
        const QString file_name = m_style_settings.get_tag(base + QStringLiteral(".select.file_name"));
        const QString suffix = m_style_settings.get_tag(base + QStringLiteral(".suffix"));
        snippet.replace(QLatin1String("__file_name__"), file_name);
        snippet.replace(QLatin1String("__suffix__"), suffix);
        // The style's files go into "buttons/" whole (build set-up).
        const QString third = file_name + QStringLiteral("3") + suffix;
        // The third picture is optional in a style, so it is looked for on disk; "sel" with ".png"
        // gives "sel3.png". The folder and name are joined as they stand, so the folder must end
        // in its separator. The tests for empty values keep a bare "3.png" or a path relative to
        // the working directory from being looked up.
        if (!m_style_folder.isEmpty() && !file_name.isEmpty() && QFileInfo(m_style_folder + third).isFile())
            selected_image = QStringLiteral("buttons/") + third;
        width = m_style_settings.get_tag_int(base + QStringLiteral(".select.width"), 100);
        height = m_style_settings.get_tag_int(base + QStringLiteral(".select.height"), 100);
    }
    // Empty when there is no third picture. It is escaped because the name can come from the style
    // settings.
    snippet.replace(QLatin1String("__selected_image__"), selected_image.toHtmlEscaped());
    snippet.replace(QLatin1String("__width__"), QString::number(width));
    snippet.replace(QLatin1String("__height__"), QString::number(height));
    snippet.replace(QLatin1String("__left__"), QString::number(left));
    snippet.replace(QLatin1String("__top__"), QString::number(top));
    snippet.replace(QLatin1String("__z_index__"), QString::number(object.get_tag_int(QStringLiteral("layer"), 1)));
    screen.inner_html += snippet;

    // The place this element is about to take in the lists, so it must be read before
    // append_lists: with two elements registered already it is 2.
    const int index = screen.element_types.size();
    // A link that matches no text of the screen gives the results line an empty text.
    results_line(screen, QStringLiteral("select_button"), index, id,
                 screen.object_texts.value(build_text::shortened_link(object.get_tag(QStringLiteral("text_link")))), nullptr);
    // The mark when selected comes first, then the mark when not: 2 and -1 give "[2,-1]". Reading
    // the tags as integers keeps other text out of the script.
    const QString marks = QLatin1Char('[') + QString::number(object.get_tag_int(QStringLiteral("mark_if_selected"), 0)) +
                          QLatin1Char(',') + QString::number(object.get_tag_int(QStringLiteral("mark_if_not_selected"), 0)) +
                          QLatin1Char(']');
    // The element starts unselected, with user answer and initial value both 0. Whether it should
    // be selected is taken from the published selections, not worked out from the marks.
    append_lists(screen, id, QStringLiteral("g_element_type.button"), QStringLiteral("0"), QStringLiteral("0"),
                 screen.published_selections.contains(id) ? QStringLiteral("1") : QStringLiteral("0"), marks);
    marks_display(screen, id, int(left), int(top), int(width), int(height), id);
}

// Works like a select button, but draws a coloured area with three opacities instead of pictures.
// Two ids are in use: the object's own id for looking things up, and a longer one carrying
// opacities for the page and the lists.
void bw_main_app::build_hotspot(screen_build& screen, const bw_tag_record& object, const QString& id)
{
    QString snippet = m_templates.value(QStringLiteral("hotspot"));
    bw_tag_record style(m_style_settings.get_tag(QStringLiteral("hotspot_styles.hs") + object.get_tag(QStringLiteral("style"))));
    // A style number the settings do not know falls back to style 0.
    if (style.is_empty())
        style = bw_tag_record(m_style_settings.get_tag(QStringLiteral("hotspot_styles.hs0")));
    const qint64 left = object.get_tag_int(QStringLiteral("position.left"), 100);
    const qint64 top = object.get_tag_int(QStringLiteral("position.top"), 100);
    const qint64 width = object.get_tag_int(QStringLiteral("position.width"), 100);
    const qint64 height = object.get_tag_int(QStringLiteral("position.height"), 100);
    snippet.replace(QLatin1String("__height__"), QString::number(height));
    snippet.replace(QLatin1String("__width__"), QString::number(width));
    snippet.replace(QLatin1String("__left__"), QString::number(left));
    snippet.replace(QLatin1String("__top__"), QString::number(top));
    snippet.replace(QLatin1String("__bg_colour__"), style.get_tag(QStringLiteral("fill_colour")));
    // Each row holds a style tag, the placeholder for its opacity as a fraction and the
    // placeholder for the same opacity as a percentage. Neither placeholder contains the other, so
    // the order of replacing does not matter.
    const char* const keys[3][3] = {{"normal", "__normal_opacity_real__", "__normal_opacity__"},
                                    {"over", "__rollover_opacity_real__", "__rollover_opacity__"},
                                    {"down", "__down_opacity_real__", "__down_opacity__"}};
    QString percents[3];
    for (int k = 0; k < 3; ++k)
    {
        double x = style.get_tag_double(QLatin1String(keys[k][0]), 0);
        // Opacity has a floor of 0.05, which also covers a missing tag read as 0. The percentage
        // is cut, not rounded: 0.456 is written as "0.456" and "45".
        if (x < 0.05)
            x = 0.05;
        percents[k] = QString::number(qint64(std::trunc(x * 100)));
        snippet.replace(QLatin1String(keys[k][1]), build_text::real_text(x));
        snippet.replace(QLatin1String(keys[k][2]), percents[k]);
    }
    // The normal and down percentages become part of the id, so "h1" with 0.25 and 0.5 is
    // "h1_25_50". That is why __id__ is filled in only after the loop. The rollover value is left
    // out.
    const QString hotspot_id = id + QLatin1Char('_') + percents[0] + QLatin1Char('_') + percents[2];
    snippet.replace(QLatin1String("__id__"), hotspot_id);
    snippet.replace(QLatin1String("__z_index__"), QString::number(object.get_tag_int(QStringLiteral("layer"), 1)));
    screen.inner_html += snippet;

    const int index = screen.element_types.size();
    // Hotspots share the select button's results wording, and the line is made with the object's
    // own id.
    results_line(screen, QStringLiteral("select_button"), index, id,
                 screen.object_texts.value(build_text::shortened_link(object.get_tag(QStringLiteral("text_link")))), nullptr);
    const QString marks = QLatin1Char('[') + QString::number(object.get_tag_int(QStringLiteral("mark_if_selected"), 0)) +
                          QLatin1Char(',') + QString::number(object.get_tag_int(QStringLiteral("mark_if_not_selected"), 0)) +
                          QLatin1Char(']');
    // The published selections are searched by the object's own id, while the lists receive the
    // longer one; swapping them would break the match.
    append_lists(screen, hotspot_id, QStringLiteral("g_element_type.hotspot"), QStringLiteral("0"), QStringLiteral("0"),
                 screen.published_selections.contains(id) ? QStringLiteral("1") : QStringLiteral("0"), marks);
    marks_display(screen, hotspot_id, int(left), int(top), int(width), int(height), hotspot_id);
}

// One element with two choices, true and false. It is built in the same order as a select button,
// but its correct answer is worked out from the marks instead of the published selections.
void bw_main_app::build_true_false(screen_build& screen, const bw_tag_record& object, const QString& id)
{
    QString snippet = m_templates.value(QStringLiteral("true_false"));
    snippet.replace(QLatin1String("__id__"), id);
    const qint64 left = object.get_tag_int(QStringLiteral("position.left"), 100);
    const qint64 top = object.get_tag_int(QStringLiteral("position.top"), 100);
    qint64 width = 0;
    qint64 height = 0;
    const qint64 style = object.get_tag_int(QStringLiteral("style"), 0);
    if (style == 100)
    {
        QString suffix;
        // Here the tags run from cf1 to cf7 and the file numbers match them, without the shift by
        // one that select buttons have.
        for (int n = 1; n <= 7; ++n)
        {
            const QByteArray image =
                QByteArray::fromBase64(object.get_tag(QStringLiteral("cf") + QString::number(n)).toLatin1());
            if (image.size() < 20)
                continue;
            suffix = build_text::image_suffix(image);
            add_file(QStringLiteral("buttons/") + id + QString::number(n) + suffix, image);
        }
        snippet.replace(QLatin1String("__file_name__"), id);
        snippet.replace(QLatin1String("__suffix__"), suffix);
        width = object.get_tag_int(QStringLiteral("position.width"), 100);
        height = object.get_tag_int(QStringLiteral("position.height"), 100);
    }
    else
    {
        const QString base = QStringLiteral("button_styles.bs") + QString::number(style);
        snippet.replace(QLatin1String("__file_name__"), m_style_settings.get_tag(base + QStringLiteral(".tf.file_name")));
        snippet.replace(QLatin1String("__suffix__"), m_style_settings.get_tag(base + QStringLiteral(".suffix")));
        width = m_style_settings.get_tag_int(base + QStringLiteral(".tf.width"), 100);
        height = m_style_settings.get_tag_int(base + QStringLiteral(".tf.height"), 100);
    }
    snippet.replace(QLatin1String("__width__"), QString::number(width));
    snippet.replace(QLatin1String("__height__"), QString::number(height));
    snippet.replace(QLatin1String("__left__"), QString::number(left));
    snippet.replace(QLatin1String("__top__"), QString::number(top));
    // Whole-number division: a width of 75 gives 37.
    snippet.replace(QLatin1String("__button_half_width__"), QString::number(width / 2));
    snippet.replace(QLatin1String("__z_index__"), QString::number(object.get_tag_int(QStringLiteral("layer"), 1)));
    screen.inner_html += snippet;

    const qint64 t = object.get_tag_int(QStringLiteral("mark_if_true_selected"), 0);
    const qint64 f = object.get_tag_int(QStringLiteral("mark_if_false_selected"), 0);
    const qint64 n = object.get_tag_int(QStringLiteral("mark_if_not_selected"), 0);
    QString correct;
    // Finds the choice with the best mark: 1 is true, 2 is false and 0 is leaving it unanswered. A
    // choice must beat the unanswered mark to count, and true wins a tie with false. Marks t=1,
    // f=0, n=0 give 1; t=1, f=2, n=0 give 2; t=1, f=1, n=0 give 1; all zero gives 0.
    if (t > n)
        correct = f > t ? QStringLiteral("2") : QStringLiteral("1");
    else
        correct = f > n ? QStringLiteral("2") : QStringLiteral("0");

    const int index = screen.element_types.size();
    results_line(screen, QStringLiteral("tf_button"), index, id,
                 screen.object_texts.value(build_text::shortened_link(object.get_tag(QStringLiteral("text_link")))), nullptr);
    // The order is true, false, not selected, so the mark for the unanswered state stands last
    // although its answer value is 0.
    const QString marks = QLatin1Char('[') + QString::number(t) + QLatin1Char(',') + QString::number(f) + QLatin1Char(',') +
                          QString::number(n) + QLatin1Char(']');
    append_lists(screen, id, QStringLiteral("g_element_type.true_false"), QStringLiteral("0"), QStringLiteral("0"), correct,
                 marks);
    marks_display(screen, id, int(left), int(top), int(width), int(height), id);
}
