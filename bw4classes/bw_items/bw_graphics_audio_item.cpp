/*
 * Shows an audio object as a picture scaled to the item and plays its local file in the preview.
 * The player is made by the first successful play request, then paused, resumed or stopped, and
 * dropped by the clean-up, after which a new play request makes another. Choosing a file or link
 * goes through the shared media functions of the shape item, driven by one table of audio tags,
 * texts and setters.
 */
#include "bw_graphics_audio_item.h"

#include "bw_object.h"
#include "bw_tag_record.h"
#include "bw_ask_user.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QPushButton>

#include <QBrush>
#include <QMediaPlayer>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QUrl>

bw_graphics_audio_item::bw_graphics_audio_item(bw_object* owner, QString id, QString data, QString style_settings, int grid, QString screen_options, bool edit, bool fixed) : bw_graphics_shape_item(owner, id, data, style_settings, grid, screen_options, edit, fixed, bwob_audio)
{
    if (!edit)
    {
        audio_picture = new QGraphicsPixmapItem(this);
        audio_picture->setZValue(1);
        // A virtual call made while the base constructor runs does not reach this class, so the
        // new picture gets its pixmap here.
        apply_size(width, height);
    }
}

// The player has no parent: an item deleted without the object's clean-up
// (a scene cleared under it) must not leave it playing.
bw_graphics_audio_item::~bw_graphics_audio_item()
{
    clean_up_media();
}

void bw_graphics_audio_item::apply_size(int w, int h)
{
    bw_graphics_shape_item::apply_size(w, h);
    // There is no picture in the edit scene.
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

void bw_graphics_audio_item::play_audio()
{
    if (!owner)
        return;
    const QString file = owner->data.get_tag("local_audio");
    // A tag that is empty or names no existing file leaves a current player untouched.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    if (!player)
        player = new QMediaPlayer;
    player->setMedia(QUrl::fromLocalFile(file));
    player->play();
}

void bw_graphics_audio_item::pause_or_play()
{
    if (!player)
    {
        play_audio();
        return;
    }
    // A paused or stopped player both go on through play.
    if (player->state() == QMediaPlayer::PlayingState)
        player->pause();
    else
        player->play();
}

void bw_graphics_audio_item::stop_audio()
{
    if (player)
        player->stop();
}

void bw_graphics_audio_item::clean_up_media()
{
    if (!player)
        return;
    if (player->state() != QMediaPlayer::StoppedState)
        player->stop();
    player->setMuted(true);
    player->deleteLater();
    // deleteLater frees the player only once the event loop runs, so the pointer is cleared by
    // hand to keep later calls off it.
    player = nullptr;
}
