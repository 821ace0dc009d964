// Creating and deleting screens, the screen menu and screen templates.
#include "bw_edit.h"

#include <QMenu>

#include <algorithm>
#include <QToolButton>

#include "bw_action.h"
#include "bw_ask_user.h"
#include "bw_author_text.h"
#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "bw_sparkle.h"
#include "bw_table.h"
#include "bw_tree_item.h"

namespace
{

// Creates, copies and deletes screens by editing tagged record text and handing the result to the
// connection and the change queues. Building the screen menu fills screen_templates, and the
// handlers for creating a screen and for saving or deleting a template look names up in that list,
// so the menu has to be built before they can find one. Records taken from a template or a shown
// screen first get fresh object ids. Creating and deleting screens both finish by queueing a whole
// new screen_list for the content record and then asking for a save check.
constexpr int max_renewed_objects = 500;
// Serves both as the content_id written into a saved template and as the cidhash key under which
// templates are looked up, so the two uses must keep the same text.
const QString special_template = QStringLiteral("bw_special_template");
// Typing these words into the save-template dialog turns the save into a deletion of the template
// named by the remaining text.
const QString delete_words = QStringLiteral("delete delete");

} // namespace

// Works in two passes over the whole record text, old id to numbered mark and then mark to new id,
// so references outside object_list change along with the element names. Text that holds no object
// is left with an empty object_list.
QString bw_edit::renew_object_ids(QString record_text)
{
    bw_tag_record record(record_text);
    const bw_tag_record objects(record.get_tag(QStringLiteral("object_list")));
    QStringList old_ids;
    QStringList new_ids;
    QStringList elements;
    int position = 0;
    for (int n = 0; n < max_renewed_objects; ++n)
    {
        // The loop never moves position itself; it relies on next_element to advance it and to
        // fill in name. An empty name or value ends the collection.
        QString name;
        const QString value = objects.next_element(QStringLiteral("bw_object"), position, name);
        if (name.isEmpty() || value.isEmpty())
            break;
        old_ids << name;
        new_ids << bw_tag_record::unique_id(QStringLiteral("bw_object"));
        elements << QStringLiteral("<") + name + QStringLiteral(">") + value + QStringLiteral("</") + name
                        + QStringLiteral(">");
    }
    // The list is rebuilt from the collected elements, still under their old names, so that the
    // replacement below renames them together with their references.
    record.set_tag(QStringLiteral("object_list"), elements.join(QLatin1Char('\n')));
    // The element names and every reference (groups, links, targets, the
    // results order) change together, through marks, while no new id is in
    // the text yet: an old id may begin a longer old id, and a new id may
    // begin with an old one.
    QList<int> longest_first;
    // Indices are sorted rather than the ids themselves, because each index also ties an old id to
    // its new one. With bw_object1 and bw_object12, the longer goes first; otherwise replacing
    // bw_object1 would leave a stray 2 behind the mark.
    for (int i = 0; i < old_ids.size(); ++i)
        longest_first << i;
    std::stable_sort(longest_first.begin(), longest_first.end(),
                     [&](int a, int b) { return old_ids.at(a).size() > old_ids.at(b).size(); });
    // U+FDD0 is a Unicode noncharacter, reserved for internal use and not expected in ordinary
    // text. It stands on both sides of the number, so the mark for 1 cannot match inside the mark
    // for 12.
    const QChar mark(0xFDD0);
    for (int i : qAsConst(longest_first))
        record.data.replace(old_ids.at(i), mark + QString::number(i) + mark);
    for (int i = old_ids.size() - 1; i >= 0; --i)
        record.data.replace(mark + QString::number(i) + mark, new_ids.at(i));
    return record.data;
}

// An empty or "0" size falls back to the default, an index into a comma-separated list: index 1 in
// "a,b,c" gives "b". An index outside the list leaves the empty or "0" text as the result.
QString bw_edit::screen_size_text() const
{
    QString size_text = content_record.get_tag(QStringLiteral("screen_size"));
    if (size_text.isEmpty() || size_text == QLatin1String("0"))
    {
        const qint64 index = database_settings.get_tag_int(QStringLiteral("default_screen_size"), 0);
        const QStringList sizes = text(QStringLiteral("screen_size.default_value_list")).split(QLatin1Char(','));
        if (index >= 0 && index < sizes.size())
            size_text = sizes.at(int(index));
    }
    return size_text;
}

// An empty which makes a blank screen; otherwise it is the bwid of a template in screen_templates.
// Nothing happens while values are being shown or while a version other than the next one (-1) is
// displayed.
void bw_edit::create_screen(QString which, int)
{
    // 1.
    if (updating || !tree || version_shown != -1)
        return;
    if (sparkle)
        sparkle->stop();

    // 2.
    QString record = text(QStringLiteral("blank_screen_template"));
    if (!which.isEmpty())
    {
        // With both tags in the marker the whole id has to match, so "Quiz" does not find "Quiz
        // 2". If no template matches, the blank record chosen above stays in use.
        const QString marker = QStringLiteral("<bwid>") + which + QStringLiteral("</bwid>");
        for (const QString& template_record : qAsConst(screen_templates))
            if (template_record.contains(marker))
            {
                record = template_record;
                break;
            }
    }

    // 3, 4.
    bw_tag_record screen(renew_object_ids(record));
    // The template's own content_id and bwid are overwritten here, so the new screen belongs to
    // this content and cannot replace the template. Its template_screen_size goes too, as it only
    // serves to sort templates in the menu.
    screen.set_tag(QStringLiteral("content_id"), content_id);
    const QString bwid = bw_tag_record::unique_id(QStringLiteral("screen"));
    screen.set_tag(QStringLiteral("bwid"), bwid);
    screen.remove_tag(QStringLiteral("template_screen_size"));
    const QString name = unique_screen_name(QString(), -1);
    screen.set_tag(QStringLiteral("screen_id"), name);
    pending_screen_names.insert(bwid, name);

    // 5.
    emit call_to_connection_signal(QStringLiteral("<cmd>editor_c_edit_create_screen</cmd><bwid>") + bwid
                                       + QStringLiteral("</bwid><new_screen_data>") + screen.data
                                       + QStringLiteral("</new_screen_data>"),
                                   save_timeout);

    // 6. The order comes from the editor's list, which already holds the
    // screens whose creation has not come back yet.
    if (tree->topLevelItemCount() > 0)
    {
        // The id may already be listed, so it is appended only when absent. The text that is sent
        // also leaves out empty and repeated ids: "a,,b,a" becomes "a,b".
        if (!screen_list.contains(bwid))
            screen_list.append(bwid);
        QStringList ids;
        for (const QString& id : qAsConst(screen_list))
            if (!id.isEmpty() && !ids.contains(id))
                ids << id;
        emit add_change_to_content_record_queue(content_id, QStringLiteral("screen_list"), ids.join(QLatin1Char(',')));
        emit check_for_content_save(false);
    }
}

// Removes the selected screens of the next version after a confirmation, then queues a status
// change for each and one new screen order.
void bw_edit::delete_screen()
{
    // 1.
    if (updating || !tree || version_shown != -1)
        return;
    if (sparkle)
        sparkle->stop();
    if (tree->topLevelItemCount() == 0)
        return;
    // The first top-level item stands for the next version. Comparing parents with it below keeps
    // selected screens of other versions, and items that are not screens, out of the deletion.
    QTreeWidgetItem* next_item = tree->topLevelItem(0);

    // 2.
    QStringList ids;
    QStringList names;
    for (QTreeWidgetItem* selected : tree->selectedItems())
    {
        auto* item = dynamic_cast<bw_tree_item*>(selected);
        if (item && item->item_type == e_tree_item_type::screen && item->parent() == next_item)
        {
            ids << item->id;
            names << item->text(0);
        }
    }
    if (ids.isEmpty())
        return;

    // 3.
    const version_entry* next = find_version(-1);
    // At least one screen must remain: with 3 held, selecting 2 passes and selecting 3 is refused.
    // A version that cannot be found counts as holding 0, so it is refused as well.
    const int held = next ? next->screens.size() : 0;
    if (held <= ids.size())
    {
        emit msg_display(text(QStringLiteral("cannot_delete_screen")));
        return;
    }

    // 4.
    emit msg_display(QString());
    // Deleting is saved at once: Enter alone must not do it.
    if (!bw_ask_user::current().warning_question(
            this, text(QStringLiteral("application_title")) + QStringLiteral(": ") + title_text,
            text(QStringLiteral("delete_screen_warning")) + QStringLiteral("\n\n") + names.join(QStringLiteral(", "))))
        return;

    // 5.
    for (const QString& id : qAsConst(ids))
    {
        // The updating flag is cleared after each removal, whatever remove_screen left in it,
        // before the change is queued.
        remove_screen(id);
        updating = false;
        // A screen is deleted by setting its status to -1, the same value that makes
        // build_screen_menu pass over a template.
        add_change_to_queue(id, QString(), QStringLiteral("status"), QStringLiteral("-1"), QStringLiteral("status"),
                            QStringLiteral("1"));
    }

    // 6. Screens whose creation has not come back stay listed.
    QStringList remaining;
    // The deleted ids are filtered out here as well, so the new order does not depend on
    // remove_screen having taken them out of screen_list.
    for (const QString& id : qAsConst(screen_list))
        if (!id.isEmpty() && !ids.contains(id) && !remaining.contains(id))
            remaining << id;
    emit add_change_to_content_record_queue(content_id, QStringLiteral("screen_list"),
                                            remaining.join(QLatin1Char(',')));
    emit check_for_content_save(false);
}

// Rebuilds the menu from scratch and refills screen_templates on the way. It needs both the
// content table and the button, and does nothing without them.
void bw_edit::build_screen_menu()
{
    // 1, 2.
    if (!content_edit_table || !screen_button)
        return;
    // The old menu is emptied at once but destroyed later, from the event loop, so a rebuild
    // started from one of its own actions does not delete it in the middle of a signal.
    if (QMenu* old = screen_button->menu())
    {
        old->clear();
        old->deleteLater();
    }
    auto* menu = new QMenu(screen_button);

    // 3.
    const QString size_text = screen_size_text();

    // 4, 5, 6.
    auto* blank = new bw_action(text(QStringLiteral("ob_screen.create_blank")), screen_button, QString(), 0);
    // The empty text given to the action is what create_screen receives as which, and that selects
    // the blank screen. Template actions further down carry their bwid instead.
    connect(blank, &bw_action::view_signal, this, &bw_edit::create_screen);
    menu->addAction(blank);
    auto* duplicate = new bw_action(text(QStringLiteral("ob_screen.duplicate")), screen_button, QString(), 0);
    connect(duplicate, &bw_action::view_signal, this, &bw_edit::duplicate_screen);
    menu->addAction(duplicate);
    menu->addSeparator();

    // 7.
    screen_templates.clear();
    // Each entry starts with the bwid so that sorting the entries sorts the templates by name. The
    // comparison goes by character code, so capitals come before small letters.
    QStringList keyed;
    for (const QString& bwid : cidhash.values(special_template))
    {
        const QString record = content_edit_table->get_record(bwid);
        // Templates without a record or with status -1 stay out of the menu, although cidhash
        // still lists them.
        if (record.isEmpty() || bw_tag_record(record).get_tag_int(QStringLiteral("status")) == -1)
            continue;
        keyed << bwid + QStringLiteral("bwbreak_point") + record;
    }
    std::sort(keyed.begin(), keyed.end());
    // The separator is 13 characters long, so the record begins 13 after its first occurrence: for
    // the bwid "Quiz" it is found at 4 and the record starts at 17.
    for (const QString& entry : qAsConst(keyed))
        screen_templates << entry.mid(entry.indexOf(QLatin1String("bwbreak_point")) + 13);

    // 8, 9.
    QList<bw_action*> other_sizes;
    for (const QString& record_text : qAsConst(screen_templates))
    {
        const bw_tag_record record(record_text);
        const QString name = record.get_tag(QStringLiteral("bwid"));
        auto* action = new bw_action(name, screen_button, name, 0);
        connect(action, &bw_action::view_signal, this, &bw_edit::create_screen);
        // Saving a template stores the result of screen_size_text, the same text compared here, so
        // a template made at the current size lands in the main menu. The others wait in a list,
        // because the submenu is only made when it has something to hold.
        if (record.get_tag(QStringLiteral("template_screen_size")) == size_text)
            menu->addAction(action);
        else
            other_sizes << action;
    }
    if (!other_sizes.isEmpty())
    {
        QMenu* sub = menu->addMenu(text(QStringLiteral("ob_screen.other_sizes")));
        for (bw_action* action : qAsConst(other_sizes))
            sub->addAction(action);
    }

    // 10.
    if (user_type >= database_settings.get_tag_int(QStringLiteral("who_creates_screen_templates"), 4))
    {
        menu->addSeparator();
        QAction* save = menu->addAction(text(QStringLiteral("ob_screen.save_template")));
        connect(save, &QAction::triggered, this, &bw_edit::save_as_template);
    }

    // 11, 12.
    menu->addSeparator();
    QAction* remove = menu->addAction(text(QStringLiteral("ob_screen.delete")));
    connect(remove, &QAction::triggered, this, &bw_edit::delete_screen);
    screen_button->setMenu(menu);
}

// Asks for a name, then either deletes the template of that name or sends a copy of the shown
// screen as a new template. Cancelling the dialog changes nothing.
void bw_edit::save_as_template()
{
    // 1, 2.
    QString typed;
    if (!bw_ask_user::current().text(this, text(QStringLiteral("ob_screen.dialog_title")),
                                     text(QStringLiteral("ob_screen.dialog_text")), QString(), typed))
        return;
    // Outer spaces go and inner runs shrink to one, so "  My   quiz " becomes "My quiz" before any
    // comparison.
    QString name = typed.simplified();

    // Deleting: every "delete delete" goes, the rest names the template.
    if (name.contains(delete_words))
    {
        // "delete delete My quiz" leaves "My quiz". The search is case-sensitive, and a name
        // matching no template ends quietly without a message.
        name = name.remove(delete_words).simplified();
        const QString marker = QStringLiteral("<bwid>") + name + QStringLiteral("</bwid>");
        for (const QString& record : qAsConst(screen_templates))
            if (record.contains(marker))
            {
                add_change_to_queue(name, QString(), QStringLiteral("status"), QStringLiteral("-1"),
                                    QStringLiteral("status"), QStringLiteral("1"));
                emit check_for_content_save(true);
                return;
            }
        return;
    }

    // A name becomes the template's id and its menu entry: it must survive
    // as typed and pass as a record id, and a second template of one name
    // would overwrite the first.
    QString refusal;
    // Only one refusal is reported, and the name is compared with existing templates only after it
    // has passed the checks on its characters. Angle brackets would break the tags around the id,
    // and a comma is what separates ids in lists.
    if (name.isEmpty())
        refusal = QStringLiteral("ob_screen.name_empty");
    else if (bw_author_text::clean(name) != name || name.contains(QLatin1Char('<'))
             || name.contains(QLatin1Char('>')) || name.contains(QLatin1Char(',')) || name.contains(QLatin1Char('/'))
             || name.contains(QLatin1Char('\\')))
        refusal = QStringLiteral("ob_screen.name_not_plain");
    else
    {
        const QString marker = QStringLiteral("<bwid>") + name + QStringLiteral("</bwid>");
        for (const QString& record : qAsConst(screen_templates))
            if (record.contains(marker))
                refusal = QStringLiteral("ob_screen.name_taken");
        // The menu's list lacks templates whose record is missing or whose status is -1, but
        // cidhash can still hold their names. Those names count as taken too.
        if (refusal.isEmpty() && cidhash.contains(special_template, name))
            refusal = QStringLiteral("ob_screen.name_taken");
    }
    if (!refusal.isEmpty())
    {
        emit msg_display(text(refusal));
        return;
    }

    // 4.
    bw_screen* screen = shown_screen(version_shown);
    if (!screen || screen->saved_data.is_empty())
        return;

    // 5, 6, 7.
    bw_tag_record copy(renew_object_ids(screen->saved_data.data));
    copy.set_tag(QStringLiteral("content_id"), special_template);
    copy.set_tag(QStringLiteral("bwid"), name);
    copy.remove_tag(QStringLiteral("flagged"));
    copy.remove_tag(QStringLiteral("flagged_by"));
    copy.set_tag(QStringLiteral("template_screen_size"), screen_size_text());

    // 8.
    emit call_to_connection_signal(QStringLiteral("<cmd>editor_c_edit_create_screen</cmd><bwid>") + name
                                       + QStringLiteral("</bwid><new_screen_data>") + copy.data
                                       + QStringLiteral("</new_screen_data>"),
                                   save_timeout);
}
