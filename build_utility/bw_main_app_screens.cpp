// The screen pages: the per-screen loop, page names, the build-wide arrays,
// feedback rules, score limits, results texts and progress.
#include "bw_main_app.h"

#include "build_text.h"

namespace
{
// Put in place of __build_version__ on each screen page. It is read through QLatin1String, so it
// must stay plain Latin-1 text.
const char* const build_version = "4.3.000";

// Joins without quoting or escaping, so entries must already be in their final form: {"1","2"}
// gives [1,2] and an empty list gives []. Passing results back in as entries builds nested lists.
QString bracketed(const QStringList& list)
{
    return QLatin1Char('[') + list.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The screen's own bwid: objects carry bwids of their own inside the object list.
QString screen_bwid(const QString& record_text)
{
    bw_tag_record record(record_text);
    // Works on a local copy, and has to come before the read, which could otherwise return the
    // bwid of an object.
    record.remove_tag(QStringLiteral("object_list"));
    return record.get_tag(QStringLiteral("bwid"));
}
}

// Builds one page per id in screen_list, in list order, and returns false as soon as closing is
// seen. build_setup must have run, since it fills the list, the templates and the page size used
// here.
bool bw_main_app::build_screens()
{
    const QStringList& list = m_state.screen_list;
    // A screen is the record whose bwid is its id; the first record holding
    // the id anywhere only when none is, since a link to a screen would
    // otherwise build the wrong one.
    QHash<QString, int> by_bwid;
    for (int k = 0; k < m_screen_files.size(); ++k)
    {
        const QString bwid = screen_bwid(m_screen_files.at(k));
        // Records without a bwid stay out of the index, and when two share one the first is kept.
        if (!bwid.isEmpty() && !by_bwid.contains(bwid))
            by_bwid.insert(bwid, k);
    }
    const int count = list.size();
    for (int i = 0; i < count; ++i)
    {
        const QString& id = list.at(i);
        // -1 means no screen has this bwid; only then does the loop below run, and it stops at the
        // first record that contains the id.
        int found = by_bwid.value(id, -1);
        for (int k = 0; found < 0 && k < m_screen_files.size(); ++k)
        {
            if (m_screen_files.at(k).contains(id))
                found = k;
        }
        // An id found in no record adds no page and takes no page number, while progress still
        // moves on.
        if (found >= 0)
            build_screen_page(m_screen_files.at(found), id);
        // Whole-number steps from 11 up to at most 93. With 4 screens 8300 / 4 is 2075, so i = 3
        // gives 6225 / 100 + 11 = 73. The division by count is reached only with at least one
        // screen in the list.
        const int percent = i * (8300 / count) / 100 + 11;
        send_progress(QByteArray::number(percent), "build_msg_2");
        if (m_closing)
            return false;
    }
    return true;
}

// Fills the page-wide placeholders, collects the inner markup from background, reference label and
// objects, then lets finish_p_page or finish_q_page record the page. Each of those appends exactly
// one file name and this method appends the matching data, so m_file_names and m_file_data stay in
// step.
void bw_main_app::build_screen_page(const QString& record_text, const QString& id)
{
    screen_build screen;
    screen.screen_record = bw_tag_record(record_text);
    const bw_tag_record& record = screen.screen_record;
    for (const QString& entry :
         record.get_tag_list_skip_empty(QStringLiteral("published_selections"), QStringLiteral(",")))
        screen.published_selections.append(build_text::shortened_selection(entry));
    screen.screen_type = int(record.get_tag_int(QStringLiteral("screen_type"), 0));
    for (const QString& entry : record.get_tag_list_skip_empty(QStringLiteral("results_text_list"), QStringLiteral(";")))
        screen.results_text_list.append(build_text::shortened_id(entry));
    // One empty part per entry gives both lists the same length, so a text can be stored at its
    // entry's position. Parts left empty are dropped in screen_results_text.
    for (int k = 0; k < screen.results_text_list.size(); ++k)
        screen.results_text_parts.append(QString());

    const QString screen_id = record.get_tag(QStringLiteral("screen_id"));
    const int width = m_state.screen_width;
    const int height = m_state.screen_height;
    QString page = m_templates.value(QStringLiteral("question_screen"));
    page.replace(QLatin1String("__build_version__"), QLatin1String(build_version));
    page.replace(QLatin1String("__sid__"),
                 build_text::html_text(m_content_record.get_tag(QStringLiteral("cuid")) + QLatin1Char(' ') + screen_id));
    page.replace(QLatin1String("__screen_width__"), QString::number(width));
    // On a page of 400 by 300 the two msg placeholders get 390 and 100.
    page.replace(QLatin1String("__screen_width_msg__"), QString::number(width - 10));
    page.replace(QLatin1String("__screen_height__"), QString::number(height));
    page.replace(QLatin1String("__screen_height_msg__"), QString::number(height - 200));
    page.replace(QLatin1String("__bg_colour__"), m_style_settings.get_tag(QStringLiteral("background.colour")));
    screen.page_html = page;

    // The background goes in before the label, because overlapping elements at the same stacking
    // level are painted in markup order.
    screen.inner_html = m_state.background_html;
    if (!m_state.screen_reference_html.isEmpty())
    {
        // A copy, so that the shared label keeps its __text__ for the next screen.
        QString label = m_state.screen_reference_html;
        label.replace(QLatin1String("__text__"), build_text::html_text(screen_id));
        screen.inner_html += label;
    }

    read_objects(screen);
    build_objects(screen);

    // Must follow the object steps, as both finishing methods read the element lists, answers and
    // results parts gathered there.
    if (screen.preparation())
        finish_p_page(screen);
    else
        finish_q_page(screen, id);

    // Inserted last, so that object text which happens to look like a page placeholder is not
    // replaced by the steps above.
    screen.page_html.replace(QLatin1String("__screen_inner_html__"), screen.inner_html);
    m_file_data.append(screen.page_html.toUtf8());
}

// Joins header, filled parts and footer with line feeds, in that order. With parts {"", "A"} the
// result is header, A, footer; when header_placed is set the header is left out here.
QString bw_main_app::screen_results_text(screen_build& screen, const QString& header_key, const QString& footer_key,
                                         bool replace_screen_id) const
{
    const QString screen_id = build_text::html_text(screen.screen_record.get_tag(QStringLiteral("screen_id")));
    QStringList parts;
    for (const QString& part : qAsConst(screen.results_text_parts))
    {
        if (!part.isEmpty())
            parts.append(part);
    }
    parts.append(m_state.results_template.get_tag(footer_key));
    if (!screen.header_placed)
    {
        QString header = m_state.results_template.get_tag(header_key);
        header.replace(QLatin1String("__text__"), screen_id);
        parts.prepend(header);
    }
    // Runs after header and footer are in the list, so __screen_id__ is filled in those too. With
    // false the placeholder stays in the text.
    if (replace_screen_id)
    {
        for (QString& part : parts)
            part.replace(QLatin1String("__screen_id__"), screen_id);
    }
    return parts.join(QLatin1Char('\n'));
}

// Appends one entry per page to each build-wide g_ list, even when there is nothing to store, so
// the same position in each list means the same page. A new list must keep to this.
void bw_main_app::finish_q_page(screen_build& screen, const QString& id)
{
    build_state& s = m_state;
    const bw_tag_record& record = screen.screen_record;
    // Taken before page_count is raised, so the file name, m_screen_pages and the page groups
    // agree on the number.
    const QString number = QString::number(s.page_count);
    m_file_names.append(QStringLiteral("q") + number + QStringLiteral(".html"));
    m_screen_pages.insert(id, number);
    // A screen of another type still gets its page and number but joins none of the three groups.
    if (screen.screen_type == 0)
        s.normal_screens.append(number);
    else if (screen.screen_type == 2)
        s.display_first_screens.append(number);
    else if (screen.screen_type == 3)
        s.display_last_screens.append(number);
    ++s.page_count;

    s.g_screen_scores.append(QStringLiteral("[]"));
    s.g_screen_correct_answers.append(bracketed(screen.correct_answers));
    s.g_screen_user_answers.append(bracketed(screen.user_answers));
    s.g_screen_confidence.append(QStringLiteral("-1"));
    s.g_screen_initial_values.append(bracketed(screen.initial_values));

    QStringList rule_entries;
    QStringList rule_texts;
    if (s.show_feedback_rules)
    {
        for (const feedback_criterion& c : qAsConst(screen.feedback_criteria))
        {
            // The text form joins these four values before the quoted link is added. Values 1, 2,
            // 0, 50 with control c1 and text T give 1bw8t2bw8t0bw8t50bw8tc1bw8tT, and the list
            // form becomes [1,2,0,50,'c1',['a']] with one display link a.
            QStringList entry = {QString::number(c.fb_condition), QString::number(c.fb_target),
                                 QString::number(c.fb_mark_1), QString::number(c.fb_mark_2)};
            const QString text = c.text_link.isEmpty() ? QString() : screen.object_texts.value(c.text_link);
            // Only rules with a text are written here, so rule_texts can be shorter than
            // rule_entries.
            if (!text.isEmpty())
            {
                const QLatin1String sep("bw8t");
                rule_texts.append(entry.join(sep) + sep + c.control_link + sep + text);
            }
            entry.append(QLatin1Char('\'') + c.control_link + QLatin1Char('\''));
            QStringList links;
            for (const QString& link : c.display_links)
                links.append(QLatin1Char('\'') + link + QLatin1Char('\''));
            entry.append(bracketed(links));
            rule_entries.append(bracketed(entry));
        }
    }
    // With the rules switched off this appends [] and the next line an empty string, which keeps
    // the page positions.
    s.g_screen_feedback_criteria.append(bracketed(rule_entries));
    s.screen_info_feedback_criteria.append(rule_texts.join(QLatin1String("bwfb77")));

    s.g_screen_marks_list.append(bracketed(screen.element_marks));

    // Limits are stored in hundredths, cut to whole numbers: 2.5 becomes 250, and the defaults
    // become 100000 and -999900. The maximum and minimum scores beside them are not scaled.
    const qint64 max_limit = qint64(record.get_tag_double(QStringLiteral("max_score_limit"), 1000) * 100);
    const qint64 min_limit = qint64(record.get_tag_double(QStringLiteral("min_score_limit"), -9999) * 100);
    s.g_screen_max_min_list.append(bracketed({QString::number(record.get_tag_int(QStringLiteral("maximum_score"), 0)),
                                              QString::number(record.get_tag_int(QStringLiteral("minimum_score"), 0)),
                                              QString::number(record.get_tag_int(QStringLiteral("score_max_type"), 0)),
                                              QString::number(max_limit), QString::number(min_limit)}));

    s.g_screen_elements_list.append(bracketed(screen.element_ids));
    s.g_element_types_list.append(bracketed(screen.element_types));
    s.g_screen_max_selections.append(QString::number(record.get_tag_int(QStringLiteral("max_selections"), 0)));
    s.g_screen_times.append(QStringLiteral("0"));
    s.object_names_list.append(screen.object_names.join(QLatin1Char(',')));
    s.results_text.append(screen_results_text(screen, QStringLiteral("screen_header"), QStringLiteral("screen_footer"), true));
}

// Uses its own counter and lists, so preparation pages do not shift the numbering of the q pages.
// They are not entered in m_screen_pages either, so a category that names one finds no page for
// it.
void bw_main_app::finish_p_page(screen_build& screen)
{
    build_state& s = m_state;
    m_file_names.append(QStringLiteral("p") + QString::number(s.prep_page_count) + QStringLiteral(".html"));
    ++s.prep_page_count;
    s.g_pre_screen_types_list.append(bracketed(screen.element_types));
    s.g_pre_screen_elements_list.append(bracketed(screen.element_ids));
    s.g_pre_screen_user_answers.append(bracketed(screen.user_answers));
    // One entry per preparation page, empty without answer elements, so the
    // answer texts stay beside their pages.
    if (screen.element_types.isEmpty())
        s.results_pre_test_text.append(QString());
    else
        s.results_pre_test_text.append(
            screen_results_text(screen, QStringLiteral("prep_screen_header"), QStringLiteral("prep_screen_footer"), false));
}
