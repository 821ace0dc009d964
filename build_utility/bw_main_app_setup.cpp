// The first stretch of the build: the template file, the results template,
// the page size, the first files, the paragraph styles and the values every
// screen page shares.
#include "bw_main_app.h"

#include "build_reply.h"
#include "build_text.h"

#include <QFile>
#include <QFileInfo>

namespace
{
// Upper bounds for the numbered reads below. Templates beyond 400, or styles from ps50 and cs50
// on, are not read.
constexpr int max_templates = 400;
constexpr int max_styles = 50;

// Each pair is a placeholder in the results template and the specification element whose text
// replaces it. build_setup goes through the whole table, so a new text needs only a new row.
const char* const results_placeholders[][2] = {
    {"__out_of__", "ob_results_text.out_of"},
    {"__with__", "ob_results_text.with"},
    {"__as_min__", "ob_results_text.as_min"},
    {"__score_text__", "ob_results_text.score_text"},
    {"__screen_time_text__", "ob_results_text.screen_time_text"},
    {"__percent_text__", "ob_results_text.percent_text"},
    {"__created_text__", "ob_results_text.created_text"},
    {"__started_text__", "ob_results_text.started_text"},
    {"__ended_text__", "ob_results_text.ended_text"},
    {"__version_text__", "ob_results_text.version_text"},
    {"__category_text__", "ob_results_text.category_text"},
    {"__max_text__", "ob_results_text.maximum"},
    {"__min_text__", "ob_results_text.minimum"},
    {"__finished__", "ob_results_text.finished"},
};

// The fallback is used when the text as a whole is not a decimal int, as with an empty text, 12px
// or a number too large. A valid 0 or negative number is returned as it is.
int int_or(const QString& text, int fallback)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : fallback;
}
}

// Reads name and resource in turn with one shared position, so each resource is the one that
// follows its name. The order of the two reads must stay. An empty name ends the table, and a
// repeated name keeps its last resource.
QHash<QString, QString> bw_main_app::read_template_table(const bw_tag_record& build_spec)
{
    QHash<QString, QString> table;
    qint64 position = 0;
    for (int i = 0; i < max_templates; ++i)
    {
        const QString name = build_spec.read_tag_at(QStringLiteral("bwname"), position);
        if (name.isEmpty())
            break;
        table.insert(name, build_spec.read_tag_at(QStringLiteral("bwresource"), position));
    }
    return table;
}

// Prepares what build_screens needs and adds the first output files. It returns false when closing
// is seen at a progress step or when there is no usable build specification, and the caller must
// not go on to the screens then.
bool bw_main_app::build_setup()
{
    send_progress("7", "build_msg_0");
    if (m_closing)
        return false;

    // Cleared first, so a specification from an earlier build cannot stand in when this read
    // fails.
    m_build_spec = bw_tag_record();
    bw_tag_record file;
    if (file.read_text_file(bw_tag_record::program_folder() + QStringLiteral("/build.bwc")) && !file.is_empty())
    {
        bool ok = false;
        const QString plain = m_encrypt.decrypt_text(file.data.toUtf8(), &ok);
        // Text without a single name (another build's cipher table, noise)
        // holds no templates either.
        if (ok && plain.contains(QLatin1String("<bwname>")))
            m_build_spec = bw_tag_record(plain);
    }
    // A file that is missing, empty, not decryptable or without names ends here, because
    // m_build_spec was then never filled.
    if (m_build_spec.is_empty())
    {
        send_frame(frame_of(QByteArrayLiteral("<cmd>build_failed</cmd><info>Empty build specification.</info>")));
        return false;
    }

    send_progress("8", "build_msg_0");
    if (m_closing)
        return false;

    // Resets all build-wide lists and counters, so it must come before the first value is stored
    // in m_state below.
    m_state = build_state();
    // The whole record for now; build_screens_info later replaces it with the trimmed one.
    m_state.c_record = m_content_record.data;

    const qint64 results_number = m_content_record.get_tag_int(QStringLiteral("options_and_buttons.results_template"), 0);
    QString results_text;
    // A number other than 0 picks a template from the database settings, where bw44return67 holds
    // the place of a line break. With 0 the content's own custom template is used.
    if (results_number != 0)
        results_text = m_database_settings
                           .get_tag(QStringLiteral("results_tempate.t") + QString::number(results_number) +
                                    QStringLiteral("_data"))
                           .replace(QStringLiteral("bw44return67"), QStringLiteral("\n"));
    else
        results_text = m_content_record.get_tag(QStringLiteral("options_and_buttons.custom_results_template"));
    // Filled once, before the text becomes the record that every page takes its header and footer
    // from. Placeholders that differ by screen, such as __text__ and __screen_id__, stay for
    // screen_results_text.
    for (const auto& pair : results_placeholders)
        results_text.replace(QLatin1String(pair[0]), m_specification.get_tag(QLatin1String(pair[1])));
    m_state.results_template = bw_tag_record(results_text);

    m_templates = read_template_table(m_build_spec);

    QString size = m_content_record.get_tag(QStringLiteral("screen_size"));
    // Without a size of its own the content takes the default one, chosen by its index in the
    // specification's list. An index outside the list leaves the size as it was.
    if (size == QLatin1String("0") || size.isEmpty())
    {
        const qint64 i = m_database_settings.get_tag_int(QStringLiteral("default_screen_size"), 0);
        const QStringList sizes =
            m_specification.get_tag_list_skip_empty(QStringLiteral("screen_size.default_value_list"), QStringLiteral(","));
        if (i >= 0 && i < sizes.size())
            size = sizes.at(int(i));
    }
    // 800x600 gives 800 and 600, and 800x gives 800 and the fallback 300. A text that does not
    // split into exactly two parts leaves the size that build_state starts with.
    const QStringList parts = size.split(QLatin1Char('x'));
    if (parts.size() == 2)
    {
        m_state.screen_width = int_or(parts.at(0), 400);
        m_state.screen_height = int_or(parts.at(1), 300);
    }

    m_state.control_button_height = int(m_style_settings.get_tag_int(QStringLiteral("control_button.height"), 26));

    send_progress("9", "build_msg_1");
    if (m_closing)
        return false;

    // From here on each name is appended together with its data, because the two lists are matched
    // by position.
    m_file_names.append(QStringLiteral("blank.html"));
    m_file_data.append(m_templates.value(QStringLiteral("blank_page")).toUtf8());

    QString size_page = m_templates.value(QStringLiteral("screen_size"));
    size_page.replace(QLatin1String("__screen_size_title__"), m_specification.get_tag(QStringLiteral("publish.screen_size_title")));
    size_page.replace(QLatin1String("__screen_size_text__"), m_specification.get_tag(QStringLiteral("publish.screen_size_text")));
    size_page.replace(QLatin1String("__screen_size_link_text__"),
                      m_specification.get_tag(QStringLiteral("publish.screen_size_link_text")));
    m_file_names.append(QStringLiteral("screen_size.html"));
    m_file_data.append(size_page.toUtf8());

    // Name order: the file system lists a folder in no stable order.
    if (!m_style_folder.isEmpty())
    {
        for (const QString& name : build_reply::style_file_names(m_style_folder))
        {
            // These two files of the style folder are not copied to the output.
            if (name == QLatin1String("style.txt") || name == QLatin1String("style.q"))
                continue;
            // Folder and name are joined without a separator, so m_style_folder must already end
            // in one.
            QFile style_file(m_style_folder + name);
            // Skipped before the name is added; a name without data would shift all later files.
            if (!style_file.open(QIODevice::ReadOnly))
                continue;
            m_file_names.append(QStringLiteral("buttons/") + name);
            m_file_data.append(style_file.readAll());
        }
    }

    // A member kept between builds and not part of m_state, so the reset above does not empty it.
    m_paragraph_styles.clear();
    for (int i = 0; i < max_styles; ++i)
    {
        const bw_tag_record ps(m_style_settings.get_tag(QStringLiteral("ps") + QString::number(i)));
        // Styles are numbered from ps0 without gaps; the first empty one ends the list.
        if (ps.is_empty())
            break;
        paragraph_style style;
        style.name = ps.get_tag(QStringLiteral("name"));
        style.start_tag = ps.get_tag(QStringLiteral("start_tag"));
        style.end_tag = ps.get_tag(QStringLiteral("end_tag"));
        style.list_type = int(ps.get_tag_int(QStringLiteral("list_type"), 0));
        m_paragraph_styles.append(style);
    }
    // Gives every paragraph style the tags of every character style, so position n in both tag
    // lists means cs n. It must follow the loop above, since it can only add to styles already
    // there.
    for (int i = 0; i < max_styles; ++i)
    {
        const bw_tag_record cs(m_style_settings.get_tag(QStringLiteral("cs") + QString::number(i)));
        if (cs.is_empty())
            break;
        const QString start_tag = cs.get_tag(QStringLiteral("start_tag"));
        const QString end_tag = cs.get_tag(QStringLiteral("end_tag"));
        for (paragraph_style& style : m_paragraph_styles)
        {
            style.char_start_tags.append(start_tag);
            style.char_end_tags.append(end_tag);
        }
    }

    // The order here is the order in which build_screens makes and numbers the pages.
    m_state.screen_list = m_content_record.get_tag_list_skip_empty(QStringLiteral("screen_list"), QStringLiteral(","));

    const int width = m_state.screen_width;
    const int height = m_state.screen_height;
    if (m_style_settings.get_tag_int(QStringLiteral("screen_reference.display"), 0) == 1)
    {
        const qint64 x = m_style_settings.get_tag_int(QStringLiteral("screen_reference.position_x_offset"), 0);
        const qint64 y = m_style_settings.get_tag_int(QStringLiteral("screen_reference.position_y_offset"), 0);
        // Starts at the bottom left, which also serves any position not listed below. On a page of
        // 400 by 300 without offsets that is 10, 277; position 1 gives 10, 10, position 2 gives
        // 320, 10 and position 4 gives 320, 277. The 80 is the 70 pixel box plus the 10 pixel
        // margin.
        qint64 left = x + 10;
        qint64 top = y + height - 23;
        const qint64 corner = m_style_settings.get_tag_int(QStringLiteral("screen_reference.position"), 0);
        switch (corner)
        {
        case 1:
            top = y + 10;
            break;
        case 2:
            left = x + width - 80;
            top = y + 10;
            break;
        case 4:
            left = x + width - 80;
            break;
        default:
            break;
        }
        // On the right the box ends 10 short of the edge and a longer
        // reference grows leftwards, inside the page; its text reads as written.
        const bool on_right = corner == 2 || corner == 4;
        QString html = m_templates.value(QStringLiteral("screen_reference"));
        html.replace(QLatin1String("__box__"), on_right ? QStringLiteral("width: 70px; direction: rtl; ") : QString());
        // The span has to be put round __text__ before the replacement below fills it, so that it
        // encloses both the cuid and the screen id.
        if (on_right)
            html.replace(QLatin1String("__text__"),
                         QStringLiteral("<span style=\"direction: ltr; unicode-bidi: embed;\">__text__</span>"));
        html.replace(QLatin1String("__font_size__"),
                     QString::number(m_style_settings.get_tag_int(QStringLiteral("screen_reference.font_size"), 10)));
        html.replace(QLatin1String("__font__"), m_style_settings.get_tag(QStringLiteral("screen_reference.font_name")));
        html.replace(QLatin1String("__font_weight__"),
                     m_style_settings.get_tag_int(QStringLiteral("screen_reference.font_bold"), 0) == 1
                         ? QStringLiteral("bold")
                         : QStringLiteral("normal"));
        // Fills in the cuid and leaves a new __text__ behind it, which build_screen_page replaces
        // with each screen's id. The replacement does not search the text it has just inserted, so
        // the new placeholder survives.
        html.replace(QLatin1String("__text__"),
                     build_text::html_text(m_content_record.get_tag(QStringLiteral("cuid"))) + QStringLiteral(" __text__"));
        html.replace(QLatin1String("__colour__"), m_style_settings.get_tag(QStringLiteral("screen_reference.font_colour")));
        html.replace(QLatin1String("__left__"), QString::number(left));
        html.replace(QLatin1String("__top__"), QString::number(top));
        m_state.screen_reference_html = html;
    }

    const QString suffix = m_style_settings.get_tag(QStringLiteral("background.suffix"));
    // Without a style folder or a background file, background_html stays as the reset left it.
    if (!m_style_folder.isEmpty() && QFileInfo::exists(m_style_folder + QStringLiteral("background") + suffix))
    {
        // Limited to the page size, so the offsets below cannot become negative: a 600 wide image
        // on a 400 wide page counts as 400 and starts at 0.
        const qint64 w = qMin<qint64>(width, m_style_settings.get_tag_int(QStringLiteral("background.width"), 0));
        const qint64 h = qMin<qint64>(height, m_style_settings.get_tag_int(QStringLiteral("background.height"), 0));
        qint64 left = 0;
        qint64 top = 0;
        qint64 bw = w;
        qint64 bh = h;
        // 0 stretches the image over the whole page, 2 is top right, 3 bottom left, 4 bottom right
        // and 5 the centre; other values leave it at the top left. A 200 by 100 image on a 400 by
        // 300 page starts at 200, 200 for 4 and at 100, 100 for 5.
        switch (m_style_settings.get_tag_int(QStringLiteral("background.position"), 0))
        {
        case 0:
            bw = width;
            bh = height;
            break;
        case 2:
            left = width - w;
            break;
        case 3:
            top = height - h;
            break;
        case 4:
            left = width - w;
            top = height - h;
            break;
        case 5:
            left = (width - w) / 2;
            top = (height - h) / 2;
            break;
        default:
            break;
        }
        QString html = m_templates.value(QStringLiteral("screen_background"));
        html.replace(QLatin1String("__suffix__"), suffix);
        html.replace(QLatin1String("__left__"), QString::number(left));
        html.replace(QLatin1String("__top__"), QString::number(top));
        html.replace(QLatin1String("__width__"), QString::number(bw));
        html.replace(QLatin1String("__height__"), QString::number(bh));
        m_state.background_html = html;
    }

    // These three switches are on when the setting is missing, and off for any value other than 1.
    // finish_q_page reads show_feedback_rules for each page.
    m_state.show_ticks = m_content_record.get_tag_int(QStringLiteral("options_and_buttons.show_ticks"), 1) == 1;
    m_state.show_overall_score = m_content_record.get_tag_int(QStringLiteral("options_and_buttons.show_overall_score"), 1) == 1;
    m_state.show_feedback_rules = m_content_record.get_tag_int(QStringLiteral("options_and_buttons.show_feedback_rules"), 1) == 1;
    m_state.show_percent_or_score =
        int(m_content_record.get_tag_int(QStringLiteral("options_and_buttons.show_percent_or_score"), 2));

    // build_screens carries on from 11, so the steps here must stay below that for progress to
    // rise steadily.
    send_progress("10", "build_msg_1");
    // Closing may have been asked for by now, and then the screens must not be started.
    return !m_closing;
}
