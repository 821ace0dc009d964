/*
 * Plays the editor around bw_screen objects: make_screen builds a screen on the two shared scenes
 * and connects its signals to the slots here, which queue changes, record messages and answer
 * pasteboard requests. A change goes into the queue entry of its screen and, when it carries an
 * undo tag, onto the undo list of the shown screen, so show() has to come before edits that are to
 * be undone. echo_queue closes the circle by feeding the queued values back into the screens they
 * came from.
 */
#include "bw_test_content_editor.h"

#include <QCoreApplication>

bw_test_content_editor::bw_test_content_editor(QSize scene_size, QObject* parent)
    : QObject(parent)
{
    edit_scene.setSceneRect(0, 0, scene_size.width(), scene_size.height());
    preview_scene.setSceneRect(0, 0, scene_size.width(), scene_size.height());
    edit_view.setScene(&edit_scene);
    preview_view.setScene(&preview_scene);
    bw_tag_record spec;
    spec.read_text_file(QCoreApplication::applicationDirPath() + "/specification.txt");
    // make_screen hands this text to each screen it builds, so it is read once here, from the
    // specification beside the test program.
    settings_text = spec.get_tag("content_spec");
    use_default_style();
}

bw_test_content_editor::~bw_test_content_editor()
{
    // Screens go before the scenes that hold their items.
    for (const QPointer<bw_screen>& screen : screens)
        delete screen.data();
}

void bw_test_content_editor::use_default_style()
{
    const QString folder = QCoreApplication::applicationDirPath() + "/resources/pdb/styles/default/";
    bw_tag_record style;
    style.read_text_file(folder + "style.txt");
    use_style(folder, style.data);
}

// The style is kept as well as applied: existing screens change at once, and make_screen gives the
// same style to later ones.
void bw_test_content_editor::use_style(QString folder, QString settings)
{
    style_folder = folder;
    style_settings = settings;
    for (const QPointer<bw_screen>& screen : screens)
        if (screen)
            screen->set_style(style_folder, style_settings);
}

bw_screen* bw_test_content_editor::make_screen(QString record, bool screen_read_only)
{
    const QString bwid = bw_tag_record(record).get_tag("bwid");
    auto* screen = new bw_screen(this, record, settings_text, rights_text, &edit_scene, &preview_scene,
                                 cuid + " " + bwid, screen_read_only);
    // Connected before set_style below, so that a signal sent while the style is applied already
    // reaches its slot.
    connect(screen, &bw_screen::add_change_to_queue, this, &bw_test_content_editor::add_change_to_queue);
    connect(screen, &bw_screen::set_undo_and_redo, this, &bw_test_content_editor::set_undo_and_redo);
    connect(screen, &bw_screen::set_last_import_directory, this,
            &bw_test_content_editor::set_last_import_directory);
    connect(screen, &bw_screen::ask_for_pasteboard_action, this, &bw_test_content_editor::ask_for_pasteboard);
    connect(screen, &bw_screen::msg_display, this, &bw_test_content_editor::show_message);
    connect(screen, &bw_screen::zoom, this, &bw_test_content_editor::zoom_layout);
    screen->set_style(style_folder, style_settings);
    screens.append(screen);
    return screen;
}

// The screens share both scenes, so the others are hidden before this one appears. A null screen
// just hides whatever is shown. The undo flags belong to the shown screen and are worked out again
// at the end.
void bw_test_content_editor::show(bw_screen* screen)
{
    for (const QPointer<bw_screen>& other : screens)
        if (other && other != screen && other->shown)
            other->show_screen(false);
    if (screen)
        screen->show_screen(true);
    set_undo_and_redo();
}

bw_screen* bw_test_content_editor::shown_screen() const
{
    for (const QPointer<bw_screen>& screen : screens)
        if (screen && screen->shown)
            return screen;
    return nullptr;
}

// Reads the tag names one after another from change_list, with position carrying the place from
// one read to the next. The first empty name ends the list, and 500 reads are the limit.
QStringList bw_test_content_editor::queue_entry::tags() const
{
    QStringList list;
    const bw_tag_record record(change_list);
    qint64 position = 0;
    for (int n = 0; n < 500; ++n)
    {
        const QString tag = record.read_tag_at(position, "tag");
        if (tag.isEmpty())
            break;
        list.append(tag);
    }
    return list;
}

// The pointer leads into the queue itself, so it must not be kept across an append or a clear.
bw_test_content_editor::queue_entry* bw_test_content_editor::entry_for(QString bwid)
{
    for (queue_entry& entry : queue)
        if (entry.bwid == bwid)
            return &entry;
    return nullptr;
}

void bw_test_content_editor::add_change_to_queue(QString bwid, QString s_name, QString tag, QString data,
                                                 QString undo_tag, QString undo_data)
{
    if (updating || read_only || bwid.isEmpty())
        return;
    queue_entry* entry = entry_for(bwid);
    if (!entry)
    {
        queue.append(queue_entry());
        entry = &queue.last();
        entry->bwid = bwid;
        entry->s_name = s_name;
    }
    // The marker includes its closing part so that whole names are compared: "left" is not taken
    // for present because "position.left" is. A tag changed twice is listed once, at its first
    // place, while change_data holds the newer value.
    const QString marker = "<tag>" + tag + "</tag>";
    if (!entry->change_list.contains(marker))
        entry->change_list += marker;
    entry->change_data.set_tag(tag, data);
    // A change without an undo tag is still queued and will be echoed, but adds no undo step.
    if (undo_tag.isEmpty())
        return;
    if (bw_screen* screen = shown_screen())
        screen->push_undo_record(bwid, tag, data, undo_tag, undo_data);
}

void bw_test_content_editor::set_undo_and_redo()
{
    ++undo_and_redo_updates;
    bw_screen* screen = shown_screen();
    if (!screen)
        return;
    // With three changes, position 3 allows only undo, position 1 allows both and position 0 only
    // redo. With no screen shown the flags keep their last values, though the update is still
    // counted.
    undo_enabled = screen->change_position > 0;
    redo_enabled = screen->change_position != screen->changes.size();
}

void bw_test_content_editor::undo()
{
    if (bw_screen* screen = shown_screen())
        screen->undo();
    set_undo_and_redo();
}

void bw_test_content_editor::redo()
{
    if (bw_screen* screen = shown_screen())
        screen->redo();
    set_undo_and_redo();
}

void bw_test_content_editor::echo_queue()
{
    // The queue is copied and emptied before any screen is updated, so a change that a screen
    // queues in response stays for the next echo instead of being lost. An entry whose screen is
    // gone is dropped.
    const QList<queue_entry> sent = queue;
    queue.clear();
    for (const queue_entry& entry : sent)
        for (const QPointer<bw_screen>& screen : screens)
            if (screen && screen->screen_id == entry.bwid)
            {
                for (const QString& tag : entry.tags())
                    screen->update_data(tag, entry.change_data.get_tag(tag), true);
                break;
            }
}

QImage bw_test_content_editor::picture(bool edit)
{
    QGraphicsView& view = edit ? edit_view : preview_view;
    QGraphicsScene& scene = edit ? edit_scene : preview_scene;
    // An 800 by 600 scene gets an 840 by 660 view, which leaves room around the scene so that the
    // picture holds all of it.
    view.resize(scene.sceneRect().size().toSize() + QSize(40, 60));
    view.show();
    return view.grab().toImage();
}

void bw_test_content_editor::ask_for_pasteboard(QString object_id)
{
    pasteboard_requests.append(object_id);
    // An empty id asks the pasteboard to give up the keyboard focus.
    if (object_id.isEmpty())
    {
        pasteboard_focus = false;
        return;
    }
    // Selected text goes before the whole text, and the pair is recorded even when both are empty.
    pasteboard_handed.append({object_id, pasteboard_selection.isEmpty() ? pasteboard_text : pasteboard_selection});
}

void bw_test_content_editor::show_message(QString message)
{
    messages.append(message);
}

void bw_test_content_editor::zoom_layout(e_scale_type scale)
{
    zooms.append(scale);
}

void bw_test_content_editor::set_last_import_directory(QString folder)
{
    last_import_directory = folder;
}

// Each pair becomes one element of the object list, with its first part as the tag name and its
// second as the content. Nothing is escaped, so both must already be valid record text.
QString bw_test_content_editor::screen_record(QString bwid, QList<QPair<QString, QString>> objects, QString extra)
{
    QString list;
    for (const auto& object : objects)
        list += "\n<" + object.first + ">" + object.second + "</" + object.first + ">\n";
    return "<bwid>" + bwid + "</bwid><screen_type>0</screen_type><object_list>" + list + "</object_list>" + extra;
}

QString bw_test_content_editor::object_data(int kind, int left, int top, int width, int height, QString extra)
{
    return "<otype>" + QString::number(kind) + "</otype><layer>1</layer><position><left>" + QString::number(left)
           + "</left><top>" + QString::number(top) + "</top><width>" + QString::number(width) + "</width><height>"
           + QString::number(height) + "</height></position>" + extra;
}
