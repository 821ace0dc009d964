#include "bw_graphics_picture_item.h"

#include "bw_ask_user.h"
#include "bw_button_holder.h"
#include "bw_number_display.h"
#include "bw_object.h"
#include "bw_picture_fetch.h"
#include "bw_safe_image.h"
#include "bw_tag_record.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

bw_graphics_picture_item::bw_graphics_picture_item(bw_object* owner, QString id, QString data, int grid, QString screen_options, bool edit, bool fixed) : QObject(), bw_item_events<QGraphicsPixmapItem>(), bw_item_common(this, bwob_picture)
{
    setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
    updating = true;
    // The image is most of the object's text: the other keys are read
    // without it, so that a key the object lacks is not looked for through
    // a megabyte for each item of a screen.
    QStringView image;
    build_common(owner, id, bw_picture_fetch::without_image(data, image), style_context(), grid, screen_options, edit, fixed);
    size_mode = static_cast<int>(item_data.get_tag_int("style", 0));
    if (edit)
        build_picture_panel();
    item_data = bw_tag_record(data);
    // The data holds the image already: it is shown, not written again.
    show_image(image);
    updating = false;
}

bw_graphics_picture_item::~bw_graphics_picture_item()
{
    if (scaling_on)
        scaling_on->drop_scale(this);
}

void bw_graphics_picture_item::build_picture_panel()
{
    const QString p = prefix();
    auto* button = new QPushButton(option(p + ".select"));
    button->adjustSize();
    select_button = button;
    select_button_holder = bw_button_holder::hidden_holder(this, button, 0, 0, 1, 99);
    panel_holders.append(select_button_holder);

    auto* combo = new QComboBox;
    combo->addItems({option(p + ".original_size"), option(p + ".resized"),
                     option(p + ".stretched")});
    combo->setMaxVisibleItems(3);
    if (size_mode >= 0 && size_mode < combo->count())
        combo->setCurrentIndex(size_mode);
    size_mode_menu = combo;
    style_menu = combo;
    size_mode_holder = bw_button_holder::hidden_holder(this, combo, 0, 0, 1, 98);
    panel_holders.append(size_mode_holder);

    for (bw_number_display* readout : {width_readout, height_readout})
        if (readout)
            readout->disabled = size_mode == 0;

    if (fixed)
    {
        button->setEnabled(false);
        combo->setEnabled(false);
    }
    else if (owner)
    {
        owner->connect_style_menu(combo);
        owner->connect_image_button(button);
    }
}

int bw_graphics_picture_item::get_width() const
{
    return width;
}

void bw_graphics_picture_item::set_width(int w)
{
    // Sides set one at a time (an animation to a stored size, as Undo
    // plays) fit a resized picture into the other side asked for, not the
    // one it shrank to: a growing side would be held by the other.
    if (edit && size_mode == 1 && asked.isValid())
        height = asked.height();
    set_width_property(w);
}

int bw_graphics_picture_item::get_height() const
{
    return height;
}

void bw_graphics_picture_item::set_height(int h)
{
    if (edit && size_mode == 1 && asked.isValid())
        width = asked.width();
    set_height_property(h);
}

void bw_graphics_picture_item::apply_size(int w, int h)
{
    // Before the image is read there is nothing to size.
    if (unscaled.isNull())
        return;
    asked = QSize(w, h);
    width = w;
    height = h;
    // The preview takes the object's sizes one side at a time; shrinking to
    // the picture after the first side would lose the second.
    if (!edit && size_mode == 1)
    {
        show_scaled(QSize(qMax(w, 1), qMax(h, 1)), Qt::KeepAspectRatio);
        return;
    }
    set_pixmap_size();
}

void bw_graphics_picture_item::set_pixmap_size()
{
    if (size_mode == 1 || size_mode == 2)
    {
        const QSize shown = show_scaled(QSize(qMax(width, 1), qMax(height, 1)),
                                        size_mode == 1 ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio);
        if (size_mode == 1)
        {
            width = shown.width();
            height = shown.height();
        }
    }
    else
    {
        width = unscaled.width();
        height = unscaled.height();
        show_now(unscaled);
    }
    if (width_readout)
        width_readout->set_value(width);
    if (height_readout)
        height_readout->set_value(height);
}

void bw_graphics_picture_item::show_now(const QPixmap& picture)
{
    if (scaling_on)
        scaling_on->drop_scale(this);
    scaling_on = nullptr;
    setPixmap(picture);
}

QSize bw_graphics_picture_item::show_scaled(const QSize& size, Qt::AspectRatioMode mode)
{
    const QSize target = bw_picture_fetch::scaled_size(unscaled.size(), size, mode);
    // Scaled on the view's fetch with the screen's pictures, when it was
    // built from them.
    QPixmap shown;
    if (target == unscaled.size())
        shown = unscaled;
    else if (const bw_picture_fetch* built = bw_picture_fetch::in_scope();
             built && built->find_shown(unscaled, size, mode, shown))
    {
    }
    else if (bw_picture_fetch* fetch = bw_picture_fetch::of_scene(scene());
             fetch && (!bw_picture_fetch::in_scope() || bw_picture_fetch::in_scope() == fetch))
    {
        // A smooth scaling of a large picture takes long: the window shows a
        // quick one, its cost the size shown, until the smooth one comes.
        scaling_on = fetch;
        scaling_size = size;
        scaling_mode = mode;
        setPixmap(unscaled.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        fetch->scale(this, unscaled, size, mode, [this](const QPixmap& picture) {
            scaling_on = nullptr;
            setPixmap(picture);
        });
        return target;
    }
    else
        shown = unscaled.scaled(size, mode, Qt::SmoothTransformation);
    show_now(shown);
    return target;
}

void bw_graphics_picture_item::apply_mode(int mode)
{
    const bool was_updating = updating;
    updating = true;
    size_mode = mode;
    item_data.set_tag_int("style", mode);
    if (size_mode_menu && mode < size_mode_menu->count())
    {
        const QSignalBlocker blocker(size_mode_menu);
        size_mode_menu->setCurrentIndex(mode);
    }
    for (bw_number_display* readout : {width_readout, height_readout})
        if (readout)
            readout->disabled = mode == 0;
    set_pixmap_size();
    if (owner)
        owner->commit_size();
    reposition_controls();
    updating = was_updating;
}

void bw_graphics_picture_item::change_style(int mode)
{
    if (!owner || updating || mode < 0)
        return;
    apply_mode(mode);
}

void bw_graphics_picture_item::style_menu_changed(int index)
{
    if (!owner || updating || index < 0)
        return;
    owner->set_content(QString::number(index));
    change_style(index);
}

void bw_graphics_picture_item::apply_image(QString image)
{
    item_data.set_tag("image", image);
    show_image(image);
}

void bw_graphics_picture_item::show_image(QStringView image)
{
    QPixmap picture;
    // A picture of the fetched set that did not come was logged, with its
    // reason, where it was refused: a screen of a hundred of them writes no
    // hundred lines more on the window's thread.
    const bw_picture_fetch* fetch = bw_picture_fetch::in_scope();
    const bool fetched = !image.isEmpty() && fetch && fetch->find(image, picture);
    if (!image.isEmpty() && !fetched)
        picture = bw_safe_image::picture_of_text(image.toString());
    if (!picture.isNull())
    {
        unscaled = picture;
        set_pixmap_size();
    }
    else
    {
        if (!image.isEmpty() && !fetched)
        {
            bw_tag_record log;
            log.write_log(log_warning, "image failed to load in picture class.", log_editor);
        }
        unscaled.load(bw_tag_record::program_folder() + "/resources/empty_picture.png");
        // The empty picture is shown at its own size, even mid-update. One
        // of the set that was refused or cancelled (asked for again next
        // time) leaves the object's text as it is: writing its size mode
        // copied the whole text, half a megabyte a picture, on the window's
        // thread.
        if (owner && !fetched)
            apply_mode(0);
        else
        {
            size_mode = 0;
            set_pixmap_size();
        }
    }
    reposition_controls();
}

void bw_graphics_picture_item::warn(QString key)
{
    const QString message = option(prefix() + "." + key);
    bw_tag_record log;
    log.write_log(log_warning, message, log_editor);
    bw_ask_user::current().warning(QApplication::activeWindow(), option("application_title"), message);
    finish_import();
}

void bw_graphics_picture_item::finish_import()
{
    updating = false;
    if (scene())
        scene()->update();
}

void bw_graphics_picture_item::select_image()
{
    if (!owner || updating)
        return;
    updating = true;
    const QString p = prefix();
    const QString folder = option("last_import_dir");
    const QString chosen = bw_ask_user::current().open_file_name(nullptr, option(p + ".open_image"), folder,
                                                                 option(p + ".image_filters"));
    if (chosen.isEmpty() || !owner)
    {
        finish_import();
        return;
    }
    const QFileInfo info(chosen);
    if (info.absolutePath() != folder)
    {
        owner->emit_set_last_import_directory(info.absolutePath());
        if (!owner)
            return;
    }
    if (!info.exists())
    {
        finish_import();
        return;
    }
    QFile file(chosen);
    if (!file.open(QIODevice::ReadOnly))
    {
        warn("cannot_open_image");
        return;
    }
    if (file.size() > max_file_size)
    {
        file.close();
        warn("file_too_large");
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // The screen is not held while it comes.
    updating = false;
    bw_picture_fetch::chosen(scene(), this, bytes,
                             [this](const QString& text, const QPixmap& picture, const bw_picture_fetch* from) {
                                 take_chosen(text, picture, from);
                             });
}

void bw_graphics_picture_item::take_chosen(const QString& text, const QPixmap& picture, const bw_picture_fetch* fetch)
{
    if (!owner)
        return;
    updating = true;
    if (picture.isNull())
    {
        warn("cannot_open_image");
        return;
    }
    if (picture.width() == 0 || picture.height() == 0)
    {
        finish_import();
        return;
    }

    // The preview item takes the same decoded picture.
    const bw_picture_fetch::scope pictures(fetch);
    owner->set_image(text);
    unscaled = picture;
    width = picture.width();
    height = picture.height();
    auto switch_mode = [&](int mode) {
        updating = false;
        if (owner)
            owner->set_content(QString::number(mode));
        change_style(mode);
        updating = true;
    };
    if (height > fit_height || width > fit_width)
    {
        const double scale = qMin(static_cast<double>(fit_width) / width, static_cast<double>(fit_height) / height);
        height = static_cast<int>(scale * height);
        width = static_cast<int>(scale * width);
        if (size_mode != 1)
            switch_mode(1);
    }
    else if (size_mode != 0)
    {
        switch_mode(0);
    }
    set_pixmap_size();
    if (owner)
        owner->commit_size();
    reposition_controls();
    finish_import();
}

QString bw_graphics_picture_item::save_image_fragment()
{
    if (width <= 0 || height <= 0)
        return QString();
    // The build takes the smooth picture, not the quick one shown meanwhile.
    if (scaling_on)
        show_now(unscaled.scaled(scaling_size, scaling_mode, Qt::SmoothTransformation));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (QGraphicsScene* shown_in = scene())
    {
        QPainter painter(&image);
        shown_in->render(&painter, QRectF(0, 0, width, height), QRectF(left, top, width, height),
                         Qt::KeepAspectRatio);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "<__obid___pic_image>" + QString::fromLatin1(bytes.toBase64()) + "</__obid___pic_image>";
}

void bw_graphics_picture_item::double_clicked()
{
    // The preview's double click chooses through the edit item, so both
    // items and the stored size follow the new picture.
    if (edit)
        select_image();
    else if (owner)
        owner->image_button_pressed();
}
