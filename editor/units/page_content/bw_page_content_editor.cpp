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
    explicit editor_filling(bw_edit* editor) : editor(editor), was(editor->updating) { editor->updating = true; }
    ~editor_filling()
    {
        if (editor)
            editor->updating = was;
    }
    editor_filling(const editor_filling&) = delete;
    editor_filling& operator=(const editor_filling&) = delete;

private:
    QPointer<bw_edit> editor;
    bool was;
};
} // namespace

bool bw_page_content::show_pushed_editor_key(const QString& key, const QString& value)
{
    const bool options = key.startsWith(QLatin1String("options_and_buttons."));
    const bool selection = key == QLatin1String("screen_selection_type") || key == QLatin1String("random_select_number");
    const bool categories = key.startsWith(QLatin1String("bwcats"));
    const bool version = key.startsWith(QLatin1String("version"));
    const bool rules = key.startsWith(QLatin1String("pass_rules"));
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
        if (kind != 1)
            return true;
        editor_filling raised(editor);
        if (key == QLatin1String("random_select_number"))
            editor->random_select_number.set_value(QString(), value);
        else if (record.get_tag_int(QStringLiteral("screen_selection_type")) == 1)
        {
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
    const bw_tag_record& record = content_list.at(current_index).record;
    const QString option = key.mid(QStringLiteral("options_and_buttons.").size());
    auto stored = [&record](const char* name) {
        return record.get_tag(QStringLiteral("options_and_buttons.") + QLatin1String(name));
    };
    auto stored_int = [&record](const char* name, qint64 fallback) {
        return record.get_tag_int(QStringLiteral("options_and_buttons.") + QLatin1String(name), fallback);
    };
    bw_edit& e = *editor;
    const QHash<QString, bw_form_control*> plain = {
        {QStringLiteral("mark_button"), &e.control_mark_button},
        {QStringLiteral("cheat_button"), &e.control_cheat_button},
        {QStringLiteral("pause_button"), &e.control_pause_button},
        {QStringLiteral("finish_button"), &e.control_finish_button},
        {QStringLiteral("time_limit"), &e.time_limit_group_box},
        {QStringLiteral("time_limit_number"), &e.time_limit_number},
        {QStringLiteral("time_limit_show_countdown"), &e.time_limit_countdown},
        {QStringLiteral("try_again_keep_result"), &e.try_again_keep_result},
        {QStringLiteral("try_again_wipe"), &e.try_again_wipe_answers},
        {QStringLiteral("try_again_extra"), &e.try_again_extra_time},
        {QStringLiteral("random_order"), &e.random_screen_order}};
    // The raise-issue choice exists only while unfinished screens can be listed.
    auto show_raise_issue = [&]() {
        if (stored_int("show_unfinished_menu", 0) == 1)
        {
            e.control_raise_issue_option.set_disabled(false);
            e.control_raise_issue_option.set_value(QString(), stored("raise_issue_option"));
        }
        else
        {
            e.control_raise_issue_option.set_disabled(true);
            e.control_raise_issue_option.set_value(QString(), QStringLiteral("0"));
        }
    };

    if (bw_form_control* control = plain.value(option))
        control->set_value(QString(), value);
    else if (option == QLatin1String("show_feedback_rules"))
    {
        e.feedback_show_feedback_rules_button.set_value(QString(), value);
        e.show_feedback_rules = stored_int("show_feedback_rules", 1) != 0;
    }
    else if (option == QLatin1String("show_overall_score"))
    {
        e.feedback_show_overall_score_button.set_value(QString(), value);
        e.show_overall_score = stored_int("show_overall_score", 1) != 0;
    }
    else if (option == QLatin1String("show_ticks"))
    {
        e.feedback_show_ticks_button.set_value(QString(), value);
        e.show_ticks = stored_int("show_ticks", 1) != 0;
    }
    else if (option == QLatin1String("show_percent_or_score"))
    {
        e.feedback_percent_or_score.set_value(QString(), value);
        e.percent_or_score = int(stored_int("show_percent_or_score", 2));
    }
    else if (option == QLatin1String("forward_only"))
    {
        e.forward_only.set_value(QString(), value);
        if (stored_int("forward_only", 0) == 1)
        {
            e.control_unfinished_menu.set_disabled(true);
            e.control_unfinished_menu.set_value(QString(), QStringLiteral("0"));
            e.control_raise_issue_option.set_disabled(true);
            e.control_raise_issue_option.set_value(QString(), QStringLiteral("0"));
        }
        else
        {
            e.control_unfinished_menu.set_disabled(false);
            e.control_unfinished_menu.set_value(QString(), stored("show_unfinished_menu"));
            show_raise_issue();
        }
    }
    else if (option == QLatin1String("show_unfinished_menu"))
    {
        e.control_unfinished_menu.set_value(QString(), value);
        show_raise_issue();
    }
    else if (option == QLatin1String("visual_style"))
    {
        e.visual_style.set_value(QString(), value);
        e.load_visual_style(value);
    }
    else if (option == QLatin1String("screen_size"))
    {
        e.screen_size.set_value(QString(), value);
        e.arrange_layout_tab();
    }
    else if (option == QLatin1String("results_template"))
    {
        e.results_template.set_value(QString(), value);
        if (e.custom_results_template)
            e.custom_results_template->setVisible(stored_int("results_template", 0) == 0);
    }
    else if (option == QLatin1String("custom_results_template"))
    {
        if (e.custom_results_template)
            e.custom_results_template->setPlainText(value);
    }
}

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
            screen->set_screen_name(value + QLatin1Char(' ') + screen_id);
            screen_ids.insert(screen->screen_id, screen_id);
        }
        break;
    }
    if (selected_tree_item_kind() != 1 || !editor->tree || editor->tree->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem* next = editor->tree->topLevelItem(0);
    for (int i = 0; i < next->childCount(); ++i)
    {
        auto* item = dynamic_cast<bw_tree_item*>(next->child(i));
        if (item && screen_ids.contains(item->id))
            item->setText(0, screen_ids.value(item->id));
    }
}
