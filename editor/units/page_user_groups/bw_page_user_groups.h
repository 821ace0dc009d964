#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "account_entry.h"
#include "bw_admin_page.h"
#include "bw_bwid_index.h"
#include "bw_form_control.h"
#include "bw_pushed_change.h"
#include "cell_editor_record.h"
#include "user_group_entry.h"

class QGridLayout;
class bw_table;

// The user groups page: finds groups in the connection's local table, edits
// their names and descriptions in the found table and their account in an
// in-cell combo, shows one group in the view tab, changes many groups at once
// by global edit, exports the found list and creates groups typed or imported.
class bw_page_user_groups : public bw_admin_page
{
    Q_OBJECT

public:
    bw_page_user_groups(QWidget* parent, QString spec, QString display_settings);
    ~bw_page_user_groups() override;

    // Find controls.
    bw_form_control find_ug_name;
    bw_form_control find_ug_description;
    bw_form_control find_ug_status;
    bw_form_control find_ug_accounts;
    bw_form_control find_ug_linked_content;
    bw_form_control find_ug_any_text;
    // Value controls of the global-edit row.
    bw_form_control global_edit_account;
    bw_form_control global_edit_status;
    bw_form_control global_edit_linked_content;

    // View tab.
    bw_form_control individual_name;
    bw_form_control individual_description;
    bw_form_control individual_status;
    bw_form_control individual_accounts_box;
    bw_form_control individual_linked_content_box;

    // Create tab.
    QPointer<QWidget> create_tab;
    QPointer<bw_table_widget> create_table;
    QPointer<QPushButton> import_button;
    QPointer<QPushButton> create_button;
    bw_form_control create_account_menu;
    QString last_import_directory;

    // Log-on tables (the connection owns them).
    QPointer<bw_table> accounts_table;
    QPointer<bw_table> groups_table;
    QPointer<bw_table> content_table;

    QList<user_group_entry> group_list;
    QHash<QString, QString> account_names;
    QList<account_entry> account_list;
    cell_editor_record cell_editor;
    // The stored record of the group in the view tab; empty when none.
    bw_tag_record shown_record;
    // The user's own account, below type 4 the only one offered.
    QString own_account;

    void clear_page() override;
    QString display_settings() override;
    virtual void set_up_for_user(QString settings, int user_type, QString user_details, bw_table* accounts,
                                 bw_table* usergroups, bw_table* content_records);
    // Sets one found-table cell of a group as the page's own write.
    void refresh_found_cell(int column, QString bwid, QString text);
    // The list entry of a group read from its record.
    user_group_entry read_group(const QString& record_text) const;
    // The group-list position of a bwid; -1 when none.
    int group_index(const QString& bwid) const;
    // Whether the found row of a group is locked for the logged-on user.
    bool row_locked(const user_group_entry& entry) const;
    // Whether creating and saving are barred for the logged-on user.
    bool save_locked() const;
    // Imported rows of cells into the create table (name, description) after its last used row.
    void import_rows(const QList<QStringList>& rows);

public slots:
    void find_button_slot(bool clicked);
    void find_user_groups_slot();
    void user_groups_tab_changed(int new_tab);
    void user_cell_clicked(int row, int column);
    void user_cell_changed(int row, int column);
    void account_edit(int selection);
    void remove_all_cell_widgets() override;
    void update_data(QStringList type_list, QStringList data_list) override;
    void data_available_slot(QString type, QString data) override;
    void display_previous_group(bool clicked);
    void display_next_group(bool clicked);
    void ic_name_slot(QString text);
    void ic_description_slot(QString text);
    void ic_status_slot(int index);
    void ic_account_id_slot(int row, int column);
    void ic_linked_content_slot(int row, int column);
    void create_cell_clicked(int row, int column);
    void create_table_cell_move(int new_row, int new_column, int old_row, int old_column);
    void create_user_groups_slot();
    void create_import_slot();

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
    QList<bw_form_control*> offering_lists(const QString& table) override;
    QString offered_record_gone(const QString& table, const QString& bwid) override;
    QList<bw_form_control*> offered_record_created(const QString& table, const bw_tag_record& record) override;
    bw_table* offered_table(const QString& table) const override;
    void show_stored_key(const QString& key) override;
    void show_stored_found_cell(const QString& bwid, const QString& key) override;
    const bw_form_control* view_control(const QString& key) const override;
    QStringList view_keys() const override;
    QStringList named_keys() const override;
    QStringList global_edit_targets(const QStringList& bwids) const override;
    int global_edit_apply(const QString& action, const QString& value, const QStringList& bwids) override;
    bool global_edit_other(const QString& action, bool selected) override;

private:
    void build_find_tab();
    void build_view_tab();
    void build_create_tab();
    void fill_account_choices();
    void fill_group_list();
    void fill_content_choices();
    // Content a group's members may be given: open to a role by group
    // membership (by the access its lender gives, where it borrows it), of
    // the person's account below type 4.
    bool linkable_content(bw_tag_record record, const bw_tag_record& lender) const;
    void apply_pushed_group(const bw_pushed_change& change);
    void export_list(bool selected);
    void set_create_enabled(bool enabled);

    QString page_text_original;
    bw_bwid_index<user_group_entry> group_positions;
};
