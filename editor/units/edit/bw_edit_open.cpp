// Opening a content item: its screens from the content-edit table and the tree
// of the next version and the published versions.
#include "bw_edit.h"

#include <QFileInfo>
#include <QSet>
#include <QGraphicsScene>
#include <QTextEdit>

#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "bw_sparkle.h"
#include "bw_table.h"
#include "bw_tree_item.h"
#include "bw_version_file.h"

// Replaces whatever is open with the item described by record_text. It clears the old tree and
// versions, makes the screens of the next version, first from cidhash and then from the item's own
// list, builds the tree, and last lays out the tabs and selects the next version. updating stays
// set throughout, so handlers that test it queue no changes while the widgets are filled.
void bw_edit::display_versions_and_screens(QString record_text)
{
    // Returns before anything is touched, so the item already open stays as it was.
    if (!content_edit_table || !tree || !edit_scene || !preview_scene)
        return;

    // 1.
    updating = true;
    remove_all_cell_widgets();
    if (report_window)
    {
        report_window->clear();
        report_window->hide();
    }
    // -2 matches no version: the next version is -1 and the published ones count from 0.
    version_shown = -2;
    current_version = 0;
    // The sparkle was started on items of the tree, so it is stopped before clear deletes them.
    if (sparkle)
        sparkle->stop();
    tree->clear();

    // 2, 3.
    content_record = bw_tag_record(record_text);
    content_id = content_record.get_tag(QStringLiteral("bwid"));
    // The menu names the kind of item open.
    create_publish_menu();
    pending_screen_names.clear();
    dispose_versions();

    // 4, 5.
    version_entry next;
    // -1 marks the next version, here and in the tree items made below.
    next.version = -1;
    const QString cuid_text = content_record.get_tag(QStringLiteral("cuid"));
    const QList<QString> ids = cidhash.values(content_id);
    // hashed holds the ids cidhash knows, made the ids of the screens built so far. They differ
    // when a known id has no usable record; the second pass skips such an id as well, as it was
    // already looked up.
    const QSet<QString> hashed(ids.begin(), ids.end());
    QSet<QString> made;
    // Ids the hash lacks are looked up below, when the screen list names them.
    auto make_screen = [&](const QString& text) {
        const bw_tag_record screen_record(text);
        auto* screen = new bw_screen(this, text, spec.data, user_record.data, edit_scene, preview_scene,
                                     cuid_text + QStringLiteral(" ") + screen_record.get_tag(QStringLiteral("screen_id")),
                                     user_read_only);
        screen->set_style(visual_style_folder, visual_style_settings.data);
        connect_screen(screen);
        next.screens.append(screen);
        made.insert(screen->screen_id);
    };
    for (const QString& bwid : qAsConst(ids))
    {
        // The hash can hold an id more than once for the same item; the screen is made once.
        if (made.contains(bwid))
            continue;
        const QString text = content_edit_table->get_record(bwid);
        const bw_tag_record screen_record(text);
        // A status of -1 keeps a screen out of the item, though its record exists.
        if (screen_record.get_tag_int(QStringLiteral("status")) == -1)
            continue;
        // A record without a status is no usable screen record, so the hash names something the
        // table does not have. The hash is marked stale and the id is passed over.
        if (screen_record.get_tag(QStringLiteral("status")).isEmpty())
        {
            cidhash_stale = true;
            continue;
        }
        make_screen(text);
    }

    // 7.
    screen_list = content_record.get_tag(QStringLiteral("screen_list")).split(QLatin1Char(','));

    // A listed screen the hash does not know yet: a record of this item in the
    // table is shown and joins the hash.
    bool hash_grew = false;
    for (const QString& bwid : qAsConst(screen_list))
    {
        // An empty screen list splits into one empty string, which is skipped here.
        if (bwid.isEmpty() || made.contains(bwid) || hashed.contains(bwid))
            continue;
        const QString text = content_edit_table->get_record(bwid);
        const bw_tag_record screen_record(text);
        // The list alone is not enough to take a screen in: its record must exist, name this item
        // as its content_id, and have a status other than -1.
        if (text.isEmpty() || screen_record.get_tag(QStringLiteral("content_id")) != content_id
            || screen_record.get_tag(QStringLiteral("status")).isEmpty()
            || screen_record.get_tag_int(QStringLiteral("status")) == -1)
            continue;
        make_screen(text);
        // With the id in the hash, the first pass finds the screen when the item is next opened.
        // The hash is written once after the loop, not for each screen.
        cidhash.insert(content_id, bwid);
        hash_grew = true;
    }
    if (hash_grew)
        write_cidhash();

    // 6.
    version_list.append(next);
    // append copied next into the list, so the work goes on with that copy. The reference holds as
    // long as nothing is added to or removed from version_list.
    version_entry& entry = version_list.last();

    // 8.
    if (screen_list.size() != entry.screens.size())
    {
        bw_tag_record().write_log(log_warning,
                                  QStringLiteral("The number of screens in the exam ")
                                      + content_record.get_tag(QStringLiteral("name")) + QStringLiteral(" - ")
                                      + content_id
                                      + QStringLiteral(" does not equal the number of screens found in the content "
                                                       "edit table. Screens listed: ")
                                      + QString::number(screen_list.size()) + QStringLiteral(", Screens found: ")
                                      + QString::number(entry.screens.size()) + QStringLiteral("\n"),
                                  log_editor);
        // Screens found but not listed go to the end of the list, so that they appear in the tree.
        // Listed ids without a screen stay in. With a,b listed and b,c,d found, the list becomes
        // a,b,c,d and the tree shows b, c and d.
        QSet<QString> listed(screen_list.begin(), screen_list.end());
        for (const QPointer<bw_screen>& screen : qAsConst(entry.screens))
            if (screen && !listed.contains(screen->screen_id))
            {
                screen_list.append(screen->screen_id);
                listed.insert(screen->screen_id);
            }
    }

    // 9, 10.
    auto* next_item = new bw_tree_item(icon_settings, text(QStringLiteral("next_version_label")),
                                       text(QStringLiteral("next_version_tooltip")), content_id, -1,
                                       e_tree_item_type::next_version);
    // Lets the tree follow the order of screen_list, whereas entry.screens has the order in which
    // the screens were made. The first screen with an id is the one used.
    QHash<QString, bw_screen*> by_id;
    for (const QPointer<bw_screen>& screen : qAsConst(entry.screens))
        if (screen && !by_id.contains(screen->screen_id))
            by_id.insert(screen->screen_id, screen);
    const QString screen_tooltip = text(QStringLiteral("screen_tooltip"));
    for (const QString& bwid : qAsConst(screen_list))
    {
        // value gives null for an id without a screen, and such an id gets no tree item.
        bw_screen* screen = by_id.value(bwid);
        if (!screen)
            continue;
        auto* item = new bw_tree_item(icon_screen, screen->saved_data.get_tag(QStringLiteral("screen_id")),
                                      screen_tooltip, bwid, -1, e_tree_item_type::screen);
        next_item->addChild(item);
        set_screen_item_icon(screen->saved_data, item);
    }
    tree->insertTopLevelItem(0, next_item);
    next_item->setExpanded(true);

    // 11.
    current_version = static_cast<int>(content_record.get_tag_int(QStringLiteral("current_version"), 0));

    // 12.
    QStringList versions;
    // The published versions lie in the tags version0, version1 and so on. Reading ends at the
    // first empty one, so the numbers must have no gap: without version1, version2 is not reached.
    for (int n = 0; n <= 999; ++n)
    {
        const QString v = content_record.get_tag(QStringLiteral("version") + QString::number(n));
        if (v.isEmpty())
            break;
        versions << v;
    }
    // Runs backwards so that the highest number stands right under the next version. The tooltip
    // counts from 1: version0 is shown as 1.
    for (int n = versions.size() - 1; n >= 0; --n)
    {
        const bw_tag_record version(versions.at(n));
        const QString path = version_file_path(n);
        const QFileInfo file(path);
        // A version counts as local when its file exists and is not empty. The item's type carries
        // this.
        const bool present = !path.isEmpty() && file.isFile() && file.size() > 0;
        auto* item = new bw_tree_item(
            icon_previous_version, version.get_tag(QStringLiteral("version_name")),
            text(QStringLiteral("old_version_tooltip")) + version.get_tag(QStringLiteral("in_first_name"))
                + QStringLiteral(" ") + version.get_tag(QStringLiteral("in_last_name")) + QStringLiteral(" - ")
                + version.get_tag(QStringLiteral("version_date")) + QStringLiteral("\n")
                + text(QStringLiteral("publish.version")) + QStringLiteral(" ") + QString::number(n + 1),
            QString(), n, present ? e_tree_item_type::old_version_local : e_tree_item_type::old_version);
        item->setCheckState(0, n == current_version ? Qt::Checked : Qt::Unchecked);
        tree->addTopLevelItem(item);
    }

    // 13, 14.
    arrange_layout_tab();
    // Selected after the layout is arranged and while updating is still set.
    tree->setCurrentItem(next_item);

    // 15, 16.
    tree->setIconSize(QSize(20, 20));
    // Made on the first opening and used again for later items.
    if (!sparkle)
        sparkle = new bw_sparkle(this);
    QList<QTreeWidgetItem*> children;
    for (int i = 0; i < next_item->childCount(); ++i)
        children << next_item->child(i);
    sparkle->start_items(children);

    // 17, 18.
    read_only = false;
    // The only early return comes before the flag is set, so each run that sets it reaches this
    // line.
    updating = false;
    check_duplicate_ids();
}

// Hides each screen before disposing of it, then empties the list. The pointers are guarded, so a
// screen deleted elsewhere reads as null and is skipped. References and pointers to version
// entries are invalid afterwards.
void bw_edit::dispose_versions()
{
    for (version_entry& entry : version_list)
    {
        for (const QPointer<bw_screen>& screen : qAsConst(entry.screens))
            if (screen)
            {
                screen->show_screen(false);
                screen->dispose();
            }
        entry.screens.clear();
    }
    version_list.clear();
}

// Joins a new screen's signals to the editor. Call it once for a screen: a second call would
// double the connections, and one change would be queued twice. Qt removes the connections when
// either side is deleted.
void bw_edit::connect_screen(bw_screen* screen)
{
    connect(screen, &bw_screen::add_change_to_queue, this, &bw_edit::add_change_to_queue);
    connect(screen, &bw_screen::set_undo_and_redo, this, &bw_edit::set_undo_and_redo);
    connect(screen, &bw_screen::set_last_import_directory, this, &bw_edit::set_last_import_directory);
    connect(screen, &bw_screen::ask_for_pasteboard_action, this, &bw_edit::ask_for_pasteboard);
    connect(screen, &bw_screen::msg_display, this, &bw_edit::msg_display);
    connect(screen, &bw_screen::zoom, this, &bw_edit::zoom_layout);
}
