/*
 * Shows a button or a true/false object as a stack of numbered pictures: picture 1 is the item's
 * own pixmap and sets its size, the others are child items shown on hover or selection. The
 * pictures come either from a numbered style in the style settings or from a custom set held in
 * the object's image text. In the editor a style menu switches between them, and its last entry
 * imports a custom set from files. Changes made there go to the owner as well as to this item, and
 * the updating flag keeps the handlers from reacting to changes the item makes itself.
 */
#include "bw_graphics_button_item.h"

#include "bw_ask_user.h"
#include "bw_button_holder.h"
#include "bw_double_spin.h"
#include "bw_object.h"
#include "bw_option_cache.h"
#include "bw_picture_fetch.h"
#include "bw_safe_image.h"
#include "bw_tag_record.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

bw_graphics_button_item::bw_graphics_button_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed) : bw_graphics_button_item(owner, id, data, style, grid, screen_options, edit, fixed, bwob_button)
{
}

bw_graphics_button_item::bw_graphics_button_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed, int kind) : QObject(), bw_item_events<QGraphicsPixmapItem>(), bw_item_common(this, kind)
{
    setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
    // Stays set until the end of the constructor; use_style puts back the value it found instead
    // of clearing it.
    updating = true;
    // Over and selected pictures of a button; the true/false halves' over,
    // chosen and over-while-chosen pictures stack in that order.
    static const int button_z[] = {1, 2};
    static const int true_false_z[] = {1, 1, 2, 2, 3, 3};
    // Picture 1 is the item itself, so the children start at number 2, which sits at list index 0.
    for (int n = 2; n <= image_count(); ++n)
    {
        auto* child = new QGraphicsPixmapItem(this);
        // For example, picture 4 of a true/false object has index 2 and gets z value 2.
        child->setZValue(kind == bwob_button ? button_z[n - 2] : true_false_z[n - 2]);
        child->hide();
        // Clicks on a shown picture belong to the item.
        child->setAcceptedMouseButtons(Qt::NoButton);
        children_images.append(child);
    }
    if (!edit)
    {
        result_mark = new QGraphicsPixmapItem(this);
        result_mark->setZValue(3);
        result_mark->hide();
    }
    build_common(owner, id, data, style, grid, screen_options, edit, fixed);
    style_index = static_cast<int>(item_data.get_tag_int("style", 0));
    if (edit)
        build_button_panel();
    else
        setAcceptHoverEvents(true);
    // Has to precede use_style, which otherwise only stores the style and returns.
    ready = true;
    use_style(this->style);
    // use_style loads no pictures for the custom style, so they are taken from the stored image
    // text here.
    if (style_index == custom_style)
        apply_image(item_data.get_tag("image"));
    reposition_controls();
    updating = false;
}

bw_graphics_button_item::~bw_graphics_button_item() = default;

int bw_graphics_button_item::image_count() const
{
    // One main picture plus three for each of the two halves makes 7; a plain button has main,
    // over and selected.
    return kind == bwob_true_false ? 7 : 3;
}

QGraphicsPixmapItem* bw_graphics_button_item::image(int number) const
{
    // Number 1 gives index -1, for which value() returns null, so callers must treat the main
    // picture separately.
    return children_images.value(number - 2, nullptr);
}

void bw_graphics_button_item::show_answer(int selected)
{
    if (edit)
        return;
    if (QGraphicsPixmapItem* selected_image = image(3))
        selected_image->setVisible(selected != 0);
}

void bw_graphics_button_item::reset_answer()
{
    show_answer(0);
}

void bw_graphics_button_item::build_button_panel()
{
    auto* combo = new QComboBox;
    combo->setMaxVisibleItems(3);
    style_menu = combo;
    style_holder = bw_button_holder::hidden_holder(this, combo, 0, 0, 1, 99);
    panel_holders.append(style_holder);

    if (results_text_menu)
    {
        results_text_menu->setFixedWidth(160);
        results_text_menu->setMaxVisibleItems(10);
    }

    // A fixed item still shows its menu, but disabled and not connected to the owner.
    if (fixed)
        combo->setEnabled(false);
    else if (owner)
        owner->connect_style_menu(combo);
}

// Built on the first raise: most buttons of a screen are never raised, and
// until then the object's data holds the marks.
void bw_graphics_button_item::create_marks_panel()
{
    // Later raises find the holder and return, so the boxes are built and connected once.
    if (!owner || marks_panel_holder)
        return;
    // The frame builder gets the addresses of the box members, because the connect calls below
    // need the boxes it makes.
    QFrame* frame = kind == bwob_button
                        ? mark_boxes_frame({{"mark_if_selected", &selected_mark}, {"mark_if_not_selected", &not_selected_mark}})
                        : mark_boxes_frame({{"mark_if_true_selected", &true_selected_mark},
                                            {"mark_if_false_selected", &false_selected_mark},
                                            {"mark_if_not_selected", &not_selected_mark}});
    marks_panel_holder = bw_button_holder::hidden_holder(this, frame, 0, 0, 1, 99);
    panel_holders.append(marks_panel_holder);

    if (fixed)
        frame->setEnabled(false);
    else if (kind == bwob_button)
        owner->connect_selection_marks(not_selected_mark, selected_mark);
    else
        owner->connect_true_false_marks(not_selected_mark, true_selected_mark, false_selected_mark);
    // The constructor placed the controls before this panel existed.
    reposition_controls();
}

void bw_graphics_button_item::use_style(style_context the_style)
{
    style = the_style;
    // The constructor fills the menu once its panel exists.
    if (!ready)
        return;
    // The constructor calls this with the flag already set, so the old value is restored at the
    // end.
    const bool was_updating = updating;
    updating = true;
    last_style = -1;
    {
        // Clearing and refilling the menu would otherwise signal index changes as if the author
        // had chosen a style. The preview has no menu, and the blocker accepts a null pointer.
        const QSignalBlocker blocker(style_menu);
        if (style_menu)
            style_menu->clear();
        // The styles must be numbered without gaps, as the first empty entry ends the list. With
        // bs0 to bs2 present, last_style is 2 and the custom entry lands at menu index 3.
        for (int n = 0; n < 50; ++n)
        {
            const QString entry =
                bw_option_cache::get_tag(style.style_settings, "button_styles.bs" + QString::number(n));
            if (entry.isEmpty())
                break;
            last_style = n;
            if (style_menu)
                style_menu->addItem(bw_tag_record(entry).get_tag("name"));
        }
        if (style_menu)
            style_menu->addItem(option(prefix() + ".custom_option"));
    }
    // A number beyond the available styles falls back to the first one: 5 becomes 0 when
    // last_style is 2. Only the member changes here; the number in item_data is kept.
    if (style_index != custom_style && style_index > last_style)
        style_index = 0;
    select_menu_entry();
    load_style_images();
    updating = was_updating;
}

void bw_graphics_button_item::select_menu_entry()
{
    if (!style_menu)
        return;
    const QSignalBlocker blocker(style_menu);
    const int entries = style_menu->count();
    // The custom entry is found by its place at the end of the menu, not by the value of
    // custom_style.
    if (style_index == custom_style)
        style_menu->setCurrentIndex(entries - 1);
    else if (style_index >= 0 && style_index < entries - 1)
        style_menu->setCurrentIndex(style_index);
}

void bw_graphics_button_item::load_style_images()
{
    // The pictures of a custom set come from apply_image or take_custom_set and must not be
    // overwritten here.
    if (style_index == custom_style)
        return;
    const bw_tag_record& settings = style.style_settings;
    const QString base = "button_styles.bs" + QString::number(style_index);
    // The placeholder is replaced by each picture number: a file name of "star" and a suffix of
    // ".png" give star1.png, star2.png and so on.
    const QString pattern =
        bw_option_cache::get_tag(settings, base + (kind == bwob_button ? ".select.file_name" : ".tf.file_name"))
        + "__which__" + bw_option_cache::get_tag(settings, base + ".suffix");
    for (int n = 1; n <= image_count(); ++n)
    {
        QString name = pattern;
        name.replace("__which__", QString::number(n));
        const QString path = style_file(name);
        // When the style file lookup returns nothing, the log shows the bare name.
        const QString shown_path = path.isEmpty() ? name : path;
        if (path.isEmpty() || !QFileInfo(path).isFile())
        {
            if (n == 1)
                log_style(kind == bwob_button ? "Could not find main button image. Filename: " + shown_path
                                              : "Could not find main button image: " + shown_path);
            else if (n == 2 && kind == bwob_true_false)
                log_style("Could not find true over button image: " + shown_path);
            else
                log_style("Could not find over button image: " + shown_path);
            // The first picture that is missing or cannot be read ends the loading, so it and the
            // higher numbers keep the pixmaps they had.
            break;
        }
        const QPixmap picture = bw_safe_image::load_file(path);
        if (picture.isNull())
        {
            log_style(option(prefix() + ".cannot_open_image") + " " + path);
            break;
        }
        set_image_number(n, picture);
    }
    reposition_controls();
}

void bw_graphics_button_item::set_image_number(int number, const QPixmap& picture)
{
    if (number == 1)
    {
        main_image = picture;
        setPixmap(picture);
        // Only the main picture sets the item's size; the others may differ without affecting it.
        width = picture.width();
        height = picture.height();
        return;
    }
    if (QGraphicsPixmapItem* child = image(number))
        child->setPixmap(picture);
}

void bw_graphics_button_item::change_style(int index)
{
    // The flag also stops a nested call, should one of the steps below lead back here.
    if (updating || index < 0)
        return;
    updating = true;
    style_index = index;
    item_data.set_tag_int("style", index);
    select_menu_entry();
    load_style_images();
    reposition_controls();
    updating = false;
}

void bw_graphics_button_item::style_menu_changed(int index)
{
    if (!owner || updating || index < 0)
        return;
    // The last entry stands for the custom set and starts an import; the other indexes are style
    // numbers.
    if (!style_menu || index != style_menu->count() - 1)
    {
        // Must be tested before change_style overwrites style_index. Leaving the custom style
        // replaces the object's image text with "0", which counts as no set.
        if (style_menu && style_index == custom_style)
            owner->set_image("0");
        owner->set_content(QString::number(index));
        change_style(index);
        return;
    }
    import_custom_set();
}

void bw_graphics_button_item::menu_back()
{
    const bool was_updating = updating;
    updating = true;
    // After a cancelled or failed import the menu still shows the custom entry, while style_index
    // has not changed, so selecting from it restores the earlier choice.
    select_menu_entry();
    updating = was_updating;
    if (scene())
        scene()->update();
}

void bw_graphics_button_item::warn(QString key)
{
    const QString message = option(prefix() + "." + key);
    bw_tag_record log;
    log.write_log(log_warning, message, log_editor);
    bw_ask_user::current().warning(QApplication::activeWindow(), option("application_title"), message);
}

void bw_graphics_button_item::import_custom_set()
{
    const QString p = prefix();
    const QString folder = option("last_import_dir");
    const QString chosen = bw_ask_user::current().open_file_name(nullptr, option(p + ".open_image"), folder,
                                                                 option(p + ".image_filters"));
    // The owner is tested after the dialog, and again after the directory signal, because other
    // code runs in both.
    if (chosen.isEmpty() || !owner)
    {
        menu_back();
        return;
    }
    const QFileInfo info(chosen);
    if (info.absolutePath() != folder)
    {
        owner->emit_set_last_import_directory(info.absolutePath());
        if (!owner)
            return;
    }

    // Any file of a set names the whole set: star2.png stands for star1.png,
    // star2.png, star3.png.
    const QString name = info.fileName();
    const int dot = name.indexOf('.');
    const QString head = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    // One character is cut from the name, which is enough because picture numbers end at 7. For
    // star2.png the stem ends in "star" and the extension is ".png".
    const QString stem = info.canonicalPath() + "/" + head.left(head.size() - 1);

    QStringList paths;
    for (int n = 1; n <= image_count(); ++n)
        paths.append(stem + QString::number(n) + extension);
    // All files of the set must exist before any is read; a button needs 3 and a true/false object
    // 7. The canonical path is empty when the folder does not exist.
    for (const QString& path : paths)
        if (info.canonicalPath().isEmpty() || head.isEmpty() || !QFileInfo(path).isFile())
        {
            warn("missing_custom_files");
            menu_back();
            return;
        }

    QList<QByteArray> contents;
    for (const QString& path : paths)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
        {
            warn("cannot_open_image");
            menu_back();
            return;
        }
        // Tested before reading, so an oversized file is not loaded into memory.
        if (file.size() > max_custom_file_size)
        {
            warn("file_too_large");
            menu_back();
            return;
        }
        contents.append(file.readAll());
    }
    // Base64 is the form in which the pictures are stored in the image text, and the fetch also
    // looks them up by it.
    QStringList texts;
    for (const QByteArray& bytes : contents)
        texts.append(QString::fromLatin1(bytes.toBase64()));
    if (bw_picture_fetch* fetch = bw_picture_fetch::of_scene(scene()))
    {
        // Checked and decoded on the view's fetch, away from the window's
        // thread; the menu shows the custom entry meanwhile.
        QPointer<bw_graphics_button_item> self(this);
        QPointer<bw_picture_fetch> from(fetch);
        fetch->add(texts, [self, from, texts] {
            if (!self || !from)
                return;
            QList<QPixmap> pictures;
            for (const QString& text : texts)
            {
                QPixmap picture;
                // A picture that stays null here makes take_custom_set reject the whole set.
                from->find(text, picture);
                pictures.append(picture);
            }
            self->take_custom_set(texts, pictures, from);
        });
        return;
    }
    // Without a fetch for the scene the pictures are decoded at once on this thread.
    QList<QPixmap> pictures;
    for (const QByteArray& bytes : contents)
        pictures.append(bw_safe_image::decode(bytes));
    take_custom_set(texts, pictures, nullptr);
}

void bw_graphics_button_item::take_custom_set(const QStringList& texts, const QList<QPixmap>& pictures,
                                              const bw_picture_fetch* fetch)
{
    if (!owner)
        return;
    // The whole set is checked before anything changes, so one unreadable picture leaves the item
    // and its owner as they were.
    for (const QPixmap& picture : pictures)
        if (picture.isNull())
        {
            warn("cannot_open_image");
            menu_back();
            return;
        }
    // Elements are numbered from cf0 to cf2 for a button and from cf1 to cf7 for a true/false
    // object; apply_image reads them back with the same offset.
    const int first = kind == bwob_button ? 0 : 1;
    QString set;
    for (int i = 0; i < pictures.size(); ++i)
    {
        set_image_number(i + 1, pictures[i]);
        const QString element = "cf" + QString::number(first + i);
        set += "<" + element + ">" + texts[i] + "</" + element + ">";
    }
    // Set ahead of the owner calls, so that a style reload during them leaves the new pictures
    // alone.
    style_index = custom_style;
    // The preview item takes the same decoded pictures.
    const bw_picture_fetch::scope from(fetch);
    owner->set_image(set);
    if (scene())
        scene()->update();
    // Each call to the owner may run other code, so the pointer is tested again before the next
    // one.
    if (owner)
        owner->commit_size();
    if (owner)
        owner->set_content(QString::number(custom_style));
    // Records the style number in item_data, selects the menu entry and places the controls; the
    // pictures set above stay, since no style files are loaded for this style.
    change_style(custom_style);
}

void bw_graphics_button_item::apply_image(QString image_text)
{
    // Short texts such as "0" are no image set.
    if (image_text.size() < 20)
        return;
    item_data.set_tag("image", image_text);
    const bw_tag_record set(image_text);
    const int first = kind == bwob_button ? 0 : 1;
    for (int i = 0; i < image_count(); ++i)
    {
        QPixmap picture = bw_safe_image::picture_of_text(set.get_tag("cf" + QString::number(first + i)));
        // An element that is missing or cannot be decoded shows the placeholder picture, and the
        // rest of the set is still used.
        if (picture.isNull())
            picture.load(bw_tag_record::program_folder() + "/resources/empty_picture.png");
        set_image_number(i + 1, picture);
    }
    reposition_controls();
}

void bw_graphics_button_item::apply_size(int, int)
{
    // The pictures give the item its size.
}

void bw_graphics_button_item::preview_press(QGraphicsSceneMouseEvent*)
{
    if (!owner)
        return;
    // The owner holds the selection; the item only shows the state that the toggle returns.
    const bool selected_now = owner->toggle_selected();
    if (QGraphicsPixmapItem* selected_image = image(3))
        selected_image->setVisible(selected_now);
    if (owner)
        owner->hide_result_marks();
}

bool bw_graphics_button_item::preview_hover(bool entered)
{
    // On a plain button the selected picture has the higher z value, so it covers this one when
    // both are shown.
    if (QGraphicsPixmapItem* over = image(2))
        over->setVisible(entered);
    return false;
}
