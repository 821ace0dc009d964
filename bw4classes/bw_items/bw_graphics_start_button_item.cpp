/*
 * Shows a start button made from up to three numbered style pictures. Picture 0 is the item's own
 * pixmap; pictures 1 and 2 belong to child items that lie over it and stay hidden until the
 * preview reports a hover or a press. Loading a style replaces the pixmaps, while the mouse
 * handlers change just the visibility of the children. A plain drawn face stands in while the item
 * has no pixmap.
 */
#include "bw_graphics_start_button_item.h"

#include "bw_object.h"
#include "bw_safe_image.h"
#include "bw_tag_record.h"

#include <QFileInfo>
#include <QPainter>
#include <QPixmap>

bw_graphics_start_button_item::bw_graphics_start_button_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed) : QObject(), bw_item_events<QGraphicsPixmapItem>(), bw_item_common(this, bwob_start_button)
{
    // Makes the whole rectangle take the mouse, including transparent parts of the picture.
    setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
    // Both children must exist before a style is loaded, because load_style_images uses them
    // without a test. The pressed picture has the higher z value and covers the hover one.
    over_image = new QGraphicsPixmapItem(this);
    over_image->setZValue(1);
    over_image->hide();
    pressed_image = new QGraphicsPixmapItem(this);
    pressed_image->setZValue(2);
    pressed_image->hide();
    build_common(owner, id, data, style, grid, screen_options, edit, fixed);
}

bw_graphics_start_button_item::~bw_graphics_start_button_item() = default;

void bw_graphics_start_button_item::use_style(style_context the_style)
{
    style = the_style;
    const bool was_updating = updating;
    updating = true;
    load_style_images();
    updating = was_updating;
}

void bw_graphics_start_button_item::load_style_images()
{
    const bw_tag_record& settings = style.style_settings;
    const QString pattern = settings.get_tag("start_button.file_name") + "__which__"
                            + settings.get_tag("start_button.suffix");
    // A file name of "go" with suffix ".png" gives go0.png, go1.png and go2.png. The first one
    // that fails ends the loop, so later ones are not tried and their items keep the pixmaps they
    // had.
    for (int n = 0; n <= 2; ++n)
    {
        QString name = pattern;
        name.replace("__which__", QString::number(n));
        const QString path = style_file(name);
        const QString shown_path = path.isEmpty() ? name : path;
        if (path.isEmpty() || !QFileInfo(path).isFile())
        {
            log_style(n == 0 ? "Could not find main button image. Filename: " + shown_path
                             : "Could not find over button image: " + shown_path);
            break;
        }
        const QPixmap image = bw_safe_image::load_file(path);
        if (image.isNull())
        {
            log_style(option("ob_graphic_button.cannot_open_image") + " " + path);
            break;
        }
        if (n == 0)
            setPixmap(image);
        else if (n == 1)
            over_image->setPixmap(image);
        else
            pressed_image->setPixmap(image);
    }
    reposition_controls();
}

void bw_graphics_start_button_item::apply_size(int w, int h)
{
    // A plain face until the style's picture is shown.
    if (!pixmap().isNull())
        return;
    // A pixmap with a zero side is null and cannot be painted on, hence at least 1 by 1.
    QPixmap face(qMax(w, 1), qMax(h, 1));
    face.fill(QColor("#f0f0f0"));
    QPainter painter(&face);
    painter.setPen(Qt::darkGray);
    // A one pixel outline is drawn at x plus width, so a face 100 wide needs 99 to keep its right
    // edge inside.
    painter.drawRect(0, 0, face.width() - 1, face.height() - 1);
    painter.end();
    setPixmap(face);
}

void bw_graphics_start_button_item::preview_press(QGraphicsSceneMouseEvent*)
{
    pressed_image->show();
}

void bw_graphics_start_button_item::preview_release()
{
    pressed_image->hide();
}

bool bw_graphics_start_button_item::preview_hover(bool entered)
{
    if (entered)
    {
        over_image->show();
    }
    else
    {
        // Leaving hides the pressed picture as well, so it does not stay up if the button is let
        // go outside the item.
        over_image->hide();
        pressed_image->hide();
    }
    return false;
}
