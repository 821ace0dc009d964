// Result panels: a group of content items laid out as panels with their detail rows.
#include "bw_page_users.h"

#include <QDateTime>
#include <QFont>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include "bw_time_scale.h"

namespace
{
// A plain label: server values never read as rich text.
QLabel* plain_label(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // QLabel by default guesses from the text whether it is rich text, so the format has to be
    // fixed here.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* bold_label(const QString& text, QWidget* parent)
{
    QLabel* label = plain_label(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* separator(QWidget* parent)
{
    QLabel* label = plain_label(QStringLiteral(" "), parent);
    label->setMaximumHeight(1);
    return label;
}

// The bar counts in hundredths of a percent: a value of 7550 fills 75.5 percent of it. Callers
// bound their values to 0 to 10000 first, since QProgressBar ignores a value outside its range.
QProgressBar* result_bar(QWidget* parent, const QString& style, int value)
{
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 10000);
    bar->setFormat(QString());
    bar->setValue(value);
    bar->setMaximumHeight(17);
    bar->setStyleSheet(style);
    return bar;
}

// Turns a user type into the name of the content tag that holds the access rules for that type.
// Types other than 1, 2 and 3 give an empty string, which result_access takes as the sign to use
// its built-in rules.
QString access_prefix(int type)
{
    if (type == 1)
        return QStringLiteral("candidate_access");
    if (type == 2)
        return QStringLiteral("tutor_access");
    if (type == 3)
        return QStringLiteral("learning_manager_access");
    return QString();
}
} // namespace

// The rules follow the type of the user whose page is shown, not of the one logged on. A missing
// user_type counts as 0 and so gets the built-in record, which lets results be seen and makes the
// content available.
bw_tag_record bw_page_users::result_access(const content_entry& content) const
{
    const QString prefix = access_prefix(int(shown_record.get_tag_int(QStringLiteral("user_type"), 0)));
    if (prefix.isEmpty())
        return bw_tag_record(QStringLiteral("<view_result>yes</view_result><available>review_access</available>"));
    return bw_tag_record(content.record.get_tag(prefix));
}

// Hiding needs the exact value "no"; a missing or different view_result leaves the result visible.
// Hidden results still get a panel, but with dashes in place of their values.
bool bw_page_users::result_hidden(const content_entry& content) const
{
    return result_access(content).get_tag(QStringLiteral("view_result")) == QLatin1String("no");
}

// Decides whether content without a result to show still gets a "no result" panel. "no" refuses
// it, the two membership values look for a match between the content and the shown user, and other
// values, a missing one included, allow it.
bool bw_page_users::result_available(const content_entry& content) const
{
    const QString available = result_access(content).get_tag(QStringLiteral("available"));
    if (available == QLatin1String("no"))
        return false;
    if (available == QLatin1String("see_usergroup_membership"))
    {
        const bw_tag_record groups(content.record.get_tag(QStringLiteral("user_groups")));
        const QString own = shown_record.get_tag(QStringLiteral("user_groups"));
        // The position lives outside the loop so that each read goes on behind the group found
        // before. An empty read ends the search, and the limit of 1000 bounds it.
        int position = 0;
        for (int n = 0; n < 1000; ++n)
        {
            const QString group = groups.read_tag_at(QStringLiteral("g"), position);
            if (group.isEmpty())
                break;
            // The group is compared together with its tags, so that group 12 is not found inside
            // <g>123</g>.
            if (own.contains(QStringLiteral("<g>") + group + QStringLiteral("</g>")))
                return true;
        }
        return false;
    }
    // Without the check for an empty bwid, the search would be for a bare <c></c> pair, which an
    // empty entry in the user's list would match.
    if (available == QLatin1String("see_individual_membership"))
        return !content.bwid.isEmpty()
               && shown_record.get_tag(QStringLiteral("linked_content"))
                      .contains(QStringLiteral("<c>") + content.bwid + QStringLiteral("</c>"));
    return true;
}

// The spaces and brackets are added even when the record has no names, so an empty person would
// come out as bare brackets. Callers therefore test for an empty string before they call this.
QString bw_page_users::result_person(const QString& person)
{
    const bw_tag_record record(person);
    return record.get_tag(QStringLiteral("in_first_name")) + QStringLiteral(" ")
           + record.get_tag(QStringLiteral("in_last_name")) + QStringLiteral(" (")
           + record.get_tag(QStringLiteral("in_username")) + QStringLiteral(")");
}

// Times are kept as numbers whose digits spell the date: 20240315093000 is 15 March 2024,
// 09:30:00. A number that does not fit the fourteen digits, such as 0, gives an invalid date and
// so an empty text.
QString bw_page_users::result_time(qint64 time) const
{
    return QDateTime::fromString(QString::number(time), QStringLiteral("yyyyMMddhhmmss")).toString(date_format_long_day);
}

// Puts the colour into the bar's style sheet in place of the marker. The sheet is a local copy, so
// replacing or cutting in it leaves the settings as they are.
QString bw_page_users::result_bar_style(const QString& colour) const
{
    QString sheet = page_spec.get_tag(QStringLiteral("progress_bar_style_sheet"));
    if (!colour.isEmpty())
        return sheet.replace(QStringLiteral("__colour__"), colour);
    // A colour missing from the settings leaves its declaration out: the rest of
    // the look stays, where an empty value would make Qt refuse the whole sheet.
    const QString mark = QStringLiteral("__colour__");
    // Each turn cuts one whole declaration around the marker, so the loop ends when no marker is
    // left. From "chunk{background:__colour__;margin:1px;}" start goes back to just behind the
    // opening brace and end goes past the first semicolon, which leaves "chunk{margin:1px;}".
    for (int at = sheet.indexOf(mark); at >= 0; at = sheet.indexOf(mark))
    {
        int start = at;
        while (start > 0 && sheet.at(start - 1) != QLatin1Char(';') && sheet.at(start - 1) != QLatin1Char('{'))
            --start;
        int end = at + mark.size();
        while (end < sheet.size() && sheet.at(end) != QLatin1Char(';') && sheet.at(end) != QLatin1Char('}'))
            ++end;
        // The semicolon belongs to the cut declaration and goes with it. A closing brace ends the
        // rule and has to stay.
        if (end < sheet.size() && sheet.at(end) == QLatin1Char(';'))
            ++end;
        sheet.remove(start, end - start);
    }
    return sheet;
}

// Takes two lookups: the content names a colour for the result's level, and that name with
// "colour_" in front is the key in colours, so "green" is looked up as "colour_green". Cancelled
// and hidden results stay grey, so the colour does not give away a hidden level. An empty outcome
// is logged and still returned, since result_bar_style can work without a colour.
QString bw_page_users::result_colour(const result_entry& result, const content_entry& content, bool hidden)
{
    QString colour = colours.value(QStringLiteral("grey"));
    if (!result.cancelled && !hidden)
        colour = colours.value(QStringLiteral("colour_")
                               + content.record.get_tag(QStringLiteral("pass_category.level_")
                                                        + QString::number(result.shown_level()) + QStringLiteral(".colour")));
    if (colour.isEmpty())
        database_settings.write_log(log_warning, QStringLiteral("Error - Result colour for result empty. Content: ") + content.name,
                                    log_editor);
    return colour;
}

// Builds the text that says what an amendment changed. It goes into a rich text label, so the
// inserted values are escaped while the templates from the settings keep their markup. A negative
// manual value means that this part was not amended, and with neither part changed the text is
// empty.
QString bw_page_users::result_change_text(const result_entry& result, const content_entry& content, bool hidden) const
{
    if (hidden)
        return QStringLiteral("--");
    QString text;
    if (result.percent_int_manual >= 0)
        text += page_spec.get_tag(QStringLiteral("percentage_changed"))
                    .replace(QStringLiteral("__percent__"), result.percent_str.toHtmlEscaped())
                    .replace(QStringLiteral("__percent_manual__"), result.percent_str_manual.toHtmlEscaped());
    // A manual level equal to the original one is no change and adds nothing: from 2 to 2 stays
    // silent, from 2 to 3 names both descriptions.
    if (result.pass_level_manual >= 0 && result.pass_level_manual != result.pass_level)
    {
        auto description = [&content](int level) {
            return content.record
                .get_tag(QStringLiteral("pass_category.level_") + QString::number(level) + QStringLiteral(".result_description"))
                .toHtmlEscaped();
        };
        text += page_spec.get_tag(QStringLiteral("pass_level_changed"))
                    .replace(QStringLiteral("__pass_level__"), description(result.pass_level))
                    .replace(QStringLiteral("__pass_level_manual__"), description(result.pass_level_manual));
    }
    return text;
}

// Writes the amendment into labels that have to exist already; those not yet built are passed
// over. Without an amender or a date the values become empty, so the rows can be built before
// there is an amendment.
void bw_page_users::fill_amended_rows(result_panel& panel, const result_entry& result, const content_entry& content,
                                      bool hidden)
{
    if (panel.amender_value)
        panel.amender_value->setText(result.amender.isEmpty() ? QString() : result_person(result.amender));
    if (panel.amended_changed_value)
        panel.amended_changed_value->setText(result_change_text(result, content, hidden));
    if (panel.amended_date_value)
        panel.amended_date_value->setText(result.amended_date ? result_time(result.amended_date) : QString());
    if (panel.amended_explanation_value)
        panel.amended_explanation_value->setText(result.amender_explanation);
}

// One set of labels serves both a cancelled and a restored result. The cancelled flag picks the
// wording, while the person, date and explanation come from the same fields in both cases.
void bw_page_users::fill_cancel_info(result_panel& panel, const result_entry& result)
{
    if (panel.cancel_info_title)
        panel.cancel_info_title->setText(
            page_spec.get_tag(result.cancelled ? QStringLiteral("cancelled_title") : QStringLiteral("resurrected_title")));
    if (panel.cancel_by_title)
        panel.cancel_by_title->setText(QStringLiteral(" ")
                                       + page_spec.get_tag(result.cancelled ? QStringLiteral("cancelled_by_title")
                                                                            : QStringLiteral("resurrected_by_title")));
    if (panel.cancel_by_value)
        panel.cancel_by_value->setText(result.canceller.isEmpty() ? QString() : result_person(result.canceller));
    if (panel.cancel_date_value)
        panel.cancel_date_value->setText(result.cancel_date ? result_time(result.cancel_date) : QString());
    if (panel.cancel_info_explanation_value)
        panel.cancel_info_explanation_value->setText(result.cancel_explanation);
}

// The right alone is not enough: the answer is also no for hidden results, on a read-only page,
// when no user is shown, and when the shown user is the one logged on.
bool bw_page_users::result_link_allowed(bool right, bool hidden) const
{
    const QString shown = shown_bwid();
    return right && !hidden && !read_only && !shown.isEmpty() && shown != logged_on.bwid;
}

// Adds the panels for one group of content items, given as positions in content_list. For each
// item it picks the results to show by type: 1 takes the best, 2 the latest, other values take all
// that pass the filters. Each picked result becomes a panel with a summary that stays visible and
// detail rows that start hidden. The bar animations are only added to animation_group here;
// starting the group is left to other code.
void bw_page_users::display_results_group(const QList<int>& items, const QString& title, const QString& group_style,
                                          qint64 from, qint64 to, bool show_cancelled, int type)
{
    if (!result_list_layout)
        return;
    const QString line_style = page_spec.get_tag(QStringLiteral("line_style_sheet"));
    QWidget* parent = results_layout ? results_layout->parentWidget() : this;

    QLabel* group_title = nullptr;
    QFont large_font = font();
    // pointSize() is -1 for a font whose size was set in pixels. The lower bound keeps the new
    // size positive in that case; a 10 point font becomes 12.
    large_font.setPointSize(qMax(1, large_font.pointSize()) + 2);
    // The title is placed just before the first panel, so a group that ends up with no panels
    // leaves no lone title behind. Later calls return at once because group_title is then set.
    auto place_title = [&]() {
        if (group_title)
            return;
        group_title = plain_label(title, parent);
        group_title->setStyleSheet(group_style);
        group_title->setFont(large_font);
        result_list_layout->addSpacing(10);
        result_list_layout->addWidget(group_title);
        result_group_titles.append(group_title);
    };
    const bool own_results = shown_bwid() == logged_on.bwid;

    for (int item : items)
    {
        if (item < 0 || item >= content_list.size())
            continue;
        // The mark is set before the filters run, so it also covers items that get no panel. The
        // reference to the entry is taken after this write, because writing through [] may detach
        // the list and move its entries.
        content_list[item].results_display_mark = 2;
        const content_entry& content = content_list.at(item);

        QList<int> selected;
        qint64 best_key = 0;
        qint64 latest = 0;
        int chosen = -1;
        for (int r = 0; r < result_list.size(); ++r)
        {
            result_entry& result = result_list[r];
            if (result.cid != content.bwid)
                continue;
            // Set as soon as the result belongs to the content, so results dropped by the date
            // range or the cancelled filter carry it too.
            result.display_state = 2;
            // Both limits count as inside the range: a result that starts exactly at from or ends
            // exactly at to is kept.
            if (result.start_time < from || result.end_time > to || (result.cancelled && !show_cancelled))
                continue;
            if (type == 1)
            {
                // The level ranks first: a step of 1000 would let a high percent of a lower level win.
                const qint64 key = qint64(result.shown_level()) * 10001 + qBound(0, result.shown_percent(), 10000);
                // Level 2 at percent 0 gives 20002 and so beats level 1 at 10000, which gives
                // 20001. The factor has to stay above the highest bounded percent for this to
                // hold. Between equal keys the earlier entry of result_list wins.
                if (key > best_key)
                {
                    best_key = key;
                    chosen = r;
                }
            }
            else if (type == 2)
            {
                // The start time decides what is latest, not the end time; of two results with the
                // same start the earlier entry stays.
                if (result.start_time > latest)
                {
                    latest = result.start_time;
                    chosen = r;
                }
            }
            else
                selected.append(r);
        }
        // These two types yield at most one result. If nothing was chosen, the list stays empty
        // and the item is handled as one without a result.
        if ((type == 1 || type == 2) && chosen >= 0)
            selected.append(chosen);

        const bool hidden = result_hidden(content);
        // An item can also come here with results of its own, when the filters left all of them
        // out.
        if (selected.isEmpty())
        {
            if (!result_available(content))
                continue;
            place_title();
            result_panel panel;
            panel.widget = new QWidget(this);
            panel.grid = new QGridLayout(panel.widget);
            // This name gets an empty id and no click connection, as the panel has no detail rows
            // to open.
            auto* name = new bw_label(content.name + QStringLiteral(" - ") + page_spec.get_tag(QStringLiteral("no_result")),
                                      panel.widget, QString());
            name->setTextFormat(Qt::PlainText);
            name->setFont(large_font);
            panel.name_link = name;
            panel.grid->addWidget(name, 0, 0, 1, 3);
            panel.percent = plain_label(QStringLiteral("-- %"), panel.widget);
            panel.grid->addWidget(panel.percent, 1, 0);
            panel.bar = result_bar(panel.widget, result_bar_style(colours.value(QStringLiteral("grey"))), 0);
            panel.grid->addWidget(panel.bar, 1, 1);
            panel.bottom_frame = new QFrame(panel.widget);
            panel.bottom_frame->setFrameShape(QFrame::NoFrame);
            panel.bottom_frame->setMinimumHeight(1);
            panel.bottom_frame->setStyleSheet(line_style);
            panel.grid->addWidget(panel.bottom_frame, 2, 0, 1, 3);
            panel.grid->setColumnMinimumWidth(0, 80);
            // There is no entry in result_list behind this panel, so the index is -1. The panel is
            // still appended, because it takes up a position in result_panels that the numbers of
            // later panels count on.
            panel.index = -1;
            result_panels.append(panel);
            result_list_layout->addWidget(panel.widget);
            continue;
        }

        for (int r : selected)
        {
            place_title();
            const result_entry& result = result_list.at(r);
            // This is the position the panel will have once it is appended at the end of the loop.
            // It becomes the id of the name link, with which individual_result_expand finds the
            // panel again, so nothing may be appended to result_panels in between.
            const int number = result_panels.size();
            result_panel panel;
            panel.ruid = result.ruid;
            panel.index = r;
            panel.widget = new QWidget(this);
            panel.grid = new QGridLayout(panel.widget);
            QWidget* w = panel.widget;
            QGridLayout* grid = panel.grid;
            // Widgets in details are the ones that open and close with the panel. What is added to
            // the grid without this call, like the summary, stays visible.
            auto detail = [&panel](QWidget* widget) { panel.details.append(widget); };
            auto row_title = [this, w](const char* key) {
                return plain_label(QStringLiteral(" ") + page_spec.get_tag(QLatin1String(key)), w);
            };
            auto section_title = [this, w](const char* key) { return bold_label(page_spec.get_tag(QLatin1String(key)), w); };
            int row = 0;
            // Places one row and moves the shared row counter on by one, also when one side is
            // missing. Code that adds to the grid directly has to advance the counter itself, or
            // the next row would land on top of it.
            auto add_row = [&](QWidget* left, QWidget* right) {
                if (left)
                {
                    grid->addWidget(left, row, 0);
                    detail(left);
                }
                if (right)
                {
                    grid->addWidget(right, row, 1);
                    detail(right);
                }
                ++row;
            };
            auto add_separator = [&]() { add_row(separator(w), nullptr); };

            // Summary.
            auto* name = new bw_label(content.name, w, QString::number(number));
            name->setTextFormat(Qt::PlainText);
            name->setFont(large_font);
            connect(name, &bw_label::clicked, this, &bw_page_users::individual_result_expand);
            panel.name_link = name;
            grid->addWidget(name, row++, 0, 1, 3);
            QString percent_text = result.percent_str;
            // Hidden comes first, so a manual percent does not show through. The star marks an
            // amended value: a manual "62.50" is shown as "62.50* %".
            if (hidden)
                percent_text = QStringLiteral("--");
            else if (result.percent_int_manual >= 0)
                percent_text = result.percent_str_manual + QStringLiteral("*");
            panel.percent = plain_label(percent_text + QStringLiteral(" %"), w);
            panel.bar = result_bar(w, result_bar_style(result_colour(result, content, hidden)), 0);
            grid->addWidget(panel.percent, row, 0);
            grid->addWidget(panel.bar, row++, 1);
            if (animation_group)
            {
                // The bar is made at 0 and grows to its percent. reset_animation_group looks for
                // the property name "value" and sets the end value when it interrupts the growth,
                // so both have to be set here.
                auto* grow = new QPropertyAnimation(panel.bar.data(), "value");
                grow->setDuration(bw_time_scale::ms(2000));
                grow->setStartValue(0);
                // A hidden result keeps its bar at 0, as the length would tell the percent that
                // the label replaces by dashes.
                grow->setEndValue(hidden ? 0 : qBound(0, result.shown_percent(), 10000));
                grow->setEasingCurve(QEasingCurve::OutCubic);
                animation_group->addAnimation(grow);
            }
            panel.pass_level = bold_label(
                hidden ? QStringLiteral("--")
                       : content.record.get_tag(QStringLiteral("pass_category.level_") + QString::number(result.shown_level())
                                                + QStringLiteral(".result_description")),
                w);
            panel.start_time = plain_label(result_time(result.start_time), w);
            grid->addWidget(panel.pass_level, row, 0);
            grid->addWidget(panel.start_time, row++, 1);

            // Marks.
            add_separator();
            // individual_result_expand reads from this title whether the panel is open, so every
            // panel with details needs it, and it has to be among the details.
            panel.marks_title = section_title("marks_title");
            add_row(panel.marks_title, nullptr);
            const QString dashes = QStringLiteral("--");
            panel.score_title = row_title("score_title");
            panel.score_value = plain_label(hidden ? dashes : result.total, w);
            add_row(panel.score_title, panel.score_value);
            panel.max_title = row_title("max_title");
            panel.max_value = plain_label(hidden ? dashes : result.max, w);
            add_row(panel.max_title, panel.max_value);
            panel.min_title = row_title("min_title");
            panel.min_value = plain_label(hidden ? dashes : result.min, w);
            add_row(panel.min_title, panel.min_value);

            // Dates, with the pauses between start and end.
            add_separator();
            panel.dates_title = section_title("dates_title");
            add_row(panel.dates_title, nullptr);
            panel.started_title = row_title("started_title");
            panel.started_title->setToolTip(page_spec.get_tag(QStringLiteral("ip_address")) + QStringLiteral(" ")
                                            + result.ip_address);
            panel.started_value = plain_label(result_time(result.start_time), w);
            add_row(panel.started_title, panel.started_value);
            if (!result.pause_info.isEmpty())
            {
                const bw_tag_record pauses(result.pause_info);
                // The id of the verifier is held once for the whole pause record and applies to
                // all resumes in it; the names come from each resume.
                const bool verified = !pauses.get_tag(QStringLiteral("upv_id")).isEmpty();
                for (int n = 0; n < 100; ++n)
                {
                    const QString number_text = QString::number(n);
                    const QString pause = pauses.get_tag(QStringLiteral("pause_") + number_text);
                    // get_tag gives the same empty text for an empty pause and a missing one, so
                    // the raw data is searched for the opening tag. An empty pause still gets its
                    // row; the first missing number ends the list.
                    if (pause.isEmpty() && !pauses.data.contains(QStringLiteral("<pause_") + number_text + QStringLiteral(">")))
                        break;
                    const bw_tag_record p(pause);
                    const QString first = p.get_tag(QStringLiteral("inst_fname"));
                    const QString last = p.get_tag(QStringLiteral("inst_lname"));
                    // With neither a first nor a last name recorded, the pause is put down to the
                    // user.
                    const QString who = first.isEmpty() && last.isEmpty()
                                            ? page_spec.get_tag(QStringLiteral("pause_by_user"))
                                            : page_spec.get_tag(QStringLiteral("pause_by")) + QStringLiteral(" ") + first
                                                  + QStringLiteral(" ") + last;
                    pause_row line;
                    line.pause_title = row_title("paused_title");
                    line.pause_value = plain_label(
                        result_time(p.get_tag_int(QStringLiteral("pause_time"), 0)) + QStringLiteral(" ") + who, w);
                    add_row(line.pause_title, line.pause_value);
                    const QString resume_key = QStringLiteral("<resume_") + number_text + QStringLiteral(">");
                    // Resume n belongs to pause n. A pause that was not resumed has no such tag
                    // and gets no second row.
                    if (pauses.data.contains(resume_key))
                    {
                        const bw_tag_record resume(pauses.get_tag(QStringLiteral("resume_") + number_text));
                        QString text = result_time(resume.get_tag_int(QStringLiteral("resume_time"), 0));
                        if (verified)
                            text += page_spec.get_tag(QStringLiteral("unpause_verify"))
                                    + resume.get_tag(QStringLiteral("upv_fn")) + QStringLiteral(" ")
                                    + resume.get_tag(QStringLiteral("upv_ln"));
                        line.resume_title = row_title("resumed_title");
                        line.resume_value = plain_label(text, w);
                        add_row(line.resume_title, line.resume_value);
                    }
                    panel.pauses.append(line);
                }
            }
            panel.ended_title = row_title("ended_title");
            QString ended = result_time(result.end_time);
            // Values up to 199999999 have at most nine digits and cannot be a date of fourteen, so
            // result_time would give an empty text; dashes are shown instead.
            if (result.end_time <= 199999999)
                ended = dashes;
            // This test comes last so that a timed out result gets its remark even if it has a
            // valid end time.
            if (result.timed_out)
                ended = dashes + QStringLiteral(" ") + page_spec.get_tag(QStringLiteral("timed_out_or_ffinished"));
            panel.ended_value = plain_label(ended, w);
            add_row(panel.ended_title, panel.ended_value);
            // "1:25:07" fills in 1 hour, 25 minutes and 07 seconds. value() returns an empty
            // string for a part that is not there, where at() would need the part to exist.
            const QStringList parts = result.duration.split(QLatin1Char(':'));
            panel.duration_title = row_title("duration_title");
            panel.duration_value = plain_label(page_spec.get_tag(QStringLiteral("duration"))
                                                   .replace(QStringLiteral("__hours__"), parts.value(0))
                                                   .replace(QStringLiteral("__minutes__"), parts.value(1))
                                                   .replace(QStringLiteral("__seconds__"), parts.value(2)),
                                               w);
            add_row(panel.duration_title, panel.duration_value);
            panel.version_title = row_title("version_title");
            // Versions are stored from 0 and shown from 1. The cast comes before the addition, so
            // the sum is made in 64 bits.
            panel.version_value = plain_label(QString::number(qint64(result.content_version) + 1), w);
            add_row(panel.version_title, panel.version_value);
            add_separator();

            if (result.finish_type == 3)
            {
                const bw_tag_record ff(result.force_finish);
                panel.force_finish_title = section_title("force_finished_title");
                add_row(panel.force_finish_title, nullptr);
                panel.force_finish_user_title = row_title("force_finished_user_title");
                panel.force_finish_user = plain_label(ff.get_tag(QStringLiteral("ff_first_name")) + QStringLiteral(" ")
                                                          + ff.get_tag(QStringLiteral("ff_last_name")),
                                                      w);
                add_row(panel.force_finish_user_title, panel.force_finish_user);
                panel.force_finish_time_title = row_title("force_finished_at_title");
                panel.force_finish_time = plain_label(result_time(ff.get_tag_int(QStringLiteral("ff_time"), 0)), w);
                add_row(panel.force_finish_time_title, panel.force_finish_time);
                add_separator();
            }

            // Categories are left out altogether for a hidden result, since their scores would
            // reveal the total.
            if (!result.categories.isEmpty() && !hidden)
            {
                panel.categories_title = section_title("categories_title");
                add_row(panel.categories_title, nullptr);
                add_separator();
                const bw_tag_record categories(result.categories);
                int position = 0;
                const QString grey_style = result_bar_style(colours.value(QStringLiteral("grey")));
                for (int n = 0; n < 100; ++n)
                {
                    // Reading goes on from position, as with the groups in result_available. The
                    // first empty category ends the list, and no more than 100 are read.
                    const QString text = categories.read_tag_at(QStringLiteral("category"), position);
                    if (text.isEmpty())
                        break;
                    const bw_tag_record c(text);
                    category_row line;
                    line.category_title = row_title("category_title");
                    line.name = plain_label(c.get_tag(QStringLiteral("cat_name")), w);
                    add_row(line.category_title, line.name);
                    line.score_title = row_title("score_title");
                    line.score_value = plain_label(c.get_tag(QStringLiteral("cat_score")) + QStringLiteral(" ")
                                                       + page_spec.get_tag(QStringLiteral("out_of")) + QStringLiteral(" ")
                                                       + c.get_tag(QStringLiteral("cat_max")),
                                                   w);
                    add_row(line.score_title, line.score_value);
                    line.percent_label = plain_label(QStringLiteral(" ") + c.get_tag(QStringLiteral("cat_percent")), w);
                    // The value is bounded as a 64-bit number before it is narrowed to int; the
                    // other way round, a huge value could wrap into the valid range. 12000 becomes
                    // 10000. These bars get their value at once and do not grow.
                    line.bar = result_bar(w, grey_style,
                                          int(qBound<qint64>(0, c.get_tag_int(QStringLiteral("cat_percent_int"), 0), 10000)));
                    add_row(line.percent_label, line.bar);
                    add_separator();
                    // animation_finished goes through this list to bring the bars back to their
                    // height after the panel has opened.
                    panel.categories.append(line);
                }
            }

            if (!result.screen_confidence.isEmpty())
            {
                qint64 sum = 0;
                qint64 count = 0;
                qint64 unrated = 0;
                for (const QString& part : result.screen_confidence.split(QLatin1Char(',')))
                {
                    bool ok = false;
                    const qint64 value = part.trimmed().toLongLong(&ok);
                    // Empty or unreadable parts are skipped and count neither as rated nor as
                    // unrated.
                    if (!ok)
                        continue;
                    // -1 stands for a screen without a rating. It is counted apart, so it does not
                    // pull the average down.
                    if (value == -1)
                        ++unrated;
                    else
                    {
                        sum += value;
                        ++count;
                    }
                }
                // The average is worked out in whole hundredths: "4,-1,5" gives a sum of 9 and a
                // count of 2, so 900 / 2 = 450, which stands for 4.5. The division drops the
                // remainder, and the test of count avoids dividing by zero when nothing was rated.
                const QString average =
                    count > 0 ? bw_tag_record::hundredths_to_decimal(sum * 100 / count) : QStringLiteral("-");
                panel.confidence_title = section_title("confidence_title");
                add_row(panel.confidence_title, nullptr);
                panel.confidence_ratings_title = row_title("confidence_ratings_title");
                panel.confidence_ratings = plain_label(average + QStringLiteral(" ")
                                                           + page_spec.get_tag(QStringLiteral("confidence_from"))
                                                           + QStringLiteral(" ") + QString::number(count) + QStringLiteral(" ")
                                                           + page_spec.get_tag(QStringLiteral("confidence_ratings")),
                                                       w);
                add_row(panel.confidence_ratings_title, panel.confidence_ratings);
                panel.confidence_unrated_title = row_title("confidence_unrated_title");
                panel.confidence_unrated = plain_label(QString::number(unrated), w);
                add_row(panel.confidence_unrated_title, panel.confidence_unrated);
                add_separator();
            }

            if (!result.verifier.isEmpty())
            {
                panel.verification_title = section_title("verification_title");
                add_row(panel.verification_title, nullptr);
                panel.verifier_title = row_title("verifier");
                panel.verifier_value = plain_label(result.verifier, w);
                add_row(panel.verifier_title, panel.verifier_value);
                // The form of id and the explanation are each optional, but they appear only under
                // a verifier.
                if (!result.verifier_form_of_id.isEmpty())
                {
                    panel.form_of_id_title = row_title("verifier_form_of_id");
                    panel.form_of_id_value = plain_label(result.verifier_form_of_id, w);
                    add_row(panel.form_of_id_title, panel.form_of_id_value);
                }
                if (!result.verifier_explanation.isEmpty())
                {
                    panel.verifier_explanation_title = row_title("verifier_explanation");
                    panel.verifier_explanation_value = plain_label(result.verifier_explanation, w);
                    add_row(panel.verifier_explanation_title, panel.verifier_explanation_value);
                }
                add_separator();
            }

            if (!result.completer.isEmpty())
            {
                panel.completer_title = section_title("completer_title");
                add_row(panel.completer_title, nullptr);
                panel.filled_in_title = row_title("filled_in_title");
                panel.filled_in_value = plain_label(result_person(result.completer), w);
                add_row(panel.filled_in_title, panel.filled_in_value);
                add_separator();
            }

            // Amended rows: built always, opened with the details only once there is an amendment.
            {
                // Remembers where the amended rows begin in details, so that they can be taken out
                // again as one block.
                const int first_detail = panel.details.size();
                panel.amended_title = section_title("amended_title");
                add_row(panel.amended_title, nullptr);
                panel.amender_title = row_title("amender_title");
                panel.amender_value = plain_label(QString(), w);
                add_row(panel.amender_title, panel.amender_value);
                panel.amended_changed_title = row_title("amended_changed_title");
                // This is the one label in the panel that reads rich text, so its content has to
                // come from result_change_text, which escapes the values.
                panel.amended_changed_value = new QLabel(w);
                panel.amended_changed_value->setTextFormat(Qt::RichText);
                // Placed by hand rather than through add_row, so that the title stays level with
                // the first line when the text takes several. That is why the details and the row
                // counter are updated here as well.
                grid->addWidget(panel.amended_changed_title, row, 0, Qt::AlignTop);
                grid->addWidget(panel.amended_changed_value, row, 1, Qt::AlignTop);
                detail(panel.amended_changed_title);
                detail(panel.amended_changed_value);
                ++row;
                panel.amended_date_title = row_title("amended_date_title");
                panel.amended_date_value = plain_label(QString(), w);
                add_row(panel.amended_date_title, panel.amended_date_value);
                panel.amended_explanation_title = row_title("amended_explanation_title");
                panel.amended_explanation_value = plain_label(QString(), w);
                add_row(panel.amended_explanation_title, panel.amended_explanation_value);
                fill_amended_rows(panel, result, content, hidden);
                // Without an amender the rows keep their places in the grid but move from details
                // to amended_group, so opening the panel does not show them. If details held 30
                // widgets before, the nine added here, at positions 30 to 38, are copied over and
                // then erased.
                if (result.amender.isEmpty())
                {
                    for (int i = first_detail; i < panel.details.size(); ++i)
                        panel.amended_group.append(panel.details.at(i));
                    panel.details.erase(panel.details.begin() + first_detail, panel.details.end());
                }
            }

            // The form call stands first on purpose: the other way round, || would skip it for
            // results that already have an amender. The row is passed by reference so that a
            // builder can move it on.
            if (build_amend_form(panel, number, result, content, hidden, row) || !result.amender.isEmpty())
                add_separator();

            // The last cancel or restore: built hidden, opened only once there was one.
            panel.cancel_info_title = bold_label(QString(), w);
            panel.cancel_by_title = plain_label(QString(), w);
            panel.cancel_by_value = plain_label(QString(), w);
            panel.cancel_date_title = plain_label(QStringLiteral(" ") + page_spec.get_tag(QStringLiteral("cancelled_date_title")), w);
            panel.cancel_date_value = plain_label(QString(), w);
            panel.cancel_info_explanation_title =
                plain_label(QStringLiteral(" ") + page_spec.get_tag(QStringLiteral("cancelled_explanation_title")), w);
            panel.cancel_info_explanation_value = plain_label(QString(), w);
            // The titles for the heading and the person are set here too, as their wording depends
            // on whether the result is cancelled or restored.
            fill_cancel_info(panel, result);
            const QList<QPair<QLabel*, QLabel*>> info_rows = {
                {panel.cancel_info_title, nullptr},
                {panel.cancel_by_title, panel.cancel_by_value},
                {panel.cancel_date_title, panel.cancel_date_value},
                {panel.cancel_info_explanation_title, panel.cancel_info_explanation_value}};
            const bool info_shown = !result.canceller.isEmpty();
            // All the rows get their place in the grid and are hidden, but they join the details
            // only if there is a canceller. Otherwise opening the panel leaves them hidden.
            for (const auto& pair : info_rows)
            {
                grid->addWidget(pair.first, row, 0);
                pair.first->hide();
                if (info_shown)
                    detail(pair.first);
                // The heading has no value beside it, so its second label is null.
                if (pair.second)
                {
                    grid->addWidget(pair.second, row, 1);
                    pair.second->hide();
                    if (info_shown)
                        detail(pair.second);
                }
                ++row;
            }

            // As with the amend form, the call comes before the other condition so that it runs in
            // either case.
            if (build_cancel_resurrect_forms(panel, number, result, hidden, row) || info_shown)
                add_separator();

            // The note is kept from users who look at their own results, and it is left out when
            // the result is hidden.
            if (!result.custom_result_note.isEmpty() && !hidden && !own_results)
            {
                panel.notes_title = row_title("notes_title");
                // replace() changes the string in place and the result is const here, so it works
                // on a copy. Each marker in the stored note becomes a line break.
                QString note = result.custom_result_note;
                panel.notes_value = plain_label(note.replace(QStringLiteral("bwsep62marker"), QStringLiteral("\n")), w);
                add_row(panel.notes_title, panel.notes_value);
                add_separator();
            }

            // The closing line is not a detail, so it also marks the lower edge of a closed panel.
            panel.bottom_frame = new QFrame(w);
            panel.bottom_frame->setFrameShape(QFrame::NoFrame);
            panel.bottom_frame->setMinimumHeight(1);
            panel.bottom_frame->setStyleSheet(line_style);
            grid->addWidget(panel.bottom_frame, row, 0, 1, 3);
            grid->setColumnMinimumWidth(0, 80);
            // Panels start closed. The widgets have to be hidden explicitly, as children that were
            // not would appear together with the panel, and individual_result_expand would take
            // the panel for open. The amended group and the forms are listed separately because
            // they are not in details.
            for (const QList<QPointer<QWidget>>* group :
                 {&panel.details, &panel.amended_group, &panel.cancel_form, &panel.resurrect_form, &panel.amend_form})
            {
                for (const QPointer<QWidget>& widget : *group)
                {
                    if (widget)
                        widget->hide();
                }
            }
            // The list stores a copy, so this comes after all the fields are filled; a later
            // change to the local panel would not reach the list.
            result_panels.append(panel);
            result_list_layout->addWidget(panel.widget);
        }
    }
}
