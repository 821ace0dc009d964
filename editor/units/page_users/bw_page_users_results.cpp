// The shown user's results list: the reply, the filters, the label and the grouping.
#include "bw_page_users.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QTimer>
#include <QVBoxLayout>

#include "bw_account_filter.h"

namespace
{
// These two dates stand for "no limit": the shortcut menu sets them for the full range, and
// display_results leaves a limit out of the label when its date is one of them.
const QDate first_date(2000, 1, 1);
const QDate last_date(2100, 1, 1);
} // namespace

// Replaces the whole results list with the reply, one entry per delimited piece, then draws it.
// Each entry is given the user's id, which display_results later uses to tell whose results it
// holds.
void bw_page_users::read_individual_results(const QString& data)
{
    const QString bwid = bw_tag_record(data).get_tag(QStringLiteral("bwid"));
    // A late reply for a user shown before must not land under the user shown now.
    if (bwid.isEmpty() || bwid != shown_bwid())
        return;
    result_list.clear();
    const QStringList pieces = data.split(QStringLiteral("bw_2711_result_delim"), Qt::KeepEmptyParts);
    result_list.reserve(pieces.size());
    for (const QString& piece : pieces)
        result_list.append(result_entry::read(bwid, piece));
    display_results();
    // Runs last, when the list already holds the reply; earlier it would see the results from
    // before.
    compare_lost_result_saves();
}

// Empties the display but not the results: panels and titles go, and the marks that steer the
// grouping return to 0. display_results calls it before adding groups, as marks left from the last
// drawing would keep entries out of the new one.
void bw_page_users::clear_results_display()
{
    if (!results_layout || !result_list_layout)
        return;
    for (result_panel& panel : result_panels)
    {
        if (panel.widget)
        {
            result_list_layout->removeWidget(panel.widget);
            // Hidden first, because deleteLater only acts once control is back in the event loop
            // and old panels would otherwise show among the new ones.
            panel.widget->hide();
            panel.widget->deleteLater();
        }
    }
    result_panels.clear();
    for (const QPointer<QWidget>& title : result_group_titles)
    {
        if (title)
        {
            result_list_layout->removeWidget(title);
            title->hide();
            title->deleteLater();
        }
    }
    result_group_titles.clear();
    for (content_entry& entry : content_list)
        entry.results_display_mark = 0;
    for (result_entry& result : result_list)
        result.display_state = 0;
    // The new list takes the old one's place, so the stretch after it stays the only one.
    const int at = results_layout->indexOf(result_list_layout.data());
    results_layout->removeItem(result_list_layout.data());
    result_list_layout->setParent(nullptr);
    result_list_layout->deleteLater();
    result_list_layout = new QVBoxLayout();
    // If the old list was not in the layout, its position is -1 and the new one is added at the
    // end.
    results_layout->insertLayout(at < 0 ? results_layout->count() : at, result_list_layout, 10);
}

// Gives the position of the first entry with this id, or -1. An empty id is turned away first, so
// it cannot match an entry that has none.
int bw_page_users::content_index(const QString& bwid) const
{
    if (bwid.isEmpty())
        return -1;
    for (int i = 0; i < content_list.size(); ++i)
    {
        if (content_list.at(i).bwid == bwid)
            return i;
    }
    return -1;
}

// Redraws the list from the filters in three passes: tests under each course that links them,
// tests not yet shown, then content that still has undisplayed results. The later passes read the
// marks anew, so their order matters.
void bw_page_users::display_results()
{
    if (results_filters.size() < 5)
        return;
    // The filters are known by position: 0 type, 1 shortcut, 2 start, 3 end, 4 cancelled. Adding
    // or moving one means changing every method that reads them by number.
    QComboBox* type_menu = results_filters.at(0).combo_box;
    QDateEdit* start = results_filters.at(2).date_edit;
    QDateEdit* end = results_filters.at(3).date_edit;
    QCheckBox* cancelled = results_filters.at(4).check_box;
    if (!type_menu || !start || !end || !cancelled || !result_list_layout)
        return;
    reset_animation_group();
    // Results kept from a user shown before never appear under another (a filter
    // changed before the new user's reply, or a user whose results are not asked for).
    const QString shown = shown_bwid();
    if (!result_list.isEmpty() && result_list.first().bwid != shown)
        result_list.clear();

    // Entry 1 is best, 2 is latest and anything else means all. The same number goes on to
    // display_results_group, so label and list follow one choice.
    const int type = type_menu->currentIndex();
    QString label = QStringLiteral(" ") + page_spec.get_tag(QStringLiteral("results_display_label_text"));
    if (type == 1)
        label += page_spec.get_tag(QStringLiteral("results_display_label_best_results"));
    else if (type == 2)
        label += page_spec.get_tag(QStringLiteral("results_display_label_latest_results"));
    else
        label += page_spec.get_tag(QStringLiteral("results_display_label_all_results"));
    const QDate from_date = start->date();
    const QDate to_date = end->date();
    const QString from_text = from_date.toString(date_format_short);
    const QString to_text = to_date.toString(date_format_short);
    // The label names only limits that differ from the outer dates. A start of 1 January 2024 with
    // no end reads "since", an end alone reads "up to", and the full range adds no clause.
    if (from_date > first_date)
    {
        QString clause = page_spec.get_tag(to_date == last_date ? QStringLiteral("results_display_label_since")
                                                                : QStringLiteral("results_display_label_from_to"));
        label += clause.replace(QStringLiteral("__start_date__"), from_text).replace(QStringLiteral("__end_date__"), to_text);
    }
    else if (to_date != last_date)
        label += page_spec.get_tag(QStringLiteral("results_display_label_up_to"))
                     .replace(QStringLiteral("__end_date__"), to_text);
    if (results_label)
        results_label->setText(label);

    clear_results_display();

    bool from_ok = false;
    bool to_ok = false;
    // Padding the day with 000000 and 235959 makes both ends inclusive: 5 March 2024 to the same
    // day runs from 20240305000000 to 20240305235959. Such figures need 64 bits.
    const qint64 from = (from_date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000000")).toLongLong(&from_ok);
    const qint64 to = (to_date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("235959")).toLongLong(&to_ok);
    if (!from_ok || !to_ok)
        return;
    const bool show_cancelled = cancelled->isChecked();
    const QString group_style =
        page_spec.get_tag(QStringLiteral("results_display_style")).replace(QStringLiteral("__colour__"), QStringLiteral("e8e8ff"));

    // Whether content is the shown user's goes by the same account rule as everywhere on the page.
    const QString account = shown_record.get_tag(QStringLiteral("account_id"));
    auto belongs = [&account](const content_entry& entry) {
        return bw_account_filter::in_list(entry.account_id, account, bw_account_filter::empty_id::matches_nothing);
    };
    auto is_test = [](const content_entry& entry) { return entry.c_type >= 1 && entry.c_type <= 3; };

    for (const content_entry& course : content_list)
    {
        // Type 0 is what counts as a course here; tests are types 1 to 3.
        if (course.c_type != 0 || course.status < 1 || !belongs(course))
            continue;
        QList<int> items;
        for (int i = 0; i < content_list.size(); ++i)
        {
            const content_entry& entry = content_list.at(i);
            // The tags are part of the search, so test 12 is not found inside "<c>123</c>". A test
            // linked from two courses is put on both lists.
            if (entry.status >= 1 && is_test(entry) && !entry.bwid.isEmpty()
                && course.linked_content.contains(QStringLiteral("<c>") + entry.bwid + QStringLiteral("</c>"))
                && belongs(entry))
                items.append(i);
        }
        if (!items.isEmpty())
            display_results_group(items, course.name, group_style, from, to, show_cancelled, type);
    }

    QList<int> unattached;
    for (int i = 0; i < content_list.size(); ++i)
    {
        const content_entry& entry = content_list.at(i);
        // Reads the marks as they stand after the course groups, so this has to come after that
        // loop.
        if (entry.status >= 1 && is_test(entry) && entry.results_display_mark != 2 && belongs(entry))
            unattached.append(i);
    }
    if (!unattached.isEmpty())
        display_results_group(unattached, page_spec.get_tag(QStringLiteral("results_unattached")), group_style, from,
                              to, show_cancelled, type);

    QList<int> rest;
    for (int i = 0; i < content_list.size(); ++i)
    {
        const content_entry& entry = content_list.at(i);
        if (entry.status < 1 || entry.bwid.isEmpty())
            continue;
        for (const result_entry& result : result_list)
        {
            // One result not yet displayed is enough to list the content, and stopping there lists
            // it once however many there are. Neither type nor account is tested in this pass.
            if (result.display_state != 2 && result.cid == entry.bwid)
            {
                rest.append(i);
                break;
            }
        }
    }
    if (!rest.isEmpty())
        display_results_group(rest, page_spec.get_tag(QStringLiteral("results_not_in_course")), group_style, from, to,
                              show_cancelled, type);

    // Takes up the space below the groups. clear_results_display has just made a new layout, so
    // stretches do not pile up from one drawing to the next.
    result_list_layout->addStretch(1);
    // Started only now, when all the groups are in place.
    if (animation_group)
        animation_group->start();
    // Set back before the timer starts, so the glow begins at its first step on every redraw.
    glow_step = 0;
    if (glow_timer)
        glow_timer->start();
}

// The new index is not used, as display_results reads the menu itself. While the page fills its
// filters the change is ignored, which avoids drawing from half-set ones.
void bw_page_users::ic_results_type_slot(int)
{
    if (filling || read_only)
        return;
    display_results();
}

void bw_page_users::results_display_cancelled_slot(int)
{
    if (filling || read_only)
        return;
    display_results();
}

// Turns a menu entry into a pair of dates. Its data is a number of days back from today: on 10
// March, 7 gives 3 March to 10 March.
void bw_page_users::results_shortcut_slot(int value)
{
    if (filling || read_only || results_filters.size() < 5)
        return;
    QComboBox* menu = results_filters.at(1).combo_box;
    QDateEdit* start = results_filters.at(2).date_edit;
    QDateEdit* end = results_filters.at(3).date_edit;
    if (!menu || !start || !end || value < 0 || value >= menu->count())
        return;
    bool ok = false;
    const int days = menu->itemData(value, Qt::UserRole).toString().toInt(&ok);
    // An entry whose data is 0 or no number leaves the dates and the list as they are.
    if (!ok || days == 0)
        return;
    if (days == -1)
    {
        start->setDate(first_date);
        end->setDate(last_date);
    }
    else
    {
        // Each setDate can signal a change, and ic_result_date_slot would then draw the list with
        // one new date and one old. The flag holds that off until both are set.
        filling = true;
        const QDate today = QDate::currentDate();
        end->setDate(today);
        start->setDate(today.addDays(-days));
        filling = false;
    }
    display_results();
}

// The first filter decides for all, so they move together even if one had been out of step.
void bw_page_users::results_display_expand(QString)
{
    if (filling || read_only || results_filters.isEmpty() || !results_filters.at(0).combo_box)
        return;
    // isHidden() looks at the menu's own setting; isVisible() would also be false when the page
    // around it is not on screen, and the toggle would go wrong.
    const bool hide = !results_filters.at(0).combo_box->isHidden();
    for (bw_form_control& control : results_filters)
        control.set_hidden(hide);
}
