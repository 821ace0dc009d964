// The users page's live panel: the shown user's test in progress, its pause and finish links, and the results reload when the test ends.
#include "bw_page_users.h"

#include <QVBoxLayout>

#include "bw_ask_user.h"
#include "bw_live_progress.h"
#include "bw_shown_text.h"

namespace
{
// Fourteen digits with the date first: "20240305143000" is 5 March 2024, 14:30:00.
// live_contact_text relies on that order when it compares only the leading day.
const QString stamp_format = QStringLiteral("yyyyMMddhhmmss");

// A text that does not fit the format gives an invalid time, which later prints as an empty string
// and not as a wrong date.
QDateTime stamp_time(const QString& text)
{
    return QDateTime::fromString(text, stamp_format);
}

// The style is taken by value, so the page's own text keeps its placeholder for the next use.
// Every occurrence is replaced.
QString replaced_colour(QString style, const QString& colour)
{
    return style.replace(QStringLiteral("__colour__"), colour);
}

QLabel* plain_label(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Server values: never read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

// Local time, so "today" and "yesterday" in live_contact_text turn over at local midnight.
QDateTime bw_page_users::current_time() const
{
    return QDateTime::currentDateTime();
}

// Compares days by text prefix, without counting hours. If today is 1 March 2024, a stamp starting
// "20240229" is yesterday even when it is only minutes old. Older stamps get the long format, and
// an empty stamp gives an empty text.
QString bw_page_users::live_contact_text(const QString& stamp) const
{
    const QDateTime when = stamp_time(stamp);
    // Read once, so both comparisons use the same day even if midnight passes between them.
    const QDate today = current_time().date();
    if (stamp.startsWith(today.toString(QStringLiteral("yyyyMMdd"))))
        return page_spec.get_tag(QStringLiteral("today")) + QLatin1Char(' ') + when.toString(date_format_time_only);
    if (stamp.startsWith(today.addDays(-1).toString(QStringLiteral("yyyyMMdd"))))
        return page_spec.get_tag(QStringLiteral("yesterday")) + QLatin1Char(' ')
               + when.toString(date_format_time_only);
    return when.toString(date_format_long_no_day);
}

// Creates the widgets once per panel; the grid is the sign that they exist, so live_user_info_slot
// can call this on each set of data. It fills in no user data.
void bw_page_users::build_live_panel()
{
    QWidget* parent = live_panel.container;
    if (!parent || live_panel.grid)
        return;
    if (live_panel.title_label)
        live_panel.title_label->setStyleSheet(replaced_colour(
            page_spec.get_tag(QStringLiteral("results_display_style")), QStringLiteral("e8e8ff")));

    // Giving the container as parent makes this its layout, and a widget takes only one.
    // remove_live_panel therefore has to delete the grid before this can run again.
    auto* grid = new QGridLayout(parent);
    live_panel.grid = grid;
    auto* bar = new QProgressBar(parent);
    // The bar counts in hundredths of a percent, to match the value set from the progress tag:
    // 4550 fills 45.5 percent of it.
    bar->setRange(0, 10000);
    bar->setFormat(QStringLiteral("%p% ") + page_spec.get_tag(QStringLiteral("complete")) + QStringLiteral("      "));
    bar->setMaximumHeight(17);
    // The figure stands at the bar's right end, clear of the labels over its left part.
    bar->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->setValue(0);
    bar->setStyleSheet(result_bar_style(colours.value(QStringLiteral("green"))));
    live_panel.progress_bar = bar;
    live_panel.test_name_label = plain_label(parent);
    live_panel.state_label = plain_label(parent);
    live_panel.last_contact_label = plain_label(parent);
    live_panel.logged_on_label = plain_label(parent);
    live_panel.started_label = plain_label(parent);
    live_panel.percent_label = plain_label(parent);
    // The "p" here and the "f" below are the two types that live_result_pause_finish tells apart;
    // change them in both places together.
    live_panel.pause_link = new bw_label(page_spec.get_tag(QStringLiteral("pause_button")), parent, QStringLiteral("p"));
    live_panel.finish_link =
        new bw_label(page_spec.get_tag(QStringLiteral("finish_button")), parent, QStringLiteral("f"));
    for (bw_label* link : {live_panel.pause_link.data(), live_panel.finish_link.data()})
    {
        // Hidden until live_user_info_slot has worked out whether this user may use them;
        // otherwise they could show before any right was checked.
        link->hide();
        connect(link, &bw_label::clicked, this, &bw_page_users::live_result_pause_finish);
    }
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setMinimumHeight(1);
    line->setStyleSheet(page_spec.get_tag(QStringLiteral("line_style_sheet")));
    live_panel.line = line;

    // The labels of the first row lie over the bar.
    grid->addWidget(bar, 0, 0, 1, 5);
    grid->addWidget(live_panel.test_name_label, 0, 0);
    grid->addWidget(live_panel.state_label, 0, 1);
    grid->addWidget(live_panel.last_contact_label, 0, 2);
    grid->addWidget(live_panel.logged_on_label, 1, 0);
    grid->addWidget(live_panel.started_label, 1, 1);
    grid->addWidget(live_panel.percent_label, 1, 2);
    grid->addWidget(live_panel.pause_link, 1, 3, Qt::AlignRight);
    grid->addWidget(live_panel.finish_link, 1, 4, Qt::AlignRight);
    grid->addWidget(line, 2, 0, 1, 5);
}

// Takes the panel's widgets away but keeps whom it is for: container, user, data and ruid survive,
// so the next data for the same user can build a new panel in the same place.
void bw_page_users::remove_live_panel()
{
    // Copied into plain pointers first, because the panel's own pointers are reset below while the
    // widgets still exist. Some entries may be null.
    const QList<QWidget*> widgets{live_panel.title_label,     live_panel.progress_bar,    live_panel.test_name_label,
                                  live_panel.state_label,     live_panel.last_contact_label,
                                  live_panel.logged_on_label, live_panel.started_label,   live_panel.percent_label,
                                  live_panel.pause_link,      live_panel.finish_link,     live_panel.line};
    for (QWidget* widget : widgets)
    {
        if (!widget)
            continue;
        if (live_panel.grid)
            live_panel.grid->removeWidget(widget);
        // Hidden at once, since deletion waits for the event loop and the old widget would stay on
        // screen until then.
        widget->hide();
        // A link's own click may still be on the stack.
        widget->deleteLater();
    }
    // Deleted now and not later, so the container is free for a new layout at once. Deleting a
    // layout leaves its widgets alone.
    if (live_panel.grid)
        delete live_panel.grid.data();
    // The widgets wait for the event loop; the panel forgets them now, so data arriving before then builds afresh.
    const QString bwid = live_panel.bwid;
    const QPointer<QWidget> container = live_panel.container;
    const bw_tag_record data = live_panel.data;
    const QString ruid = live_panel.ruid;
    // Assigning a fresh block clears every pointer in one step, including the grid that
    // build_live_panel tests. The four values saved above would be lost without the lines that
    // follow.
    live_panel = live_panel_block();
    live_panel.bwid = bwid;
    live_panel.container = container;
    live_panel.data = data;
    live_panel.ruid = ruid;
}

// Brings the panel up to date with one set of live data: builds it if needed, fills the labels,
// decides on the links and takes the panel down again if the test has ended. Data for a user other
// than the panel's is dropped.
void bw_page_users::live_user_info_slot(QString bwid, QString data)
{
    if (bwid != live_panel.bwid || !live_panel.container)
        return;
    build_live_panel();
    live_panel.data = bw_tag_record(data);
    const bw_tag_record& live = live_panel.data;
    live_panel.ruid = live.get_tag(QStringLiteral("ruid"));

    // Used twice below: for the choice of title and to hide the pause link.
    const bool paused = live.get_tag_int(QStringLiteral("paused"), 0) == 1;
    if (live_panel.title_label)
    {
        live_panel.title_label->setText(
            page_spec.get_tag(paused ? QStringLiteral("paused_result") : QStringLiteral("live_result")));
        live_panel.title_label->show();
    }
    if (live_panel.test_name_label)
        live_panel.test_name_label->setText(QStringLiteral("  ")
                                            + bw_shown_text::shown(live.get_tag(QStringLiteral("exam_name"))));
    if (live_panel.progress_bar)
        live_panel.progress_bar->setValue(bw_live_progress::hundredths(live.get_tag(QStringLiteral("progress"))));

    const QStringList states = page_spec.get_tag(QStringLiteral("exam_status_list")).split(QLatin1Char('|'),
                                                                                          Qt::SkipEmptyParts);
    // The state is an index into the status list. With three entries in the list a state of 7 is
    // out of range and becomes 0, which the last step of this method treats as an ended test.
    qint64 state = live.get_tag_int(QStringLiteral("exam_status"), 0);
    if (state < 0 || state >= states.size())
        state = 0;
    // value() and not at(): if the status list is empty, state 0 has no entry either, and this
    // gives an empty text.
    if (live_panel.state_label)
        live_panel.state_label->setText(states.value(int(state)));

    if (live_panel.last_contact_label)
        live_panel.last_contact_label->setText(page_spec.get_tag(QStringLiteral("last_contact")) + QLatin1Char(' ')
                                               + live_contact_text(live.get_tag(QStringLiteral("last_contact"))));

    const QStringList logged_on_entries =
        page_spec.get_tag(QStringLiteral("logged_on_list")).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    const qint64 logged_in = live.get_tag_int(QStringLiteral("logged_in"), -1);
    // An index outside the list leaves the label as it was instead of showing a wrong entry.
    if (logged_in >= 0 && logged_in < logged_on_entries.size() && live_panel.logged_on_label)
        live_panel.logged_on_label->setText(QStringLiteral("  ") + logged_on_entries.at(int(logged_in)));

    if (live_panel.started_label)
        live_panel.started_label->setText(
            page_spec.get_tag(QStringLiteral("started")) + QLatin1Char(' ')
            + stamp_time(live.get_tag(QStringLiteral("start_time"))).toString(date_format_long_no_day));

    if (live_panel.percent_label)
    {
        // The running score is for types 4 and 5 alone. For others the label is emptied as well as
        // hidden, so it keeps no score from earlier data.
        const bool staff = user_type == 4 || user_type == 5;
        live_panel.percent_label->setText(staff ? page_spec.get_tag(QStringLiteral("percent_correct"))
                                                      + QLatin1Char(' ')
                                                      + bw_shown_text::shown(live.get_tag(QStringLiteral("c_percent")))
                                                : QString());
        live_panel.percent_label->setVisible(staff);
    }

    // Levels 0 and 1 would let candidates and tutors stop tests: 2 is the lowest.
    const qint64 level = qMax<qint64>(2, database_settings.get_tag_int(QStringLiteral("can_force_finish"), 2));
    // Three conditions besides the level: no one gets the links for their own test, and a
    // read-only page has none. With the setting at 1 the level is still 2; with 4, a user of type
    // 3 sees no links.
    const bool may = user_type >= level && live_panel.bwid != logged_on.bwid && !read_only;
    // A paused test cannot be paused again, so this link goes while the finish link stays.
    if (live_panel.pause_link)
        live_panel.pause_link->setVisible(may && !paused);
    if (live_panel.finish_link)
        live_panel.finish_link->setVisible(may);

    // A state outside "running" and "paused" ends the test: it shows among the results.
    if ((state == 0 || state > 2) && live_panel.grid)
    {
        // Done before the request; the user id used in the command is still there because it is
        // put back after the reset.
        remove_live_panel();
        emit call_to_connection_signal(QStringLiteral("<cmd>editor_get_user_results</cmd><bwid>") + live_panel.bwid
                                           + QStringLiteral("</bwid>"),
                                       20000);
    }
}

// Asks for confirmation and sends the command for the panel's user. The panel is not changed here:
// its title and links follow when new data reaches live_user_info_slot.
void bw_page_users::live_result_pause_finish(QString type)
{
    // Clears an earlier message, so it is not taken for the outcome of this click.
    emit msg_display(QString());
    QString warning;
    QString command;
    if (type == QLatin1String("p"))
    {
        warning = QStringLiteral("force_pause_warning");
        command = QStringLiteral("force_pause");
    }
    else if (type == QLatin1String("f"))
    {
        warning = QStringLiteral("force_finish_warning");
        command = QStringLiteral("force_finish");
    }
    else
        return;
    // Default No: a stray Return must not stop a candidate's test.
    if (!bw_ask_user::current().warning_question(this, question_title(), page_spec.get_tag(warning)))
        return;
    // Both commands share this form and differ only in the name chosen above; any other type has
    // returned before the question is asked.
    emit call_to_connection_signal(QStringLiteral("<cmd>") + command + QStringLiteral("</cmd><bwid>") + live_panel.bwid
                                       + QStringLiteral("</bwid>"),
                                   20000);
}
