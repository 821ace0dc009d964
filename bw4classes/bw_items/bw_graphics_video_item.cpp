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

void bw_graphics_video_item::select_video()
{
    if (!owner || updating)
        return;
    updating = true;
    const QString title = options.get_tag("application_title");
    if (!owner->data.get_tag("local_video").isEmpty())
    {
        if (bw_ask_user::current().question(nullptr, title, options.get_tag("clear_local_check")))
        {
            if (file_button)
            {
                file_button->setText(options.get_tag("ob_graphic_shape.select"));
                file_button->setToolTip(QString());
            }
            if (owner)
                owner->set_local_video("");
        }
    }
    else
    {
        const QString folder = options.get_tag("last_import_dir");
        const QString chosen = bw_ask_user::current().open_file_name(
            nullptr, options.get_tag("ob_graphic_shape.open_video"), folder, options.get_tag("ob_graphic_shape.video_filters"));
        if (!chosen.isEmpty() && owner)
        {
            const QFileInfo info(chosen);
            if (info.absolutePath() != folder)
                owner->emit_set_last_import_directory(info.absolutePath());
            if (owner && info.exists())
            {
                if (file_button)
                {
                    file_button->setText(options.get_tag("ob_graphic_shape.clear"));
                    file_button->setToolTip(chosen.section('/', -1));
                }
                owner->set_local_video(chosen);
            }
        }
    }
    if (scene())
        scene()->invalidate();
    updating = false;
}

void bw_graphics_video_item::select_remote_video()
{
    if (!owner || updating)
        return;
    updating = true;
    QString link;
    if (bw_ask_user::current().text(nullptr, options.get_tag("application_title"), options.get_tag("enter_video_link"),
                                    owner->data.get_tag("remote_video"), link)
        && owner)
        owner->set_remote_video(link);
    updating = false;
}
