#pragma once

#include "bw_tag_record.h"
#include "e_bwob_type.h"
#include "e_common_value.h"
#include "e_edit_animation_type.h"
#include "e_field_type.h"
#include "e_highlight_type.h"
#include "e_screen_type.h"
#include "style_context.h"

#include <QList>
#include <QObject>
#include <QParallelAnimationGroup>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <initializer_list>
#include <utility>

class QAbstractButton;
class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsItem;
class QGraphicsScene;
class QLineEdit;
class QTextEdit;
class bw_check_box;
struct shape_target;
class bw_double_spin;
class bw_line_edit;
class bw_graphics_text_item;
class bw_graphics_shape_item;
class bw_graphics_video_item;
class bw_graphics_picture_item;
class bw_graphics_button_item;
class bw_graphics_hotspot_item;
class bw_graphics_true_false_item;
class bw_graphics_menu_item;
class bw_graphics_field_item;
class bw_graphics_drag_item;
class bw_graphics_feedback_item;
class bw_graphics_start_button_item;
class bw_graphics_audio_item;
class bw_item_common;

// One authoring object on a screen: its tagged data, its items in the edit and
// preview scenes, and the change records of every edit. The scenes own the
// items while they show them, so every pointer to an item is guarded.
// Sources: bw_object.cpp (data), _display (items), _geometry, _change
// (change protocol and run modes), _panel (panel setters and wiring), _links
// (results text, images, links), _media (media keys, dialogs and playback),
// _answers (marks lists and preview answers).
class bw_object : public QObject
{
    Q_OBJECT

public:
    QString id;
    int otype = 0;
    bool selected = false;
    int answer_index = 0;
    QString answer_text;
    QString occupied_targets;
    bw_tag_record saved_data;
    bw_tag_record data;
    QPointer<bw_graphics_text_item> edit_text_item;
    int object_number = -1;
    bool updating = true;
    bool read_only = false;
    QPointer<QTimer> key_timer;
    QPointer<QTimer> track_timer;
    int run_mode = 2;
    style_context visual_style;
    QGraphicsScene* edit_scene = nullptr;
    QGraphicsScene* preview_scene = nullptr;
    QPointer<bw_graphics_text_item> preview_text_item;
    QPointer<bw_graphics_shape_item> edit_shape_item;
    QPointer<bw_graphics_shape_item> preview_shape_item;
    QPointer<bw_graphics_video_item> edit_video_item;
    QPointer<bw_graphics_video_item> preview_video_item;
    QPointer<bw_graphics_picture_item> edit_picture_item;
    QPointer<bw_graphics_picture_item> preview_picture_item;
    QPointer<bw_graphics_button_item> edit_button_item;
    QPointer<bw_graphics_button_item> preview_button_item;
    QPointer<bw_graphics_hotspot_item> edit_hotspot_item;
    QPointer<bw_graphics_hotspot_item> preview_hotspot_item;
    QPointer<bw_graphics_true_false_item> edit_true_false_item;
    QPointer<bw_graphics_true_false_item> preview_true_false_item;
    QPointer<bw_graphics_menu_item> edit_menu_item;
    QPointer<bw_graphics_menu_item> preview_menu_item;
    QPointer<bw_graphics_field_item> edit_field_item;
    QPointer<bw_graphics_field_item> preview_field_item;
    QPointer<bw_graphics_drag_item> edit_drag_item;
    QPointer<bw_graphics_drag_item> preview_drag_item;
    QPointer<bw_graphics_feedback_item> edit_feedback_item;
    QPointer<bw_graphics_start_button_item> edit_start_button_item;
    QPointer<bw_graphics_start_button_item> preview_start_button_item;
    QPointer<bw_graphics_audio_item> edit_audio_item;
    QPointer<bw_graphics_audio_item> preview_audio_item;
    int grid_size = 0;
    QPointer<QParallelAnimationGroup> animation_group;
    QPointer<QTimer> redisplay_timer;
    bw_tag_record screen_options;
    int answer_mark = 0;

    bw_object(QObject* parent, QString id, QString data, QString screen_options, QGraphicsScene* edit_scene,
              QGraphicsScene* preview_scene, bool read_only);
    ~bw_object() override;

    // The items of the object's kind, or nullptr. The object has one kind, so
    // "the first item found in an order of kinds" is its own item when its
    // kind is in that order.
    bw_item_common* edit_item() const;
    bw_item_common* preview_item() const;

    // Display and removal. An object that appears on its own is raised with
    // its panels; one of a batch (a paste, a list applied) is only selected,
    // and builds its panels when it is picked alone.
    void display(e_edit_animation_type animation, e_screen_type screen_type, bool raise_on_appear = true);
    void animate_display(e_edit_animation_type animation);
    void animate_to_position();
    void animate_drag_image_to(int x, int y);
    void take_down(bool animated);
    void destroy_items(bool also_self);
    void remove_items_from_scenes();
    void set_styles(QString styles_id, QString style_settings);
    void set_show_advanced_controls(int show);
    void set_show_text_links(int show);
    void store_last_import_dir(QString folder);
    void hide_controls(bool hide);
    void apply_focus(bool deselect);
    void update_link_lines(QList<QPointer<bw_object>> objects);

    // Geometry.
    QRect geometry() const;
    QRect link_area() const;
    void set_grid_size(int spacing);
    void commit_position();
    void commit_size();
    void commit_geometry();
    void set_common_value(e_common_value which, int value);
    void broadcast_common_value(e_common_value which, int value);
    void start_key_move(e_common_value which, int step);
    void emit_object_move(int dx, int dy, bool finished);
    void emit_is_focussed(bool flag);
    void emit_context_menu_call(QPoint point);
    void emit_object_info_update_needed();
    void emit_ask_for_text_paste();
    void emit_ask_for_shape_objects();
    void emit_hide_ob_if_linked();
    void emit_set_last_import_directory(QString folder);

    // Change protocol and run modes.
    void apply_change(QString key_path, QString value, bool also_saved);
    void set_updating(bool on);
    void set_run_mode(int mode);
    void highlight(bool show, e_highlight_type kind);
    void hide_result_marks();
    void highlight_drag_targets();
    void show_drag_answer(QString answer);

    // Panel wiring: plain connections from the item widgets to the slots below.
    void connect_menu_answer(QComboBox* combo);
    void connect_field_answer(QLineEdit* answer_box);
    void connect_autostart(QCheckBox* box);
    void connect_background_style_menu(QComboBox* combo);
    void connect_drag_check_boxes(bw_check_box* box);
    void connect_edit_button(QAbstractButton* button);
    void connect_text_selection(QTextEdit* editor);
    void connect_entry_text(QPointer<bw_line_edit> entry);
    void connect_feedback_marks(QDoubleSpinBox* first, QDoubleSpinBox* second);
    void connect_feedback_menus(QComboBox* target, QComboBox* condition);
    void connect_field_type_menu(QComboBox* combo);
    void connect_hide_check_box(QCheckBox* box);
    void connect_layer_menu(QComboBox* combo);
    void connect_lock_check_box(QCheckBox* box);
    void connect_not_selected_mark(QDoubleSpinBox* box);
    void connect_unmatched_marks(QDoubleSpinBox* not_selected, QDoubleSpinBox* unmatched);
    void connect_entry_marks(QPointer<bw_double_spin> box);
    void connect_drag_target(QPointer<bw_double_spin> box);
    void connect_true_false_marks(QDoubleSpinBox* not_selected, QDoubleSpinBox* true_selected,
                                  QDoubleSpinBox* false_selected);
    // Each box by its role, so a box can only reach the key it shows.
    void connect_selection_marks(QDoubleSpinBox* not_selected, QDoubleSpinBox* is_selected);
    void connect_style_menu(QComboBox* combo);
    void connect_text_style_menus(QComboBox* paragraph, QComboBox* character);
    void connect_name_edit(QLineEdit* name_box);
    void connect_note_check_box(QCheckBox* box);
    void connect_results_text_menu(QComboBox* combo);
    void connect_image_button(QAbstractButton* button);
    void connect_video_button(QAbstractButton* button);

    // Content hooks and moves handed down by the screen.
    void set_content(QString content);
    void set_paragraph_style_all(QString style);
    void select_if_listed(QStringList ids);
    void group_move(int dx, int dy, bool finished);
    void apply_key_move(e_common_value which, int value);

    // Marks lists and drag targets.
    void rebuild_marks_array();
    void set_shape_objects(QList<QPointer<bw_object>> shapes);
    // The same with the shapes read once by the caller; listed is how many
    // the caller's list held.
    void set_shape_targets(const QList<shape_target>& shapes, int listed);
    void set_marks_array(QString marks_array);
    void sort_marks_array();
    void apply_magic_entry(QString entry);

    // Preview answers and result marks.
    bool toggle_selected();
    void set_drag_target(QString target_id, double mark);
    void show_result_marks(bool show_ticks, int score_display);
    void show_answer(int which);
    void show_pressed(bool down);
    void show_feedback_links(bool show);
    void set_link_hidden(int hidden, bool edit_stays_visible);
    // A score's place in its range in hundredths of a per cent, within the int
    // range; 0 for an empty range.
    static qint64 result_proportion(qint64 mark, qint64 lowest, qint64 highest);

    // Results text, images for the build, media and links.
    void fill_results_text_menu(QStringList ids);
    // The same menu on entries a screen shares among its objects (the same
    // texts for every object), so a refresh costs one index per object.
    void fill_results_text_menu(QStringList ids, QAbstractItemModel* shared_entries);
    QString drag_image_element();
    QString picture_image_element();
    void set_image(QString image);
    void set_local_audio(QString value);
    void set_local_video(QString value);
    void set_remote_audio(QString value);
    void set_remote_video(QString value);
    void toggle_media();
    // Stops the preview player; releases the players of both items before they go.
    void stop_media();
    void release_media();
    void set_link(QString target_id, int kind, QString index);

signals:
    void add_to_change_queue(QString tag, QString data, QString undo_tag, QString undo_data);
    void set_edit_point();
    void is_focussed(QString id, bool flag);
    void object_move(const bw_object* object, int x, int y, bool finished);
    void broadcast_value(e_common_value which, int value);
    void key_move(e_common_value which, int value);
    void key_move_complete();
    void set_last_import_directory(QString folder);
    void object_info_update_needed();
    void results_text_order_change(QString id, int position);
    void select_button_toggled(bw_object* object, bool selected);
    void drag_is_moved(bw_object* object, bool on_target);
    void context_menu_call(bw_object* object, e_bwob_type kind, QPoint point);
    void ask_for_text_paste(QString id);
    void ask_for_shape_objects();
    void hide_show_fb_obs(bool hide, QStringList object_ids);
    void hide_ob_if_linked(QString id);
    void hide_overall_score();
    void remove_graphic_item(QGraphicsItem* item);
    void forbid_hide(QString id);
    void mouse_press(QString id, e_highlight_type kind);
    void tab_to_next_control(QString id);

public slots:
    void cleanup();
    void paragraph_menu_changed(int index);
    void character_menu_changed(int index);
    void style_menu_changed(int index);
    void background_style_menu_changed(int index);
    void layer_menu_changed(int layer);
    void lock_changed(int state);
    void note_changed(int state);
    void hide_changed(int state);
    void autostart_changed(int state);
    void selection_changed();
    void edit_button_pressed();
    void image_button_pressed();
    void video_button_pressed();
    void register_key_action();
    void results_text_change(int index);
    void mark_if_not_selected_change(double value);
    void mark_if_unmatched_change(double value);
    void mark_if_selected_change(double value);
    void mark_if_true_selected_change(double value);
    void mark_if_false_selected_change(double value);
    void entry_changed(int array_position, QString text);
    void entry_changed(int array_position, double mark);
    void entry_changed(QString shape_id, double mark);
    void drag_check_box_entry_changed(QString shape_id, int state);
    void set_to_correct_call();
    void set_false_to_correct_call();
    void set_to_incorrect_call();
    void menu_answer_change(int selection);
    void field_answer_change(QString text);
    void field_type_changed(int index);
    void field_cursor_move(int old_position, int new_position);
    void name_change(QString text);
    void fb_target_changed(int index);
    void fb_condition_changed(int index);
    void feedback_mark_1_change(double value);
    void feedback_mark_2_change(double value);
    void display_again();
    void drag_target_pressed(QString id);
    void editing_tab();

private slots:
    void timed_set_edit_point();
    void destroy_all_objects();
    void track_movement();
    void play_video_or_audio();
    void play_feedback_audio();

private:
    // The setter steps: record and store key := value unless updating (when
    // test_updating) or unchanged; old_when_absent is what a missing key compares as.
    bool set_value(QString key, QString value, QString old_when_absent, bool test_updating = true);
    bool set_int(QString key, qint64 value, qint64 old_when_absent, bool test_updating = true);
    // Marks are stored as whole hundredths: 0.29 stores 29, -1.5 stores -150.
    bool set_mark(QString key, double value);
    // Marks of the context menu's answer calls, key by key.
    void set_marks(bw_item_common* item, std::initializer_list<std::pair<QString, double>> marks);
    void record_change(QString key, QString value);
    void schedule_edit_point(int nominal_ms);
    void single_shot(int nominal_ms, void (bw_object::*slot)());
    void build_preview_item(e_screen_type screen_type, bool unconditional);
    void build_edit_item();
    void add_to_scene(QGraphicsItem* item, QGraphicsScene* scene, bool once, bool preview);
    void drop_preview_for_hidden();
    void restore_preview_for_shown();
    void show_text_link_unless_selected(bw_item_common* item);
    bw_item_common* edit_item_among(std::initializer_list<int> kinds) const;
    bw_item_common* preview_item_among(std::initializer_list<int> kinds) const;
    QString stored_or(QString key, QString absent) const;
    e_screen_type last_screen_type = screen_normal;
};
