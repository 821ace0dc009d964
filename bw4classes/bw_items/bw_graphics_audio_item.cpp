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

void bw_graphics_audio_item::select_audio()
{
    if (!owner || updating)
        return;
    updating = true;
    const QString title = options.get_tag("application_title");
    if (!owner->data.get_tag("local_audio").isEmpty())
    {
        if (bw_ask_user::current().question(nullptr, title, options.get_tag("clear_local_audio_check")))
        {
            if (file_button)
            {
                file_button->setText(options.get_tag("ob_graphic_shape.select_audio"));
                file_button->setToolTip(QString());
            }
            if (owner)
                owner->set_local_audio("");
        }
    }
    else
    {
        const QString folder = options.get_tag("last_import_dir");
        const QString chosen = bw_ask_user::current().open_file_name(
            nullptr, options.get_tag("ob_graphic_shape.open_audio"), folder, options.get_tag("ob_graphic_shape.audio_filters"));
        if (!chosen.isEmpty() && owner)
        {
            const QFileInfo info(chosen);
            if (info.absolutePath() != folder)
                owner->emit_set_last_import_directory(info.absolutePath());
            if (owner && info.exists())
            {
                if (file_button)
                {
                    file_button->setText(options.get_tag("ob_graphic_shape.clear_audio"));
                    file_button->setToolTip(chosen.section('/', -1));
                }
                owner->set_local_audio(chosen);
            }
        }
    }
    if (scene())
        scene()->invalidate();
    updating = false;
}

void bw_graphics_audio_item::select_remote_audio()
{
    if (!owner || updating)
        return;
    updating = true;
    QString link;
    if (bw_ask_user::current().text(nullptr, options.get_tag("application_title"), options.get_tag("enter_audio_link"),
                                    owner->data.get_tag("remote_audio"), link)
        && owner)
        owner->set_remote_audio(link);
    updating = false;
}
