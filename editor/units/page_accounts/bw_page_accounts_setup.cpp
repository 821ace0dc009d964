// The accounts page's set-up for the logged-on user: rights, levels, the
// account list, and clearing the page.
#include "bw_page_accounts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QTableWidget>

#include "bw_table.h"

namespace
{
// Puts a menu back on its first entry. A control without a combo box, or with an empty one, is
// left as it is.
void first_entry(bw_form_control& control)
{
    if (control.combo_box && control.combo_box->count() > 0)
        control.combo_box->setCurrentIndex(0);
}
} // namespace

QDate bw_page_accounts::today() const
{
    // A valid fixed_today stands in for the clock; otherwise the system date counts.
    return fixed_today.isValid() ? fixed_today : QDate::currentDate();
}

void bw_page_accounts::set_up_for_user(QString settings, int user_type_in, QString user_details, bw_table* accounts)
{
    // The flag is put back as it was found, not simply lowered: after clear_page it is still true,
    // and display_individual lowers it at its end.
    const bool was_filling = filling;
    filling = true;
    stop_sparkle();
    database_settings.data = settings;
    user_type = user_type_in;
    logged_on_user.data = user_details;
    read_only = logged_on_user.get_tag_int(QStringLiteral("edit_rs.read_only")) == 1;

    const bool locked = save_locked();
    set_create_enabled(!locked);
    set_save_buttons_enabled(!locked);

    // A missing period reads as 0, and anything under 5 days becomes a year: 30 stays 30, while 0
    // or 4 gives 365. The result is only the suggested end date of a new account.
    qint64 period = database_settings.get_tag_int(QStringLiteral("new_accounts_period"), 0);
    if (period < 5)
        period = 365;
    create_end_date.set_value(QString(), today().addDays(period).toString(QStringLiteral("yyyyMMdd")));

    accounts_table = accounts;
    stored_table = accounts;

    // Type 4 reaches find detail 2 with global_edit and 1 without it, and type 5 gets 2
    // regardless. Other types keep the value max_find_detail already had.
    const bool global_edit = logged_on_user.get_tag_int(QStringLiteral("edit_rs.global_edit")) == 1;
    if (user_type == 4)
        max_find_detail = global_edit ? 2 : 1;
    else if (user_type == 5)
        max_find_detail = 2;

    // Both levels must be read before the apply calls below, which work from these fields.
    find_advanced_detail = int(display_record.get_tag_int(QStringLiteral("find_advanced_detail"), 0));
    individual_display_level = int(display_record.get_tag_int(QStringLiteral("individual_display_level"), 0));
    apply_individual_display_level();
    const QString import_folder = display_record.get_tag(QStringLiteral("last_import_directory"));
    if (!import_folder.isEmpty())
        last_import_directory = import_folder;
    apply_find_detail_level();

    if (history_button)
        history_button->setVisible(logged_on_user.get_tag_int(QStringLiteral("edit_rs.view_change_history")) == 1
                                   || user_type == 5);
    individual_change_history.date_format = database_settings.get_tag(QStringLiteral("date_format_long_no_day"));
    for (bw_form_control* control : {&global_edit_range, &global_edit_status, &find_acn_status})
        first_entry(*control);

    fill_account_list();
    if (create_table && create_table->rowCount() == 0)
        create_table->setRowCount(1);

    filling = was_filling;
    find_accounts_slot();
    resume_lost_saves();
}

void bw_page_accounts::fill_account_list()
{
    // Emptied before the table is tested, so a null table leaves no entries behind.
    account_list.clear();
    account_positions.clear();
    if (!accounts_table)
        return;
    if (accounts_table->row_count > 1000)
        emit text_pulse(page_spec.get_tag(QStringLiteral("preparing_accounts_table")));
    // Each row gives one entry, so an entry's index in account_list equals its row in the table.
    // Skipping rows here would break that match.
    account_list.reserve(int(accounts_table->row_count));
    // Rows of removed records stay, with an empty bwid that no find lists.
    for (qint64 row = 0; row < accounts_table->row_count; ++row)
        account_list.append(account_entry::full(accounts_table->get_record_at(row), true));
    // Rebuilt last, from the finished list, because the positions have to describe that list.
    account_positions.rebuild(account_list);
}

void bw_page_accounts::clear_page()
{
    // The levels the user chose outlive the log-off: the settings written at the end keep them.
    if (user_type != 0)
        display_settings();
    bw_admin_page::clear_page();
    find_advanced_detail = 0;
    individual_display_level = 0;
    apply_find_detail_level();
    apply_individual_display_level();
    cell_editor.reset();
    if (create_table)
    {
        create_table->clearContents();
        // One blank row is kept, as set_up_for_user gives an empty create table.
        create_table->setRowCount(1);
    }
    for (bw_form_control* control : {&find_acn_name, &find_acn_id_number, &find_acn_status, &find_acn_any_text})
        control->clear();
    for (bw_form_control* control : {&global_edit_status, &global_edit_numbers})
        control->clear();
    accounts_table = nullptr;
    // A find after the clear finds nothing and reads no forgotten table.
    account_list.clear();
    account_positions.clear();
    clear_view_tab();
    show_fav_icon(QString());
    show_logo(QString());
    // The frame closes every tab but the find tab; the create tab stays open.
    if (tab_widget && tab_widget->count() > 2)
        tab_widget->setTabEnabled(2, true);
    // Left raised on purpose: while it is true, record_view_change and record_free_text queue
    // nothing.
    filling = true;
}
