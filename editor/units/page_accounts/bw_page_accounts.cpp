// The accounts page's construction: frame, find tab layout, the tab change and the shown account.
#include "bw_page_accounts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

#include "bw_picture_fetch.h"
#include "e_form_control_type.h"

namespace
{
// Builds the accounts page on the shared admin page and answers the questions the page's other
// code asks about locks and the shown account. The constructor hands accounts_frame() to the base
// class, builds the frame and the three tabs, and connects the signals only when the tabs are in
// place. From then on the lock tests read read_only, user_type and logged_on_user afresh at each
// call, while the shown account is found through current_index, a position in account_list.
// display_settings() finally writes the page's settings out as text.
bw_admin_page::frame_names accounts_frame()
{
    bw_admin_page::frame_names names;
    names.root_element = QStringLiteral("account_dl");
    names.change_command = QStringLiteral("editor_accounts_change");
    names.block_element = QStringLiteral("account");
    names.history_type = QStringLiteral("accounts");
    names.history_timeout = 40000;
    names.no_selection_key = QStringLiteral("no_selected_account_warning");
    names.top_find_level = 2;
    names.view_column = 7;
    names.tick_sort_column = 2;
    names.default_individual_maximum = 1;
    names.empty_selection_key = QStringLiteral("global_edit_number_of_selected_accounts_affected_warning");
    names.empty_find_key = QStringLiteral("global_edit_number_of_found_accounts_affected_warning");
    names.affected_key = QStringLiteral("global_edit_number_of_accounts_affected_warning");
    names.none_affected_key = QStringLiteral("global_edit_accounts_none_affected_warning");
    names.save_question_key = QStringLiteral("global_edit_accounts_save_warning");
    return names;
}

} // namespace

bw_page_accounts::bw_page_accounts(QWidget* parent, QString spec, QString display_settings)
    : bw_admin_page(parent, spec, display_settings, accounts_frame())
{
    setObjectName(QStringLiteral("page_accounts"));
    // The starting folder for imports. display_settings() compares with the same folder_path(1),
    // so an unchanged folder is not written to the record.
    last_import_directory = bw_tag_record::folder_path(1);
    build_frame({QStringLiteral("table_header_name"), QStringLiteral("table_header_users"),
                 QStringLiteral("table_header_results"), QStringLiteral("table_header_id_number"),
                 QStringLiteral("table_header_account"), QStringLiteral("table_header_details")},
                QStringLiteral("accounts_table_widths"), 5);
    build_find_tab();
    build_view_tab();
    // The two fetches are made after build_view_tab(), so their pointers are still null while that
    // method runs and it must not use them directly.
    logo_pictures = new bw_picture_fetch(this, page_spec.get_tag(QStringLiteral("individual_logo_decoding")),
                                         page_spec.get_tag(QStringLiteral("individual_logo_decoding_cancel")));
    chosen_logo_pictures = new bw_picture_fetch(this, page_spec.get_tag(QStringLiteral("individual_logo_decoding")),
                                                page_spec.get_tag(QStringLiteral("individual_logo_decoding_cancel")));
    build_create_tab();
    // addTab() below needs a real widget, so a plain one stands in if the pointer is null.
    if (!create_tab)
        create_tab = new QWidget(this);

    // The order of the addTab() calls fixes the indexes: find is 0, view is 1 and create is 2. The
    // tooltip and the enabling below address the view tab by that 1.
    tab_widget->addTab(find_tab, page_spec.get_tag(QStringLiteral("find_accounts_tab_label")));
    tab_widget->addTab(view_tab, page_spec.get_tag(QStringLiteral("view_account_tab_label")));
    tab_widget->setTabToolTip(1, page_spec.get_tag(QStringLiteral("view_account_tab_tooltip")));
    tab_widget->setTabEnabled(1, false);
    tab_widget->addTab(create_tab, page_spec.get_tag(QStringLiteral("create_accounts_tab_label")));
    // Connected only after the tabs are added. The first addTab() on an empty QTabWidget already
    // emits currentChanged, which would run accounts_tab_changed() in the middle of construction.
    connect(tab_widget.data(), &QTabWidget::currentChanged, this, &bw_page_accounts::accounts_tab_changed);
    connect(found_table.data(), &QTableWidget::cellClicked, this, &bw_page_accounts::user_cell_clicked);

    // The levels come last, when the tabs' controls exist. The virtual methods overridden here can
    // be reached from this constructor, but not from the base class's.
    apply_find_detail_level();
    apply_individual_display_level();
}

bw_page_accounts::~bw_page_accounts() = default;

// Fills find_grid from the top: rows 0 and 1 take the find controls, row 2 the found number and
// the find button, row 3 the separator and row 4 the global edit.
void bw_page_accounts::build_find_tab()
{
    QGridLayout* grid = find_grid;
    const int line = e_form_control_type::line_edit;
    const int combo = e_form_control_type::combo_box;
    find_acn_name = place_control(line, grid, QStringLiteral("find_acn_name"), 0, 0, 1);
    find_acn_id_number = place_control(line, grid, QStringLiteral("find_acn_id_number"), 0, 2, 1);
    find_acn_status = place_control(combo, grid, QStringLiteral("find_acn_status"), 0, 4, 1);
    grid->addWidget(find_minus_button, 0, 6);
    grid->addWidget(find_plus_button, 0, 7);
    find_acn_any_text = place_control(line, grid, QStringLiteral("find_acn_any_text"), 1, 0, 7);
    // Only the text fields get the search style and the Enter key. Enter goes straight to
    // find_accounts_slot(), while the button goes through find_button_slot().
    for (bw_form_control* control : {&find_acn_name, &find_acn_id_number, &find_acn_any_text})
    {
        if (!control->line_edit)
            continue;
        control->line_edit->setStyleSheet(search_style());
        connect(control->line_edit.data(), &QLineEdit::returnPressed, this, &bw_page_accounts::find_accounts_slot);
    }
    grid->addWidget(found_number_label, 2, 0);
    grid->addWidget(find_button, 2, 6, 1, 2);
    grid->addWidget(separator_line, 3, 0, 1, 8);

    if (QWidget* widget = control_widget(global_edit_what_to_change))
        grid->addWidget(widget, 4, 0, 1, 2);
    if (QWidget* widget = control_widget(global_edit_range))
        grid->addWidget(widget, 4, 3);
    // The three value controls are placed at the same spot, row 4 from column 4, so no more than
    // one should be visible at a time.
    global_edit_status = place_control(combo, grid, QStringLiteral("global_edit_status"), 4, 4, 2);
    global_edit_numbers =
        place_control(e_form_control_type::spin_box, grid, QStringLiteral("global_edit_numbers"), 4, 4, 2);
    global_edit_expiry_date =
        place_control(e_form_control_type::date_edit, grid, QStringLiteral("global_edit_expiry_date"), 4, 4, 2);
    if (QWidget* widget = control_widget(global_edit_change_button))
        grid->addWidget(widget, 4, 6, 1, 2);
    // The numbers in global_edit_value_of are positions in this list, so both must change
    // together. For example, "set_max_users" gives 1, which is global_edit_numbers, shared by
    // three actions.
    global_edit_values = {global_edit_status, global_edit_numbers, global_edit_expiry_date};
    global_edit_value_of = {{QStringLiteral("set_status"), 0},
                            {QStringLiteral("set_result_credits"), 1},
                            {QStringLiteral("set_max_users"), 1},
                            {QStringLiteral("set_max_logged_on_users"), 1},
                            {QStringLiteral("set_expiry"), 2}};

    find_bottom_row->addStretch(5);
    find_bottom_row->addWidget(save_button);
    connect(find_button.data(), &QPushButton::clicked, this, &bw_page_accounts::find_button_slot);
    // QTableWidget emits cellChanged for writes made by code as well as for typed ones, so the
    // slot hears both unless the table's signals are blocked.
    connect(found_table.data(), &QTableWidget::cellChanged, this, &bw_page_accounts::user_cell_changed);
}

// Name, id number and status show at every level; the any-text field needs level 1 or higher.
void bw_page_accounts::show_find_controls(int level)
{
    for (bw_form_control* control : {&find_acn_name, &find_acn_id_number, &find_acn_status})
        control->show_and_enable();
    if (level >= 1)
        find_acn_any_text.show_and_enable();
    else
        find_acn_any_text.hide_and_disable();
}

// Runs on every tab change, whichever tab is new. check_for_save() comes first, while the change
// history is still there.
void bw_page_accounts::accounts_tab_changed(int)
{
    check_for_save(true);
    clear_change_history();
}

void bw_page_accounts::set_create_enabled(bool enabled)
{
    for (QWidget* widget : {static_cast<QWidget*>(create_table.data()), static_cast<QWidget*>(import_button.data()),
                            static_cast<QWidget*>(create_button.data())})
    {
        // A QPointer turns null when its widget is deleted, so each one is tested.
        if (widget)
            widget->setEnabled(enabled);
    }
}

// read_only locks everybody; the account flag locks only user types below 5. With the flag at 1,
// type 4 is locked and type 5 is not.
bool bw_page_accounts::save_locked() const
{
    return read_only
           || (logged_on_user.get_tag_int(QStringLiteral("edit_rs.cannot_edit_accounts")) == 1 && user_type < 5);
}

// A special entry is locked for every user. With the flag at 1, a user of type 5 may still edit an
// ordinary account's row here, but view_locked() bars the same account in the view tab.
bool bw_page_accounts::row_locked(const account_entry& entry) const
{
    return read_only || entry.special
           || (logged_on_user.get_tag_int(QStringLiteral("edit_rs.cannot_edit_accounts")) == 1 && user_type != 5);
}

bool bw_page_accounts::view_locked(const account_entry& entry) const
{
    // The view tab's lock holds for the super user too.
    return read_only || entry.special
           || logged_on_user.get_tag_int(QStringLiteral("edit_rs.cannot_edit_accounts")) == 1;
}

int bw_page_accounts::account_index(const QString& bwid) const
{
    return account_positions.find(account_list, bwid);
}

// An index outside the list, such as -1, means no account is shown and gives an empty string.
QString bw_page_accounts::shown_bwid() const
{
    return current_index >= 0 && current_index < account_list.size() ? account_list.at(current_index).bwid : QString();
}

QString bw_page_accounts::shown_value(const QString& key) const
{
    if (current_index < 0 || current_index >= account_list.size())
        return QString();
    return account_list.at(current_index).record.get_tag(key);
}

void bw_page_accounts::sending_changes()
{
    // Saving comes back with the server's echo.
    set_save_buttons_enabled(false);
}

// While user_type is 0 the text is built here from display_record as it stands, inside the frame's
// root element; for other types the base class builds it.
QString bw_page_accounts::display_settings()
{
    if (found_table && last_import_directory != bw_tag_record::folder_path(1))
        display_record.set_tag(QStringLiteral("last_import_directory"), last_import_directory);
    // Before a set-up (and after a log-off) the levels are clamped to the
    // smallest rights: the stored ones stay for the next user.
    if (user_type == 0)
        return QLatin1Char('<') + frame.root_element + QLatin1Char('>') + display_record.data + QStringLiteral("</")
               + frame.root_element + QStringLiteral(">\n");
    return bw_admin_page::display_settings();
}
