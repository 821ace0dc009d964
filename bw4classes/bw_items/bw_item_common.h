#pragma once

#include "bw_tag_record.h"
#include "e_common_value.h"
#include "style_context.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QFrame;
class QWidget;
class QGraphicsSceneContextMenuEvent;
class QGraphicsSceneDragDropEvent;
class QGraphicsSceneHoverEvent;
class QGraphicsSceneMouseEvent;
class QKeyEvent;
class QGraphicsItem;
class QGraphicsRectItem;
class bw_button_holder;
class bw_double_spin;
class bw_number_display;
class bw_object;
class bw_score;
class bw_text_link;
class QGraphicsPixmapItem;
class QGraphicsSimpleTextItem;

// What every item class shares: the members, the common construction steps,
// selection, highlight, layer and lock, the visibility of the edit controls
// and their layout. Each item class derives from its Qt bases and from this;
// `self` is the item itself. Child items (frames, readouts, link icons) die
// with the item; holders and widgets are guarded because a scene may delete
// them under us.
class bw_item_common
{
public:
    QGraphicsItem* self = nullptr;
    int kind = 0;
    QPointer<bw_object> owner;
    QString item_id;
    bw_tag_record options;
    bw_tag_record item_data;
    style_context style;
    int left = 0;
    int top = 0;
    int width = 50;
    int height = 50;
    int layer = 1;
    int grid_size = 0;
    bool edit = false;
    bool fixed = false;
    bool controls_hidden = false;
    bool show_advanced = false;
    bool among_several = false;
    bool show_links = false;
    double shading_opacity = 0.5;
    bool updating = false;
    // Gesture state: 0 inside, 1 right edge, 2 bottom edge, 3 corner; the text
    // kinds only know their right edge. Drag mode: 0 none, 1 move, 2 width,
    // 3 height, 4 both.
    int hover_zone = 0;
    bool width_zone = false;
    int drag_mode = 0;
    bool faded = false;

    bw_number_display* x_readout = nullptr;
    bw_number_display* y_readout = nullptr;
    bw_number_display* width_readout = nullptr;
    bw_number_display* height_readout = nullptr;
    QGraphicsRectItem* selection_frame = nullptr;
    QGraphicsRectItem* shading_panel = nullptr;
    QGraphicsRectItem* highlight_frame = nullptr;

    // The common panel parts; the kinds' own widgets join the lists and the
    // role pointers as their panels are built.
    QPointer<bw_button_holder> results_holder;
    QPointer<bw_button_holder> layer_holder;
    QPointer<bw_button_holder> lock_holder;
    QPointer<bw_button_holder> note_holder;
    QPointer<bw_button_holder> hide_holder;
    QPointer<bw_button_holder> autostart_holder;
    QPointer<QComboBox> results_text_menu;
    QPointer<QComboBox> layer_menu;
    QPointer<QCheckBox> lock_box;
    QPointer<QCheckBox> note_box;
    QPointer<QCheckBox> hide_box;
    QPointer<QCheckBox> autostart_box;
    QList<QPointer<bw_button_holder>> panel_holders;
    QList<QPointer<bw_button_holder>> advanced_holders;
    // Holders of the kinds' own panels, placed by reposition_controls once
    // their kind builds them.
    QPointer<bw_button_holder> style_holder;
    QPointer<bw_button_holder> marks_panel_holder;
    QPointer<bw_button_holder> field_type_holder;
    QPointer<bw_button_holder> name_holder;
    QPointer<bw_button_holder> file_button_holder;
    QPointer<bw_button_holder> link_button_holder;
    QPointer<bw_button_holder> select_button_holder;
    QPointer<bw_button_holder> size_mode_holder;
    QPointer<bw_button_holder> edit_button_holder;
    QPointer<bw_button_holder> background_style_holder;
    QPointer<bw_button_holder> paragraph_holder;
    QPointer<bw_button_holder> character_holder;
    QPointer<bw_button_holder> target_menu_holder;
    QPointer<bw_button_holder> condition_menu_holder;
    QPointer<bw_button_holder> mark_panel_holder;
    QPointer<QComboBox> style_menu;
    QPointer<QComboBox> background_style_menu;
    QPointer<QComboBox> field_type_menu;
    QPointer<QComboBox> fb_target_menu;
    QPointer<QComboBox> fb_condition_menu;
    QPointer<bw_double_spin> not_selected_mark;
    QPointer<bw_double_spin> selected_mark;
    QPointer<bw_double_spin> true_selected_mark;
    QPointer<bw_double_spin> false_selected_mark;
    QPointer<bw_double_spin> unmatched_mark;
    QPointer<bw_double_spin> fb_mark_1_box;
    QPointer<bw_double_spin> fb_mark_2_box;

    // The text link icon; a picture's display link icon sits here too.
    bw_text_link* text_link = nullptr;
    QList<bw_text_link*> display_links;
    bw_text_link* control_link = nullptr;

    bw_item_common(QGraphicsItem* self, int kind);
    virtual ~bw_item_common();

    // The common constructor steps, run by each class once its bases exist.
    void build_common(bw_object* owner, QString id, QString data, style_context style, int grid,
                      QString screen_options, bool edit, bool fixed);

    void set_selected(bool selected, bool raise);
    void highlight(bool show, int type);
    void set_layer(int layer);
    void set_locked(int state);
    void set_hide(int state);
    void set_autostart(int state);
    void set_grid_size(int size);
    void show_controls(bool show, bool panel);
    void hide_controls(bool hide);
    void set_show_advanced_controls(int show);
    void set_show_text_links(int show);
    void reposition_controls();
    void share_results_entries(QAbstractItemModel* entries);
    void fit_results_entries();
    // Selected together with other objects: the item then shows no advanced
    // holder, whose menu would lie over its neighbours' texts (a pasted
    // batch keeps the places the objects had).
    void set_among_several(bool several);

    // Geometry shared by every class.
    void set_common_value(e_common_value which, int value, bool apply);
    void move_by(int dx, int dy, bool finished);
    void check_movement();
    // The writes of the width and height properties the animations use.
    void set_width_property(int w);
    void set_height_property(int h);
    int min_width() const;
    int min_height() const;
    int snap(int v) const;
    // A snapped size keeps the kind's minimum, or a small side would snap to 0.
    int snap_size(int v, int minimum) const;

    // Gestures; each returns true when the Qt base handler runs too.
    bool on_hover_enter(QGraphicsSceneHoverEvent* event);
    bool on_hover_move(QGraphicsSceneHoverEvent* event);
    bool on_hover_leave(QGraphicsSceneHoverEvent* event);
    bool on_press(QGraphicsSceneMouseEvent* event);
    bool on_move(QGraphicsSceneMouseEvent* event);
    bool on_release(QGraphicsSceneMouseEvent* event);
    bool on_double_click(QGraphicsSceneMouseEvent* event);
    bool on_key(QKeyEvent* event);
    bool on_context_menu(QGraphicsSceneContextMenuEvent* event);
    bool on_drag_enter(QGraphicsSceneDragDropEvent* event);
    bool on_drag_move(QGraphicsSceneDragDropEvent* event);
    bool on_drop(QGraphicsSceneDragDropEvent* event);

    // What each kind shows of these values comes with its own look; until
    // then the item keeps them in its copy of the data.
    virtual void use_style(style_context style);
    virtual void use_style(QString style_settings);
    virtual void change_style(int style);
    virtual void style_menu_changed(int index);
    // Lines the style road logged, kept for whoever shows or checks them.
    QStringList style_log;
    void log_style(QString message);
    // A text of the screen's options, looked up once per key.
    QString option(const QString& key) const;
    // A file of the style folder; empty for a name that would leave the folder.
    QString style_file(QString name) const;
    virtual void apply_image(QString image);
    virtual void read_marks_array(QString marks_array);
    // The marks panel of the answer kinds, built on the first raise.
    virtual void create_marks_panel();
    // The object's data as it stands now, for a panel built late: the item's
    // copy is as old as the item.
    const bw_tag_record& current_data() const;
    // A transparent frame of mark boxes, one labelled row per key (in the
    // kind's option texts), each box made into `box` with the current value.
    QFrame* mark_boxes_frame(std::initializer_list<std::pair<QString, QPointer<bw_double_spin>*>> rows);
    // The feedback kind's rule widgets follow its menus.
    virtual void update_conditions();
    virtual void set_rich_text(QString markup);
    virtual void background_style_menu_changed(int index);

    // The results view of the answer kinds' preview items (tick or cross,
    // mark label, score bar); nothing on an edit item.
    QGraphicsSimpleTextItem* mark_label = nullptr;
    QGraphicsRectItem* mark_background = nullptr;
    bw_score* score_bar = nullptr;
    QGraphicsPixmapItem* own_result_picture = nullptr;
    void display_mark(QString text);
    void display_score(int max, int min, int achieved, int proportion, int position);
    void place_score_bar(const QString& style_text, const QString& caption, int max, int min, int achieved,
                         int proportion, int w, int h, int position);
    void show_tick_cross(QString which);
    void hide_results();
    // The kind's tick or cross child, made on first use for kinds without one.
    QGraphicsPixmapItem* result_picture();

    // The rectangle the controls are laid out round: the item's own, or a
    // drag item's image.
    virtual QRectF layout_rect() const;
    int resting_z() const;
    // A drag item dragged, or placed on a target, in the preview: above every
    // author layer, below feedback, results and the start button.
    static constexpr int placed_drag_z = 25;
    QString prefix() const;
    bool has_layer() const;
    bool has_results_menu() const;
    bool has_size_readouts() const;
    int link_type_of_icon() const;
    // Setting a sheet again restyles the widget although nothing changed.
    static void set_style_sheet(QWidget* widget, const QString& sheet);

protected:
    // Resizes the item's own shape; each class knows how.
    virtual void apply_size(int w, int h) = 0;
    // What a kind adds to the gestures: its preview looks and answers.
    virtual void preview_press(QGraphicsSceneMouseEvent* event);
    virtual void preview_release();
    virtual bool preview_hover(bool entered);
    virtual void double_clicked();
    bool accepts_text_drops() const;
    bool has_width_zone() const;
    // Whether a link icon of another object lies at the point.
    bool another_link_icon_at(QPointF scene_point) const;

private:
    void build_panel();
    // The layouts of reposition_controls by kind; each returns false when
    // the kind's layout does not run yet (its controls are missing).
    void layout_button_like(const QRectF& r, int& ex, int& ey);
    void layout_hotspot(const QRectF& r, int& ex, int& ey);
    void layout_field(const QRectF& r, int& ex, int& ey);
    void layout_menu(const QRectF& r, int& ex, int& ey);
    void layout_picture(const QRectF& r, int& ex, int& ey);
    void layout_shape(const QRectF& r, int& ex, int& ey);
    void layout_text(const QRectF& r, int& ex, int& ey);
    void layout_feedback(const QRectF& r, int& ex, int& ey);
    int zone_at(QPointF p) const;
    void show_position(int x, int y);
    void show_size();
    void unfade();
    void stop_tracking();
    void set_link_icon_visible(bw_text_link* icon, bool visible);
};
