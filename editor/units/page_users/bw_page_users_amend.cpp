// The users page's result changes: the amend, cancel and restore links and forms of a result panel, the commands they send and the server's replies.
#include "bw_page_users.h"

#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QParallelAnimationGroup>
#include <QProgressBar>
#include <QTimer>

#include "bw_free_text.h"
#include "bw_label.h"
#include "bw_table.h"

namespace
{
// Joins panel number, ruid and action digit into one link text, as in "4bwsep<ruid>bwsep1".
// individual_result_cancel_resurrect splits on it again, so both sides have to use this constant
// and a ruid must not contain it.
const QString link_separator = QStringLiteral("bwsep");
// Counted in characters: an explanation of 14 is refused, one of 15 goes on to the free text
// check. The input fields stop at 100, so the accepted range is 15 to 100.
const int explanation_minimum = 15;
// The page's other edit commands wait as long: a shorter wait times the call
// out, and the refresh that follows leaves the users page.
const int change_timeout_ms = 20000;

// Tests isHidden rather than isVisible: a widget that was shown counts even while one of its
// parents is off the screen. A null widget counts as not shown.
bool is_shown(const QWidget* widget)
{
    return widget && !widget->isHidden();
}
} // namespace

// Adds the amend link, three title and input rows and the send link, five grid rows in all, and
// moves row past them for the caller. The link goes into the panel's details and the rest into
// amend_form, which toggle_result_form opens and closes as one; nothing is hidden here. number
// must be the panel's position in result_panels, because the links carry it as text and
// result_panel_of looks the panel up by it. Without the right to amend it returns false and leaves
// grid and row as they were.
bool bw_page_users::build_amend_form(result_panel& panel, int number, const result_entry& result,
                                     const content_entry& content, bool hidden, int& row)
{
    if (!panel.widget || !panel.grid || !result_link_allowed(logged_on.can_amend_results, hidden))
        return false;
    QWidget* w = panel.widget;
    QGridLayout* grid = panel.grid;
    const QString id = QString::number(number);
    panel.amend_link = new bw_label(page_spec.get_tag(QStringLiteral("amend_title")), w, id);
    connect(panel.amend_link.data(), &bw_label::clicked, this, &bw_page_users::individual_result_amend_expand);
    grid->addWidget(panel.amend_link, row++, 0);
    panel.details.append(panel.amend_link.data());

    // Title and input share a grid row, so row moves on once for the pair. Both go into
    // amend_form, otherwise they would stay behind when the form closes.
    auto form_row = [&](QLabel* title, QWidget* input) {
        grid->addWidget(title, row, 0);
        grid->addWidget(input, row, 1);
        panel.amend_form.append(title);
        panel.amend_form.append(input);
        ++row;
    };
    panel.amend_level_title = new QLabel(QStringLiteral(" ") + page_spec.get_tag(QStringLiteral("amend_pass_level_title")), w);
    panel.amend_level = new QComboBox(w);
    // Stops at the first level without a description instead of skipping it, so that a menu index
    // is always the level less one. With texts for levels 1, 2 and 4 the menu holds only 1 and 2;
    // skipping would put level 4 at index 2, which is read back as level 3.
    for (int level = 1; level <= 5; ++level)
    {
        const QString description = content.record.get_tag(QStringLiteral("pass_category.level_") + QString::number(level)
                                                           + QStringLiteral(".result_description"));
        if (description.isEmpty())
            break;
        panel.amend_level->addItem(description);
    }
    // Level 1 is index 0. A level beyond the menu, such as 4 with three entries, leaves no entry
    // chosen and currentIndex at -1, which individual_result_amend treats as no choice.
    panel.amend_level->setCurrentIndex(result.shown_level() - 1);
    form_row(panel.amend_level_title, panel.amend_level);

    panel.amend_percent_title = new QLabel(QStringLiteral(" ") + page_spec.get_tag(QStringLiteral("amend_percent_title")), w);
    panel.amend_percent = new QDoubleSpinBox(w);
    panel.amend_percent->setDecimals(2);
    // The spin box holds its value within this range, so with two decimals the hundredths sent lie
    // between 0 and 10000.
    panel.amend_percent->setRange(0, 100);
    // From the hundredths, not the shown text: a text that does not read as a
    // number would seed 0 and an amendment of the level alone would send it.
    panel.amend_percent->setValue(result.shown_percent() / 100.0);
    form_row(panel.amend_percent_title, panel.amend_percent);

    panel.amend_explanation_title =
        new QLabel(QStringLiteral(" ") + page_spec.get_tag(QStringLiteral("amended_explanation_title")), w);
    panel.amend_explanation = new QLineEdit(w);
    panel.amend_explanation->setMaxLength(100);
    form_row(panel.amend_explanation_title, panel.amend_explanation);

    panel.amend_send_link = new bw_label(page_spec.get_tag(QStringLiteral("amend_link")), w, id);
    connect(panel.amend_send_link.data(), &bw_label::clicked, this, &bw_page_users::individual_result_amend);
    grid->addWidget(panel.amend_send_link, row++, 1);
    // The send link has to be part of the form: its enabled state, changed together with the other
    // widgets, is what individual_result_amend tests to refuse a second send.
    panel.amend_form.append(panel.amend_send_link.data());
    return true;
}

// Builds the restore and cancel parts independently, each under its own right, and returns true if
// at least one was built. Both links are created whatever the result's present state, so
// cancel_resurrect_reply can swap them without building widgets. row moves past each grid row
// used.
bool bw_page_users::build_cancel_resurrect_forms(result_panel& panel, int number, const result_entry& result,
                                                 bool hidden, int& row)
{
    if (!panel.widget || !panel.grid)
        return false;
    QWidget* w = panel.widget;
    QGridLayout* grid = panel.grid;
    const QString id = QString::number(number);
    bool built = false;
    // A link that does not apply now waits hidden outside the details until a reply swaps it in.
    auto place_link = [&](bw_label* link, bool in_details) {
        grid->addWidget(link, row++, 0);
        if (in_details)
            panel.details.append(link);
        else
            link->hide();
    };
    // The form list receives the box, not the widgets inside it. Hiding or disabling the box acts
    // on its children too, so the send link inside reports itself disabled once the box is.
    auto form_row = [&](QList<QPointer<QWidget>>& form) {
        auto* box = new QWidget(w);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(box, row++, 1);
        form.append(box);
        return layout;
    };

    if (result_link_allowed(logged_on.can_resurrect, hidden))
    {
        panel.resurrect_link = new bw_label(page_spec.get_tag(QStringLiteral("resurrect_title")), w, id);
        connect(panel.resurrect_link.data(), &bw_label::clicked, this, &bw_page_users::individual_result_resurrect_expand);
        // The two links exclude each other: a cancelled result offers the restore link in its
        // details and any other result the cancel link.
        place_link(panel.resurrect_link, result.cancelled);
        QHBoxLayout* layout = form_row(panel.resurrect_form);
        QWidget* box = layout->parentWidget();
        panel.resurrect_explanation_text =
            new QLabel(QStringLiteral(" ") + page_spec.get_tag(QStringLiteral("resurrect_explanation_text")), box);
        // The last part is the action that individual_result_cancel_resurrect sends: 0 restores
        // the result, while the cancel link below carries 1. The ruid travels in the link so that
        // the result is found by it and not by the panel's position.
        panel.resurrect_send_link = new bw_label(QStringLiteral(" ") + page_spec.get_tag(QStringLiteral("resurrect_link")),
                                                 box, id + link_separator + result.ruid + link_separator + QLatin1Char('0'));
        connect(panel.resurrect_send_link.data(), &bw_label::clicked, this, &bw_page_users::individual_result_cancel_resurrect);
        layout->addWidget(panel.resurrect_explanation_text);
        layout->addWidget(panel.resurrect_send_link);
        layout->addStretch(1);
        built = true;
    }

    if (result_link_allowed(logged_on.can_cancel, hidden))
    {
        panel.cancel_link = new bw_label(page_spec.get_tag(QStringLiteral("cancel_title")), w, id);
        connect(panel.cancel_link.data(), &bw_label::clicked, this, &bw_page_users::individual_result_cancel_expand);
        place_link(panel.cancel_link, !result.cancelled);
        QHBoxLayout* layout = form_row(panel.cancel_form);
        QWidget* box = layout->parentWidget();
        panel.cancel_explanation_title =
            new QLabel(QStringLiteral(" ") + page_spec.get_tag(QStringLiteral("cancel_explanation_title")), box);
        panel.cancel_explanation = new QLineEdit(box);
        panel.cancel_explanation->setMaxLength(100);
        panel.cancel_send_link = new bw_label(QStringLiteral(" ") + page_spec.get_tag(QStringLiteral("cancel_link")), box,
                                              id + link_separator + result.ruid + link_separator + QLatin1Char('1'));
        connect(panel.cancel_send_link.data(), &bw_label::clicked, this, &bw_page_users::individual_result_cancel_resurrect);
        layout->addWidget(panel.cancel_explanation_title);
        layout->addWidget(panel.cancel_explanation);
        layout->addWidget(panel.cancel_send_link);
        layout->addStretch(1);
        // This text has the panel's widget as its parent and a row of its own outside the box, so
        // it must be listed in cancel_form itself to open and close with it. The box stays first
        // in the list, and toggle_result_form reads the form's state from the first widget.
        panel.cancel_explanation_text =
            new QLabel(QStringLiteral(" ") + page_spec.get_tag(QStringLiteral("cancel_explanation_text")), w);
        grid->addWidget(panel.cancel_explanation_text, row++, 1);
        panel.cancel_form.append(panel.cancel_explanation_text.data());
        built = true;
    }
    return built;
}

// Turns the panel number in a link back into the panel. Text that is no number, a negative number
// or one past the end gives null: with three panels "2" is the last that works. The pointer leads
// into result_panels and must not be kept across a change of that list.
result_panel* bw_page_users::result_panel_of(const QString& link)
{
    bool ok = false;
    const int number = link.toInt(&ok);
    if (!ok || number < 0 || number >= result_panels.size())
        return nullptr;
    return &result_panels[number];
}

// Form 0 is amend, 1 is cancel and any other number restore. The first widget alone decides
// whether the whole form opens or closes, so widgets that got out of step come together again.
// Calls are ignored while the page is filling and for forms that were never built.
void bw_page_users::toggle_result_form(const QString& link, int form)
{
    if (filling)
        return;
    result_panel* panel = result_panel_of(link);
    if (!panel)
        return;
    const QList<QPointer<QWidget>>& widgets =
        form == 0 ? panel->amend_form : (form == 1 ? panel->cancel_form : panel->resurrect_form);
    if (widgets.isEmpty() || !widgets.first())
        return;
    reset_animation_group();
    const bool opening = widgets.first()->isHidden();
    for (const QPointer<QWidget>& widget : widgets)
    {
        // The lists hold QPointers, which turn null when a widget is deleted, so an entry can be
        // empty even though the list is not.
        if (!widget)
            continue;
        if (opening)
        {
            // A form sends once per opening: sending disables it, opening gives it back.
            widget->setEnabled(true);
            widget->show();
        }
        animate_panel(widget, 1, 900, 1, opening);
    }
    if (opening)
    {
        // Only an opening restarts the glow from step 0; a closing leaves the timer as it is.
        glow_step = 0;
        if (glow_timer)
            glow_timer->start();
    }
    if (animation_group)
        animation_group->start();
}

// The three expand slots take the bare panel number as their link. compare_lost_result_saves calls
// them too, to reopen a form after a lost connection.
void bw_page_users::individual_result_amend_expand(QString link)
{
    toggle_result_form(link, 0);
}

void bw_page_users::individual_result_cancel_expand(QString link)
{
    toggle_result_form(link, 1);
}

void bw_page_users::individual_result_resurrect_expand(QString link)
{
    toggle_result_form(link, 2);
}

// Builds the tags for a call to an outside host that amend_result carries along, or returns empty
// text when the result's content is unknown or does not ask for the call. change must already hold
// the amended values, because the placeholders are filled from it. new_level is needed apart from
// change, since the outcome text is wanted even when the level stays the same.
QString bw_page_users::external_amend_elements(const result_entry& result, const bw_tag_record& change, int new_level)
{
    const int index = content_index(result.cid);
    if (index < 0)
        return QString();
    const bw_tag_record& content = content_list.at(index).record;
    // The type of the user shown picks the group of content tags that is read: for type 2 the
    // switch is "tutor_access.external_amend". Any other type leaves the prefix empty and reads
    // the plain "external_amend".
    const int type = int(shown_record.get_tag_int(QStringLiteral("user_type"), 0));
    QString prefix;
    if (type == 1)
        prefix = QStringLiteral("candidate_access.");
    else if (type == 2)
        prefix = QStringLiteral("tutor_access.");
    else if (type == 3)
        prefix = QStringLiteral("learning_manager_access.");
    bool ok = false;
    // Only the number 1 turns the call on. Blank or unreadable text converts to 0 and ends here as
    // well, so content without the tag makes no external call.
    if (content.get_tag(prefix + QStringLiteral("external_amend")).trimmed().toInt(&ok) != 1 || !ok)
        return QString();
    const QString account = shown_record.get_tag(QStringLiteral("account_id"));
    // Without an accounts table or an account id the record is built from empty text, and the call
    // is still made.
    const bw_tag_record account_record(accounts_table && !account.isEmpty() ? accounts_table->get_record(account) : QString());
    QString call = content.get_tag(prefix + QStringLiteral("external_amend_call"));
    call.replace(QStringLiteral("__external_id__"), content.get_tag(prefix + QStringLiteral("external_id")));
    call.replace(QStringLiteral("__last_name__"), shown_record.get_tag(QStringLiteral("last_name")));
    call.replace(QStringLiteral("__username__"), shown_record.get_tag(QStringLiteral("username")));
    call.replace(QStringLiteral("__org_id__"), account_record.get_tag(QStringLiteral("id_number")));
    call.replace(QStringLiteral("__ruid__"), result.ruid);
    // Percent and level come from the change, not from the result: a field the person left alone
    // has no tag in it, so its placeholder is replaced by empty text.
    call.replace(QStringLiteral("__percent__"), change.get_tag(QStringLiteral("percent_str_manual")));
    call.replace(QStringLiteral("__pass_level__"), change.get_tag(QStringLiteral("pass_level_manual")));
    call.replace(QStringLiteral("__outcome__"),
                 content.get_tag(QStringLiteral("pass_category.level_") + QString::number(new_level)
                                 + QStringLiteral(".result_description")));
    // A port that does not read as a number becomes 80, while a readable one such as 8080 is kept.
    int port = content.get_tag(prefix + QStringLiteral("external_port")).trimmed().toInt(&ok);
    if (!ok)
        port = 80;
    bw_tag_record elements;
    elements.set_tag(QStringLiteral("make_external_call"), QStringLiteral("1"));
    elements.set_tag(QStringLiteral("external_amend_call"), call);
    elements.set_tag(QStringLiteral("external_host"), content.get_tag(prefix + QStringLiteral("external_host")));
    elements.set_tag(QStringLiteral("external_port"), QString::number(port));
    return elements.data;
}

// Sends only the fields that differ from what the result shows, after the explanation has passed
// its checks. A refused check returns with the form open and its input kept. result_list is not
// touched here: the new values enter it in amend_result_reply, once the server has accepted them.
void bw_page_users::individual_result_amend(QString link)
{
    if (filling)
        return;
    result_panel* panel = result_panel_of(link);
    if (!panel || panel->amend_form.isEmpty() || !panel->amend_level || !panel->amend_percent || !panel->amend_explanation
        || panel->index < 0 || panel->index >= result_list.size())
        return;
    // Sent already in this opening of the form.
    if (panel->amend_send_link && !panel->amend_send_link->isEnabled())
        return;
    const result_entry& result = result_list.at(panel->index);
    bw_tag_record change;
    const double value = panel->amend_percent->value();
    // Rounded, not cut: 0.29 * 100 comes out just under 29 in floating point, and cutting it to 28
    // would look like a change nobody made.
    const int new_percent = qRound(value * 100);
    if (new_percent != result.shown_percent())
    {
        change.set_tag(QStringLiteral("percent_int_manual"), QString::number(new_percent));
        // The text form drops trailing zeros, so 72.50 is sent as "72.5" next to the whole number
        // 7250.
        change.set_tag(QStringLiteral("percent_str_manual"), QString::number(value, 'g', 10));
    }
    // A menu with no entry chosen (the content names no category at the
    // result's level) leaves the outcome as it is: only a choice changes it.
    const int chosen = panel->amend_level->currentIndex();
    // Index 2 is level 3. With no entry chosen new_level still takes the shown level, because
    // external_amend_elements needs one for the outcome text.
    const int new_level = chosen >= 0 ? chosen + 1 : result.shown_level();
    if (chosen >= 0 && new_level != result.shown_level())
        change.set_tag(QStringLiteral("pass_level_manual"), QString::number(new_level));
    // Comes before the explanation checks, so a person who changed nothing is told that first and
    // not asked for an explanation.
    if (change.is_empty())
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("amend_result_nothing_changed")));
        return;
    }
    // Simplifying trims the ends and joins runs of blanks into one space before the length is
    // taken, so padding does not count towards the minimum.
    const QString explanation = panel->amend_explanation->text().simplified();
    if (explanation.size() < explanation_minimum)
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("amend_result_explanation_missing")));
        return;
    }
    // Has to pass before anything is noted or sent, because the explanation goes into the tagged
    // command as it stands.
    if (!bw_free_text::acceptable(explanation))
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("result_explanation_free_text_warning")));
        return;
    }
    // Noted before the command is emitted, so a reply finds the entry to remove and a connection
    // lost from here on finds the change in results_unconfirmed.
    note_result_sent(result, QStringLiteral("amend"), change, explanation);
    // The external tags join after the note is taken. They travel at the end of the command behind
    // the changed fields.
    change.data += external_amend_elements(result, change, new_level);
    emit call_to_connection_signal(QStringLiteral("<cmd>amend_result</cmd><user_id>") + result.bwid
                                       + QStringLiteral("</user_id><ruid>") + result.ruid
                                       + QStringLiteral("</ruid><amender_explanation>") + explanation
                                       + QStringLiteral("</amender_explanation>") + change.data,
                                   change_timeout_ms);
    reset_animation_group();
    // Disabling takes effect at once while the closing is still animated, so a second click on the
    // send link during the animation is refused by the check above.
    for (const QPointer<QWidget>& widget : panel->amend_form)
    {
        if (!widget)
            continue;
        widget->setEnabled(false);
        animate_panel(widget, 1, 900, 1, false);
    }
    if (animation_group)
        animation_group->start();
}

// Serves both send links, which differ in the last part of the link: "1" cancels and any other
// value is handled as a restore. Only a cancel needs an explanation of minimum length. A restore
// sends whatever the cancel field holds, which may be nothing, but that text passes the free text
// check too.
void bw_page_users::individual_result_cancel_resurrect(QString link)
{
    if (filling)
        return;
    // Empty parts are kept so that the positions hold: "4bwsepbwsep1" still splits into three
    // parts with the action at index 2.
    const QStringList parts = link.split(link_separator, Qt::KeepEmptyParts);
    if (parts.size() < 3)
        return;
    result_panel* panel = result_panel_of(parts.at(0));
    if (!panel)
        return;
    const QString action = parts.at(2);
    const bool cancel = action == QLatin1String("1");
    // The send link sits in a box, and disabling the box after a send disables it too. It is null
    // when its right was not given.
    bw_label* send = cancel ? panel->cancel_send_link.data() : panel->resurrect_send_link.data();
    if (send && !send->isEnabled())
        return;
    // Without the right to cancel there is no explanation field: a restore then says nothing.
    const QString explanation = panel->cancel_explanation ? panel->cancel_explanation->text() : QString();
    if (cancel && explanation.size() < explanation_minimum)
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("cancel_result_no_explanation")));
        return;
    }
    if (!bw_free_text::acceptable(explanation))
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("result_explanation_free_text_warning")));
        return;
    }
    for (const result_entry& result : result_list)
    {
        if (result.ruid != parts.at(1))
            continue;
        bw_tag_record state;
        // This record serves the note alone; the command carries the action itself. The "1" or "0"
        // is what compare_lost_result_saves later sets against the result's cancelled state.
        state.set_tag(QStringLiteral("cancelled"), cancel ? QStringLiteral("1") : QStringLiteral("0"));
        note_result_sent(result, cancel ? QStringLiteral("cancel") : QStringLiteral("resurrect"), state, explanation);
        emit call_to_connection_signal(QStringLiteral("<cmd>cancel_resurrect_result</cmd><action>") + action
                                           + QStringLiteral("</action><ubwid>") + result.bwid
                                           + QStringLiteral("</ubwid><ruid>") + result.ruid
                                           + QStringLiteral("</ruid><explanation>") + explanation
                                           + QStringLiteral("</explanation>"),
                                       change_timeout_ms);
        break;
    }
    // Both forms close at once and without animation. They stay disabled until toggle_result_form
    // opens them again, which is what limits an opening to one send.
    for (const QList<QPointer<QWidget>>* form : {&panel->cancel_form, &panel->resurrect_form})
    {
        for (const QPointer<QWidget>& widget : *form)
        {
            if (!widget)
                continue;
            widget->setEnabled(false);
            widget->hide();
        }
    }
}

void bw_page_users::individual_result_pdf_button_slot(QString link)
{
    if (!filling && result_panel_of(link))
        emit msg_display(QStringLiteral("pdf button incomplete"));
}

void bw_page_users::individual_result_view_button_slot(QString link)
{
    if (!filling && result_panel_of(link))
        emit msg_display(QStringLiteral("view button incomplete"));
}

// Finds the result by its ruid, since positions in result_list may have changed between a command
// and its reply. An empty ruid gives -1 at once, so a reply without one cannot match a result that
// has none.
int bw_page_users::stored_result_index(const QString& ruid) const
{
    if (ruid.isEmpty())
        return -1;
    for (int i = 0; i < result_list.size(); ++i)
    {
        if (result_list.at(i).ruid == ruid)
            return i;
    }
    return -1;
}

namespace
{
// Appends to a panel's details unless there already; shows it when the panel is open.
void join_details(result_panel& panel, QWidget* widget, bool open)
{
    if (!widget)
        return;
    // Replies can come for the same panel again and again; without this test a widget would be
    // listed in the details once for each.
    if (!panel.details.contains(widget))
        panel.details.append(widget);
    if (open)
        widget->show();
}

// Takes the widget out of the details and hides it but does not delete it, so join_details can
// bring it back when the result changes state again.
void leave_details(result_panel& panel, QWidget* widget)
{
    if (!widget)
        return;
    panel.details.removeAll(widget);
    widget->hide();
}
} // namespace

// Applies the server's answer to an amendment: it drops the note of the unconfirmed change, stores
// the new values in result_list and refreshes each panel that shows the result. A refusal only
// gives a message, and the stored result stays as it was. A reply for a result no longer in the
// list ends after its note is removed.
void bw_page_users::amend_result_reply(const QString& data)
{
    const bw_tag_record reply(data);
    // Answered, whatever the answer: the change is no longer on its way.
    results_unconfirmed.remove(reply.get_tag(QStringLiteral("ruid")));
    if (reply.get_tag(QStringLiteral("success")) != QLatin1String("1"))
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("amend_result_fail")));
        return;
    }
    const int index = stored_result_index(reply.get_tag(QStringLiteral("ruid")));
    if (index < 0)
        return;
    result_entry& result = result_list[index];
    // A field missing from the reply was not amended and keeps its stored value: a reply with only
    // a level leaves an earlier manual percent in place. The -1 is the fallback handed to
    // get_tag_int.
    if (!reply.get_tag(QStringLiteral("percent_int_manual")).isEmpty())
    {
        result.percent_int_manual = int(reply.get_tag_int(QStringLiteral("percent_int_manual"), -1));
        result.percent_str_manual = reply.get_tag(QStringLiteral("percent_str_manual"));
    }
    if (!reply.get_tag(QStringLiteral("pass_level_manual")).isEmpty())
        result.pass_level_manual = qint16(reply.get_tag_int(QStringLiteral("pass_level_manual"), -1));
    result.amender = reply.get_tag(QStringLiteral("amender"));
    result.amender_explanation = reply.get_tag(QStringLiteral("amender_explanation"));
    result.amended_date = reply.get_tag_int(QStringLiteral("amended_date"), 0);

    // If the content is not in the list, the rows are filled with an empty entry and the result
    // counts as not hidden.
    const int content = content_index(result.cid);
    const content_entry item = content >= 0 ? content_list.at(content) : content_entry();
    const bool hidden = content >= 0 && result_hidden(item);
    for (result_panel& panel : result_panels)
    {
        if (panel.ruid != result.ruid || panel.index < 0)
            continue;
        fill_amended_rows(panel, result, item, hidden);
        // The marks title stands for the whole panel: if it is shown the details are open, and new
        // rows must appear at once instead of at the next opening.
        const bool open = is_shown(panel.marks_title);
        for (const QPointer<QWidget>& widget : panel.amended_group)
            join_details(panel, widget, open);
        // Emptied once its widgets have joined the details, so that a later amendment handles only
        // what is put there after this.
        panel.amended_group.clear();
    }
}

// Follows the same path as amend_result_reply, but also swaps the cancel and restore links and
// recolours the bar. The action in the reply, not the one sent, decides the new state: "1" is
// cancelled and anything else restored.
void bw_page_users::cancel_resurrect_reply(const QString& data)
{
    const bw_tag_record reply(data);
    results_unconfirmed.remove(reply.get_tag(QStringLiteral("ruid")));
    if (reply.get_tag(QStringLiteral("success")) != QLatin1String("1"))
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("cancel_result_fail")));
        return;
    }
    const int index = stored_result_index(reply.get_tag(QStringLiteral("ruid")));
    if (index < 0)
        return;
    result_entry& result = result_list[index];
    result.cancelled = reply.get_tag(QStringLiteral("action")) == QLatin1String("1");
    // A restored result loses its explanation, while date and canceller are taken from the reply
    // in both cases.
    result.cancel_explanation = result.cancelled ? reply.get_tag(QStringLiteral("explanation")) : QString();
    result.cancel_date = reply.get_tag_int(QStringLiteral("cancel_date"), 0);
    result.canceller = reply.get_tag(QStringLiteral("canceller"));

    const int content = content_index(result.cid);
    const content_entry item = content >= 0 ? content_list.at(content) : content_entry();
    const bool hidden = content >= 0 && result_hidden(item);
    // Worked out after the stored result has changed, because the colour is taken from it. One
    // style serves every panel of this result.
    const QString style = result_bar_style(result_colour(result, item, hidden));
    for (result_panel& panel : result_panels)
    {
        if (panel.ruid != result.ruid || panel.index < 0)
            continue;
        const bool open = is_shown(panel.marks_title);
        fill_cancel_info(panel, result);
        // The pointers are read after fill_cancel_info has run, and join_details passes over any
        // that are null. These five widgets stay in the details after a restore too.
        for (QWidget* widget : {static_cast<QWidget*>(panel.cancel_info_title.data()), static_cast<QWidget*>(panel.cancel_by_title.data()),
                                static_cast<QWidget*>(panel.cancel_by_value.data()), static_cast<QWidget*>(panel.cancel_date_title.data()),
                                static_cast<QWidget*>(panel.cancel_date_value.data())})
            join_details(panel, widget, open);
        // Only a cancelled result has an explanation to show, so a restore takes this pair out of
        // the details again.
        for (QWidget* widget : {static_cast<QWidget*>(panel.cancel_info_explanation_title.data()),
                                static_cast<QWidget*>(panel.cancel_info_explanation_value.data())})
        {
            if (result.cancelled)
                join_details(panel, widget, open);
            else
                leave_details(panel, widget);
        }
        // The link that applies now takes the other's place; both forms close.
        if (result.cancelled)
        {
            // A link whose right was not given is null and both helpers skip it: someone who may
            // cancel but not restore sees neither link after a cancel.
            leave_details(panel, panel.cancel_link);
            join_details(panel, panel.resurrect_link, open);
        }
        else
        {
            leave_details(panel, panel.resurrect_link);
            join_details(panel, panel.cancel_link, open);
        }
        // Sending has already hidden the forms of the panel used; this also closes one that was
        // opened again before the reply came.
        for (const QList<QPointer<QWidget>>* form : {&panel.cancel_form, &panel.resurrect_form})
        {
            for (const QPointer<QWidget>& widget : *form)
            {
                if (widget)
                    widget->hide();
            }
        }
        if (panel.bar)
            panel.bar->setStyleSheet(style);
    }
}

// Remembers a change until its reply arrives. There is one entry for each ruid, so a second change
// sent before the first is answered replaces it, fields included. Only fields that were sent are
// kept: an amendment of the level alone to 3 leaves a single field, pass_level_manual with "3".
void bw_page_users::note_result_sent(const result_entry& result, const QString& action, const bw_tag_record& change,
                                     const QString& explanation)
{
    result_save& save = results_unconfirmed[result.ruid];
    save.user = result.bwid;
    save.cid = result.cid;
    save.action = action;
    save.explanation = explanation;
    save.fields.clear();
    // These are the keys compare_lost_result_saves can check against a stored result. The percent
    // text is left out because the hundredths already give the same value.
    for (const char* key : {"percent_int_manual", "pass_level_manual", "cancelled"})
    {
        const QString value = change.get_tag(QLatin1String(key));
        if (!value.isEmpty())
            save.fields.insert(QLatin1String(key), bw_lost_save{value, QString(), false, false});
    }
}

// Shares the map with the results: the "template:" prefix keeps a template's name apart from the
// ruids. The field's key is the bare name, because the value is later looked up under it in
// database_settings.
void bw_page_users::note_template_sent(const QString& name, const QString& value)
{
    result_save& save = results_unconfirmed[QStringLiteral("template:") + name];
    save.user = shown_bwid();
    save.cid.clear();
    save.action = QStringLiteral("template");
    save.explanation.clear();
    save.fields.clear();
    save.fields.insert(name, bw_lost_save{value, QString(), false, false});
}

// Removes the template saves whose value the database settings now hold. Entries for results start
// with held at false and are passed over, as they wait for their own reply. A template that does
// not match yet stays noted.
void bw_page_users::confirm_template_saves()
{
    for (auto save = results_unconfirmed.begin(); save != results_unconfirmed.end();)
    {
        bool held = save->action == QLatin1String("template");
        for (auto field = save->fields.constBegin(); held && field != save->fields.constEnd(); ++field)
            held = field->after_reconnect(database_settings.get_tag(field.key())) == bw_lost_save::outcome::stored;
        // Erasing returns the next entry, so the loop must not step on by itself; that is why its
        // header has no increment.
        save = held ? results_unconfirmed.erase(save) : std::next(save);
    }
}

// Fills the placeholders of a message about one save. Where a name is not known the id takes its
// place: the user's id for the person and the ruid for the content, so the note still says what it
// is about.
QString bw_page_users::result_save_note(const QString& text_key, const QString& ruid, const result_save& save) const
{
    const int content = content_index(save.cid);
    QString name = name_of_record(save.user);
    if (name.isEmpty())
        name = save.user;
    // A template has texts of its own: "template_save_..." for "result_save_...".
    if (save.action == QLatin1String("template"))
        return page_spec.get_tag(QString(text_key).replace(QStringLiteral("result_"), QStringLiteral("template_")))
            .replace(QStringLiteral("__name__"), name);
    return page_spec.get_tag(text_key)
        .replace(QStringLiteral("__change__"), page_spec.get_tag(QStringLiteral("result_change_") + save.action))
        .replace(QStringLiteral("__item__"), content >= 0 ? content_list.at(content).name : ruid)
        .replace(QStringLiteral("__name__"), name);
}

// Moves the changes still waiting for a reply into results_lost when the connection drops, with
// one warning for each. They belong to one connection and one logged on user; saves kept for a
// different owner are dropped first, so nobody is shown another person's changes. For the same
// owner they add up, and a newer save of a ruid replaces the older.
void bw_page_users::keep_lost_result_saves()
{
    if (results_unconfirmed.isEmpty())
        return;
    const QString owner = connection_name + QLatin1Char('\n') + logged_on_user.get_tag(QStringLiteral("bwid"));
    if (owner != results_lost_owner)
        results_lost.clear();
    results_lost_owner = owner;
    QStringList ruids = results_unconfirmed.keys();
    // Sorted so that the warnings come in a fixed order.
    ruids.sort();
    for (const QString& ruid : qAsConst(ruids))
    {
        const result_save& save = results_unconfirmed[ruid];
        results_lost.insert(ruid, save);
        const QString name = record_name(save.user);
        // An empty name is not stored, so it cannot overwrite one remembered earlier.
        if (!name.isEmpty())
            lost_names.insert(save.user, name);
        kept_edit_notes << result_save_note(QStringLiteral("result_save_unconfirmed_at_drop_warning"), ruid, save);
    }
    // Must come last, since save in the loop refers to entries of this map.
    results_unconfirmed.clear();
}

// Takes up the lost saves after a reconnect, but only for the same owner and with write access;
// otherwise they stay kept. Templates are settled here against the settings. Results need the
// user's data first, so that user is displayed and compare_lost_result_saves does the rest.
void bw_page_users::resume_lost_result_saves()
{
    if (read_only || results_lost.isEmpty()
        || results_lost_owner != connection_name + QLatin1Char('\n') + logged_on_user.get_tag(QStringLiteral("bwid")))
        return;
    // A template is compared with the settings at once.
    for (auto save = results_lost.begin(); save != results_lost.end();)
    {
        if (save->action != QLatin1String("template"))
        {
            ++save;
            continue;
        }
        // One field that was not stored makes the whole save count as lost.
        bool held = true;
        for (auto field = save->fields.constBegin(); field != save->fields.constEnd(); ++field)
            held = held && field->after_reconnect(database_settings.get_tag(field.key())) == bw_lost_save::outcome::stored;
        kept_edit_notes << result_save_note(held ? QStringLiteral("result_save_stored_after_drop_warning")
                                                 : QStringLiteral("result_save_lost_warning"),
                                            save.key(), save.value());
        // Erased only after the note is written, because the note reads the key and value through
        // this iterator.
        save = results_lost.erase(save);
    }
    // With only templates lost, everything is known and can be told now. Otherwise their notes
    // wait in kept_edit_notes and are told together with those of the results.
    if (results_lost.isEmpty())
    {
        tell_kept_edits();
        return;
    }
    QStringList ruids = results_lost.keys();
    ruids.sort();
    // Only one user can be shown at a time, so the one with the first ruid in sorted order is
    // chosen. Saves of other users stay in results_lost until their results are shown. Nothing is
    // switched while changes are still queued.
    const QString user = results_lost.value(ruids.first()).user;
    // The results come with the user shown; they are compared then.
    if (shown_bwid() != user && change_queue.isEmpty())
        display_individual(user);
}

// Checks the lost saves of the user now shown against the results just loaded and reopens the form
// of each one that was not stored. It has to run after the panels are built and filling is over,
// since toggle_result_form does nothing while filling is set. Saves of other users, or of results
// not in the list, stay for a later call.
void bw_page_users::compare_lost_result_saves()
{
    if (results_lost.isEmpty() || shown_bwid().isEmpty())
        return;
    QStringList ruids = results_lost.keys();
    ruids.sort();
    for (const QString& ruid : qAsConst(ruids))
    {
        // A copy, not a reference, because the entry is removed below while save is still in use.
        const result_save save = results_lost.value(ruid);
        if (save.user != shown_bwid())
            continue;
        const int index = stored_result_index(ruid);
        if (index < 0)
            continue;
        results_lost.remove(ruid);
        const result_entry& result = result_list.at(index);
        bool stored = true;
        for (auto field = save.fields.constBegin(); field != save.fields.constEnd(); ++field)
        {
            // The stored value is put into the same text form as the one sent: 1 or 0 for
            // cancelled, the level, or the percent in hundredths. If 7250 and level 3 were sent
            // and the result holds 7250 and level 2, the save counts as lost.
            const QString held = field.key() == QLatin1String("cancelled") ? QString::number(result.cancelled ? 1 : 0)
                                 : field.key() == QLatin1String("pass_level_manual")
                                     ? QString::number(result.pass_level_manual)
                                     : QString::number(result.percent_int_manual);
            stored = stored && field->after_reconnect(held) == bw_lost_save::outcome::stored;
        }
        if (stored)
        {
            kept_edit_notes << result_save_note(QStringLiteral("result_save_stored_after_drop_warning"), ruid, save);
            continue;
        }
        kept_edit_notes << result_save_note(QStringLiteral("result_save_lost_warning"), ruid, save);
        // The form opens again on what was sent; only the person's send sends it.
        for (int number = 0; number < result_panels.size(); ++number)
        {
            result_panel& panel = result_panels[number];
            if (panel.ruid != ruid)
                continue;
            // The widgets are missing when the right to amend was not given this time; the warning
            // is then all the person gets.
            if (save.action == QLatin1String("amend") && panel.amend_level && panel.amend_percent && panel.amend_explanation)
            {
                const bw_lost_save percent = save.fields.value(QStringLiteral("percent_int_manual"));
                // Sent as hundredths, so 7250 goes back in as 72.5. If the percent was not part of
                // the change, the box keeps the value it was built with.
                if (!percent.sent.isEmpty())
                    panel.amend_percent->setValue(percent.sent.toInt() / 100.0);
                const bw_lost_save level = save.fields.value(QStringLiteral("pass_level_manual"));
                // The menu may be shorter than when the change was sent: level 3 needs three
                // entries, and if they are not there the choice is left alone.
                if (!level.sent.isEmpty() && level.sent.toInt() - 1 < panel.amend_level->count())
                    panel.amend_level->setCurrentIndex(level.sent.toInt() - 1);
                panel.amend_explanation->setText(save.explanation);
                // Filled in first and opened after. The slot toggles, so it opens a form that is
                // hidden at this point, and opening also enables its widgets for a new send.
                individual_result_amend_expand(QString::number(number));
            }
            else if (save.action == QLatin1String("cancel") && panel.cancel_explanation)
            {
                panel.cancel_explanation->setText(save.explanation);
                individual_result_cancel_expand(QString::number(number));
            }
            else if (save.action == QLatin1String("resurrect"))
            {
                individual_result_resurrect_expand(QString::number(number));
            }
            // Only the first panel with this ruid is opened.
            break;
        }
    }
    // Reached even when no save matched the user shown, so template notes collected by
    // resume_lost_result_saves are told here too.
    notice_bwid = shown_bwid();
    tell_kept_edits();
}
