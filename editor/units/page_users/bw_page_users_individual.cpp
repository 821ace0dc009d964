// The users page's view tab: showing one user, field locks, choice refills, previous and next, display level and the results area reset.
#include "bw_page_users.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "bw_account_filter.h"
#include "bw_table.h"

namespace
{
// This stands in the password field for whatever the record holds, so the field gives no hint of a
// password's length or absence.
const QString password_mask = QStringLiteral("*****");

// Keys whose control follows a right of its own; every other field follows user_details_r.
const QList<QPair<QString, QString>> own_rights = {
    {QStringLiteral("user_type"), QStringLiteral("user_type_r")},
    {QStringLiteral("status"), QStringLiteral("user_status_r")},
    {QStringLiteral("user_groups"), QStringLiteral("user_groups_r")},
    {QStringLiteral("username"), QStringLiteral("username_r")},
    {QStringLiteral("password"), QStringLiteral("user_password_r")}};

// The five keys of own_rights must stay out of this list. apply_field_locks goes through it last,
// so a key in both would lose the lock of its own right and follow user_details_r.
const QStringList detail_keys = {
    QStringLiteral("title"),        QStringLiteral("first_name"),   QStringLiteral("middle_name"),
    QStringLiteral("last_name"),    QStringLiteral("account_id"),   QStringLiteral("extra_time"),
    QStringLiteral("user_email_address"), QStringLiteral("studentno"), QStringLiteral("address"),
    QStringLiteral("town"),         QStringLiteral("county"),       QStringLiteral("postcode"),
    QStringLiteral("gender"),       QStringLiteral("dob"),          QStringLiteral("regdate"),
    QStringLiteral("other_menu_1"), QStringLiteral("other_line_1"), QStringLiteral("other_line_2"),
    QStringLiteral("other_line_3"), QStringLiteral("other_menu_2"), QStringLiteral("linked_content"),
    QStringLiteral("edit_rs"),      QStringLiteral("email_results_to")};

// These are the 23 detail keys and the five with rights of their own. A new field needs an entry
// here to be shown and one in either of the other lists to be locked by a right.
const QStringList shown_keys = {
    QStringLiteral("title"),        QStringLiteral("first_name"),   QStringLiteral("middle_name"),
    QStringLiteral("last_name"),    QStringLiteral("username"),     QStringLiteral("password"),
    QStringLiteral("user_type"),    QStringLiteral("status"),       QStringLiteral("account_id"),
    QStringLiteral("extra_time"),   QStringLiteral("user_email_address"), QStringLiteral("studentno"),
    QStringLiteral("address"),      QStringLiteral("town"),         QStringLiteral("county"),
    QStringLiteral("postcode"),     QStringLiteral("gender"),       QStringLiteral("dob"),
    QStringLiteral("regdate"),      QStringLiteral("other_menu_1"), QStringLiteral("other_line_1"),
    QStringLiteral("other_line_2"), QStringLiteral("other_line_3"), QStringLiteral("other_menu_2"),
    QStringLiteral("user_groups"),  QStringLiteral("linked_content"), QStringLiteral("edit_rs"),
    QStringLiteral("email_results_to")};
} // namespace

// Ties each control found in the panel to its slot and passes over keys that have no control. It
// should run once for a set of controls, since Qt adds a further connection for each repeated call
// and the slots would then run twice.
void bw_page_users::connect_individual_fields()
{
    auto line = [this](const char* key, void (bw_page_users::*slot)(QString)) {
        if (bw_form_control* control = individual_control(QLatin1String(key)))
        {
            if (control->line_edit)
            {
                // textChanged also fires when the code writes the field, not just on typing. This
                // is why display_individual keeps the filling flag up while it fills the panel.
                connect(control->line_edit.data(), &QLineEdit::textChanged, this, slot);
                show_queued_text_when_left(control->line_edit, QLatin1String(key));
            }
        }
    };
    line("title", &bw_page_users::ic_title_slot);
    line("first_name", &bw_page_users::ic_first_name_slot);
    line("middle_name", &bw_page_users::ic_middle_name_slot);
    line("last_name", &bw_page_users::ic_last_name_slot);
    line("username", &bw_page_users::ic_username_slot);
    line("password", &bw_page_users::ic_password_slot);
    line("user_email_address", &bw_page_users::ic_email_slot);
    line("studentno", &bw_page_users::ic_studentno_slot);
    line("address", &bw_page_users::ic_address_slot);
    line("town", &bw_page_users::ic_town_slot);
    line("county", &bw_page_users::ic_county_slot);
    line("postcode", &bw_page_users::ic_postcode_slot);
    line("other_line_1", &bw_page_users::ic_other_line_1_slot);
    line("other_line_2", &bw_page_users::ic_other_line_2_slot);
    line("other_line_3", &bw_page_users::ic_other_line_3_slot);
    if (bw_form_control* control = individual_control(QStringLiteral("password")))
    {
        // Typed passwords are never drawn.
        if (control->line_edit)
            control->line_edit->setEchoMode(QLineEdit::Password);
    }

    // QOverload picks the form of the signal that carries the index, as there may be one with the
    // text too. The signal also fires when the index moves while a list is refilled in code.
    auto combo = [this](const char* key, void (bw_page_users::*slot)(int)) {
        if (bw_form_control* control = individual_control(QLatin1String(key)))
        {
            if (control->combo_box)
                connect(control->combo_box.data(), QOverload<int>::of(&QComboBox::currentIndexChanged), this, slot);
        }
    };
    combo("user_type", &bw_page_users::ic_user_type_slot);
    combo("status", &bw_page_users::ic_status_slot);
    combo("account_id", &bw_page_users::ic_account_id_slot);
    combo("gender", &bw_page_users::ic_gender_slot);
    combo("other_menu_1", &bw_page_users::ic_other_menu_1_slot);
    combo("other_menu_2", &bw_page_users::ic_other_menu_2_slot);
    if (bw_form_control* control = individual_control(QStringLiteral("extra_time")))
    {
        if (control->spin_box)
            connect(control->spin_box.data(), QOverload<int>::of(&QSpinBox::valueChanged), this,
                    &bw_page_users::ic_extra_time_slot);
    }

    auto date = [this](const char* key, void (bw_page_users::*slot)(QDate)) {
        if (bw_form_control* control = individual_control(QLatin1String(key)))
        {
            if (control->date_edit)
                connect(control->date_edit.data(), &QDateEdit::dateChanged, this, slot);
        }
    };
    date("dob", &bw_page_users::ic_dob_slot);
    date("regdate", &bw_page_users::ic_regdate_slot);

    // A key may have its table as a list or as entries; the list table wins if both are there.
    // cellChanged reports a tick as well as typed text, and also items set in code.
    auto table = [this](const char* key, void (bw_page_users::*slot)(int, int)) {
        if (bw_form_control* control = individual_control(QLatin1String(key)))
        {
            QTableWidget* widget = control->list_table ? control->list_table.data() : control->entry_table.data();
            if (widget)
                connect(widget, &QTableWidget::cellChanged, this, slot);
        }
    };
    table("user_groups", &bw_page_users::ic_user_groups_slot);
    table("linked_content", &bw_page_users::ic_linked_content_slot);
    table("edit_rs", &bw_page_users::ic_privileges_slot);
    table("email_results_to", &bw_page_users::ic_email_to_slot);

    // Entries 2 and 3 of the results filters share one slot that gets just the new date, so the
    // slot cannot tell from its argument which of the two moved.
    for (int index : {2, 3})
    {
        if (index < results_filters.size() && results_filters.at(index).date_edit)
            connect(results_filters.at(index).date_edit.data(), &QDateEdit::dateChanged, this,
                    &bw_page_users::ic_result_date_slot);
    }

    // Previous and next step through the found rows with the users page's own rule.
    if (previous_button)
    {
        // The connection to the base page's step has to go first, or one click would run both
        // steps.
        disconnect(previous_button.data(), &QPushButton::clicked, this, &bw_admin_page::display_previous_record);
        connect(previous_button.data(), &QPushButton::clicked, this, &bw_page_users::display_previous_user);
    }
    if (next_button)
    {
        disconnect(next_button.data(), &QPushButton::clicked, this, &bw_admin_page::display_next_record);
        connect(next_button.data(), &QPushButton::clicked, this, &bw_page_users::display_next_user);
    }
    // These buttons are optional, so each is tested before it is connected.
    if (save_as_button)
        connect(save_as_button.data(), &QPushButton::clicked, this, &bw_page_users::save_as_template_slot);
    if (activity_button)
        connect(activity_button.data(), &QPushButton::clicked, this, &bw_page_users::show_activity_history_slot);
    if (email_button)
        connect(email_button.data(), &QPushButton::clicked, this, &bw_page_users::email_details_slot);
}

// Shows the user with this id in the view tab. Pending edits of the user shown before are settled
// first; then the record is read, the choices refilled, the values written and the locks set, and
// last the results area is emptied and the server asked for this user's data. An id the table does
// not hold gives an empty panel.
void bw_page_users::display_individual(QString bwid)
{
    filling = true;
    // This runs before shown_record is replaced, because the edits it asks about belong to the
    // user still on show.
    check_for_save(true);
    // The question may have let a pushed change run; the panel is written under the flag still.
    filling = true;

    open_view_tab();
    clear_change_history();

    // A panel that shows nobody has no choices yet: the first user fills them.
    const bool first = shown_record.get_tag(QStringLiteral("bwid")).isEmpty();
    // The old account and type must be read before the next assignment overwrites the record; they
    // decide below which choices are filled again.
    const QString old_account = shown_record.get_tag(QStringLiteral("account_id"));
    const QString old_type = shown_record.get_tag(QStringLiteral("user_type"));
    shown_record.data = users_table ? users_table->get_record(bwid) : QString();
    const QString new_account = shown_record.get_tag(QStringLiteral("account_id"));
    const QString new_type = shown_record.get_tag(QStringLiteral("user_type"));
    const int type = int(shown_record.get_tag_int(QStringLiteral("user_type"), 0));
    // With no record the index is -1, so it does not go on pointing at the user shown before.
    current_index = shown_record.data.isEmpty() ? -1 : user_index(shown_record.get_tag(QStringLiteral("bwid")));

    // Users cannot edit their own record here. An empty id is not taken for the logged-on user,
    // even if that id is empty too.
    const bool locked = read_only || (!bwid.isEmpty() && bwid == logged_on.bwid);
    for (bw_form_control& control : individual_group)
        control.set_disabled(locked);
    for (QPushButton* button : {individual_save_button.data(), email_button.data(), save_as_button.data()})
    {
        if (button)
            button->setDisabled(locked);
    }
    // Changing the tab can run other slots at once, which is why the filling flag is raised again
    // before the controls are written.
    if (tab_widget && tab_widget->currentIndex() != 1)
        tab_widget->setCurrentIndex(1);
    filling = true;

    // Group choices depend on the account, linked content and privileges on the type as well. The
    // refills stand before the values are written, so that the ticks are set on the new rows.
    if (first || old_account != new_account)
        fill_group_options(new_account);
    if (first || old_account != new_account || old_type != new_type)
    {
        fill_linked_content_options(new_account, type);
        filter_privilege_options(type);
    }

    show_heading();
    // Each value is written through the same method, which adds the edits not yet sent.
    for (const QString& key : shown_keys)
        show_individual_value(key);
    // This must follow the loop above that sets each control to the plain locked state. In the
    // other order that loop would open fields again that a right had closed.
    apply_field_locks(locked);
    apply_individual_display_level();

    // The live panel belongs to the shown user from here on.
    if (results_layout)
    {
        // The container takes the previous user's panel with it.
        if (live_panel.title_label)
            delete live_panel.title_label.data();
        if (live_panel.container)
            delete live_panel.container.data();
        // Both new widgets get this parent, so Qt deletes them with it if no other user is shown
        // before then.
        QWidget* inner = results_layout->parentWidget();
        live_panel.title_label = new QLabel(inner);
        live_panel.title_label->hide();
        // A new container for each user means that nothing drawn for the last one is left in it.
        live_panel.container = new QWidget(inner);
        // After the results label and its filters, before the result list.
        const int at = qMin(2, results_layout->count());
        // The label goes in first and the container right after it. With four items in the layout
        // they land at 2 and 3; with just one they land at 1 and 2.
        results_layout->insertWidget(at, live_panel.title_label);
        results_layout->insertWidget(at + 1, live_panel.container);
    }
    // The panel is given its new owner, and the old data and ruid are cleared, before the requests
    // below go out. An answer handled during the emit then already finds the new user.
    live_panel.bwid = bwid;
    live_panel.data = bw_tag_record();
    live_panel.ruid.clear();
    clear_results_display();

    // Live information is asked for by id whether or not the table holds the record. The results
    // request after it also needs a record and a type below 4.
    emit get_live_user_info(bwid);
    // A record the table does not hold has no results to ask for.
    if (!shown_record.data.isEmpty() && type < 4)
        emit call_to_connection_signal(QStringLiteral("<cmd>editor_get_user_results</cmd><bwid>") + bwid
                                           + QStringLiteral("</bwid>"),
                                       20000);
    // The flag comes down when the whole panel is written. There is no early return above, and one
    // added later would have to lower the flag itself.
    filling = false;
}

// Writes one field from the record with the unsent edits laid over it. A key without a control is
// passed over, so the caller can go through the full list of keys.
void bw_page_users::show_individual_value(const QString& key)
{
    bw_form_control* control = individual_control(key);
    if (!control)
        return;
    // An edit not sent yet is what the control shows, whatever the server pushed meanwhile.
    const QString value = with_unsent_edits(shown_bwid(), shown_record).get_tag(key);
    // The value is left aside for a password and the mask written instead. For the list fields the
    // extra argument names the element that wraps an entry: g for groups, c for content and e for
    // result addresses. edit_rs has a tag for each right rather than a repeated element, and so
    // takes a different argument.
    if (key == QLatin1String("password"))
        control->set_value(QString(), password_mask);
    else if (key == QLatin1String("user_groups"))
        control->set_value(QString(), value, QStringLiteral("g"));
    else if (key == QLatin1String("linked_content"))
        control->set_value(QString(), value, QStringLiteral("c"));
    else if (key == QLatin1String("edit_rs"))
        control->set_value(QString(), value, QStringLiteral("check_for_tags"));
    else if (key == QLatin1String("email_results_to"))
        control->set_value(QString(), value, QStringLiteral("e"), 10);
    else
        control->set_value(QString(), value);
}

// Sets the lock of each field from the general lock and the rights of the logged-on user. Each
// control is set either way, so calling it again after a change also opens fields that are free
// once more.
void bw_page_users::apply_field_locks(bool locked)
{
    // A value of 1 here takes the field away rather than granting it, and type 5 is exempt. For a
    // type 4 user with username_r at 1 and user_details_r at 0, the user name is locked while the
    // first name stays open.
    auto right = [this](const QString& code) {
        return user_type != 5
               && logged_on_user.get_tag_int(QStringLiteral("edit_rs.") + code) == 1;
    };
    for (const auto& own : own_rights)
    {
        if (bw_form_control* control = individual_control(own.first))
            control->set_disabled(locked || right(own.second));
    }
    // One right covers the whole detail list, so it is read once before the loop.
    const bool details = locked || right(QStringLiteral("user_details_r"));
    for (const QString& key : detail_keys)
    {
        if (bw_form_control* control = individual_control(key))
            control->set_disabled(details);
    }
}

void bw_page_users::apply_individual_display_level()
{
    // The base page sets its own visibility first; the e-mail button is decided after it, so the
    // rule below has the last word.
    bw_admin_page::apply_individual_display_level();
    if (email_button)
        email_button->setVisible(user_type >= 2 && individual_display_level >= 1);
}

// Offers the groups open to the given account, plus those the shown user already holds. It reads
// the held groups through shown_record, so the record must be set before the call.
void bw_page_users::fill_group_options(QString account_id)
{
    bw_form_control* control = individual_control(QStringLiteral("user_groups"));
    if (!control || !control->list_table)
        return;
    // Read once before the loop, as the held text is the same for each group.
    const QString held = held_rows(QStringLiteral("user_groups"));
    QStringList entries;
    if (groups_table)
    {
        for (qint64 row = 0; row < groups_table->row_count; ++row)
        {
            const QString text = groups_table->get_record_at(row);
            const bw_tag_record record(text);
            const QString bwid = record.get_tag(QStringLiteral("bwid"));
            // A group ticked, saved or on its way stays offered, so a pushed
            // account never hides it, and a tick of another keeps it: a group
            // of an account the user left, say.
            const QString mark = QStringLiteral("<g>") + bwid + QStringLiteral("</g>");
            // The account test is the one global_edit_apply uses when it adds a group, so both
            // ways of editing admit the same groups. A group without an id is left out even if it
            // would match, since the tick is stored by id.
            if (bwid.isEmpty()
                || (!bw_account_filter::record_in_list(text, account_id, bw_account_filter::empty_id::matches_all)
                    && !held.contains(mark)))
                continue;
            entries.append(QStringLiteral("<name>") + record.get_tag(QStringLiteral("name"))
                           + QStringLiteral("</name><id>") + bwid + QStringLiteral("</id>"));
        }
    }
    // Each entry begins with the name, so sorting the whole texts sorts by name. Capitals come
    // before small letters: "Zoo" stands before "art".
    entries.sort(Qt::CaseSensitive);
    control->fill_list(entries, QStringLiteral("id"));
}

// Joins the rows still unsent, those sent but not confirmed and those in the record. The result
// serves for searching and not as a value to store: an entry may be in it twice, and one unticked
// but not yet saved is still found through the record. A user or key with nothing waiting adds
// nothing.
QString bw_page_users::held_rows(const QString& key) const
{
    return unsent_value(shown_bwid(), key) + sent_unconfirmed.value(shown_bwid()).value(key)
           + shown_record.get_tag(key);
}

// The tags match those of access_key in the global edit, and the two must be kept in step or the
// view tab and the global edit would link different content. Types 4, 5 and unknown ones give a
// null text, which offered_to_link turns into a refusal.
QString bw_page_users::individual_access_key(int type)
{
    if (type == 1)
        return QStringLiteral("candidate_access.available");
    if (type == 2)
        return QStringLiteral("tutor_access.available");
    if (type == 3)
        return QStringLiteral("learning_manager_access.available");
    return QString();
}

// Three things must hold: the user's type has an access tag, the content's account list admits the
// account, and that tag asks for individual membership. Content open in some other way is not
// offered for linking.
bool bw_page_users::offered_to_link(const content_entry& entry, const QString& account_id, const QString& access)
{
    return !access.isEmpty()
           && bw_account_filter::in_list(entry.account_id, account_id, bw_account_filter::empty_id::matches_all)
           && entry.record.get_tag(access) == QLatin1String("see_individual_membership");
}

// Offers the content that can be linked to a user of this account and type. For a type with no
// access tag the loop is skipped and fill_list gets an empty list, even if links are held.
void bw_page_users::fill_linked_content_options(QString account_id, int type)
{
    bw_form_control* control = individual_control(QStringLiteral("linked_content"));
    if (!control || !control->list_table)
        return;
    const QString access = individual_access_key(type);
    // A link ticked, saved or on its way stays offered, so that it shows and
    // a tick of another row keeps it: content of an account the user left, say.
    const QString held = held_rows(QStringLiteral("linked_content"));
    QStringList entries;
    if (!access.isEmpty())
    {
        for (const content_entry& entry : content_list)
        {
            // The id is searched for with its marks, so a held link to 123 does not keep 12 in the
            // list. Being held lifts the account and access tests but not the one for deleted
            // content.
            const QString mark = QStringLiteral("<c>") + entry.bwid + QStringLiteral("</c>");
            // Content deleted on the server is offered no more.
            if (entry.bwid.isEmpty() || gone_names.contains(entry.bwid)
                || (!held.contains(mark) && !offered_to_link(entry, account_id, access)))
                continue;
            entries.append(QStringLiteral("<name>") + entry.name + QStringLiteral("</name><id>") + entry.bwid
                           + QStringLiteral("</id>"));
        }
    }
    entries.sort(Qt::CaseSensitive);
    // The id tag of the entry is named as the row's key; the name is there to be shown and sorted
    // by.
    control->fill_list(entries, QStringLiteral("id"));
}

// The type is that of the user shown and picks the list of rights on offer, while the rights and
// type of the logged-on user are passed to narrow it.
void bw_page_users::filter_privilege_options(int type)
{
    static const char* const options[] = {"candidate_privilege_options", "tutor_privilege_options",
                                          "learning_manager_privilege_options", "database_manager_privilege_options",
                                          "super_user_privilege_options"};
    // Types run from 1 to 5 and the array from 0 to 4, so type 1 reads the first name and type 5
    // the last. Outside that range the rows stay as they are.
    if (type < 1 || type > 5)
        return;
    if (bw_form_control* control = individual_control(QStringLiteral("edit_rs")))
        control->filter_list_rows(page_spec.get_tag(QLatin1String(options[type - 1])),
                                  logged_on_user.get_tag(QStringLiteral("edit_rs")), user_type);
}

// Moves through the found list and wraps at both ends. Nothing happens with fewer than two rows,
// or when the shown user is not among those found, since there is then no place to step from.
void bw_page_users::step_user(int step)
{
    stop_sparkle();
    if (!found_table || found_table->rowCount() < 2)
        return;
    const int row = found_row_of(shown_bwid());
    if (row < 0)
        return;
    const int rows = found_table->rowCount();
    // Adding the row count keeps the sum from going below zero, where % would give a negative row.
    // With five rows, one back from row 0 gives (0 - 1 + 5) % 5 = 4, and one on from row 4 gives
    // 10 % 5 = 0.
    const int target = (row + step + rows) % rows;
    // Column 0 of the found table holds the user's id. The text is handed on as a copy, so it
    // outlives the item if the table is refilled while the user is being shown.
    if (const QTableWidgetItem* item = found_table->item(target, 0))
        display_individual(item->text());
}

// The bool is there to match the button's clicked signal and plays no part.
void bw_page_users::display_previous_user(bool)
{
    step_user(-1);
}

void bw_page_users::display_next_user(bool)
{
    step_user(1);
}
