// A screen's visual style and its backgrounds' menu.
#include "bw_screen.h"

#include "bw_ask_user.h"
#include "bw_background.h"

#include <QAction>
#include <QMenu>

// Stores the style first, then hands it to whichever of the two backgrounds exist and to each
// object still alive; deleted objects leave null pointers in the list and are skipped.
void bw_screen::set_style(QString folder, QString settings_text)
{
    style_folder = folder;
    style_settings = settings_text;
    // The old value is put back at the end rather than false, so a call made during a wider update
    // leaves that update's flag set.
    const bool was_updating = updating;
    updating = true;
    for (bw_background* background : {edit_background, preview_background})
        if (background)
            background->apply_style(style_folder, style_settings);
    for (const QPointer<bw_object>& object : objects)
        if (object)
            object->set_styles(style_folder, style_settings);
    updating = was_updating;
}

void bw_screen::background_menu(QPoint point)
{
    QMenu menu;
    const struct
    {
        const char* key;
        const char* data;
        e_scale_type scale;
    } entries[] = {{"ob_zoom.zoom_in", "zoom_in", scale_zoom_in},
                   {"ob_zoom.zoom_normal", "zoom_normal", scale_normal},
                   {"ob_zoom.zoom_out", "zoom_out", scale_zoom_out},
                   {"ob_zoom.zoom_fit", "zoom_fit", scale_fit}};
    // The label comes from the settings, while the action's data carries a fixed word, so the
    // choice is recognised below whatever the label says.
    for (const auto& entry : entries)
        menu.addAction(settings.get_tag(entry.key))->setData(QString(entry.data));
    QAction* chosen = bw_ask_user::current().menu_at(&menu, point);
    // Null when no entry was picked; no zoom is emitted then.
    if (!chosen)
        return;
    for (const auto& entry : entries)
        if (chosen->data().toString() == entry.data)
            emit zoom(entry.scale);
}
