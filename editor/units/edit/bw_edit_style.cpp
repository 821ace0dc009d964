// The visual style: loading a style folder and choosing one in the settings.
#include "bw_edit.h"
#include "bw_window_work.h"

#include <QComboBox>
#include <QFileInfo>
#include <QTextDocument>
#include <QTextEdit>

#include "bw_paste_box.h"
#include "bw_picture_fetch.h"
#include "bw_screen.h"
#include "bw_version_file.h"

// Loads a style folder and hands it to the next version's screens: hidden ones at once, the shown
// one after the style's pictures have been fetched. The name "0" is first replaced by the
// database's default, and a name already loaded ends the call. An unusable name or folder is
// logged and leaves the former style in force. Choosing a style in the settings does not load it
// directly; visual_style_slot only queues a change to the content record.
void bw_edit::load_visual_style(QString style)
{
    const bw_window_work::path step("a style");
    if (style == QLatin1String("0"))
        style = database_settings.get_tag(QStringLiteral("default_visual_style"));
    if (style == visual_style_name)
        return;
    const QString folder = data_folder + QStringLiteral("styles/") + style + QStringLiteral("/");
    QString file;
    if (bw_version_file::plain_segment(style))
    {
        // style.txt wins when a folder holds both files.
        if (QFileInfo(folder + QStringLiteral("style.txt")).isFile())
            file = folder + QStringLiteral("style.txt");
        else if (QFileInfo(folder + QStringLiteral("style.q")).isFile())
            file = folder + QStringLiteral("style.q");
    }
    if (file.isEmpty())
    {
        bw_tag_record().write_log(log_warning, QStringLiteral("Invalid style load: ") + style, log_editor);
        return;
    }
    visual_style_folder = folder;
    visual_style_name = style;
    visual_style_settings = bw_tag_record();
    visual_style_settings.read_text_file(file);

    // The style's pictures are fetched before a shown screen's items take
    // them; a screen not shown only keeps the style. While a screen's
    // pictures come, the style's join them: that screen is built with it.
    apply_visual_style(false);
    if (screen_pictures)
    {
        QPointer<bw_edit> self(this);
        const QString applied = visual_style_folder;
        screen_pictures->add(bw_picture_fetch::style_folder_keys(visual_style_folder), [self, applied] {
            // Another style may have been loaded while the pictures came; its own call then takes
            // care of the shown screen.
            if (!self || self->visual_style_folder != applied)
                return;
            const bw_picture_fetch::scope pictures(self->screen_pictures);
            self->apply_visual_style(true);
        });
    }
    else
        apply_visual_style(true);
    const QString css = visual_style_settings.get_tag(QStringLiteral("editor_css"));
    if (results_pane)
        results_pane->document()->setDefaultStyleSheet(css);
    if (paste_box)
        paste_box->document()->setDefaultStyleSheet(css);
}

void bw_edit::apply_visual_style(bool shown)
{
    // Only the next version follows the chosen style. Screens of old versions keep the one
    // display_in_tree gave them from their own folder.
    if (version_entry* next = find_version(-1))
        for (const QPointer<bw_screen>& screen : qAsConst(next->screens))
            if (screen && screen->shown == shown)
                screen->set_style(visual_style_folder, visual_style_settings.data);
}

void bw_edit::visual_style_slot(int value)
{
    if (updating || !visual_style.combo_box)
        return;
    // An index without an entry, such as -1 after the box is cleared, gives an invalid value and
    // queues nothing.
    const QVariant data = visual_style.combo_box->itemData(value);
    if (!data.isValid())
        return;
    emit add_change_to_content_record_queue(content_id, QStringLiteral("options_and_buttons.visual_style"),
                                            data.toString());
}
