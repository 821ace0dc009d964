#pragma once

#include "answer_entry.h"
#include "bw_encrypt.h"
#include "bw_object.h"
#include "bw_tag_record.h"
#include "e_bwob_type.h"
#include "e_common_value.h"
#include "e_highlight_type.h"
#include "e_scale_type.h"
#include "e_screen_type.h"
#include "screen_change.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

class QGraphicsItem;
class QGraphicsScene;
class QStandardItemModel;
class bw_background;

// One test screen of the content being edited: its tagged data, its objects,
// the backgrounds of the editor's two scenes and its undo list. The content
// editor attaches one screen at a time to the scenes.
// Sources by behaviour: bw_screen.cpp (records, objects and showing),
// bw_screen_changes.cpp (change relay, undo and redo), bw_screen_style.cpp
// (style and backgrounds), bw_screen_arrange.cpp (selection and arrangement),
// bw_screen_run_mode.cpp (preview run modes and answers),
// bw_screen_results.cpp (the results text), bw_screen_clipboard.cpp (copy,
// paste, question entry), bw_screen_menus.cpp (the object menu).
class bw_screen : public QObject
{
    Q_OBJECT

public:
    // No screen reads, keeps or builds more objects than this; the build reads
    // no more either. The screen fuzz targets lower it, so that small inputs
    // reach it.
    static inline int object_limit = 500;

    bw_tag_record saved_data;
    bw_tag_record current_data;
    QString screen_id;
    int file_type = 0;
    // Writable: a build marks a screen shown before it hides it.
    bool shown = false;
    bool updating = true;
    QPointer<QGraphicsScene> edit_scene;
    QList<screen_change*> changes;
    int change_position = 0;
    int screen_type = screen_normal;
    QString label;
    bw_tag_record settings;
    bw_tag_record rights;
    QPointer<QGraphicsScene> preview_scene;
    bw_background* edit_background = nullptr;
    bw_background* preview_background = nullptr;
    QGraphicsItem* score_bar = nullptr;
    QString style_folder;
    QString style_settings;
    QStringList groups;
    QStringList results_order;
    QGraphicsItem* protective_screen = nullptr;
    QList<QPointer<bw_object>> objects;
    QList<QPointer<bw_object>> selected_buttons;
    QList<QPointer<bw_object>> selected_drags;
    int grid_size = 0;
    bool read_only = false;
    QList<QGraphicsItem*> remove_list;
    bw_encrypt cipher;
    // "object_list" elements the screen did not read (past the limit, or from
    // an empty element on), written back verbatim after the objects.
    QString unread_elements;

    bw_screen(QObject* parent, QString screen_data, QString settings, QString rights, QGraphicsScene* edit_scene,
              QGraphicsScene* preview_scene, QString label, bool read_only);
    ~bw_screen() override;

    // Records, objects and showing.
    void show_screen(bool show);
    QPointer<bw_object> add_object(QString data, QString id, bool record_change);
    void delete_object();
    void discard_changes();
    void select_objects(QStringList ids);
    bool collect_object_ids(QStringList& ids);
    void dispose();
    void set_grid(int size);
    void set_advanced_controls(int show);
    void set_object_controls_display(int hide);
    void set_text_links(int show);
    void store_last_import_dir(QString dir);
    void set_screen_name(QString label);
    QString drag_image_data();
    QString picture_image_data();
    // The "object_list" text of the objects in order, the unread elements after them.
    QString object_list_text() const;
    // The working copy with every object as it is now, saved or not: what a
    // build of the screen must show.
    QString live_data();
    // What live_data reads, taken without copying any text: the working copy
    // and each object's id and data share their texts with the screen, so
    // live_text can make the same text on another thread while this screen
    // goes on.
    struct live_parts
    {
        int file_type = 0;
        QString data;
        QStringList ids;
        QStringList object_data;
        QString unread;
    };
    live_parts take_live_parts() const;
    static QString live_text(const live_parts& parts);

    // Change relay, undo and redo.
    void undo();
    void redo();
    // The image texts that the next undo (back) or redo brings onto the
    // screen, fetched before it is applied.
    QStringList step_picture_texts(bool back) const;
    // The image texts a change's value brings: the value itself for an
    // object's image, else every image element within it.
    static QStringList change_picture_texts(const QString& tag, const QString& value);
    void update_data(const QString tag, const QString data, const bool also_saved);
    // The receiver's rule for a change with an undo tag: drops the redo tail,
    // appends the record and moves the position to the end. A record of
    // another screen is refused (false).
    bool push_undo_record(QString bwid, QString tag, QString data, QString undo_tag, QString undo_data);

    // Style and backgrounds.
    void set_style(QString style_folder, QString style_settings);
    void background_menu(QPoint point);

    // Best and worst placement of the screen's drags on their targets.
    QList<answer_entry> best_drag_answers(int& best_total, int& worst_total, int max_selections);

    // Preview: run modes, shown answers, linked objects and the results text.
    void set_run_mode(int mode);
    void show_answers(int state);
    void set_feedback_display(int show);
    // The HTML summary of the preview's answers; when publishing, the list of
    // the screen's problems instead, with its maximum, minimum and best
    // selections stored in the current data.
    QString build_results_text(bool show_ticks, int show_percent_or_score, bool show_overall_score,
                               bool show_feedback_rules, bool publishing);

    // Selection and arrangement.
    void align_left();
    void align_right();
    void align_top();
    void align_bottom();
    void align_h_center();
    void align_v_center();
    void distribute_h();
    void distribute_v();
    void group_objects();
    void ungroup_objects();
    void select_all();

    // Clipboard and question entry: the content editor's edit commands and
    // its paste box. The clipboard holds the objects enciphered with cipher.
    void copy_object(bool cut);
    void paste_object();
    // The same for that clipboard text.
    void paste_object(const QString& held);
    // The image texts of the objects a paste would add now.
    QStringList clipboard_picture_texts();
    QStringList clipboard_picture_texts(const QString& held);
    void duplicate_object();
    // Entries "label<bwsp>target"; the target is an object id or "magic_entry".
    QStringList paste_targets();
    void enter_question_text(QString target, QString text);
    // The short text of a text or drag object that paste targets and menus show.
    static QString short_text(const bw_object* object);

signals:
    void add_change_to_queue(QString bwid, QString label, QString tag, QString data, QString undo_tag,
                             QString undo_data);
    void set_undo_and_redo();
    void set_last_import_directory(QString folder);
    void ask_for_pasteboard_action(QString object_id);
    void msg_display(QString message);
    void zoom(e_scale_type scale);

public slots:
    void object_focus_call(QString caller, bool deselect);
    void object_change(QString tag, QString data, QString undo_tag, QString undo_data);
    void object_group_move(const bw_object* ob, int x, int y, bool finished);
    void object_common_value(e_common_value type, int value);
    void set_edit_point();
    void key_move(e_common_value type, int value);
    void key_move_complete();
    void update_object_area_info();
    void update_results_text(QString id, int position);
    void select_button_play_toggled(bw_object* button, bool selected);
    void drag_moved(bw_object* button, bool selected);
    void context_menu_slot(bw_object* ob, e_bwob_type type, QPoint point);
    void broadcast_shape_objects();
    void hide_show_feedback_objects(bool hide, QStringList object_ids);
    void hide_object_if_linked(QString obid);
    void hide_onscreen_score();
    void add_items_to_remove_list(QGraphicsItem* item);
    void forbid_hide_slot(QString obid);
    void tab_to_next_control_slot(QString obid);
    void highlight_object_slot(QString obid, e_highlight_type highlight_type);
    void highlight_all_objects(bool display);

private slots:
    void remove_graphic_items();
    void remove_all_highlights();

private:
    // Set while update_data (or a discard) re-creates objects: they emit nothing.
    bool applying = false;
    // Set while a whole object list is applied: each addition leaves the
    // list, the menus and the shapes to be brought up to date once at the end.
    bool adding_list = false;
    // Set while a batch adds objects after clearing the selection once.
    bool selection_cleared = false;
    // The results-text menu entries every object's menu shows.
    QStandardItemModel* results_menu_entries = nullptr;
    // Object records of an "object_list" value, read as the screen reads
    // them: at most object_limit elements named "bw_object...", up to the
    // first empty one; the rest of the value comes back in unread.
    struct object_element
    {
        QString id;
        QString data;
    };
    static QList<object_element> read_object_list(QString list_text, QString* unread);
    // Makes the objects those of the list: objects without an element go,
    // missing ones are made (emitting nothing), the order follows the list.
    void apply_object_list(QString value, bool keep_loaded_data);
    // What objects just added change beyond themselves: the list, the results
    // order, the menus and the shapes, brought up to date once for all of
    // them, with one undo step (from the two values before) when recorded.
    void record_additions(const QList<bw_object*>& added, const QString& old_list, const QString& old_order,
                          bool record_change);
    bw_object* create_object(QString id, QString data);
    void connect_object(bw_object* object);
    int next_number(int kind) const;
    void number_objects();
    void refresh_results_menus();
    void hide_linked_objects();
    void show_links_let_go(const QStringList& links);
    void remove_protective_screen();
    void remove_object_entries(QList<int> positions);
    void schedule_removal(int nominal_ms);
    void make_preview_background();
    void emit_list_change(QString tag, QString value, QString undo_value);
    QList<bw_object*> selected_objects() const;
    bool live_object_id(QString id) const;
    // An undo step of one object costs the same on any screen size: objects
    // found by id, and a value inside an object's element of the working copy
    // written in place at the element's known offset.
    bw_object* object_with_id(const QString& id);
    bool write_object_value(const QString& tag, const QString& value);
    void forget_element_offsets();
    QHash<QString, QPair<int, QPointer<bw_object>>> object_positions;
    int object_positions_size = -1;
    // Offsets of the first element of each object name, ascending; the
    // hash gives a name's place in them.
    QVector<int> element_offsets;
    QHash<QString, int> element_places;
    int element_offsets_size = -1;
};
