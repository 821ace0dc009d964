#include "bw_graphics_video_item.h"

#include "bw_object.h"
#include "bw_tag_record.h"
#include "bw_ask_user.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QPushButton>

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QPixmap>

bw_graphics_video_item::bw_graphics_video_item(bw_object* owner, QString id, QString data, QString style_settings, int grid, QString screen_options, bool edit, bool fixed) : bw_graphics_shape_item(owner, id, data, style_settings, grid, screen_options, edit, fixed, bwob_video)
{
}

bw_graphics_video_item::~bw_graphics_video_item() = default;

void bw_graphics_video_item::apply_size(int w, int h)
{
    bw_graphics_shape_item::apply_size(w, h);
}

void bw_graphics_video_item::double_clicked()
{
    select_video();
}

namespace
{
const bw_graphics_shape_item::media_choice& video_choice()
{
    static const bw_graphics_shape_item::media_choice choice{
        "local_video", "remote_video", "clear_local_check",
        "ob_graphic_shape.select", "ob_graphic_shape.clear",
        "ob_graphic_shape.open_video", "ob_graphic_shape.video_filters", "enter_video_link",
        &bw_object::set_local_video, &bw_object::set_remote_video};
    return choice;
}
}

void bw_graphics_video_item::select_video()
{
    select_media_file(video_choice());
}

void bw_graphics_video_item::select_remote_video()
{
    select_media_link(video_choice());
}
