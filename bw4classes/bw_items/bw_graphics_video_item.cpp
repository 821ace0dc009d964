/*
 * Lets the author pick a video file or link, and plays the local file in the preview. Both pickers
 * go through the shape item's media methods, steered by one shared table. Player and output are
 * made together on the first play, reused by later ones, and dropped together by clean_up_media,
 * after which play_video can make them anew.
 */
#include "bw_graphics_video_item.h"

#include "bw_object.h"
#include "bw_tag_record.h"
#include "bw_ask_user.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QPushButton>

#include <QBrush>
#include <QGraphicsVideoItem>
#include <QMediaPlayer>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QUrl>

bw_graphics_video_item::bw_graphics_video_item(bw_object* owner, QString id, QString data, QString style_settings, int grid, QString screen_options, bool edit, bool fixed) : bw_graphics_shape_item(owner, id, data, style_settings, grid, screen_options, edit, fixed, bwob_video)
{
    clear_media_pointers();
}

// The player has no parent: an item deleted without the object's clean-up
// (a scene cleared under it) must not leave it playing.
bw_graphics_video_item::~bw_graphics_video_item()
{
    clean_up_media();
}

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
// Names the tags, texts and setters that set a video apart from the shape item's other media;
// built once, on first use.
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

void bw_graphics_video_item::play_video()
{
    if (!owner || !isVisible())
        return;
    // Only the local file is played; with no such tag, or a file no longer on disk, nothing is
    // created and a running video is left alone.
    const QString file = owner->data.get_tag("local_video");
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    if (!player)
    {
        player = new QMediaPlayer;
        video_output = new QGraphicsVideoItem(this);
        player->setVideoOutput(video_output.data());
        video_output->setAspectRatioMode(Qt::IgnoreAspectRatio);
    }
    // Set on each play, since the item may have changed size since the last one.
    video_output->setSize(QSizeF(width, height));
    player->setMedia(QUrl::fromLocalFile(file));
    player->play();
}

// Does nothing before the first play. A stopped video starts again here, just as a paused one goes
// on.
void bw_graphics_video_item::pause_or_play()
{
    if (!video_output || !video_output->isVisible() || !player)
        return;
    if (player->state() == QMediaPlayer::PlayingState)
        player->pause();
    else
        player->play();
}

void bw_graphics_video_item::stop_video()
{
    if (player)
        player->stop();
}

// The player lets go of its output before that is deleted, and is itself deleted later, from the
// event loop. A second call does nothing, as both pointers are null by then.
void bw_graphics_video_item::clean_up_media()
{
    if (player)
    {
        if (player->state() != QMediaPlayer::StoppedState)
            player->stop();
        player->setMuted(true);
        // The cast picks one of the setVideoOutput overloads, which a bare nullptr would leave
        // ambiguous.
        player->setVideoOutput(static_cast<QGraphicsVideoItem*>(nullptr));
        player->setMedia(QMediaContent());
        player->deleteLater();
    }
    delete video_output.data();
    clear_media_pointers();
}

void bw_graphics_video_item::clear_media_pointers()
{
    player = nullptr;
    video_output = nullptr;
}
