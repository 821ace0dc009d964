// The accounts page's view tab: one account's fields, their locks, previous and next, the result-credits log entry, display levels and the change history.
#include "bw_page_accounts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "bw_account_picture.h"
#include "bw_free_text.h"
#include "e_form_control_type.h"

namespace
{
// Written into the empty log field as a reminder. ic_max_results_slot compares the field with this
// same constant, so the prompt is never taken for a reason.
const QString credits_prompt = QStringLiteral("Enter something here if you change the results credits!");

// Only the first character changes, so "acme ltd" becomes "Acme ltd"; an empty text comes back
// empty.
QString upper_first(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

// Reddens a line edit whose text was refused. An empty style sheet takes the colour off again, and
// controls of other kinds are passed over.
void mark_refused(const bw_form_control& control, bool refused)
{
    if (control.line_edit)
        control.line_edit->setStyleSheet(refused ? QStringLiteral("background-color: #ff8888;") : QString());
}
} // namespace

// Lays out the account fields and wires their signals. The frame's buttons, view_grid, view_tab
// and view_bottom_row must exist by now, as they are used without a test.
void bw_page_accounts::build_view_tab()
{
    previous_button->setText(page_spec.get_tag(QStringLiteral("individual_previous_account_label")));
    next_button->setText(page_spec.get_tag(QStringLiteral("individual_next_account_label")));
    // The frame's buttons step through the found table; these names are the page's.
    disconnect(previous_button.data(), &QPushButton::clicked, this, &bw_admin_page::display_previous_record);
    // Both of the frame's connections have to go: the page's slots call the same frame methods, so
    // one click would otherwise step twice.
    disconnect(next_button.data(), &QPushButton::clicked, this, &bw_admin_page::display_next_record);
    connect(previous_button.data(), &QPushButton::clicked, this, &bw_page_accounts::display_previous_account);
    connect(next_button.data(), &QPushButton::clicked, this, &bw_page_accounts::display_next_account);

    QGridLayout* grid = view_grid;
    grid->setSpacing(10);
    auto* blank = new QLabel(QStringLiteral(" "), view_tab);
    blank->setMaximumHeight(30);
    grid->addWidget(blank, 0, 0);

    // Each control's caption in its column, the widget in the next; the
    // three address lines share one definition, so each gets its own name.
    auto place = [this, grid](int type, const QString& key, const QString& name, int row, int column) {
        bw_form_control control = make_control(type, key, name);
        QWidget* widget = control_widget(control);
        // A control with a caption takes two columns, one without takes only the given column.
        // Captions at columns 0, 2 and 4 therefore fill a grid six columns wide.
        if (control.label)
        {
            grid->addWidget(control.label, row, column, Qt::AlignRight);
            if (widget)
                grid->addWidget(widget, row, column + 1);
        }
        else if (widget)
            grid->addWidget(widget, row, column);
        return control;
    };
    const int line = e_form_control_type::line_edit;
    const int combo = e_form_control_type::combo_box;
    const int spin = e_form_control_type::spin_box;
    individual_name = place(line, QStringLiteral("individual_name"), QString(), 1, 0);
    individual_id_number = place(line, QStringLiteral("individual_id_number"), QString(), 1, 2);
    individual_status = place(combo, QStringLiteral("individual_status"), QString(), 1, 4);
    individual_max_users = place(spin, QStringLiteral("individual_max_users"), QString(), 2, 0);
    individual_max_logged_on_users = place(spin, QStringLiteral("individual_max_logged_on_users"), QString(), 2, 2);
    individual_results_credits = place(spin, QStringLiteral("individual_results_credits"), QString(), 2, 4);
    individual_expiry = place(e_form_control_type::date_edit, QStringLiteral("individual_expiry"), QString(), 3, 0);
    individual_number_of_users =
        place(e_form_control_type::label, QStringLiteral("individual_number_of_users"), QString(), 3, 2);
    individual_log_entry = place(line, QStringLiteral("individual_log_entry"), QString(), 3, 4);
    individual_service_display_name = place(line, QStringLiteral("individual_service_display_name"), QString(), 4, 0);
    individual_email_results_list = place(line, QStringLiteral("individual_email_results_list"), QString(), 5, 0);
    individual_payment_method = place(combo, QStringLiteral("payment_method"), QString(), 5, 2);
    const QString address = QStringLiteral("individual_org_address");
    individual_address_1 = place(line, address, address + QStringLiteral("_1"), 6, 0);
    individual_address_2 = place(line, address, address + QStringLiteral("_2"), 6, 2);
    individual_address_3 = place(line, address, address + QStringLiteral("_3"), 6, 4);

    logo_button = new QPushButton(page_spec.get_tag(QStringLiteral("individual_logo_button.label_load")), view_tab);
    logo_button->setToolTip(page_spec.get_tag(QStringLiteral("individual_logo_button.tool_tip")));
    logo_button->setObjectName(QStringLiteral("individual_logo_button"));
    logo_label = new QLabel(view_tab);
    logo_label->setObjectName(QStringLiteral("individual_logo_label"));
    // Room for a whole stored logo: the row is otherwise a line edit high.
    logo_label->setMinimumHeight(bw_account_picture::logo_max_height);
    fav_icon_button = new QPushButton(page_spec.get_tag(QStringLiteral("individual_icon_button.label_load")), view_tab);
    fav_icon_button->setToolTip(page_spec.get_tag(QStringLiteral("individual_icon_button.tool_tip")));
    fav_icon_button->setObjectName(QStringLiteral("individual_icon_button"));
    fav_icon_label = new QLabel(view_tab);
    fav_icon_label->setObjectName(QStringLiteral("individual_icon_label"));
    grid->addWidget(logo_button, 4, 2);
    grid->addWidget(logo_label, 4, 3);
    grid->addWidget(fav_icon_button, 4, 4);
    grid->addWidget(fav_icon_label, 4, 5);
    // Neither button takes the keyboard focus, and both stay disabled until display_individual
    // opens an account that is not locked.
    for (QPushButton* button : {logo_button.data(), fav_icon_button.data()})
    {
        button->setFocusPolicy(Qt::NoFocus);
        button->setDisabled(true);
    }

    // Taken out of the bottom row first, so that each button belongs to one layout only when the
    // grid receives it.
    view_bottom_row->removeWidget(history_button);
    view_bottom_row->removeWidget(individual_save_button);
    grid->addWidget(history_button, 8, 0, 1, 2);
    grid->addWidget(individual_save_button, 8, 5);
    if (individual_change_history.code_table)
    {
        // The history table spans all six columns, and its row alone is given stretch, so spare
        // height goes to the history and not between the fields.
        grid->addWidget(individual_change_history.code_table, 9, 0, 1, 6);
        grid->setRowStretch(9, 1);
    }

    // The group holds copies of the controls, so it can only be filled after the last place call.
    // A copy points to the same widgets as the member, which is why locking or marking through the
    // group shows on the screen. A new field must be added here too, or it escapes the locks.
    individual_group = {individual_name,
                        individual_id_number,
                        individual_status,
                        individual_max_users,
                        individual_max_logged_on_users,
                        individual_results_credits,
                        individual_expiry,
                        individual_number_of_users,
                        individual_log_entry,
                        individual_service_display_name,
                        individual_email_results_list,
                        individual_payment_method,
                        individual_address_1,
                        individual_address_2,
                        individual_address_3};
    // Everything starts locked; display_individual unlocks the fields according to the account
    // shown.
    for (bw_form_control& control : individual_group)
        control.set_disabled(true);

    // textEdited is sent for the user's typing and not for setText, so filling a field from a
    // record does not come back as an edit.
    auto edited = [this](const bw_form_control& control, void (bw_page_accounts::*slot)(QString), const char* key) {
        if (control.line_edit)
            connect(control.line_edit.data(), &QLineEdit::textEdited, this, slot);
        show_queued_text_when_left(control.line_edit, QLatin1String(key));
    };
    // individual_log_entry gets no slot here: its text is only read when the credits change, in
    // ic_max_results_slot.
    edited(individual_name, &bw_page_accounts::ic_name_slot, "name");
    edited(individual_id_number, &bw_page_accounts::ic_id_number_slot, "id_number");
    edited(individual_service_display_name, &bw_page_accounts::ic_service_display_name_slot, "service_display_name");
    edited(individual_email_results_list, &bw_page_accounts::ic_email_slot, "email_results_to");
    edited(individual_address_1, &bw_page_accounts::ic_address_1_slot, "address_1");
    edited(individual_address_2, &bw_page_accounts::ic_address_2_slot, "address_2");
    edited(individual_address_3, &bw_page_accounts::ic_address_3_slot, "address_3");
    // Unlike textEdited, valueChanged is also sent when code sets the value, as are the combo and
    // date signals below. What keeps a display from being queued as an edit is the filling flag,
    // tested in record_view_change.
    auto counted = [this](const bw_form_control& control, void (bw_page_accounts::*slot)(int)) {
        if (control.spin_box)
            connect(control.spin_box.data(), QOverload<int>::of(&QSpinBox::valueChanged), this, slot);
    };
    counted(individual_max_users, &bw_page_accounts::ic_max_users_slot);
    counted(individual_max_logged_on_users, &bw_page_accounts::ic_max_logged_on_users_slot);
    counted(individual_results_credits, &bw_page_accounts::ic_max_results_slot);
    if (individual_status.combo_box)
        connect(individual_status.combo_box.data(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &bw_page_accounts::ic_status_slot);
    if (individual_payment_method.combo_box)
        connect(individual_payment_method.combo_box.data(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &bw_page_accounts::ic_payment_method_slot);
    if (individual_expiry.date_edit)
        connect(individual_expiry.date_edit.data(), &QDateEdit::dateChanged, this, &bw_page_accounts::ic_expiry_slot);
    connect(logo_button.data(), &QPushButton::clicked, this, &bw_page_accounts::change_logo);
    connect(fav_icon_button.data(), &QPushButton::clicked, this, &bw_page_accounts::change_fav_icon);
}

// Shows the account with this bwid in the view tab. The filling flag is up for the whole fill, so
// the signals sent by spin boxes, menus and the date edit queue nothing. A bwid that account_index
// does not find changes no field, and the negative current_index left behind makes
// record_view_change refuse edits.
void bw_page_accounts::display_individual(QString bwid)
{
    filling = true;
    stop_sparkle();
    // Called while current_index still points at the account being left; the new index is only set
    // further down.
    check_for_save(true);
    open_view_tab();
    clear_change_history();
    // The red marks belong to texts typed for the previous account, so they go before the new one
    // is shown.
    for (const bw_form_control& control : individual_group)
        mark_refused(control, false);

    current_index = account_index(bwid);
    if (current_index >= 0)
    {
        const account_entry& entry = account_list.at(current_index);
        // A save on its way stays shown: the screen stands on what it sends.
        const bw_tag_record record = with_unsent_edits(entry.bwid, entry.record);
        // The lock is worked out anew for each account and set in both directions, since the
        // previous account may have left the fields in the other state.
        const bool locked = view_locked(entry);
        for (bw_form_control& control : individual_group)
            control.set_disabled(locked);
        for (QPushButton* button : {individual_save_button.data(), fav_icon_button.data(), logo_button.data()})
        {
            if (button)
                button->setDisabled(locked);
        }
        // Nobody closes or reopens the account they work in.
        if (logged_on_user.get_tag(QStringLiteral("account_id")) == entry.bwid)
            individual_status.set_disabled(true);
        if (tab_widget)
            tab_widget->setCurrentIndex(1);
        show_title(record.get_tag(QStringLiteral("name")));

        individual_name.set_value(QString(), record.get_tag(QStringLiteral("name")));
        individual_id_number.set_value(QString(), record.get_tag(QStringLiteral("id_number")));
        // Pairs each control with its tag in the record. The tags are the same keys the edit slots
        // queue under, so a change of a name has to be made in both places.
        const QList<QPair<bw_form_control*, QString>> fields = {
            {&individual_status, QStringLiteral("status")},
            {&individual_expiry, QStringLiteral("expiry")},
            {&individual_max_users, QStringLiteral("maximum_users")},
            {&individual_max_logged_on_users, QStringLiteral("maximum_logged_on_users")},
            {&individual_results_credits, QStringLiteral("result_credits")},
            {&individual_service_display_name, QStringLiteral("service_display_name")},
            {&individual_email_results_list, QStringLiteral("email_results_to")},
            {&individual_address_1, QStringLiteral("address_1")},
            {&individual_address_2, QStringLiteral("address_2")},
            {&individual_address_3, QStringLiteral("address_3")}};
        for (const auto& field : fields)
            field.first->set_value(QString(), record.get_tag(field.second));
        // The counts come from the list entry and not from the record, so unsent edits do not
        // affect them.
        individual_number_of_users.set_value(QString(), count_line(entry));
        // An account with no payment method is shown as value 0 instead of leaving the previous
        // account's choice on the screen.
        const QString payment = record.get_tag(QStringLiteral("payment_method"));
        individual_payment_method.set_value(QString(), payment.isEmpty() ? QStringLiteral("0") : payment);
        show_fav_icon(record.get_tag(QStringLiteral("fav_icon_name")));
        show_logo(record.get_tag(QStringLiteral("logo_data")));
        // Comes after the icon and logo have been shown, so the display level has the last word on
        // whether they are visible.
        apply_individual_display_level();
    }
    // Lowered on both paths, found or not. If it stayed up, every later edit would be dropped
    // without a sign.
    filling = false;
}

// The numbers as the found table shows them: a record without them counts none.
QString bw_page_accounts::count_line(const account_entry& entry)
{
    // Gives for example "3 users, 12 results".
    return QString::number(entry.number_of_users) + QStringLiteral(" users, ")
           + QString::number(entry.number_of_results) + QStringLiteral(" results");
}

void bw_page_accounts::display_previous_account(bool clicked)
{
    display_previous_record(clicked);
}

void bw_page_accounts::display_next_account(bool clicked)
{
    display_next_record(clicked);
}

void bw_page_accounts::apply_individual_display_level()
{
    // The frame's part runs first; the page then adds its own four picture widgets, which appear
    // from level 1 upwards.
    bw_admin_page::apply_individual_display_level();
    const bool shown = individual_display_level >= 1;
    // The casts give the list one element type, as labels and buttons mixed would not compile
    // here. The widgets are tested for null because the level may be applied before build_view_tab
    // has made them.
    for (QWidget* widget : {static_cast<QWidget*>(fav_icon_label.data()), static_cast<QWidget*>(fav_icon_button.data()),
                            static_cast<QWidget*>(logo_label.data()), static_cast<QWidget*>(logo_button.data())})
    {
        if (widget)
            widget->setVisible(shown);
    }
}

// The gate that the view tab's edits pass through on their way to record_individual_change. It
// returns false, with nothing queued, during a fill, without a current account, or for a special
// entry. The upper bound is tested because account_list can be emptied or refilled while an index
// is still held. ic_max_results_slot relies on the result to know whether its change was taken.
bool bw_page_accounts::record_view_change(const QString& key, const QString& value)
{
    if (filling || current_index < 0 || current_index >= account_list.size() || account_list.at(current_index).special)
        return false;
    record_individual_change(key, value);
    return true;
}

// Checks typed text before it is queued. The mark is set on every call, so it disappears as soon
// as the text becomes acceptable again.
void bw_page_accounts::record_free_text(bw_form_control& control, const QString& key, const QString& text)
{
    if (filling)
        return;
    // Tagged text has no escaping: a refused text is marked and whatever
    // this field queued before is withdrawn, so nothing half-typed is sent.
    const bool refused = !bw_free_text::acceptable(text);
    mark_refused(control, refused);
    if (refused)
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("free_text_warning")));
        // The withdrawal is done by recording the value that shown_value gives for this key in
        // place of the typed one.
        record_view_change(key, shown_value(key));
        return;
    }
    record_view_change(key, text);
}

void bw_page_accounts::ic_name_slot(QString text)
{
    // The capital is put on before the check and the queuing; this slot does not touch what stands
    // in the edit.
    record_free_text(individual_name, QStringLiteral("name"), upper_first(text));
}

void bw_page_accounts::ic_id_number_slot(QString text)
{
    record_free_text(individual_id_number, QStringLiteral("id_number"), text);
}

void bw_page_accounts::ic_service_display_name_slot(QString text)
{
    record_free_text(individual_service_display_name, QStringLiteral("service_display_name"), text);
}

void bw_page_accounts::ic_email_slot(QString text)
{
    record_free_text(individual_email_results_list, QStringLiteral("email_results_to"), text);
}

void bw_page_accounts::ic_address_1_slot(QString text)
{
    record_free_text(individual_address_1, QStringLiteral("address_1"), text);
}

void bw_page_accounts::ic_address_2_slot(QString text)
{
    record_free_text(individual_address_2, QStringLiteral("address_2"), text);
}

void bw_page_accounts::ic_address_3_slot(QString text)
{
    record_free_text(individual_address_3, QStringLiteral("address_3"), text);
}

namespace
{
// The combo entry's data when it is a short integer; empty otherwise.
QString combo_number(const bw_form_control& control, int index)
{
    // A combo box sends index -1 when it has no current entry, and that must not be looked up as
    // an item.
    if (!control.combo_box || index < 0)
        return QString();
    bool ok = false;
    // The round trip through a number also normalises the text: "007" gives "7", while "none" or
    // "40000", which is too large for a short, gives an empty string.
    const short number = control.combo_box->itemData(index).toString().toShort(&ok);
    return ok ? QString::number(number) : QString();
}
} // namespace

void bw_page_accounts::ic_status_slot(int index)
{
    // An entry without a usable number records nothing, so a caption-only entry cannot overwrite
    // the stored status.
    const QString value = combo_number(individual_status, index);
    if (!value.isEmpty())
        record_view_change(QStringLiteral("status"), value);
}

void bw_page_accounts::ic_payment_method_slot(int index)
{
    // The same rule as for the status: only an entry that carries a number is recorded.
    const QString value = combo_number(individual_payment_method, index);
    if (!value.isEmpty())
        record_view_change(QStringLiteral("payment_method"), value);
}

void bw_page_accounts::ic_expiry_slot(QDate picked)
{
    // What the edit shows now: a date below its minimum moves it to the
    // minimum inside this signal, and the date picked comes after that.
    const QDate date = individual_expiry.date_edit ? individual_expiry.date_edit->date() : picked;
    // no_date and anything before it mean that no date is set, so they are not recorded. A real
    // date is sent as eight digits: 31 January 2026 becomes 20260131.
    if (date.isValid() && date > bw_form_control::no_date())
        record_view_change(QStringLiteral("expiry"), date.toString(QStringLiteral("yyyyMMdd")));
}

void bw_page_accounts::ic_max_users_slot(int value)
{
    record_view_change(QStringLiteral("maximum_users"), QString::number(value));
}

void bw_page_accounts::ic_max_logged_on_users_slot(int value)
{
    record_view_change(QStringLiteral("maximum_logged_on_users"), QString::number(value));
}

// Queues the new credits together with a log entry that explains them. With 50 shown and "Bonus"
// typed as the reason, a step to 60 queues the entry "Bonus - Adjusted to: 60", and going back to
// 50 withdraws it. The slot runs for each step of the spin box, so the entry has to be rebuilt or
// withdrawn on each call.
void bw_page_accounts::ic_max_results_slot(int value)
{
    const QString credits = QString::number(value);
    // If the credits were not taken, because of a fill or a special account, the log must not be
    // touched either.
    if (!record_view_change(QStringLiteral("result_credits"), credits))
        return;
    const QString log_key = QStringLiteral("result_credits_log_entry");
    // The log entry travels only with a change of the credits.
    if (credits == shown_value(QStringLiteral("result_credits")))
    {
        // Back at the shown credits there is nothing to explain, so the entry returns to its shown
        // value as well.
        record_view_change(log_key, shown_value(log_key));
        return;
    }
    QLineEdit* log_entry = individual_log_entry.line_edit;
    // The reason is read afresh from the field, which never receives the "Adjusted to" ending.
    // Stepping from 60 to 61 therefore gives one ending with 61, not two in a row.
    const QString reason = log_entry ? log_entry->text() : QString();
    if (reason.isEmpty() || reason == credits_prompt)
    {
        // A reason queued with earlier credits no longer says what they are.
        record_view_change(log_key, shown_value(log_key));
        // The prompt is only put into an empty field; if it already stands there, it is left
        // alone.
        if (log_entry && reason.isEmpty())
            log_entry->setText(credits_prompt);
        return;
    }
    // The reason is free text like any other field, so it goes through the same check and the same
    // red mark.
    record_free_text(individual_log_entry, log_key, reason + QStringLiteral(" - Adjusted to: ") + credits);
}
