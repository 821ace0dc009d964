#pragma once

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "account_entry.h"
#include "bw_admin_page.h"
#include "bw_bwid_index.h"
#include "bw_form_control.h"
#include "bw_pushed_change.h"
#include "bw_text_import.h"
#include "cell_editor_record.h"

class QDateEdit;
class QGridLayout;
class QTableWidgetItem;
class bw_picture_fetch;
class bw_table;

// The accounts page: finds accounts in the connection's local table, edits
// names, id numbers and expiry dates in the found table, shows one account in
// the view tab with its logo and fav icon, changes many accounts at once by
// global edit, exports the found list and creates accounts typed or imported.
// The frame's current_index is the shown account's index in account_list.
class bw_page_accounts : public bw_admin_page
{
    Q_OBJECT

public:
    bw_page_accounts(QWidget* parent, QString spec, QString display_settings);
    ~bw_page_accounts() override;

    // Find controls.
    bw_form_control find_acn_name;
    bw_form_control find_acn_id_number;
    bw_form_control find_acn_status;
    bw_form_control find_acn_any_text;
    // Value controls of the global-edit row.
    bw_form_control global_edit_status;
    bw_form_control global_edit_numbers;
    bw_form_control global_edit_expiry_date;

    // View tab: the fifteen controls, in the order of the frame's individual_group.
    bw_form_control individual_name;
    bw_form_control individual_id_number;
    bw_form_control individual_status;
    bw_form_control individual_max_users;
    bw_form_control individual_max_logged_on_users;
    bw_form_control individual_results_credits;
    bw_form_control individual_expiry;
    bw_form_control individual_number_of_users;
    bw_form_control individual_log_entry;
    bw_form_control individual_service_display_name;
    bw_form_control individual_email_results_list;
    bw_form_control individual_payment_method;
    bw_form_control individual_address_1;
    bw_form_control individual_address_2;
    bw_form_control individual_address_3;
    QPointer<QLabel> fav_icon_label;
    QPointer<QPushButton> fav_icon_button;
    QPointer<QLabel> logo_label;
    QPointer<QPushButton> logo_button;
    // The logo's picture is decoded on this page's own fetch, away from
    // the window's thread.
    QPointer<bw_picture_fetch> logo_pictures;
    QPointer<bw_picture_fetch> chosen_logo_pictures;
    // The picture text of the logo shown last: a picture still on its way
    // when another logo, or none, was shown since is not put up.
    QString shown_logo_text;

    // Create tab.
    QPointer<QWidget> create_tab;
    QPointer<bw_table_widget> create_table;
    QPointer<QPushButton> import_button;
    bw_form_control create_end_date;
    QPointer<QPushButton> create_button;
    QString last_import_directory;

    // The connection's local accounts table (the connection owns it).
    QPointer<bw_table> accounts_table;
    // One full entry per row of accounts_table, then the accounts created since.
    QList<account_entry> account_list;
    // The found table's open in-cell expiry editor (combo_editor holds it).
    cell_editor_record cell_editor;
    // The day the expiry colours and the in-cell editor count from; invalid
    // means the system's date (tests fix it).
    QDate fixed_today;

    void clear_page() override;
    QString display_settings() override;
    virtual void set_up_for_user(QString settings, int user_type, QString user_details, bw_table* accounts);

    QDate today() const;
    // Whether a name may be stored for the account; on failure says why and,
    // for a row of the found table, puts the stored name back into it.
    bool check_account_name(QString bwid, QString name, int row);
    // Sets one found-table cell of an account as the page's own write
    // (column 6 takes yyyyMMdd and is shown and coloured as an expiry).
    void refresh_found_cell(int column, QString bwid, QString text);
    // The account-list position of a bwid; -1 when none.
    int account_index(const QString& bwid) const;
    // Whether the found row of an account is locked for the logged-on user.
    bool row_locked(const account_entry& entry) const;
    // Whether creating and saving are barred for the logged-on user.
    bool save_locked() const;
    // Whether the view tab is locked for an account.
    bool view_locked(const account_entry& entry) const;
    // Background and tooltip of an expiry cell.
    void colour_expiry(QTableWidgetItem* item, qint64 expiry) const;
    // The in-cell expiry editor, when one is open.
    QDateEdit* expiry_editor() const;
    // Imported rows of cells into the create table (name, users) after its last used row.
    void import_rows(const QList<QStringList>& rows);
    // The create command of the create table's rows; empty when a row is at fault.
    QString create_command_text();

public slots:
    void find_button_slot(bool clicked);
    void find_accounts_slot();
    void accounts_tab_changed(int new_tab);
    void user_cell_clicked(int row, int column);
    void user_cell_changed(int row, int column);
    void account_expiry_edit_slot(QDate selection);
    void remove_all_cell_widgets() override;
    void update_data(QStringList type_list, QStringList data_list) override;
    void data_available_slot(QString type, QString data) override;

    // View tab.
    void display_previous_account(bool clicked);
    void display_next_account(bool clicked);
    void ic_name_slot(QString text);
    void ic_id_number_slot(QString text);
    void ic_status_slot(int index);
    void ic_expiry_slot(QDate date);
    void ic_max_users_slot(int value);
    void ic_max_logged_on_users_slot(int value);
    void ic_max_results_slot(int value);
    void ic_service_display_name_slot(QString text);
    void ic_email_slot(QString text);
    void ic_payment_method_slot(int index);
    void ic_address_1_slot(QString text);
    void ic_address_2_slot(QString text);
    void ic_address_3_slot(QString text);
    void change_fav_icon();
    void change_logo();
    void show_fav_icon(QString name);
    void show_logo(QString logo_data);
    // A chosen logo's element, once its picture has come: queued for the
    // account it was chosen for, shown while that account is.
    void take_logo(const QString& bwid, const QString& element);

    // Create tab.
    void create_cell_clicked(int row, int column);
    void create_table_cell_move(int new_row, int new_column, int old_row, int old_column);
    void create_accounts_slot();
    void create_import_slot();

public:
    void apply_individual_display_level() override;

protected:
    void show_find_controls(int level) override;
    void commit_cell_edits() override;
    void check_queue_entry(change_queue_entry& entry) override;
    void sending_changes() override;
    void display_individual(QString bwid) override;
    QString shown_bwid() const override;
    QString shown_value(const QString& key) const override;
    QString field_caption(const QString& key) const override;
    QString record_name(const QString& bwid) const override;
    void show_stored_key(const QString& key) override;
    void show_stored_found_cell(const QString& bwid, const QString& key) override;
    const bw_form_control* view_control(const QString& key) const override;
    QStringList view_keys() const override;
    QStringList view_inputs_without_key() const override;
    QStringList named_keys() const override;
    QString value_as_shown(const QString& key, const QString& value) const override;
    QStringList global_edit_targets(const QStringList& bwids) const override;
    int global_edit_apply(const QString& action, const QString& value, const QStringList& bwids) override;
    bool global_edit_other(const QString& action, bool selected) override;

private:
    void build_find_tab();
    void build_view_tab();
    void build_create_tab();
    void fill_account_list();
    void set_create_enabled(bool enabled);
    void apply_pushed_account(const bw_pushed_change& change);
    // The view tab's part of a pushed key of the shown account.
    void show_pushed_value(const QString& key, const QString& value);
    // The view tab's "In use" line of an account.
    static QString count_line(const account_entry& entry);
    void new_accounts_feedback(const QString& data);
    void export_list(bool selected);
    // A view-tab field change of the shown account; false when none may be recorded.
    bool record_view_change(const QString& key, const QString& value);
    // The same for typed text, refused (marked, earlier change withdrawn) when it would open a tag.
    void record_free_text(bw_form_control& control, const QString& key, const QString& text);

    bw_bwid_index<account_entry> account_positions;
};
