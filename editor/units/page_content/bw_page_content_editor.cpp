// Pushed changes of the shown item that the embedded content editor shows:
// options, screen selection, categories, rules, versions and the cuid.
#include "bw_page_content.h"

#include <QPlainTextEdit>

#include "bw_edit.h"
#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "bw_tree_item.h"

namespace
{
// Raises the editor's filling flag for one scope, so that nothing written counts as an edit.
class editor_filling
{
public:
    // The editor must not be null here. The earlier flag value is kept, so a scope opened inside
    // another one leaves the flag raised when it ends.
    explicit editor_filling(bw_edit* editor) : editor(editor), was(editor->updating) { editor->updating = true; }
    ~editor_filling()
    {
        // The pointer empties itself if the editor is destroyed within the scope, and then there
        // is no flag left to restore.
        if (editor)
            editor->updating = was;
    }
    // A copy would put the flag back twice, the first time while the other scope is still filling.
    editor_filling(const editor_filling&) = delete;
    editor_filling& operator=(const editor_filling&) = delete;

private:
    QPointer<bw_edit> editor;
    bool was;
};
} // namespace

// Returns true when the key belongs to the editor, even if nothing on show has to change, and
// false to leave the key to the caller. Several branches read the record instead of the value, so
// the pushed change must already be in the record. With an editor present, current_index must
// point into content_list.
bool bw_page_content::show_pushed_editor_key(const QString& key, const QString& value)
{
    const bool options = key.startsWith(QLatin1String("options_and_buttons."));
    const bool selection = key == QLatin1String("screen_selection_type") || key == QLatin1String("random_select_number");
    const bool categories = key.startsWith(QLatin1String("bwcats"));
    const bool version = key.startsWith(QLatin1String("version"));
    const bool rules = key.startsWith(QLatin1String("pass_rules"));
    // Tested by itself, since "current_version" does not begin with "version".
    const bool current = key == QLatin1String("current_version");
    const bool cuid = key == QLatin1String("cuid");
    if (!(options || selection || categories || version || rules || current || cuid))
        return false;
    if (!editor)
        return true;
    // The echo confirms what the editor sent, shown or not.
    editor->forget_confirmed_setting(key);
    const int kind = selected_tree_item_kind();
    const bool next_or_screen = kind == 1 || kind == 2;
    const bw_tag_record& record = content_list.at(current_index).record;
    // Categories and rules are shown whole: with the edits not sent yet over the pushed ones.
    const QString shown_text = with_unsent_edits(shown_bwid(), editor->content_record).data;

    if (options)
    {
        if (next_or_screen)
            show_pushed_option(key, value);
    }
    else if (selection)
    {
        // With another kind selected the key is still claimed, though no control changes.
        if (kind != 1)
            return true;
        editor_filling raised(editor);
        if (key == QLatin1String("random_select_number"))
            editor->random_select_number.set_value(QString(), value);
        else if (record.get_tag_int(QStringLiteral("screen_selection_type")) == 1)
        {
            // Type 1 brings the stored number back; any other type takes the branch below, which
            // shows 0 in a disabled field.
            editor->randomly_select_screens.set_value(QString(), QStringLiteral("1"));
            editor->random_select_number.set_value(QString(), record.get_tag(QStringLiteral("random_select_number")));
        }
        else
        {
            editor->show_all_screens.set_value(QString(), QStringLiteral("1"));
            editor->random_select_number.set_disabled(true);
            editor->random_select_number.set_value(QString(), QStringLiteral("0"));
        }
    }
    else if (categories)
    {
        if (next_or_screen)
        {
            editor_filling raised(editor);
            // A key with ".s_list" in it refreshes just the counts, while any other category key
            // redraws the categories. update_categories follows in both cases.
            if (!key.contains(QLatin1String(".s_list")))
                editor->display_categories(shown_text, false);
            else
                editor->show_category_counts(shown_text);
            editor->update_categories();
        }
        editor->display_results_rules(shown_text, false);
    }
    else if (version)
    {
        // Only a published version carries the instigator; the editor then opens the item again.
        if (value.contains(QLatin1String("version_instigator")) && local_content_edit)
        {
            editor_filling raised(editor);
            editor->clear_editor(false);
            editor->display_versions_and_screens(record.data);
        }
    }
    else if (rules)
    {
        if (next_or_screen)
        {
            editor_filling raised(editor);
            editor->display_results_rules(shown_text, false);
        }
    }
    else if (current)
    {
        editor->current_version = int(record.get_tag_int(QStringLiteral("current_version"), 0));
        if (editor->tree)
        {
            editor_filling raised(editor);
            // Top item 0 is the parent of the screen rows that show_pushed_cuid relabels, so it
            // gets no tick. With current_version 3, the item whose value is 3 is ticked and the
            // others are unticked.
            for (int i = 1; i < editor->tree->topLevelItemCount(); ++i)
            {
                auto* item = dynamic_cast<bw_tree_item*>(editor->tree->topLevelItem(i));
                if (item)
                    item->setCheckState(0, item->value == editor->current_version ? Qt::Checked : Qt::Unchecked);
            }
        }
    }
    else
        show_pushed_cuid(value);
    return true;
}

void bw_page_content::show_pushed_option(const QString& key, const QString& value)
{
    editor_filling raised(editor);
    // The part after the prefix picks the branch: "options_and_buttons.screen_size" becomes
    // "screen_size".
    const QString option = key.mid(QStringLiteral("options_and_buttons.").size());
    bw_edit& e = *editor;
    if (option == QLatin1String("visual_style"))
    {
        e.visual_style.set_value(QString(), value);
        e.load_visual_style(value);
    }
    else if (option == QLatin1String("screen_size"))
    {
        e.screen_size.set_value(QString(), value);
        e.arrange_layout_tab();
    }
    else
    {
        // Every other option shows as the item shows when opened (the same
        // defaults, the menus as forward only leaves them), with this
        // person's edits not sent yet over the pushed record.
        e.show_setting_values(with_unsent_edits(shown_bwid(), e.content_record));
    }
}

// Screen names contain the cuid, so a new one renames the screens of the version entry numbered -1
// and then relabels their rows in the tree. The two steps are joined by screen_ids, which maps a
// screen's own screen_id to the screen_id tag in its data.
void bw_page_content::show_pushed_cuid(const QString& value)
{
    editor_filling raised(editor);
    editor->cuid.set_value(QString(), value);
    QHash<QString, QString> screen_ids;
    for (const version_entry& entry : editor->version_list)
    {
        if (entry.version != -1)
            continue;
        for (const QPointer<bw_screen>& screen : entry.screens)
        {
            if (!screen)
                continue;
            const QString screen_id = screen->current_data.get_tag(QStringLiteral("screen_id"));
            // With cuid "AB" and tag "3" the name becomes "AB 3", while the tree row below shows
            // just "3".
            screen->set_screen_name(value + QLatin1Char(' ') + screen_id);
            screen_ids.insert(screen->screen_id, screen_id);
        }
        // The first entry numbered -1 ends the search, even if its list of screens is empty.
        break;
    }
    if (selected_tree_item_kind() != 1 || !editor->tree || editor->tree->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem* next = editor->tree->topLevelItem(0);
    for (int i = 0; i < next->childCount(); ++i)
    {
        auto* item = dynamic_cast<bw_tree_item*>(next->child(i));
        // Rows whose id was not collected above keep their text.
        if (item && screen_ids.contains(item->id))
            item->setText(0, screen_ids.value(item->id));
    }
}
