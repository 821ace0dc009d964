// The alignment grid, the shading around the screen area and the zoom of the
// edit view.
#include "bw_edit.h"

#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTimer>

#include "bw_ask_user.h"
#include "bw_screen.h"
#include "bw_shaded_rect.h"
#include "bw_time_scale.h"

// Replaces the grid lines, passes the size to the screens of all versions and stores it in the
// user record. A size under 20 draws nothing, which is how grid_none clears the grid.
void bw_edit::draw_grid(int size)
{
    // 1. Deleting lines inside a scene event could pull items from under it.
    for (QGraphicsLineItem* line : qAsConst(grid_lines))
    {
        // removeItem hands ownership back to the caller, so the line has to go into
        // pending_removals or it would never be deleted.
        if (line->scene())
            line->scene()->removeItem(line);
        pending_removals.append(line);
    }
    grid_lines.clear();
    QTimer::singleShot(bw_time_scale::ms(50), this, &bw_edit::remove_graphic_items);

    // 2.
    if (size >= 20 && edit_scene)
    {
        const QRect area = edit_scene->sceneRect().toRect();
        const int w = area.width();
        const int h = area.height();
        auto add_line = [this](int x1, int y1, int x2, int y2) {
            auto* line = new QGraphicsLineItem(x1, y1, x2, y2);
            line->setOpacity(0.15);
            line->setZValue(20);
            edit_scene->addItem(line);
            grid_lines.append(line);
        };
        // A line on the far edge is included: width 100 with size 20 gives lines at 20, 40, 60, 80
        // and 100, while size 30 stops at 90.
        for (int i = 1; i <= w / size; ++i)
            add_line(size * i, 0, size * i, h);
        for (int j = 1; j <= h / size; ++j)
            add_line(0, size * j, w, size * j);
    }

    // 3.
    for (const version_entry& entry : qAsConst(version_list))
        for (const QPointer<bw_screen>& screen : entry.screens)
            if (screen)
                screen->set_grid(size);

    // 4.
    user_record.set_tag_int(QStringLiteral("grid"), size);
}

void bw_edit::grid_none()
{
    draw_grid(0);
}

void bw_edit::grid_20()
{
    draw_grid(20);
}

void bw_edit::grid_30()
{
    draw_grid(30);
}

void bw_edit::grid_40()
{
    draw_grid(40);
}

void bw_edit::grid_50()
{
    draw_grid(50);
}

void bw_edit::grid_100()
{
    draw_grid(100);
}

void bw_edit::grid_custom()
{
    int size = 25;
    // The lower limit of 20 matches the smallest size draw_grid draws. On cancel the present grid
    // stays.
    if (bw_ask_user::current().integer(this, text(QStringLiteral("ob_align.custom_grid_size_title")),
                                       text(QStringLiteral("ob_align.custom_grid_size_label")), 25, 20, 200, 1, size))
        draw_grid(size);
}

// Empties the member list before deleting, so no item can be deleted twice. If two grids are drawn
// within the delay, the first timer deletes the lines of both and the second finds nothing to do.
void bw_edit::remove_graphic_items()
{
    const QList<QGraphicsItem*> items = pending_removals;
    pending_removals.clear();
    qDeleteAll(items);
}

void bw_edit::build_shading()
{
    if (!edit_scene || !preview_scene)
        return;
    // For a screen of 800 by 600 the left piece ends at x -2, the top one at y -2, the right one
    // starts at x 802 and the bottom one at y 602, leaving a margin of 2 around the screen.
    const int w = screen_width;
    const int h = screen_height;
    // 1.
    const QList<QRectF> rects = {QRectF(-2000, -2000, 1998, h + 4002), QRectF(-1, -2000, w + 2002, 1998),
                                 QRectF(w + 2, -1, 2000, h + 2002), QRectF(-1, h + 2, w + 2, 2000)};
    // 2.
    double opacity = spec.get_tag_double(QStringLiteral("shading_opacity"), 0);
    // Also covers a missing setting, which reads as 0: 0 and 0.3 both become 0.5, while 0.8 is
    // kept.
    if (opacity < 0.5)
        opacity = 0.5;
    // 3, 4.
    auto rebuild = [&](QGraphicsScene* scene, QList<bw_shaded_rect*>& list, QObject* owner) {
        for (bw_shaded_rect* item : qAsConst(list))
        {
            if (item->scene())
                item->scene()->removeItem(item);
            delete item;
        }
        list.clear();
        for (const QRectF& rect : rects)
        {
            auto* item = new bw_shaded_rect(owner, rect, opacity);
            scene->addItem(item);
            list.append(item);
        }
    };
    rebuild(edit_scene, edit_shading, this);
    // The preview's pieces get no owner, so bw_shaded_rect has to cope with a null one.
    rebuild(preview_scene, preview_shading, nullptr);
}

void bw_edit::clear_object_focus()
{
    if (bw_screen* screen = shown_screen(version_shown))
        screen->object_focus_call(QString(), true);
}

void bw_edit::zoom_layout(e_scale_type scale_type)
{
    if (!edit_view)
        return;
    switch (scale_type)
    {
    case scale_zoom_in:
        // scale multiplies the present zoom, so two steps in give 1.5625. Since 1.25 times 0.8 is
        // 1, a step out exactly undoes a step in; change the two factors together.
        edit_view->scale(1.25, 1.25);
        break;
    case scale_zoom_out:
        edit_view->scale(0.8, 0.8);
        break;
    case scale_normal:
        edit_view->resetTransform();
        break;
    case scale_fit:
        // Expanding fills the whole view, so the longer direction of the scene may reach past its
        // edges.
        edit_view->fitInView(edit_view->sceneRect(), Qt::KeepAspectRatioByExpanding);
        break;
    }
}
