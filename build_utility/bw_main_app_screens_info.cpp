// The content record as a run needs it, and the screens information the
// result calculation reads: page groups, categories, element kinds, marks,
// limits, results texts and the result page's pieces.
#include "bw_main_app.h"

#include <iterator>

namespace
{
// Removed from the copy that becomes c_record. m_content_record keeps them, and build_screens_info
// still reads bwid, status and current_version there.
const char* const administrative_elements[] = {
    "name", "bwid", "account_id", "description", "c_type", "status", "proxy", "valid_for", "current_version",
    "guest_access", "candidate_access", "tutor_access", "learning_manager_access", "higher_access", "availability", "cuid",
    "advanced_borrow", "access_borrow", "availability_borrow", "options_and_buttons_borrow", "pass_categories_borrow",
    "pass_rules_borrow", "valid_from", "valid_until", "valid_for_type", "lend_settings", "availability_exception",
    "access_exception", "categories_exception", "pass_rules_exception", "pass_categories_exception",
};

// The position in this table is the number written out, from 0 for undefined to 11 for menu, so
// inserting or reordering names changes the output. No name is the start of another, which lets
// numbered_types replace them in any order; a new name must keep that true.
const char* const element_type_names[] = {
    "g_element_type.undefined",
    "g_element_type.button",
    "g_element_type.hotspot",
    "g_element_type.true_false",
    "g_element_type.field_text",
    "g_element_type.field_flexible_text",
    "g_element_type.field_no_spaces",
    "g_element_type.field_flexible_no_spaces",
    "g_element_type.field_real_number",
    "g_element_type.field_integer",
    "g_element_type.drag",
    "g_element_type.menu",
};

constexpr int max_versions = 1000;

// The per-page entries passed in are often bracketed already, so the result is a nested list:
// {"[1]","[]"} gives [[1],[]].
QString bracketed(const QStringList& list)
{
    return QLatin1Char('[') + list.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Turns [g_element_type.button,g_element_type.menu] into 1,11 and [] into an empty string. A name
// missing from the table passes through unchanged.
QStringList numbered_types(const QStringList& entries)
{
    QStringList out = entries;
    for (QString& entry : out)
    {
        for (int k = 0; k < int(std::size(element_type_names)); ++k)
            entry.replace(QLatin1String(element_type_names[k]), QString::number(k));
        entry.remove(QLatin1Char('['));
        entry.remove(QLatin1Char(']'));
    }
    return out;
}

// Written as set_tag writes a new element; appended directly so that no
// element earlier in the record (the content record holds the author's
// settings) is taken for the one being set.
void append_element(QString& record, const QString& name, const QString& value)
{
    // The value goes in unescaped, so elements inside it, such as the categories, remain elements.
    record += QLatin1Char('<') + name + QLatin1Char('>') + value + QStringLiteral("</") + name + QStringLiteral(">\n");
}
}

// Does two jobs: it replaces m_state.c_record with the trimmed content record, then writes the
// screens_info file. It has to run after build_screens, which fills the build-wide lists and
// m_screen_pages.
void bw_main_app::build_screens_info()
{
    bw_tag_record c_record(m_content_record.data);
    for (const char* name : administrative_elements)
        c_record.remove_tag(QLatin1String(name));
    // Takes out version0, version1 and so on until a number removes nothing, which shows as an
    // unchanged length. A gap in the numbering therefore ends the loop.
    for (int k = 0; k < max_versions; ++k)
    {
        const int before = c_record.data.size();
        c_record.remove_tag(QStringLiteral("version") + QString::number(k));
        if (c_record.data.size() == before)
            break;
    }
    m_state.c_record = c_record.data;
    // This type needs only the trimmed record set above and gets no screens_info file.
    if (m_publish_type == 7)
        return;

    const build_state& s = m_state;
    // Separates the entries of different pages. A comma would not do, since the entries contain
    // commas themselves.
    const QLatin1String marker("bwsrn86marker");
    QString info;
    append_element(info, QStringLiteral("display_first_screens"), s.display_first_screens.join(QLatin1Char(',')));
    append_element(info, QStringLiteral("display_last_screens"), s.display_last_screens.join(QLatin1Char(',')));
    append_element(info, QStringLiteral("normal_screens"), s.normal_screens.join(QLatin1Char(',')));

    const bw_tag_record cats(m_content_record.get_tag(QStringLiteral("bwcats")));
    // Starts as all normal pages, and each category strikes out its own. With pages 1, 2, 3 and
    // one category holding 2, the list ends as 1,3. Display-first and display-last pages never
    // enter it.
    QStringList uncategorised = s.normal_screens;
    QString cats_text;
    for (const QString& id : cats.get_tag_list_skip_empty(QStringLiteral("cat_list"), QStringLiteral(",")))
    {
        const bw_tag_record cat(cats.get_tag(id));
        // An id in cat_list without an element of its own adds no category.
        if (cat.is_empty())
            continue;
        QStringList pages = cat.get_tag_list(QStringLiteral("s_list"), QStringLiteral(","));
        for (QString& page : pages)
        {
            // Turns a screen id into its page number. A screen without a q page becomes empty but
            // keeps its place, so ids a, x, b with x unknown can give 1,,3.
            page = m_screen_pages.value(page);
            if (!page.isEmpty())
                uncategorised.removeAll(page);
        }
        cats_text += QStringLiteral("<cat><cat_name>") + cat.get_tag(QStringLiteral("cat_name")) +
                     QStringLiteral("</cat_name><cat_text>") + cat.get_tag(QStringLiteral("text")) +
                     QStringLiteral("</cat_text><cat_type>") + cat.get_tag(QStringLiteral("cat_type")) +
                     QStringLiteral("</cat_type><cat_force>") + cat.get_tag(QStringLiteral("force")) +
                     QStringLiteral("</cat_force><cat_id>") + id + QStringLiteral("</cat_id><s_list>") +
                     pages.join(QLatin1Char(',')) + QStringLiteral("</s_list></cat>");
    }
    append_element(info, QStringLiteral("screen_cats"), cats_text);
    append_element(info, QStringLiteral("non_category_screens"), uncategorised.join(QLatin1Char(',')));
    append_element(info, QStringLiteral("bwid"), m_content_record.get_tag(QStringLiteral("bwid")));

    // Counts on to the next version when the status is 1 or a version already exists: 0 with
    // status 1 gives 1, 3 gives 4, and 0 with another status stays 0. The default of -2 keeps a
    // missing status from counting as 1.
    qint64 version = m_content_record.get_tag_int(QStringLiteral("current_version"), 0);
    if (m_content_record.get_tag_int(QStringLiteral("status"), -2) == 1 || version > 0)
        ++version;
    append_element(info, QStringLiteral("content_version"), QString::number(version));
    append_element(info, QStringLiteral("c_record"), s.c_record);
    append_element(info, QStringLiteral("g_pre_screen_user_answers"), bracketed(s.g_pre_screen_user_answers));

    // Rewritten copies: the build-wide arrays stay as the pages were filled.
    append_element(info, QStringLiteral("g_element_types_list"), numbered_types(s.g_element_types_list).join(marker));
    append_element(info, QStringLiteral("g_pre_screen_types_list"), numbered_types(s.g_pre_screen_types_list).join(marker));
    append_element(info, QStringLiteral("object_names_list"), s.object_names_list.join(marker));

    // A copy again. The separators must be rewritten before the brackets are removed, or the
    // borders between elements would be lost: [[1,2],[3,4]] becomes 1,2bwelmk3,4.
    QStringList marks = s.g_screen_marks_list;
    for (QString& entry : marks)
    {
        entry.replace(QLatin1String("],["), QLatin1String("bwelmk"));
        // Has to come before the loose opening parentheses are removed below, since it needs them
        // to find these places.
        entry.replace(QLatin1String(",("), QLatin1String("bwdrg"));
        entry.remove(QLatin1Char('['));
        entry.remove(QLatin1Char(']'));
        entry.remove(QLatin1Char('('));
    }
    append_element(info, QStringLiteral("g_screen_marks_list"), marks.join(marker));
    append_element(info, QStringLiteral("g_screen_max_min_list"), bracketed(s.g_screen_max_min_list));
    append_element(info, QStringLiteral("screen_info_feedback_criteria"), s.screen_info_feedback_criteria.join(marker));
    append_element(info, QStringLiteral("g_screen_max_selections"), bracketed(s.g_screen_max_selections));
    append_element(info, QStringLiteral("g_screen_initial_values"), bracketed(s.g_screen_initial_values));
    append_element(info, QStringLiteral("g_screen_correct_answers"), bracketed(s.g_screen_correct_answers));
    append_element(info, QStringLiteral("ob_results_text"), m_specification.get_tag(QStringLiteral("ob_results_text")));
    // Joined by page, with empty entries kept, so a reader can split at the separator and match
    // texts to pages by position.
    append_element(info, QStringLiteral("results_pre_test_text"), s.results_pre_test_text.join(QLatin1String("bw812screen")));
    append_element(info, QStringLiteral("results_text"), s.results_text.join(QLatin1String("bw812screen")));
    const bw_tag_record& results = s.results_template;
    append_element(info, QStringLiteral("feedback_template"), results.get_tag(QStringLiteral("feedback_template")));
    append_element(info, QStringLiteral("confidence_template"), results.get_tag(QStringLiteral("confidence_template")));
    QString try_again = results.get_tag(QStringLiteral("try_again_button"));
    // The keep-result button goes inside the try-again button only when the option is 1; otherwise
    // the placeholder is removed.
    try_again.replace(QLatin1String("__kr_option__"),
                      m_content_record.get_tag_int(QStringLiteral("options_and_buttons.try_again_keep_result"), 0) == 1
                          ? results.get_tag(QStringLiteral("keep_result_button"))
                          : QString());
    append_element(info, QStringLiteral("try_again_button_template"), try_again);
    // The home button is written for these two publish types alone.
    if (m_publish_type == 8 || m_publish_type == 9)
        append_element(info, QStringLiteral("home_button_template"), results.get_tag(QStringLiteral("home_button")));
    add_file(QStringLiteral("screens_info"), info.toUtf8());
}
