// Screen records and objects: construction, showing and hiding, adding and
// deleting objects, the settings handed down, image data and the removal list.
#include "bw_screen.h"

#include "bw_background.h"
#include "bw_item_common.h"
#include "bw_time_scale.h"

#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHash>
#include <QSet>
#include <QStandardItemModel>
#include <QTimer>
#include <QtDebug>

#include <algorithm>

// Starts with saved_data, the state to return to, and current_data, the working copy, from the
// same text. Objects are built here but shown by show_screen, which also ends the updating state
// set below.
bw_screen::bw_screen(QObject* parent, QString screen_data, QString settings_text, QString rights_text,
                     QGraphicsScene* the_edit_scene, QGraphicsScene* the_preview_scene, QString the_label,
                     bool is_read_only)
    : QObject(parent)
{
    saved_data = bw_tag_record(screen_data);
    current_data = bw_tag_record(screen_data);
    settings = bw_tag_record(settings_text);
    rights = bw_tag_record(rights_text);
    label = the_label;
    edit_scene = the_edit_scene;
    preview_scene = the_preview_scene;
    if (edit_scene)
        connect(edit_scene.data(), &QGraphicsScene::selectionChanged, this, [this] {
            // Each of several selected objects keeps its menus to itself.
            int selected = 0;
            // Counted in a first pass, because each item needs the total: with one object selected
            // the total is 1 and no item is told it is among several.
            for (const QPointer<bw_object>& object : qAsConst(objects))
                if (object && object->selected)
                    ++selected;
            for (const QPointer<bw_object>& object : qAsConst(objects))
                if (bw_item_common* item = object ? object->edit_item() : nullptr)
                    item->set_among_several(selected > 1 && object->selected);
        });
    read_only = is_read_only;
    updating = true;
    shown = false;
    change_position = 0;

    screen_id = saved_data.get_tag("bwid");
    file_type = static_cast<int>(saved_data.get_tag_int("file_type", 0));
    screen_type = static_cast<int>(saved_data.get_tag_int("screen_type", 0));
    // This file type gets no objects, groups or results order; live_data and live_text return its
    // record as it stands.
    if (file_type == 1)
        return;

    groups = saved_data.get_tag_list("groups_list", ";");
    // What could not be read is kept in unread_elements and written after the objects by
    // list_text, so that saving does not lose it.
    const QList<object_element> elements = read_object_list(saved_data.get_tag("object_list"), &unread_elements);
    if (!unread_elements.isEmpty())
        saved_data.write_log(log_warning,
                             "Screen " + screen_id + ": object list elements kept unread and written back as they are",
                             log_editor);
    objects.reserve(elements.size());
    for (const object_element& element : elements)
        create_object(element.id, element.data);
    // Numbers follow positions in the list, so all objects must exist first.
    number_objects();

    results_order = saved_data.get_tag_list_skip_empty("results_text_list", ";");
    QSet<QString> ids;
    for (const QPointer<bw_object>& object : objects)
        ids.insert(object->id);
    // Ids without an object are dropped: "a;b;c" with objects a and c leaves "a;c".
    results_order.erase(std::remove_if(results_order.begin(), results_order.end(),
                                       [&](const QString& id) { return !ids.contains(id); }),
                        results_order.end());
}

bw_screen::~bw_screen()
{
    qDeleteAll(changes);
    changes.clear();
    // Items on the list have left their scenes; nobody else deletes them now.
    remove_graphic_items();
}

// Reads elements from the front until none is left, the limit is reached or one yields no value.
// In the last two cases unread receives the text from that element to the end; it is cleared
// first, so empty means that the whole list was read.
QList<bw_screen::object_element> bw_screen::read_object_list(QString list_text, QString* unread)
{
    QList<object_element> elements;
    const bw_tag_record list(list_text);
    qint64 position = 0;
    if (unread)
        unread->clear();
    while (true)
    {
        const int start = list.data.indexOf(QLatin1String("<bw_object"), static_cast<int>(position));
        if (start < 0)
            break;
        // Tested after another element was found, so a list of exactly object_limit elements
        // leaves nothing unread.
        if (elements.size() >= object_limit)
        {
            if (unread)
                *unread = list.data.mid(start).trimmed();
            break;
        }
        QString name = QStringLiteral("bw_object");
        const QString value = list.next_element(position, name);
        // Reading does not resume behind such an element: with A good, B empty and C good, A is
        // returned and B and C stay together as unread text.
        if (value.isEmpty())
        {
            if (unread)
                *unread = list.data.mid(start).trimmed();
            break;
        }
        // The value name holds after next_element becomes the object's id; position has moved on
        // for the next search.
        elements.append({name, value});
    }
    return elements;
}

// The common way in for loaded and added objects: built, connected and appended, without recording
// a change. The object gets the screen's settings as they are now, so the setters below store
// their values there for objects made later.
bw_object* bw_screen::create_object(QString id, QString data)
{
    auto* object = new bw_object(this, id, data, settings.data, edit_scene, preview_scene, read_only);
    connect_object(object);
    objects.append(object);
    return object;
}

// Wires an object to the screen. Its changes arrive at object_change, and items it gives up go to
// the removal list, where the screen deletes them after a delay. Qt ends the connections when
// either side is destroyed.
void bw_screen::connect_object(bw_object* o)
{
    connect(o, &bw_object::add_to_change_queue, this, &bw_screen::object_change);
    connect(o, &bw_object::forbid_hide, this, &bw_screen::forbid_hide_slot);
    connect(o, &bw_object::tab_to_next_control, this, &bw_screen::tab_to_next_control_slot);
    connect(o, &bw_object::set_edit_point, this, &bw_screen::set_edit_point);
    connect(o, &bw_object::is_focussed, this, &bw_screen::object_focus_call);
    connect(o, &bw_object::ask_for_text_paste, this, &bw_screen::ask_for_pasteboard_action);
    connect(o, &bw_object::ask_for_shape_objects, this, &bw_screen::broadcast_shape_objects);
    connect(o, &bw_object::results_text_order_change, this, &bw_screen::update_results_text);
    connect(o, &bw_object::select_button_toggled, this, &bw_screen::select_button_play_toggled);
    connect(o, &bw_object::drag_is_moved, this, &bw_screen::drag_moved);
    connect(o, &bw_object::object_move, this, &bw_screen::object_group_move);
    connect(o, &bw_object::broadcast_value, this, &bw_screen::object_common_value);
    connect(o, &bw_object::mouse_press, this, &bw_screen::highlight_object_slot);
    connect(o, &bw_object::key_move, this, &bw_screen::key_move);
    connect(o, &bw_object::key_move_complete, this, &bw_screen::key_move_complete);
    connect(o, &bw_object::set_last_import_directory, this, &bw_screen::set_last_import_directory);
    connect(o, &bw_object::object_info_update_needed, this, &bw_screen::update_object_area_info);
    connect(o, &bw_object::context_menu_call, this, &bw_screen::context_menu_slot);
    connect(o, &bw_object::hide_show_fb_obs, this, &bw_screen::hide_show_feedback_objects);
    connect(o, &bw_object::hide_ob_if_linked, this, &bw_screen::hide_object_if_linked);
    connect(o, &bw_object::hide_overall_score, this, &bw_screen::hide_onscreen_score);
    connect(o, &bw_object::remove_graphic_item, this, &bw_screen::add_items_to_remove_list);
}

// Every kind counts its objects from 1 in reading order.
void bw_screen::number_objects()
{
    // A missing count starts at 0, so text, button, text are numbered 1, 1, 2.
    QHash<int, int> counts;
    for (const QPointer<bw_object>& object : objects)
        if (object)
            object->object_number = ++counts[object->otype];
}

// Goes above the highest number in use instead of filling gaps: with 1 and 3 left of a kind, the
// next is 4. With none left it is 1.
int bw_screen::next_number(int kind) const
{
    int highest = 0;
    for (const QPointer<bw_object>& object : objects)
        if (object && object->otype == kind)
            highest = std::max(highest, object->object_number);
    return highest + 1;
}

namespace
{

// The one writer of the object list's format. live_data and live_text compare its result with the
// stored list, so a change of a single line break here makes unchanged screens look changed.
QString list_text(const QStringList& ids, const QStringList& object_data, const QString& unread)
{
    int size = unread.size() + 2;
    // Two tags hold the id twice, and brackets, slash and line breaks add 7: an id of 10
    // characters with 5 of data needs 20 + 5 + 7 = 32.
    for (int i = 0; i < ids.size(); ++i)
        size += 2 * ids.at(i).size() + object_data.at(i).size() + 7;
    QString text;
    text.reserve(size);
    for (int i = 0; i < ids.size(); ++i)
        text += "\n<" + ids.at(i) + ">" + object_data.at(i) + "</" + ids.at(i) + ">\n";
    if (!unread.isEmpty())
        text += "\n" + unread + "\n";
    return text;
}

} // namespace

// Built from the same parts as live_text, so both give the same text for the same objects.
QString bw_screen::object_list_text() const
{
    const live_parts parts = take_live_parts();
    return list_text(parts.ids, parts.object_data, parts.unread);
}

// Copies what live_text needs out of the objects, in list order, so the text can be put together
// later without touching them. The strings are implicitly shared, so the copies are cheap.
bw_screen::live_parts bw_screen::take_live_parts() const
{
    live_parts parts;
    parts.file_type = file_type;
    parts.data = current_data.data;
    for (const QPointer<bw_object>& object : objects)
        if (object)
        {
            parts.ids.append(object->id);
            parts.object_data.append(object->data.data);
        }
    parts.unread = unread_elements;
    return parts;
}

// Gives the text live_data would return, but works on the parts alone and leaves current_data as
// it is.
QString bw_screen::live_text(const live_parts& parts)
{
    if (parts.file_type == 1)
        return parts.data;
    bw_tag_record data(parts.data);
    const QString list = list_text(parts.ids, parts.object_data, parts.unread);
    // Written just on a difference, so an unchanged record keeps its text as it was.
    if (data.get_tag("object_list") != list)
        data.set_tag("object_list", list);
    return data.data;
}

QString bw_screen::live_data()
{
    // Objects change their own data (a chosen picture, a typed text, a move);
    // the working copy's list follows only when a change comes back saved.
    if (file_type != 1)
    {
        const QString list = object_list_text();
        if (current_data.get_tag("object_list") != list)
        {
            current_data.set_tag("object_list", list);
            // Offsets taken from the old text no longer fit once the list is replaced, so this
            // follows each write of the list to current_data.
            forget_element_offsets();
        }
    }
    return current_data.data;
}

// Objects are held by QPointer, so one deleted elsewhere leaves a null entry, which does not count
// as live.
bool bw_screen::live_object_id(QString id) const
{
    for (const QPointer<bw_object>& object : objects)
        if (object && object->id == id)
            return true;
    return false;
}

// In the order of the object list. The plain pointers are good until one of the objects is
// deleted, so callers should not keep them.
QList<bw_object*> bw_screen::selected_objects() const
{
    QList<bw_object*> list;
    for (const QPointer<bw_object>& object : objects)
        if (object && object->selected)
            list.append(object.data());
    return list;
}

// Sized from the edit scene, so that both pages match, and one pixel larger on each side: a scene
// of 800 by 600 gives 802 by 602. Also used by the image data methods, which need no shown screen.
void bw_screen::make_preview_background()
{
    if (!edit_scene)
        return;
    const QRectF rect = edit_scene->sceneRect().adjusted(-1, -1, 1, 1);
    if (!preview_background)
    {
        preview_background = new bw_background(this, rect, false);
        if (preview_scene)
            preview_background->add_to_scene(preview_scene);
        // The style comes before the text, because apply_style makes the label that the text goes
        // into.
        preview_background->apply_style(style_folder, style_settings);
        preview_background->set_reference_text(label);
    }
    else if (!preview_background->scene() && preview_scene)
        preview_background->add_to_scene(preview_scene);
}

// Hides, shows or shows afresh. A screen already shown is first taken out of its scenes and then
// built up again, so no item is added twice. Hiding a screen that is not shown does nothing.
void bw_screen::show_screen(bool show)
{
    if (!show && !shown)
        return;
    // A key move still waiting for its timer is registered now, before updating is set and the
    // items leave their scenes.
    if (shown && !show)
        for (const QPointer<bw_object>& object : objects)
            if (object && object->key_timer && object->key_timer->isActive())
                object->register_key_action();

    updating = true;
    for (const QPointer<bw_object>& object : objects)
        if (object)
            object->set_updating(true);

    if (shown)
    {
        // A clip of a screen left behind would play on unseen.
        for (const QPointer<bw_object>& object : objects)
            if (object)
            {
                object->stop_media();
                object->remove_items_from_scenes();
            }
        if (edit_background)
            edit_background->remove_from_scene();
        if (preview_background)
            preview_background->remove_from_scene();
        if (protective_screen)
        {
            if (protective_screen->scene())
                protective_screen->scene()->removeItem(protective_screen);
            // removeItem hands the item over to the caller, so it goes on the removal list and the
            // member is cleared for the next one.
            remove_list.append(protective_screen);
            schedule_removal(50);
            protective_screen = nullptr;
        }
        // Out of its scene nothing owns the overall bar; the next marking makes another.
        if (score_bar)
        {
            if (score_bar->scene())
                score_bar->scene()->removeItem(score_bar);
            remove_list.append(score_bar);
            schedule_removal(50);
            score_bar = nullptr;
        }
    }

    shown = show;
    // When hiding, the work ends here with updating still set; the next show releases it.
    if (!edit_scene || !show)
        return;

    const QRectF rect = edit_scene->sceneRect().adjusted(-1, -1, 1, 1);
    if (!edit_background)
    {
        edit_background = new bw_background(this, rect, true);
        edit_background->add_to_scene(edit_scene);
        edit_background->apply_style(style_folder, style_settings);
        edit_background->set_reference_text(label);
    }
    else
        edit_background->add_to_scene(edit_scene);
    make_preview_background();

    const bool hide = settings.get_tag_int("hide_object_controls", 0) == 1;
    for (const QPointer<bw_object>& object : objects)
        if (object)
        {
            object->display(animation_fade_in, static_cast<e_screen_type>(screen_type));
            if (hide)
                object->hide_controls(true);
        }

    update_object_area_info();
    refresh_results_menus();
    hide_linked_objects();
    // A read-only screen and its objects stay in the updating state while shown; others leave it
    // now that the screen's own changes are done.
    updating = read_only;
    for (const QPointer<bw_object>& object : objects)
        if (object)
            object->set_updating(read_only);
    broadcast_shape_objects();

    // Two objects of one id: the first is made again under a new id.
    QStringList seen;
    QStringList duplicates;
    QSet<QString> seen_set;
    for (const QPointer<bw_object>& object : objects)
    {
        if (!object)
            continue;
        // Finds each repeated id and logs it once. The replacing waits for a loop of its own,
        // because it changes the object list.
        if (seen_set.contains(object->id))
        {
            if (!duplicates.contains(object->id))
            {
                duplicates.append(object->id);
                saved_data.write_log(log_warning, "duplicate id edit object found: " + object->id, log_editor);
            }
        }
        else
            seen_set.insert(object->id);
    }
    // delete_object works on the selection, so everything is deselected first and just the first
    // object with this id is marked.
    for (const QString& id : duplicates)
    {
        select_objects({});
        for (int i = 0; i < objects.size(); ++i)
            if (bw_object* object = objects[i]; object && object->id == id)
            {
                object->selected = true;
                // Copied before delete_object takes the object down. Without saved data there is
                // nothing to build the new object from, and the object stays.
                const QString data = object->saved_data.data;
                if (!data.isEmpty())
                {
                    delete_object();
                    add_object(data, bw_tag_record::unique_id("bw_object"), true);
                }
                break;
            }
    }
    if (!duplicates.isEmpty())
    {
        select_objects({});
        emit msg_display(settings.get_tag("duplicate_content_edit_id_error"));
    }
}

// Returns null without an edit scene or when the screen is full. Otherwise the object is created,
// numbered, styled, shown if the screen is, and recorded. While adding_list is set the recording
// is left to whoever adds the list.
QPointer<bw_object> bw_screen::add_object(QString data, QString id, bool record_change)
{
    if (!edit_scene)
        return nullptr;
    if (objects.size() >= object_limit)
    {
        saved_data.write_log(log_warning, "Screen " + screen_id + ": object not added, the screen is full", log_editor);
        emit msg_display(settings.get_tag("screen_object_limit_message"));
        return nullptr;
    }
    if (!selection_cleared)
        select_objects({});
    // Each record undoes to the value just before it: the saved copy would
    // take back every addition since the last save in one step.
    // (A list being added records its step itself.)
    const QString old_list = record_change && !adding_list ? object_list_text() : QString();
    const QString old_order = adding_list ? QString() : results_order.join(';');

    bw_object* object = create_object(id, data);
    // Follows create_object, which sets the kind that the number is counted for.
    object->object_number = next_number(object->otype);
    // An object brought back keeps the number it was shown with.
    if (applying && object->data.get_tag_int("object_number", 0) > 0)
        object->object_number = static_cast<int>(object->data.get_tag_int("object_number", 0));
    object->set_styles(style_folder, style_settings);
    // A batch's objects would each build a marks panel of a hundred rows that
    // the next one hides again.
    if (shown)
        object->display(animation_appear, static_cast<e_screen_type>(screen_type), !adding_list);
    object->set_show_text_links(static_cast<int>(settings.get_tag_int("show_text_links", 0)));
    object->set_grid_size(grid_size);
    // One call of record_additions then covers the whole list, so it becomes one undo step.
    if (adding_list)
        return object;
    record_additions({object}, old_list, old_order, record_change);
    return object;
}

// Runs after the objects are in the list. The caller must have taken old_list and old_order before
// adding the first one, as they are the values an undo goes back to.
void bw_screen::record_additions(const QList<bw_object*>& added, const QString& old_list, const QString& old_order,
                                 bool record_change)
{
    const QString list = object_list_text();
    if (record_change)
        emit add_change_to_queue(screen_id, label, "object_list", list, "object_list", old_list);
    current_data.set_tag("object_list", list);
    forget_element_offsets();

    // Inside update_data the step's own records restore the results order.
    if (!applying)
    {
        bool answers = false;
        for (const bw_object* object : added)
            if (object->otype >= bwob_button && object->otype <= bwob_drag)
            {
                results_order.append(object->id);
                answers = true;
            }
        if (answers)
        {
            QSet<QString> live;
            for (const QPointer<bw_object>& object : objects)
                if (object)
                    live.insert(object->id);
            // Ids whose objects have gone are dropped on the way, so the order recorded next names
            // live objects.
            results_order.erase(std::remove_if(results_order.begin(), results_order.end(),
                                               [&](const QString& entry) { return !live.contains(entry); }),
                                results_order.end());
            emit add_change_to_queue(screen_id, label, "results_text_list", results_order.join(";"),
                                     "results_text_list", old_order);
        }
    }

    refresh_results_menus();
    update_object_area_info();
    broadcast_shape_objects();

    if (record_change && !changes.isEmpty())
    {
        // Marks the newest change as the end of the step, so the list and the results order are
        // undone together.
        changes.last()->edit_point = true;
        emit set_undo_and_redo();
    }
}

// Deletes all selected objects as one undo step. Both old texts are taken first, because the loop
// below already changes what they are built from.
void bw_screen::delete_object()
{
    const QString old_list = object_list_text();
    const QString old_order = results_order.join(';');
    QList<int> positions;
    QStringList let_go;
    for (int i = 0; i < objects.size(); ++i)
    {
        bw_object* object = objects[i];
        if (!object || !object->selected)
            continue;
        results_order.removeAll(object->id);
        // The ids this object links to are collected while its data is still there;
        // show_links_let_go handles them once the entries are gone.
        for (int k = 0; k < 5; ++k)
            let_go.append(object->data.get_tag("display_link_" + QString::number(k)));
        object->take_down(true);
        // The entry stays for now: removing it inside the loop would shift the positions that
        // follow.
        positions.append(i);
    }
    refresh_results_menus();
    emit add_change_to_queue(screen_id, label, "results_text_list", results_order.join(";"), "results_text_list",
                             old_order);
    // Must come before the new list text is built, which writes each object still in the list.
    remove_object_entries(positions);
    let_go.removeAll(QString());
    show_links_let_go(let_go);
    update_object_area_info();

    emit add_change_to_queue(screen_id, label, "object_list", object_list_text(), "object_list", old_list);
    broadcast_shape_objects();
    if (!changes.isEmpty())
    {
        changes.last()->edit_point = true;
        emit set_undo_and_redo();
    }
}

// Takes the entries out from the highest position down, so lower ones stay right: of 1 and 3, 3
// goes first and 1 still names the same entry. The positions may come unsorted, but none twice.
void bw_screen::remove_object_entries(QList<int> positions)
{
    std::sort(positions.begin(), positions.end());
    for (int i = positions.size() - 1; i >= 0; --i)
        objects.removeAt(positions[i]);
}

// Returns record, objects, groups and results order to the saved state. An object with empty
// saved_data was never saved and is taken down; the others get their saved data back.
void bw_screen::discard_changes()
{
    current_data = bw_tag_record(saved_data.data);
    forget_element_offsets();
    QList<int> positions;
    for (int i = 0; i < objects.size(); ++i)
    {
        bw_object* object = objects[i];
        if (object && object->saved_data.is_empty())
            object->take_down(true);
        if (!object || object->saved_data.is_empty())
            positions.append(i);
        else
            object->data = object->saved_data;
    }
    remove_object_entries(positions);

    // The objects become the saved list's again: objects added since loading
    // go, and deleted ones come back, or the next list written would drop
    // them from the saved screen.
    const bool was_updating = updating;
    // Set while the saved list is applied and put back afterwards, so a screen that was already
    // updating stays so.
    updating = true;
    if (file_type != 1)
    {
        apply_object_list(saved_data.get_tag("object_list"), true);
        groups = saved_data.get_tag_list("groups_list", ";");
        results_order = saved_data.get_tag_list_skip_empty("results_text_list", ";");
        refresh_results_menus();
    }
    updating = was_updating;
    // Set a second time because adding objects writes the list to current_data; afterwards it
    // matches the saved text exactly.
    current_data = bw_tag_record(saved_data.data);
    forget_element_offsets();
    broadcast_shape_objects();
}

// Each object is handed the full list and decides for itself, so an empty list clears the
// selection.
void bw_screen::select_objects(QStringList ids)
{
    for (const QPointer<bw_object>& object : objects)
        if (object)
            object->select_if_listed(ids);
}

// Adds to the ids passed in without clearing them. Called for several screens with one list, it
// therefore also reports an id used on two of them.
bool bw_screen::collect_object_ids(QStringList& ids)
{
    bool repeated = false;
    for (const QPointer<bw_object>& object : objects)
    {
        if (!object)
            continue;
        if (ids.contains(object->id))
            repeated = true;
        else
            ids.append(object->id);
    }
    return repeated;
}

// Ends the screen's life: objects, changes and items are let go now, the items deleted after 30 ms
// and the screen after 50, both scaled. The screen must not be used after this call.
void bw_screen::dispose()
{
    updating = true;
    for (const QPointer<bw_object>& object : objects)
        if (object)
            object->take_down(false);
    objects.clear();
    qDeleteAll(changes);
    changes.clear();
    change_position = 0;
    // Loops over the addresses of the members, so that each can be set to null once its items are
    // on the list.
    for (bw_background** background : {&edit_background, &preview_background})
        if (*background)
        {
            remove_list.append((*background)->detach_items());
            *background = nullptr;
        }
    for (QGraphicsItem** item : {&protective_screen, &score_bar})
        if (*item)
        {
            if ((*item)->scene())
                (*item)->scene()->removeItem(*item);
            remove_list.append(*item);
            *item = nullptr;
        }
    QTimer::singleShot(bw_time_scale::ms(30), this, &bw_screen::remove_graphic_items);
    // Later than the items, which need the screen to delete them. Where a small factor brings both
    // timers to 1 ms, the destructor deletes whatever is left.
    QTimer::singleShot(bw_time_scale::ms(50), this, &QObject::deleteLater);
}

// The item now belongs to the screen. The caller must drop its own pointers to it, and must not
// leave it a child of another listed item, whose deletion would delete it too.
void bw_screen::add_items_to_remove_list(QGraphicsItem* item)
{
    remove_list.append(item);
    schedule_removal(50);
}

// Each call starts its own timer, but a run empties the whole list. An item added 10 ms before an
// earlier timer ends goes with that run, and its own timer then finds nothing to do.
void bw_screen::schedule_removal(int nominal_ms)
{
    QTimer::singleShot(bw_time_scale::ms(nominal_ms), this, &bw_screen::remove_graphic_items);
}

// The check for repeats covers one run: an item listed again after its deletion would be deleted
// twice.
void bw_screen::remove_graphic_items()
{
    // An item listed twice is deleted once.
    QSet<QGraphicsItem*> done;
    // Works on a copy and empties the list first, so an item added while another is deleted waits
    // for the next run.
    const QList<QGraphicsItem*> items = remove_list;
    remove_list.clear();
    for (QGraphicsItem* item : items)
    {
        if (!item || done.contains(item))
            continue;
        done.insert(item);
        if (item->scene())
            item->scene()->removeItem(item);
        delete item;
    }
}

// Each object gets the whole list, because its lines lead to other objects. Called after objects
// are shown, added or deleted, when old lines may lead nowhere.
void bw_screen::update_object_area_info()
{
    for (const QPointer<bw_object>& object : objects)
        if (object)
            object->update_link_lines(objects);
}

// Brings the places offered in the menus in line with results_order; needed after each change to
// that list. The earlier updating states are kept in list order without null entries, and the last
// loop must skip the same entries to give each object its own back.
void bw_screen::refresh_results_menus()
{
    // The objects ignore their menus' index changes while the rows change.
    QList<bool> was_updating;
    for (const QPointer<bw_object>& object : objects)
        if (object)
        {
            was_updating.append(object->updating);
            object->updating = true;
        }
    if (!results_menu_entries)
    {
        // One model serves the menus of all objects and belongs to the screen.
        results_menu_entries = new QStandardItemModel(this);
        results_menu_entries->appendRow(new QStandardItem(settings.get_tag("ob_results_text.not_included")));
        results_menu_entries->appendRow(new QStandardItem(settings.get_tag("ob_results_text.at_end")));
    }
    // Rows: not included, places 1 to n, at end. Places keep their texts, so
    // only rows that come or go touch the menus.
    const int places = results_order.size();
    const QString place_text = settings.get_tag("ob_results_text.r_position");
    // A new place goes in just before the last row: with the two fixed rows alone, place 1 is
    // inserted at row 1.
    while (results_menu_entries->rowCount() - 2 < places)
    {
        const int place = results_menu_entries->rowCount() - 1;
        results_menu_entries->insertRow(place, new QStandardItem(place_text + QString::number(place)));
    }
    if (results_menu_entries->rowCount() - 2 > places)
        results_menu_entries->removeRows(places + 1, results_menu_entries->rowCount() - 2 - places);
    int i = 0;
    for (const QPointer<bw_object>& object : objects)
        if (object)
        {
            object->fill_results_text_menu(results_order, results_menu_entries);
            object->updating = was_updating.value(i++);
        }
}

// The size is kept as well as passed on, because add_object hands it to objects added later.
void bw_screen::set_grid(int size)
{
    grid_size = size;
    for (const QPointer<bw_object>& object : objects)
        if (object)
            object->set_grid_size(size);
}

// Stored in the settings too, from which create_object supplies later objects.
void bw_screen::set_advanced_controls(int show)
{
    settings.set_tag_int("show_advanced_controls", show);
    for (const QPointer<bw_object>& object : objects)
        if (object)
            object->set_show_advanced_controls(show);
}

void bw_screen::set_object_controls_display(int hide)
{
    // A missing tag also reads as 0, so its presence is tested too: the first call with 0 must
    // still reach the objects.
    if (settings.data.contains("<hide_object_controls>") && settings.get_tag_int("hide_object_controls", 0) == hide)
        return;
    settings.set_tag_int("hide_object_controls", hide);
    for (const QPointer<bw_object>& object : objects)
        if (object)
            object->hide_controls(hide == 1);
}

void bw_screen::set_text_links(int show)
{
    settings.set_tag_int("show_text_links", show);
    for (const QPointer<bw_object>& object : objects)
        if (object)
            object->set_show_text_links(show);
}

void bw_screen::store_last_import_dir(QString dir)
{
    settings.set_tag("last_import_dir", dir);
    for (const QPointer<bw_object>& object : objects)
        if (object)
            object->store_last_import_dir(dir);
}

// Backgrounds not made yet take the name from label when show_screen or make_preview_background
// creates them.
void bw_screen::set_screen_name(QString the_label)
{
    label = the_label;
    for (bw_background* background : {edit_background, preview_background})
        if (background)
            background->set_reference_text(label);
}

// Displays the drag objects without animation, so that each can supply its image element, and
// joins the results in list order. Without both scenes the result is empty. The objects are left
// in the updating state, which the next show_screen sets anew.
QString bw_screen::drag_image_data()
{
    if (!edit_scene || !preview_scene)
        return QString();
    for (const QPointer<bw_object>& object : objects)
        if (object)
            object->set_updating(true);
    make_preview_background();
    QString text;
    for (const QPointer<bw_object>& object : objects)
        if (object && object->otype == bwob_drag)
        {
            object->display(animation_none, static_cast<e_screen_type>(screen_type));
            // Set again after display, so the state holds while the image is taken whatever
            // display did to it.
            object->set_updating(true);
            text += object->drag_image_element();
        }
    return text;
}

// The same course for picture objects, except that the edit scene alone is required.
QString bw_screen::picture_image_data()
{
    if (!edit_scene)
        return QString();
    for (const QPointer<bw_object>& object : objects)
        if (object)
            object->set_updating(true);
    make_preview_background();
    QString text;
    for (const QPointer<bw_object>& object : objects)
        if (object && object->otype == bwob_picture)
        {
            object->display(animation_none, static_cast<e_screen_type>(screen_type));
            object->set_updating(true);
            text += object->picture_image_element();
        }
    return text;
}
