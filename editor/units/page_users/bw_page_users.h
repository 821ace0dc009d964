#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "bw_admin_page.h"
#include "bw_bwid_index.h"
#include "bw_form_control.h"
#include "bw_pushed_change.h"
#include "cell_editor_record.h"
#include "content_entry.h"
#include "live_panel_block.h"
#include "result_entry.h"
#include "result_panel.h"
#include "user_record.h"

class QGridLayout;
class QParallelAnimationGroup;
class QTableWidgetItem;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class bw_table;

// The users page: finds users in the connection's local users table, lists
// them in the found table (names, username, password and type edited in
// place), shows one user in the view tab and creates users in the create tab.
class bw_page_users : public bw_admin_page
{
    Q_OBJECT

public:
    bw_page_users(QWidget* parent, QString spec, QString display_settings);
    ~bw_page_users() override;

    // The logged-on user: bwid, type, PDF access level and right flags.
    user_record logged_on;
    QString date_format_long_day;
    QString date_format_long_no_day;
    QString date_format_time_only;
    QString date_format_short;
    QString last_import_directory;
    int glow_step = 0;

    // Find controls.
    bw_form_control find_first_name;
    bw_form_control find_last_name;
    bw_form_control find_username;
    bw_form_control find_user_type;
    bw_form_control find_status;
    bw_form_control find_user_group;
    bw_form_control find_accounts;
    bw_form_control find_linked_content;
    bw_form_control find_student_number;
    bw_form_control find_any_text;
    // Value controls of the global-edit row.
    bw_form_control global_edit_user_groups;
    bw_form_control global_edit_extra_time;
    bw_form_control global_edit_yes_no;
    bw_form_control global_edit_account;
    bw_form_control global_edit_status;
    bw_form_control global_edit_user_type;
    bw_form_control global_edit_linked_content;

    // The view tab's 28 fields, in row order.
    QList<bw_form_control> individual_controls;
    QPointer<QPushButton> email_button;
    QPointer<QPushButton> save_as_button;
    QPointer<QPushButton> activity_button;
    QPointer<QScrollArea> results_scroll_area;
    QPointer<QVBoxLayout> results_layout;
    QPointer<QVBoxLayout> result_list_layout;
    QPointer<QLabel> results_label;
    QList<bw_form_control> results_filters;
    QPointer<QTimer> glow_timer;

    // Create tab.
    QPointer<QWidget> create_tab;
    QPointer<bw_table_widget> create_table;
    QPointer<QPushButton> import_button;
    QPointer<QPushButton> create_button;
    bw_form_control create_account_menu;
    bw_form_control create_email_users;

    // Log-on tables (guarded: the connection owns them).
    QPointer<bw_table> users_table;
    QPointer<bw_table> accounts_table;
    QPointer<bw_table> groups_table;
    QPointer<bw_table> content_table;

    QList<content_entry> content_list;
    QList<user_record> user_list;
    QHash<QString, QString> account_names;
    QStringList type_titles;
    QStringList status_labels;
    QHash<QString, QString> colours;
    // Positions of the last find in user_list.
    QList<int> found_list;
    // The shown user's whole record; empty when no user is shown.
    bw_tag_record shown_record;
    // The found table's in-cell type combo.
    cell_editor_record cell_editor;

    void clear_page() override;
    QString display_settings() override;
    virtual void set_up_for_user(QString settings, int user_type, QString user_details, bw_table* users,
                                 bw_table* accounts, bw_table* usergroups, bw_table* content_records);
    // The user-list position of a bwid (first match); -1 when none.
    int user_index(const QString& bwid) const;
    // Re-reads the bwid index after the user list was built or replaced.
    void index_user_list();
    // One list entry from a users-table record.
    user_record read_user(const QString& record) const;
    // The type numbers the logged-on user may give, highest first.
    static QList<int> offered_types(int logged_on_type);
    void display_results();
    // The types the found table's in-cell combo offers, highest first.
    static QList<int> cell_types(int logged_on_type);
    // Sets one found-table cell in the row of a bwid, as the page's own write.
    void refresh_found_cell(int column, QString bwid, QString text);
    // The found table's column of a view field (first name, last name, username); -1 for none.
    static int found_column_of(const QString& key);
    // A found cell's change queued, or withdrawn when it is the stored value.
    void queue_found_cell(const QString& bwid, const QString& key, const QString& value, const QString& stored);
    // The view tab's control of a record key; nullptr for none.
    bw_form_control* individual_control(const QString& key);

    // The view tab (showing and editing one user).
    // The shown user's test in progress, above the results.
    live_panel_block live_panel;
    void apply_individual_display_level() override;
    void fill_group_options(QString account_id);
    // The rows of a list the shown user holds, saved, on their way or not
    // sent yet: each stays offered whatever the account.
    QString held_rows(const QString& key) const;
    void fill_linked_content_options(QString account_id, int type);
    // The availability key by which content is offered to a user of the
    // type one by one; "" for types offered none.
    static QString individual_access_key(int type);
    // The view offers the content to link to a user of the account, by the
    // availability key of the user's type (what the user holds aside).
    static bool offered_to_link(const content_entry& entry, const QString& account_id, const QString& access);
    void filter_privilege_options(int type);
    void clear_results_display();
    // The template element of a user type ("" for types without one) and its text.
    static QString template_name(int type);
    static QString user_template(const bw_tag_record& record, int type);
    // The address when it is one plain address, else "".
    static QString single_address(const QString& text);
    // A user's block of the "email_user_details" command, to the address or
    // else the username when either is one plain address; "" when neither is.
    static QString email_details_block(const bw_tag_record& user);
    // The activity reply's entries as history rows ("<tag>..</tag><change_date>..").
    static QString activity_rows(const QString& ua_data);

    // The shown user's results (reply order) and the panels showing them.
    QList<result_entry> result_list;
    QList<result_panel> result_panels;
    QList<QPointer<QWidget>> result_group_titles;
    // One animation group for the whole area; closing widgets hide when it ends.
    QPointer<QParallelAnimationGroup> animation_group;
    QList<QPointer<QWidget>> animation_hide_queue;
    // items: positions in content_list; from, to: yyyyMMddhhmmss; type: 1 best, 2 latest, else all.
    void display_results_group(const QList<int>& items, const QString& title, const QString& group_style,
                               qint64 from, qint64 to, bool show_cancelled, int type);
    // mode 0 animates the maximum width over 2000 ms, mode 1 the maximum height over 600 ms.
    void animate_panel(QWidget* widget, int low, int high, int mode, bool opening);
    // The "individual_results" reply; other users' replies are dropped.
    void read_individual_results(const QString& data);
    // Stops the group and forgets its animations and queued widgets.
    void reset_animation_group();
    // The content_list position of a bwid; -1 when none.
    int content_index(const QString& bwid) const;
    // The access element of the content for the shown user's type.
    bw_tag_record result_access(const content_entry& content) const;
    bool result_hidden(const content_entry& content) const;
    bool result_available(const content_entry& content) const;
    // "first last (username)" of a person element.
    static QString result_person(const QString& person);
    // A yyyyMMddhhmmss time in the long date format.
    QString result_time(qint64 time) const;
    QString result_bar_style(const QString& colour) const;
    // The bar colour: grey when cancelled or hidden, else the pass level's (logged when empty).
    QString result_colour(const result_entry& result, const content_entry& content, bool hidden);
    // The amendment as rich text (values escaped); "--" when hidden.
    QString result_change_text(const result_entry& result, const content_entry& content, bool hidden) const;
    void fill_amended_rows(result_panel& panel, const result_entry& result, const content_entry& content, bool hidden);
    // Titles and values of the last cancel or restore.
    void fill_cancel_info(result_panel& panel, const result_entry& result);
    // Whether a change link may go on a panel: the right held, figures shown,
    // not read-only and not the logged-on user's own results.
    bool result_link_allowed(bool right, bool hidden) const;
    // The amend link and form from `row` on; true when the link was built.
    bool build_amend_form(result_panel& panel, int number, const result_entry& result, const content_entry& content,
                          bool hidden, int& row);
    // The restore and cancel links and forms from `row` on; true when either link was built.
    bool build_cancel_resurrect_forms(result_panel& panel, int number, const result_entry& result, bool hidden,
                                      int& row);
    // The panel a link's number names; nullptr when none.
    result_panel* result_panel_of(const QString& link);
    // The first stored result of a ruid; -1 when none.
    int stored_result_index(const QString& ruid) const;
    // The external amend call's elements when the content asks for one, else "".
    QString external_amend_elements(const result_entry& result, const bw_tag_record& change, int new_level);
    // The "db_amend_result" and "db_cancel_resurrect_result" replies.
    void amend_result_reply(const QString& data);
    void cancel_resurrect_reply(const QString& data);
    // A change of a result sent and not answered yet: an amendment
    // ("percent_int_manual", "pass_level_manual" as sent) or a cancel or
    // restore ("cancelled" 1 or 0), with its user and content item.
    struct result_save
    {
        QString user;
        QString cid;
        QString action;     // "amend", "cancel", "resurrect", or "template" (keyed "template:" + its name)
        QHash<QString, bw_lost_save> fields;
        QString explanation;
    };
    QHash<QString, result_save> results_unconfirmed;
    QHash<QString, result_save> results_lost;
    QString results_lost_owner;
    bool awaits_echo() const override { return bw_admin_page::awaits_echo() || !results_unconfirmed.isEmpty(); }
    // Sent: the result's change waits for its reply.
    void note_result_sent(const result_entry& result, const QString& action, const bw_tag_record& change,
                          const QString& explanation);
    // As the page is cleared: each result change on its way is kept and named.
    void keep_lost_result_saves();
    // Once set up again for the same connection and user: the user of the
    // first lost result change is shown, so that its results are read again.
    void resume_lost_result_saves();
    // The shown user's results read again: each lost change of one is told
    // as stored, or as not stored with its form opened on what was sent.
    void compare_lost_result_saves();
    // A user saved as a template of the database settings waits for the
    // settings pushed back, and is named as a result's change is.
    void note_template_sent(const QString& name, const QString& value);
    void confirm_template_saves();
    // One line naming a result change (or a template) from one of the page's texts.
    QString result_save_note(const QString& text_key, const QString& ruid, const result_save& save) const;

public slots:
    virtual void live_user_info_slot(QString bwid, QString data);
    void live_result_pause_finish(QString type);
    void find_button_slot(bool clicked);
    void find_users_slot();
    void users_tab_changed(int new_tab);
    void user_cell_changed(int row, int column);
    void user_cell_clicked(int row, int column);
    void user_type_edit(int selection);
    void remove_all_cell_widgets() override;
    void update_data(QStringList type_list, QStringList data_list) override;
    // Create tab.
    void create_table_cell_move(int new_row, int new_column, int old_row, int old_column);
    void create_user_type_edit(int selection);
    void create_import_slot();
    void create_users_slot();
    // The server's answer to a creation: the users it did not create come back.
    void show_new_users_feedback(QString data);
    void data_available_slot(QString type, QString data) override;
    void display_previous_user(bool clicked);
    void display_next_user(bool clicked);
    void show_activity_history_slot();
    void save_as_template_slot();
    void email_details_slot();
    void ic_title_slot(QString text);
    void ic_first_name_slot(QString text);
    void ic_middle_name_slot(QString text);
    void ic_last_name_slot(QString text);
    void ic_username_slot(QString text);
    void ic_password_slot(QString text);
    void ic_email_slot(QString text);
    void ic_studentno_slot(QString text);
    void ic_address_slot(QString text);
    void ic_town_slot(QString text);
    void ic_county_slot(QString text);
    void ic_postcode_slot(QString text);
    void ic_other_line_1_slot(QString text);
    void ic_other_line_2_slot(QString text);
    void ic_other_line_3_slot(QString text);
    void ic_extra_time_slot(int value);
    void ic_user_type_slot(int value);
    void ic_status_slot(int value);
    void ic_account_id_slot(int value);
    void ic_gender_slot(int value);
    void ic_other_menu_1_slot(int value);
    void ic_other_menu_2_slot(int value);
    void ic_dob_slot(QDate date);
    void ic_regdate_slot(QDate date);
    void ic_email_to_slot(int row, int column);
    void ic_user_groups_slot(int row, int column);
    void ic_linked_content_slot(int row, int column);
    void ic_privileges_slot(int row, int column);
    void ic_result_date_slot(QDate date);
    void ic_results_type_slot(int value);
    void results_display_cancelled_slot(int state);
    void results_shortcut_slot(int value);
    void results_display_expand(QString link);
    void individual_result_expand(QString link);
    void animation_finished();
    void link_glow_slot();
    void individual_result_amend_expand(QString link);
    void individual_result_cancel_expand(QString link);
    void individual_result_resurrect_expand(QString link);
    void individual_result_amend(QString link);
    void individual_result_cancel_resurrect(QString link);
    void individual_result_pdf_button_slot(QString link);
    void individual_result_view_button_slot(QString link);
    // Global edit: the actions that set one right, each shown with the flag box.
    static QStringList global_edit_flag_actions();

signals:
    void get_live_user_info(QString bwid);

protected:
    // The users page saves from two more buttons.
    void set_save_buttons_enabled(bool enabled) override;
    // The clock the live panel's "today" and "yesterday" are read from.
    virtual QDateTime current_time() const;
    void show_find_controls(int level) override;
    void commit_cell_edits() override;
    void check_queue_entry(change_queue_entry& entry) override;
    // After No to the save question: the found cells show the stored users again.
    void queue_dropped() override;
    void sending_changes() override;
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
    // A user moved to another account by a colleague: the groups this person
    // ticked for the user and did not save that the new account does not
    // offer are taken out of the unsent edit, and the person is told.
    void drop_unsent_groups_outside(const QString& bwid, const QString& account, const QString& stored);
    const bw_form_control* view_control(const QString& key) const override;
    QStringList view_keys() const override;
    QStringList view_inputs_without_key() const override;
    QStringList named_keys() const override;
    void display_individual(QString bwid) override;
    int global_edit_apply(const QString& action, const QString& value, const QStringList& bwids) override;
    bool global_edit_other(const QString& action, bool selected) override;

private:
    // Builds one labelled control from its definition and places it.
    bw_form_control place_labelled_control(int type, QGridLayout* grid, const QString& key, int row, int column,
                                           int column_span);
    void build_find_tab();
    void build_view_tab();
    void build_results_area(QGridLayout* grid);
    void build_create_tab();
    // Wires the create tab's table, buttons and password cells.
    void connect_create_tab();
    void email_found_users(const QStringList& bwids);
    void export_found_users(bool selected);
    void install_cell_editors();
    void apply_rights();
    void fill_user_type_choices();
    void fill_group_choices();
    void fill_account_choices();
    void fill_content_list();
    // The order of content_list: the sort order, then the name.
    static QString content_order(const bw_tag_record& record);
    // Content given to users one by one: the linked content filter and global edit offer it.
    static bool linked_one_by_one(const content_entry& entry);
    // The position of each lender in content_list, by bwid.
    QHash<QString, int> lender_positions() const;
    // An item that borrows settings takes them from its lender.
    void take_lent_settings(content_entry& entry, const QHash<QString, int>& lenders) const;
    void set_results_defaults();
    QString user_account() const;
    // Puts the user list entry's stored text back into a refused cell.
    void restore_cell(int row, int column, const QString& text);
    void apply_pushed_user(const bw_pushed_change& change);
    void show_heading();
    // Writes a record key's stored value into its view-tab control (the password as a mask).
    void show_individual_value(const QString& key);
    // Connects the view tab's fields to their slots (construction).
    void connect_individual_fields();
    // Field locks of the shown user under the logged-on user's rights.
    void apply_field_locks(bool locked);
    // False, with a message, for a typed text that may not go into a command.
    bool free_text_ok(const QString& text);
    void record_text(const QString& key, const QString& text);
    void record_combo(const QString& key, const bw_form_control* control, int value);
    QString ticked_list(const QString& key, const QString& item);
    void step_user(int step);
    // Opens or closes a panel's amend (0), cancel (1) or restore (2) form.
    void toggle_result_form(const QString& link, int form);
    // The live panel's widgets on its container, made by the first live data.
    void build_live_panel();
    // Takes the panel's widgets and grid down (the widgets deferred).
    void remove_live_panel();
    // A last-contact time as "today", "yesterday" or the date.
    QString live_contact_text(const QString& stamp) const;

    // Title placeholders are replaced in a working copy, never in the section itself.
    QString page_text_original;
    bw_bwid_index<user_record> user_positions;
    // Column 0 items of the found rows by bwid; they move with the rows when the table sorts.
    QHash<QString, QTableWidgetItem*> found_items;
    bool set_up_done = false;
};
