// The editor's display settings kept between runs, the view toggles of the
// edit menu, the last import folder and the splitter moves.
#include "bw_edit.h"

#include <QAction>
#include <QTextEdit>

#include "bw_paste_box.h"
#include "bw_preview_http.h"
#include "bw_screen.h"
#include "bw_splitter.h"
#include "bw_table_widget.h"

// Builds the settings as text, one tagged entry per line, for example <auto_save>1</auto_save>.
// The result is empty when one of the three splitters is missing. Calling this is more than a
// read, because it also shuts down the preview server.
QString bw_edit::display_settings()
{
    // 1.
    if (!screen_splitter || !left_splitter || !settings_splitter)
        return QString();

    // 2. The corrections touch what is written, not the splitters.
    bw_tag_record record;
    // Appends without looking for an earlier entry of the same key, so each key must be put only
    // once.
    auto put = [&record](const QString& key, const QString& value) {
        record.data += QStringLiteral("<") + key + QStringLiteral(">") + value + QStringLiteral("</") + key
                       + QStringLiteral(">\n");
    };
    auto put_int = [&put](const QString& key, int value) { put(key, QString::number(value)); };

    const QList<int> screen_sizes = screen_splitter->sizes();
    // A first pane narrower than 50 is written as 210, so 30 becomes 210 while 50 stays 50. With
    // no sizes at all the key is left out.
    if (!screen_sizes.isEmpty())
        put_int(QStringLiteral("screen_splitter_size"), screen_sizes.first() < 50 ? 210 : screen_sizes.first());

    const QList<int> left = left_splitter->sizes();
    if (left.size() > 2)
    {
        int first = left.at(0);
        int second = left.at(1);
        int third = left.at(2);
        // A lower pane under 10 is written as 50, and the full 50 is taken off the first pane, not
        // just the difference. Sizes 600, 4, 5 are written as 500, 50, 50.
        if (second < 10)
        {
            second = 50;
            first -= 50;
        }
        if (third < 10)
        {
            third = 50;
            first -= 50;
        }
        put_int(QStringLiteral("left_splitter_size_0"), first);
        put_int(QStringLiteral("left_splitter_size_1"), second);
        put_int(QStringLiteral("left_splitter_size_2"), third);
    }

    const QList<int> settings_sizes = settings_splitter->sizes();
    if (settings_sizes.size() > 1)
    {
        put_int(QStringLiteral("settings_splitter_size_0"), settings_sizes.at(0) < 50 ? 150 : settings_sizes.at(0));
        put_int(QStringLiteral("settings_splitter_size_1"), settings_sizes.at(1));
    }

    // Only tab 3 is remembered as itself; whatever else is open is written as 2.
    put_int(QStringLiteral("last_screen_editing_tab"), screen_tab == 3 ? 3 : 2);
    put(QStringLiteral("last_import_dir"), spec.get_tag(QStringLiteral("last_import_dir")));
    for (const char* key : {"show_advanced_controls", "show_text_links", "show_feedbacks", "hide_object_controls"})
        put_int(QLatin1String(key), int(spec.get_tag_int(QLatin1String(key), 0)));
    // The fallback must stay the same as the one set_auto_save passes to flip_setting, or the
    // first toggle would start from another state than the one written here.
    put_int(QStringLiteral("auto_save"), int(spec.get_tag_int(QStringLiteral("auto_save"), 1)));
    put(QStringLiteral("browser_list"), spec.get_tag(QStringLiteral("browser_list")));
    if (paste_box)
        put(QStringLiteral("paste_box_text"), paste_box->toPlainText());

    // 3.
    if (build_link.preview_server)
    {
        // deleteLater leaves the server alive until the event loop runs again, so the pointer is
        // cleared at once to let later tests find no server.
        build_link.preview_server->close();
        build_link.preview_server->deleteLater();
        build_link.preview_server.clear();
    }

    // 4.
    return record.data;
}

namespace
{

// Flips a 0/1 view choice in the settings record and ticks its menu entry to match.
int flip_setting(bw_tag_record& spec, const QString& key, int missing, QAction* action)
{
    // An absent key counts as the value of missing: with 1 the first flip stores 0, with 0 it
    // stores 1. A stored value other than 0 also flips to 0.
    const int value = spec.get_tag_int(key, missing) == 0 ? 1 : 0;
    spec.set_tag_int(key, value);
    // The setting is stored even without a menu entry. setChecked can emit toggled but does not
    // emit triggered, so a slot on triggered is not called again from here.
    if (action)
        action->setChecked(value == 1);
    return value;
}

} // namespace

// Passes the flipped value to the screens of every version in the list, not just the shown one, so
// they all hold the same choice. Entries whose screen is gone are skipped.
void bw_edit::set_advanced_controls()
{
    const int value = flip_setting(spec, QStringLiteral("show_advanced_controls"), 0, show_advanced_controls_action);
    for (const version_entry& entry : qAsConst(version_list))
        for (const QPointer<bw_screen>& screen : entry.screens)
            if (screen)
                screen->set_advanced_controls(value);
}

void bw_edit::set_text_links()
{
    const int value = flip_setting(spec, QStringLiteral("show_text_links"), 0, show_text_links_action);
    for (const version_entry& entry : qAsConst(version_list))
        for (const QPointer<bw_screen>& screen : entry.screens)
            if (screen)
                screen->set_text_links(value);
}

void bw_edit::set_feedback_display()
{
    const int value = flip_setting(spec, QStringLiteral("show_feedbacks"), 0, show_feedbacks_action);
    for (const version_entry& entry : qAsConst(version_list))
        for (const QPointer<bw_screen>& screen : entry.screens)
            if (screen)
                screen->set_feedback_display(value);
}

// The stored flag is worded as hiding, and it goes to the screens as stored, not inverted: they
// receive 1 when hide_object_controls is 1.
void bw_edit::set_object_controls_display()
{
    const int value = flip_setting(spec, QStringLiteral("hide_object_controls"), 0, hide_object_controls_action);
    for (const version_entry& entry : qAsConst(version_list))
        for (const QPointer<bw_screen>& screen : entry.screens)
            if (screen)
                screen->set_object_controls_display(value);
}

void bw_edit::set_auto_save()
{
    // A missing value means changes are sent without asking.
    flip_setting(spec, QStringLiteral("auto_save"), 1, auto_save_action);
}

void bw_edit::set_last_import_directory(QString dir)
{
    // Stored in the settings record first, which is where display_settings reads it, so the folder
    // is kept even while no version is loaded.
    spec.set_tag(QStringLiteral("last_import_dir"), dir);
    if (version_list.isEmpty())
        return;
    // Unlike the view toggles, this reaches the screens of the first version entry only.
    for (const QPointer<bw_screen>& screen : version_list.first().screens)
        if (screen)
            screen->store_last_import_dir(dir);
}

// The signal's position and index are ignored, because moving one handle can resize more than one
// pane; all sizes are read again instead.
void bw_edit::left_splitter_move(int, int)
{
    if (!left_splitter || !results_pane)
        return;
    left_splitter_sizes = left_splitter->sizes();
    results_pane->scrollToAnchor(QStringLiteral("top"));
}

void bw_edit::setting_splitter_move(int, int)
{
    if (!results_rules_table)
        return;
    // Hiding and showing in one go makes Qt lay the table out again for the new pane size.
    results_rules_table->hide();
    results_rules_table->show();
}
