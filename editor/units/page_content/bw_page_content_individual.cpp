// The content page's view and access controls' change slots, the change history and pushed changes of the shown item.
#include "bw_page_content.h"

#include <QScopedValueRollback>

#include <QDate>
#include <QTextCursor>
#include <QTime>

#include "bw_free_text.h"
#include "e_content_type.h"

namespace
{
// Counted in QString units. The description is cut to this before it is queued, so a longer one
// never leaves the page.
const int description_limit = 1000;
// Measured after line breaks have become markers, so each break costs eight units: a note with 100
// breaks has 1200 left for its own text.
const int notes_limit = 2000;
// Stands in for a line break in queued and stored notes. ic_notes_slot puts it in and
// show_pushed_key turns it back, so both must use this same text.
const QString line_marker = QStringLiteral("bwreturn");

// A 16-bit number from a combo entry's data.
bool combo_short(const bw_form_control& control, int position, QString& data, int& number)
{
    // A combo without a selection reports position -1, which ends here with `data` and `number`
    // untouched.
    if (!control.combo_box || position < 0 || position >= control.combo_box->count())
        return false;
    data = control.combo_box->itemData(position).toString();
    bool ok = false;
    // Empty text, text that is no number and anything outside -32768 to 32767 fail the conversion.
    // `data` is filled even then, so callers may use either output only after a true result.
    number = data.toShort(&ok);
    return ok;
}

// The list table's ticked rows as elements of `tag`, in row order.
QString ticked_list(const QTableWidget* table, const QString& tag)
{
    // Column 0 holds the id and column 1 the tick. With tag "c", ticked rows 7 and 12 around an
    // unticked 9 give "<c>7</c><c>12</c>". A missing table and a table without ticks both give an
    // empty string.
    QString value;
    if (!table)
        return value;
    for (int row = 0; row < table->rowCount(); ++row)
    {
        const QTableWidgetItem* id = table->item(row, 0);
        const QTableWidgetItem* tick = table->item(row, 1);
        // Only a fully cleared tick leaves the row out; a partial tick counts as chosen. Rows that
        // lack either cell or have an empty id are passed over, so no empty element is written.
        if (!id || !tick || id->text().isEmpty() || tick->checkState() == Qt::Unchecked)
            continue;
        value += QLatin1Char('<') + tag + QLatin1Char('>') + id->text() + QStringLiteral("</") + tag
                 + QLatin1Char('>');
    }
    return value;
}

// Used after setPlainText, which puts the cursor at the start: without this, a person typing at
// the limit would go on in front of the text.
void cursor_to_end(QTextEdit* edit)
{
    // textCursor() returns a copy, so moving it has no effect on the edit until setTextCursor
    // hands it back.
    QTextCursor cursor = edit->textCursor();
    cursor.movePosition(QTextCursor::End);
    edit->setTextCursor(cursor);
}
} // namespace

// View tab.

bool bw_page_content::typed_text_acceptable(const QString& text)
{
    // Refused before it is queued: inside the change data it would already have split its element.
    if (bw_free_text::acceptable(text))
        return true;
    // The refusal is only told. The typed text stays in its control and no change is queued for
    // it.
    emit msg_display(page_spec.get_tag(QStringLiteral("free_text_warning")));
    return false;
}

// Queues the typed name with its first letter in upper case. The capital goes into the local copy
// only; the control is not rewritten from here.
void bw_page_content::ic_name_slot(QString text)
{
    // `filling` is true while the page itself writes to its controls. The change slots test it so
    // that a value merely being shown is not queued as the person's edit.
    if (filling)
        return;
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    if (typed_text_acceptable(text))
        record_individual_change(QStringLiteral("name"), text);
}

// Queues the whole description on each edit, cut to the limit first. The text is read from the
// control because the signal brings none.
void bw_page_content::ic_description_slot()
{
    if (filling || !individual_description.text_edit)
        return;
    QString text = individual_description.text_edit->toPlainText();
    if (text.size() > description_limit)
    {
        text.truncate(description_limit);
        // setPlainText raises the text-changed signal again; with `filling` set, the nested call
        // returns at once instead of queueing the text a second time.
        filling = true;
        individual_description.text_edit->setPlainText(text);
        cursor_to_end(individual_description.text_edit);
        filling = false;
    }
    // Tested after the cut, so characters beyond the limit cannot cause a refusal.
    if (typed_text_acceptable(text))
        record_individual_change(QStringLiteral("description"), text);
}

// Works on the stored form of the notes: breaks become markers first, then the length is checked,
// and only for display are the markers turned back.
void bw_page_content::ic_notes_slot()
{
    if (filling || !individual_notes.text_edit)
        return;
    QString text = individual_notes.text_edit->toPlainText();
    // Must come before the length test, since the limit applies to the text as it is sent and each
    // break grows from one unit to eight.
    text.replace(QLatin1Char('\n'), line_marker);
    if (text.size() > notes_limit)
    {
        // A cut inside a line-break marker goes before it, so no half marker stays as text.
        int cut = notes_limit;
        // Finds the last marker that starts inside the limit. One starting at 1996 would end at
        // 2004, so the cut moves back to 1996; one starting at 1992 ends exactly at 2000 and stays
        // whole.
        const int marker = text.lastIndexOf(line_marker, notes_limit - 1);
        if (marker >= 0 && marker + line_marker.size() > notes_limit)
            cut = marker;
        text.truncate(cut);
        filling = true;
        // The replacement runs on a copy because QString::replace changes its object, and `text`
        // must keep its markers for the change queued below.
        individual_notes.text_edit->setPlainText(QString(text).replace(line_marker, QStringLiteral("\n")));
        cursor_to_end(individual_notes.text_edit);
        filling = false;
    }
    if (typed_text_acceptable(text))
        record_individual_change(QStringLiteral("notes"), text);
}

// Numbers are queued as plain decimal text, here and in the two slots that follow.
void bw_page_content::ic_sort_order_slot(int value)
{
    if (!filling)
        record_individual_change(QStringLiteral("sort_order"), QString::number(value));
}

void bw_page_content::ic_resume_slot(int value)
{
    if (!filling)
        record_individual_change(QStringLiteral("resume"), QString::number(value));
}

void bw_page_content::ic_valid_for_slot(int value)
{
    if (!filling)
        record_individual_change(QStringLiteral("valid_for"), QString::number(value));
}

// The date is queued as eight digits, year first and without separators. An invalid date turns
// into an empty string, which is queued too.
void bw_page_content::ic_valid_from_slot(QDate selection)
{
    if (!filling)
        record_individual_change(QStringLiteral("valid_from"), selection.toString(QStringLiteral("yyyyMMdd")));
}

void bw_page_content::ic_valid_until_slot(QDate selection)
{
    if (!filling)
        record_individual_change(QStringLiteral("valid_until"), selection.toString(QStringLiteral("yyyyMMdd")));
}

// A ticked box reports 2 (Qt::Checked) but is stored as "1", the value show_pushed_key takes for
// ticked; 0 passes through as "0".
void bw_page_content::ic_proxy_slot(int value)
{
    if (!filling)
        record_individual_change(QStringLiteral("proxy"), value == 2 ? QStringLiteral("1") : QString::number(value));
}

// Queues the data behind the chosen entry, not its position, so the entries can be reordered
// without changing stored values. An entry without data queues nothing.
void bw_page_content::ic_development_status_slot(int value)
{
    if (filling || !individual_development_status.combo_box || value < 0)
        return;
    const QString data = individual_development_status.combo_box->itemData(value).toString();
    if (!data.isEmpty())
        record_individual_change(QStringLiteral("development_status"), data);
}

void bw_page_content::ic_type_slot(int value)
{
    QString data;
    // The number serves the range test alone; what is queued is the entry's own text in `data`.
    int number = 0;
    // Only the five kinds: a stored kind outside them would break every list of the page.
    if (filling || !combo_short(individual_type, value, data, number) || number < 0 || number > 4)
        return;
    record_individual_change(QStringLiteral("c_type"), data);
}

// Queues the new status unless it is 1 on an item whose kind has screens and whose record has no
// "version0". In that case the person is warned and the menu is put back.
void bw_page_content::ic_status_slot(int value)
{
    QString data;
    int number = 0;
    if (filling || current_index < 0 || !combo_short(individual_status, value, data, number))
        return;
    const content_entry& entry = content_list.at(current_index);
    // "version0" is looked up in the item's record itself, without the edits still waiting in the
    // queue.
    if (content_kinds::has_screens(entry.c_type) && number == 1
        && entry.record.get_tag(QStringLiteral("version0")).isEmpty())
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("publish.status_and_publish_warning")));
        // Back to the status the record holds, not always "Inactive": a
        // deleted or closed item shown as inactive would save nothing of it.
        const int held = individual_status.combo_box->findData(
            with_unsent_edits(entry.bwid, entry.record).get_tag(QStringLiteral("status")));
        filling = true;
        // Entry 1 is the fallback when the held status is not in the menu or is the very entry
        // just refused. With entry 0 refused and the held status at entry 2, the menu returns to
        // 2. `filling` keeps this move from running the slot again.
        individual_status.combo_box->setCurrentIndex(held >= 0 && held != value ? held : 1);
        filling = false;
        return;
    }
    record_individual_change(QStringLiteral("status"), data);
}

// Queues nothing itself and does not test `filling`, so the details are updated for a choice set
// by the page as well as for one made by the person.
void bw_page_content::ic_valid_for_type_slot(int value)
{
    valid_for_type_details(value);
}

// Rebuilds the complete list of ticked accounts on every change, because the whole value is stored
// under one key. The special any_account entry excludes all others.
void bw_page_content::ic_account_id_slot(int row, int)
{
    if (filling || !individual_accounts_box.list_table)
        return;
    QTableWidget* table = individual_accounts_box.list_table;
    QString value = ticked_list(table, QStringLiteral("a"));
    const QString any = QStringLiteral("<a>any_account</a>");
    // With any_account and account 12 both ticked, only "<a>any_account</a>" is queued and the
    // tick of 12 is removed.
    if (value.contains(any))
    {
        value = any;
        filling = true;
        // Starts at 1 because row 0 is the any_account row and must keep its tick. Each
        // setCheckState would call this slot again, hence `filling` around the loop.
        for (int r = 1; r < table->rowCount(); ++r)
        {
            if (QTableWidgetItem* tick = table->item(r, 1))
                tick->setCheckState(Qt::Unchecked);
        }
        filling = false;
        // Ticking row 0 clears the others without a word. A tick in another row that is undone at
        // once needs the message, or it would seem to be ignored.
        if (row != 0)
            emit msg_display(page_spec.get_tag(QStringLiteral("any_org_exclusive_warning")));
    }
    record_individual_change(QStringLiteral("account_id"), value);
}

void bw_page_content::ic_course_content_slot(int row, int column)
{
    // Called ahead of the `filling` test, so ticks set by the page are tracked too; only the
    // queueing below is limited to the person's own edits.
    track_choice_tick(individual_course_content_box.list_table, row, column);
    if (!filling)
        record_individual_change(QStringLiteral("linked_content"),
                                 ticked_list(individual_course_content_box.list_table, QStringLiteral("c")));
}

void bw_page_content::ic_available_value_slot(int value)
{
    if (filling)
        return;
    // One slot serves the controls of all weekdays. The signal does not say which one changed, so
    // the focused control's object name is taken, and that name is also the key to queue, such as
    // "availability.mon".
    const QString name = focus_object_name(QStringLiteral("availability."));
    if (!name.startsWith(QLatin1String("availability.")))
        return;
    record_individual_change(name, QString::number(value));
    // Comes after the change has been queued; show_pushed_key likewise runs it once a day's
    // control has its new value.
    apply_availability_times();
}

// Stores a start or end time as four digits without a colon: five past nine becomes "0905".
void bw_page_content::ic_available_time_slot(const QTime& time)
{
    if (filling || !time.isValid())
        return;
    const QString name = focus_object_name(QStringLiteral("availability."));
    if (!name.isEmpty())
        record_individual_change(name, time.toString(QStringLiteral("HHmm")));
}

// Access tab.

int bw_page_content::current_role() const
{
    // The tab position doubles as the index into `roles` and `role_prefixes`: 0 for
    // candidate_access, 1 for tutor_access, 2 for learning_manager_access. Any other tab, or no
    // tab widget, gives -1, on which the callers stop.
    if (!individual_access_tabs.tab_widget)
        return -1;
    const int role = individual_access_tabs.tab_widget->currentIndex();
    return role >= 0 && role <= 2 ? role : -1;
}

// Looks a control up by its object name, which is not always the stored key: "dep_time_period" is
// saved as "dependent_time_period". An unknown name gives nullptr, and `role` must already be 0 to
// 2 because it indexes `roles` directly.
bw_form_control* bw_page_content::role_control(int role, const QString& object_name)
{
    role_access_controls& r = roles[role];
    const QList<QPair<QString, bw_form_control*>> combos = {
        {QStringLiteral("availability"), &r.available},
        {QStringLiteral("view_result"), &r.view_result},
        {QStringLiteral("pdf_results_text"), &r.pdf_display_results_text},
        {QStringLiteral("pdf_results_detail"), &r.pdf_results_text_detail},
        {QStringLiteral("verification"), &r.verification},
        {QStringLiteral("verification_options"), &r.verification_options},
        {QStringLiteral("ap_override"), &r.ap_override},
        {QStringLiteral("ap_override_options"), &r.override_options},
        {QStringLiteral("pdf_results_certificate"), &r.pdf_certificate},
        {QStringLiteral("dependent_level"), &r.dependent_level},
        {QStringLiteral("dep_time_period"), &r.dependent_time_period}};
    for (const auto& combo : combos)
    {
        if (combo.first == object_name)
            return combo.second;
    }
    return nullptr;
}

// Shared by the borrow menus and the controls of all three role tabs. The focused control's name
// decides how `value` is read: as a menu position, or for the two numeric fields as the number
// itself.
void bw_page_content::ic_access_value_slot(int value)
{
    if (filling)
        return;
    const QString name = focus_object_name(QString());
    static const QStringList borrow_names = {
        QStringLiteral("advanced_borrow"),        QStringLiteral("availability_borrow"),
        QStringLiteral("access_borrow"),          QStringLiteral("pass_categories_borrow"),
        QStringLiteral("pass_rules_borrow"),      QStringLiteral("options_and_buttons_borrow")};
    // Borrow settings belong to the item and carry no role prefix, so they are handled before a
    // role tab is required.
    if (borrow_names.contains(name))
    {
        record_borrow(name, value);
        return;
    }
    const int role = current_role();
    if (role < 0)
        return;
    const QString p = role_prefixes.at(role) + QLatin1Char('.');
    // These two have no entry data to look up; their object name is the key and their value is
    // stored as it is.
    if (name == QLatin1String("dependent") || name == QLatin1String("dependent_time_number"))
    {
        record_individual_change(p + name, QString::number(value));
        return;
    }
    bw_form_control* control = role_control(role, name);
    if (!control || !control->combo_box || value < 0 || value >= control->combo_box->count())
        return;
    const QString data = control->combo_box->itemData(value).toString();
    // One choice can stand for two stored keys, so each pair is queued separately under its own
    // key.
    for (const auto& key : access_choice_keys(role, name, data))
        record_individual_change(key.first, key.second);
    if (name == QLatin1String("availability"))
        show_role_seeing(role);
}

// Redraws the course box and the availability menu of one role from the record with its unsent
// edits, so the new value has to be queued before this is called.
void bw_page_content::show_role_seeing(int role)
{
    if (current_index < 0 || current_index >= content_list.size() || role < 0 || role > 2)
        return;
    // The course box and the availability menu both show the role's "view": each follows the other's edit.
    QScopedValueRollback<bool> quiet(filling, true);
    // Asking for "view" is enough: show_pushed_access_key sets both controls for it.
    show_pushed_access_key(role_prefixes.at(role) + QStringLiteral(".view"));
}

// Translates one menu choice into the keys and values to store. It changes nothing, so
// keep_access_choice can use it as well to learn what a choice on screen would write. Empty data
// or a bad role gives an empty list.
QList<QPair<QString, QString>> bw_page_content::access_choice_keys(int role, const QString& name, const QString& data) const
{
    QList<QPair<QString, QString>> keys;
    if (data.isEmpty() || role < 0 || role > 2)
        return keys;
    const QString p = role_prefixes.at(role) + QLatin1Char('.');
    if (name == QLatin1String("availability"))
    {
        // Hiding writes only "view" = "no" and leaves "available" alone, so the earlier
        // availability survives. Any other choice writes both, otherwise an item hidden before
        // would stay hidden.
        if (data == QLatin1String("view_unseen"))
            keys.append({p + QStringLiteral("view"), QStringLiteral("no")});
        else
        {
            keys.append({p + QStringLiteral("available"), data});
            keys.append({p + QStringLiteral("view"), QStringLiteral("yes")});
        }
    }
    else if (name == QLatin1String("view_result"))
    {
        // "yes_and_step" becomes view_result "yes" with step-through "yes". A plain "yes" gives
        // "yes" and "no", which also clears a step-through stored earlier.
        const bool step = data == QLatin1String("yes_and_step");
        keys.append({p + QStringLiteral("view_result"), step ? QStringLiteral("yes") : data});
        keys.append({p + QStringLiteral("allow_results_step_through"), step ? QStringLiteral("yes") : QStringLiteral("no")});
    }
    else if (name == QLatin1String("verification_options") || name == QLatin1String("ap_override_options"))
    {
        // The data joins two values with an underscore: "1_0" under verification_options gives
        // verification_password "1" and verification_id_line "0". Data without an underscore
        // yields no keys rather than half a pair.
        const QStringList parts = data.split(QLatin1Char('_'));
        if (parts.size() < 2)
            return keys;
        const bool verification = name == QLatin1String("verification_options");
        keys.append({p + (verification ? QStringLiteral("verification_password")
                                       : QStringLiteral("access_problem_demand_explanation")),
                     parts.at(0)});
        keys.append({p + (verification ? QStringLiteral("verification_id_line")
                                       : QStringLiteral("access_problem_block_verification_password")),
                     parts.at(1)});
    }
    else
    {
        // Lists only the menus whose object name differs from the stored key. Others, such as
        // "verification" or "dependent_level", fall through value(name, name) unchanged.
        static const QHash<QString, QString> single = {
            {QStringLiteral("pdf_results_text"), QStringLiteral("pdf_display_results_text")},
            {QStringLiteral("pdf_results_detail"), QStringLiteral("pdf_results_text_detail")},
            {QStringLiteral("ap_override"), QStringLiteral("access_problem_override_verification")},
            {QStringLiteral("dep_time_period"), QStringLiteral("dependent_time_period")}};
        keys.append({p + single.value(name, name), data});
    }
    return keys;
}

// Decides whether a pushed change to one key of a two-key menu must give way to the person's
// unsent choice. True means the choice was kept and queued again; false means nothing was done
// here.
bool bw_page_content::keep_access_choice(const QString& bwid, const QString& key, const QString& value)
{
    int role = -1;
    const bw_form_control* control = access_control(key, &role);
    if (bwid != shown_bwid() || !control || !control->combo_box)
        return false;
    const QString name = control->combo_box->objectName();
    // The choices that write two keys: the other's value comes with the choice.
    static const QStringList joined = {QStringLiteral("availability"), QStringLiteral("view_result"),
                                       QStringLiteral("verification_options"), QStringLiteral("ap_override_options")};
    if (!joined.contains(name))
        return false;
    // The choice still on screen, and the keys it writes.
    const QList<QPair<QString, QString>> chosen = access_choice_keys(role, name, control->combo_box->currentData().toString());
    const int position = queued_position(bwid);
    if (position < 0 || chosen.isEmpty())
        return false;
    // One queued key is enough to count the choice as unsent, since the menu can only show both
    // values together.
    const QStringList queued = queued_keys(change_queue.at(position));
    bool unsent = false;
    for (const auto& one : chosen)
        unsent = unsent || queued.contains(one.first);
    if (!unsent)
        return false;
    // A colleague's change of one of them under this person's unsent choice:
    // the choice stays whole, every key it writes queued, and the change is told.
    {
        // `filling` is forced off while the keys are queued and then returns to whatever the
        // caller had set.
        QScopedValueRollback<bool> put_aside(filling, false);
        for (const auto& one : chosen)
            record_individual_change(one.first, one.second);
    }
    for (const auto& one : chosen)
    {
        // Example: "1_0" is on screen with verification_password queued, and "1" arrives for
        // verification_id_line. Both keys are queued as "1" and "0", and the notice is given
        // because "0" differs from "1". An equal value needs none.
        if (one.first == key && one.second != value)
            note_kept_edit(bwid, key, value);
    }
    return true;
}

// The open tab tells whose list changed; the complete list of ticks is stored again under that
// role's key.
void bw_page_content::ic_access_dep_content_slot(int row, int column)
{
    const int role = current_role();
    if (filling || role < 0)
        return;
    record_individual_change(role_prefixes.at(role) + QStringLiteral(".dependent_content"),
                             ticked_list(roles[role].content_box.list_table, QStringLiteral("c")));
}

// Splits one typed line at its commas and stores the parts under `keys` by position. The order of
// `keys` must therefore match the order of the parts in the line.
void bw_page_content::record_external(const QString& text, const QStringList& keys)
{
    const int role = current_role();
    if (filling || role < 0)
        return;
    const QStringList parts = text.split(QLatin1Char(','));
    // With too few parts the values could land under the wrong keys, so nothing is queued. Parts
    // beyond the last key are ignored.
    if (parts.size() < keys.size())
        return;
    // The whole line is tested once before the loop, so either every key is queued or none is.
    if (!typed_text_acceptable(text))
        return;
    const QString p = role_prefixes.at(role) + QLatin1Char('.');
    for (int i = 0; i < keys.size(); ++i)
    {
        // Everything after the label's colon: values such as web addresses hold colons of their own.
        QString value = parts.at(i);
        // Only the first colon ends the label: "Port: 8080" gives "8080" and "Call: a:b" gives
        // "a:b". A part without a colon is kept whole, with its spaces.
        const int colon = value.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            value = value.mid(colon + 1).simplified();
        record_individual_change(p + keys.at(i), value);
    }
}

void bw_page_content::ic_access_external_slot(QString text)
{
    const int role = current_role();
    if (role < 0 || !roles[role].external_access.line_edit)
        return;
    // Nine keys, so the line must have at least nine comma-separated parts before anything is
    // queued.
    record_external(text, {QStringLiteral("external_approval"), QStringLiteral("external_host"),
                           QStringLiteral("external_system_name"), QStringLiteral("external_call"),
                           QStringLiteral("external_port"), QStringLiteral("external_id"),
                           QStringLiteral("external_response_tag"), QStringLiteral("external_yes_tag"),
                           QStringLiteral("external_feedback_tag")});
}

void bw_page_content::ic_result_external_slot(QString text)
{
    record_external(text, {QStringLiteral("external_result"), QStringLiteral("external_result_call"),
                           QStringLiteral("external_result_yes_tag")});
}

void bw_page_content::ic_amend_external_slot(QString text)
{
    record_external(text, {QStringLiteral("external_amend"), QStringLiteral("external_amend_call"),
                           QStringLiteral("external_amend_yes_tag")});
}

// The course box names its role outright instead of asking for the open access tab, so it works
// whichever tab is in front. 2 is Qt::Checked.
void bw_page_content::ic_availability_c_slot(int value)
{
    if (filling)
        return;
    record_individual_change(QStringLiteral("candidate_access.view"), value == 2 ? QStringLiteral("yes") : QStringLiteral("no"));
    // Has to follow the queueing, because the availability menu is redrawn from the unsent edits.
    // The index must agree with the prefix written above, as in the two slots below.
    show_role_seeing(0);
}

void bw_page_content::ic_availability_m_slot(int value)
{
    if (filling)
        return;
    record_individual_change(QStringLiteral("tutor_access.view"), value == 2 ? QStringLiteral("yes") : QStringLiteral("no"));
    show_role_seeing(1);
}

void bw_page_content::ic_availability_s_slot(int value)
{
    if (filling)
        return;
    record_individual_change(QStringLiteral("learning_manager_access.view"), value == 2 ? QStringLiteral("yes") : QStringLiteral("no"));
    show_role_seeing(2);
}

// Pushed changes of the shown item.

void bw_page_content::show_pushed_key(const QString& key)
{
    // Controls that show several keys keep showing the edits not sent yet.
    const bw_tag_record record = with_unsent_edits(shown_bwid(), content_list.at(current_index).record);
    // `current_index` is used unchecked, so callers must have an item shown. The value includes
    // unsent edits and may therefore differ from the one just pushed.
    const QString value = record.get_tag(key);
    if (key == QLatin1String("name"))
        individual_name.set_value(QString(), value);
    else if (key == QLatin1String("status"))
        individual_status.set_value(QString(), value);
    else if (key == QLatin1String("development_status"))
        individual_development_status.set_value(QString(), value);
    else if (key == QLatin1String("c_type"))
        individual_type.set_value(QString(), value);
    else if (key == QLatin1String("account_id"))
        individual_accounts_box.set_value(QString(), value, QStringLiteral("a"));
    else if (key == QLatin1String("linked_content"))
        show_choice_ticks(individual_course_content_box, value);
    else if (key == QLatin1String("description"))
        individual_description.set_value(QString(), value);
    else if (key == QLatin1String("notes"))
        individual_notes.set_value(QString(), QString(value).replace(line_marker, QStringLiteral("\n")));
    else if (key == QLatin1String("sort_order"))
        individual_sort_order.set_value(QString(), value);
    else if (key == QLatin1String("valid_for_type"))
        individual_valid_for_type.set_value(QString(), value);
    else if (key == QLatin1String("valid_for"))
        individual_valid_for.set_value(QString(), value);
    else if (key == QLatin1String("valid_until"))
        individual_valid_until.set_value(QString(), value);
    else if (key == QLatin1String("valid_from"))
        individual_valid_from.set_value(QString(), value);
    else if (key == QLatin1String("proxy"))
        individual_proxy.set_value(QString(), record.get_tag_int(key) == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    else if (key == QLatin1String("lend_settings"))
        individual_lend_settings.set_value(QString(), record.get_tag_int(key) == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    else if (key.startsWith(QLatin1String("pass_category")))
        individual_pass_category.set_value(QString(), record.get_tag(QStringLiteral("pass_category")));
    else if (key.contains(QLatin1String("_access.")))
        show_pushed_access_key(key);
    else if (key.startsWith(QLatin1String("availability.")))
    {
        // The position in this list is the index into the day, start and end controls, so Sunday
        // has to be first in those as well.
        static const QStringList days = {QStringLiteral("sun"), QStringLiteral("mon"), QStringLiteral("tue"),
                                         QStringLiteral("wed"), QStringLiteral("thu"), QStringLiteral("fri"),
                                         QStringLiteral("sat")};
        // 13 is the length of "availability.". From "availability.mon_start" the rest is
        // "mon_start", which sets available_starts[1].
        const QString rest = key.mid(13);
        for (int day = 0; day < days.size() && day < available_days.size(); ++day)
        {
            if (rest == days.at(day))
                available_days[day].set_value(QString(), value);
            else if (rest == days.at(day) + QStringLiteral("_start"))
                available_starts[day].set_value(QString(), value);
            else if (rest == days.at(day) + QStringLiteral("_end"))
                available_ends[day].set_value(QString(), value);
            else
                continue;
            apply_availability_times();
            break;
        }
    }
}

// The reverse of access_choice_keys: from one changed key it finds the control that shows it and
// rebuilds that control's value, reading the partner key from the record where two keys share a
// menu.
void bw_page_content::show_pushed_access_key(const QString& key)
{
    const int dot = key.indexOf(QLatin1Char('.'));
    // "tutor_access.view" splits into role 1 and field "view". A prefix that is not in the list is
    // ignored.
    const int role = role_prefixes.indexOf(key.left(dot));
    if (role < 0)
        return;
    const QString field = key.mid(dot + 1);
    const QString p = role_prefixes.at(role) + QLatin1Char('.');
    const bw_tag_record record = with_unsent_edits(shown_bwid(), content_list.at(current_index).record);
    // Reads another field of the same role by its short name, so a joined menu gets both halves
    // although only one key was pushed.
    auto v = [&](const char* name) { return record.get_tag(p + QString::fromLatin1(name)); };
    role_access_controls& r = roles[role];
    bw_form_control* course_box[] = {&individual_course_c_availability, &individual_course_m_availability,
                                     &individual_course_s_availability};
    if (field == QLatin1String("view") || field == QLatin1String("available"))
    {
        // Only an explicit "no" hides the item; a missing "view" counts as seen. The menu then
        // shows "view_unseen" in place of the stored availability, which stays in the record.
        const bool unseen = v("view") == QLatin1String("no");
        course_box[role]->set_value(QString(), unseen ? QStringLiteral("0") : QStringLiteral("1"));
        r.available.set_value(QString(), unseen ? QStringLiteral("view_unseen") : v("available"));
    }
    else if (field == QLatin1String("view_result") || field == QLatin1String("allow_results_step_through"))
        r.view_result.set_value(QString(), v("allow_results_step_through") == QLatin1String("yes")
                                               ? QStringLiteral("yes_and_step")
                                               : v("view_result"));
    else if (field == QLatin1String("verification_password") || field == QLatin1String("verification_id_line"))
        r.verification_options.set_value(QString(),
                                         v("verification_password") + QLatin1Char('_') + v("verification_id_line"));
    else if (field == QLatin1String("access_problem_demand_explanation")
             || field == QLatin1String("access_problem_block_verification_password"))
        r.override_options.set_value(QString(), v("access_problem_demand_explanation") + QLatin1Char('_')
                                                    + v("access_problem_block_verification_password"));
    else if (field == QLatin1String("dependent_content"))
        show_choice_ticks(r.content_box, v("dependent_content"));
    else if (field.startsWith(QLatin1String("external_")))
        show_external_summaries(role);
    else
    {
        // Fields with a control to themselves, listed by stored key and not by object name as in
        // role_control. A field found nowhere changes nothing on screen.
        const QList<QPair<QString, bw_form_control*>> singles = {
            {QStringLiteral("pdf_display_results_text"), &r.pdf_display_results_text},
            {QStringLiteral("pdf_results_text_detail"), &r.pdf_results_text_detail},
            {QStringLiteral("verification"), &r.verification},
            {QStringLiteral("access_problem_override_verification"), &r.ap_override},
            {QStringLiteral("pdf_results_certificate"), &r.pdf_certificate},
            {QStringLiteral("dependent"), &r.dependent},
            {QStringLiteral("dependent_time_number"), &r.dependent_time_number},
            {QStringLiteral("dependent_level"), &r.dependent_level},
            {QStringLiteral("dependent_time_period"), &r.dependent_time_period}};
        for (const auto& single : singles)
        {
            if (single.first == field)
            {
                single.second->set_value(QString(), record.get_tag(key));
                break;
            }
        }
    }
}
