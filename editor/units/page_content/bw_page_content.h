#pragma once

#include <QHash>
#include <QListWidget>
#include <QSet>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include "account_entry.h"
#include "bw_admin_page.h"
#include "bw_bwid_index.h"
#include "bw_form_control.h"
#include "cell_editor_record.h"
#include "content_entry.h"
#include "question_analysis_widgets.h"
#include "results_report_widgets.h"
#include "user_group_entry.h"

class QGridLayout;
class QTableWidgetItem;
class QTime;
class QDate;
class QComboBox;
class QParallelAnimationGroup;
class QScrollArea;
class QStackedWidget;
class bw_edit;
class bw_results;
class bw_splitter;
class bw_table;

// The content administration page: finds content items in the connection's
// local content table, lists them (grouped under their courses or not), edits
// names, kinds, states and accounts in the found table and many items at once,
// creates items, and holds the content editor in its screens tab.
class bw_page_content : public bw_admin_page
{
    Q_OBJECT

public:
    bw_page_content(QWidget* parent, QString spec, QString display_settings);
    ~bw_page_content() override;

    // Set by the dock on every change of connection.
    bool server_connection = false;
    bool local_content_edit = false;
    QPointer<bw_edit> editor;

    // The tab shown when an exam, survey or lesson is opened.
    int last_content_tab = 3;
    int individual_access_display_level = 0;
    int max_individual_access_display = 1;

    // Find controls.
    bw_form_control find_name;
    bw_form_control find_description;
    bw_form_control find_type;
    bw_form_control find_account;
    bw_form_control find_availability;
    bw_form_control find_status;
    bw_form_control find_development_status;
    bw_form_control find_any_text;
    bw_form_control find_sort_by_course;
    // Value controls of the global-edit row.
    bw_form_control global_edit_status;
    bw_form_control global_edit_development_status;
    bw_form_control global_edit_type;
    bw_form_control global_edit_account;

    QPointer<QPushButton> find_create_button;
    QPointer<QPushButton> view_create_button;
    QPointer<QMenu> create_menu;
    QPointer<QWidget> access_tab;
    QPointer<QWidget> results_tab;
    QPointer<QLabel> access_title_label;
    QPointer<QLabel> results_title_label;
    QPointer<QPushButton> access_save_button;

    // Log-on tables (guarded: the connection owns them).
    QPointer<bw_table> content_table;
    QPointer<bw_table> usergroups_table;
    QPointer<bw_table> accounts_table;

    QVector<content_entry> content_list;
    QHash<QString, QString> account_names;
    QList<account_entry> account_list;
    QList<user_group_entry> user_group_list;
    // Content-list positions that the last find kept.
    QList<int> found_list;

    // One role's access controls; the three roles' tabs hold equal ones.
    struct role_access_controls
    {
        bw_form_control available;
        bw_form_control dependent;
        bw_form_control view_result;
        bw_form_control dependent_level;
        bw_form_control verification;
        bw_form_control dependent_time_number;
        bw_form_control dependent_time_period;
        bw_form_control verification_options;
        bw_form_control content_box;
        bw_form_control ap_override;
        bw_form_control override_options;
        bw_form_control pdf_certificate;
        bw_form_control pdf_display_results_text;
        bw_form_control pdf_results_text_detail;
        bw_form_control external_access;
        bw_form_control external_result;
        bw_form_control external_amend;
    };

    // View tab controls.
    bw_form_control individual_name;
    bw_form_control individual_sort_order;
    bw_form_control individual_development_status;
    bw_form_control individual_status;
    bw_form_control individual_type;
    bw_form_control individual_description;
    bw_form_control individual_notes;
    bw_form_control individual_accounts_box;
    bw_form_control individual_course_content_box;
    bw_form_control individual_pass_category_label;
    bw_form_control individual_pass_category;
    bw_form_control individual_advanced_label;
    bw_form_control individual_proxy;
    bw_form_control individual_valid_for_type;
    bw_form_control individual_valid_for;
    bw_form_control individual_valid_from;
    bw_form_control individual_valid_until;
    // The service's default validity, texts set at log-on.
    bw_form_control valid_for_days_label;
    bw_form_control valid_from_default_label;
    bw_form_control valid_until_default_label;
    bw_form_control individual_inherited_label;
    bw_form_control individual_lend_settings;
    bw_form_control individual_advanced_borrow;
    bw_form_control individual_pass_categories_borrow;
    bw_form_control individual_availability_borrow;
    bw_form_control individual_access_borrow;
    bw_form_control individual_pass_rules_borrow;
    bw_form_control individual_options_and_buttons_borrow;
    QPointer<QPushButton> show_user_groups_button;
    QPointer<QListWidget> linked_user_groups;

    // Results tab: report choice, then one stacked page per choice.
    QPointer<QStackedWidget> results_stack;
    QPointer<bw_results> results_filler;
    QPointer<QComboBox> results_report_combo;
    QPointer<bw_splitter> report_splitter;
    QPointer<QScrollArea> report_scroll_area;
    results_report_widgets report_area;
    QPointer<QParallelAnimationGroup> results_animation_group;
    QPointer<bw_splitter> qa_splitter;
    question_analysis_widgets qa_area;
    // The eight summaries in id order "0_0" .. "1_3".
    QList<results_summary_widgets*> result_summaries();
    void show_result_summaries(bool visible);

    // Access tab controls.
    bw_form_control individual_available_label;
    QVector<bw_form_control> available_days;    // sun .. sat
    QVector<bw_form_control> available_starts;
    QVector<bw_form_control> available_ends;
    bw_form_control individual_access_label;
    bw_form_control individual_course_c_availability;
    bw_form_control individual_course_m_availability;
    bw_form_control individual_course_s_availability;
    bw_form_control individual_access_tabs;
    role_access_controls roles[3];
    QPointer<QPushButton> access_previous_button;
    QPointer<QPushButton> access_next_button;
    QPointer<QPushButton> access_minus_button;
    QPointer<QPushButton> access_plus_button;

    // Control groups of the two tabs (individual_group holds them all).
    QList<bw_form_control> advanced_group;
    QList<bw_form_control> availability_group;
    QList<bw_form_control> pass_category_group;
    QList<bw_form_control> editable_group;
    QList<bw_form_control> view_level_group;
    QList<bw_form_control> access_level_group;

    static const QStringList role_prefixes;

    void apply_individual_display_level() override;
    void apply_individual_access_display_level();
    void apply_lend_settings();
    void apply_availability_times();
    void fill_content_choice_lists();
    int selected_tree_item_kind() const;
    QString focus_object_name(const QString& prefix) const;
    // True when `key` lies in a group of settings the item borrows from a lender the page knows.
    bool borrowed_from_lender(const QString& bwid, const QString& key) const;
    // An item's record as its controls show it: its saves on their way and
    // edits not sent over the stored values (the screen stands on what a
    // save sends), except in a group it borrows, which shows the lender's.
    bw_tag_record record_as_shown(const content_entry& entry) const;
    // The three external summaries of a role from the shown record.
    void show_external_summaries(int role);
    // A role's controls from the shown record, enabled unless locked.
    void show_role_access(int role, bool locked, bool list_locked);
    // A role's controls from the shown record, their locks left as they are.
    void show_role_values(int role);

    cell_editor_record status_editor;
    cell_editor_record account_editor;
    cell_editor_record type_editor;
    // The pass-category table's in-cell editor; the retake combos share its combo pointer.
    cell_editor_record pass_category_editor;

    void clear_page() override;
    virtual void set_up_for_user(QString settings, int user_type, QString user_details, bw_table* content_records,
                                 bw_table* content_edit, bw_table* usergroups, bw_table* accounts);
    QString display_settings() override;
    void sparkle_view_buttons() override;

    // The name checks of every name change; row -1 when no table cell shows it.
    bool check_name(QString bwid, QString name, int row);
    void fill_found_table();
    // The content-list position of a bwid; -1 when none.
    int content_index(const QString& bwid) const;
    // Indexes the content list by bwid again (after it was built or replaced).
    void index_content_list();

public slots:
    bool check_for_save(bool ask) override;
    void update_data(QStringList type_list, QStringList data_list) override;
    void data_available_slot(QString type, QString data) override;
    void view_button_slot(QString id) override;
    void remove_all_cell_widgets() override;
    virtual void display_previous_content(bool clicked);
    virtual void display_next_content(bool clicked);
    virtual void upload_update(int value);
    void individual_results(QString selection, int type);
    void results_report_select(int selection);
    void call_to_connection_slot(const QString message, const int timeout);
    void find_button_slot(bool clicked);
    void find_content_slot();
    void found_content_cell_clicked(int row, int column);
    void found_content_cell_changed(int row, int column);
    void type_edit(int selection);
    void status_edit(int selection);
    void account_edit(int selection);
    void sort_by_course_change(int state);
    void content_tab_changed(int new_tab);
    void create_content(QString which, int type);
    void individual_access_show_button_slot(bool clicked);
    void individual_access_hide_button_slot(bool clicked);
    void show_linked_user_groups_slot();
    void ic_name_slot(QString text);
    void ic_description_slot();
    void ic_notes_slot();
    void ic_sort_order_slot(int value);
    void ic_resume_slot(int value);
    void ic_valid_for_slot(int value);
    void ic_valid_from_slot(QDate selection);
    void ic_valid_until_slot(QDate selection);
    void ic_proxy_slot(int value);
    void ic_development_status_slot(int value);
    void ic_type_slot(int value);
    void ic_status_slot(int value);
    void ic_valid_for_type_slot(int value);
    void ic_account_id_slot(int row, int column);
    void ic_course_content_slot(int row, int column);
    void ic_available_value_slot(int value);
    void ic_available_time_slot(const QTime& time);
    void ic_access_value_slot(int value);
    void ic_access_dep_content_slot(int row, int column);
    void ic_access_external_slot(QString text);
    void ic_result_external_slot(QString text);
    void ic_amend_external_slot(QString text);
    void ic_availability_c_slot(int value);
    void ic_availability_m_slot(int value);
    void ic_availability_s_slot(int value);
    void ic_result_pass_cat_clicked_slot(int row, int column);
    void ic_result_pass_cat_slot(int row, int column);
    void ic_result_pass_cat_col_change_slot(int selection);
    void ic_result_pass_cat_retake_access_slot(int selection);
    void ic_result_pass_cat_retake_period_slot(int selection);
    void ic_result_pass_cat_retake_time_slot(int value);
    void ic_lend_settings_slot(int value);
    void fill_borrow_combos();
    // Shows a stored borrow value: its lender, or the first entry, "(its
    // own)", for a record that keeps its own settings or names no lender offered.
    static void show_borrow(bw_form_control& control, const QString& value);

signals:
    void call_to_sync_update();
    void show_progress(int range, QString title);
    void move_progress(int value);

protected:
    void show_find_controls(int level) override;
    void commit_cell_edits() override;
    void check_queue_entry(change_queue_entry& entry) override;
    // Settings queued for an item that borrows their group (access, pass
    // categories, availability, advanced) are dropped; returns their keys.
    QStringList drop_borrowed_access(change_queue_entry& entry);
    // Keys of rules and categories the list to be stored no longer holds are
    // dropped (a save writes no element of a row that is gone) and told.
    void drop_removed_rows(change_queue_entry& entry);
    // This editor's own saves of rules and categories echoed in one update
    // ("bwid\nkey"): where a save crossing theirs left a row element outside
    // its list, the element is taken out and the person told.
    QStringList echoed_row_keys;
    // The item a push changes, as it was (the shown one with its unsent
    // edits) while the push is applied: a row the push removes is named by it.
    bw_tag_record before_push;
    QString before_push_bwid;
    // The item a notice is about (the shown one outside notices), as stored.
    const content_entry* noted_entry() const;
    void remove_orphan_rows();
    QString row_list_element(const QString& element) const override;
    void queue_dropped() override;
    void show_stored_values() override;
    void show_view_values(const bw_tag_record& record);
    void sending_changes() override;
    bool finish_save(bool sent, bool ask) override;
    void read_only_save() override;
    void display_individual(QString bwid) override;
    void show_again(const QString& bwid) override;
    QString shown_bwid() const override;
    QString shown_value(const QString& key) const override;
    QString field_caption(const QString& key) const override;
    QString record_name(const QString& bwid) const override;
    QList<bw_form_control*> offering_lists(const QString& table) override;
    QString offered_record_gone(const QString& table, const QString& bwid) override;
    QList<bw_form_control*> offered_record_created(const QString& table, const bw_tag_record& record) override;
    bw_table* offered_table(const QString& table) const override;
    // The content editor's source of results rules and categories to copy:
    // the last item in list order that lends its settings.
    void choose_editor_lender();
    void show_stored_key(const QString& key) override;
    QString value_as_shown(const QString& key, const QString& value) const override;
    const bw_form_control* view_control(const QString& key) const override;
    QStringList view_keys() const override;
    QStringList named_keys() const override;
    // The control of a role's access tab that shows an access key; the role's number in `role_of_key`.
    const bw_form_control* access_control(const QString& key, int* role_of_key = nullptr) const;
    QString access_value_as_shown(const QString& key, const QString& value) const;
    // Every access key of the three roles.
    static QStringList role_access_keys();
    // The shown item as its tables show it: the stored record with the unsent
    // edits over it (the editor's open record when no item is shown).
    bw_tag_record record_as_shown() const;
    // A results rule, category or pass category key as the rules, categories
    // and pass-category tables show it ("" for other keys), and its value as
    // its cell reads.
    QString table_field_caption(const QString& key) const;
    QString table_value_as_shown(const QString& key, const QString& value) const;
    // A rule (element "pass_rules") or category ("bwcats") of a record as its table names it.
    QString editor_row_as_shown(const bw_tag_record& record, const QString& element, const QString& id) const;
    // A level's element of the pass-category table: its column, and its value as the cell reads.
    static int pass_category_column(const QString& element);
    QString pass_category_value_as_shown(const QString& element, const QString& value) const;
    int global_edit_apply(const QString& action, const QString& value, const QStringList& bwids) override;
    bool global_edit_other(const QString& action, bool selected) override;

private:
    // The labelled-control family of the constructor.
    void add_labelled_check_box(bw_form_control& control, QGridLayout* grid, const QString& key, int row, int column,
                                int column_span, int code);
    void add_labelled_combo_box(bw_form_control& control, QGridLayout* grid, const QString& key, int row, int column,
                                int column_span, int code, bool caption_above = false);
    void add_labelled_line_edit(bw_form_control& control, QGridLayout* grid, const QString& key, int row, int column,
                                int column_span, int code);
    void place(bw_form_control& control, QWidget* widget, QGridLayout* grid, int row, int column, int column_span,
               bool caption_above = false);
    void build_find_tab();
    void build_tabs();
    void build_view_tab();
    void build_access_tab();
    void build_role_tab(int role, QWidget* page);
    void build_individual_groups();
    // Log-on texts of the view and access tabs; `offered` are the accounts the user may give.
    void set_up_individual(const QStringList& offered);
    // The shown record's value of a key; empty when nothing is shown.
    QString shown_record_value(const QString& key) const;
    int shown_kind() const;
    // The role tab's role for an access edit; -1 outside the three.
    int current_role() const;
    bw_form_control* role_control(int role, const QString& object_name);
    // Records split external fields under a role's prefix.
    void record_external(const QString& text, const QStringList& keys);
    // False, with the message, for a typed text that could open or close an element.
    bool typed_text_acceptable(const QString& text);
    // Validity detail controls by type, and records the type unless filling.
    void valid_for_type_details(int position);
    // The pushed key's rows for the shown item.
    void show_pushed_key(const QString& key);
    void show_pushed_access_key(const QString& key);
    void build_editor();
    void build_results_tab();
    // Log-on state of the results tab: its report choices and the summaries' links.
    void set_up_results();
    void show_report_file(const QString& data);
    // The pushed key's rows in the embedded editor; false for a key it does not show.
    bool show_pushed_editor_key(const QString& key, const QString& value);
    void show_pushed_option(const QString& key, const QString& value);
    void show_pushed_cuid(const QString& value);
    // Writes one cell of every found row of an item.
    void refresh_found_rows(int column, QString bwid, QString text);
    // The found table's account text of an account list.
    QString accounts_text(const QString& account_list) const;
    // The logged-on user's account as an account filter reads it.
    QString user_account() const;
    bool passes_account_filter(const QString& account_list) const;
    // Every tab but the find tab off, titles cleared, nothing shown.
    void unshow_item();
    void set_edit_lock();
    void apply_pushed_content(const bw_tag_record& change);
    // The editor's upload has reached the server: its dialog closes and its settings command goes.
    void upload_complete();
    // The connection gave the upload up: its dialog closes, no version is recorded.
    void upload_failed();
    void export_found_list(bool selected);
    // The kind or status selection frame of the found table's in-cell combos.
    void cell_choice(cell_editor_record& editor, int selection, const QString& key);
    void open_cell_combo(cell_editor_record& editor, int row, int column, QComboBox* combo);
    void cell_editor_done();
    void connect_pass_categories_and_lending();
    void remove_pass_category_editor();
    // The open in-cell editor's level row, -1 when none; the retake combos' shared frame.
    void pass_category_choice(const char* suffix, const QString& value, int column, const QString& text);
    // A borrow combo's choice, named by the focused control.
    void record_borrow(const QString& name, int selection);
    // A role's course box and availability menu from the record as shown.
    void show_role_seeing(int role);
    // The keys a role's access menu writes for the choice `data`, in order.
    QList<QPair<QString, QString>> access_choice_keys(int role, const QString& name, const QString& data) const;
    // A pushed access key under this person's unsent choice of a menu that
    // writes it with another key: the choice is kept whole and the clash told.
    bool keep_access_choice(const QString& bwid, const QString& key, const QString& value);

    bw_bwid_index<content_entry, QVector<content_entry>> content_positions;
    // The found table's items of each bwid, a row's columns 0 to 5 each, so
    // pushes touch only the rows of their item. Made from the table when a
    // push first needs it after a fill: a fill of thousands of rows would
    // otherwise allocate three blocks a row for an index most fills never use.
    QHash<QString, QList<QVector<QTableWidgetItem*>>> found_rows;
    bool found_rows_stale = false;
    const QHash<QString, QList<QVector<QTableWidgetItem*>>>& found_row_index();
    QStringList type_names;
    // Loaded once: reading an icon file per row dominated large fills.
    QVector<QIcon> kind_icons;
    QIcon kind_icon(int c_type);
    QStringList status_names;
    QStringList course_order;
    // The content choice lists hold every test: their rows are found by bwid and
    // only the ticked ones are touched when an item is shown.
    struct choice_list
    {
        QHash<QString, int> rows;
        QSet<int> ticked;
        int locked = -1;
        // The sorted entries the rows show: a refill rewrites only the rows that differ.
        QStringList entries;
        bool filled = false;
    };
    QHash<const QTableWidget*, choice_list> choice_state;
    void fill_choice_list(bw_form_control& control, const QStringList& entries);
    void refill_choice_list(bw_form_control& control, const QStringList& entries);
    static void index_choice_rows(choice_list& state, const QTableWidget* table);
    static void choice_entry_parts(const QString& text, QString& bwid, QString& name);
    void show_choice_ticks(bw_form_control& control, const QString& list);
    void lock_choice_list(bw_form_control& control, bool locked);
    void track_choice_tick(const QTableWidget* table, int row, int column);
    // Set by the pushed changes of one update_data call, acted on once at its end.
    bool refill_choice_lists = false;
    bool redisplay_shown = false;
};
