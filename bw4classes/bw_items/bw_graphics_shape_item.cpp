/*
 * Builds a scene item that draws a rectangle in a chosen style, and holds the panel and the file
 * and link dialogs for the video and audio kinds. Construction runs in a fixed order: common part,
 * edit panel, then style, because use_style fills the menu the panel made. A choice in that menu
 * goes to the owner first, then into the item's data, pen and brush. The updating flag is shared
 * by the style menu and the media dialogs: while it is set, menu changes are ignored and a second
 * dialog does not open.
 */
#include "bw_graphics_shape_item.h"

#include "bw_object.h"
#include "bw_option_cache.h"
#include "bw_tag_record.h"
#include "bw_button_holder.h"
#include "bw_line_edit.h"
#include "bw_ask_user.h"
#include "bw_author_text.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QFont>
#include <QGraphicsSimpleTextItem>
#include <QPushButton>

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QPixmap>

bw_graphics_shape_item::bw_graphics_shape_item(bw_object* owner, QString id, QString data, QString style_settings, int grid, QString screen_options, bool edit, bool fixed) : bw_graphics_shape_item(owner, id, data, style_settings, grid, screen_options, edit, fixed, bwob_shape)
{
}

bw_graphics_shape_item::bw_graphics_shape_item(bw_object* owner, QString id, QString data, QString style_settings, int grid, QString screen_options, bool edit, bool fixed, int kind) : QObject(), bw_item_events<QGraphicsRectItem>(), bw_item_common(this, kind)
{
    // use_style leaves pen and brush alone when the stored style index is out of range, so such an
    // item draws no rectangle.
    setPen(QPen(Qt::NoPen));
    setBrush(QBrush(Qt::NoBrush));
    style_context settings;
    settings.style_settings = bw_tag_record(style_settings);
    build_common(owner, id, data, settings, grid, screen_options, edit, fixed);
    if (edit)
        build_shape_panel();
    // In the preview there is no menu, and this sets just the style list, pen and brush. Called
    // from a constructor, it runs this class's version even if a derived class overrides it.
    use_style(style_settings);
    reposition_controls();
}

void bw_graphics_shape_item::build_shape_panel()
{
    QString label;
    if (kind == bwob_video)
        label = option("ob_graphic_video.name");
    else if (kind == bwob_audio)
        label = option("ob_graphic_audio.name");
    else
    {
        // A nameless shape is labelled with the option's word and its object number, so number 3
        // gives that word followed by " 3".
        label = item_data.get_tag("name").trimmed();
        if (label.isEmpty())
            label = option("ob_graphic_shape.name") + " " + item_data.get_tag("object_number");
    }
    name_label = new QGraphicsSimpleTextItem(label, this);
    QFont font = name_label->font();
    font.setPixelSize(14);
    name_label->setFont(font);
    name_label->setPos(4, 2);

    // Collects the controls made below, so that a fixed item can disable them together.
    QList<QWidget*> widgets;
    if (kind == bwob_shape)
    {
        auto* edit_box = new bw_line_edit(nullptr, 0, 0, item_data.get_tag("name").trimmed());
        // Leaves 5 pixels on each side of the box; the lower bound keeps a shape narrower than 11
        // pixels from asking for a zero or negative width.
        edit_box->resize(qMax(width - 10, 1), edit_box->sizeHint().height());
        name_edit = edit_box;
        name_holder = bw_button_holder::hidden_holder(this, edit_box, 5, 5, 1, 101);
        panel_holders.append(name_holder);
        widgets.append(edit_box);
    }

    auto* combo = new QComboBox;
    combo->setMaxVisibleItems(20);
    combo->setFixedWidth(160);
    style_menu = combo;
    style_holder = bw_button_holder::hidden_holder(this, combo, 0, 0, 1, 100);
    panel_holders.append(style_holder);
    widgets.append(combo);

    if (kind == bwob_video || kind == bwob_audio)
    {
        const bool video = kind == bwob_video;
        // The button starts with its clearing text. With no file stored it changes to the
        // selecting text; otherwise the tooltip shows what follows the last slash, so
        // "media/clip.mp4" gives "clip.mp4".
        auto* file = new QPushButton(option(video ? "ob_graphic_shape.clear" : "ob_graphic_shape.clear_audio"));
        file->setMinimumWidth(120);
        const QString local = item_data.get_tag(video ? "local_video" : "local_audio");
        if (!local.isEmpty())
            file->setToolTip(local.section('/', -1));
        else
            file->setText(option(video ? "ob_graphic_shape.select" : "ob_graphic_shape.select_audio"));
        file->adjustSize();
        file_button = file;
        file_button_holder = bw_button_holder::hidden_holder(this, file, 0, 0, 1, 99);
        panel_holders.append(file_button_holder);
        auto* link = new QPushButton(
            option(video ? "ob_graphic_shape.video_button" : "ob_graphic_shape.audio_button"));
        link->setMinimumWidth(120);
        link->adjustSize();
        link_button = link;
        link_button_holder = bw_button_holder::hidden_holder(this, link, 0, 0, 1, 99);
        panel_holders.append(link_button_holder);
        widgets.append(file);
        widgets.append(link);
    }
    // A video's hide box is never offered.
    if (kind == bwob_video && hide_holder)
    {
        // Taken out of the list as well as hidden, so that code going through advanced_holders no
        // longer reaches it.
        advanced_holders.removeAll(hide_holder);
        hide_holder->hide();
    }

    if (fixed)
    {
        // A fixed item keeps its controls, but they are disabled and, because of the return, never
        // connected to the owner here.
        for (QWidget* widget : widgets)
            widget->setEnabled(false);
        return;
    }
    if (!owner)
        return;
    owner->connect_style_menu(combo);
    if (name_edit)
        owner->connect_name_edit(name_edit);
    if (file_button)
        owner->connect_image_button(file_button);
    if (link_button)
        owner->connect_video_button(link_button);
}

void bw_graphics_shape_item::use_style(QString style_settings)
{
    // The argument brings the available styles; which of them is used comes from the item's own
    // data, with 0 when none is stored.
    style.style_settings = bw_tag_record(style_settings);
    style_index = static_cast<int>(item_data.get_tag_int("style", 0));
    // The old value is put back at the end, so a call made while the flag is already set does not
    // clear it too early.
    const bool was_updating = updating;
    updating = true;
    styles.clear();
    if (style_menu)
        style_menu->clear();
    // Reads ss0 to ss49 and stops at the first empty entry, so a gap hides the styles after it.
    // List and menu grow together, which keeps a menu index valid as an index into styles.
    for (int n = 0; n < 50; ++n)
    {
        const QString entry = bw_option_cache::get_tag(style.style_settings, "shape_styles.ss" + QString::number(n));
        if (entry.isEmpty())
            break;
        const bw_tag_record record(entry);
        styles.append(record);
        if (style_menu)
            style_menu->addItem(record.get_tag("name"));
    }
    if (style_index >= 0 && style_index < styles.size())
    {
        if (style_menu)
            style_menu->setCurrentIndex(style_index);
        apply_shape_style();
    }
    else if (style_menu)
    {
        // Nothing shown, so any entry the author picks is a change.
        style_menu->setCurrentIndex(-1);
    }
    updating = was_updating;
}

// Needs style_index to be within styles; both callers check that first.
void bw_graphics_shape_item::apply_shape_style()
{
    const bw_tag_record& record = styles[style_index];
    if (kind == bwob_audio || kind == bwob_video)
    {
        setPen(QPen(Qt::NoPen));
    }
    else
    {
        // Colours are stored without the hash sign: "ff0000" becomes "#ff0000". A missing line
        // width counts as 1.
        QPen pen(QColor("#" + record.get_tag("line_colour")));
        pen.setWidth(static_cast<int>(record.get_tag_int("line_width", 1)));
        // Keeps the corners of a thick outline square; a pen's default join would bevel them.
        pen.setJoinStyle(Qt::MiterJoin);
        setPen(pen);
    }
    setBrush(QBrush(QColor("#" + record.get_tag("fill_colour"))));
}

void bw_graphics_shape_item::change_style(int index)
{
    if (updating || index < 0 || index >= styles.size())
        return;
    style_index = index;
    item_data.set_tag_int("style", index);
    apply_shape_style();
    // When the choice came from the menu, it already shows this index. Otherwise the menu is moved
    // with updating set, so that style_menu_changed does not pass the move to the owner as a new
    // choice.
    if (style_menu && style_menu->currentIndex() != index)
    {
        updating = true;
        style_menu->setCurrentIndex(index);
        updating = false;
    }
}

// Handles a choice made in the menu: the owner gets the index as text, such as "2", and
// change_style then shows it. Index -1, which a cleared menu reports, is dropped.
void bw_graphics_shape_item::style_menu_changed(int index)
{
    if (!owner || updating || index < 0 || index >= styles.size())
        return;
    owner->set_content(QString::number(index));
    change_style(index);
}

void bw_graphics_shape_item::preview_press(QGraphicsSceneMouseEvent*)
{
    owner->toggle_media();
}

bw_graphics_shape_item::~bw_graphics_shape_item() = default;

int bw_graphics_shape_item::get_width() const
{
    return width;
}

void bw_graphics_shape_item::set_width(int w)
{
    set_width_property(w);
}

int bw_graphics_shape_item::get_height() const
{
    return height;
}

void bw_graphics_shape_item::set_height(int h)
{
    set_height_property(h);
}

void bw_graphics_shape_item::apply_size(int w, int h)
{
    // The rectangle starts at the item's origin, so pos() is its top left corner. An outline is
    // centred on the edge and reaches half its width beyond this size.
    setRect(0, 0, w, h);
}

// One button does two jobs: with a file stored it asks whether to forget it, without one it opens
// the file dialog. The keys, texts and setters come from choice, so the steps are the same for
// each media kind.
void bw_graphics_shape_item::select_media_file(const media_choice& choice)
{
    if (!owner || updating)
        return;
    // Stays set while a dialog is open, so another click on the file or link button returns at
    // once.
    updating = true;
    const QString title = option("application_title");
    if (!owner->data.get_tag(choice.local_key).isEmpty())
    {
        if (bw_ask_user::current().warning_question(nullptr, title, option(choice.clear_check)))
        {
            if (file_button)
            {
                file_button->setText(option(choice.select_text));
                file_button->setToolTip(QString());
            }
            // The owner is tested again because the question ran in between. An empty path is what
            // forgets the file.
            if (owner)
                (owner->*choice.set_local)(QString());
        }
    }
    else
    {
        const QString folder = option("last_import_dir");
        const QString chosen = bw_ask_user::current().open_file_name(nullptr, option(choice.open_title), folder,
                                                                     option(choice.filters));
        // A cancelled dialog gives an empty name, and nothing changes.
        if (!chosen.isEmpty() && owner)
        {
            const QFileInfo info(chosen);
            // The folder is passed on only when it differs from the last one, and before the file
            // is checked, so it is remembered even if the file does not exist.
            if (info.absolutePath() != folder)
                owner->emit_set_last_import_directory(info.absolutePath());
            if (owner && info.exists())
            {
                if (file_button)
                {
                    file_button->setText(option(choice.clear_text));
                    file_button->setToolTip(chosen.section('/', -1));
                }
                (owner->*choice.set_local)(chosen);
            }
        }
    }
    // Without a rectangle this redraws the whole scene, and it runs after a cancelled dialog too.
    if (scene())
        scene()->invalidate();
    updating = false;
}

void bw_graphics_shape_item::select_media_link(const media_choice& choice)
{
    if (!owner || updating)
        return;
    updating = true;
    QString link;
    // The prompt opens with the present link, and cancelling keeps it. The owner is tested after
    // the prompt, since the left side of the condition runs first.
    if (bw_ask_user::current().text(nullptr, option("application_title"), option(choice.link_prompt),
                                    owner->data.get_tag(choice.remote_key), link)
        && owner)
        // The link may be embedding code, so only the record's own tags go.
        (owner->*choice.set_remote)(bw_author_text::clean(link));
    updating = false;
}
