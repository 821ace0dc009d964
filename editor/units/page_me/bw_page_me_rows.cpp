// The user's own page: the rows of tests in progress and paused tests, their
// expansion and the forced pause and finish.
#include "bw_page_me.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVariant>

#include "bw_ask_user.h"
#include "bw_live_progress.h"
#include "bw_shown_text.h"
#include "bw_tag_fields.h"

namespace
{
// The markup for a user who is away. It needs a label that accepts rich text, which is why
// log_on_label, unlike its neighbours, is not set to plain text.
const QString log_off_start = QStringLiteral("<p style=\"color:#900000\">");
const QString log_off_end = QStringLiteral("</p>");

// A "yyyyMMddhhmmss" text read by its digits: the format parser is far too
// slow for a stream of updates. Anything else gives an invalid time.
QDateTime stamp_time(const QString& text)
{
    // The length is checked first so that the fixed positions below lie inside the text.
    // '20240309140507' is cut into 2024, 3, 9, 14, 5 and 7.
    if (text.size() != 14)
        return QDateTime();
    int parts[6];
    static const int starts[] = {0, 4, 6, 8, 10, 12};
    static const int lengths[] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i)
    {
        bool ok = false;
        parts[i] = text.midRef(starts[i], lengths[i]).toInt(&ok);
        if (!ok)
            return QDateTime();
    }
    // Only shown, never compared: kept as written, without the local time zone's lookups.
    return QDateTime(QDate(parts[0], parts[1], parts[2]), QTime(parts[3], parts[4], parts[5]), Qt::UTC);
}

QString day_text(const QDate& day)
{
    // Pads with zeros to the layout a time stamp begins with: 9 March 2024 gives '20240309', which
    // contact_time_text can compare as a prefix.
    return QString::asprintf("%04d%02d%02d", day.year(), day.month(), day.day());
}

// An index into a list read from a record: outside the list gives 0.
int list_index(const bw_tag_fields& data, int key, int size)
{
    // The number is compared as 64 bits and narrowed afterwards, so a huge value cannot wrap into
    // the list's range. An empty list also gives 0, so callers read with value(), which returns an
    // empty text there.
    const qint64 index = data.number(key, 0);
    return index < 0 || index >= size ? 0 : int(index);
}
} // namespace

QString bw_page_me::started_text(const bw_tag_record& data) const
{
    // A start time that cannot be read gives an invalid date, which prints as nothing: the label
    // then shows the word alone.
    return spec.get_tag(QStringLiteral("started")) + QLatin1Char(' ')
           + stamp_time(data.get_tag(QStringLiteral("start_time"))).toString(date_format);
}

QString bw_page_me::contact_time_text(const QString& time) const
{
    // The clock is read at most once a second: every update of a running test asks.
    if (!today_clock.isValid() || today_clock.elapsed() > 1000)
    {
        const QDate day = current_time().date();
        // The two day texts are rebuilt when the date changes, so after midnight a contact of the
        // evening before moves from today to yesterday with its next update.
        if (day != today || today_text.isNull())
        {
            today = day;
            today_text = day_text(day);
            yesterday_text = day_text(day.addDays(-1));
        }
        today_clock.start();
    }
    const QDateTime when = stamp_time(time);
    // The day is recognised by the first eight digits, without date arithmetic. Today and
    // yesterday are written as a word and the time; older stamps get the full date format.
    if (time.startsWith(today_text))
        return heading_texts.today + QLatin1Char(' ') + when.toString(time_format);
    if (time.startsWith(yesterday_text))
        return heading_texts.yesterday + QLatin1Char(' ') + when.toString(time_format);
    return when.toString(date_format);
}

// Makes a row from a test's text. The ids and the text are set in any case; the widgets follow if
// with_widgets is true, and the caller still has to place the row in the grid and append it to its
// list.
live_row bw_page_me::make_live_row(const QString& text, QWidget* parent, bool live, bool with_widgets)
{
    const bw_tag_record data(text);
    live_row row;
    row.bwid = data.get_tag(QStringLiteral("bwid"));
    row.ruid = data.get_tag(QStringLiteral("ruid"));
    row.data.data = text;
    row.has_widgets = with_widgets;
    // A row without widgets keeps its pointers unset, which is why the code that shows or changes
    // rows tests each pointer before use.
    if (!with_widgets)
        return row;

    // The bwid travels with the button and comes back with its click, where expand_contract_result
    // uses it to find the row; a list position could have shifted by then.
    row.name_button = new bw_tool_button(data.get_tag(QStringLiteral("udn")), parent, QString(), 0, 0, row.bwid, 0);
    row.name_button->setToolTip(bw_shown_text::shown(data.get_tag(QStringLiteral("account_name"))));
    connect(row.name_button, &bw_tool_button::click_signal, this, &bw_page_me::expand_contract_result);
    row.log_on_label = new QLabel(parent);
    row.exam_label = new QLabel(parent);
    row.exam_label->setTextFormat(Qt::PlainText);
    row.last_contact_label = new QLabel(parent);
    row.last_contact_label->setTextFormat(Qt::PlainText);
    row.progress_bar = new QProgressBar(parent);
    // The bar counts hundredths of a percent: a value of 5000 shows as 50%.
    row.progress_bar->setRange(0, 10000);
    row.progress_bar->setFormat(QStringLiteral("%p% ") + spec.get_tag(QStringLiteral("complete"))
                                + QStringLiteral("      "));
    row.progress_bar->setValue(0);
    row.progress_bar->setMaximumHeight(17);
    row.progress_bar->setStyleSheet(spec.get_tag(QStringLiteral("progress_bar_style_sheet")));
    row.started_label = new QLabel(started_text(data), parent);
    row.started_label->setTextFormat(Qt::PlainText);
    row.started_label->hide();
    // The percentage is made for user types 4 and 5 alone. It starts hidden like started_label,
    // and both appear when the row is expanded.
    if (user_type > 3)
    {
        row.percent_label = new QLabel(parent);
        row.percent_label->setTextFormat(Qt::PlainText);
        row.percent_label->hide();
    }
    // Without a parent the buttons are left out for now; place_live_row adds them once the panel
    // has a widget.
    if (parent)
        add_row_buttons(row, parent, text);
    // Comes last, as it fills the widgets made above.
    show_live_row(row, text, live);
    return row;
}

void bw_page_me::add_row_buttons(live_row& row, QWidget* parent, const QString& text)
{
    // Makes both buttons or neither: if one exists the call does nothing, so it may be repeated
    // for the same row. A row without a bwid gets none, as the commands they send name the test by
    // it.
    if (!parent || row.bwid.isEmpty() || row.pause_button || row.finish_button)
        return;
    const QString bwid = bw_tag_record(text).get_tag(QStringLiteral("bwid"));
    row.pause_button = new bw_push_button(spec.get_tag(QStringLiteral("pause_button")), parent, bwid, 0);
    connect(row.pause_button, &bw_push_button::click_signal, this, &bw_page_me::pause_exam);
    row.finish_button = new bw_push_button(spec.get_tag(QStringLiteral("finish_button")), parent, bwid, 0);
    connect(row.finish_button, &bw_push_button::click_signal, this, &bw_page_me::finish_exam);
    // New buttons start hidden at once, so a layout never shows them; a
    // delayed hide would undo the buttons' rule applied right after a rebuild.
    row.pause_button->hide();
    row.finish_button->hide();
}

// Writes an update into a row and returns the exam state as an index into exam_status_list.
// live_result_summary_update removes the row when that index is above 2, so the value matters for
// rows without widgets as well.
int bw_page_me::show_live_row(live_row& row, const QString& text, bool live)
{
    // The text is stored before the widget check, because get_live_user_info_slot answers from it
    // for rows with and without widgets.
    row.data.data = text;
    if (!row.has_widgets)
        return list_index(bw_tag_fields(text, {QLatin1String("exam_status")}), 0, exam_status_list.size());

    // Every element the row shows, read in one pass over the update.
    enum
    {
        // These values are positions in the list of names given to bw_tag_fields below. The two
        // must keep the same order: exam_name is 1 because its name stands second there.
        exam_status,
        exam_name,
        logged_in_key,
        udn,
        last_contact,
        progress,
        c_percent
    };
    const bw_tag_fields data(text, {QLatin1String("exam_status"), QLatin1String("exam_name"),
                                    QLatin1String("logged_in"), QLatin1String("udn"), QLatin1String("last_contact"),
                                    QLatin1String("progress"), QLatin1String("c_percent")});
    const int state = list_index(data, exam_status, exam_status_list.size());
    if (row.exam_label)
        row.exam_label->setText(bw_shown_text::shown(data.value(exam_name)) + QStringLiteral(": ")
                                + exam_status_list.value(state));
    const int logged_in = list_index(data, logged_in_key, logged_on_list.size());
    // Index 1 means logged on. Anything else counts as away in a live row; a missing value reads
    // as 0 and so does too. In a paused row it is expected and gets no colour.
    const bool away = logged_in != 1 && live;
    // Updates stream in for every running test: only what changed is written,
    // so an unchanged row costs no relayout or restyling.
    if (row.log_on_label)
    {
        const QString entry = logged_on_list.value(logged_in);
        row.log_on_label->setText(away ? log_off_start + entry + log_off_end : entry);
    }
    if (row.name_button)
    {
        row.name_button->setText(data.value(udn));
        const QString colour = away ? QStringLiteral("#900000") : QStringLiteral("black");
        // The colour last set is kept as a property on the button, so an update that leaves it the
        // same skips the restyling.
        if (row.name_button->property("text_colour").toString() != colour)
        {
            row.name_button->set_text_colour(colour);
            row.name_button->setProperty("text_colour", colour);
        }
    }
    if (row.last_contact_label)
        row.last_contact_label->setText(heading_texts.last_contact + QLatin1Char(' ')
                                        + contact_time_text(data.value(last_contact)));
    if (row.progress_bar)
        row.progress_bar->setValue(bw_live_progress::hundredths(data.value(progress)));
    if (row.percent_label)
        row.percent_label->setText(heading_texts.percent_correct + QLatin1Char(' ') + data.value(c_percent));
    return state;
}

// Puts a row's widgets into the panel's grid. A row takes two lines: the name, the bar and the
// texts over it on the first, the details and buttons on the second. A negative line appends the
// row at the end.
void bw_page_me::place_live_row(live_row& row, me_panel& panel, int line)
{
    QGridLayout* grid = panel.grid;
    if (!grid)
        return;
    // Covers rows made while the panel had no widget yet.
    if (!row.finish_button)
        add_row_buttons(row, panel.widget, row.data.data);
    // An empty grid counts one row; the first row still goes on line 0.
    if (line < 0)
        line = grid->count() == 0 ? 0 : grid->rowCount();
    auto put = [grid](QWidget* widget, int r, int c, int rows, int columns, Qt::Alignment align = Qt::Alignment()) {
        if (widget)
            grid->addWidget(widget, r, c, rows, columns, align);
    };
    put(row.name_button, line, 0, 1, 1);
    // The bar spans columns 1 to 6 and shares its line with the two labels, which take columns 2
    // to 5 and leave column 6 to the bar's own text.
    put(row.progress_bar, line, 1, 1, 6);
    put(row.exam_label, line, 2, 1, 2);
    put(row.last_contact_label, line, 4, 1, 2);
    put(row.log_on_label, line + 1, 1, 1, 1);
    put(row.started_label, line + 1, 2, 1, 2);
    put(row.percent_label, line + 1, 4, 1, 1);
    put(row.pause_button, line + 1, 5, 1, 1, Qt::AlignRight);
    put(row.finish_button, line + 1, 6, 1, 1, Qt::AlignRight);
    // A placed row starts contracted. expand_contract_result reads this state back from
    // started_label, so that label has to be hidden here.
    for (QWidget* widget : std::initializer_list<QWidget*>{row.log_on_label, row.started_label, row.percent_label})
    {
        if (widget)
            widget->hide();
    }
    // The bar's own text stands at its right end, in the last column, beside
    // the texts over the bar rather than under them: the column keeps room for it.
    if (row.progress_bar)
    {
        // Measured with 100 in place of %p, the widest number the bar can show, plus 8 pixels. The
        // column is widened when needed and not narrowed again.
        const int room = row.progress_bar->fontMetrics().horizontalAdvance(
                             QString(row.progress_bar->format()).replace(QStringLiteral("%p"), QStringLiteral("100")))
                         + 8;
        if (grid->columnMinimumWidth(6) < room)
            grid->setColumnMinimumWidth(6, room);
    }
    // The texts lie over the bar: above it, whichever was made first (a row
    // made while its panel is shown makes its labels before its bar).
    for (QWidget* widget : std::initializer_list<QWidget*>{row.exam_label, row.last_contact_label})
    {
        if (widget)
            widget->raise();
    }
    // A row placed later shows its buttons as the rows placed with the page do.
    const bool allowed = button_rule(row);
    // The panel is told apart by its address. In the paused panel the pause button stays hidden,
    // since the test is already paused, and finish remains on offer.
    const bool paused = &panel == &paused_panel;
    if (row.pause_button)
        row.pause_button->setVisible(allowed && !paused);
    if (row.finish_button)
        row.finish_button->setVisible(allowed);
}

bool bw_page_me::button_rule(const live_row& row) const
{
    // Three conditions must hold: the user's type reaches the level from the settings, the test is
    // not the user's own, and the page is not read-only. With level 2, a user of type 1 sees no
    // buttons.
    return user_type >= force_finish_level && row.bwid != user_bwid && !read_only;
}

// Applies the rule again after the level has changed. Paused rows have just their finish button
// updated, so that pause is not brought back on them.
void bw_page_me::update_row_buttons()
{
    for (const live_row& row : qAsConst(live_rows))
    {
        const bool allowed = button_rule(row);
        if (row.pause_button)
            row.pause_button->setVisible(allowed);
        if (row.finish_button)
            row.finish_button->setVisible(allowed);
    }
    for (const live_row& row : qAsConst(paused_rows))
    {
        if (row.finish_button)
            row.finish_button->setVisible(button_rule(row));
    }
}

// Toggles the second line of the row whose name was clicked. Both lists are searched, and the
// paused part differs in leaving the pause button alone.
void bw_page_me::expand_contract_result(QString id, int)
{
    const int live = find_row(live_rows, id);
    if (live >= 0)
    {
        live_row& row = live_rows[live];
        bool expanding = true;
        if (row.started_label)
        {
            // started_label tells whether the row is open: if it is visible the click contracts
            // the row, otherwise it expands it.
            expanding = !row.started_label->isVisible();
            row.started_label->setVisible(expanding);
        }
        // Expanding does not override the rule: a user who may not force a pause or finish sees
        // the texts without the buttons.
        const bool buttons = expanding && button_rule(row);
        if (row.pause_button)
            row.pause_button->setVisible(buttons);
        if (row.finish_button)
            row.finish_button->setVisible(buttons);
        if (row.percent_label)
            row.percent_label->setVisible(expanding);
        if (row.log_on_label)
            row.log_on_label->setVisible(expanding);
    }
    const int paused = find_row(paused_rows, id);
    if (paused >= 0)
    {
        live_row& row = paused_rows[paused];
        bool expanding = true;
        if (row.started_label)
        {
            expanding = !row.started_label->isVisible();
            row.started_label->setVisible(expanding);
        }
        if (row.finish_button)
            row.finish_button->setVisible(expanding && button_rule(row));
        if (row.percent_label)
            row.percent_label->setVisible(expanding);
        if (row.log_on_label)
            row.log_on_label->setVisible(expanding);
    }
}

// Asks for confirmation and then sends the command; the rows are not touched here. The test moves
// to the paused list in user_pause, when a db_force_pause reply arrives.
void bw_page_me::pause_exam(QString id, int)
{
    emit msg_display(QString());
    if (!bw_ask_user::current().warning_question(this, question_title(),
                                                 spec.get_tag(QStringLiteral("force_pause_warning"))))
        return;
    emit call_to_connection_signal(QStringLiteral("<cmd>force_pause</cmd><bwid>") + id + QStringLiteral("</bwid>"),
                                   20000);
}

// Works like pause_exam: after a no, nothing is sent, and after a yes the row stays until a
// db_force_finish reply reaches force_finish.
void bw_page_me::finish_exam(QString id, int)
{
    emit msg_display(QString());
    if (!bw_ask_user::current().warning_question(this, question_title(),
                                                 spec.get_tag(QStringLiteral("force_finish_warning"))))
        return;
    emit call_to_connection_signal(QStringLiteral("<cmd>force_finish</cmd><bwid>") + id + QStringLiteral("</bwid>"),
                                   20000);
}

// Releases a row's widgets through the event loop, so a button can still finish handling its own
// click. The pointers are not reset, so the caller has to drop the row straight after, as
// remove_live_row does.
void bw_page_me::remove_live_row_widgets(live_row& row)
{
    row.bwid.clear();
    for (QWidget* widget : std::initializer_list<QWidget*>{
             row.exam_label, row.name_button, row.log_on_label, row.started_label, row.last_contact_label,
             row.percent_label, row.progress_bar, row.pause_button, row.finish_button})
    {
        if (widget)
            widget->deleteLater();
    }
    row.data.data.clear();
}
