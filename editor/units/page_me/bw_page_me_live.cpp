// The user's own page: the replies it takes, the counts-only mode, headings,
// pulses, the account filter and the exchange with the users page.
#include "bw_page_me.h"

#include <QProgressBar>
#include <QStringMatcher>
#include <QTimer>

#include "bw_account_filter.h"
#include "bw_tag_fields.h"

namespace
{
// Added to a test's text when it goes out through live_user_info from the paused side or after a
// forced finish. The rows keep their text without it, so it has to be added at each such emit.
const QString paused_marker = QStringLiteral("<paused>1</paused>");

// Takes the text by value, so the replacement works on a copy and the heading template keeps its
// placeholder for the next number.
QString replaced(QString text, const QString& field, const QString& value)
{
    return text.replace(field, value);
}

// The panel's heading text with its number in place, built again only when
// the text or the number changed.
const QString& numbered_heading(me_panel& panel, const QString& text, const QString& number)
{
    // The panel remembers the template and the number its text was built from. A null text means
    // nothing has been built yet; after that a change in either one forces a rebuild.
    if (panel.numbered_text.isNull() || panel.numbered_number != number || panel.numbered_from != text)
    {
        panel.numbered_from = text;
        panel.numbered_number = number;
        panel.numbered_text = replaced(text, QStringLiteral("__results_number__"), number);
    }
    return panel.numbered_text;
}
} // namespace

bool bw_page_me::account_filter_passes(const bw_tag_record& item) const
{
    // From type 4 up the filter lets every item through, so callers need no type check of their
    // own.
    if (user_type >= 4)
        return true;
    // Equality of the item's own account, not a search of its text: one id
    // may begin like another, or turn up in another field.
    return bw_account_filter::field_is(item.get_tag(QStringLiteral("account_id")), user_account_id,
                                       bw_account_filter::empty_id::matches_all);
}

// Headings are refreshed with every reply; an unchanged one is not repainted.
static void set_heading(bw_splitter_handle* heading, const QString& text)
{
    if (heading && heading->title != text)
        heading->set_text(text);
}

void bw_page_me::refresh_live_heading(const QString& number)
{
    if (!live_panel.heading)
        return;
    // A null number means the heading counts the rows held here, including those without widgets.
    // Counts-only mode passes the server's number instead, since it adds no rows.
    set_heading(live_panel.heading, numbered_heading(live_panel, heading_texts.live,
                                                     number.isNull() ? QString::number(live_rows.size()) : number));
}

void bw_page_me::refresh_paused_heading(const QString& number)
{
    if (!paused_panel.heading)
        return;
    set_heading(paused_panel.heading,
                numbered_heading(paused_panel, heading_texts.paused,
                                 number.isNull() ? QString::number(paused_rows.size()) : number));
}

// Has two modes: counted takes the numbers from users_panel and the length of user_rows, otherwise
// the given text is put in as it is.
void bw_page_me::refresh_users_heading(const QString& number, bool counted)
{
    if (!users_panel.heading)
        return;
    QString text = spec.get_tag(QStringLiteral("user_list_heading"));
    if (counted)
    {
        if (user_type == 5)
        {
            // The guests part is appended before the replacements run, so that placeholders inside
            // it are filled as well.
            text += spec.get_tag(QStringLiteral("user_list_heading_guests"));
            text.replace(QStringLiteral("__guests_number__"), QString::number(users_panel.count_2));
        }
        text.replace(QStringLiteral("__users_number__"), QString::number(users_panel.count_1));
        // The count covers every user the server reported; a list that the
        // filters or the row limit keep shorter says how many it shows.
        if (user_rows.size() != users_panel.count_1)
            text += spec.get_tag(QStringLiteral("user_list_heading_shown"))
                        .replace(QStringLiteral("__shown_number__"), QString::number(user_rows.size()));
    }
    else
        text.replace(QStringLiteral("__users_number__"), number);
    set_heading(users_panel.heading, text);
}

void bw_page_me::refresh_status_heading()
{
    if (!status_panel.heading)
        return;
    QString text = spec.get_tag(QStringLiteral("status_heading"));
    text.replace(QStringLiteral("__errors_number__"), QString::number(status_panel.count_3));
    text.replace(QStringLiteral("__banned_number__"), QString::number(banned_list.size()));
    // The status message goes in last, so a text in it that looks like one of the other
    // placeholders is left alone.
    text.replace(QStringLiteral("__status_message__"), status_panel.text);
    status_panel.heading->set_text(text);
    QStringList addresses;
    // The tooltip lists the first six banned addresses at most; the heading's number still counts
    // the whole list.
    for (int i = 0; i < banned_list.size() && i < 6; ++i)
        addresses.append(banned_list.at(i).ip);
    status_panel.heading->setToolTip(addresses.join(QLatin1Char('\n')));
}

void bw_page_me::start_timer(QTimer* timer)
{
    if (timer)
        timer->start();
}

// Moves a pulse bar one step per timer tick. Steps up to 6 are shown; the tick that would give 7
// stops the timer and sets the bar back to 0. A reply starts the timer again through start_timer,
// so the bar moves for a while after data came in and then rests.
void bw_page_me::pulse(QTimer* timer, QProgressBar* bar)
{
    if (!bar)
        return;
    const int value = bar->value() + 1;
    if (value > 6)
    {
        if (timer)
            timer->stop();
        bar->setValue(0);
        return;
    }
    bar->setValue(value);
}

void bw_page_me::live_info_pulse()
{
    pulse(system_widgets.live_timer, system_widgets.live_pulse_bar);
}

void bw_page_me::user_info_pulse()
{
    pulse(system_widgets.user_timer, system_widgets.user_pulse_bar);
}

void bw_page_me::status_info_pulse()
{
    pulse(system_widgets.status_timer, system_widgets.status_pulse_bar);
}

// Entry point for replies: the type picks the handler, and the timer of the matching pulse bar is
// started on the way. In counts-only mode the live, paused and log-on replies touch no rows and
// merely pass their numbers to the headings, while status information is handled as usual. A type
// that is not named here is ignored.
void bw_page_me::data_available_slot(QString type, QString data)
{
    // Texts under 25 characters are dropped before anything else, so they neither start a pulse
    // nor switch the mode.
    if (data.size() < 25)
        return;
    // Every reply is searched, so the search's table is made once.
    static const QStringMatcher restricted(QStringLiteral("bw35restricted"));
    // The mode is switched on by the first reply that holds the marker and is not switched back
    // here, so later replies without the marker are also treated as counts. The test of the flag
    // first saves the search once the mode is on.
    if (!counts_only && restricted.indexIn(data) >= 0)
        counts_only = true;

    // Counts-only mode shows just the headings' numbers a reply carries.
    auto show_counts = [this](const bw_tag_record& reply, bool live, bool paused) {
        const QString live_number = live ? reply.get_tag(QStringLiteral("live_number")) : QString();
        // A reply without the number leaves the heading as it was, instead of falling back to the
        // count of rows.
        if (!live_number.isEmpty())
            refresh_live_heading(live_number);
        const QString paused_number = paused ? reply.get_tag(QStringLiteral("paused_number")) : QString();
        if (!paused_number.isEmpty())
            refresh_paused_heading(paused_number);
    };
    auto& w = system_widgets;
    if (type == QLatin1String("live_result_info"))
    {
        start_timer(w.live_timer);
        const bw_tag_record reply(data);
        if (counts_only)
            show_counts(reply, true, true);
        else
            live_result_info(reply);
    }
    else if (type == QLatin1String("live_result_summary_update") || type == QLatin1String("db_force_finish"))
    {
        start_timer(w.live_timer);
        const bw_tag_record reply(data);
        if (counts_only)
            show_counts(reply, true, false);
        else if (type == QLatin1String("db_force_finish"))
            force_finish(reply);
        else
            live_result_summary_update(reply);
    }
    else if (type == QLatin1String("db_user_pause") || type == QLatin1String("db_force_pause"))
    {
        start_timer(w.live_timer);
        const bw_tag_record reply(data);
        if (counts_only)
            show_counts(reply, false, true);
        else
            user_pause(reply);
    }
    else if (type == QLatin1String("db_user_log_on") || type == QLatin1String("db_user_log_off"))
    {
        start_timer(w.user_timer);
        const bw_tag_record reply(data);
        if (counts_only)
            show_counts(reply, true, false);
        else
            user_log_on_off(reply, type == QLatin1String("db_user_log_on"));
    }
    else if (type == QLatin1String("status_information"))
    {
        start_timer(w.status_timer);
        status_information(bw_tag_record(data));
    }
}

// Looks a test up by its bwid through a position table that is built on demand, and gives -1 if
// there is none. The table is chosen by the address of the list, so callers must pass live_rows or
// paused_rows itself: a copy of paused_rows would be looked up in the live table.
int bw_page_me::find_row(const QList<live_row>& rows, const QString& bwid) const
{
    row_index& index = &rows == &paused_rows ? paused_index : live_index;
    if (!index.valid)
    {
        index.position.clear();
        for (int i = 0; i < rows.size(); ++i)
        {
            // If two rows share a bwid the first one keeps the entry, as a search from the start
            // of the list would find it.
            if (!index.position.contains(rows.at(i).bwid))
                index.position.insert(rows.at(i).bwid, i);
        }
        index.valid = true;
    }
    return index.position.value(bwid, -1);
}

void bw_page_me::append_live_row(QList<live_row>& rows, const live_row& row)
{
    rows.append(row);
    row_index& index = &rows == &paused_rows ? paused_index : live_index;
    // A valid table is extended in place, which spares a rebuild for each row of a long list. An
    // invalid one is left alone, because the next find_row builds it from the rows.
    if (index.valid && !index.position.contains(row.bwid))
        index.position.insert(row.bwid, rows.size() - 1);
}

// Counts the rows that own widgets, for the limit of 200 per list. Rows beyond it are kept as data
// alone, and show_live_row does not give them widgets later.
int bw_page_me::rows_with_widgets(const QList<live_row>& rows) const
{
    int count = 0;
    for (const live_row& row : rows)
    {
        if (row.has_widgets)
            ++count;
    }
    return count;
}

void bw_page_me::remove_live_row(QList<live_row>& rows, int index)
{
    // The widgets are released while the row still holds their pointers. Taking the row out then
    // shifts those behind it, so the position table is marked invalid and rebuilt at the next
    // search.
    remove_live_row_widgets(rows[index]);
    rows.removeAt(index);
    (&rows == &paused_rows ? paused_index : live_index).valid = false;
}

void bw_page_me::live_result_info(const bw_tag_record& reply)
{
    live_result_list(bw_tag_record(reply.get_tag(QStringLiteral("lrs"))), QStringLiteral("live_result_summary"), true);
    live_result_list(bw_tag_record(reply.get_tag(QStringLiteral("prs"))), QStringLiteral("paused_result_summary"),
                     false);
}

// Merges one list of a full reply into the rows: known tests are updated in place, new ones are
// appended in sorted order and the heading follows. Rows whose test is absent from the reply stay;
// they leave through the update, pause and finish replies.
void bw_page_me::live_result_list(const bw_tag_record& list, const QString& element, bool live)
{
    QList<live_row>& rows = live ? live_rows : paused_rows;
    me_panel& panel = live ? live_panel : paused_panel;
    const QString key_element = live ? QStringLiteral("udn") : QStringLiteral("account_id");

    QStringList entries;
    int position = 0;
    // Reads on from position until an element comes back empty or 1000 entries are held, which
    // bounds the work one reply can cause.
    while (entries.size() < 1000)
    {
        const QString summary = list.read_tag_at(element, position);
        if (summary.isEmpty())
            break;
        const QStringList words = bw_tag_record(summary).get_tag(key_element).split(QLatin1Char(' '));
        // The sort key puts the second word before the first: 'Ann Smith' gives 'SmithAnn' and
        // sorts under S. A single word is used as it is, and an empty value still splits into one
        // empty word, so at(0) exists.
        const QString key = words.size() >= 2 ? words.at(1) + words.at(0) : words.at(0);
        // The key stands in front of the summary so that a plain text sort orders the entries; it
        // stays there in the text the row stores.
        entries.append(key + summary);
    }
    std::sort(entries.begin(), entries.end());

    int with_widgets = rows_with_widgets(rows);
    for (const QString& text : qAsConst(entries))
    {
        const bw_tag_record entry(text);
        if (!account_filter_passes(entry))
            continue;
        const QString bwid = entry.get_tag(QStringLiteral("bwid"));
        const int index = find_row(rows, bwid);
        if (index >= 0)
            show_live_row(rows[index], text, live);
        // An entry without a ruid may refresh a row that exists, but it adds no row and is not
        // passed on.
        if (entry.get_tag(QStringLiteral("ruid")).isEmpty())
            continue;
        if (index < 0)
        {
            // With 200 rows on show the next one is made without widgets; it still counts in the
            // heading and can be found by its bwid.
            live_row row = make_live_row(text, panel.widget, live, with_widgets < 200);
            if (row.has_widgets)
            {
                ++with_widgets;
                place_live_row(row, panel, -1);
            }
            append_live_row(rows, row);
        }
        emit live_user_info(bwid, live ? text : text + paused_marker);
    }
    if (live)
        refresh_live_heading();
    else
        refresh_paused_heading();
}

// Handles the update of one running test: refreshes, removes or adds its live row, passes the text
// on and drops a paused row with the same bwid, since the test is running again.
void bw_page_me::live_result_summary_update(const bw_tag_record& reply)
{
    if (!account_filter_passes(reply))
        return;
    const QString bwid = bw_tag_fields(reply.data, {QLatin1String("bwid")}).value(0);
    const int index = find_row(live_rows, bwid);
    if (index >= 0)
    {
        // States 0 to 2 keep the row and a higher one removes it. show_live_row gives 0 for a
        // status that is missing or outside the list, so such an update keeps the row.
        if (show_live_row(live_rows[index], reply.data, true) > 2)
            remove_live_row(live_rows, index);
    }
    else if (reply.get_tag_int(QStringLiteral("exam_status"), 3) <= 2
             && !reply.get_tag(QStringLiteral("udn")).isEmpty())
    {
        live_row row = make_live_row(reply.data, live_panel.widget, true, rows_with_widgets(live_rows) < 200);
        if (row.has_widgets)
            place_live_row(row, live_panel, -1);
        append_live_row(live_rows, row);
    }
    emit live_user_info(bwid, reply.data);
    refresh_live_heading();
    const int paused = find_row(paused_rows, bwid);
    if (paused >= 0)
        remove_live_row(paused_rows, paused);
    refresh_paused_heading();
}

// Moves a test from the live rows to the paused ones. The live row goes first, whatever the rest
// of the reply holds; the checks after it decide just whether a paused row is added.
void bw_page_me::user_pause(const bw_tag_record& reply)
{
    const QString paused_data = reply.get_tag(QStringLiteral("paused_data"));
    const QString bwid = reply.get_tag(QStringLiteral("bwid"));
    const int index = find_row(live_rows, bwid);
    if (index >= 0)
    {
        remove_live_row(live_rows, index);
        refresh_live_heading();
    }
    // A test that already has a paused row is not added twice, so a repeated reply changes nothing
    // here.
    if (reply.get_tag(QStringLiteral("udn")).isEmpty() || find_row(paused_rows, bwid) >= 0)
        return;
    // The row is found again by the reply's bwid: paused data that lacks it
    // (cut off, or another test's) would add a row no later reply finds.
    if (bw_tag_record(paused_data).get_tag(QStringLiteral("bwid")) != bwid)
        return;
    live_row row = make_live_row(paused_data, paused_panel.widget, false, rows_with_widgets(paused_rows) < 200);
    if (row.has_widgets)
        place_live_row(row, paused_panel, -1);
    append_live_row(paused_rows, row);
    refresh_paused_heading();
    emit live_user_info(bwid, paused_data + paused_marker);
}

// Takes the test out of both lists, as it may have been running or paused. The text is passed on
// even if neither list held it.
void bw_page_me::force_finish(const bw_tag_record& reply)
{
    const QString bwid = reply.get_tag(QStringLiteral("bwid"));
    const int live = find_row(live_rows, bwid);
    if (live >= 0)
        remove_live_row(live_rows, live);
    refresh_live_heading();
    const int paused = find_row(paused_rows, bwid);
    if (paused >= 0)
        remove_live_row(paused_rows, paused);
    refresh_paused_heading();
    emit live_user_info(bwid, reply.data + paused_marker);
}

void bw_page_me::user_log_on_off(const bw_tag_record& reply, bool log_on)
{
    // Entries 0 and 1 of logged_on_list are the texts for logged off and logged on, so both must
    // have arrived before a label can be written.
    if (logged_on_list.size() < 2 || !account_filter_passes(reply))
        return;
    const QString bwid = reply.get_tag(QStringLiteral("bwid"));
    for (live_row& row : live_rows)
    {
        if (row.bwid != bwid)
            continue;
        if (!row.log_on_label)
            break;
        // In a live row the logged-off text is wrapped in a red paragraph; the paused rows below
        // get the same text without colour.
        row.log_on_label->setText(log_on ? logged_on_list.at(1)
                                         : QStringLiteral("<p style=\"color:#900000\">") + logged_on_list.at(0)
                                               + QStringLiteral("</p>"));
        if (row.name_button)
            row.name_button->setText(row.data.get_tag(QStringLiteral("udn")));
    }
    for (live_row& row : paused_rows)
    {
        if (row.bwid != bwid)
            continue;
        if (!row.log_on_label)
            break;
        row.log_on_label->setText(logged_on_list.at(log_on ? 1 : 0));
    }
}

// Answers a request for one test from the text its row stores, which works for rows without
// widgets too. If both lists hold the bwid the paused text wins, and an unknown bwid gets no
// answer.
void bw_page_me::get_live_user_info_slot(QString bwid)
{
    QString text;
    bool found = false;
    const int live = find_row(live_rows, bwid);
    if (live >= 0)
    {
        text = live_rows.at(live).data.data;
        found = true;
    }
    const int paused = find_row(paused_rows, bwid);
    if (paused >= 0)
    {
        text = paused_rows.at(paused).data.data + paused_marker;
        found = true;
    }
    if (found)
        emit live_user_info(bwid, text);
}
