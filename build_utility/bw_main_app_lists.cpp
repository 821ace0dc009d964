// Answer elements with a list of answers: menus and entry fields.
#include "bw_main_app.h"

#include "build_text.h"

namespace
{
// Script strings between single quotes, as one array.
QString script_array(const QStringList& texts)
{
    // An empty list gives "[]"; the texts " " and "a" give "[' ','a']". The escaping is done for
    // each text before the quotes are put round it, so the quotes added here stay plain.
    QStringList quoted;
    for (const QString& text : texts)
        quoted.append(QLatin1Char('\'') + build_text::script_string(text) + QLatin1Char('\''));
    return QLatin1Char('[') + quoted.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The (text, mark) entries of a marks array; entries without a mark are left out.
QList<QPair<QString, QString>> answer_entries(const QString& marks_array)
{
    // "red<q3m>2<b6w>blue<q3m>0" gives (red, 2) and (blue, 0). Empty parts are skipped, so an
    // entry with a mark but no text, such as "<q3m>5", has one part only and is left out too.
    // Parts after the second are ignored.
    QList<QPair<QString, QString>> out;
    for (const QString& entry : marks_array.split(QLatin1String("<b6w>"), Qt::SkipEmptyParts))
    {
        const QStringList parts = entry.split(QLatin1String("<q3m>"), Qt::SkipEmptyParts);
        if (parts.size() >= 2)
            out.append(qMakePair(parts.at(0), parts.at(1)));
    }
    return out;
}

// Fills the geometry placeholders and also hands the four numbers back, because the caller needs
// them again for marks_display.
void place(QString& snippet, const bw_tag_record& object, qint64& left, qint64& top, qint64& width, qint64& height)
{
    left = object.get_tag_int(QStringLiteral("position.left"), 100);
    top = object.get_tag_int(QStringLiteral("position.top"), 100);
    width = object.get_tag_int(QStringLiteral("position.width"), 100);
    height = object.get_tag_int(QStringLiteral("position.height"), 100);
    snippet.replace(QLatin1String("__height__"), QString::number(height));
    snippet.replace(QLatin1String("__width__"), QString::number(width));
    snippet.replace(QLatin1String("__left__"), QString::number(left));
    snippet.replace(QLatin1String("__top__"), QString::number(top));
    snippet.replace(QLatin1String("__z_index__"), QString::number(object.get_tag_int(QStringLiteral("layer"), 1)));
}

// Indexed by the field type, 0 to 5, in step with field_filters below. A new type needs an entry
// in both arrays and a wider range check in build_field.
const char* const field_types[] = {"g_element_type.field_flexible_text", "g_element_type.field_text",
                                   "g_element_type.field_flexible_no_spaces", "g_element_type.field_no_spaces",
                                   "g_element_type.field_integer", "g_element_type.field_real_number"};
// Names of the templates that go in at __filters__; a null entry means the field has no filter.
const char* const field_filters[] = {nullptr, nullptr, "field_no_spaces", "field_no_spaces", "field_integers",
                                     "field_real_numbers"};
}

// Adds one entry for the menu to each of the screen's parallel lists, then its HTML, its results
// line and its marks display. The lists are matched by position, so an early return between the
// appends would shift the entries of later elements.
void bw_main_app::build_menu(screen_build& screen, const bw_tag_record& object, const QString& id)
{
    QString snippet = m_templates.value(QStringLiteral("menu"));
    snippet.replace(QLatin1String("__id__"), id);
    qint64 left, top, width, height;
    place(snippet, object, left, top, width, height);
    snippet.replace(QLatin1String("__border_colour__"), m_style_settings.get_tag(QStringLiteral("menu_edit_style.border_colour")));
    snippet.replace(QLatin1String("__bg_colour__"), m_style_settings.get_tag(QStringLiteral("menu_edit_style.background_colour")));
    snippet.replace(QLatin1String("__font_size__"), m_style_settings.get_tag(QStringLiteral("menu_edit_style.font_size")));

    // Taken before the appends below, so it is the position this menu is about to get in the
    // lists. The results line carries it as __num__.
    const int index = screen.element_types.size();
    screen.object_names.append(id);
    screen.element_types.append(QStringLiteral("g_element_type.menu"));
    screen.user_answers.append(QStringLiteral("0"));
    screen.initial_values.append(QStringLiteral("[]"));
    screen.element_ids.append(QLatin1Char('\'') + id + QLatin1Char('\''));

    // The mark for leaving the menu alone takes position 0 and is also the first value to beat. If
    // no entry has a higher mark, options[0] stays a blank.
    const QString not_selected = object.get_tag(QStringLiteral("mark_if_not_selected"));
    QStringList options = {QStringLiteral(" ")};
    QStringList marks = {build_text::mark_text(not_selected)};
    qint64 best = marks.first().toLongLong();
    // Positions count the kept entries only, as the page's options and the
    // marks do.
    for (const auto& entry : answer_entries(object.get_tag(QStringLiteral("marks_array"))))
    {
        options.append(entry.first);
        marks.append(build_text::mark_text(entry.second));
        bool ok = false;
        const qint64 mark = entry.second.toLongLong(&ok, 10);
        if (ok && mark > best)
        {
            // Position 0 holds the number of the best option, not its text. With marks 0 for no
            // choice, then 1 and 3, it becomes "1" after the first entry and "2" after the second.
            // Only a higher mark replaces it, so the first of equal entries wins.
            options[0] = QString::number(options.size() - 1);
            best = mark;
        }
    }
    screen.correct_answers.append(script_array(options));
    screen.element_marks.append(QLatin1Char('[') + marks.join(QLatin1Char(',')) + QLatin1Char(']'));

    // Built afresh from position 1, because options[0] may by now hold the number of the best
    // answer, which must not show in the menu. The script array keeps the texts without HTML
    // escaping, while the page and the results line use the escaped ones.
    QStringList page_options = {QStringLiteral(" ")};
    for (int k = 1; k < options.size(); ++k)
        page_options.append(build_text::html_text(options.at(k)));
    snippet.replace(QLatin1String("__options__"), QStringLiteral("<option>") +
                                                      page_options.join(QStringLiteral("</option>\n<option>")) +
                                                      QStringLiteral("</option>"));
    screen.inner_html += snippet;

    const QString joined = page_options.join(QLatin1String("bwmu4chice"));
    results_line(screen, screen.preparation() ? QStringLiteral("prep_menu") : QStringLiteral("menu"), index, id,
                 screen.object_texts.value(build_text::shortened_link(object.get_tag(QStringLiteral("text_link")))), &joined);
    marks_display(screen, id, int(left), int(top), int(width), int(height), id);
}

// Follows the same steps as build_menu, but the answer is typed, so the correct answer is kept as
// text rather than as an option number. Nothing may be appended to the screen before the type
// check below.
void bw_main_app::build_field(screen_build& screen, const bw_tag_record& object, const QString& id)
{
    const qint64 field_type = object.get_tag_int(QStringLiteral("field_type"), 0);
    // A type the lists cannot carry would misalign every list of the screen.
    if (field_type < 0 || field_type > 5)
    {
        bw_tag_record log;
        log.write_log(log_warning,
                      QStringLiteral("Entry field ") + id + QStringLiteral(" of unknown field type ") +
                          QString::number(field_type) + QStringLiteral(" left out"),
                      log_editor);
        return;
    }
    QString snippet = m_templates.value(QStringLiteral("field"));
    snippet.replace(QLatin1String("__id__"), id);
    screen.object_names.append(id);
    screen.element_types.append(QLatin1String(field_types[field_type]));
    // The filter snippet goes in before place runs, so geometry placeholders inside it are filled
    // as well.
    snippet.replace(QLatin1String("__filters__"),
                    field_filters[field_type] ? m_templates.value(QLatin1String(field_filters[field_type])) : QString());
    qint64 left, top, width, height;
    place(snippet, object, left, top, width, height);
    screen.inner_html += snippet;

    // Counted on element_ids, which has not yet received this field; element_types already has it
    // and would give a number one too high.
    const int index = screen.element_ids.size();
    screen.user_answers.append(QStringLiteral("''"));
    screen.initial_values.append(QStringLiteral("''"));
    screen.element_ids.append(QLatin1Char('\'') + id + QLatin1Char('\''));

    // Two fixed positions come before the author's entries: 0 for a field left empty and 1 for an
    // answer that matches nothing. The first entry of marks_array is therefore at position 2, in
    // the answers and the marks alike.
    QStringList answers = {QStringLiteral(" "), QStringLiteral(" ")};
    QStringList marks = {build_text::mark_text(object.get_tag(QStringLiteral("mark_if_not_selected"))),
                         build_text::mark_text(object.get_tag(QStringLiteral("mark_if_unmatched")))};
    // An entry must beat both fixed marks to become the correct answer. With 0 and -1 the start is
    // 0, so an entry with mark 0 does not count as correct.
    qint64 best = qMax(marks.at(0).toLongLong(), marks.at(1).toLongLong());
    for (const auto& entry : answer_entries(object.get_tag(QStringLiteral("marks_array"))))
    {
        answers.append(entry.first);
        marks.append(build_text::mark_text(entry.second));
        bool ok = false;
        const qint64 mark = entry.second.toLongLong(&ok, 10);
        if (ok && mark > best)
        {
            answers[0] = entry.first;
            best = mark;
        }
    }
    screen.element_marks.append(QLatin1Char('[') + marks.join(QLatin1Char(',')) + QLatin1Char(']'));

    // Position 0 still holds the best entry as the author wrote it; the steps below strip its
    // notation so that a plain answer is left. The entries from position 2 on keep theirs.
    QString correct = answers.at(0);
    // Four characters go, the DP and the two after it. This has to come before the search for a
    // minus sign, which starts from the beginning of the number.
    if (field_type == 5 && correct.startsWith(QLatin1String("DP")))
        correct.remove(0, 4);
    if (field_type == 4 || field_type == 5)
    {
        // The search starts at 1 so that a leading minus sign stays part of the number. "5-8"
        // becomes "5", "-3-4" becomes "-3", and "-3" is unchanged.
        const int minus = correct.indexOf(QLatin1Char('-'), 1);
        if (minus > 0)
            correct.truncate(minus);
    }
    else if (correct.startsWith(QLatin1String("[CS]")))
        correct.remove(0, 4);
    answers[0] = correct;
    screen.correct_answers.append(script_array(answers));

    // The result calculation compares typed answers with these as written.
    const QString joined = answers.join(QLatin1String("bwmu4chice"));
    results_line(screen, screen.preparation() ? QStringLiteral("prep_field") : QStringLiteral("field"), index, id,
                 screen.object_texts.value(build_text::shortened_link(object.get_tag(QStringLiteral("text_link")))), &joined);
    marks_display(screen, id, int(left), int(top), int(width), int(height), id);
}
