#include "bw_graphics_audio_item.h"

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

bw_graphics_audio_item::bw_graphics_audio_item(bw_object* owner, QString id, QString data, QString style_settings, int grid, QString screen_options, bool edit, bool fixed) : bw_graphics_shape_item(owner, id, data, style_settings, grid, screen_options, edit, fixed, bwob_audio)
{
    if (!edit)
    {
        audio_picture = new QGraphicsPixmapItem(this);
        audio_picture->setZValue(1);
        apply_size(width, height);
    }
}

bw_graphics_audio_item::~bw_graphics_audio_item() = default;

void bw_graphics_audio_item::apply_size(int w, int h)
{
    bw_graphics_shape_item::apply_size(w, h);
    if (audio_picture)
        audio_picture->setPixmap(QPixmap(bw_tag_record::program_folder() + "/resources/audio.png")
                                     .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void bw_graphics_audio_item::double_clicked()
{
    select_audio();
}

namespace
{
const bw_graphics_shape_item::media_choice& audio_choice()
{
    static const bw_graphics_shape_item::media_choice choice{
        "local_audio", "remote_audio", "clear_local_audio_check",
        "ob_graphic_shape.select_audio", "ob_graphic_shape.clear_audio",
        "ob_graphic_shape.open_audio", "ob_graphic_shape.audio_filters", "enter_audio_link",
        &bw_object::set_local_audio, &bw_object::set_remote_audio};
    return choice;
}
}

void bw_graphics_audio_item::select_audio()
{
    select_media_file(audio_choice());
}

void bw_graphics_audio_item::select_remote_audio()
{
    select_media_link(audio_choice());
}
