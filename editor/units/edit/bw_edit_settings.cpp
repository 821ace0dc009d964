// The settings and advanced tabs: showing a content record's test settings and
// turning each change of a control into one change of the content record.
#include "bw_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>

#include "bw_screen_tree.h"
#include "bw_tree_item.h"

namespace
{

// Shows the test settings of a content record in the form controls and sends each edit back as one
// key and value for the content record. The updating flag separates the two directions: display
// code sets it before filling controls, and the slots send nothing while it is set. Sent changes
// also wait in unconfirmed_settings, in order, until they are confirmed, found in the stored
// record or dropped. Confirmed changes and dropped ones both redraw the affected controls from
// content_record. A table at the end maps record keys to their controls for callers that start
// from a key.
QString checked_text(int state)
{
    return state == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
}

// A setting read as a number; text that is not one reads as the default.
int number_of(const bw_tag_record& record, const QString& key, int default_value)
{
    // toInt rejects trailing text, so "5 min" gives the default just as an absent setting does,
    // not 5.
    bool ok = false;
    const int value = record.get_tag(key).toInt(&ok, 10);
    return ok ? value : default_value;
}

// A form control has separate pointers for its possible widgets, and the one asked for may be
// null; that case is passed over here, so callers need no check.
void set_enabled(QWidget* widget, bool enabled)
{
    if (widget)
        widget->setEnabled(enabled);
}

} // namespace

// The single way out for the setting slots below: each change is remembered first and then queued.
// Repeated changes of one key are all kept, and the last one wins when they are replayed.
void bw_edit::send_content_change(const QString& key, const QString& value)
{
    // The waiting list belongs to one content record. When another is open, the old entries are
    // discarded, so they cannot be replayed onto the wrong record.
    if (unconfirmed_settings_id != content_id)
    {
        unconfirmed_settings.clear();
        unconfirmed_settings_id = content_id;
    }
    unconfirmed_settings.append({key, value});
    emit add_change_to_content_record_queue(content_id, key, value);
}

// Gives the stored record with the waiting changes applied on top, leaving content_record itself
// untouched. As a side effect it removes the changes that the stored record already reflects.
bw_tag_record bw_edit::authored_record()
{
    if (unconfirmed_settings_id != content_id)
        unconfirmed_settings.clear();
    bw_tag_record record(content_record.data);
    // Changes are replayed in the order they were sent, so a later value of the same key, or of an
    // element inside it, replaces the earlier one.
    for (const QPair<QString, QString>& change : qAsConst(unconfirmed_settings))
        record.set_tag(change.first, change.second);
    // What the record already holds as the author made it was confirmed,
    // also where the page set the record without showing the change.
    // A change stays while an earlier kept one holds it, as that one would overwrite it.
    QList<QPair<QString, QString>> kept;
    // The comparison uses the final replayed value, not each change's own. If a box was sent as 1
    // and then 0 and the stored record holds 0, both entries are dropped.
    for (const QPair<QString, QString>& change : qAsConst(unconfirmed_settings))
    {
        bool held = false;
        // The dot restricts the match to elements inside the earlier key: a kept "pass_rules"
        // holds "pass_rules.x", while "options_and_buttons.time_limit" does not hold
        // "options_and_buttons.time_limit_number".
        for (const QPair<QString, QString>& earlier : qAsConst(kept))
            held = held || change.first == earlier.first || change.first.startsWith(earlier.first + QLatin1Char('.'));
        if (held || record.get_tag(change.first) != content_record.get_tag(change.first))
            kept.append(change);
    }
    unconfirmed_settings = kept;
    return record;
}

// Forgets the waiting changes and, if the next version is on display, puts the stored values back
// into the controls. When another version is shown, only the list is cleared.
void bw_edit::settings_changes_dropped()
{
    unconfirmed_settings.clear();
    // What was declined is neither stored nor built: the next version's
    // settings show the stored record again at once.
    if (version_shown != -1)
        return;
    // The earlier state of the flag is restored at the end, so a call made while values are
    // already being shown does not let the slots send too soon.
    const bool was_updating = updating;
    updating = true;
    display_categories(content_record.data, false);
    update_categories();
    display_results_rules(content_record.data, false);
    show_setting_values(content_record);
    show_screen_selection(content_record);
    cuid.set_value(QString(), content_record.get_tag(QStringLiteral("cuid")));
    // The style and the screen size a declined pick showed go back too.
    const QString style = content_record.get_tag(QStringLiteral("options_and_buttons.visual_style"));
    // The style is loaded again only if the combo box shows something other than the stored value,
    // which spares a reload when the declined change was a different setting.
    if (visual_style.combo_box && visual_style.combo_box->currentData().toString() != style)
    {
        visual_style.set_value(QString(), style);
        load_visual_style(style);
    }
    const QString size = content_record.get_tag(QStringLiteral("options_and_buttons.screen_size"));
    // As with the style, the layout tab is rearranged only when the shown size really differs from
    // the stored one.
    if (screen_size.combo_box && screen_size.combo_box->currentData().toString() != size)
    {
        screen_size.set_value(QString(), size);
        arrange_layout_tab();
    }
    updating = was_updating;
}

// A confirmed element holds whatever was sent of it or inside it before.
void bw_edit::forget_confirmed_setting(const QString& key)
{
    // Confirming "pass_rules" also clears "pass_rules.x", but confirming "pass_rules.x" leaves a
    // waiting "pass_rules" in place, as the larger element is still unconfirmed.
    const QString inside = key + QLatin1Char('.');
    // Runs from the end because removeAt shifts later entries down; going forward would skip the
    // entry after each removal.
    for (int i = unconfirmed_settings.size() - 1; i >= 0; --i)
    {
        const QString& sent = unconfirmed_settings.at(i).first;
        if (sent == key || sent.startsWith(inside))
            unconfirmed_settings.removeAt(i);
    }
}

void bw_edit::display_test_settings()
{
    display_test_settings(content_record.data);
}

// Fills both tabs from the given record, which may be that of an older version, and then decides
// which controls can be used. Some of those decisions read content_record instead, as they depend
// on the content and not on the version shown.
void bw_edit::display_test_settings(QString record_text)
{
    // 1, 2.
    updating = true;
    remove_all_cell_widgets();
    // read_only is only ever raised here, never lowered, so a caller moving back to an editable
    // version has to reset it first.
    if (user_read_only)
        read_only = true;
    const bw_tag_record record(record_text);
    const QString ob = QStringLiteral("options_and_buttons.");
    auto value = [&record, &ob](const char* key) { return record.get_tag(ob + QLatin1String(key)); };

    // 3.
    display_categories(record_text, true);
    display_results_rules(record_text, true);

    show_setting_values(record);
    show_screen_selection(record);
    cuid.set_value(QString(), record.get_tag(QStringLiteral("cuid")));
    set_enabled(cuid.line_edit, !read_only);

    // 13.
    visual_style.set_value(QString(), value("visual_style"));
    load_visual_style(value("visual_style"));

    // 14. The screen size is fixed once a version is published.
    screen_size.set_value(QString(), value("screen_size"));
    // Three conditions must hold together: no version0 in the content record, user type 5 and an
    // editable content. The first is read from content_record, so showing an old version does not
    // change the answer.
    const bool size_free = content_record.get_tag(QStringLiteral("version0")).isEmpty() && user_type == 5 && editable;
    set_enabled(screen_size.combo_box, size_free);
    // Greyed, it says who may set it.
    screen_size.explain_disabled(size_free  ? QString()
                                 : editable ? text(QStringLiteral("screen_size_set_by_tooltip"))
                                            : text(QStringLiteral("server_only_setting_tooltip")));

    // 16.
    visual_appearance_group_box.set_hidden(user_type < 4);

    // 17.
    const bool locked =
        read_only || content_record.get_tag(QStringLiteral("options_and_buttons_borrow")).size() > 3;
    // Borrowed options lock the groups once the borrow tag is longer than three characters, so an
    // empty tag or "0" leaves them open.
    controls_group_box.set_disabled(locked);
    feedback_group_box.set_disabled(locked);
    visual_appearance_group_box.set_disabled(locked);
    screen_options_group_box.set_disabled(locked || !editable);
    time_limit_group_box.set_disabled(locked || !editable);
    try_again_group_box.set_disabled(locked || !editable);
    // The choice of screens does not depend on borrowed options, so this group ignores locked and
    // looks only at read_only and editable.
    screen_selection_group_box.set_disabled(read_only || !editable);

    // 18.
    const bool adaptive = number_of(record, QStringLiteral("screen_selection_type"), 0) == 2;
    // These two boxes are switched one by one after their group. In Qt a child enabled inside a
    // disabled group stays unusable, so a locked group still wins over this.
    set_enabled(forward_only.check_box, !adaptive);
    set_enabled(random_screen_order.check_box, !adaptive);

    // 19. The settings tabs show no screen.
    detach_all_screens();

    // 20. An old version or a read-only user keeps the flag, so nothing here sends.
    updating = read_only;
}

// Steps 4 to 9, 11 and 15 of the display; a confirmed change shows through them too.
void bw_edit::show_setting_values(const bw_tag_record& record)
{
    const QString ob = QStringLiteral("options_and_buttons.");
    auto value = [&record, &ob](const char* key) { return record.get_tag(ob + QLatin1String(key)); };

    // 4.
    control_mark_button.set_value(QString(), value("mark_button"));
    control_cheat_button.set_value(QString(), value("cheat_button"));
    control_pause_button.set_value(QString(), value("pause_button"));
    control_finish_button.set_value(QString(), value("finish_button"));

    // 5. What forward only hides stays stored; only the boxes show it unchecked.
    if (number_of(record, ob + QStringLiteral("forward_only"), 0) == 1)
    {
        // Only the display changes to 0. As updating is set, the slot does not send it, and the
        // stored choice returns once forward only is switched off.
        control_unfinished_menu.set_value(QString(), QStringLiteral("0"));
        control_unfinished_menu.set_disabled(true);
        control_raise_issue_option.set_value(QString(), QStringLiteral("0"));
        control_raise_issue_option.set_disabled(true);
    }
    else
    {
        control_unfinished_menu.set_disabled(false);
        control_unfinished_menu.set_value(QString(), value("show_unfinished_menu"));
        // The raise-issue box depends on the unfinished menu: with show_unfinished_menu at 1 it is
        // enabled and shows its stored value, with 0 it is unchecked and greyed.
        if (number_of(record, ob + QStringLiteral("show_unfinished_menu"), 0) == 1)
        {
            control_raise_issue_option.set_disabled(false);
            control_raise_issue_option.set_value(QString(), value("raise_issue_option"));
        }
        else
        {
            control_raise_issue_option.set_value(QString(), QStringLiteral("0"));
            control_raise_issue_option.set_disabled(true);
        }
    }

    // 6.
    control_confidence_menu.set_value(QString(), value("show_confidence_menu"));

    // 7. Absent feedback settings count as shown, and percent-or-score as 2.
    auto flag = [&record, &ob](const char* key) {
        // An empty text reads as shown and "0" as hidden. Text that is not a number converts to 0
        // and so reads as hidden too.
        const QString text = record.get_tag(ob + QLatin1String(key));
        return text.isEmpty() || text.toInt() != 0;
    };
    // These members are kept beside the controls and must agree with them; the feedback slots
    // update the same members when the author changes a box.
    show_overall_score = flag("show_overall_score");
    show_feedback_rules = flag("show_feedback_rules");
    show_ticks = flag("show_ticks");
    // Only an absent value becomes 2. Text that is present but not a number falls to the default
    // of number_of, which is 0.
    percent_or_score = value("show_percent_or_score").isEmpty()
                           ? 2
                           : number_of(record, ob + QStringLiteral("show_percent_or_score"), 0);
    feedback_show_overall_score_button.set_value(QString(), show_overall_score ? QStringLiteral("1") : QStringLiteral("0"));
    feedback_show_feedback_rules_button.set_value(QString(),
                                                  show_feedback_rules ? QStringLiteral("1") : QStringLiteral("0"));
    feedback_show_ticks_button.set_value(QString(), show_ticks ? QStringLiteral("1") : QStringLiteral("0"));
    feedback_percent_or_score.set_value(QString(), QString::number(percent_or_score));

    // 8.
    time_limit_group_box.set_value(QString(), value("time_limit"));
    time_limit_number.set_value(QString(), value("time_limit_number"));
    time_limit_countdown.set_value(QString(), value("time_limit_show_countdown"));
    // The 5 is shown in place of an absent warning but not stored; the record gets a warning value
    // only when the author changes the control.
    const QString warning = value("time_limit_warning");
    time_limit_warning.set_value(QString(), warning.isEmpty() ? QStringLiteral("5") : warning);

    // 9.
    try_again_keep_result.set_value(QString(), value("try_again_keep_result"));
    try_again_wipe_answers.set_value(QString(), value("try_again_wipe"));
    try_again_extra_time.set_value(QString(), value("try_again_extra"));

    // 11, 12.
    forward_only.set_value(QString(), value("forward_only"));
    random_screen_order.set_value(QString(), value("random_order"));

    // 15.
    results_template.set_value(QString(), value("results_template"));
    if (custom_results_template)
    {
        // The free-text editor appears when the template choice is 0. An absent or unreadable
        // choice also reads as 0 and shows it.
        custom_results_template->setVisible(number_of(record, ob + QStringLiteral("results_template"), 0) == 0);
        // Setting the same text again would put the author's cursor back to the start.
        if (custom_results_template->toPlainText() != value("custom_results_template"))
            custom_results_template->setPlainText(value("custom_results_template"));
    }
}

// Type 1 selects the random choice with its number. Other values, including the adaptive type 2,
// appear as showing all screens, as there are only two radio buttons to pick from here.
void bw_edit::show_screen_selection(const bw_tag_record& record)
{
    // 10.
    const int selection_type = number_of(record, QStringLiteral("screen_selection_type"), 0);
    // Enabled first for a writable record and disabled again below when the selection is not
    // random, so the number can be edited only if both conditions hold.
    set_enabled(random_select_number.spin_box, !read_only);
    if (selection_type == 1)
    {
        randomly_select_screens.set_value(QString(), QStringLiteral("1"));
        random_select_number.set_value(QString(), record.get_tag(QStringLiteral("random_select_number")));
    }
    else
    {
        show_all_screens.set_value(QString(), QStringLiteral("1"));
        set_enabled(random_select_number.spin_box, false);
        // The 0 is for display only; a number stored earlier stays in the record and comes back
        // when random selection is shown again.
        random_select_number.set_value(QString(), QStringLiteral("0"));
    }
}

// Brings the controls in line after the content record has taken a change, redrawing only the part
// that the key affects and only if the current tree item calls for it.
void bw_edit::show_confirmed_change(QString key)
{
    // Done before the tree is checked, so the change leaves the waiting list even when there is
    // nothing to redraw.
    forget_confirmed_setting(key);
    if (!tree)
        return;
    auto* item = dynamic_cast<bw_tree_item*>(tree->currentItem());
    const int kind = item ? item->item_type : 0;
    // Settings are redrawn for the next version and its screens only; with an older version
    // selected, the controls show that version's record and must not take values from
    // content_record.
    const bool next_or_screen = kind == e_tree_item_type::next_version || kind == e_tree_item_type::screen;
    const bool was_updating = updating;
    updating = true;
    if (key.startsWith(QLatin1String("options_and_buttons.")) && next_or_screen)
    {
        // The whole set is shown again rather than the one key, because settings affect each
        // other: a confirmed forward_only also changes the unfinished menu and raise-issue boxes.
        show_setting_values(content_record);
        const QString value = content_record.get_tag(key);
        if (key == QLatin1String("options_and_buttons.screen_size"))
        {
            // show_setting_values leaves out the size, so it is set here, and the layout tab is
            // then arranged to fit it.
            screen_size.set_value(QString(), value);
            arrange_layout_tab();
        }
        else if (key == QLatin1String("options_and_buttons.visual_style"))
        {
            visual_style.set_value(QString(), value);
            load_visual_style(value);
        }
    }
    else if ((key == QLatin1String("screen_selection_type") || key == QLatin1String("random_select_number"))
             && kind == e_tree_item_type::next_version)
        show_screen_selection(content_record);
    else if (key == QLatin1String("cuid"))
        cuid.set_value(QString(), content_record.get_tag(key));
    else if (key == QLatin1String("bwcats") || key.startsWith(QLatin1String("bwcats.")))
    {
        // A key ending in ".s_list" takes the lighter path below, which refreshes the category
        // counts without displaying the categories again.
        if (next_or_screen && !key.endsWith(QLatin1String(".s_list")))
            display_categories(content_record.data, false);
        else if (next_or_screen)
            show_category_counts(content_record.data);
        // Both calls run for whichever tree item is current, unlike the category display above
        // them.
        update_categories();
        display_results_rules(content_record.data, false);
    }
    else if ((key == QLatin1String("pass_rules") || key.startsWith(QLatin1String("pass_rules."))) && next_or_screen)
        display_results_rules(content_record.data, false);
    updating = was_updating;
}

// Each slot sends one change; a slot entered while a value is being shown sends nothing.
void bw_edit::control_mark_button_slot(int state)
{
    if (!updating)
        send_content_change(QStringLiteral("options_and_buttons.mark_button"), checked_text(state));
}

void bw_edit::control_cheat_button_slot(int state)
{
    if (!updating)
        send_content_change(QStringLiteral("options_and_buttons.cheat_button"), checked_text(state));
}

void bw_edit::control_pause_button_slot(int state)
{
    if (!updating)
        send_content_change(QStringLiteral("options_and_buttons.pause_button"), checked_text(state));
}

void bw_edit::control_finish_button_slot(int state)
{
    if (!updating)
        send_content_change(QStringLiteral("options_and_buttons.finish_button"), checked_text(state));
}

// The raise-issue box is not touched here; it follows when the confirmed change is shown and
// show_setting_values runs again.
void bw_edit::control_show_unfinised_menu_slot(int state)
{
    if (!updating)
        send_content_change(QStringLiteral("options_and_buttons.show_unfinished_menu"), checked_text(state));
}

void bw_edit::control_show_raise_issue_option_slot(int state)
{
    if (!updating)
        send_content_change(QStringLiteral("options_and_buttons.raise_issue_option"), checked_text(state));
}

void bw_edit::control_confidence_menu_slot(int state)
{
    // The number is sent as it comes, not reduced to 1 or 0, because this setting can take more
    // than two values.
    if (!updating)
        send_content_change(QStringLiteral("options_and_buttons.show_confidence_menu"), QString::number(state));
}

void bw_edit::feedback_show_overall_score_button_slot(int state)
{
    if (updating)
        return;
    // The member is updated here because sending does not do it; without this it would keep the
    // old choice until the settings are next shown from a record.
    show_overall_score = state == Qt::Checked;
    send_content_change(QStringLiteral("options_and_buttons.show_overall_score"), checked_text(state));
}

void bw_edit::feedback_show_feedback_rules_button_slot(int state)
{
    if (updating)
        return;
    show_feedback_rules = state == Qt::Checked;
    send_content_change(QStringLiteral("options_and_buttons.show_feedback_rules"), checked_text(state));
}

void bw_edit::feedback_show_ticks_button_slot(int state)
{
    if (updating)
        return;
    show_ticks = state == Qt::Checked;
    send_content_change(QStringLiteral("options_and_buttons.show_ticks"), checked_text(state));
}

void bw_edit::control_show_percent_or_score_slot(int state)
{
    if (updating)
        return;
    // Kept as the plain number, matching what show_setting_values reads back; an absent setting is
    // shown there as 2.
    percent_or_score = state;
    send_content_change(QStringLiteral("options_and_buttons.show_percent_or_score"), QString::number(state));
}

// Takes a bool rather than a check state, so 1 or 0 is chosen directly instead of through
// checked_text.
void bw_edit::time_limit_slot(bool checked)
{
    if (updating)
        return;
    // A limit that counts shows a number, and the number it shows is sent.
    if (checked)
        time_limit_number.show_first_value();
    send_content_change(QStringLiteral("options_and_buttons.time_limit"),
                        checked ? QStringLiteral("1") : QStringLiteral("0"));
}

void bw_edit::time_limit_number_slot(int value)
{
    if (!updating)
        send_content_change(QStringLiteral("options_and_buttons.time_limit_number"), QString::number(value));
}

void bw_edit::time_limit_show_countdown_slot(int state)
{
    if (!updating)
        send_content_change(QStringLiteral("options_and_buttons.time_limit_show_countdown"), checked_text(state));
}

void bw_edit::time_limit_warning_slot(int value)
{
    if (!updating)
        send_content_change(QStringLiteral("options_and_buttons.time_limit_warning"), QString::number(value));
}

void bw_edit::try_again_keep_result_slot(int state)
{
    if (!updating)
        send_content_change(QStringLiteral("options_and_buttons.try_again_keep_result"), checked_text(state));
}

void bw_edit::try_again_wipe_slot(int state)
{
    if (!updating)
        send_content_change(QStringLiteral("options_and_buttons.try_again_wipe"), checked_text(state));
}

void bw_edit::try_again_extra_time_slot(int value)
{
    if (!updating)
        send_content_change(QStringLiteral("options_and_buttons.try_again_extra"), QString::number(value));
}

void bw_edit::select_screens_show_all_slot(bool toggled)
{
    // Switching one radio button on switches the other off, and both report it. Ignoring the one
    // going off means that a single change is sent.
    if (updating || !toggled)
        return;
    send_content_change(QStringLiteral("screen_selection_type"), QStringLiteral("0"));
    // Turned on again in case adaptive selection had disabled them; the number box goes off, as it
    // has no meaning when all screens are shown.
    set_enabled(forward_only.check_box, true);
    set_enabled(random_screen_order.check_box, true);
    set_enabled(random_select_number.spin_box, false);
}

void bw_edit::select_screens_random_slot(bool toggled)
{
    if (updating || !toggled)
        return;
    // Only the type is sent. The number travels under its own key, through
    // select_screens_random_number_slot, when its box changes.
    send_content_change(QStringLiteral("screen_selection_type"), QStringLiteral("1"));
    set_enabled(forward_only.check_box, true);
    set_enabled(random_screen_order.check_box, true);
    set_enabled(random_select_number.spin_box, true);
}

// No control offers adaptive selection yet; the slot is kept for one.
void bw_edit::select_screens_adaptive_slot(bool toggled)
{
    if (updating || !toggled)
        return;
    // The 2 matches the test in display_test_settings, which disables the same two boxes when a
    // record with this type is shown.
    send_content_change(QStringLiteral("screen_selection_type"), QStringLiteral("2"));
    set_enabled(forward_only.check_box, false);
    set_enabled(random_screen_order.check_box, false);
    set_enabled(random_select_number.spin_box, false);
}

void bw_edit::select_screens_random_number_slot(int value)
{
    if (!updating)
        send_content_change(QStringLiteral("random_select_number"), QString::number(value));
}

void bw_edit::select_screens_adaptive_number_slot(int value)
{
    // This key has no entry in setting_controls, so setting_control gives null for it.
    if (!updating)
        send_content_change(QStringLiteral("adaptive_select_number"), QString::number(value));
}

void bw_edit::screen_options_forward_only_slot(int state)
{
    // The dependent boxes are greyed only when the confirmed change is shown, not at the click.
    if (!updating)
        send_content_change(QStringLiteral("options_and_buttons.forward_only"), checked_text(state));
}

void bw_edit::screen_options_random_order_slot(int state)
{
    if (!updating)
        send_content_change(QStringLiteral("options_and_buttons.random_order"), checked_text(state));
}

void bw_edit::screen_size_slot(int value)
{
    if (updating || !screen_size.combo_box)
        return;
    // The record stores the data attached to the chosen entry, not its position, so reordering the
    // list does not change stored settings. An index outside the list, such as -1 for no
    // selection, yields an invalid value and nothing is sent.
    const QVariant data = screen_size.combo_box->itemData(value);
    if (data.isValid() && !data.toString().isEmpty())
        send_content_change(QStringLiteral("options_and_buttons.screen_size"), data.toString());
}

void bw_edit::results_template_slot(int value)
{
    if (updating || !results_template.combo_box)
        return;
    // As with the screen size, the attached data is sent and entries without any are passed over.
    const QVariant data = results_template.combo_box->itemData(value);
    if (data.isValid() && !data.toString().isEmpty())
        send_content_change(QStringLiteral("options_and_buttons.results_template"), data.toString());
}

void bw_edit::custom_results_template_slot()
{
    // The full text goes out on each call, so earlier texts waiting for confirmation are simply
    // replaced by the last one on replay.
    if (!updating && custom_results_template)
        send_content_change(QStringLiteral("options_and_buttons.custom_results_template"),
                            custom_results_template->toPlainText());
}

namespace
{
// The control that shows each setting a content record holds.
const QHash<QString, bw_form_control bw_edit::*>& setting_controls()
{
    // Built once on first use and shared by every bw_edit, because it holds pointers to members
    // and not to the controls of one object. The custom template text is edited in a plain text
    // widget that is no form control, so its key points to the template choice beside it.
    static const QHash<QString, bw_form_control bw_edit::*> controls = {
        {QStringLiteral("options_and_buttons.mark_button"), &bw_edit::control_mark_button},
        {QStringLiteral("options_and_buttons.cheat_button"), &bw_edit::control_cheat_button},
        {QStringLiteral("options_and_buttons.pause_button"), &bw_edit::control_pause_button},
        {QStringLiteral("options_and_buttons.finish_button"), &bw_edit::control_finish_button},
        {QStringLiteral("options_and_buttons.show_unfinished_menu"), &bw_edit::control_unfinished_menu},
        {QStringLiteral("options_and_buttons.raise_issue_option"), &bw_edit::control_raise_issue_option},
        {QStringLiteral("options_and_buttons.show_confidence_menu"), &bw_edit::control_confidence_menu},
        {QStringLiteral("options_and_buttons.show_overall_score"), &bw_edit::feedback_show_overall_score_button},
        {QStringLiteral("options_and_buttons.show_feedback_rules"), &bw_edit::feedback_show_feedback_rules_button},
        {QStringLiteral("options_and_buttons.show_ticks"), &bw_edit::feedback_show_ticks_button},
        {QStringLiteral("options_and_buttons.show_percent_or_score"), &bw_edit::feedback_percent_or_score},
        {QStringLiteral("options_and_buttons.time_limit"), &bw_edit::time_limit_group_box},
        {QStringLiteral("options_and_buttons.time_limit_number"), &bw_edit::time_limit_number},
        {QStringLiteral("options_and_buttons.time_limit_show_countdown"), &bw_edit::time_limit_countdown},
        {QStringLiteral("options_and_buttons.time_limit_warning"), &bw_edit::time_limit_warning},
        {QStringLiteral("options_and_buttons.try_again_keep_result"), &bw_edit::try_again_keep_result},
        {QStringLiteral("options_and_buttons.try_again_wipe"), &bw_edit::try_again_wipe_answers},
        {QStringLiteral("options_and_buttons.try_again_extra"), &bw_edit::try_again_extra_time},
        {QStringLiteral("options_and_buttons.forward_only"), &bw_edit::forward_only},
        {QStringLiteral("options_and_buttons.random_order"), &bw_edit::random_screen_order},
        {QStringLiteral("options_and_buttons.screen_size"), &bw_edit::screen_size},
        {QStringLiteral("options_and_buttons.visual_style"), &bw_edit::visual_style},
        {QStringLiteral("options_and_buttons.results_template"), &bw_edit::results_template},
        {QStringLiteral("options_and_buttons.custom_results_template"), &bw_edit::results_template},
        {QStringLiteral("screen_selection_type"), &bw_edit::screen_selection_group_box},
        {QStringLiteral("random_select_number"), &bw_edit::random_select_number},
        {QStringLiteral("cuid"), &bw_edit::cuid}};
    return controls;
}
} // namespace

// Applies the member pointer to this object. The result points into the bw_edit, so it must not
// outlive it, and it is null for a key missing from the table.
const bw_form_control* bw_edit::setting_control(const QString& key) const
{
    const auto control = setting_controls().constFind(key);
    return control == setting_controls().constEnd() ? nullptr : &(this->*control.value());
}

QStringList bw_edit::setting_keys()
{
    QStringList keys = setting_controls().keys();
    // A hash gives its keys in no fixed order; sorting makes the result the same on each run.
    keys.sort();
    return keys;
}

QString bw_edit::screen_selection_text(const QString& value) const
{
    // Only "1" names the random choice; any other value, also "2" or an empty one, gives the text
    // for showing all screens, in line with show_screen_selection.
    const bw_form_control& choice = value == QLatin1String("1") ? randomly_select_screens : show_all_screens;
    // The ampersand marks the keyboard shortcut in a Qt button text, so "&Random" is returned as
    // "Random". Without a radio button the result is empty.
    return choice.radio_button ? choice.radio_button->text().remove(QLatin1Char('&')).simplified() : QString();
}
