// Saving the screen change queue: pruning, the question, the command
// "editor_c_edit_change", and resending what no push has confirmed.
#include "bw_edit.h"

#include <QAction>
#include <QElapsedTimer>

#include "bw_ask_user.h"
#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "bw_table_widget.h"
#include "bw_tree_item.h"

namespace
{
// The tree's item and the screen's title show the name the screen holds.
void show_held_screen_name(bw_edit& editor, bw_screen* screen)
{
    const QString name = screen->current_data.get_tag(QStringLiteral("screen_id"));
    screen->set_screen_name(editor.content_record.get_tag(QStringLiteral("cuid")) + QStringLiteral(" ") + name);
    if (!editor.tree || editor.tree->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem* next = editor.tree->topLevelItem(0);
    for (int i = 0; i < next->childCount(); ++i)
    {
        auto* item = dynamic_cast<bw_tree_item*>(next->child(i));
        if (item && item->id == screen->screen_id)
        {
            const bool was_updating = editor.updating;
            editor.updating = true;
            item->setText(0, name);
            editor.updating = was_updating;
            return;
        }
    }
}

// Receivers read at most this many tags of one block.
constexpr int tags_per_block = 500;

void log_line(const QString& message)
{
    bw_tag_record().write_log(log_warning, message, log_editor);
}

// The change data of a block: one element per first key segment, so dotted
// tags of one object share their element and each reads back by its tag.
QString block_data(const screen_change_set& set, const QStringList& tags)
{
    QHash<QString, bw_tag_record> by_first;
    QStringList firsts;
    for (const QString& tag : tags)
    {
        const QString first = tag.section(QLatin1Char('.'), 0, 0);
        auto found = by_first.find(first);
        if (found == by_first.end())
        {
            firsts << first;
            found = by_first.insert(first, bw_tag_record());
        }
        found.value().set_tag(tag, set.values.value(tag));
    }
    QString text;
    for (const QString& first : qAsConst(firsts))
        text += by_first.value(first).data;
    return text;
}

} // namespace

qint64 bw_edit::save_clock() const
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed() + save_clock_offset;
}

bw_screen* bw_edit::next_screen(const QString& bwid) const
{
    for (const version_entry& entry : version_list)
        if (entry.version == -1)
        {
            // Found by id through a table of positions, checked on every use;
            // a screen found only by the walk renews the table. An id of no
            // screen (another item's) costs the walk, as it always did.
            const int at = next_screen_positions.value(bwid, -1);
            if (at >= 0 && at < entry.screens.size())
                if (bw_screen* screen = entry.screens.at(at))
                    if (screen->screen_id == bwid)
                        return screen;
            for (int i = 0; i < entry.screens.size(); ++i)
            {
                bw_screen* screen = entry.screens.at(i);
                if (!screen || screen->screen_id != bwid)
                    continue;
                next_screen_positions.clear();
                next_screen_positions.reserve(entry.screens.size());
                for (int k = entry.screens.size() - 1; k >= 0; --k)
                    if (entry.screens.at(k))
                        next_screen_positions.insert(entry.screens.at(k)->screen_id, k);
                return screen;
            }
            return nullptr;
        }
    return nullptr;
}

bool bw_edit::check_for_screen_save(bool ask_user)
{
    // 1, 2.
    if (updating || user_read_only)
        return false;
    if (auto_save_action && auto_save_action->isChecked())
        ask_user = false;

    // 3.
    remove_all_cell_widgets();
    if (results_rules_table && results_rules_table->rowCount() > 0 && results_rules_table->columnCount() > 0)
        results_rules_table->setCurrentCell(0, 0);

    // 4. Pruning: a value equal to the saved one needs no sending (an undone
    // change, or a send the push has confirmed meanwhile).
    bool pruned = false;
    bool orphans_due = false;
    for (int i = 0; i < change_sets.size(); ++i)
    {
        screen_change_set& set = change_sets[i];
        bw_screen* screen = next_screen(set.bwid);
        if (!screen)
        {
            if (set.orphan_sent)
            {
                log_line(QStringLiteral("Changes of a screen the next version no longer holds were dropped after "
                                        "their last send: ")
                         + set.bwid);
                set = screen_change_set();
                pruned = true;
            }
            else
                orphans_due = true;
            continue;
        }
        // A queued object list holds each object as it was when the list
        // changed; sent beside an object's later values it would hide them
        // (a reader takes an object's first element, the one in the list).
        // It goes with every object as it is now.
        const QString list_tag = QStringLiteral("object_list");
        if (set.values.contains(list_tag))
        {
            const QString live = screen->object_list_text();
            if (set.values.value(list_tag) != live)
                set.set(list_tag, live);
        }
        for (const QString& tag : set.tags())
            if (set.values.value(tag) == screen->saved_data.get_tag(tag))
                set.drop(tag);
        if (set.isEmpty())
            pruned = true;
    }
    if (pruned)
    {
        for (int i = change_sets.size() - 1; i >= 0; --i)
            if (change_sets.at(i).isEmpty())
                change_sets.removeAt(i);
        rebuild_change_index();
    }

    // 5. New tags always go; unconfirmed ones alone only once their last
    // send has had its time, or after a new set-up.
    bool any_new = false;
    bool resend_due = orphans_due;
    const qint64 now = save_clock();
    for (const screen_change_set& set : qAsConst(change_sets))
    {
        if (!set.fresh.isEmpty())
            any_new = true;
        else if (!set.sent.isEmpty() && (now - set.sent_at > save_timeout || set.sent_set_up != set_up_count))
            resend_due = true;
    }
    if (!any_new && !resend_due)
        return false;

    // 6.
    if (ask_user && any_new)
    {
        emit msg_display(QString());
        if (!bw_ask_user::current().question(this,
                                             text(QStringLiteral("application_title")) + QStringLiteral(": ")
                                                 + title_text,
                                             text(QStringLiteral("details_have_changed_warning"))))
        {
            discard_new_changes();
            return false;
        }
    }

    // 7. Every pending tag goes; at most tags_per_block of one screen per block.
    const QString c_nme = content_record.get_tag(QStringLiteral("name"));
    QString command = QStringLiteral("<cmd>editor_c_edit_change</cmd>");
    int k = 0;
    for (screen_change_set& set : change_sets)
    {
        const QStringList tags = set.tags();
        for (int from = 0; from < tags.size(); from += tags_per_block)
        {
            const QStringList part = tags.mid(from, tags_per_block);
            QString list;
            for (const QString& tag : part)
                list += QStringLiteral("<tag>") + tag + QStringLiteral("</tag>");
            const QString number = QString::number(k++);
            command += QStringLiteral("<c_edit") + number + QStringLiteral("><bwid>") + set.bwid
                       + QStringLiteral("</bwid><c_nme>") + c_nme + QStringLiteral("</c_nme><s_name>") + set.s_name
                       + QStringLiteral("</s_name><change_list>") + list + QStringLiteral("</change_list><change_data>")
                       + block_data(set, part) + QStringLiteral("</change_data></c_edit") + number
                       + QStringLiteral(">");
        }
        for (const QString& tag : tags)
            set.sent.insert(tag, set.values.value(tag));
        set.fresh.clear();
        set.sent_at = now;
        set.sent_set_up = set_up_count;
        if (!next_screen(set.bwid))
            set.orphan_sent = true;
    }
    if (k == 0)
        return false;
    emit call_to_connection_signal(command, save_timeout);
    return true;
}

void bw_edit::discard_new_changes()
{
    // Every screen with new changes returns to its saved state; what was sent
    // and not yet confirmed is written back, as it is still on its way.
    for (int i = change_sets.size() - 1; i >= 0; --i)
    {
        screen_change_set& set = change_sets[i];
        if (set.fresh.isEmpty())
            continue;
        const QStringList fresh_tags(set.fresh.begin(), set.fresh.end());
        for (const QString& tag : fresh_tags)
        {
            if (set.sent.contains(tag))
            {
                set.values.insert(tag, set.sent.value(tag));
                set.fresh.remove(tag);
            }
            else
                set.drop(tag);
        }
        if (bw_screen* screen = next_screen(set.bwid))
        {
            screen->discard_changes();
            for (auto it = set.sent.cbegin(); it != set.sent.cend(); ++it)
                screen->update_data(it.key(), it.value(), false);
            if (screen->shown)
                display_screen_properties(screen->current_data);
            // A declined rename: the tree and the screen's title show the name it holds again.
            if (fresh_tags.contains(QStringLiteral("screen_id")))
                show_held_screen_name(*this, screen);
        }
        if (set.isEmpty())
            change_sets.removeAt(i);
    }
    rebuild_change_index();
    set_undo_and_redo();
}

