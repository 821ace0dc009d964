// The versions and screens tree: activation, ticks, renaming, reordering,
// old versions from their files, and switching tabs.
#include "bw_edit.h"
#include "bw_window_work.h"
#include "bw_picture_fetch.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

#include "bw_ask_user.h"
#include "bw_author_text.h"
#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "bw_sparkle.h"
#include "bw_tree_item.h"
#include "bw_version_file.h"
#include "bw_wire.h"

namespace
{

// Restores the cursor on every way out.
class wait_cursor
{
public:
    // Qt keeps override cursors on a stack, so each object pushes one and its destructor pops one;
    // nested uses stay balanced.
    wait_cursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~wait_cursor() { QApplication::restoreOverrideCursor(); }
    // A copy would pop a cursor it never pushed.
    wait_cursor(const wait_cursor&) = delete;
    wait_cursor& operator=(const wait_cursor&) = delete;
};

void log_line(const QString& message)
{
    bw_tag_record().write_log(log_warning, message, log_editor);
}

// Keys a typed name or cuid travels inside besides the object and screen
// keys the helper knows: the screen and content records' own and the change
// command's.
const QStringList& typed_text_keys()
{
    static const QStringList keys = {
        QStringLiteral("screen_id"),     QStringLiteral("content_id"),  QStringLiteral("status"),
        QStringLiteral("flagged"),       QStringLiteral("flagged_by"),  QStringLiteral("max_selections"),
        QStringLiteral("score_max_type"), QStringLiteral("max_score_limit"), QStringLiteral("min_score_limit"),
        QStringLiteral("cuid"),          QStringLiteral("screen_list"), QStringLiteral("current_version"),
        QStringLiteral("tag"),           QStringLiteral("change_list"), QStringLiteral("change_data"),
        QStringLiteral("s_name"),        QStringLiteral("c_nme"),       QStringLiteral("cmd")};
    return keys;
}

} // namespace

// Leaving an item of the next version asks for a save first. Each case then sets up tabs, settings
// and screen for its kind of item, and the common end records the version and applies the
// read-only rule.
void bw_edit::tree_item_activated(QTreeWidgetItem* item_in, QTreeWidgetItem* previous_in)
{
    if (!tabs)
        return;
    if (auto* previous = dynamic_cast<bw_tree_item*>(previous_in))
        if (previous->item_type == e_tree_item_type::next_version || previous->item_type == e_tree_item_type::screen)
            emit check_for_content_save(true);
    auto* item = dynamic_cast<bw_tree_item*>(item_in);
    if (!item || version_list.isEmpty())
        return;
    wait_cursor cursor;
    // Starts from the user's own right; the cases for old versions set it to true.
    read_only = user_read_only;

    switch (item->item_type)
    {
    case e_tree_item_type::next_version:
        read_only = false;
        // Settings are redisplayed only on arrival from another version, so moving between screens
        // of the same one leaves the fields alone.
        if (version_shown != -1)
            display_test_settings(next_version_settings ? next_version_settings(content_record).data : content_record.data);
        version_layout_of_tabs();
        break;
    case e_tree_item_type::screen:
    {
        if (version_shown != -1)
            display_test_settings(next_version_settings ? next_version_settings(content_record).data : content_record.data);
        if (results_pane)
            results_pane->clear();
        // screen_tab remembers which of tabs 2 and 3 was used last, so someone browsing in the
        // preview stays there.
        tabs->setCurrentIndex(screen_tab == 3 ? 3 : 2);
        // Must come before show_screen_item, whose delayed build gives up when it finds any screen
        // already shown.
        detach_all_screens();
        if (version_entry* next = find_version(-1))
            for (const QPointer<bw_screen>& screen : qAsConst(next->screens))
                if (screen && screen->screen_id == item->id)
                {
                    show_screen_item(screen);
                    break;
                }
        break;
    }
    case e_tree_item_type::old_version:
    {
        read_only = true;
        tabs->setCurrentIndex(0);
        set_tabs_enabled(false, false, false, false);
        emit msg_display(QString());
        if (ask(QStringLiteral("previous_version.download_question")))
        {
            // For version 7 this reads the tag "version7" of the content record, and the file name
            // from the record inside it.
            const QString file = bw_tag_record(content_record.get_tag(QStringLiteral("version")
                                                                      + QString::number(item->value)))
                                     .get_tag(QStringLiteral("version_file"));
            // The connection writes every name this lets through.
            if (!bw_wire::version_file_name(file))
            {
                log_line(QStringLiteral("The version file of version ") + QString::number(item->value)
                         + QStringLiteral(" is not a file name; no download is asked for."));
                emit msg_display(text(QStringLiteral("publish.download_not_possible")));
            }
            else
            {
                // The file arrives later, through downloaded_version_ready. The content id sent
                // along lets that method tell a reply for this content from one for content left
                // in the meantime.
                emit call_to_connection_signal(
                    QStringLiteral("<cmd>editor_content_download</cmd><version>") + QString::number(item->value)
                        + QStringLiteral("</version><client_db_path>") + data_folder
                        + QStringLiteral("</client_db_path><ctnt_file>") + file + QStringLiteral("</ctnt_file><cid>")
                        + content_id + QStringLiteral("</cid>"),
                    80000);
                emit msg_display(text(QStringLiteral("publish.download_requested")));
            }
        }
        break;
    }
    case e_tree_item_type::old_version_local:
    {
        read_only = true;
        // display_in_tree gives an empty text when the file cannot be used, and has then turned
        // the item back into one to download; the settings on display are left as they were.
        if (item->value != version_shown)
        {
            const QString record = display_in_tree(item->value, item);
            if (!record.isEmpty())
                display_test_settings(record);
        }
        version_layout_of_tabs();
        break;
    }
    case e_tree_item_type::old_version_screen:
    {
        // The screens exist only after display_in_tree has loaded the version, so without an entry
        // there is nothing to show and version_shown keeps its value.
        version_entry* entry = find_version(item->value);
        if (!entry)
            return;
        if (version_shown != entry->version)
            display_test_settings(entry->data.data);
        if (results_pane)
            results_pane->clear();
        detach_all_screens();
        for (const QPointer<bw_screen>& screen : qAsConst(entry->screens))
            if (screen && screen->screen_id == item->id)
            {
                show_screen_item(screen);
                break;
            }
        tabs->setCurrentIndex(screen_tab == 3 ? 3 : 2);
        read_only = true;
        break;
    }
    default:
        break;
    }

    // 5.
    version_shown = item->value;
    // Any item that is not one of the three kinds of version counts as a screen.
    const bool screen_item = item->item_type != e_tree_item_type::next_version
                             && item->item_type != e_tree_item_type::old_version
                             && item->item_type != e_tree_item_type::old_version_local;
    if (preview_screen_action)
        preview_screen_action->setEnabled(screen_item);
    if (preview_screen_menu)
        preview_screen_menu->setEnabled(screen_item);
    apply_read_only();
}

// Callers must have checked tabs. Tab 0 is made current before tabs 2 and 3 are disabled;
// otherwise the tab widget would pick a replacement for a disabled current tab itself.
void bw_edit::version_layout_of_tabs()
{
    tabs->setCurrentIndex(0);
    set_tabs_enabled(true, true, false, false);
}

void bw_edit::set_tabs_enabled(bool settings, bool advanced, bool layout, bool preview)
{
    if (!tabs)
        return;
    tabs->setTabEnabled(0, settings);
    tabs->setTabEnabled(1, advanced);
    tabs->setTabEnabled(2, layout);
    tabs->setTabEnabled(3, preview);
}

// Goes through all versions, since the screen on display may belong to a different one than the
// item just chosen.
void bw_edit::detach_all_screens()
{
    for (const version_entry& entry : qAsConst(version_list))
        for (const QPointer<bw_screen>& screen : entry.screens)
            if (screen)
                screen->show_screen(false);
}

// Gathers the texts as strings, where picture_parts gives references into the objects' data
// together with the sizes shown.
QStringList bw_edit::picture_texts(const bw_screen* screen)
{
    QStringList texts;
    for (const QPointer<bw_object>& object : screen->objects)
        if (object)
            texts += bw_picture_fetch::texts_of_object(object->data);
    // The style's pictures: the background's, the buttons'.
    texts += bw_picture_fetch::style_folder_keys(screen->style_folder);
    return texts;
}

void bw_edit::picture_parts(const bw_screen* screen, QVector<bw_picture_fetch::text_part>& texts,
                            QVector<bw_picture_fetch::shown_size>& shown)
{
    // The texts as parts of the objects' data: not copied here.
    for (const QPointer<bw_object>& object : screen->objects)
        if (object)
        {
            // The same parts go on to shown_sizes_of_object, so the sizes are worked out for
            // exactly the texts requested.
            const QVector<bw_picture_fetch::text_part> parts = bw_picture_fetch::parts_of_object(object->data);
            texts += parts;
            shown += bw_picture_fetch::shown_sizes_of_object(object->data, parts);
        }
    for (const QString& key : bw_picture_fetch::style_folder_keys(screen->style_folder))
        texts.append(key);
}

// The scope must live until show_screen returns, because the items built in it take their pictures
// from this set.
void bw_edit::show_built(bw_screen* screen)
{
    const bw_picture_fetch::scope pictures(screen_pictures);
    screen->show_screen(true);
}

// Without a picture set the screen is built at once. With one, the build waits in a callback until
// the pictures are there, and by then the user may have moved on.
void bw_edit::show_screen_item(bw_screen* screen)
{
    const bw_window_work::path step("a screen shown");
    if (results_pane)
        results_pane->clear();
    if (!screen_pictures)
    {
        build_screen_item(screen);
        return;
    }
    // A style chosen while another screen's pictures came is kept here now.
    if (const version_entry* next = find_version(-1); next && next->screens.contains(screen)
        && screen->style_folder != visual_style_folder && !visual_style_folder.isEmpty())
        screen->set_style(visual_style_folder, visual_style_settings.data);
    // The screen can be deleted before the pictures come; this pointer then turns null and the
    // callback stops.
    QPointer<bw_screen> asked(screen);
    QVector<bw_picture_fetch::text_part> texts;
    QVector<bw_picture_fetch::shown_size> shown;
    picture_parts(screen, texts, shown);
    screen_pictures->request(texts, shown, [this, asked] {
        // Left meanwhile for another screen, or gone.
        if (!asked || asked->shown)
            return;
        // Two requests can be under way at once. The first to finish shows its screen, and this
        // check keeps the other from adding a second one to the scene.
        for (const version_entry& entry : qAsConst(version_list))
            for (const QPointer<bw_screen>& other : entry.screens)
                if (other && other->shown)
                    return;
        build_screen_item(asked);
        // The callback can run long after tree_item_activated applied the rule, so it is applied
        // again to the properties just displayed.
        apply_read_only();
    });
}

void bw_edit::build_screen_item(bw_screen* screen)
{
    // The run mode and the answers shown build items too: all from the set.
    const bw_picture_fetch::scope pictures(screen_pictures);
    show_built(screen);
    // A screen opens at its top left, where the views show the room above
    // and left of it: a scroll kept from the last screen (or from before the
    // view was laid out) hides its top edge.
    views_at_top = true;
    for (QGraphicsView* view : {edit_view.data(), preview_view.data()})
        if (view)
        {
            // The minimum is used rather than 0, since the range follows the scene and can begin
            // below zero.
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
            view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->minimum());
        }
    display_screen_properties(screen->current_data);
    // Comes after show_built, as the mode acts on items that must exist, and before the answers,
    // which go on top of it.
    screen->set_run_mode(screen_tab);
    if (show_answers_box && show_answers_box->isChecked())
    {
        // 2 is the value of Qt::Checked, the state cheat_call receives for a ticked box; there
        // too, marking is off while the answers show.
        screen->show_answers(2);
        if (mark_button)
            mark_button->setEnabled(false);
    }
}

// Keeps the tick on the current version alone. With version 4 current, ticking 6 asks first: Yes
// queues the change and asks for a save, No takes the tick off 6. Unticking 4 puts its tick back.
void bw_edit::tree_item_clicked(QTreeWidgetItem* item_in, int)
{
    if (sparkle)
        sparkle->stop();
    auto* item = dynamic_cast<bw_tree_item*>(item_in);
    if (!item || version_list.isEmpty()
        || (item->item_type != e_tree_item_type::old_version && item->item_type != e_tree_item_type::old_version_local))
        return;
    // Setting a tick back is no edit of a name: keep the rename slot out of it.
    const bool was_updating = updating;
    updating = true;
    if (item->checkState(0) == Qt::Checked)
    {
        // A click elsewhere in the row also lands here; on the current version, already ticked, it
        // changes nothing.
        if (item->value != current_version)
        {
            emit msg_display(QString());
            if (ask(QStringLiteral("publish.version_change_warning")))
            {
                // Restored before the signals go out, so whatever they reach does not find the
                // editor marked as updating.
                updating = was_updating;
                emit add_change_to_content_record_queue(content_id, QStringLiteral("current_version"),
                                                        QString::number(item->value));
                emit check_for_content_save(false);
                return;
            }
            item->setCheckState(0, Qt::Unchecked);
        }
    }
    else if (item->value == current_version)
        item->setCheckState(0, Qt::Checked);
    updating = was_updating;
}

// Turns an edited item text into a screen name: finds the screen, cleans the name and makes it
// unique, then writes it to the item, the screen and the change queue.
void bw_edit::tree_item_changed(QTreeWidgetItem* item_in, int)
{
    if (updating || version_shown != -1)
        return;
    auto* item = dynamic_cast<bw_tree_item*>(item_in);
    if (!item
        || (item->item_type != e_tree_item_type::next_version && item->item_type != e_tree_item_type::screen))
        return;
    version_entry* next = find_version(-1);
    if (!next)
        return;
    int index = -1;
    // The position is needed as well as the screen: unique_screen_name leaves it out, so that a
    // screen does not clash with its own name.
    for (int i = 0; i < next->screens.size(); ++i)
        if (next->screens.at(i) && next->screens.at(i)->screen_id == item->id)
        {
            index = i;
            break;
        }
    if (index < 0)
        return;
    // Icons and colours (the sparkle) change items too; only a new text is a rename.
    if (item->text(0) == next->screens.at(index)->current_data.get_tag(QStringLiteral("screen_id")))
        return;
    // setText below raises the same change signal, and the flag stops this slot from answering it
    // again.
    updating = true;
    // Typed as "  Unit   one ", the name becomes "Unit one". The second simplified removes spaces
    // the cleaning may have left at the ends or doubled.
    const QString name =
        unique_screen_name(bw_author_text::clean(item->text(0).simplified(), typed_text_keys()).simplified(), index);
    item->setText(0, name);
    next->screens.at(index)->set_screen_name(content_record.get_tag(QStringLiteral("cuid")) + QStringLiteral(" ")
                                             + name);
    // The flag was false on entry, or the slot would have returned, so a plain false restores it.
    updating = false;
    if (!item->id.isEmpty())
        add_change_to_queue(item->id, name, QStringLiteral("screen_id"), name, QString(), QString());
}

void bw_edit::tree_selection_changed()
{
    update_categories();
}

// Moves the selected screens of the next version behind the target, then queues the new order as
// screen_list.
void bw_edit::drop_slot(bw_tree_item* target)
{
    if (sparkle)
        sparkle->stop();
    if (!tree || tree->topLevelItemCount() == 0 || !target)
        return;
    // The first top-level item is the next version. Screens of old versions have other parents and
    // are left out of the move.
    QTreeWidgetItem* next = tree->topLevelItem(0);
    QList<QTreeWidgetItem*> moved;
    for (QTreeWidgetItem* selected : tree->selectedItems())
    {
        auto* item = dynamic_cast<bw_tree_item*>(selected);
        if (item && item->item_type == e_tree_item_type::screen && item->parent() == next)
            moved << item;
    }
    if (moved.isEmpty())
        return;
    const bool was_updating = updating;
    updating = true;
    // Taken out before the position is worked out, because removal shifts the rest. With A, B, C,
    // D and A dropped on C, the rest is B, C, D; C is at 1, so A goes in at 2: B, C, A, D.
    for (QTreeWidgetItem* item : qAsConst(moved))
        next->removeChild(item);
    // Dropped on the version itself or on one of the moved screens, they go to the top.
    int position = 0;
    if (target->parent() == next && !moved.contains(target))
        position = next->indexOfChild(target) + 1;
    next->insertChildren(position, moved);
    updating = was_updating;
    tree->setCurrentItem(moved.first());
    moved.first()->setSelected(true);

    // The order is read back from the tree after the insertion, so it matches what the user sees.
    QStringList ids;
    for (int i = 0; i < next->childCount(); ++i)
        if (auto* item = dynamic_cast<bw_tree_item*>(next->child(i)))
            ids << item->id;
    // Screens created but not yet pushed have no item; they stay in the list.
    for (const QString& id : qAsConst(screen_list))
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    emit add_change_to_content_record_queue(content_id, QStringLiteral("screen_list"), ids.join(QLatin1Char(',')));
    emit check_for_content_save(false);
}

// Tabs 0 and 1 hide the stack on the left; tabs 2 and 3 show its edit or preview page and put the
// shown screen in the matching run mode.
void bw_edit::screens_tab_changed(int)
{
    if (!tabs || !left_stack)
        return;
    // Asked for before tab_index changes, while the editor still counts as being on the tab that
    // is left.
    emit check_for_content_save(true);
    QWidget* page = tabs->currentWidget();
    // Recognised by object name, so a page with any other name leaves tab_index and the layout as
    // they are.
    const QString name = page ? page->objectName() : QString();
    int number = -1;
    if (name == QLatin1String("tab_0"))
        number = 0;
    else if (name == QLatin1String("tab_1"))
        number = 1;
    else if (name == QLatin1String("tab_2"))
        number = 2;
    else if (name == QLatin1String("tab_3"))
        number = 3;
    else
        return;
    tab_index = number;
    if (results_pane)
        results_pane->clear();
    // Returns before screen_tab is set, which keeps the last screen tab for tree_item_activated to
    // go back to.
    if (number < 2)
    {
        left_stack->hide();
        if (categories_box)
            categories_box->hide();
        return;
    }
    left_stack->setCurrentIndex(number == 2 ? 0 : 1);
    left_stack->show();
    if (categories_box)
        categories_box->setVisible(editable);
    screen_tab = number;
    if (bw_screen* screen = shown_screen(version_shown))
    {
        screen->set_run_mode(number);
        // Answers appear on the preview only. A box left ticked takes effect again on return, with
        // marking off as in cheat_call.
        if (number == 3 && show_answers_box && show_answers_box->isChecked())
        {
            screen->show_answers(2);
            if (mark_button)
                mark_button->setEnabled(false);
        }
    }
    display_screens_of_category(QStringLiteral("0"));
}

void bw_edit::unique_id_slot(QString changed)
{
    if (updating)
        return;
    emit add_change_to_content_record_queue(content_id, QStringLiteral("cuid"), unique_id_of(changed));
}

// " My Unit 1 " becomes "myunit1". simplified turns tabs and line breaks into spaces first, so the
// removal catches those too. Cleaning comes last, on the final spelling.
QString bw_edit::unique_id_of(const QString& typed)
{
    return bw_author_text::clean(typed.toLower().simplified().remove(QLatin1Char(' ')), typed_text_keys());
}

// Empty when the version has no acceptable file name or no data folder is known, which callers
// treat as a missing file. With the folder "/data/" and the file "abc" the result is
// "/data/bwcontent/abc.bwef".
QString bw_edit::version_file_path(int version) const
{
    const QString file = bw_tag_record(content_record.get_tag(QStringLiteral("version") + QString::number(version)))
                             .get_tag(QStringLiteral("version_file"));
    if (!bw_wire::version_file_name(file) || data_folder.isEmpty())
        return QString();
    return data_folder + QStringLiteral("bwcontent/") + file + QStringLiteral(".bwef");
}

// Loads an old version from its file, builds its screens and adds them under its tree item.
// Returns the version's content record, or an empty text when nothing could be loaded.
QString bw_edit::display_in_tree(int version, QTreeWidgetItem* item_in)
{
    if (!tree || !edit_scene || !preview_scene)
        return QString();
    if (sparkle)
        sparkle->stop();
    auto* item = dynamic_cast<bw_tree_item*>(item_in);
    // downloaded_version_ready knows only the number, so the item is looked up by its value.
    if (!item)
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
        {
            auto* top = dynamic_cast<bw_tree_item*>(tree->topLevelItem(i));
            if (top && top->value == version)
            {
                item = top;
                break;
            }
        }
        if (!item)
        {
            log_line(QStringLiteral("display_in_tree could not find bw_item in tree"));
            return QString();
        }
    }
    // A version is read once. Later calls answer from version_list, which also keeps its screens
    // from being added to the tree twice.
    if (version_entry* held = find_version(version))
        return held->data.data;

    const QString path = version_file_path(version);
    bw_version_file file;
    if (path.isEmpty() || !file.read_file(path, cipher))
    {
        // Not a usable file: the version stays one to download.
        log_line(QStringLiteral("The version file of version ") + QString::number(version)
                 + QStringLiteral(" is missing, empty or unreadable; it can be downloaded again."));
        // Back to the kind that offers a download when activated.
        item->set_item_type(e_tree_item_type::old_version);
        return QString();
    }

    // version_file_path returned a path, so this name has already passed the file name check and
    // can serve as a folder name.
    const QString file_name = bw_tag_record(content_record.get_tag(QStringLiteral("version") + QString::number(version)))
                                  .get_tag(QStringLiteral("version_file"));
    const QString style_folder = data_folder + QStringLiteral("bwcontent/") + file_name + QStringLiteral("/");
    bw_tag_record::make_folder(style_folder, true);
    const QDir folder(style_folder);
    // The style travels inside the version file and is unpacked once; files already in the folder
    // are kept.
    if (!folder.exists(QStringLiteral("style.txt")) && !folder.exists(QStringLiteral("style.q")))
    {
        bw_version_file::write_style_files(file.style_data, style_folder);
        if (!folder.exists(QStringLiteral("style.txt")) && !folder.exists(QStringLiteral("style.q")))
            log_line(QStringLiteral("old version style could not be found or created."));
    }
    bw_tag_record style_text;
    // style.q is read only when style.txt cannot be.
    if (!style_text.read_text_file(style_folder + QStringLiteral("style.txt")))
        style_text.read_text_file(style_folder + QStringLiteral("style.q"));

    version_entry entry;
    entry.version = version;
    entry.data = bw_tag_record(file.content_record);
    const QString version_cuid = entry.data.get_tag(QStringLiteral("cuid"));
    for (const QString& record_text : qAsConst(file.screen_records))
    {
        const bw_tag_record screen_record(record_text);
        auto* screen = new bw_screen(this, record_text, spec.data, user_record.data, edit_scene, preview_scene,
                                     version_cuid + QStringLiteral(" ") + screen_record.get_tag(QStringLiteral("screen_id")),
                                     true);
        screen->set_style(style_folder, style_text.data);
        entry.screens.append(screen);
    }
    // The list takes a copy, but both copies point to the same screens, so the loop below can go
    // on using entry.
    version_list.append(entry);

    const bool was_updating = updating;
    // Adding children and setting icons changes items, which must not be taken for a rename.
    updating = true;
    // The tree follows the order of screen_list, not that of the file. An id without a screen is
    // skipped, and a screen missing from the list gets no item.
    for (const QString& bwid : entry.data.get_tag(QStringLiteral("screen_list")).split(QLatin1Char(',')))
    {
        for (const QPointer<bw_screen>& screen : qAsConst(entry.screens))
            if (screen && screen->screen_id == bwid)
            {
                auto* child = new bw_tree_item(icon_screen, screen->saved_data.get_tag(QStringLiteral("screen_id")),
                                               text(QStringLiteral("screen_tooltip")), bwid, version,
                                               e_tree_item_type::old_version_screen);
                item->addChild(child);
                set_screen_item_icon(screen->current_data, child);
                break;
            }
    }
    item->setExpanded(true);
    // From now on activation takes the local branch and offers no download.
    item->set_item_type(e_tree_item_type::old_version_local);
    updating = was_updating;
    return entry.data.data;
}

void bw_edit::downloaded_version_ready(QString data)
{
    const bw_tag_record reply(data);
    // The user may have opened other content since asking.
    if (reply.get_tag(QStringLiteral("cid")) != content_id)
        return;
    emit msg_display(text(QStringLiteral("publish.download_arrived")));
    // -3 stands for a reply without a version. It is neither the next version (-1) nor the cleared
    // state (-2), so display_in_tree normally finds no item for it.
    const int version = static_cast<int>(reply.get_tag_int(QStringLiteral("version"), -3));
    const QString record = display_in_tree(version, nullptr);
    // The settings appear by themselves only if the user is still on this version; otherwise the
    // screens just wait in the tree.
    if (version == version_shown && !record.isEmpty())
    {
        read_only = true;
        display_test_settings(record);
        if (tabs)
            tabs->setCurrentIndex(0);
        apply_read_only();
    }
}

void bw_edit::set_screen_item_icon(bw_tag_record screen_data, QTreeWidgetItem* item)
{
    if (!item)
        return;
    const qint64 type = screen_data.get_tag_int(QStringLiteral("screen_type"), 0);
    // Only the value 2 counts as flagged. Type 2 with flag 2 gets icon_screen_first_flagged, while
    // an unknown type gets the plain icon whatever its flag.
    const bool flagged = screen_data.get_tag_int(QStringLiteral("flagged"), 0) == 2;
    QIcon icon;
    switch (type)
    {
    case 1: icon = flagged ? icon_screen_prep_flagged : icon_screen_prep; break;
    case 2: icon = flagged ? icon_screen_first_flagged : icon_screen_first; break;
    case 3: icon = flagged ? icon_screen_last_flagged : icon_screen_last; break;
    case 0: icon = flagged ? icon_screen_flagged : icon_screen; break;
    default: icon = icon_screen; break;
    }
    item->setIcon(0, icon);
}

void bw_edit::sparkle_screen_items()
{
    if (!tree || tree->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem* next = tree->topLevelItem(0);
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < next->childCount(); ++i)
        items << next->child(i);
    // Created on first use with the editor as parent, then kept; other methods only stop it.
    if (!sparkle)
        sparkle = new bw_sparkle(this);
    sparkle->start_items(items);
}

void bw_edit::remove_screen(QString bwid)
{
    if (updating || !tree)
        return;
    if (sparkle)
        sparkle->stop();
    bool deleted = false;
    QTreeWidgetItem* next = tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
    if (next)
        for (int i = 0; i < next->childCount(); ++i)
        {
            auto* item = dynamic_cast<bw_tree_item*>(next->child(i));
            if (item && item->id == bwid)
            {
                // Deleting a tree item also takes it out of its parent, so the loop must end here:
                // the child count and the indexes have changed.
                delete item;
                deleted = true;
                break;
            }
        }
    screen_list.removeAll(bwid);
    if (version_entry* shown = find_version(version_shown))
        for (int i = 0; i < shown->screens.size(); ++i)
            if (shown->screens.at(i) && shown->screens.at(i)->screen_id == bwid)
            {
                // The list holds guarded pointers that own nothing, so removing the entry alone
                // would leave the screen in existence.
                shown->screens.at(i)->dispose();
                shown->screens.removeAt(i);
                break;
            }
    if (deleted && next)
    {
        // The removed item may have been the current one; the version above it takes its place.
        tree->setCurrentItem(next);
        next->setSelected(true);
    }
}

// A given name is kept if free and lengthened if not; an empty one gets a number.
QString bw_edit::unique_screen_name(QString name, int except_index)
{
    QSet<QString> taken;
    int count = 0;
    if (!version_list.isEmpty())
    {
        const version_entry& next = version_list.first();
        count = next.screens.size();
        // Names come from saved_data. The screen at except_index is passed over, so a rename can
        // keep its own name.
        for (int i = 0; i < next.screens.size(); ++i)
            if (i != except_index && next.screens.at(i))
                taken.insert(next.screens.at(i)->saved_data.get_tag(QStringLiteral("screen_id")));
    }
    // Screens sent for creation and not pushed back yet hold their names too.
    for (const QString& pending : qAsConst(pending_screen_names))
        taken.insert(pending);
    if (!name.isEmpty())
    {
        const QString suffix = QStringLiteral(" ") + text(QStringLiteral("ob_edit.copy"));
        // With "copy" as the suffix text, a taken "Intro" becomes "Intro copy", then "Intro copy
        // copy". The leading space makes the name longer each round, so the loop ends.
        while (taken.contains(name))
            name += suffix;
        return name;
    }
    QString numbered;
    // Counting starts at the number of screens: with four it tries "004", then "005" if that is
    // taken. Three digits is the least width, so 1000 is written in full.
    for (int n = count;; ++n)
    {
        numbered = QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        if (!taken.contains(numbered))
            return numbered;
    }
}

bool bw_edit::ask(const QString& key)
{
    // Both questions (downloading an old version, changing the current one)
    // answer No to a bare Enter.
    return bw_ask_user::current().warning_question(this,
                                           text(QStringLiteral("application_title")) + QStringLiteral(": ")
                                               + title_text,
                                           text(key));
}

// Goes to the log only; no message box is raised.
void bw_edit::warn(const QString& message)
{
    log_line(message);
}
