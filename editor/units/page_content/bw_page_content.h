#pragma once

#include <QHash>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include "account_entry.h"
#include "bw_admin_page.h"
#include "bw_form_control.h"
#include "cell_editor_record.h"
#include "content_entry.h"
#include "user_group_entry.h"

class QGridLayout;
class QTableWidgetItem;
class bw_edit;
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

    QList<content_entry> content_list;
    QHash<QString, QString> account_names;
    QList<account_entry> account_list;
    QList<user_group_entry> user_group_list;
    // Content-list positions that the last find kept.
    QList<int> found_list;

    cell_editor_record status_editor;
    cell_editor_record account_editor;
    cell_editor_record type_editor;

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

signals:
    void call_to_sync_update();
    void show_progress(int range, QString title);
    void move_progress(int value);

protected:
    void show_find_controls(int level) override;
    void commit_cell_edits() override;
    void check_queue_entry(change_queue_entry& entry) override;
    void queue_dropped() override;
    void sending_changes() override;
    bool finish_save(bool sent, bool ask) override;
    void read_only_save() override;
    void display_individual(QString bwid) override;
    QString shown_bwid() const override;
    QString shown_value(const QString& key) const override;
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
    void build_editor();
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
    void export_found_list(bool selected);
    // The kind or status selection frame of the found table's in-cell combos.
    void cell_choice(cell_editor_record& editor, int selection, const QString& key);
    void open_cell_combo(cell_editor_record& editor, int row, int column, QComboBox* combo);
    void cell_editor_done();

    QHash<QString, int> content_positions;
    // The found table's items of each bwid, a row's columns 0 to 5 each;
    // rebuilt with every fill, so pushes touch only the rows of their item.
    QHash<QString, QList<QVector<QTableWidgetItem*>>> found_rows;
    QStringList type_names;
    // Loaded once: reading an icon file per row dominated large fills.
    QVector<QIcon> kind_icons;
    QIcon kind_icon(int c_type);
    QStringList status_names;
    QStringList course_order;
};
