#pragma once

#include <QByteArray>
#include <QGraphicsItem>
#include <QHash>
#include <QSize>
#include <QIcon>
#include <QList>
#include <QMultiHash>
#include <QPoint>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "build_link_record.h"
#include "bw_build_request.h"

#include <memory>
#include "bw_encrypt.h"
#include "bw_form_control.h"
#include "bw_picture_fetch.h"
#include "bw_screen_file.h"
#include "bw_tag_record.h"
#include "cell_editor_record.h"
#include "change_queue_entry.h"
#include "change_queue_view.h"
#include "e_scale_type.h"
#include "e_tree_item_type.h"
#include "preview_run_record.h"
#include "screen_change_set.h"
#include "version_entry.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateTime;
class QDoubleSpinBox;
class QFrame;
class QActionGroup;
class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsScene;
class QGraphicsView;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QTextEdit;
class QToolButton;
class QTreeWidgetItem;
class bw_button_holder;
class bw_check_box;
class bw_paste_box;
class bw_screen;
class bw_screen_tree;
class bw_shaded_rect;
class bw_sparkle;
class bw_splitter;
class bw_table;
class bw_table_widget;
class bw_tree_item;
class connection_handler;
enum class e_local_command : int;

// The content editor of one exam, survey or lesson, embedded in the content
// page's screens tab. Its object name "edit_class" lets the main window's edit
// menu find it from the focus widget. The page drives it by direct calls; it
// reaches the connection only through call_to_connection_signal.
class bw_edit : public QWidget
{
    Q_OBJECT

public:
    bw_edit(QWidget* parent, QString spec, QString display_settings);
    ~bw_edit() override;

    // Set by the dock on every change of connection.
    bool server_connection = false;
    bool check_published_images = false;

    bool updating = true;
    bool editable = false;
    QString data_folder;                    // ends with "/"
    bw_tag_record content_record;           // the open item's whole record
    // The next version's settings as the author left them: a page that queues
    // the editor's changes lays its edits not sent or not yet confirmed over
    // the stored record. Unset, the stored record.
    std::function<bw_tag_record(const bw_tag_record&)> next_version_settings;
    build_link_record build_link;
    QString title_text;                     // after "application_title: " in question boxes
    QPointer<QMenu> publish_menu;
    QPointer<QPushButton> publish_button;
    QPointer<QPushButton> save_button;
    bool show_ticks = true;
    int percent_or_score = 2;
    bool show_overall_score = true;
    bool show_feedback_rules = true;
    bw_form_control control_mark_button;
    bw_form_control control_cheat_button;
    bw_form_control control_pause_button;
    QPointer<QPushButton> mark_button;      // the preview panel's
    bw_form_control control_finish_button;
    bw_form_control control_confidence_menu;
    bw_form_control control_unfinished_menu;
    bw_form_control control_raise_issue_option;
    bw_form_control feedback_show_ticks_button;
    bw_form_control feedback_show_overall_score_button;
    bw_form_control feedback_show_feedback_rules_button;
    bw_form_control feedback_percent_or_score;
    QPointer<bw_table_widget> results_rules_table;
    QByteArray rules_row_order;
    bw_form_control time_limit_group_box;
    bw_form_control time_limit_number;
    bw_form_control time_limit_countdown;
    bw_form_control time_limit_warning;
    bw_form_control try_again_group_box;
    bw_form_control try_again_keep_result;
    bw_form_control try_again_wipe_answers;
    bw_form_control try_again_extra_time;
    bw_form_control show_all_screens;
    bw_form_control randomly_select_screens;
    bw_form_control random_select_number;
    bw_form_control forward_only;
    bw_form_control random_screen_order;
    bw_form_control category_label;
    QPointer<bw_table_widget> categories_table;
    QByteArray categories_row_order;
    bw_form_control visual_style;
    bw_form_control screen_size;
    bw_form_control results_template;
    bw_form_control cuid;
    QPointer<QPlainTextEdit> custom_results_template;
    bw_form_control controls_group_box;
    bw_form_control feedback_group_box;
    bw_form_control screen_selection_group_box;
    bw_form_control screen_options_group_box;
    bw_form_control visual_appearance_group_box;
    int current_version = 0;
    QPointer<bw_screen_tree> tree;
    QList<version_entry> version_list;      // the next version first
    bw_tag_record database_settings;
    bw_tag_record lender_record;
    QString lender_name;
    bool cidhash_stale = false;
    QString content_id;                     // bwid of the open item
    QPointer<bw_sparkle> sparkle;
    QStringList screen_templates;
    QList<QGraphicsLineItem*> grid_lines;
    QIcon icon_settings;
    QIcon icon_previous_version;
    QIcon icon_screen_prep;
    QIcon icon_screen_prep_flagged;
    QIcon icon_screen_first;
    QIcon icon_screen_first_flagged;
    QIcon icon_screen;
    QIcon icon_screen_flagged;
    QIcon icon_screen_last;
    QIcon icon_screen_last_flagged;
    QPointer<bw_table> content_edit_table;
    bw_tag_record spec;                     // the editor's settings record
    change_queue_view change_queue{&change_sets};
    preview_run_record preview_run;
    bw_encrypt cipher;
    QPointer<QScrollArea> categories_area;
    QPointer<QGroupBox> categories_box;
    QPointer<bw_splitter> screen_splitter;
    QPointer<bw_splitter> left_splitter;
    QList<int> left_splitter_sizes;
    QPointer<bw_splitter> settings_splitter;
    // This view's pictures: fetched before a screen is built.
    QPointer<bw_picture_fetch> screen_pictures;
    // The pictures of the screens a build renders.
    QPointer<bw_picture_fetch> build_pictures;
    // Undo (true) and redo steps asked for while pictures come, each with
    // its screen: the one shown, or while another screen's pictures come,
    // the one whose steps the buttons offered.
    QList<QPair<QPointer<bw_screen>, bool>> waiting_steps;
    QPointer<bw_screen> undo_screen;
    void step_changes(bool back);
    void next_step();
    // Pushed updates held, in order, while the new pictures of the first
    // are fetched.
    QStringList waiting_pushes;
    QStringList pushed_pictures_to_fetch(const QString& data) const;
    void apply_waiting_pushes();
    void apply_content_edit(const QString& data);
    void show_marks(bw_screen* screen);
    // The style on the screens of the next version shown, or not shown
    // (these only keep it).
    void apply_visual_style(bool shown);
    QPointer<QTabWidget> tabs;
    int screen_tab = 2;                     // 2 layout, 3 preview: where a screen opens
    int tab_index = 0;
    bool read_only = true;
    QPointer<QWidget> advanced_tab;
    // The control of the settings and advanced tabs that shows a content
    // record's key; none for a key they do not show.
    const bw_form_control* setting_control(const QString& key) const;
    // Every key those tabs show.
    static QStringList setting_keys();
    // The screen selection as its choices name it.
    QString screen_selection_text(const QString& value) const;
    bw_tag_record user_record;
    int user_type = 0;                      // e_user_type
    bool user_read_only = true;
    QMultiHash<QString, QString> cidhash;   // content bwid -> bwids of its content-edit records
    QStringList screen_list;
    QPointer<QAction> show_advanced_controls_action;
    QPointer<QAction> show_text_links_action;
    QPointer<QAction> show_feedbacks_action;
    QPointer<QAction> hide_object_controls_action;
    QPointer<QAction> auto_save_action;
    QList<QPointer<QAction>> editing_actions;
    int version_shown = -2;                 // -2 nothing, -1 the next version, else an old one
    int import_expected = 0;
    int import_count = 0;
    bool importing = false;
    cell_editor_record rule_type_editor;
    cell_editor_record rule_category_editor;
    cell_editor_record rule_comparison_editor;
    cell_editor_record rule_level_editor;
    cell_editor_record rule_number_editor;
    cell_editor_record rule_try_again_editor;
    cell_editor_record cat_type_editor;
    cell_editor_record cat_force_editor;
    QString visual_style_name;
    QString visual_style_folder;
    bw_tag_record visual_style_settings;
    int screen_width = 0;
    int screen_height = 0;
    QPointer<QWidget> layout_tab;
    QPointer<QGraphicsView> edit_view;
    QPointer<QGraphicsScene> edit_scene;
    QList<bw_shaded_rect*> edit_shading;
    QPointer<QFrame> toolbar_strip;
    QPointer<QFrame> preview_strip;
    bw_button_holder* properties_holder = nullptr;   // owned by the edit scene
    bool views_at_top = false;                       // a screen just shown, not yet scrolled
    bool moving_views_to_top = false;                // the views' scroll set by views_at_top, not by a scroll
    QPointer<QFrame> properties_frame;
    QPointer<QToolButton> screen_button;
    QPointer<QToolButton> edit_button;
    QPointer<QToolButton> create_button;
    QPointer<QToolButton> align_button;
    QPointer<QToolButton> undo_button;
    QPointer<QToolButton> redo_button;
    QPointer<QCheckBox> flagged_box;
    QPointer<QComboBox> screen_type_box;
    QPointer<QSpinBox> max_selections_box;
    QPointer<QLabel> score_max_type_label;
    QPointer<QComboBox> score_max_type_box;
    QPointer<QLabel> max_score_label;
    QPointer<QDoubleSpinBox> max_score_box;
    QPointer<QLabel> min_score_label;
    QPointer<QDoubleSpinBox> min_score_box;
    QList<QPointer<bw_check_box>> category_tick_boxes;
    QPointer<QWidget> preview_tab;
    QPointer<QGraphicsView> preview_view;
    QPointer<QGraphicsScene> preview_scene;
    QList<bw_shaded_rect*> preview_shading;
    bw_button_holder* preview_holder = nullptr;      // owned by the preview scene
    QPointer<QFrame> preview_frame;
    QPointer<QCheckBox> show_answers_box;
    QPointer<QTextEdit> results_pane;
    QPointer<bw_paste_box> paste_box;
    QPointer<QStackedWidget> left_stack;    // 0 the pasteboard, 1 the results pane
    QPointer<QTextEdit> report_window;
    QPointer<QAction> preview_screen_action;
    QPointer<QMenu> preview_screen_menu;
    QList<QGraphicsItem*> pending_removals;
    QGraphicsRectItem* preview_screen_frame = nullptr;   // owned by the preview scene
    QPointer<QActionGroup> grid_group;
    // The change queue's own state; change_queue reads it as change records.
    QList<screen_change_set> change_sets;
    QHash<QString, int> change_set_index;   // bwid -> position in change_sets
    int set_up_count = 0;                   // grows with every set_up_for_user
    qint64 save_clock_offset = 0;           // moves the send clock (tests)
    static constexpr int save_timeout = 20000;
    QHash<QString, QString> pending_screen_names;   // bwid -> screen_id of screens created, not yet pushed
    mutable QHash<QString, int> next_screen_positions;   // screen bwid -> its place in the next version
    // Ids the 100-row tables cannot show, kept in order so a click or drag loses none.
    QStringList rules_beyond_table;
    QStringList categories_beyond_table;
    QPointer<QLabel> rules_overflow_label;
    QPointer<QLabel> categories_overflow_label;
    // Settings changes sent and not yet confirmed, in order, and the item they
    // belong to: what is sent whole starts from them, so nothing queued is lost.
    QList<QPair<QString, QString>> unconfirmed_settings;
    QString unconfirmed_settings_id;

    // A text of the settings record by dotted key; empty when missing.
    QString text(const QString& key) const;
    // A rule's element as its cell in the rules table reads it: the type, the
    // category's name, the comparison, the outcome's result text, the retry
    // option; a number or text as it is. `record` gives the levels' texts.
    QString rule_field_text(const bw_tag_record& record, const QString& element, const QString& value) const;
    // A category's element as its cell in the categories table reads it: the
    // type's name, the number of its screens in the next version, the force.
    QString category_field_text(const QString& element, const QString& value) const;
    // A rule as the table shows it to a person: its text, or else its
    // condition as the row reads; "" when the record has no such rule.
    QString rule_as_shown(const bw_tag_record& record, const QString& id) const;

    // Set-up, editability and clearing.
    void clear_editor(bool full);
    void set_up_for_user(int user_type, QString user_record, QString database_settings, bw_table* content_edit_table,
                         QStringList content_ids);
    void set_editable(bool editable);
    void apply_read_only();
    // The settings only a server connection changes say so in their tool
    // tips while the editor is not editable (the personal database).
    void explain_server_only_settings();
    virtual void edit_command(QString command);
    void write_cidhash();
    // The item's id as typed text stores it: lower case, without blanks or tags.
    static QString unique_id_of(const QString& typed);

    // Opening an item and its tree.
    void display_versions_and_screens(QString content_record);
    QString display_in_tree(int version, QTreeWidgetItem* item);
    void downloaded_version_ready(QString data);
    void set_screen_item_icon(bw_tag_record screen_data, QTreeWidgetItem* item);
    void sparkle_screen_items();
    void remove_screen(QString bwid);
    QString unique_screen_name(QString name, int except_index);
    // The path of a published version's file, empty when its name is not a bare file name.
    QString version_file_path(int version) const;

    // Change queue and saving.
    void end_object_editing();
    bool check_for_screen_save(bool ask);
    bool check_duplicate_ids();
    // The queue as change records, rebuilt from the pending changes.
    const QList<change_queue_entry>& pending_changes() const { return change_queue.entries(); }
    qint64 save_clock() const;
    // The first screen of that version whose object exists and which is attached to the scenes.
    bw_screen* shown_screen(int version) const;
    version_entry* find_version(int version);

    // Pushed content-edit updates, screens and templates.
    void update_content_edit(QString data);
    void build_screen_menu();

    // Visual style.
    void load_visual_style(QString style);

    // Settings tabs.
    void display_test_settings(QString record);
    void display_test_settings();
    void display_results_rules(QString content_record, bool scroll_to_top);
    void display_categories(QString content_record, bool scroll_to_top);
    void display_category_tick_boxes(QString content_record);
    // The Screens column again, for a change of a category's screens only.
    void show_category_counts(const QString& record_text);
    void update_categories();
    void display_screens_of_category(QString cat_id);
    void read_rule_order();
    void read_category_order();
    // The ids of a rules or categories table's ticked rows, in their shown order.
    static QStringList ticked_ids_in_shown_order(QTableWidget* table);
    // Typed cell text through the free-text check; when refused, the message
    // is shown, the cell shows the stored text again and false comes back.
    bool cell_text_acceptable(QTableWidget* table, QTableWidgetItem* item, const QString& typed,
                              const QString& stored);
    // The options of a record in their controls, as the display shows them
    // (absent feedback settings shown on, an empty warning as 5, the menus
    // as forward only leaves them); nothing is sent while updating is set.
    void show_setting_values(const bw_tag_record& record);
    // Shows a confirmed change of the open record's key, already written into content_record.
    void show_confirmed_change(QString key);
    // A sent settings change the server has confirmed, whatever the tree shows.
    void forget_confirmed_setting(const QString& key);
    // The page threw its queue away (the author declined saving): what was sent is no longer the author's.
    void settings_changes_dropped();

    // Tree menu and content report.
    void copy_selected_screens();
    void copy_pass_rules();
    // Builds the report into its window and shows it.
    void display_content_report();
    // The report's HTML with that date; the tree and the held screens give the rest.
    QString content_report_html(const QString& date) const;

    // Layout tab.
    void arrange_layout_tab();
    void display_screen_properties(bw_tag_record screen_data);
    // Enabling of the properties panel by the read-only flag and editability.
    void enable_screen_properties();
    QString display_settings();
    void draw_grid(int size);
    void build_shading();
    void clear_object_focus();
    void create_object_from_template(QString template_key);
    QStringList paste_box_targets();
    void paste_text_into_object(QString target, QString text);

    // Publishing.
    void create_publish_menu();
    void publish(int publish_type, QString item_id, QString browser_path);
    void publish_after_save();
    // Each style picture's size, read by size_of (false: missing or refused),
    // written into the style settings and, with write, its style.txt.
    using style_size_reader = std::function<bool(const QString& path, QSize& size)>;
    void measure_style_images(const style_size_reader& size_of, bool write = true);
    // Every style picture the measuring reads.
    QStringList style_image_paths();
    // Opens the browser on the preview address; empty program: the desktop's
    // default browser. Tests put a recorder here.
    std::function<void(QString program, QString address)> open_browser;
    // bw4build's file name beside an editor program of this base name.
    static QString build_program_name(const QString& editor_base_name);
    // Uploads: the first number from "current_version" up without a "version"
    // + number element, below 1000; -1 when there is none.
    static int next_version_number(const bw_tag_record& record);
    static QString upload_file_name(const QString& content_id, int publish_type, int version);
    QString make_new_version_command(int publish_type, int version, const QString& file_name) const;
    // Closes the dialog that shows an upload; the upload is over.
    void end_upload();
    // The image review entries of one screen's drag and picture image elements.
    static QString image_review_entries(const QString& label, const QString& images);

    // Screen export and import files and the paste file. The tree menu calls
    // these; each does nothing for a read-only user or without the next version.
    // The paste file: "Brenlow/bw_editor_paste_file" in the user's data folder.
    static QString paste_file_path();
    void export_screens();
    void import_screens();
    void import_v3_screens();
    // Writes the next version's screens whose bwid is in ids (all for an empty
    // list), in screen-list order, with new object ids.
    // False when nothing was written (nothing to copy, refused or failed).
    bool copy_screens_to_paste_file(QStringList ids);
    void paste_screens_from_paste_file(bool show_progress);
    // Sends a create command for each checked record and queues the new screen
    // list (and, with convert, the categories of old-format screens).
    void create_screens_from_records(const bw_screen_file::checked& records, QString progress_title_key,
                                     QString number_prefix, bool convert);

public slots:
    void remove_all_cell_widgets();
    void add_change_to_queue(QString bwid, QString s_name, QString tag, QString data, QString undo_tag,
                             QString undo_data);
    void set_undo_and_redo();
    void set_last_import_directory(QString dir);
    void ask_for_pasteboard(QString object_id);
    void content_report_context(QPoint pos);
    void print_content_report(QPrinter* printer);
    void preview_screen_slot();
    void publish_slot(QString browser_path, int type);
    void build_process_error(QProcess::ProcessError process_error);
    void build_process_finished(int exitCode, QProcess::ExitStatus ext_status);
    void build_process_output();
    virtual void message_from_local_client(connection_handler* socket);
    void build_cancel();
    void call_browser();
    void zoom_layout(e_scale_type scale_type);

private slots:
    void tree_item_activated(QTreeWidgetItem* item, QTreeWidgetItem* previous);
    void tree_item_clicked(QTreeWidgetItem* item, int column);
    void tree_item_changed(QTreeWidgetItem* item, int column);
    void tree_selection_changed();
    void tree_content_menu(QPoint pos);
    void screens_tab_changed(int value);
    void setting_splitter_move(int pos, int index);
    void drop_slot(bw_tree_item* item);

    void control_mark_button_slot(int state);
    void control_cheat_button_slot(int state);
    void control_pause_button_slot(int state);
    void control_finish_button_slot(int state);
    void control_confidence_menu_slot(int state);
    void feedback_show_ticks_button_slot(int state);
    void feedback_show_overall_score_button_slot(int state);
    void feedback_show_feedback_rules_button_slot(int state);
    void control_show_percent_or_score_slot(int state);
    void control_show_unfinised_menu_slot(int state);
    void control_show_raise_issue_option_slot(int state);
    void time_limit_slot(bool checked);
    void time_limit_number_slot(int value);
    void time_limit_show_countdown_slot(int state);
    void time_limit_warning_slot(int value);
    void try_again_keep_result_slot(int state);
    void try_again_wipe_slot(int state);
    void try_again_extra_time_slot(int value);
    void select_screens_show_all_slot(bool toggled);
    void select_screens_random_slot(bool toggled);
    void select_screens_adaptive_slot(bool toggled);
    void select_screens_random_number_slot(int value);
    void select_screens_adaptive_number_slot(int value);
    void screen_options_forward_only_slot(int state);
    void screen_options_random_order_slot(int state);
    void unique_id_slot(QString changed);
    void visual_style_slot(int value);
    void screen_size_slot(int value);
    void results_template_slot(int value);
    void custom_results_template_slot();

    void results_cell_clicked(int row, int column);
    void rule_type_edit(int selection);
    void rule_category_edit(int selection);
    void rule_comparison_edit(int selection);
    void rule_try_again_edit(int selection);
    void rule_level_edit(int selection);
    void rule_number_edit(int value);
    void rule_text_changed(int row, int column);
    void rule_row_moved(int logical, int iold, int inew);

    void categories_cell_clicked(int row, int column);
    void category_text_changed(int row, int column);
    void category_row_moved(int logical, int iold, int inew);
    void cat_type_edit(int selection);
    void cat_force_select_edit(int value);

    void align_left();
    void align_top();
    void align_right();
    void align_bottom();
    void align_h_center();
    void align_v_center();
    void distribute_h();
    void distribute_v();
    void flagged_changed(int value);
    void screen_type_change(int value);
    void score_max_type_change(int value);
    void min_score_changed(double value);
    void max_score_changed(double value);
    void max_selections_changed(int value);
    void create_text_area();
    void create_shape();
    void create_picture();
    void create_field();
    void create_select_button();
    void create_hotspot_button();
    void create_true_false_button();
    void create_drag();
    void create_menu();
    void create_video();
    void create_audio();
    void create_feedback();
    void create_start_button();
    void undo();
    void redo();
    void grid_none();
    void grid_20();
    void grid_30();
    void grid_40();
    void grid_50();
    void grid_100();
    void grid_custom();
    void cut_object();
    void copy_object();
    void paste_object();
    void duplicate_object();
    void select_all();
    void group_objects();
    void ungroup_objects();
    void delete_object();
    void create_screen(QString which, int type);
    void duplicate_screen(QString which, int type);
    void delete_screen();
    void save_as_template();
    void set_advanced_controls();
    void set_text_links();
    void set_feedback_display();
    void set_object_controls_display();
    void set_auto_save();
    void reset_call();
    void cheat_call(int state);
    void mark_call();
    void left_splitter_move(int pos, int index);
    void category_tick_box_slot(QString cat_id, int state);
    void remove_graphic_items();

protected:
    // The build utility's path: the program folder + build_program_name.
    virtual QString build_program() const;
    // The time written into a new version's record.
    virtual QDateTime now() const;

signals:
    void call_to_connection_signal(QString message, int timeout);
    void add_change_to_content_record_queue(QString content_id, QString key, QString value);
    void check_for_content_save(bool ask);
    void msg_display(QString text);
    void show_progress(int range, QString title);
    void move_progress(int value);

private:
    void build_widgets(const bw_tag_record& display);
    void build_settings_tab(const bw_tag_record& display);
    void build_advanced_tab();
    void connect_controls();
    void read_cidhash_or_rebuild(const QStringList& content_ids);
    void fill_results_templates();
    void fill_visual_styles();
    void dispose_versions();
    void connect_screen(bw_screen* screen);
    void version_layout_of_tabs();
    // Asks for the screen's pictures; the screen is built once they have all come.
    void show_screen_item(bw_screen* screen);
    void build_screen_item(bw_screen* screen);
    // Builds a screen's items at once, from the pictures last fetched.
    void show_built(bw_screen* screen);
    // A paste of what the clipboard holds now into that shown screen, once
    // its pictures have come.
    void paste_fetched(bw_screen* screen);
    static QStringList picture_texts(const bw_screen* screen);
    // The same as parts of the objects' data (nothing copied), with the
    // sizes the screen shows them at.
    static void picture_parts(const bw_screen* screen, QVector<bw_picture_fetch::text_part>& texts,
                              QVector<bw_picture_fetch::shown_size>& shown);
    void detach_all_screens();
    void set_tabs_enabled(bool settings, bool advanced, bool layout, bool preview);
    void build_toolbar();
    void build_properties_panel();
    void build_preview_controls();
    QMenu* build_menu(QToolButton* button, const QString& key);
    // The value written for a panel change, saved-copy undo data and the working copy.
    void queue_screen_property(const QString& key, const QString& value, const QString& stored);
    bool ask(const QString& key);
    void warn(const QString& message);
    screen_change_set* change_set_of(const QString& bwid);
    void rebuild_change_index();
    bw_screen* next_screen(const QString& bwid) const;
    void discard_new_changes();
    bool apply_pushed_tag(QPointer<bw_screen> screen, const QString& bwid, const QString& tag,
                          const bw_tag_record& values);
    void create_pushed_screen(const bw_tag_record& values);
    void apply_pushed_screen_list();
    QString screen_size_text() const;
    static QString renew_object_ids(QString record);

    // Publishing.
    friend class bw_edit_preview_owner;
    version_entry* shown_version();
    QList<QPointer<bw_screen>> build_screens();
    bool rules_coverage_check();
    bool results_page_missing() const;
    void choose_browser();
    bool start_build(int publish_type);
    void build_message(connection_handler* socket, e_local_command command, const QString& message_text);
    void answer_build_ready(connection_handler* socket);
    // The screens of a build, each rendered once its pictures have come.
    struct build_screens_state
    {
        QList<QPointer<bw_screen>> screens;
        int next = 0;
        int type = 0;
        int version_number = -1;
        int index = -1;
        bool review = false;
        bool prepare = false;
        // The review's images have come (or there is no fetch).
        bool review_fetched = false;
        // The style pictures' sizes, read on the build's fetch.
        bool style_fetched = false;
        QHash<QString, QSize> style_sizes;
        // The screens' texts as taken; the request is made of them apart.
        QList<bw_build_request::screen_entry> screen_texts;
        QString review_list;
    };
    void build_next_screen(QPointer<connection_handler> socket, std::shared_ptr<build_screens_state> building);
    void render_build_screen(bw_screen* screen, build_screens_state& building);
    void send_build_request(QPointer<connection_handler> socket, std::shared_ptr<build_screens_state> building);
    void take_build_progress(connection_handler* socket, const bw_tag_record& message);
    void take_build_failed(connection_handler* socket, const bw_tag_record& message);
    void take_build_finished(connection_handler* socket, const bw_tag_record& message);
    // Why an upload cannot start now; empty when it can.
    QString upload_refusal(int publish_type) const;
    void take_upload_finished(connection_handler* socket, const bw_tag_record& message);
    // Shows the images to the author; false when declined (the build is then stopped).
    bool review_images(connection_handler* socket, const QString& review_list);
    void send_close_down(connection_handler* socket);
    void end_build(const QString& message);
    void stop_build_process();
    void stop_publishing();
    void build_end_timer_fired();
    void arm_build_end_timer();
    QString screen_warnings(bw_screen* screen);
    void prepare_screen_for_build(bw_screen* screen);
    void apply_preview_overrides(bw_tag_record& record, int publish_type) const;
    bool question_no_default(const QString& message);
    void send_content_change(const QString& key, const QString& value);
    bool rules_locked() const;
    void send_rule_combo_choice(cell_editor_record& record, const QString& element, int selection);
    // A number typed in a rules or categories table's number box: sent under
    // the record's key and shown in its cell.
    void send_number_choice(QTableWidget* table, const cell_editor_record& record, const QString& key, int value);
    QString level_colour(const bw_tag_record& record, int level) const;
    void fit_rule_columns();
    static int choice_width(QWidget* table, const QStringList& entries, bool with_icons);
    static QList<int> column_needs(QTableWidget* table);
    void keep_properties_in_sight();
    void show_screen_selection(const bw_tag_record& record);

    // Screen files.
    QStringList next_version_records(const QStringList& ids) const;
    void refuse_screen_file(const QString& file, const QString& reason);
    bool write_screen_file(const QString& path, const QStringList& records);
    bool read_screen_file(const QString& path, QByteArray& bytes);
    // The open item's record with the settings changes not yet confirmed applied.
    bw_tag_record authored_record();
};
