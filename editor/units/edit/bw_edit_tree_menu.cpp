// The tree's context menu: its entries by item type and user type, and the
// copy of the lender's pass rules and categories.
#include "bw_edit.h"

#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>

#include <memory>

#include "bw_ask_user.h"
#include "bw_screen_tree.h"
#include "bw_sparkle.h"
#include "bw_tree_item.h"

namespace
{

// The data string is what tree_content_menu compares once the menu has closed, so a new entry
// needs a matching branch there or choosing it does nothing. The menu owns the returned action.
QAction* add_entry(QMenu& menu, const QString& caption, const QString& data, bool enabled)
{
    QAction* action = menu.addAction(caption);
    action->setData(data);
    action->setEnabled(enabled);
    return action;
}

} // namespace

// Works in three steps: the item's type picks the entries, the menu runs, and the chosen entry's
// data string picks the call. A point with no item under it, or an item of another type, shows no
// menu.
void bw_edit::tree_content_menu(QPoint pos)
{
    if (!tree)
        return;
    if (sparkle)
        sparkle->stop();
    // itemAt gives null over empty space and the cast keeps it null, so one check covers that and
    // an item of another class.
    auto* item = dynamic_cast<bw_tree_item*>(tree->itemAt(pos));
    if (!item)
        return;

    const bool paste_file_there = QFileInfo::exists(paste_file_path());
    // A read-only user's creates would reach the server while the page drops
    // the new screen list: entries that add to the content stay, disabled.
    const bool may_add = !user_read_only;
    auto menu = std::make_unique<QMenu>(tree);
    switch (item->item_type)
    {
    case e_tree_item_type::next_version:
        add_entry(*menu, text(QStringLiteral("display_content_report.menu")), QStringLiteral("display_report"), true);
        if (user_type == 5)
        {
            add_entry(*menu, text(QStringLiteral("export_screens.menu")), QStringLiteral("export_screens"), true);
            add_entry(*menu, text(QStringLiteral("import_screens.menu")), QStringLiteral("import_screens"), may_add);
        }
        add_entry(*menu, text(QStringLiteral("copy_screens.menu")), QStringLiteral("copy_screens"), true);
        add_entry(*menu, text(QStringLiteral("paste_screens.menu")), QStringLiteral("paste_screens"),
                  paste_file_there && may_add);
        add_entry(*menu, text(QStringLiteral("import_v3_screens.menu")), QStringLiteral("import_v3_screens"), may_add);
        // With no lender name the entry is left out, not disabled. The name is joined straight on,
        // so any space between the two must come from the caption text.
        if (!lender_name.isEmpty())
            add_entry(*menu, text(QStringLiteral("copy_pass_rules.menu")) + lender_name, QStringLiteral("copy_pass_rules"),
                      may_add);
        break;
    case e_tree_item_type::screen:
        add_entry(*menu, text(QStringLiteral("copy_individual_screen.menu")), QStringLiteral("copy_individual_screen"),
                  true);
        // Has its own data string but ends in the same paste call as paste_screens.
        add_entry(*menu, text(QStringLiteral("paste_individual_screen.menu")),
                  QStringLiteral("paste_individual_screen"), paste_file_there && may_add);
        break;
    default:
        return;
    }

    // pos is in the tree's coordinates and serves only to find the item; the menu is placed by the
    // cursor's position on the screen.
    QAction* chosen = bw_ask_user::current().menu_at(menu.get(), QCursor::pos());
    // An entry can be disabled yet still reach us through the dialog seam.
    if (!chosen || !chosen->isEnabled())
        return;
    // Copied out now, since the action is destroyed with the menu in the next step.
    const QString data = chosen->data().toString();
    // Gone before the entry acts, whatever the entry does to the tree.
    menu.reset();
    if (data.isEmpty())
        return;

    if (data == QLatin1String("display_report"))
        display_content_report();
    else if (data == QLatin1String("export_screens"))
        export_screens();
    else if (data == QLatin1String("import_screens"))
        import_screens();
    else if (data == QLatin1String("copy_screens"))
        copy_screens_to_paste_file(QStringList());
    else if (data == QLatin1String("paste_screens") || data == QLatin1String("paste_individual_screen"))
        paste_screens_from_paste_file(true);
    else if (data == QLatin1String("import_v3_screens"))
        import_v3_screens();
    else if (data == QLatin1String("copy_pass_rules"))
        copy_pass_rules();
    else if (data == QLatin1String("copy_individual_screen"))
        copy_selected_screens();
}

// Goes by the selection, not by the item under the cursor: a screen that was clicked but is not
// selected is not copied. Only direct children of the first top-level item count, and their ids
// are gathered in tree order.
void bw_edit::copy_selected_screens()
{
    if (!tree || tree->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem* next = tree->topLevelItem(0);
    QStringList ids;
    for (int i = 0; i < next->childCount(); ++i)
        if (auto* child = dynamic_cast<bw_tree_item*>(next->child(i)))
            if (child->isSelected())
                ids << child->id;
    // Nothing selected would mean "every screen" to the copy.
    if (!ids.isEmpty())
        copy_screens_to_paste_file(ids);
}

// Puts the lender's two values into the content record, queues each as a change under the record's
// id, then redraws. The check for a read-only user also holds for callers other than the menu.
void bw_edit::copy_pass_rules()
{
    if (user_read_only)
        return;
    const QString rules = lender_record.get_tag(QStringLiteral("pass_rules"));
    const QString categories = lender_record.get_tag(QStringLiteral("bwcats"));
    content_record.set_tag(QStringLiteral("pass_rules"), rules);
    content_record.set_tag(QStringLiteral("bwcats"), categories);
    const QString id = content_record.get_tag(QStringLiteral("bwid"));
    emit add_change_to_content_record_queue(id, QStringLiteral("pass_rules"), rules);
    emit add_change_to_content_record_queue(id, QStringLiteral("bwcats"), categories);
    // Both displays are handed content_record.data, so they come after the set_tag calls; earlier
    // they would be given the old values.
    display_results_rules(content_record.data, true);
    display_categories(content_record.data, true);
}
