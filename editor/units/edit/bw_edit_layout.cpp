// The layout and preview tabs: toolbar, object commands, grid, zoom, the
// screen properties panel, display settings and the in-editor test run.
#include "bw_edit.h"

#include <QFrame>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTabWidget>

#include "bw_screen.h"

// Least form: the scenes take the screen size; the toolbar, the panel, the
// frame, the shading and the grid come with the layout tab.
void bw_edit::arrange_layout_tab()
{
    if (!toolbar_strip || !preview_strip || !edit_scene || !preview_scene)
        return;
    QString size_text = content_record.get_tag(QStringLiteral("screen_size"));
    if (size_text.isEmpty() || size_text == QLatin1String("0"))
    {
        const qint64 index = database_settings.get_tag_int(QStringLiteral("default_screen_size"), 0);
        const QStringList sizes = text(QStringLiteral("screen_size.default_value_list")).split(QLatin1Char(','));
        if (index >= 0 && index < sizes.size())
            size_text = sizes.at(int(index));
    }
    int width = 400;
    int height = 300;
    const QStringList parts = size_text.split(QLatin1Char('x'));
    if (parts.size() == 2)
    {
        bool ok = false;
        const int w = parts.at(0).toInt(&ok, 10);
        if (ok)
            width = w;
        const int h = parts.at(1).toInt(&ok, 10);
        if (ok)
            height = h;
    }
    screen_width = width;
    screen_height = height;
    edit_scene->setSceneRect(0, -15, width, height);
    preview_scene->setSceneRect(0, -15, width, height);

    QPointer<bw_screen> remembered;
    if (version_entry* entry = find_version(version_shown))
        for (const QPointer<bw_screen>& screen : qAsConst(entry->screens))
            if (screen)
            {
                if (screen->shown)
                    remembered = screen;
                screen->show_screen(false);
            }
    if (remembered)
        remembered->show_screen(true);
    if (edit_view)
        edit_view->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    if (preview_view)
        preview_view->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

void bw_edit::display_screen_properties(bw_tag_record)
{
    if (tabs)
    {
        tabs->setTabEnabled(2, true);
        tabs->setTabEnabled(3, true);
    }
    set_undo_and_redo();
}

QString bw_edit::display_settings()
{
    return QString();
}

void bw_edit::set_last_import_directory(QString) {}
void bw_edit::ask_for_pasteboard(QString) {}
void bw_edit::zoom_layout(e_scale_type) {}
void bw_edit::setting_splitter_move(int, int) {}
void bw_edit::left_splitter_move(int, int) {}

void bw_edit::align_left() {}
void bw_edit::align_top() {}
void bw_edit::align_right() {}
void bw_edit::align_bottom() {}
void bw_edit::align_h_center() {}
void bw_edit::align_v_center() {}
void bw_edit::distribute_h() {}
void bw_edit::distribute_v() {}
void bw_edit::flagged_changed(int) {}
void bw_edit::screen_type_change(int) {}
void bw_edit::score_max_type_change(int) {}
void bw_edit::min_score_changed(double) {}
void bw_edit::max_score_changed(double) {}
void bw_edit::max_selections_changed(int) {}
void bw_edit::create_text_area() {}
void bw_edit::create_shape() {}
void bw_edit::create_picture() {}
void bw_edit::create_field() {}
void bw_edit::create_select_button() {}
void bw_edit::create_hotspot_button() {}
void bw_edit::create_true_false_button() {}
void bw_edit::create_drag() {}
void bw_edit::create_menu() {}
void bw_edit::create_video() {}
void bw_edit::create_audio() {}
void bw_edit::create_feedback() {}
void bw_edit::create_start_button() {}
void bw_edit::grid_none() {}
void bw_edit::grid_20() {}
void bw_edit::grid_30() {}
void bw_edit::grid_40() {}
void bw_edit::grid_50() {}
void bw_edit::grid_100() {}
void bw_edit::grid_custom() {}
void bw_edit::cut_object() {}
void bw_edit::copy_object() {}
void bw_edit::paste_object() {}
void bw_edit::duplicate_object() {}
void bw_edit::select_all()
{
    if (bw_screen* screen = shown_screen(version_shown))
        screen->select_all();
}
void bw_edit::group_objects() {}
void bw_edit::ungroup_objects() {}
void bw_edit::delete_object()
{
    if (updating || version_shown != -1)
        return;
    if (bw_screen* screen = shown_screen(version_shown))
        screen->delete_object();
}
void bw_edit::set_advanced_controls() {}
void bw_edit::set_text_links() {}
void bw_edit::set_feedback_display() {}
void bw_edit::set_object_controls_display() {}
void bw_edit::set_auto_save() {}
void bw_edit::reset_call() {}
void bw_edit::cheat_call(int) {}
void bw_edit::mark_call() {}
void bw_edit::remove_graphic_items() {}
