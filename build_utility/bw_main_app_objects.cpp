// The object rendering frame of a screen: reading the object list, the four
// pre-passes, the main pass by kind, and the steps every answer element shares.
#include "bw_main_app.h"

#include "build_text.h"

namespace
{
constexpr int max_objects = 500;
const QString object_prefix = QStringLiteral("bw_object");

// Counts opening tags only, by looking for "<bw_object" at or after the given place.
int count_elements_from(const QString& data, int from)
{
    return data.mid(from).count(QLatin1Char('<') + object_prefix);
}

void warn(const QString& message)
{
    bw_tag_record log;
    log.write_log(log_warning, message, log_editor);
}
}

// Fills screen.objects with (full name, content) pairs in list order. The later steps rely on that
// order for the element numbers, and on the names here having passed the id check.
void bw_main_app::read_objects(screen_build& screen) const
{
    const bw_tag_record list(screen.screen_record.get_tag(QStringLiteral("object_list")));
    const QString screen_id = screen.screen_record.get_tag(QStringLiteral("screen_id"));
    int position = 0;
    int read = 0;
    for (;;)
    {
        // Checked before the next element is read. With 503 elements, 500 are read and the warning
        // says 3 were left out; with exactly 500 there is no warning.
        if (read == max_objects)
        {
            const int left_out = count_elements_from(list.data, position);
            if (left_out > 0)
                warn(QStringLiteral("Screen ") + screen_id + QStringLiteral(": more than 500 objects, ") +
                     QString::number(left_out) + QStringLiteral(" left out"));
            break;
        }
        QString name;
        // Remembered because next_element moves position on, and the warning below has to find the
        // empty element again.
        const int before = position;
        const QString value = list.next_element(object_prefix, position, name);
        // A name still equal to the bare prefix is taken as the normal end of the list, without a
        // warning.
        if (value.isEmpty())
        {
            // An element found but empty ends the list, as in the editor.
            if (name != object_prefix)
            {
                const int at = list.data.indexOf(QLatin1Char('<') + name, before);
                // Counting starts one character after the empty element's "<", so that element is
                // not counted among those after it.
                const int left_out = count_elements_from(list.data, at + 1);
                warn(QStringLiteral("Screen ") + screen_id + QStringLiteral(": empty object element ") + name.left(80) +
                     QStringLiteral(", ") + QString::number(left_out) + QStringLiteral(" objects after it left out"));
            }
            break;
        }
        // Counted before the id check, so elements left out for their id also use up the limit of
        // 500.
        ++read;
        const QString id = build_text::shortened_id(name);
        // The id becomes file names, HTML ids and script strings.
        if (!build_text::is_safe_id(id))
        {
            warn(QStringLiteral("Screen ") + screen_id + QStringLiteral(": object with an unusable id left out: ") +
                 name.left(80));
            continue;
        }
        screen.objects.append(qMakePair(name, value));
    }
}

// Collects what the main pass must know about other objects before it builds the first one. A
// picture may come before the feedback that shows it, or a menu before its text, so one pass in
// list order would not do.
void bw_main_app::object_pre_passes(screen_build& screen) const
{
    // Kept in step with screen.objects, one record for each object, so the later passes can use
    // the same index to get an object's name.
    QList<bw_tag_record> records;
    for (const auto& object : qAsConst(screen.objects))
        records.append(bw_tag_record(object.second));

    for (const bw_tag_record& object : qAsConst(records))
    {
        if (object.get_tag_int(QStringLiteral("otype"), 0) != 3)
            continue;
        // Pictures (kind 3) use only the first display link. Its target is listed so that
        // build_picture can hide it at the start.
        const QString link = build_text::shortened_link(object.get_tag(QStringLiteral("display_link_0")));
        if (!link.isEmpty())
            screen.picture_link_targets.append(link);
    }
    for (const bw_tag_record& object : qAsConst(records))
    {
        if (object.get_tag_int(QStringLiteral("otype"), 0) != 10)
            continue;
        feedback_criterion c;
        c.fb_target = int(object.get_tag_int(QStringLiteral("fb_target"), 0));
        c.fb_condition = int(object.get_tag_int(QStringLiteral("fb_condition"), 1));
        c.top = int(object.get_tag_int(QStringLiteral("position.top"), 0));
        c.fb_mark_1 = int(object.get_tag_int(QStringLiteral("fb_mark_1"), 0));
        c.fb_mark_2 = int(object.get_tag_int(QStringLiteral("fb_mark_2"), 0));
        // Up to five links are read and empty ones skipped, so display_links has no gaps and its
        // positions need not match the tag numbers.
        for (int n = 0; n < 5; ++n)
        {
            const QString link =
                build_text::shortened_link(object.get_tag(QStringLiteral("display_link_") + QString::number(n)));
            if (link.isEmpty())
                continue;
            c.display_links.append(link);
            // Used as a set: readers only ask whether the id is there, so a target named by
            // several criteria does no harm.
            screen.shown_by_feedback.insert(link, true);
        }
        c.text_link = build_text::shortened_link(object.get_tag(QStringLiteral("text_link")));
        c.control_link = build_text::shortened_link(object.get_tag(QStringLiteral("control_link")));
        // Keeps the criteria sorted by their top position. Because of the <=, equal ones stay in
        // list order: with tops 50 and 200 present, a new 50 goes in at index 1.
        int at = 0;
        while (at < screen.feedback_criteria.size() && screen.feedback_criteria.at(at).top <= c.top)
            ++at;
        screen.feedback_criteria.insert(at, c);
    }
    for (int k = 0; k < records.size(); ++k)
    {
        const bw_tag_record& object = records.at(k);
        if (object.get_tag_int(QStringLiteral("otype"), 0) != 2)
            continue;
        target_shape row;
        // This is the full object name, while the texts below are stored under the shortened id. A
        // lookup between the two has to shorten it first.
        row.id = screen.objects.at(k).first;
        row.left = QString::number(object.get_tag_int(QStringLiteral("position.left"), 100));
        row.top = QString::number(object.get_tag_int(QStringLiteral("position.top"), 100));
        row.width = QString::number(object.get_tag_int(QStringLiteral("position.width"), 100));
        row.height = QString::number(object.get_tag_int(QStringLiteral("position.height"), 100));
        row.name = object.get_tag(QStringLiteral("name"));
        screen.target_shapes.append(row);
    }
    for (int k = 0; k < records.size(); ++k)
    {
        const bw_tag_record& object = records.at(k);
        if (object.get_tag_int(QStringLiteral("otype"), 0) != 1)
            continue;
        // The key is the shortened id, because menus and fields look their text up by a shortened
        // link. The text is already HTML-escaped here, so results lines take it as it is.
        screen.object_texts.insert(build_text::shortened_id(screen.objects.at(k).first),
                                   build_text::html_text(plain_text(object.get_tag(QStringLiteral("bwml")))));
    }
}

// Needs read_objects to have filled screen.objects. The order of the objects decides both the
// order of the HTML and the numbers the answer elements get, since each builder appends to the
// screen's lists.
void bw_main_app::build_objects(screen_build& screen)
{
    object_pre_passes(screen);
    // A preparation screen gets menus and fields, but none of the other answer elements; the start
    // button is built only there.
    const bool prep = screen.preparation();
    for (const auto& entry : qAsConst(screen.objects))
    {
        const bw_tag_record object(entry.second);
        const QString id = build_text::shortened_id(entry.first);
        const int otype = int(object.get_tag_int(QStringLiteral("otype"), 0));
        switch (otype)
        {
        case 1:
            build_text_object(screen, object, id);
            break;
        case 2:
        case 12:
        case 13:
            build_shape_or_media(screen, object, id, otype);
            break;
        case 3:
            build_picture(screen, object, id);
            break;
        case 4:
            if (!prep)
                build_select_button(screen, object, id);
            break;
        case 5:
            if (!prep)
                build_hotspot(screen, object, id);
            break;
        case 6:
            if (!prep)
                build_true_false(screen, object, id);
            break;
        case 7:
            build_menu(screen, object, id);
            break;
        case 8:
            build_field(screen, object, id);
            break;
        case 9:
            if (!prep)
                build_drag(screen, object, id);
            break;
        // Feedback criteria were taken in by object_pre_passes and have nothing of their own to
        // show. Without this case they would end in the warning below.
        case 10:
            break;
        case 11:
            if (prep)
                build_start_button(screen, object, id);
            break;
        default:
            warn(QStringLiteral("Unidentified object type"));
            break;
        }
    }
    // Added after the objects, so it comes last in the screen's HTML unless the caller adds more.
    if (m_state.show_overall_score && !prep)
        screen.inner_html += overall_score_display();
}

// Relies on object_pre_passes having run; before that every object would count as visible.
QString bw_main_app::visibility(const screen_build& screen, const QString& id) const
{
    return screen.shown_by_feedback.contains(id) ? QStringLiteral("hidden") : QStringLiteral("visible");
}

// The two lists are matched by position, so a name and its bytes must be appended together. A name
// that is already there is not replaced but added a second time.
void bw_main_app::add_file(const QString& name, const QByteArray& bytes)
{
    m_file_names.append(name);
    m_file_data.append(bytes);
}

// Puts the element's number, its text and, where given, its options into the line template found
// under the key. A null options pointer leaves __options__ out of the filling.
void bw_main_app::results_line(screen_build& screen, const QString& key, int index, const QString& lookup_id,
                               const QString& text, const QString* options)
{
    QList<QPair<QString, QString>> values = {{QStringLiteral("__num__"), QString::number(index)},
                                             {QStringLiteral("__text__"), text}};
    if (options)
        values.append({QStringLiteral("__options__"), *options});
    const QString line = build_text::fill(m_state.results_template.get_tag(key), values);
    // An id found in results_text_list has its place set by that list, and the line goes to the
    // same position in results_text_parts, which must already be that long. An id not in the list
    // gets its line at the end.
    const int k = screen.results_text_list.indexOf(lookup_id);
    if (k >= 0)
        screen.results_text_parts[k] = line;
    else
        screen.results_text_parts.append(line);
}

// Adds the tick and cross and the score beside an answer element, each under its own setting. On a
// preparation screen it does nothing, so callers need not check.
void bw_main_app::marks_display(screen_build& screen, const QString& id, int left, int top, int width, int height,
                                const QString& score_id)
{
    if (screen.preparation())
        return;
    if (m_state.show_ticks)
    {
        QString ticks = m_templates.value(QStringLiteral("ticksandcrosses"));
        ticks.replace(QLatin1String("__id__"), id);
        ticks.replace(QLatin1String("__suffix__"), m_style_settings.get_tag(QStringLiteral("tick_cross.suffix")));
        ticks.replace(QLatin1String("__tick_width__"),
                      QString::number(m_style_settings.get_tag_int(QStringLiteral("tick_cross.tick.width"), 40)));
        ticks.replace(QLatin1String("__tick_height__"),
                      QString::number(m_style_settings.get_tag_int(QStringLiteral("tick_cross.tick.height"), 40)));
        ticks.replace(QLatin1String("__cross_width__"),
                      QString::number(m_style_settings.get_tag_int(QStringLiteral("tick_cross.cross.width"), 40)));
        ticks.replace(QLatin1String("__cross_height__"),
                      QString::number(m_style_settings.get_tag_int(QStringLiteral("tick_cross.cross.height"), 40)));
        // The marks overlap the lower right corner of the element. With left, top, width and
        // height all 100, they start at 190 across and 180 down.
        ticks.replace(QLatin1String("__tick_top__"), QString::number(top + height - 20));
        ticks.replace(QLatin1String("__tick_left__"), QString::number(left + width - 10));
        screen.inner_html += ticks;
    }
    if (m_state.show_percent_or_score > 0)
        screen.inner_html += make_score_display(m_state.show_percent_or_score, left, top, width, height, score_id);
}
